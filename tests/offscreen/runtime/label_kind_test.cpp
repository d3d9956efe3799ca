// Label on its widget: its Caption and BorderStyle show; a border it does not draw is 380.
#include <QLabel>

#include "kind_test.h"

using namespace formrt;

using LabelKind = kindtest::KindTest<Label, QLabel>;

TEST_F(LabelKind, TheCaptionShowsAsPlainText)
{
    // When the widget is not a QLabel, widget() only records a failure and returns null, so this
    // fatal check keeps the lines below from dereferencing it.
    ASSERT_NE(widget(), nullptr);
    EXPECT_EQ(widget()->text(), "Control1") << "the design's caption";
    for (const char* caption : {"Понедельник", "<b>not markup</b>", ""}) {
        control().Caption = caption;
        EXPECT_EQ(widget()->text(), QString::fromUtf8(caption));
    }
    // QLabel's text() gives back the string as set even when it is rendered as rich text, so only
    // the format shows that the tags appear literally.
    EXPECT_EQ(widget()->textFormat(), Qt::PlainText);
}

TEST_F(LabelKind, BorderStyleShowsAFrameOrNone)
{
    ASSERT_NE(widget(), nullptr);
    EXPECT_EQ(widget()->frameShape(), QFrame::NoFrame);
    control().BorderStyle = BorderStyles::FixedSingle;
    EXPECT_EQ(widget()->frameShape(), QFrame::Box);
    control().BorderStyle = BorderStyles::None;
    EXPECT_EQ(widget()->frameShape(), QFrame::NoFrame);
}

TEST_F(LabelKind, ABorderItDoesNotDrawIsError380)
{
    ASSERT_NE(widget(), nullptr);
    // Starting from 1 rather than the initial 0 means a rejected value that reset the border would
    // be noticed.
    control().BorderStyle = BorderStyles::FixedSingle;
    rejects(control().BorderStyle, Integer(2), "Invalid property value: BorderStyle 2 (0 or 1)",
            [&] { return widget()->frameShape(); });
}
