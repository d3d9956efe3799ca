#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "case_name.h"

#include "formrt/error.h"
#include "formrt/property.h"
#include "formrt/units.h"
#include "formrt/value.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

struct EqualityCase {
    const char* what;
    Value a, b;
    bool equal;
};

class ValueEquality : public testing::TestWithParam<EqualityCase> {};

TEST_P(ValueEquality, ComparesAsTheRuntimeDoes)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what << " (swapped)";
}

INSTANTIATE_TEST_SUITE_P(
    , ValueEquality,
    testing::Values(EqualityCase{"same text", Value("Бывалый"), Value("Бывалый"), true},
                    EqualityCase{"case counts", Value("Трус"), Value("трус"), false},
                    EqualityCase{"prefix is not equal", Value("Бал"), Value("Балбес"), false},
                    EqualityCase{"trailing space counts", Value("abc "), Value("abc"), false},
                    EqualityCase{"two empty texts", Value(""), Value(""), true},
                    EqualityCase{"empty value and empty text", Value(), Value(""), true},
                    EqualityCase{"empty value and a text", Value(), Value("a"), false},
                    EqualityCase{"empty value and zero", Value(), Value(Integer(0)), true},
                    EqualityCase{"numbers by value across types", Value(Integer(3)), Value(3.0f), true},
                    EqualityCase{"single and double differ", Value(0.1f), Value(0.1), false},
                    EqualityCase{"a text never equals a number", Value("3"), Value(Integer(3)), false},
                    EqualityCase{"true is -1", Value(true), Value(Integer(-1)), true}),
    [](const testing::TestParamInfo<EqualityCase>& info) { return caseName(info.param.what); });

struct RoundCase {
    double in;
    Integer out;
};

class ConversionToInteger : public testing::TestWithParam<RoundCase> {};

TEST_P(ConversionToInteger, RoundsHalvesToEven)
{
    EXPECT_EQ(CInt(GetParam().in), GetParam().out) << GetParam().in;
    EXPECT_EQ(CLng(GetParam().in), GetParam().out) << GetParam().in;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionToInteger,
                         testing::Values(RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{-2.5, -2},
                                         RoundCase{-3.5, -4}, RoundCase{2.4999, 2}, RoundCase{0.5, 0},
                                         RoundCase{32767.4, 32767}, RoundCase{-32768.5, -32768}));

TEST(ConversionToInteger, OutOfRangeIsAnOverflowError)
{
    for (double x : {32767.5, 32768.0, -32768.6, 1e30, double(NAN), double(INFINITY)}) {
        try {
            CInt(x);
            ADD_FAILURE() << x << " converted";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), ErrorCode::Overflow) << x;
        }
    }
    EXPECT_EQ(CLng(32768.0), 32768);
    EXPECT_THROW(CLng(2147483647.5), RuntimeError);
}

TEST(ValueConversion, TextToNumberNeedsANumber)
{
    EXPECT_EQ(Value("1332.5").toSingle(), 1332.5f);
    EXPECT_THROW(Value("12abc").toSingle(), RuntimeError);
    EXPECT_THROW(Value("").toDouble(), RuntimeError);
    EXPECT_THROW(Value(1e300).toSingle(), RuntimeError);
    EXPECT_EQ(Value(Integer(5)).toString(), "5");
    EXPECT_EQ(Value(1332.5f).toString(), "1332.5");
}

// A dropped text of many megabytes passes from the data object to a text box's Text: the
// value that goes away hands its text on, so the text is held once, not copied at each step.
TEST(ValueConversion, AValueGoingAwayHandsItsTextOn)
{
    String text(1 << 20, 'x');
    const char* bytes = text.data();
    Value v(std::move(text));
    const String out = std::move(v).toString();
    EXPECT_EQ(out.data(), bytes);
    EXPECT_EQ(out.size(), std::size_t(1) << 20);

    // Any other type still converts as it does from a value that stays.
    EXPECT_EQ(Value(Integer(5)).toString(), "5");
    Value flag(true);
    EXPECT_EQ(std::move(flag).toString(), "True");
    // A value that stays keeps its text.
    Value kept = String(1000, 'y');
    EXPECT_EQ(kept.toString(), String(1000, 'y'));
    EXPECT_EQ(kept.toString(), String(1000, 'y'));
}

TEST(PropertyWrite, ATextGoingAwayIsTakenNotCopied)
{
    Property<String> text;
    std::vector<String> seenByCheck, seenByChange;
    const char* changedAt = nullptr;
    text.setHooks(runtime,
        [&](const String& v) {
            seenByCheck.push_back(v.substr(0, 3));
            if (v == "bad") throw std::runtime_error("refused");
        },
        [&](const String& v) {
            seenByChange.push_back(v.substr(0, 3));
            changedAt = v.data();
        });

    String big(1 << 20, 'z');
    const char* bytes = big.data();
    text = std::move(big);
    EXPECT_EQ(text.get().data(), bytes);
    EXPECT_EQ(changedAt, bytes);  // the hook sees the stored text itself

    // A refused value leaves the text as it was and tells no one of a change.
    EXPECT_THROW(text = String("bad"), std::runtime_error);
    EXPECT_EQ(text.get().size(), std::size_t(1) << 20);
    EXPECT_EQ(seenByCheck, (std::vector<String>{"zzz", "bad"}));
    EXPECT_EQ(seenByChange, (std::vector<String>{"zzz"}));

    // A value that stays is copied, and the hooks run the same way.
    const String small = "abc";
    text = small;
    EXPECT_EQ(text.get(), "abc");
    EXPECT_EQ(small, "abc");
    EXPECT_EQ(seenByChange.back(), "abc");
}

TEST(Units, TwipsFollowTheLogicalDpi)
{
    const Units at96{96}, at144{144};
    EXPECT_DOUBLE_EQ(at96.twipsPerPixel(), 15);
    EXPECT_DOUBLE_EQ(at96.toPixels(4680), 312);
    EXPECT_DOUBLE_EQ(at96.toPixels(3195), 213);
    EXPECT_DOUBLE_EQ(at96.toTwips(1), 15);
    EXPECT_DOUBLE_EQ(at144.twipsPerPixel(), 10);
    EXPECT_DOUBLE_EQ(at144.toPixels(4680), 468);
    EXPECT_DOUBLE_EQ(at144.toTwips(at144.toPixels(1332.5)), 1332.5);
}

}  // namespace
