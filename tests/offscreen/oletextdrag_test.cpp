// The text drag program on real widgets: its state after Load, what a drag from Text1
// offers, and what drops from other programs do to Text2.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QPlainTextEdit>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "form1.h"
#include "oletextdrag_input.h"
#include "program.h"

using namespace offscreen;
using formrt::DataObject;
using formrt::Long;
using formrt::String;
using formrt::TextBox;

namespace {

const char* const caption = "Пример OLE Drag and Drop OLE drag and drop операции";

// googletest builds a new fixture for each test, so each one starts its own program with a freshly
// loaded form and nothing typed, selected or dropped in one test reaches the next.
class TextDrag : public testing::Test {
protected:
    void SetUp() override
    {
        program = Program::start<oletextdrag::Form1>(PROGRAM_DIR, "oletextdrag");
        boxes = std::make_unique<TextBoxes>(*program);
    }

    // The cast is unchecked: the name must be that of a text box, since another kind of control
    // would give undefined behaviour instead of a failed test.
    TextBox& box(const std::string& name) { return static_cast<TextBox&>(program->control(name)); }
    QPlainTextEdit* edit(const std::string& name) { return boxes->edit(name); }
    // Reads the runtime's Text property. Tests that also read toPlainText() from edit() check that
    // the property and the widget agree.
    String text(const std::string& name) { return box(name).Text; }
    std::pair<double, double> middleOf(const std::string& name) { return program->centreOf(name); }

