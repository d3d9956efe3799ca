// The form without a display: building from the design, control arrays, members by
// name, the dispatch point and the in-window drag model fed with pointer reports.
#include <gtest/gtest.h>

#include <sstream>

#include "formrt/formrt.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

// Two labels side by side and a list, on the common frame; every event is recorded.
class TestForm : public Form {
public:
    TestForm() : Form(designed()), Slot(controlArray<Label>("Slot")), List(control<ListBox>("List"))
    {
        List.AddItem("one");
        List.AddItem("two");
        // An array has one handler for all its elements and passes the index first. The position
        // is relative to the element: a drop at (1500, 300) on Slot(1), which stands at (1000,
        // 100), gives 500,200.
        Slot.DragDrop = [this](Integer i, Control& s, Single x, Single y) {
            log << "drop Slot(" << i << ") from " << s.name() << " at " << x << "," << y << "\n";
        };
        // The last argument is the state of the drag over this target: 0 as it enters, 1 as it
        // leaves, 2 as it moves within.
        Slot.DragOver = [this](Integer i, Control&, Single, Single, Integer st) {
            log << "over Slot(" << i << ") " << st << "\n";
        };
        Slot.MouseDown = [this](Integer i, Integer b, Integer s, Single x, Single y) {
            log << "down Slot(" << i << ") " << b << " " << s << " " << x << "," << y << "\n";
        };
        DragOver = [this](Control&, Single x, Single y, Integer st) {
            log << "over form " << st << " at " << x << "," << y << "\n";
        };
        DragDrop = [this](Control&, Single x, Single y) { log << "drop form at " << x << "," << y << "\n"; };
        MouseUp = [this](Integer b, Integer, Single, Single) { log << "up form " << b << "\n"; };
        // Reports are kept out of the event log, so a test can count them and still expect an
        // exact log. No window is attached: this form runs without a FormPeer.
        onFailure(runtime, [this](const String& r) { reports.push_back(r); });
    }

    static FormDesign designed()
    {
        FormDesign d;
        // Slot(1) covers x 1000 to 2000, y 100 to 500, and the list x 3000 to 4000, y 100 to 1100.
        // The rest of the 4680 by 3195 client area is bare form.
        d.controls = {{"Slot", ControlKind::Label, 1, "Slot", 1000, 100, 1000, 400},
                      {"List", ControlKind::ListBox, {}, "", 3000, 100, 1000, 1000}};
        return d;
    }

    void press(Single x, Single y, Integer button = Buttons::Left, Integer shift = 0)
    {
        // The button pressed is also given as the only one held; tests with two buttons down build
        // their PointerInput themselves.
        pointer(runtime, {PointerInput::Press, button, button, shift, x, y});
    }
    void move(Single x, Single y, Integer buttons = Buttons::Left)
    {
        // A move changes no button, hence the 0; the held buttons default to Left because most
        // moves here belong to a drag.
        pointer(runtime, {PointerInput::Move, 0, buttons, 0, x, y});
    }
    void release(Single x, Single y, Integer button = Buttons::Left)
    {
        pointer(runtime, {PointerInput::Release, button, 0, 0, x, y});
    }
    String take()
    {
        String s = log.str();
        log.str({});
        return s;
    }

    ControlArray<Label>& Slot;
    ListBox& List;
    std::ostringstream log;
    std::vector<String> reports;
};

TEST(FormDesign, BuildsTheControlsOfTheTable)
{
    TestForm f;
    // The caption and the client size are the defaults of FormDesign, since `designed()` sets
    // neither.
    EXPECT_EQ(f.Caption.get(), "Form1");
    EXPECT_EQ(f.clientWidth(), 4680);
    EXPECT_EQ(f.clientHeight(), 3195);
    EXPECT_EQ(f.Slot(1).Caption.get(), "Slot");
    EXPECT_EQ(f.Slot(1).Left.get(), 1000);
    EXPECT_TRUE(f.Slot(1).Visible);
    EXPECT_EQ(f.List.DragMode.get(), DragModes::Manual);
}

