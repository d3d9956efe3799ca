// The day roster on real widgets: its state after Load and the dragging of names.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

#include "../core/reference_picture.h"
#include "form1.h"
#include "program.h"

using offscreen::Program;

namespace {

// Drives the roster form through its real widgets and checks both the form's properties and what
// the widgets show. Fixture tests start their own program, turn widget positions in pixels into
// twips, drag from a list row to a point, and compare the five slot texts afterwards. Slots and
// weekdays are numbered from 1, while list rows and these arrays start at 0, hence the i - 1 and
// slot - 1 in the tests. The last two tests skip the fixture, because they start the program with
// its drag icon absent or cut short.
const char* const weekdays[] = {"Понедельник", "Вторник", "Среда", "Четверг", "Пятница"};
const char* const names[] = {"Балбес", "Бывалый", "Трус"};

// GoogleTest builds a new fixture for each test, so slot texts and the list selection left by one
// test can't reach another.
class Roster : public testing::Test {
protected:
    void SetUp() override { program = Program::start<dayroster::Form1>(PROGRAM_DIR, "dayroster"); }

    // The cast gives null when the widget is not a QLabel, so callers dereferencing the result
    // rely on the form having a label at that index.
    QLabel* slot(int i) { return qobject_cast<QLabel*>(program->widget("Label2", formrt::Integer(i))); }
    QLabel* weekday(int i) { return qobject_cast<QLabel*>(program->widget("Label1", formrt::Integer(i))); }
    QListWidget* list() { return qobject_cast<QListWidget*>(program->widget("List1")); }
    // Centre of a list row in window twips, the unit press, move and drag take. visualItemRect
    // answers in viewport coordinates, so the point is mapped to the window before scaling: at 15
    // twips per pixel, a centre 200 pixels across becomes 3000.
    std::pair<double, double> entry(int row)
    {
        const QRect r = list()->visualItemRect(list()->item(row));
        const double tpp = program->host().twipsPerPixel();
        const QPoint c = list()->viewport()->mapTo(program->window(), r.center());
        return {c.x() * tpp, c.y() * tpp};
    }
    std::pair<double, double> slotAt(int i) { return program->centreOf("Label2", formrt::Integer(i)); }
    // Reads the widgets rather than the form's captions, in slot order, so one comparison also
    // catches a name written to a wrong slot.
    QStringList slotTexts()
    {
        QStringList s;
        for (int i = 1; i <= 5; ++i) s << slot(i)->text();
        return s;
    }

