// The form's pointer and drawing methods without a display: the values they take.
#include <gtest/gtest.h>

#include "formrt/formrt.h"

using namespace formrt;

namespace {

// Gives the code of the runtime error, or the zero value ErrorCode{} when the action finishes, so
// comparing with ErrorCode{} means "accepted". Other exceptions pass through and fail the test.
ErrorCode raised(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RuntimeError& e) {
        return e.code();
    }
    return ErrorCode{};
}

TEST(FormPointer, TakesTheThreePointersAndRefusesTheRest)
{
    Form form{FormDesign{}};
    EXPECT_EQ(form.MousePointer.get(), Pointers::Default);
    for (Integer p : {Pointers::Crosshair, Pointers::Custom, Pointers::Default}) {
        form.MousePointer = p;
        EXPECT_EQ(form.MousePointer.get(), p);
    }
    // Starts from a pointer other than the default, so that a refused value which reset the
    // property would be noticed.
    form.MousePointer = Pointers::Crosshair;
    for (Integer p : {Integer(1), Integer(3), Integer(98), Integer(100), Integer(-1)}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(raised([&] { form.MousePointer = p; }), ErrorCode::InvalidPropertyValue);
        EXPECT_EQ(form.MousePointer.get(), Pointers::Crosshair) << "a refused value is not taken";
    }
}

TEST(FormDrawing, PlainPointsAndLinesFromTheirStartOnly)
{
    Form form{FormDesign{}};
    // Without a window there is nowhere to draw; the calls still check what they are asked.
    EXPECT_EQ(raised([&] { form.PSet(DrawFlags::Point, 10, 10, 0); }), ErrorCode{});
    EXPECT_EQ(raised([&] { form.Line(DrawFlags::LineFromStart, 0, 0, 10, 10, 0); }), ErrorCode{});
    for (Integer flags : {Integer(1), Integer(2), Integer(4)})
        EXPECT_EQ(raised([&] { form.PSet(flags, 10, 10, 0); }), ErrorCode::InvalidArgument) << flags;
    // A value is refused as a whole, not trimmed to the bits the call knows: 5 is 4 and 1
    // together, and neither part is drawn on its own.
    for (Integer flags : {Integer(0), Integer(1), Integer(5), Integer(6), Integer(12)})
        EXPECT_EQ(raised([&] { form.Line(flags, 0, 0, 10, 10, 0); }), ErrorCode::InvalidArgument) << flags;
}

}  // namespace
