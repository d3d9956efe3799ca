// CommandButton on its widget: its Caption shows; a click is the mouse events every
// control has.
#include <QPushButton>

#include "kind_test.h"

using namespace formrt;

using CommandButtonKind = kindtest::KindTest<CommandButton, QPushButton>;

TEST_F(CommandButtonKind, TheCaptionShows)
{
    ASSERT_NE(widget(), nullptr);
    EXPECT_EQ(widget()->text(), "Control1");
    control().Caption = "Тащи";
    EXPECT_EQ(widget()->text(), "Тащи");
}

TEST_F(CommandButtonKind, TheUsersClickIsMouseDownAndMouseUp)
{
    std::vector<std::pair<char, Integer>> heard;
    control().MouseDown = [&](Integer b, Integer, Single, Single) { heard.emplace_back('d', b); };
    control().MouseUp = [&](Integer b, Integer, Single, Single) { heard.emplace_back('u', b); };
    click();
    EXPECT_EQ(heard, (std::vector<std::pair<char, Integer>>{{'d', Buttons::Left}, {'u', Buttons::Left}}));
}