TEST(ControlArray, LoadCopiesElementOneHidden)
{
    TestForm f;
    // Changed after the form was built, so finding it on the copy shows that Load takes the
    // element's present state and not its row in the design.
    f.Slot(1).BorderStyle = BorderStyles::FixedSingle;
    f.Slot(1).Caption = "first";
    Label& two = f.Slot.Load(2);
    EXPECT_EQ(&two, &f.Slot(2));
    EXPECT_EQ(two.index(), Integer(2));
    EXPECT_FALSE(two.Visible);
    EXPECT_EQ(two.Left.get(), 1000);
    EXPECT_EQ(two.Top.get(), 100);
    EXPECT_EQ(two.Width.get(), 1000);
    EXPECT_EQ(two.Height.get(), 400);
    EXPECT_EQ(two.BorderStyle.get(), BorderStyles::FixedSingle);
    // The copy is a control of its own.
    two.Caption = "second";
    EXPECT_EQ(f.Slot(1).Caption.get(), "first");
}

TEST(ControlArray, MissingOrDoubleElementsAreRuntimeErrors)
{
    TestForm f;
    // Gives the code of the error raised, or InvalidArgument when nothing was raised. Neither
    // expectation below wants that code, so an action that wrongly succeeds fails the test.
    auto code = [](auto&& action) {
        try {
            action();
        } catch (const RuntimeError& e) {
            return e.code();
        }
        return ErrorCode::InvalidArgument;
    };
    EXPECT_EQ(code([&] { f.Slot(2); }), ErrorCode::ArrayElementMissing);
    EXPECT_EQ(code([&] { f.Slot.Load(1); }), ErrorCode::AlreadyLoaded);
    f.Slot.Load(-7);
    EXPECT_EQ(f.Slot(-7).index(), Integer(-7));
}

TEST(ControlArray, HandlersGetTheElementsIndex)
{
    TestForm f;
    Label& three = f.Slot.Load(3);
    // The copy starts at Slot(1)'s place, so it is moved to y 600 and shown; a hidden control is
    // not under the pointer. The press at (1100, 650) then lies 100,50 inside it, with 2 for the
    // right button and 2 for Ctrl.
    three.Top = 600;
    three.Visible = true;
    f.press(1100, 650, Buttons::Right, ShiftKeys::Ctrl);
    EXPECT_EQ(f.take(), "down Slot(3) 2 2 100,50\n");
}

TEST(Members, ReachedByNameAtRunTime)
{
    TestForm f;
    Control& c = f.Slot(1);
    EXPECT_EQ(Single(c["Width"]), 1000);
    EXPECT_EQ(Single(c["height"]), 400) << "names are not case sensitive";
    c["Visible"] = false;
    EXPECT_FALSE(f.Slot(1).Visible);
    // Both numbers are exact in binary floating point, so they can be compared for equality after
    // the conversions on the way.
    c["Move"](1332.5f, -12.25f);
    EXPECT_EQ(f.Slot(1).Left.get(), 1332.5f);
    EXPECT_EQ(f.Slot(1).Top.get(), -12.25f);
    EXPECT_EQ(f.Slot(1).Width.get(), 1000) << "Move with two arguments keeps the size";
    EXPECT_EQ(c.value(), Value("Slot")) << "a label's default member is its Caption";
    f.List.ListIndex = 1;
    EXPECT_EQ(f.List.value(), Value("two")) << "a list's default member is its Text";
}

TEST(Members, UnknownNamesAndBadCallsAreRuntimeErrors)
{
    TestForm f;
    Control& c = f.Slot(1);
    // Looking up the name alone is not what is tested: `get` reads the member, and the next line
    // writes it.
    EXPECT_THROW(c["Colour"].get(), RuntimeError);
    EXPECT_THROW(c["Colour"] = 1, RuntimeError);
    EXPECT_THROW(c["Move"](), RuntimeError);
    EXPECT_THROW(c["Move"]("left"), RuntimeError);
    EXPECT_THROW(c["Width"] = -1, RuntimeError);
    // 1e39 is a valid double but beyond the largest Single, about 3.4e38, so the conversion must
    // fail before the control moves.
    EXPECT_THROW(c["Move"](1e39), RuntimeError);
    EXPECT_EQ(f.Slot(1).Left.get(), 1000) << "a failed Move moves nothing";
}

TEST(ListBox, AddItemAtAPositionAndText)
{
    TestForm f;
    EXPECT_EQ(String(f.List.Text), "") << "no entry selected: the empty text";
    f.List.AddItem("zero", 0);
    // Position 3 equals the count at this point (zero, one, two), which is allowed and appends; 9
    // and -1 below lie outside the range.
    f.List.AddItem("end", 3);
    EXPECT_EQ(f.List.ListCount.get(), 4);
    EXPECT_EQ(f.List.List(0), "zero");
    EXPECT_EQ(f.List.List(3), "end");
    EXPECT_THROW(f.List.AddItem("far", 9), RuntimeError);
    EXPECT_THROW(f.List.AddItem("neg", -1), RuntimeError);
    // Selects "one". The insertion at the top pushes it to index 2, and Text must still give it.
    f.List.ListIndex = 1;
    f.List.AddItem("top", 0);
    EXPECT_EQ(String(f.List.Text), "one") << "the selection stays on its entry";
    // The list now has five entries, 0 to 4, so 5 is the first index out of range.
    EXPECT_THROW(f.List.ListIndex = 5, RuntimeError);
}

