// The runtime's text box under handlers other than the program's: what the drag offers is
// the handler's, what a drop hands over, the drop modes, and errors in the OLE events.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "formrt/formrt.h"
#include "oletextdrag_input.h"
#include "program.h"

using namespace offscreen;
using namespace formrt;

namespace {

// Starts a small program with two multi-line text boxes, then drags from one and drops on the
// other with simulated input. The usual path through a test is to assign lambdas to the OLE events
// of Source or Target, set the text and selection, call dragFrom or dropOn, and compare what the
// handler saw with what Qt reports back. Load sets the modes that tests start from, so a test
// names only those it changes. Handlers capture test locals by reference and must not run after
// those locals are gone.
class TwoBoxes : public Form {
public:
    // The base Form is built from designed() before the references are bound, so the controls
    // already exist when control() looks them up. The names here must match those in designed().
    TwoBoxes() : Form(designed()), Source(control<TextBox>("Source")), Target(control<TextBox>("Target"))
    {
        Load = [this] {
            Source.OLEDragMode = 1;
            Target.OLEDropMode = 2;
        };
    }
    // Static because it is called for the base class argument, before this object exists.
    static FormDesign designed()
    {
        FormDesign d;
        // The numbers are left, top, width and height in twips. Source ends at 120 + 1455 = 1575,
        // which leaves a gap before Target at 2040. The drop point test repeats Target's 2040 and
        // 120, so change them together.
        d.controls = {{"Source", ControlKind::TextBox, {}, "", 120, 120, 1455, 2535},
                      {"Target", ControlKind::TextBox, {}, "", 2040, 120, 1455, 2535}};
        for (auto& c : d.controls) c.multiLine = true;
        return d;
    }
    TextBox& Source;
    TextBox& Target;
};

class Runtime : public testing::Test {
protected:
    void SetUp() override
    {
        program = Program::start<TwoBoxes>(PROGRAM_DIR, "twoboxes");
        form = static_cast<TwoBoxes*>(&program->form());
        // TextBoxes works on the running program, so it comes after the start. Members are
        // destroyed in reverse order, so boxes also goes before the program it refers to.
        boxes = std::make_unique<TextBoxes>(*program);
    }
    std::pair<double, double> middleOf(const char* name) { return program->centreOf(name); }

