// The button drag on real widgets: its state after Load, drops that centre the button on
// the release point, the hiding under a drag and its return when the drag leaves the window.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

#include "form1.h"
#include "program.h"
#include "runtime_keys.h"

using formrt::PointerInput;
using formrt::Single;
using offscreen::Program;

namespace {

constexpr Single designedLeft = 960, designedTop = 960, designedWidth = 1335, designedHeight = 735;

class DragButton : public testing::Test {
protected:
    void SetUp() override
    {
        program = Program::start<dragbutton::Form1>(PROGRAM_DIR, "dragbutton");
        ASSERT_FALSE(program->host().ended()) << program->host().report().toStdString();
        clicks = std::make_unique<QSignalSpy>(widget(), &QPushButton::clicked);
        presses = std::make_unique<QSignalSpy>(widget(), &QPushButton::pressed);
    }

    formrt::CommandButton& button() { return static_cast<formrt::CommandButton&>(program->control("Command1")); }
    QPushButton* widget() { return qobject_cast<QPushButton*>(program->widget("Command1")); }
    double tpp() { return program->host().twipsPerPixel(); }

    // Pointer reports in twips straight to the form, for points no whole pixel reaches.
    void feed(PointerInput::Kind kind, Single x, Single y)
    {
        const formrt::Integer left = formrt::Buttons::Left;
        switch (kind) {
        case PointerInput::Press: program->form().pointer(formrt::runtime, {kind, left, left, 0, x, y}); break;
        case PointerInput::Move: program->form().pointer(formrt::runtime, {kind, 0, left, 0, x, y}); break;
        case PointerInput::Release: program->form().pointer(formrt::runtime, {kind, left, 0, 0, x, y}); break;
        }
        QApplication::processEvents();
    }

    // The button stands at rest at (left, top) twips, kept exactly; only its widget is
    // rounded to pixels, edge by edge.
    void expectAtRest(Single left, Single top)
    {
        EXPECT_EQ(button().Left.get(), left);
        EXPECT_EQ(button().Top.get(), top);
        EXPECT_EQ(button().Width.get(), designedWidth);
        EXPECT_EQ(button().Height.get(), designedHeight);
        EXPECT_TRUE(button().Visible);
        EXPECT_TRUE(widget()->isVisible());
        EXPECT_FALSE(widget()->isDown());
        // Edges round to the nearest pixel, halves up.
        const auto px = [&](double twips) { return int(std::floor(twips / tpp() + 0.5)); };
        const QRect drawn = widget()->geometry();
        EXPECT_EQ(drawn.left(), px(left));
        EXPECT_EQ(drawn.top(), px(top));
        EXPECT_EQ(drawn.x() + drawn.width(), px(left + designedWidth));
        EXPECT_EQ(drawn.y() + drawn.height(), px(top + designedHeight));
        EXPECT_EQ(program->form().dragSource(), nullptr) << "no drag runs";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the drag icon is gone";
    }

    void expectLifted()
    {
        EXPECT_FALSE(button().Visible);
        EXPECT_FALSE(widget()->isVisible());
        EXPECT_EQ(program->form().dragSource(), &button());
    }

    void expectNeverPressed()
    {
        EXPECT_EQ(clicks->count(), 0) << "the button was clicked";
        EXPECT_EQ(presses->count(), 0) << "the button was shown pressed";
        EXPECT_FALSE(widget()->isDown());
    }

    std::pair<double, double> centre() { return program->centreOf("Command1"); }
    // A point of the bare form, off the button: moving there lifts the button.
    std::pair<Single, Single> offTheButton()
    {
        return button().contains(4500, 3000) ? std::pair{150.0f, 150.0f} : std::pair{4500.0f, 3000.0f};
    }
    // Press on the button, lift it over the form, release at (x, y) twips.
    void dragTo(Single x, Single y, bool throughWidgets)
    {
        const auto [cx, cy] = centre();
        const auto [lx, ly] = offTheButton();
        if (throughWidgets) {
            program->drag({{cx, cy}, {lx, ly}, {x, y}});
            return;
        }
        feed(PointerInput::Press, Single(cx), Single(cy));
        feed(PointerInput::Move, lx, ly);
        feed(PointerInput::Move, x, y);
        feed(PointerInput::Release, x, y);
    }