    // The order matters: boxes is built from *program in SetUp, and members are destroyed in
    // reverse order, so boxes goes before the program it was given.
    std::unique_ptr<Program> program;
    std::unique_ptr<TextBoxes> boxes;
};

TEST_F(TextDrag, LoadSetsTheFormUp)
{
    EXPECT_EQ(program->form().Caption.get(), caption);
    EXPECT_EQ(program->window()->windowTitle().toStdString(), caption);
    for (const char* name : {"Text1", "Text2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text(name), "");
        EXPECT_EQ(edit(name)->toPlainText(), "") << "the designed text never shows";
        EXPECT_TRUE(edit(name)->isVisible());
    }
    EXPECT_EQ(box("Text1").OLEDragMode.get(), 1);
    EXPECT_EQ(box("Text1").OLEDropMode.get(), 0);
    EXPECT_EQ(box("Text2").OLEDragMode.get(), 0);
    EXPECT_EQ(box("Text2").OLEDropMode.get(), 2);
    // Qt delivers drag and drop events of a scrolling editor to its viewport, so that is the
    // widget whose acceptDrops decides.
    EXPECT_FALSE(edit("Text1")->viewport()->acceptDrops());
    EXPECT_TRUE(edit("Text2")->viewport()->acceptDrops());

    // Places in twips as designed; on screen at the form's pixels.
    const double tpp = program->host().twipsPerPixel();
    // Each coordinate and size is rounded on its own. At 15 twips to the pixel, for example, 120
    // becomes 8, 1455 becomes 97, 2535 becomes 169 and 2040 becomes 136.
    auto pixels = [&](double twips) { return int(std::lround(twips / tpp)); };
    EXPECT_EQ(edit("Text1")->geometry(), QRect(pixels(120), pixels(120), pixels(1455), pixels(2535)));
    EXPECT_EQ(edit("Text2")->geometry(), QRect(pixels(2040), pixels(120), pixels(1455), pixels(2535)));
}

TEST_F(TextDrag, TypingAndSelectingAsInAnyTextBox)
{
    QPlainTextEdit* e = edit("Text1");
    e->setFocus();
    typeText(e, "Привет, мир\nвторая строка");
    EXPECT_EQ(text("Text1"), "Привет, мир\nвторая строка");
    EXPECT_EQ(String(box("Text1").SelText), "");

    // Positions count characters from 0, not UTF-8 bytes, and the end is exclusive: "Привет, "
    // fills 0 to 7, so 8 to 11 is "мир" and the line break stands at 11.
    boxes->select("Text1", 8, 11);
    EXPECT_EQ(String(box("Text1").SelText), "мир");
    // Shift with the arrows widens it over the line break.
    key(e, Qt::Key_Right, Qt::ShiftModifier);
    // The first step took in the line break at 11 and this one takes the "в" at 12, which makes
    // the selection 8 to 13. A line break counts as one character.
    key(e, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(String(box("Text1").SelText), "мир\nв");
    // Typing replaces the selection; Tab leaves the box instead of going into it.
    typeText(e, "!");
    // The five selected characters, line break included, gave way to one "!", so the two lines
    // have become one.
    EXPECT_EQ(text("Text1"), "Привет, !торая строка");
    key(e, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit("Text2")) << "the designed tab order";
    EXPECT_EQ(text("Text1"), "Привет, !торая строка");
}

TEST_F(TextDrag, PastingTakesPlainText)
{
    QPlainTextEdit* e = edit("Text1");
    e->setFocus();
    QGuiApplication::clipboard()->setText("вставка\nв две строки");
    key(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text("Text1"), "вставка\nв две строки");

    // A clipboard whose owner offered nothing, or no text, pastes nothing.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    // The clipboard takes ownership of the object set on it, so neither this empty one nor the
    // HTML one below is deleted here.
    key(e, Qt::Key_V, Qt::ControlModifier);
    auto* html = new QMimeData;
    html->setHtml("<b>bold</b>");
    QGuiApplication::clipboard()->setMimeData(html);
    key(e, Qt::Key_V, Qt::ControlModifier);
    // One check covers both pastes: the first text is still there and the caret stands after it,
    // so anything either paste had put in would show as an addition.
    EXPECT_EQ(text("Text1"), "вставка\nв две строки");
}

TEST_F(TextDrag, ADragFromText1OffersItsSelectionForCopyOrMove)
{
    box("Text1").Text = "first line\nвторая строка";
    // The selection crosses a line break on purpose: "line" is 6 to 9, the break is 10 and
    // "вторая" is 11 to 16. Qt's own selected text has U+2029 where a line ends, so the "\n"
    // expected below, in SelText and in the drag, has to be put back.
    boxes->select("Text1", 6, 17);
    ASSERT_EQ(String(box("Text1").SelText), "line\nвторая");

    // Character 8 lies inside the selection of 6 to 17. The press has to land there, because a
    // press elsewhere would begin a new selection instead of a drag.
    QDrag* drag = boxes->dragFrom("Text1", 8);
    ASSERT_NE(drag, nullptr) << "pressing on the selection and moving starts a system drag";
    EXPECT_EQ(drag->mimeData()->text(), "line\nвторая");
    EXPECT_EQ(QString::fromUtf8(drag->mimeData()->data("text/plain;charset=utf-8")), "line\nвторая");
    EXPECT_EQ(drag->supportedActions(), Qt::CopyAction | Qt::MoveAction);
    // No target took it (offscreen the drag ends at once): the text stays.
    EXPECT_EQ(text("Text1"), "first line\nвторая строка");
}

TEST_F(TextDrag, OLEStartDragPutsTheSelectionUnderTheTextFormatAndAllowsBoth)
{
    // The handler is called directly here, without mouse or system drag, so what it does to its
    // two arguments is seen apart from the widget's part in a drag.
    box("Text1").Text = "abc def";
    boxes->select("Text1", 4, 7);
    DataObject data;
    // Fills the same format beforehand, so finding "def" there afterwards proves that the handler
    // replaces what the object held.
    data.SetData(String("held before"), Long(1));
    Long allowed = 0;
    box("Text1").OLEStartDrag(data, allowed);
    EXPECT_EQ(data.GetData(Long(1)).toString(), "def");
    EXPECT_EQ(allowed, 3);

    // The same on every drag, whatever the selection.
    boxes->select("Text1", 0, 1);
    // Set back to 0 so that the 3 below comes from this call and is not left from the one before.
    // The data object is kept as it is: it still holds "def", which "a" has to replace.
    allowed = 0;
    box("Text1").OLEStartDrag(data, allowed);
    EXPECT_EQ(data.GetData(Long(1)).toString(), "a");
    EXPECT_EQ(allowed, 3);
}

TEST_F(TextDrag, APressOnTheSelectionWithoutMovingPlacesTheCaret)
{
    box("Text1").Text = "one two three";
    boxes->select("Text1", 4, 7);
    // Character 5 is the "w" of the selected "two" (4 to 7). A press there could still become a
    // drag, so it takes the release without a move to settle it as a click, which drops the
    // selection and puts the caret at 5.
    const auto p = boxes->at("Text1", 5);
    program->press(p.first, p.second);
    program->release(p.first, p.second);
    EXPECT_EQ(String(box("Text1").SelText), "");
    EXPECT_EQ(edit("Text1")->textCursor().position(), 5);
    EXPECT_TRUE(edit("Text1")->findChildren<QDrag*>().isEmpty());
}

TEST_F(TextDrag, AReleaseDeliveredRightAfterTheMoveEndsThePressAsAClick)
{
    // The toolkit can deliver a release straight after a move it makes up for it, before
    // anything else runs: no drag may begin then, for no release would end it.
    box("Text1").Text = "one two three";
    boxes->select("Text1", 4, 7);
    const auto p = boxes->at("Text1", 5);
    // Two pixels beyond the distance at which Qt counts a move as a drag, turned into twips
    // because press and move take twips. With a distance of 10 pixels and 15 twips to the pixel
    // this is 180.
    const double far = (QApplication::startDragDistance() + 2) * program->host().twipsPerPixel();
    program->press(p.first, p.second);
    program->move(p.first + far, p.second);
    program->release(p.first + far, p.second);
    // Lets work that was put off during the move run now. Without this the check for a drag could
    // pass merely because a posted start had not had its turn yet.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(edit("Text1")->findChildren<QDrag*>().isEmpty());
    EXPECT_EQ(String(box("Text1").SelText), "");
    EXPECT_EQ(edit("Text1")->textCursor().position(), 5) << "the caret goes where the press was";
    EXPECT_EQ(text("Text1"), "one two three");
}

TEST_F(TextDrag, AMoveAfterAReleaseTheBoxNeverSawBeginsNoDrag)
{
    // The release of a press on the selection can go elsewhere (to a menu that the press of
    // another button opened): a drag begun at the next move would run with no button held.
    box("Text1").Text = "one two three";
    boxes->select("Text1", 4, 7);
    const auto p = boxes->at("Text1", 5);
    program->press(p.first, p.second);
    QPlainTextEdit* e = edit("Text1");
    QTextCursor c(e->document());
    c.setPosition(5);
    const QPointF far(e->cursorRect(c).x() + 1 + QApplication::startDragDistance() + 2, e->cursorRect(c).center().y());
    QMouseEvent move(QEvent::MouseMove, far, e->viewport()->mapToGlobal(far), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &move);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(e->findChildren<QDrag*>().isEmpty());
    EXPECT_EQ(text("Text1"), "one two three");
}

TEST_F(TextDrag, ADroppedTextReplacesAllOfText2WhereverItLands)
{
    const auto data = textData("abc");
    struct Case {
        const char* where;
        int position;  // a character of "hello"; -1: below the text
    };
    const Case cases[] = {{"start", 0}, {"middle", 2}, {"end", 4}, {"below the text", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        box("Text2").Text = "hello";
        // A character index cannot be negative, so -1 is free to choose the point below the text.
        // Text2 reaches from 120 to 2655 twips down the form, so 2400 is still inside the box but
        // far under its single line.
        const auto at = c.position < 0 ? std::pair(middleOf("Text2").first, 2400.0) : boxes->at("Text2", c.position);
        const DropAnswer answer = dropOn(*program, at, *data);
        EXPECT_TRUE(answer.accepted);
        EXPECT_TRUE(answer.dropped);
        EXPECT_EQ(text("Text2"), "abc");
        EXPECT_EQ(edit("Text2")->toPlainText(), "abc");
    }
    EXPECT_EQ(text("Text1"), "") << "the drop handler never touches Text1";
}

TEST_F(TextDrag, ADropOnTheBoxsBorderIsADropOnTheBox)
{
    // The box's frame is drawn as the box; the editor itself hears only of its inside.
    const auto data = textData("abc");
    // QRect's right() and bottom() are the last column and row inside the box, not the first
    // outside. With a left of 136 and a width of 97, right() is 232, so the probe after the loop,
    // at right() + 1.5, is the middle of column 233, the first one beside the box.
    const QRect r = edit("Text2")->geometry();  // pixels of the form
    const struct {
        const char* where;
        QPoint pixel;
    } cases[] = {
        {"top row", {r.center().x(), r.top()}},
        {"bottom row", {r.center().x(), r.bottom()}},
        {"left column", {r.left(), r.center().y()}},
        {"right column", {r.right(), r.center().y()}},
        {"top-left corner", r.topLeft()},
    };
    const double tpp = program->host().twipsPerPixel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        box("Text2").Text = "hello";
        // The half pixel aims at the middle of the pixel, so that converting to twips and back
        // cannot land on its neighbour. At 15 twips to the pixel, column 136 becomes 2047.5.
        const DropAnswer answer = dropOn(*program, {(c.pixel.x() + 0.5) * tpp, (c.pixel.y() + 0.5) * tpp}, *data);
        EXPECT_TRUE(answer.accepted);
        EXPECT_TRUE(answer.dropped);
        EXPECT_EQ(answer.action, Qt::MoveAction) << "the handler's effect, no key held";
        EXPECT_EQ(text("Text2"), "abc");
    }
    // Just outside the box the form takes no drop.
    const DropAnswer beside = dropOn(*program, {(r.right() + 1.5) * tpp, (r.center().y() + 0.5) * tpp}, *data);
    EXPECT_FALSE(beside.accepted);
}

TEST_F(TextDrag, TheEffectReportedFollowsTheKeysAtTheDropNotTheButton)
{
    struct Case {
        Qt::KeyboardModifiers keys;
        Qt::DropAction effect;
    };
    // Control copies only when it is held alone. The rows that add Shift or Alt to it expect a
    // move, so testing just the Control bit would not satisfy this table.
    const Case cases[] = {
        {Qt::NoModifier, Qt::MoveAction},
        {Qt::ShiftModifier, Qt::MoveAction},
        {Qt::ControlModifier, Qt::CopyAction},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::MoveAction},
        {Qt::ControlModifier | Qt::AltModifier, Qt::MoveAction},
        {Qt::AltModifier, Qt::MoveAction},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            SCOPED_TRACE(testing::Message() << "keys " << c.keys.toInt() << " button " << button);
            // A different text for each of the 18 drops, six key states by three buttons, so what
            // Text2 shows can only have come from the drop just made.
            const QString dropped = QString("text %1").arg(++n);
            box("Text2").Text = "hello";
            const DropAnswer answer = dropOn(*program, middleOf("Text2"), *textData(dropped), button, c.keys);
            EXPECT_TRUE(answer.dropped);
            EXPECT_EQ(answer.action, c.effect);
            EXPECT_EQ(QString::fromStdString(text("Text2")), dropped);
        }
    }
}

TEST_F(TextDrag, Text1TakesNoDropAndText2StartsNoDrag)
{
    box("Text1").Text = "one";
    const DropAnswer onText1 = dropOn(*program, middleOf("Text1"), *textData("abc"));
    EXPECT_FALSE(onText1.accepted);
    EXPECT_EQ(text("Text1"), "one");
    // This point is clear of both boxes: they lie to either side of x = 1800 (Text1 ends at 1575,
    // Text2 begins at 2040) and both end at y = 2655.
    const DropAnswer onForm = dropOn(*program, {1800, 3000}, *textData("abc"));
    EXPECT_FALSE(onForm.accepted) << "the form itself takes no drop";

    box("Text2").Text = "hello world";
    boxes->select("Text2", 0, 5);
    ASSERT_EQ(String(box("Text2").SelText), "hello");
    // Character 2 is inside the selection of 0 to 5, the same gesture that starts a drag in Text1,
    // so the missing drag is due to the box and not to where the press fell.
    EXPECT_EQ(boxes->dragFrom("Text2", 2), nullptr);
    EXPECT_EQ(text("Text2"), "hello world");
    EXPECT_NE(String(box("Text2").SelText), "hello") << "pressing on the selection selects anew";
}

TEST_F(TextDrag, ADragWithoutTextIsRefusedAndTheHandlerNeverRuns)
{
    box("Text2").Text = "hello";
    QMimeData files;
    files.setUrls({QUrl("file:///tmp/a.txt")});  // a file offers a text as well in Qt's terms
    QMimeData picture;
    picture.setData("image/png", QByteArray("\x89PNG\r\n", 6));
    QMimeData htmlOnly;
    htmlOnly.setHtml("<b>abc</b>");
    for (const QMimeData* data : {&files, &picture, &htmlOnly}) {
        SCOPED_TRACE(data->formats().join(",").toStdString());
        const DropAnswer answer = dropOn(*program, middleOf("Text2"), *data);
        EXPECT_FALSE(answer.accepted);
        // Even a drop that arrives without an accepted drag over it is refused.
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        // Goes straight to the viewport with no enter or move event before it, so the refusal must
        // come from the drop's own check of the data and cannot rely on an earlier answer.
        QApplication::sendEvent(edit("Text2")->viewport(), &drop);
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_EQ(text("Text2"), "hello");
    }
    EXPECT_FALSE(program->host().ended()) << "GetData was never asked for text that is not there";
}

// What another program's offer of text hands over when asked: the window system gives a
// null array when no data came, an empty one for 0 bytes. Only the names in `giving` give
// the bytes (all by default); each read takes `takes` before it answers.
class OfferedText : public QMimeData {
public:
    OfferedText(QStringList formats, QByteArray bytes, std::optional<QStringList> giving = std::nullopt,
                std::chrono::milliseconds takes = {})
        : formats_(std::move(formats)), bytes_(std::move(bytes)), giving_(giving.value_or(formats_)), takes_(takes)
    {
    }
    QStringList formats() const override { return formats_; }
    bool hasFormat(const QString& f) const override { return formats_.contains(f); }
    mutable QStringList read;  // the names asked for: each one a wait for the other program

protected:
    QVariant retrieveData(const QString& f, QMetaType) const override
    {
        if (!formats_.contains(f)) return {};
        read << f;
        std::this_thread::sleep_for(takes_);
        return giving_.contains(f) ? bytes_ : QByteArray();
    }

private:
    QStringList formats_;
    QByteArray bytes_;
    QStringList giving_;
    std::chrono::milliseconds takes_;
};

TEST_F(TextDrag, ADropWhoseTextNeverCameLeavesText2AndTellsTheSource)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool dropped;
        const char* text2;
    };
    const Case cases[] = {
        {"text", QByteArray("abc"), true, "abc"},
        {"0 bytes", QByteArray(""), true, ""},
        {"no data came", QByteArray(), false, "hello"},
    };
    const QStringList offers[] = {{"text/plain;charset=utf-8", "text/plain"}, {"text/plain"}};
    for (const QStringList& formats : offers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(formats.join(",").toStdString() + ": " + c.what);
            box("Text2").Text = "hello";
            OfferedText data(formats, c.bytes);
            const DropAnswer answer = dropOn(*program, middleOf("Text2"), data);
            EXPECT_TRUE(answer.accepted) << "it offers text";
            EXPECT_EQ(answer.dropped, c.dropped);
            if (!c.dropped) {
                EXPECT_EQ(answer.action, Qt::IgnoreAction) << "the source hears of no effect";
            }
            EXPECT_EQ(text("Text2"), c.text2);
            // Read at the drop, once for text that came; a name refused at once is
            // followed by the next.
            EXPECT_EQ(data.read, c.dropped ? formats.mid(0, 1) : formats);
        }
    }
    EXPECT_FALSE(program->host().ended());
}