    std::unique_ptr<Program> program;
};

TEST_F(Roster, LoadBuildsTheRoster)
{
    EXPECT_EQ(program->form().Caption.get(), "");
    EXPECT_TRUE(program->window()->windowTitle().isEmpty())
        << program->window()->windowTitle().toStdString();
    ASSERT_EQ(list()->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list()->item(i)->text().toStdString(), names[i]);
    // Checked on the widget and, in the next line, through the control's Text, which is empty
    // while no entry is selected.
    EXPECT_TRUE(list()->selectedItems().isEmpty()) << "the program selects no entry";
    EXPECT_EQ(formrt::String(static_cast<formrt::ListBox&>(program->control("List1")).Text), "");
    EXPECT_EQ(program->control("List1").DragMode.get(), 0);
    EXPECT_FALSE(program->control("List1").DragIcon.get().empty());

    // Rows are 376 twips apart and slots 375 high, so slot 1 ends at 120 + 375 = 495 and slot 2
    // starts at 496, without overlap.
    const double tops[] = {120, 496, 872, 1248, 1624};
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        auto& day = static_cast<formrt::Label&>(program->control("Label1", formrt::Integer(i)));
        auto& slotLabel = static_cast<formrt::Label&>(program->control("Label2", formrt::Integer(i)));
        EXPECT_EQ(day.Top.get(), tops[i - 1]);
        EXPECT_EQ(slotLabel.Top.get(), tops[i - 1]);
        EXPECT_EQ(day.Left.get(), 240);
        EXPECT_EQ(slotLabel.Left.get(), 1800);
        EXPECT_EQ(slotLabel.Width.get(), 1215);
        EXPECT_EQ(slotLabel.Height.get(), 375);
        // What the window shows.
        EXPECT_TRUE(weekday(i)->isVisible());
        EXPECT_TRUE(slot(i)->isVisible());
        EXPECT_EQ(weekday(i)->text().toStdString(), weekdays[i - 1]);
        EXPECT_EQ(slot(i)->text(), "");
        EXPECT_EQ(weekday(i)->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(slot(i)->frameShape(), QFrame::Box);
        EXPECT_EQ(slot(i)->y(), weekday(i)->y()) << "a row's labels share their top on screen";
        EXPECT_GE(weekday(i)->width(), weekday(i)->sizeHint().width()) << "the weekday fits its label";
    }
    // The designed captions never show.
    for (QLabel* l : program->window()->findChildren<QLabel*>()) {
        EXPECT_NE(l->text(), "Label1");
        EXPECT_NE(l->text(), "Label2");
    }
}

TEST_F(Roster, ANameDraggedOntoASlotIsWrittenThere)
{
    // The middle point lies in slot 2, which spans 1800 to 3015 across and 496 to 871 down. Slot 2
    // staying empty shows that passing over a slot writes nothing; only the release does.
    program->drag({entry(1), {2500, 700}, slotAt(3)});
    EXPECT_EQ(slotTexts(), QStringList({"", "", "Бывалый", "", ""}));
    EXPECT_EQ(list()->count(), 3) << "names are copied, the list keeps them";
}

TEST_F(Roster, EveryButtonAndAnyKeysBeginTheDrag)
{
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        int row, slot;
    };
    const Case cases[] = {{Qt::LeftButton, Qt::NoModifier, 0, 1},
                          {Qt::RightButton, Qt::NoModifier, 1, 2},
                          {Qt::MiddleButton, Qt::NoModifier, 2, 3},
                          {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, 1, 4},
                          {Qt::RightButton, Qt::AltModifier, 0, 5}};
    // Five null strings, which compare equal to empty texts. The list grows with the cases: each
    // fills a different slot, and names dropped earlier must still be there.
    QStringList expected(5);
    for (const Case& c : cases) {
        program->drag({entry(c.row), slotAt(c.slot)}, c.button, c.keys);
        expected[c.slot - 1] = names[c.row];
        EXPECT_EQ(slotTexts(), expected) << "button " << c.button << " keys " << c.keys;
        EXPECT_EQ(list()->currentRow(), c.row) << "the press selected the entry under the pointer";
    }
}

TEST_F(Roster, ALaterDropReplacesAndOneNameFillsSeveralSlots)
{
    program->drag({entry(0), slotAt(2)});
    program->drag({entry(2), slotAt(2)});
    program->drag({entry(2), slotAt(5)});
    EXPECT_EQ(slotTexts(), QStringList({"", "Трус", "", "", "Трус"}));
}

// Slot 1 is filled first with row 1 and the stray drops carry row 0, so a slot wrongly cleared and
// a slot wrongly overwritten both show up as a difference.
TEST_F(Roster, DropsAnywhereButASlotWriteNothing)
{
    program->drag({entry(1), slotAt(1)});
    const QStringList before = slotTexts();
    const std::pair<double, double> elsewhere[] = {
        program->centreOf("Label1", formrt::Integer(3)),  // a weekday
        entry(2),                                         // the list itself
        {2500, 2800},                                     // the bare form
        {-300, 500},                                      // outside the window
        {4000, 3500},
    };
    for (const auto& at : elsewhere) {
        program->drag({entry(0), at});
        EXPECT_EQ(slotTexts(), before) << at.first << "," << at.second;
    }
}

// The slot is filled beforehand, so that an empty text at the end proves the drop wrote the empty
// selection, rather than that nothing happened.
TEST_F(Roster, ADropWithNoEntrySelectedClearsTheSlot)
{
    program->drag({entry(0), slotAt(4)});
    ASSERT_EQ(slot(4)->text(), "Балбес");
    // The current row and the selection are separate states in Qt, so both are reset; the
    // assertion below confirms that the control sees no entry.
    list()->setCurrentRow(-1);
    list()->clearSelection();
    ASSERT_EQ(formrt::String(static_cast<formrt::ListBox&>(program->control("List1")).Text), "");
    // A press below the entries selects nothing and still begins the drag.
    program->drag({{3300, 1050}, slotAt(4)});
    EXPECT_EQ(slot(4)->text(), "");
}