    std::unique_ptr<Program> program;
    std::unique_ptr<QSignalSpy> clicks, presses;
};

TEST_F(DragButton, LoadSetsTheCaptionsTheDragModeAndTheIcon)
{
    EXPECT_EQ(program->form().Caption.get(), "Пример drag and drop операции");
    EXPECT_EQ(program->window()->windowTitle(), "Пример drag and drop операции");
    EXPECT_EQ(button().Caption.get(), "Тащи");
    EXPECT_EQ(widget()->text(), "Тащи");
    EXPECT_EQ(button().DragMode.get(), formrt::DragModes::Automatic);
    EXPECT_FALSE(button().DragIcon.get().empty());
    expectAtRest(designedLeft, designedTop);
    EXPECT_EQ(widget()->geometry(), QRect(64, 64, 89, 49)) << "at 96 DPI";
    EXPECT_EQ(program->window()->findChildren<QPushButton*>().size(), 1);
}

TEST_F(DragButton, ADropCentresTheButtonOnTheReleasePoint)
{
    // Twips straight to the form, and the same point through the widgets. (2000, 1500)
    // lies inside the button's designed place: the drag lifts it over the form first.
    for (bool throughWidgets : {false, true}) {
        SCOPED_TRACE(throughWidgets ? "through the widgets" : "twips to the form");
        dragTo(2000, 1500, throughWidgets);
        expectAtRest(1332.5f, 1132.5f);
        EXPECT_EQ(widget()->geometry(), QRect(89, 76, 89, 49)) << "drawn at whole pixels only";
        dragTo(3000, 2000, throughWidgets);
        expectAtRest(2332.5f, 1632.5f);
    }
    expectNeverPressed();
}

TEST_F(DragButton, DropsAtWholePixelsThroughTheWidgets)
{
    const QPoint targets[] = {{150, 110}, {300, 40}, {80, 190}, {151, 111}};
    for (const QPoint& p : targets) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        const Single x = Single(p.x() * tpp()), y = Single(p.y() * tpp());
        dragTo(x, y, true);
        expectAtRest(x - designedWidth / 2, y - designedHeight / 2);
    }
    expectNeverPressed();
}

TEST_F(DragButton, DropsNearAnEdgeAreNotKeptInside)
{
    struct Case {
        Single x, y, left, top;
    };
    const Case cases[] = {
        {100, 100, -567.5f, -267.5f},     // top-left corner: both negative
        {300, 2000, -367.5f, 1632.5f},    // left edge
        {2500, 200, 1832.5f, -167.5f},    // top edge
        {4600, 3100, 3932.5f, 2732.5f},   // bottom-right: partly beyond the client area
        {667.5f, 367.5f, 0, 0},           // exactly half the button from the corner
        {667, 367, -0.5f, -0.5f},         // half a twip closer: no rounding to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        dragTo(c.x, c.y, false);
        expectAtRest(c.left, c.top);
    }
    // The widget stands partly outside the window too.
    dragTo(200, 150, true);
    expectAtRest(-467.5f, -217.5f);
    EXPECT_LT(widget()->x(), 0);
    EXPECT_LT(widget()->y(), 0);
    EXPECT_EQ(widget()->size(), QSize(89, 49)) << "the button keeps its size at a negative place";
}

