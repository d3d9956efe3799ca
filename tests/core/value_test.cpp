#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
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

// Copies of a text share it instead of copying it, and none of them sees what is later put
// in another: a value handed out stays as it was given.
TEST(TextSharing, ACopySharesTheTextAndKeepsItWhenTheSourceChanges)
{
    const String big(1 << 20, 'a');
    Value source = big;
    const Value copy = source;
    EXPECT_EQ(copy.text().get().data(), source.text().get().data()) << "shared, not copied";
    source = Value("other");
    EXPECT_TRUE(copy.toString() == big);
    EXPECT_EQ(source, Value("other"));

    // A text moved out of one holder is copied while another holder shares it.
    Value second = copy;
    const String out = std::move(second).toString();
    EXPECT_TRUE(out == big);
    EXPECT_NE(out.data(), copy.text().get().data());
    EXPECT_TRUE(copy.toString() == big);
    // Alone, it is moved out, not copied.
    Value alone = String(big);
    const char* bytes = alone.text().get().data();
    EXPECT_EQ(std::move(alone).toString().data(), bytes);
}

// The text of a shared value compares and converts as any text does.
TEST(TextSharing, ASharedTextComparesAndConvertsAsItsText)
{
    const Value shared = Value(String("12.5"));
    const Value copy = shared;
    EXPECT_EQ(copy, shared);
    EXPECT_EQ(copy, Value("12.5"));
    EXPECT_FALSE(copy == Value(12.5));
    EXPECT_EQ(copy.toSingle(), 12.5f);
    EXPECT_EQ(Value(SharedText("True")).toBoolean(), true);
    EXPECT_EQ(Value(SharedText()), Value()) << "the empty text shares nothing and is still text";
    EXPECT_TRUE(Value(SharedText()).isString());
    EXPECT_FALSE(Value(SharedText()) == Value(Integer(0)));
    struct Case {
        Value value;
        const char* text;
    };
    for (const Case& c : {Case{Value(), ""}, Case{Value(Integer(-5)), "-5"}, Case{Value(true), "True"},
                          Case{Value(2.5f), "2.5"}, Case{Value("Щ"), "Щ"}})
        EXPECT_EQ(c.value.text().get(), c.text);
}

// A text property given a value shares the value's text; neither sees what is later put in
// the other.
TEST(TextSharing, ATextPropertySharesAValuesText)
{
    Property<String> text;
    std::vector<String> changes;
    text.setHooks(runtime,
        [](const String& v) {
            if (v == "bad") throw std::runtime_error("refused");
        },
        [&](const String& v) { changes.push_back(v.substr(0, 3)); });

    const String big(1 << 20, 'b');
    Value given = big;
    text = given;
    EXPECT_EQ(text.get().data(), given.text().get().data()) << "shared, not copied";
    EXPECT_EQ(changes, (std::vector<String>{"bbb"}));

    Property<String> other;
    other = text;
    EXPECT_EQ(other.get().data(), text.get().data()) << "one property given another shares too";

    given = Value("changed");
    EXPECT_TRUE(text.get() == big) << "the value changed after it was given";
    text.update(runtime, "typed");
    EXPECT_TRUE(other.get() == big) << "the user typed in the first one";
    text = "small";
    EXPECT_TRUE(other.get() == big);
    EXPECT_EQ(given, Value("changed"));
    const Value out = Value(other.get());
    other = Value("later");
    EXPECT_TRUE(out.toString() == big);

    // A refused value leaves the property as it was; a number is given as its text.
    EXPECT_THROW(text = Value("bad"), std::runtime_error);
    EXPECT_EQ(text.get(), "small");
    text = Value(Integer(7));
    EXPECT_EQ(text.get(), "7");
    text = Value();
    EXPECT_EQ(text.get(), "");
    EXPECT_EQ(changes, (std::vector<String>{"bbb", "sma", "7", ""})) << "the user's typing is no program change";
}

// The change hook may see the property set again while it runs (a widget that tells of an
// edit as it takes the text): the text it was shown stays alive.
TEST(TextSharing, AChangeHookKeepsTheTextItWasShown)
{
    Property<String> text;
    bool again = true;
    text.setHooks(runtime, {}, [&](const String& v) {
        if (!std::exchange(again, false)) return;
        text.update(runtime, "edited");
        EXPECT_TRUE(v == String(1 << 20, 'h'));
    });
    text = String(1 << 20, 'h');
    EXPECT_EQ(text.get(), "edited");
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
