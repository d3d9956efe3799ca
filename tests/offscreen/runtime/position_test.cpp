// Positions between pixels, as a Wayland pointer gives them: the control a press goes to
// and its X and Y come from the pointer's real position, not the whole pixel the toolkit
// rounds it to for the widget it hands the press.
#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "formrt/app.h"
#include "formrt/formrt.h"
#include "formrt/qt/form_host.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

// A label on pixels 10 to 110 across and 10 to 50 down; every press is kept.
class PressForm : public Form {
public:
    PressForm() : Form(designed()), Note(control<Label>("Note"))
    {
        MouseDown = [this](Integer, Integer, Single x, Single y) { presses.push_back({"Form", x, y}); };
        Note.MouseDown = [this](Integer, Integer, Single x, Single y) { presses.push_back({"Note", x, y}); };
    }
    static FormDesign designed()
    {
        FormDesign d;
        d.controls = {{"Note", ControlKind::Label, {}, "Note", 150, 150, 1500, 600}};
        return d;
    }
    struct Press {
        std::string where;
        Single x, y;
    };
    Label& Note;
    std::vector<Press> presses;
};

TEST(PositionBetweenPixels, APressGoesToTheControlOnThePointersPixelWithItsExactPlace)
{
    App.setTitle(runtime, "positions");
    qt::FormHost host(std::make_unique<PressForm>());
    ASSERT_TRUE(host.load());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.window()));
    auto& form = static_cast<PressForm&>(host.form());
    const double tpp = host.twipsPerPixel();
    struct Case {
        const char* what;
        QPointF at;  // the window's pixels
        std::string where;
        QPointF xy;  // pixels from the control's corner
    };
    const Case cases[] = {
        {"a hair left of the label, rounded onto it", {9.6, 30.25}, "Form", {9.6, 30.25}},
        {"a hair above the label, rounded onto it", {60.0, 9.5}, "Form", {60.0, 9.5}},
        {"inside the label's first pixel", {10.2, 30.75}, "Note", {0.2, 20.75}},
        {"inside its last pixel, rounded past it", {109.5, 49.99}, "Note", {99.5, 39.99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.presses.clear();
        const QPointF global = host.window()->mapToGlobal(c.at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, c.at, c.at, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(host.window()->windowHandle(), &event);
        }
        ASSERT_EQ(form.presses.size(), 1u);
        EXPECT_EQ(form.presses[0].where, c.where);
        EXPECT_NEAR(form.presses[0].x, c.xy.x() * tpp, 0.01);
        EXPECT_NEAR(form.presses[0].y, c.xy.y() * tpp, 0.01);
    }
}

}  // namespace
