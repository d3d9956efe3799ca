// One event at a time: what reaches the form while a handler runs (under a message box,
// or raised by the handler's own Drag), the press after a box, what a failing handler
// leaves behind, and the errors of building a form.
#include <gtest/gtest.h>

#include <sstream>

#include "formrt/formrt.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

// A window system stand-in: the box runs `whileBoxUp` (input arriving under it) and the
// buttons held are what the test says.
class FakeWindow : public FormPeer {
public:
    explicit FakeWindow(std::ostringstream& log) : log_(log) {}
    void setCaption(const String&) override {}
    Size outerSize() const override { return {}; }
    // The box runs whole inside the call: `whileBoxUp` fires between the two log lines, so
    // whatever it feeds the form arrives while the handler that called MsgBox is still on the
    // stack, as under a real modal box.
    void messageBox(const MessageBoxRequest& box) override
    {
        log_ << "box " << box.prompt << "\n";
        if (whileBoxUp) whileBoxUp();
        log_ << "box closed\n";
    }
    // What the form learns about the buttons when it asks the window, apart from the pointer
    // reports. A test changes `held` without sending a release to play one the form never heard.
    Integer heldButtons() const override { return held; }
    void beginDragPointer(const Picture&) override { log_ << "drag pointer\n"; }
    void endDragPointer() override { log_ << "pointer back\n"; }
    // No control gets a native widget, so these tests exercise the core alone.
    std::unique_ptr<ControlPeer> createPeer(Control&) override { return nullptr; }

    // Left empty, the box opens and closes at once with the held buttons unchanged.
    std::function<void()> whileBoxUp;
    Integer held = 0;

private:
    std::ostringstream& log_;
};

// A button that opens a box when pressed, a label beside it, and the bare form.
class BoxForm : public Form {
public:
    BoxForm() : Form(designed()), Button(control<CommandButton>("Button")), Note(control<Label>("Note"))
    {
        // Attached in the body because `window` is a member: the Form base is built before it, so
        // it cannot be handed over in the initializer list.
        attach(runtime, window);
        Button.MouseDown = [this](Integer b, Integer, Single, Single) {
            log << "down Button " << b << "\n";
            MsgBox("hello", 0, "");
            log << "down Button returns\n";
        };
        Button.MouseUp = [this](Integer b, Integer, Single, Single) { log << "up Button " << b << "\n"; };
        Note.MouseDown = [this](Integer b, Integer, Single, Single) { log << "down Note " << b << "\n"; };
        Note.MouseUp = [this](Integer b, Integer, Single, Single) { log << "up Note " << b << "\n"; };
        MouseDown = [this](Integer b, Integer, Single, Single) { log << "down form " << b << "\n"; };
        DragDrop = [this](Control& s, Single, Single) { log << "drop form from " << s.name() << "\n"; };
        Note.DragDrop = [this](Control& s, Single, Single) { log << "drop Note from " << s.name() << "\n"; };
        // Reports go into the same log as the events and the pointer changes, so a test can check
        // their order against each other.
        onFailure(runtime, [this](const String& r) { log << "report " << r << "\n"; });
    }

    static FormDesign designed()
    {
        FormDesign d;
        // Button covers x 100 to 1100 and Note x 2000 to 3000, both y 100 to 600. So (500, 300)
        // hits Button, (2500, 300) hits Note and (4000, 2000) the bare form; the tests rely on
        // these points.
        d.controls = {{"Button", ControlKind::CommandButton, {}, "", 100, 100, 1000, 500},
                      {"Note", ControlKind::Label, {}, "", 2000, 100, 1000, 500}};
        return d;
    }

    void press(Single x, Single y, Integer button = Buttons::Left, Integer held = Buttons::Left)
    {
        // The window's answer is set along with the report, so the two agree until a test's
        // `whileBoxUp` makes them differ.
        window.held = held;
        // The fields are the kind, the button that changed, the buttons held afterwards, the shift
        // keys and the position on the form in twips.
        pointer(runtime, {PointerInput::Press, button, held, 0, x, y});
    }
    void release(Single x, Single y, Integer button = Buttons::Left)
    {
        window.held = 0;
        pointer(runtime, {PointerInput::Release, button, 0, 0, x, y});
    }
    // Returns what was logged since the last call and empties the log, so each expectation sees
    // only its own step.
    String take()
    {
        String s = log.str();
        log.str({});
        return s;
    }

