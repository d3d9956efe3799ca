// The form's outer size and message box without a window: the styles the runtime offers
// and what a handler sees when no toolkit stands behind the form.
#include <gtest/gtest.h>

#include "formrt/formrt.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

TEST(MsgBox, OffersOkAloneWithOrWithoutTheInformationIcon)
{
    EXPECT_EQ(messageBox("a", 0, "t").icon, MsgBoxIcon::None);
    const MessageBoxRequest info = messageBox("line\rline", 64, "title");
    EXPECT_EQ(info.icon, MsgBoxIcon::Information);
    EXPECT_EQ(info.prompt, "line\rline") << "the text goes to the toolkit as the program gave it";
    EXPECT_EQ(info.title, "title");
}

TEST(MsgBox, AnyOtherStyleIsARuntimeErrorInTheHandler)
{
    // Other button groups, icons, default buttons and modalities, and nonsense.
    for (const Integer style : {1, 4, 16, 32, 48, 65, 64 + 256, 64 + 4096, -1, 128}) {
        SCOPED_TRACE(style);
        Form form{FormDesign{}};
        std::vector<String> reports;
        form.onFailure(runtime, [&](const String& r) { reports.push_back(r); });
        bool after = false;
        EXPECT_FALSE(form.runEvent(runtime, [&] {
            form.MsgBox("text", style, "title");
            after = true;
        }));
        EXPECT_FALSE(after);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("runtime error 5"), String::npos) << reports[0];
        EXPECT_NE(reports[0].find(std::to_string(style)), String::npos) << reports[0];
        EXPECT_TRUE(form.ended());
    }
}

TEST(Form, WithoutAWindowTheOuterSizeIsTheClientSizeAndTheBoxAnswersOk)
{
    Form form{FormDesign{}};
    EXPECT_EQ(form.Width.get(), 4680);
    EXPECT_EQ(form.Height.get(), 3195);
    form.setClientSize(runtime, 1500, 900);
    EXPECT_EQ(form.Width.get(), 1500);
    EXPECT_EQ(form.Height.get(), 900);
    EXPECT_EQ(form.MsgBox("text", 64, "title"), MsgBoxResults::Ok);
}

}  // namespace
