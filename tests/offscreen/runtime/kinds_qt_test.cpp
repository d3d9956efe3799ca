// Every control kind of formrt/kinds.h has its widget, named after the control, at its
// designed place. What each widget shows is its kind's own test (NAME_kind_test.cpp).
#include <QApplication>
#include <gtest/gtest.h>

#include "formrt/formrt.h"
#include "formrt/qt/form_host.h"

using namespace formrt;

namespace {

// Each kind twice: a single control and element 4 of an array, one row apart.
FormDesign everyKind()
{
    FormDesign d;
    Single left = 0;
#define FORMRT_ROWS(K)                                                              \
    d.controls.push_back({#K, ControlKind::K, {}, "", left += 150, 300, 1500, 450}); \
    d.controls.push_back({#K "s", ControlKind::K, 4, "", left, 900, 1500, 450});
    FORMRT_KINDS(FORMRT_ROWS)
#undef FORMRT_ROWS
    d.clientWidth = left + 1650;
    for (auto& c : d.controls) c.multiLine = true;
    return d;
}

class KindsForm : public Form {
public:
    KindsForm() : Form(everyKind()) {}
    template <class T>
    ControlArray<T>& arrayOf(const char* name) { return controlArray<T>(name); }
};

}  // namespace

TEST(KindsQt, EachKindHasItsWidgetNamedAfterTheControl)
{
    qt::FormHost host(std::make_unique<KindsForm>());
    ASSERT_EQ(host.twipsPerPixel(), 15) << "the offscreen screen is at 96 DPI";
    for (const auto& c : host.form().controls()) {
        const QString objectName = QString::fromUtf8(c->name()) + (c->index() ? "(4)" : "");
        SCOPED_TRACE(objectName.toStdString());
        QWidget* w = host.widget(*c);
        ASSERT_NE(w, nullptr) << "no widget";
        EXPECT_EQ(w->objectName(), objectName);
        EXPECT_EQ(w->geometry(), QRect(int(c->Left) / 15, int(c->Top) / 15, 100, 30)) << "the design's twips at 15 a pixel";
        EXPECT_EQ(w->parentWidget(), host.window());
    }
}

TEST(KindsQt, AnElementLoadedAfterTheWindowStandsGetsItsWidget)
{
    qt::FormHost host(std::make_unique<KindsForm>());
    auto& form = static_cast<KindsForm&>(host.form());
    ListBox& loaded = form.arrayOf<ListBox>("ListBoxs").Load(3);
    QWidget* w = host.widget(loaded);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("ListBoxs(3)"));
    EXPECT_TRUE(w->inherits("QListWidget"));
    EXPECT_TRUE(w->isHidden()) << "a loaded element starts hidden";
}