TEST_F(DragButton, TheButtonIsHiddenOverTheFormAndShownWhenTheDragLeavesTheWindow)
{
    const auto [cx, cy] = centre();
    program->press(cx, cy);
    EXPECT_TRUE(widget()->isVisible()) << "dragged over itself it still shows";
    program->move(cx + 100, cy);
    EXPECT_TRUE(widget()->isVisible());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BitmapCursor) << "the drag icon follows";

    program->move(3500, 2500);  // onto the form: entering
    expectLifted();
    EXPECT_EQ(QWidget::mouseGrabber(), program->window())
        << "the hidden button no longer holds the mouse: the window must";
    program->move(3600, 2600);  // over
    expectLifted();
    program->move(cx, cy);  // where the button stood: it is not under the pointer any more
    expectLifted();

    program->move(-300, 2600);  // out of the window: leaving shows it at its old place
    EXPECT_TRUE(button().Visible);
    EXPECT_TRUE(widget()->isVisible());
    EXPECT_EQ(button().Left.get(), designedLeft);
    EXPECT_EQ(button().Top.get(), designedTop);
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the drag goes on outside";

    program->move(3500, 2500);  // back in: hidden again
    expectLifted();
    program->move(5000, 2500);  // out past the right edge
    EXPECT_TRUE(widget()->isVisible());
    program->release(5000, 2500);  // released outside: no drop, the button stays where it was
    expectAtRest(designedLeft, designedTop);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    expectNeverPressed();

    // And it can be dragged again.
    dragTo(2000, 1500, true);
    expectAtRest(1332.5f, 1132.5f);
}

TEST_F(DragButton, ADropWhereTheLiftedButtonStoodMovesIt)
{
    // Lifted, the button is not under the pointer, so the drop goes to the form.
    feed(PointerInput::Press, 1000, 1000);
    feed(PointerInput::Move, 3000, 2500);
    feed(PointerInput::Move, 1100, 1050);
    feed(PointerInput::Release, 1100, 1050);
    expectAtRest(432.5f, 682.5f);
}

TEST_F(DragButton, APressAndReleaseOnTheButtonChangesNothing)
{
    const auto [cx, cy] = centre();
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> moves;
    };
    const Case cases[] = {
        {"no move", {}},
        {"moves within the button", {{cx + 200, cy - 100}, {1000, 1000}, {2200, 1600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program->press(cx, cy);
        for (const auto& [x, y] : c.moves) {
            program->move(x, y);
            EXPECT_TRUE(widget()->isVisible());
            EXPECT_FALSE(widget()->isDown());
        }
        const auto at = c.moves.empty() ? std::pair{cx, cy} : c.moves.back();
        program->release(at.first, at.second);
        expectAtRest(designedLeft, designedTop);
    }
    expectNeverPressed();
}

TEST_F(DragButton, APressDoesNotClickTheButton)
{
    // Each way a press reaches the button: a press, a double click, another button.
    const QPointF at = widget()->rect().center();
    const QPointF global = widget()->mapToGlobal(at);
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, at, global, button, held, Qt::NoModifier);
        QApplication::sendEvent(widget(), &e);
        EXPECT_FALSE(widget()->isDown()) << "event " << type;
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(program->form().dragSource(), &button()) << "the press began the drag";
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    expectNeverPressed();
    expectAtRest(designedLeft, designedTop);
}

TEST_F(DragButton, TheFractionalPlaceIsKeptAndReadByName)
{
    dragTo(2000, 1500, true);
    formrt::Control& c = program->control("Command1");
    EXPECT_EQ(Single(c["Left"]), 1332.5f);
    EXPECT_EQ(Single(c["Top"]), 1132.5f);
    // A press on the button at its new, rounded place lifts it again.
    const auto [cx, cy] = centre();
    program->press(cx, cy);
    program->move(3000, 2500);
    expectLifted();
    program->release(3000, 2500);
    expectAtRest(2332.5f, 2132.5f);
}

TEST(DragButtonStart, WithoutTheDragIconLoadStopsAtTheIconAndTheProgramEnds)
{
    auto program = offscreen::startWithoutFiles(std::make_unique<dragbutton::Form1>(), "dragbutton", "Drag1pg.ico");
    // The steps before the icon had run.
    auto& button = static_cast<formrt::CommandButton&>(program->control("Command1"));
    EXPECT_EQ(program->form().Caption.get(), "Пример drag and drop операции");
    EXPECT_EQ(button.Caption.get(), "Тащи");
    EXPECT_EQ(button.DragMode.get(), formrt::DragModes::Automatic);
    EXPECT_TRUE(button.DragIcon.get().empty());
}

}  // namespace