// A compositor may list a name of the text it cannot deliver (mutter hands over only the
// names the source offered before its drag began): the text comes under the next name, in
// the order UTF-8 by its MIME name, by its X11 name, plain text; a source that left a read
// unanswered for a while is not asked again.
TEST_F(TextDrag, TextComesUnderTheNextNameWhereOneGivesNothing)
{
    using std::chrono::milliseconds;
    const QStringList gtk = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};
    const struct {
        const char* what;
        QStringList giving;
        milliseconds takes;
        QStringList read;
        const char* text2;
    } cases[] = {
        {"the MIME name gives it", {"text/plain;charset=utf-8"}, milliseconds(0), {"text/plain;charset=utf-8"}, "abc"},
        {"the X11 name gives it", {"UTF8_STRING"}, milliseconds(0), {"text/plain;charset=utf-8", "UTF8_STRING"}, "abc"},
        {"plain text gives it", {"text/plain"}, milliseconds(0), {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"},
         "abc"},
        {"no name gives it", {"STRING"}, milliseconds(0), {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"},
         "hello"},
        {"the source left the first read unanswered", {"UTF8_STRING"}, milliseconds(400), {"text/plain;charset=utf-8"},
         "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box("Text2").Text = "hello";
        OfferedText data(gtk, "abc", c.giving, c.takes);
        const DropAnswer answer = dropOn(*program, middleOf("Text2"), data);
        EXPECT_EQ(answer.dropped, std::string(c.text2) == "abc");
        EXPECT_EQ(text("Text2"), c.text2);
        EXPECT_EQ(data.read, c.read);
    }
    EXPECT_FALSE(program->host().ended());
}

TEST_F(TextDrag, LargeAndAwkwardTextTravelsIntact)
{
    // Cyrillic, line breaks of every kind the box keeps, a no-break space, a tab and an
    // emoji, repeated to several megabytes.
    QString piece = QString::fromUtf8("Строка с\u00a0пробелом\tи табуляцией 😀\nвторая\u2028строка\n");
    // size() counts UTF-16 units, so this is over three million of them. The UTF-8 form is longer
    // still, as a Cyrillic letter takes two bytes there.
    QString big;
    while (big.size() < 3 * 1024 * 1024) big += piece;
    const String bigUtf8 = big.toStdString();

    box("Text2").Text = "hello";
    const DropAnswer answer = dropOn(*program, middleOf("Text2"), *textData(big));
    EXPECT_TRUE(answer.dropped);
    // Qt's toPlainText() turns a no-break space into a plain one and U+2028 into a line break, so
    // Text would differ here if it were simply taken from that. The comparison is inside
    // EXPECT_TRUE so that a failure prints two sizes, not megabytes of text.
    EXPECT_TRUE(text("Text2") == bigUtf8) << "sizes " << text("Text2").size() << " " << bigUtf8.size();

    // And out of Text1: all of it selected and dragged.
    box("Text1").Text = bigUtf8;
    edit("Text1")->setFocus();
    // The key goes to the editor, which was given the focus first. Selecting all must include the
    // line break that ends the last piece.
    key(edit("Text1"), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(String(box("Text1").SelText) == bigUtf8);
    QDrag* drag = boxes->dragFrom("Text1", 3);
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->mimeData()->text() == big);
}

TEST_F(TextDrag, TextThatIsNotUtf8ShowsReplacementCharacters)
{
    // Three kinds of bad bytes: 0xff and 0xfe never occur in UTF-8, 0xd0 opens a two-byte
    // character but a space follows, and 0xc3 is followed by "(", which cannot continue it.
    const char raw[] = "ok \xff\xfe \xd0 end \xc3\x28";
    // The explicit length leaves out the literal's closing zero, which would otherwise be dropped
    // as part of the text.
    const QByteArray bytes(raw, sizeof raw - 1);
    for (const char* format : {"text/plain", "text/plain;charset=utf-8"}) {
        SCOPED_TRACE(format);
        QMimeData data;
        data.setData(format, bytes);
        box("Text2").Text = "hello";
        const DropAnswer answer = dropOn(*program, middleOf("Text2"), data);
        EXPECT_TRUE(answer.dropped);
        const QString shown = edit("Text2")->toPlainText();
        EXPECT_TRUE(shown.startsWith("ok \uFFFD")) << shown.toStdString();
        // The space after the broken 0xd0 must survive: only the bad byte is replaced, and the
        // sound character after it is not swallowed.
        EXPECT_TRUE(shown.contains(" end ")) << shown.toStdString();
        EXPECT_EQ(text("Text2"), shown.toStdString()) << "the box holds valid text";
    }
}

// Sound UTF-8 reaches Text as it came; a byte order mark in front is no part of the text.
TEST_F(TextDrag, SoundUtf8ArrivesAsItCameWithoutAByteOrderMark)
{
    const struct {
        const char* what;
        QByteArray dropped;
        String text;
    } cases[] = {
        {"Cyrillic, a tab and an emoji", "Пн\tВт 😀", "Пн\tВт 😀"},
        {"a byte order mark first", "\xEF\xBB\xBFПн", "Пн"},
        {"a byte order mark alone", "\xEF\xBB\xBF", ""},
        {"a byte order mark later is a character", "Пн\xEF\xBB\xBF", "Пн\xEF\xBB\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData data;
        data.setData("text/plain;charset=utf-8", c.dropped);
        box("Text2").Text = "hello";
        // The drop counts as taken in the row with a lone byte order mark too, although the text
        // left after removing the mark is empty. Text2 is then cleared, as with a drop of 0 bytes.
        EXPECT_TRUE(dropOn(*program, middleOf("Text2"), data).dropped);
        EXPECT_EQ(text("Text2"), c.text);
    }
}

}  // namespace
