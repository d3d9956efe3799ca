// TextBox on its widget: the user's typing is its Text, Text and OLEDropMode show, modes it
// does not have are 380.
#include <QPlainTextEdit>

#include "kind_test.h"

using namespace formrt;

using TextBoxKind = kindtest::KindTest<TextBox, QPlainTextEdit>;

TEST_F(TextBoxKind, TheUsersTypingIsItsText)
{
    ASSERT_NE(widget(), nullptr);
    // The control starts with "Control1" as its text, which would otherwise stand beside what is
    // typed.
    control().Text = "";
    widget()->setFocus();
    QTest::keyClicks(widget(), "Über");
    EXPECT_EQ(control().Text.get(), "Über");
}

TEST_F(TextBoxKind, TextShows)
{
    ASSERT_NE(widget(), nullptr);
    EXPECT_EQ(widget()->toPlainText(), "Control1");
    control().Text = "two\nlines";
    EXPECT_EQ(widget()->toPlainText(), "two\nlines");
}

TEST_F(TextBoxKind, OLEDropModeShowsAsTakingDrops)
{
    ASSERT_NE(widget(), nullptr);
    EXPECT_FALSE(widget()->acceptDrops());
    // Both modes must turn drops on, though they differ in who handles the drop.
    for (Integer mode : {OLEDropModes::Manual, OLEDropModes::Automatic}) {
        control().OLEDropMode = mode;
        EXPECT_TRUE(widget()->acceptDrops()) << mode;
    }
    // Set after Automatic, so this shows drops being turned off again, not just the state the
    // widget started in.
    control().OLEDropMode = OLEDropModes::None;
    EXPECT_FALSE(widget()->acceptDrops());
}

TEST_F(TextBoxKind, ModesItDoesNotHaveAreError380)
{
    ASSERT_NE(widget(), nullptr);
    // Makes acceptDrops true before 3 is tried, so a refused value that fell back to None would
    // show.
    control().OLEDropMode = OLEDropModes::Automatic;
    rejects(control().OLEDropMode, Integer(3), "Invalid property value: OLEDropMode 3 (0, 1 or 2)",
            [&] { return widget()->acceptDrops(); });
    // 2 is a valid OLEDropMode but no OLEDragMode, whose range ends at 1.
    rejects(control().OLEDragMode, Integer(2), "Invalid property value: OLEDragMode 2 (0 or 1)",
            [&] { return widget()->toPlainText(); });
}