TEST(Dispatch, AnErrorAbandonsTheHandlerAndEndsTheForm)
{
    TestForm f;
    int after = 0;
    f.Load = [&] {
        // Element 9 was never loaded, so the lookup raises error 340 before any Caption is set,
        // and the increment after it must not run.
        f.Slot(9).Caption = "x";
        ++after;
    };
    EXPECT_FALSE(f.raiseLoad(runtime));
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(f.ended());
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_NE(f.reports[0].find("Slot(9)"), String::npos) << f.reports[0];
    EXPECT_NE(f.reports[0].find("340"), String::npos) << f.reports[0];
    // Nothing more is delivered.
    f.press(1100, 150);
    EXPECT_EQ(f.take(), "");
    EXPECT_FALSE(f.runEvent(runtime, [] {}));
}

// -- the drag model ----------------------------------------------------------------------

TEST(Drag, ManualDragRunsFromBeginToTheRelease)
{
    TestForm f;
    f.List.MouseDown = [&](Integer, Integer, Single, Single) { f.List.Drag(DragAction::Begin); };
    f.press(3100, 200);
    EXPECT_EQ(f.dragSource(), &f.List);
    f.move(3200, 200);  // still over the list, which handles no DragOver
    f.move(900, 200);   // the bare form
    // One move from the form to the slot gives two events, the leave first: state 1 to the form at
    // the new position in its own coordinates, then state 0 to the slot. The release sends no
    // leave, only the drop.
    f.move(1100, 200);  // onto the slot
    f.move(1200, 250);
    f.move(1200, 2000);  // back to the form
    f.move(1500, 300);
    f.release(1500, 300);
    EXPECT_EQ(f.take(),
              "over form 0 at 900,200\n"
              "over form 1 at 1100,200\n"
              "over Slot(1) 0\n"
              "over Slot(1) 2\n"
              "over Slot(1) 1\n"
              "over form 0 at 1200,2000\n"
              "over form 1 at 1500,300\n"
              "over Slot(1) 0\n"
              "drop Slot(1) from List at 500,200\n");
    EXPECT_EQ(f.dragSource(), nullptr);
}

TEST(Drag, ReleaseOutsideTheWindowDropsNothing)
{
    TestForm f;
    f.List.MouseDown = [&](Integer, Integer, Single, Single) { f.List.Drag(DragAction::Begin); };
    f.press(3100, 200);
    f.move(-100, 200);
    f.release(-100, 200);
    f.press(3100, 200);
    // The client area is 4680 wide and ends before x = 4680, so this point is already outside and
    // the form gets no DragOver. The second press also shows that the release outside ended the
    // first drag.
    f.move(4680, 200);
    f.release(4700, 200);
    EXPECT_EQ(f.take(), "");
    EXPECT_EQ(f.dragSource(), nullptr);
}

TEST(Drag, AnyButtonsReleaseEndsIt)
{
    for (Integer button : {Buttons::Left, Buttons::Right, Buttons::Middle}) {
        TestForm f;
        f.List.MouseDown = [&](Integer, Integer, Single, Single) { f.List.Drag(DragAction::Begin); };
        f.press(3100, 200, button);
        f.move(1100, 200, button);
        // Discards the DragOver lines, leaving only the effect of the release to compare.
        f.take();
        f.release(1100, 200, button);
        EXPECT_EQ(f.take(), "drop Slot(1) from List at 100,100\n") << button;
    }
}

