// Every control kind has its widget, named after the control, at its designed place.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "formrt/formrt.h"
#include "formrt/qt/form_host.h"

using namespace formrt;

namespace {

// Two lone controls and two array elements, B(1) and T(4), so both ways of naming a widget are
// covered. arrayOf lets a test reach an array by name and load further elements into it.
class KindsForm : public Form {
public:
    KindsForm() : Form(designed()) {}
    template <class T>
    ControlArray<T>& arrayOf(const char* name) { return controlArray<T>(name); }

    static FormDesign designed()
    {
        FormDesign d;
        // Every measure is a multiple of 15 twips, so at 96 DPI no rounding comes in: B's left
        // edge is 1800 / 15 = 120 pixels and its height 750 / 15 = 50.
        d.controls = {{"L", ControlKind::Label, {}, "", 150, 300, 1500, 300},
                      {"B", ControlKind::ListBox, 1, "", 1800, 300, 1500, 750},
                      {"C", ControlKind::CommandButton, {}, "", 150, 1200, 1500, 450},
                      {"T", ControlKind::TextBox, 4, "", 1800, 1200, 1500, 750}};
        for (auto& c : d.controls) c.multiLine = true;
        return d;
    }
};

}  // namespace

TEST(KindsQt, EachKindHasItsWidgetNamedAfterTheControl)
{
    qt::FormHost host(std::make_unique<KindsForm>());
    // The pixel table below holds only at this scale, so the test stops here at any other.
    ASSERT_EQ(host.twipsPerPixel(), 15) << "the offscreen screen is at 96 DPI";
    struct Case {
        const char* name;
        std::optional<Integer> index;
        const char* widgetClass;
        const char* objectName;
        QRect pixels;  // the design's twips at 15 a pixel
    };
    const Case cases[] = {
        {"L", {}, "QLabel", "L", {10, 20, 100, 20}},
        {"B", 1, "QListWidget", "B(1)", {120, 20, 100, 50}},
        {"C", {}, "QPushButton", "C", {10, 80, 100, 30}},
        {"T", 4, "QPlainTextEdit", "T(4)", {120, 80, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectName);
        // Each case must name a control of designed(), with its index if it has one, as the result
        // of find is dereferenced at once.
        QWidget* w = host.widget(*host.form().find(c.name, c.index));
        ASSERT_NE(w, nullptr);
        // inherits also accepts a subclass of the named widget class.
        EXPECT_TRUE(w->inherits(c.widgetClass)) << w->metaObject()->className();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.objectName));
        EXPECT_EQ(w->geometry(), c.pixels);
        EXPECT_EQ(w->parentWidget(), host.window());
    }
}

TEST(KindsQt, AnElementLoadedAfterTheWindowStandsGetsItsWidget)
{
    qt::FormHost host(std::make_unique<KindsForm>());
    auto& form = static_cast<KindsForm&>(host.form());
    ListBox& loaded = form.arrayOf<ListBox>("B").Load(3);
    QWidget* w = host.widget(loaded);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("B(3)"));
    EXPECT_TRUE(w->inherits("QListWidget"));
    // The window is never shown here, so isVisible would be false for any child; isHidden asks
    // about the widget itself.
    EXPECT_TRUE(w->isHidden()) << "a loaded element starts hidden";
}