    // Declared before `window`, which keeps a reference to it: members are built in this order and
    // destroyed in reverse, so the log outlives its user.
    std::ostringstream log;
    FakeWindow window{log};
    CommandButton& Button;
    Label& Note;
};

TEST(Capture, AfterABoxFollowsTheButtonsReallyHeld)
{
    // The release of the press that opened the box happens while it is up: the form does
    // not hear it. The next press on the label must be the label's.
    BoxForm f;
    // Stands for the lost release: the window now says no button is down, though the form was sent
    // no report of it.
    f.window.whileBoxUp = [&] { f.window.held = 0; };
    f.press(500, 300);
    f.press(2500, 300);
    f.release(2500, 300);
    EXPECT_EQ(f.take(),
              "down Button 1\nbox hello\nbox closed\ndown Button returns\n"
              "down Note 1\nup Note 1\n");
}

TEST(Capture, StaysWhileThePressThatOpenedTheBoxIsStillHeld)
{
    // Closed from the keyboard, say, with the button still down: its release is the button's.
    BoxForm f;
    f.press(500, 300);
    // `whileBoxUp` is empty here, so `held` is still Left when the box closes and Button keeps the
    // capture. The release over Note at (2500, 300) is therefore logged as Button's.
    f.release(2500, 300);
    EXPECT_EQ(f.take(), "down Button 1\nbox hello\nbox closed\ndown Button returns\nup Button 1\n");
}

TEST(Capture, ADragWhoseReleaseWentUnderTheBoxEndsWithoutADrop)
{
    BoxForm f;
    f.window.whileBoxUp = [&] { f.window.held = 0; };
    // Replaces the constructor's handler. The last line it logs shows the state just after MsgBox
    // returns: the expected "pointer back" comes before "dragging: none", so the drag is already
    // over inside the handler and not merely once it ends.
    f.Button.MouseDown = [&](Integer, Integer, Single, Single) {
        f.Button.Drag(DragAction::Begin);
        f.MsgBox("dragging", 0, "");
        f.log << "dragging: " << (f.dragSource() ? f.dragSource()->name() : "none") << "\n";
    };
    f.press(500, 300);
    // An ordinary press on Note, to show that neither the drag nor Button's capture is left over;
    // a drop would have added a "drop Note" line.
    f.press(2500, 300);
    f.release(2500, 300);
    EXPECT_EQ(f.take(), "drag pointer\nbox dragging\nbox closed\npointer back\ndragging: none\n"
                        "down Note 1\nup Note 1\n");
}