TEST(Drag, ControlsUnderADragDoNotHearTheMouse)
{
    TestForm f;
    f.List.MouseDown = [&](Integer, Integer, Single, Single) { f.List.Drag(DragAction::Begin); };
    f.List.MouseUp = [&](Integer, Integer, Single, Single) { f.log << "list up\n"; };
    PointerInput press{PointerInput::Press, Buttons::Left, Buttons::Left, 0, 3100, 200};
    EXPECT_TRUE(f.pointer(runtime, press)) << "the press that began the drag is not the widget's";
    EXPECT_TRUE(f.pointer(runtime, {PointerInput::Move, 0, Buttons::Left, 0, 1100, 200}));
    f.take();
    // The held buttons are now 3, Left (1) plus Right (2). The release of Left that follows leaves
    // 2, yet it ends the drag: the drop does not wait for the last button.
    EXPECT_TRUE(f.pointer(runtime, {PointerInput::Press, Buttons::Right, 3, 0, 1100, 200}));
    EXPECT_TRUE(f.pointer(runtime, {PointerInput::Release, Buttons::Left, 2, 0, 3100, 200}));
    EXPECT_EQ(f.take(), "") << "no MouseDown on the slot, no MouseUp on the list, a drop on the list";
    // Right was pressed during the drag and no control heard that press, so its release goes to
    // nobody, not even to the form's MouseUp.
    f.release(3100, 200, Buttons::Right);
    EXPECT_EQ(f.take(), "");
}

TEST(Drag, AutomaticModeBeginsAtThePressWithoutMouseDown)
{
    TestForm f;
    f.Slot(1).DragMode = DragModes::Automatic;
    f.press(1100, 200);
    EXPECT_EQ(f.dragSource(), &f.Slot(1));
    EXPECT_EQ(f.take(), "") << "the control does not hear the press";
    f.move(1150, 200);
    // The slot is both source and target here: a control can be dropped on itself, at 150,100
    // within it.
    f.release(1150, 200);
    EXPECT_EQ(f.take(), "over Slot(1) 0\ndrop Slot(1) from Slot at 150,100\n");
}

TEST(Drag, HiddenControlsAreNotUnderThePointer)
{
    TestForm f;
    f.Slot(1).DragMode = DragModes::Automatic;
    // `s` is the dragged slot, so the first move onto the form hides it. The drag goes on without
    // it, and this handler replaces the recording one, so only the drop is logged.
    f.DragOver = [&](Control& s, Single, Single, Integer) { s.Visible = false; };
    f.press(1100, 200);
    f.move(500, 200);
    f.move(1100, 200);  // where the hidden slot stood
    f.release(1100, 200);
    EXPECT_EQ(f.take(), "drop form at 1100,200\n");
}

TEST(Drag, DragEndOnAControlNotDraggedDoesNothing)
{
    TestForm f;
    f.List.MouseDown = [&](Integer, Integer, Single, Single) { f.List.Drag(DragAction::Begin); };
    f.press(3100, 200);
    // End counts only on the control being dragged; on another it is ignored without an error, and
    // the list's drag goes on.
    f.Slot(1).Drag(DragAction::End);
    EXPECT_EQ(f.dragSource(), &f.List);
    f.List.Drag(DragAction::Cancel);
    EXPECT_EQ(f.dragSource(), nullptr);
    f.release(1100, 200);
    EXPECT_EQ(f.take(), "") << "a cancelled drag drops nothing";
    EXPECT_THROW(f.List.Drag(7), RuntimeError);
}

TEST(Drag, DragEndDropsWhereThePointerIs)
{
    TestForm f;
    f.List.MouseDown = [&](Integer, Integer, Single, Single) { f.List.Drag(DragAction::Begin); };
    f.press(3100, 200);
    f.move(1100, 200);
    f.take();
    // Called with no handler running, so the drop has been delivered by the time Drag returns. The
    // later release finds the drag over and is heard by nobody.
    f.List.Drag(DragAction::End);
    EXPECT_EQ(f.take(), "drop Slot(1) from List at 100,100\n");
    f.release(1100, 200);
    EXPECT_EQ(f.take(), "");
}

TEST(Mouse, PressedControlGetsTheMovesAndTheRelease)
{
    TestForm f;
    f.Slot.MouseMove = [&](Integer i, Integer b, Integer, Single x, Single y) {
        f.log << "move Slot(" << i << ") " << b << " " << x << "," << y << "\n";
    };
    f.Slot.MouseUp = [&](Integer i, Integer b, Integer, Single, Single) {
        f.log << "up Slot(" << i << ") " << b << "\n";
    };
    f.press(1100, 200);
    // The slot keeps the mouse from press to release, even outside the form, and positions stay
    // relative to it: -500 - 1000 = -1500 and 9000 - 100 = 8900.
    f.move(-500, 9000);
    f.release(-500, 9000);
    f.release(500, 500);  // no press before it: nobody hears it
    EXPECT_EQ(f.take(),
              "down Slot(1) 1 0 100,100\n"
              "move Slot(1) 1 -1500,8900\n"
              "up Slot(1) 1\n");
}

}  // namespace