TEST_F(Roster, TheDragShowsTheDragIconUntilTheRelease)
{
    // overrideCursor returns null when no override is set. Starting from null ties the cursor seen
    // after the press to this drag.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    const auto from = entry(1);
    program->press(from.first, from.second, Qt::RightButton);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    const QCursor during = *QApplication::overrideCursor();
    EXPECT_EQ(during.shape(), Qt::BitmapCursor);
    // The icon's own pixels, as the test reads the file, pointing with its centre.
    std::ifstream in(PROGRAM_DIR "/Drag1pg.ico", std::ios::binary);
    const reference::Picture icon = reference::decode(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(during.hotSpot(), QPoint(icon.hotX, icon.hotY));
    // Filled as plain ARGB, since the decoded pixels are not premultiplied, and converted only
    // once complete. Premultiplying drops the colour of fully transparent pixels, so both images
    // must go through it before they can be compared exactly.
    QImage expected(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) expected.setPixel(x, y, icon.at(x, y));
    // Compared as the pointer holds them, premultiplied.
    expected.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QImage shown = during.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Must stop the test on a mismatch, because the loop below reads both images at the same
    // coordinates.
    ASSERT_EQ(shown.size(), expected.size());
    // Differences are counted, so a wrong icon gives one failure instead of one for each pixel.
    int differing = 0;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
    program->move(900, 2500);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    program->release(900, 2500, Qt::RightButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A plain QListWidget can move its current row along with a held button. Here row 0 is pressed and
// the pointer released over row 2, yet row 0 must stay current, since the selected entry is what a
// drop writes.
TEST_F(Roster, TheListDoesNotChangeItsSelectionUnderADrag)
{
    const auto from = entry(0);
    program->press(from.first, from.second);
    const auto over = entry(2);
    program->move(over.first, over.second);
    program->release(over.first, over.second);
    EXPECT_EQ(list()->currentRow(), 0);
}

TEST(RosterStart, WithoutTheDragIconTheProgramEndsWithTheReport)
{
    auto program = offscreen::startWithoutFiles(std::make_unique<dayroster::Form1>(), "dayroster", "Drag1pg.ico");
    // Steps before the picture had run.
    EXPECT_EQ(qobject_cast<QListWidget*>(program->widget("List1"))->count(), 3);
    EXPECT_EQ(program->form().Caption.get(), "");
}

TEST(RosterStart, WithABadDragIconTheProgramEndsWithTheReportAlone)
{
    // The shipped icon cut short: its directory promises more than the file holds.
    QFile shipped(QString(PROGRAM_DIR) + "/Drag1pg.ico");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray whole = shipped.readAll();
    // Declared before the program, so it is destroyed after it and the folder outlasts the run.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile cut(folder.filePath("Drag1pg.ico"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.left(1000));
    // Closing flushes the 1000 bytes to disk before the program opens the file.
    cut.close();

    // Capture begins before the start, so that whatever loading the icon prints is included in the
    // comparison.
    testing::internal::CaptureStderr();
    auto program = offscreen::startWithBadFile(std::make_unique<dayroster::Form1>(), "dayroster",
                                               folder.path().toStdString(), "Drag1pg.ico", "1000 bytes");
    std::string err = testing::internal::GetCapturedStderr();
    // The offscreen platform itself notes, when a box opens, what it cannot do.
    const std::string platformNote = "This plugin does not support propagateSizeHints()\n";
    // Removes one occurrence at most and leaves the text alone when the note is absent; a repeated
    // note would still fail the exact comparison.
    if (const auto at = err.find(platformNote); at != std::string::npos) err.erase(at, platformNote.size());
    EXPECT_EQ(err, program->host().report().toStdString() + "\n") << "one line, the report, and nothing else";
}

}  // namespace