TEST(Dispatch, InputUnderABoxIsNotDeliveredInsideTheHandlerNorAfterIt)
{
    // The toolkit keeps input from a window a modal box blocks; what reaches the form
    // anyway while the box's handler runs is dropped the same way, and changes nothing.
    struct Case {
        const char* what;
        PointerInput input;
    };
    const Case cases[] = {
        {"a press on the label", {PointerInput::Press, Buttons::Left, Buttons::Left, 0, 2500, 300}},
        {"a press on the form", {PointerInput::Press, Buttons::Right, Buttons::Right, 0, 4000, 2000}},
        {"a press on the button itself", {PointerInput::Press, Buttons::Left, Buttons::Left, 0, 500, 300}},
        {"a release on the label", {PointerInput::Release, Buttons::Left, 0, 0, 2500, 300}},
        {"a move over the label", {PointerInput::Move, 0, 0, 0, 2500, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxForm f;
        bool fed = false;
        f.window.whileBoxUp = [&] {
            f.window.held = 0;
            // The case that presses the button itself would, if it were delivered, open another
            // box and run this hook again without end. `std::exchange` returns the old flag, so
            // the input is fed once and a wrong delivery shows as a failed expectation instead of
            // a runaway recursion.
            if (std::exchange(fed, true)) return;  // the first box only: no box follows from it
            // True from `pointer` means the report is used up, and the native control must not act
            // on it either.
            EXPECT_TRUE(f.pointer(runtime, c.input)) << "the widgets under it do not react either";
        };
        f.press(500, 300);
        EXPECT_EQ(f.take(), "down Button 1\nbox hello\nbox closed\ndown Button returns\n");
        // The box left `held` at 0, so Button no longer has the capture and this late release
        // finds nobody to hear it.
        f.release(500, 300);
        EXPECT_EQ(f.take(), "") << "the press that opened the box has been settled";
    }
}

TEST(Dispatch, ADispatchFromInsideAHandlerDoesNotRunIt)
{
    BoxForm f;
    bool ran = false;
    // The outer call returns true because its own handler ran without error; the inner one returns
    // false without calling its function. A refused dispatch is thus not a failure and does not
    // end the form.
    EXPECT_TRUE(f.runEvent(runtime, [&] { EXPECT_FALSE(f.runEvent(runtime, [&] { ran = true; })); }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(f.runEvent(runtime, [&] { ran = true; })) << "the form goes on";
    EXPECT_TRUE(ran);
}

TEST(Dispatch, ADropFromAnotherProgramDuringAHandlerIsRefusedUnheard)
{
    FormDesign d;
    d.controls = {{"Box", ControlKind::TextBox, {}, "", 0, 0, 1000, 1000}};
    d.controls[0].multiLine = true;
    Form f(d);
    // The cast holds because the design above makes "Box" a TextBox; `find` itself gives only the
    // general control.
    auto& box = static_cast<TextBox&>(*f.find("Box"));
    box.OLEDropMode = OLEDropModes::Manual;
    int drops = 0;
    box.OLEDragDrop = [&](DataObject&, Long& effect, Integer, Integer, Single, Single) {
        ++drops;
        effect = DropEffects::Copy;
    };
    DataObject data;
    data.SetData(String("text"), ClipboardFormats::Text);
    const Long both = DropEffects::Copy | DropEffects::Move;
    // Starts at a value that is no drop effect, so the check for None below can only pass if
    // `drop` really returned it.
    Long during = -1;
    // The same drop is offered twice: here inside a running event, where the handler is not
    // called, and below with no event running, where the effect the handler sets becomes the
    // result.
    EXPECT_TRUE(f.runEvent(runtime, [&] { during = box.drop(runtime, data, {both, DropEffects::Copy, 1, 0, 10, 10}); }));
    EXPECT_EQ(during, DropEffects::None) << "the source learns that nothing took it";
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(box.drop(runtime, data, {both, DropEffects::Copy, 1, 0, 10, 10}), DropEffects::Copy) << "and later drops are taken";
    EXPECT_EQ(drops, 1);
}

TEST(Dispatch, TheDropOfADrag2RunsAfterTheHandlerThatCalledIt)
{
    // Drag 2 ends the drag at once, so the handler goes on with no drag in progress;
    // the DragDrop it raised runs when the handler has returned.
    BoxForm f;
    f.Button.MouseDown = [&](Integer, Integer, Single, Single) { f.Button.Drag(DragAction::Begin); };
    f.Note.DragOver = [&](Control& s, Single, Single, Integer st) {
        f.log << "over Note " << st << "\n";
        // `s` is Button, the source of the drag, so this ends the drag from inside the DragOver of
        // the control beneath it. "pointer back" is logged within this call, while the drop on
        // Note waits for the handler to return.
        s.Drag(DragAction::End);
        f.log << "over Note returns, dragging: " << (f.dragSource() ? "yes" : "no") << "\n";
    };
    f.press(500, 300);
    f.pointer(runtime, {PointerInput::Move, 0, Buttons::Left, 0, 2500, 300});
    // The drag is already over, so the real release adds neither a second drop nor a MouseUp.
    f.release(2500, 300);
    EXPECT_EQ(f.take(),
              "drag pointer\n"
              "over Note 0\npointer back\nover Note returns, dragging: no\n"
              "drop Note from Button\n");
}

TEST(Dispatch, RaisedEventsRunInTheOrderRaisedAndStopAtAFailure)
{
    BoxForm f;
    int drops = 0;
    // The form's handler hears all the drops: no pointer report was accepted before them, so the
    // pointer is not over Note. Had the presses fed below at (2500, 300) counted, the drops would
    // have gone to Note instead.
    f.DragDrop = [&](Control& s, Single, Single) {
        f.log << "drop " << ++drops << " from " << s.name() << "\n";
        // 7 is no drag action, so the call raises error 5 inside the second of the three queued
        // drops.
        if (drops == 2) s.Drag(7);  // a runtime error
    };
    // Three drags ended with a drop in one handler; input arriving meanwhile is not heard.
    EXPECT_FALSE(f.runEvent(runtime, [&] {
        // Button appears twice so that the first and third drops share a source; the running
        // number in the log tells them apart. The casts give the list a single element type.
        for (Control* c : {static_cast<Control*>(&f.Button), static_cast<Control*>(&f.Note), static_cast<Control*>(&f.Button)}) {
            c->Drag(DragAction::Begin);
            f.pointer(runtime, {PointerInput::Press, Buttons::Left, Buttons::Left, 0, 2500, 300});
            c->Drag(DragAction::End);
        }
        f.log << "handler returns\n";
    }));
    const String log = f.take();
    // Compares everything before the report exactly, and leaves the wording of the report to the
    // looser check below.
    EXPECT_EQ(log.substr(0, log.find("report")),
              "drag pointer\npointer back\ndrag pointer\npointer back\ndrag pointer\npointer back\n"
              "handler returns\ndrop 1 from Button\ndrop 2 from Note\n");
    EXPECT_NE(log.find("report runtime error 5"), String::npos) << log;
    EXPECT_EQ(drops, 2) << "the third drop went with the form";
    EXPECT_TRUE(f.ended());
}

TEST(Dispatch, AHandlerFailingMidDragLetsGoOfThePointerBeforeTheReport)
{
    BoxForm f;
    f.Button.MouseDown = [&](Integer, Integer, Single, Single) { f.Button.Drag(DragAction::Begin); };
    // 9 is no drag action, so the handler fails while Button's drag is still in progress.
    f.Note.DragOver = [&](Control&, Single, Single, Integer) { f.Note.Drag(9); };
    f.press(500, 300);
    f.pointer(runtime, {PointerInput::Move, 0, Buttons::Left, 0, 2500, 300});
    const String log = f.take();
    // Cut just before the error text, the log must end in "report ", the prefix added by the
    // failure hook. That proves the pointer was restored first.
    EXPECT_EQ(log.substr(0, log.find("runtime error")), "drag pointer\npointer back\nreport ") << log;
    EXPECT_EQ(f.dragSource(), nullptr);
    EXPECT_TRUE(f.ended());
}

TEST(Dispatch, AnythingThrownEndsTheFormWithOneReport)
{
    struct Case {
        const char* what;
        std::function<void()> thrower;
        const char* report;
    };
    // Each row pairs something thrown with the whole report it must give: the error's number and
    // message for a runtime error, `what()` for a standard exception, and a fixed phrase for a
    // value that carries no text.
    const Case cases[] = {
        {"the runtime's error", [] { raise(ErrorCode::FileNotFound, "x.ico: file not found"); },
         "runtime error 53: x.ico: file not found"},
        {"a standard exception", [] { throw std::out_of_range("index 7"); }, "internal error: index 7"},
        {"an allocation failure", [] { throw std::bad_alloc(); }, "internal error: std::bad_alloc"},
        {"anything else", [] { throw 42; }, "internal error: an exception of unknown type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxForm f;
        f.Button.MouseDown = [&](Integer, Integer, Single, Single) { c.thrower(); };
        f.press(500, 300);
        // The whole log is compared, so a second report or any stray event would fail the case
        // too.
        EXPECT_EQ(f.take(), String("report ") + c.report + "\n");
        EXPECT_TRUE(f.ended());
        f.release(500, 300);
        f.press(2500, 300);
        EXPECT_EQ(f.take(), "") << "nothing more is delivered";
    }
}

// -- building ----------------------------------------------------------------------------

template <class T>
class Asks : public Form {
public:
    // The lookup runs after the Form base has built the design, so an error raised here is about
    // what the class asked for. It leaves through the constructor, as it would from a form that
    // binds its controls as members.
    Asks(FormDesign d, const char* name) : Form(std::move(d)) { (void)control<T>(name); }
};
template <class T>
class AsksArray : public Form {
public:
    AsksArray(FormDesign d, const char* name) : Form(std::move(d)) { (void)controlArray<T>(name); }
};

TEST(Build, DesignsTheRuntimeCannotBuildAreRuntimeErrors)
{
    using K = ControlKind;
    // Without an index the row designs a single control; with one, an element of a control array.
    // The shared rectangle does not matter to these checks.
    auto row = [](String name, K kind, std::optional<Integer> index = {}) {
        return ControlDesign(std::move(name), kind, index, "", 0, 0, 100, 100);
    };
    struct Case {
        const char* what;
        std::vector<ControlDesign> rows;
        std::function<std::unique_ptr<Form>(FormDesign)> make;
        ErrorCode code;
        // A fragment the message must contain, mostly the quoted name, so that the report leads to
        // the faulty row.
        const char* says;
    };
    auto plain = [](FormDesign d) { return std::make_unique<Form>(std::move(d)); };
    // The first seven rows use `plain` and fail while the design is built. The last five have a
    // sound design and fail at the lookup. There a missing control is ObjectRequired but a missing
    // array is ArrayElementMissing, and a wrong kind is TypeMismatch for both.
    const Case cases[] = {
        {"a kind the runtime does not know", {row("Odd", K{})}, plain,
         ErrorCode::InvalidArgument, "'Odd'"},
        {"an array of a kind the runtime does not know", {row("Go", K{}, 1)}, plain,
         ErrorCode::InvalidArgument, "'Go'"},
        {"one name twice", {row("A", K::Label), row("A", K::Label)}, plain, ErrorCode::InvalidArgument,
         "'A' is designed twice"},
        {"one name, two kinds", {row("A", K::Label), row("A", K::ListBox)}, plain, ErrorCode::InvalidArgument,
         "'A' is designed twice"},
        {"a control and an array of one name", {row("A", K::Label, 1), row("A", K::Label)}, plain,
         ErrorCode::InvalidArgument, "'A' is designed twice"},
        {"array elements of two kinds", {row("A", K::Label, 1), row("A", K::TextBox, 2)}, plain,
         ErrorCode::InvalidArgument, "of one kind"},
        {"one element twice", {row("A", K::Label, 3), row("A", K::Label, 3)}, plain, ErrorCode::AlreadyLoaded,
         "'A(3)'"},
        {"the class asks for a control the design lacks", {row("A", K::Label)},
         [](FormDesign d) { return std::make_unique<Asks<Label>>(std::move(d), "B"); },
         ErrorCode::ObjectRequired, "'B'"},
        {"the class asks for another kind", {row("A", K::Label)},
         [](FormDesign d) { return std::make_unique<Asks<ListBox>>(std::move(d), "A"); },
         ErrorCode::TypeMismatch, "'A'"},
        {"the class asks for one control, the design has an array", {row("A", K::Label, 1)},
         [](FormDesign d) { return std::make_unique<Asks<Label>>(std::move(d), "A"); },
         ErrorCode::TypeMismatch, "control array"},
        {"the class asks for an array the design lacks", {row("A", K::Label)},
         [](FormDesign d) { return std::make_unique<AsksArray<Label>>(std::move(d), "A"); },
         ErrorCode::ArrayElementMissing, "'A'"},
        {"the class asks for an array of another kind", {row("A", K::Label, 1)},
         [](FormDesign d) { return std::make_unique<AsksArray<TextBox>>(std::move(d), "A"); },
         ErrorCode::TypeMismatch, "'A'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormDesign d;
        d.controls = c.rows;
        try {
            c.make(d);
            // Reached only when nothing was thrown. An exception other than RuntimeError is not
            // caught here, and GoogleTest reports it as a failure of the test.
            ADD_FAILURE() << "built";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            EXPECT_NE(String(e.what()).find(c.says), String::npos) << e.what();
        }
    }
}

TEST(Build, TheSameNamesRightlyDesignedBuild)
{
    // The checks above refuse only what is wrong: arrays with gaps, in any order.
    FormDesign d;
    // Elements 5 and -2 of "A" stand apart, in descending order, with "B" between them and no
    // element 1: an array needs none of these to be regular.
    d.controls = {{"A", ControlKind::Label, 5, "", 0, 0, 10, 10},
                  {"B", ControlKind::ListBox, {}, "", 0, 0, 10, 10},
                  {"A", ControlKind::Label, -2, "", 0, 0, 10, 10}};
    AsksArray<Label> f(d, "A");
    // Each array element counts as a control of its own: two labels and the list.
    EXPECT_EQ(f.controls().size(), 3u);
    EXPECT_EQ(f.find("A", -2)->index(), Integer(-2));
}

}  // namespace