    std::unique_ptr<Program> program;
    // Not owned: it points at the form inside program and is valid only as long as that is.
    TwoBoxes* form = nullptr;
    std::unique_ptr<TextBoxes> boxes;
};

TEST_F(Runtime, TheDragOffersWhatTheHandlerSetWithTheEffectsItAllowed)
{
    struct Case {
        Long allowed;
        Qt::DropActions actions;  // none: no drag starts
    };
    // Bit 1 is copy and bit 2 is move. 7 is 1 + 2 + 4, and the 4 is dropped, leaving the same
    // actions as 3.
    const Case cases[] = {{1, Qt::CopyAction},
                          {2, Qt::MoveAction},
                          {3, Qt::CopyAction | Qt::MoveAction},
                          {7, Qt::CopyAction | Qt::MoveAction},  // effects the box does not know
                          {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowed);
        form->Source.OLEStartDrag = [&](DataObject& Data, Long& AllowedEffects) {
            EXPECT_EQ(Data.GetData(Long(1)).toString(), "two") << "the box offers its selection first";
            EXPECT_EQ(AllowedEffects, 3);
            Data.SetData(String("не выделенное"), Long(1));
            AllowedEffects = c.allowed;
        };
        form->Source.Text = "one two three";
        // Characters 4 to 7 of "one two three" are "two". The drag then starts at 5, inside the
        // selection, because a press outside it would not drag the selected text.
        boxes->select("Source", 4, 7);
        QDrag* drag = boxes->dragFrom("Source", 5);
        if (!c.actions) {
            EXPECT_EQ(drag, nullptr);
            continue;
        }
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ(drag->mimeData()->text(), "не выделенное");
        EXPECT_EQ(drag->supportedActions(), c.actions);
        // Runs pending deleteLater calls now, so that a finished drag does not linger into the
        // next case. The drag pointer must not be used after this.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Runtime, NoMouseUpFollowsThePressThatBeganASystemDrag)
{
    std::vector<String> heard;
    for (TextBox* box : {&form->Source, &form->Target}) {
        // box is captured by value because the loop variable changes on the next pass; heard is
        // shared by all four handlers.
        box->MouseDown = [&heard, box](Integer, Integer, Single, Single) { heard.push_back("down " + box->name()); };
        box->MouseUp = [&heard, box](Integer, Integer, Single, Single) { heard.push_back("up " + box->name()); };
    }
    form->Source.Text = "one two";
    boxes->select("Source", 4, 7);
    // Drops anything the setup made the handlers record, so the list begins with the press that
    // starts the drag.
    heard.clear();
    ASSERT_NE(boxes->dragFrom("Source", 5), nullptr);
    const auto target = middleOf("Target");
    program->press(target.first, target.second);
    program->release(target.first, target.second);
    EXPECT_EQ(heard, (std::vector<String>{"down Source", "down Target", "up Target"}))
        << "the drag took the press; the next press goes where it is";
}

TEST_F(Runtime, TheDropHandlerGetsTheButtonKeysAndPointInTwipsOfTheBox)
{
    struct Seen {
        String text;
        Long effect;
        Integer button, shift;
        Single x, y;
    } seen{};
    form->Target.OLEDragDrop = [&](DataObject& Data, Long& Effect, Integer Button, Integer Shift, Single X,
                                   Single Y) {
        seen = {Data.GetData(Integer(1)).toString(), Effect, Button, Shift, X, Y};
    };
    const double tpp = program->host().twipsPerPixel();
    // The point is given in form twips, 30 pixels right of and 40 below Target's corner. The
    // handler should get it without the 2040 and 120.
    const std::pair<double, double> at{2040 + 30 * tpp, 120 + 40 * tpp};
    const DropAnswer answer = dropOn(*program, at, *textData("abc"), Qt::RightButton,
                                     Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(answer.dropped);
    EXPECT_EQ(seen.text, "abc");
    EXPECT_EQ(seen.button, 2);
    // Shift counts 1 and Alt counts 4, hence 5.
    EXPECT_EQ(seen.shift, 5);
    // One pixel of tolerance, since the point passes through whole pixels on its way to the box.
    EXPECT_NEAR(seen.x, 30 * tpp, tpp);
    EXPECT_NEAR(seen.y, 40 * tpp, tpp);
    EXPECT_EQ(seen.effect, 2) << "Shift asks for a move before the handler says otherwise";
    EXPECT_EQ(answer.action, Qt::MoveAction) << "left as it was, the effect is reported";
    EXPECT_EQ(String(form->Target.Text), "") << "the handler put nothing in";
}

TEST_F(Runtime, TheEffectWrittenIsReportedWhenTheSourceAllowsIt)
{
    struct Case {
        Long written;
        Qt::DropActions sourceAllows;
        Qt::DropAction reported;  // IgnoreAction: the drop is refused
    };
    // Written 3 names both effects, and copy wins. Written 2 to a source that allows only copy has
    // no effect in common, yet the drop still counts and reports copy. Only a written 0 refuses
    // the drop.
    const Case cases[] = {{1, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
                          {2, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction},
                          {3, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
                          {0, Qt::CopyAction | Qt::MoveAction, Qt::IgnoreAction},
                          {2, Qt::CopyAction, Qt::CopyAction},  // not allowed: the source's own offer
                          {1, Qt::MoveAction, Qt::MoveAction}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " " << c.sourceAllows.toInt());
        form->Target.OLEDragDrop = [&](DataObject&, Long& Effect, Integer, Integer, Single, Single) {
            Effect = c.written;
        };
        const DropAnswer answer = dropOn(*program, middleOf("Target"), *textData("abc"), Qt::LeftButton,
                                         Qt::NoModifier, c.sourceAllows);
        EXPECT_EQ(answer.dropped, c.reported != Qt::IgnoreAction);
        EXPECT_EQ(answer.action, c.reported);
    }
}

TEST_F(Runtime, DropModes)
{
    // Carries no text, which is what tells mode 1 from mode 2.
    QMimeData picture;
    picture.setData("image/png", QByteArray("png"));
    int handled = 0;
    form->Target.OLEDragDrop = [&](DataObject&, Long&, Integer, Integer, Single, Single) { ++handled; };
    struct Case {
        Integer mode;
        bool takesText, takesOther;
    };
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        form->Target.OLEDropMode = c.mode;
        handled = 0;
        EXPECT_EQ(dropOn(*program, middleOf("Target"), *textData("abc")).dropped, c.takesText);
        EXPECT_EQ(dropOn(*program, middleOf("Target"), picture).dropped, c.takesOther);
        // The handler runs once for each drop taken and not at all for a refused one: 0 calls in
        // mode 0, 2 in mode 1, 1 in mode 2.
        EXPECT_EQ(handled, int(c.takesText) + int(c.takesOther));
        EXPECT_EQ(boxes->edit("Target")->viewport()->acceptDrops(), c.mode != 0);
    }
}

TEST_F(Runtime, WithoutAHandlerAnAutomaticBoxPutsTheTextInWhereItIsDropped)
{
    // Position 6 is just before the "w", so "big " lands between "hello " and "world". Target has
    // no OLEDragDrop handler here; with one, the box would leave the text to it.
    form->Target.Text = "hello world";
    const DropAnswer answer = dropOn(*program, boxes->at("Target", 6), *textData("big "), Qt::LeftButton,
                                     Qt::ControlModifier);
    EXPECT_TRUE(answer.dropped);
    EXPECT_EQ(answer.action, Qt::CopyAction) << "the effect the keys asked for";
    EXPECT_EQ(String(form->Target.Text), "hello big world");
}

TEST_F(Runtime, ABadModeIsARuntimeError)
{
    MessageBoxes shown;
    EXPECT_THROW(form->Source.OLEDragMode = 2, RuntimeError);
    EXPECT_THROW(form->Target.OLEDropMode = 3, RuntimeError);
    EXPECT_THROW(form->Target.OLEDropMode = -1, RuntimeError);
    // A refused value leaves the mode as it was, here the 2 from Load.
    EXPECT_EQ(form->Target.OLEDropMode.get(), 2);
}

// An error raised in an OLE handler goes to the runtime's report and ends the program.
TEST_F(Runtime, AnErrorInTheDropHandlerEndsTheProgramWithTheReport)
{
    MessageBoxes shown;
    // Mode 2 would refuse the picture before the handler ran, so the error needs mode 1.
    form->Target.OLEDropMode = 1;
    form->Target.OLEDragDrop = [&](DataObject& Data, Long&, Integer, Integer, Single, Single) {
        form->Target.Text = Data.GetData(Integer(1)).toString();  // no text in this drop
        form->Target.Text = "not reached";
    };
    QMimeData picture;
    picture.setData("image/png", QByteArray("png"));
    const DropAnswer answer = dropOn(*program, middleOf("Target"), picture);
    EXPECT_FALSE(answer.dropped) << "a failed drop is refused";
    EXPECT_TRUE(program->host().ended());
    EXPECT_EQ(program->host().exitCode(), 1);
    ASSERT_EQ(shown.shown().size(), 1u);
    const QString report = shown.shown()[0].text;
    EXPECT_TRUE(report.startsWith("twoboxes: runtime error 5")) << report.toStdString();
    // GetData fails before the first assignment completes, so neither one changes the text.
    EXPECT_EQ(String(form->Target.Text), "");
    EXPECT_FALSE(program->window()->isVisible());
}

TEST_F(Runtime, AnErrorInOLEStartDragStartsNoDragAndEndsTheProgram)
{
    MessageBoxes shown;
    // SetData does not accept format 2 and raises the error inside the handler, before a drag
    // exists.
    form->Source.OLEStartDrag = [](DataObject& Data, Long&) { Data.SetData(String("x"), Long(2)); };
    form->Source.Text = "one two";
    boxes->select("Source", 0, 3);
    EXPECT_EQ(boxes->dragFrom("Source", 1), nullptr);
    EXPECT_TRUE(program->host().ended());
    ASSERT_EQ(shown.shown().size(), 1u);
    EXPECT_TRUE(shown.shown()[0].text.contains("clipboard format 2")) << shown.shown()[0].text.toStdString();
    // Nothing more reaches the ended form.
    EXPECT_FALSE(dropOn(*program, middleOf("Target"), *textData("abc")).accepted);
}

}  // namespace

// A large text goes into the editor a piece at a time; the box must show what the toolkit
// makes of the whole text at once: characters, line breaks, byte order marks, bad bytes.
TEST_F(Runtime, ALargeTextShowsAsTheWholeTextDecodedAtOnce)
{
    const std::string lines(70000, 'a');  // longer than a piece, with no line feed
    struct Case {
        const char* what;
        std::string text;
    };
    // Each case puts something awkward near where a piece may end. The CR LF text repeats 11 bytes
    // until it reaches 300003. A mark after a line feed would be lost if the next piece were
    // decoded as a text of its own, while a mark at the very start is dropped by the whole
    // decoding too. The bad bytes are cut-off sequences, which must give the same replacement
    // characters either way.
    const Case cases[] = {
        {"CR LF lines", [] { std::string s; while (s.size() < 300000) s += "one\r\ntwo\r\r\n"; return s; }()},
        {"Cyrillic lines", [] { std::string s; while (s.size() < 300000) s += "Пример строки\n"; return s; }()},
        {"a mark after a line feed where a piece ends", lines + "\n\xEF\xBB\xBFnext\n" + lines},
        {"the text's own leading mark", "\xEF\xBB\xBF" + lines + "\nend"},
        {"bad bytes before a piece's line feed", lines + "\xE2\x82\n\xC3" + lines + "\xE2"},
        {"one line longer than a piece", lines + lines},
        {"a CR at a piece's end", lines + "\r\n\r" + lines},
    };
    QPlainTextEdit* box = boxes->edit("Target");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->Target.Text = String(c.text);
        // The reference: a plain editor given the whole text in one call.
        QPlainTextEdit whole;
        whole.setPlainText(QString::fromUtf8(c.text.data(), qsizetype(c.text.size())));
        // Raw text keeps paragraph separators and no-break spaces, which toPlainText would turn
        // into line feeds and spaces, hiding a difference.
        EXPECT_EQ(box->document()->toRawText(), whole.document()->toRawText());
        EXPECT_EQ(box->document()->blockCount(), whole.document()->blockCount());
        EXPECT_EQ(box->textCursor().position(), 0);
        EXPECT_FALSE(box->document()->isUndoAvailable()) << "a text set is no edit to undo";
        EXPECT_FALSE(box->document()->isModified());
    }
}
