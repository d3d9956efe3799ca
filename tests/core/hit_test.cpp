// Which control the pointer is on: the one the screen shows on the pointer's pixel. The
// cases are the first and last pixel rows and columns of dayroster's five day slots and of
// dragbutton's button, and the pixels just outside them, at 96 DPI and at the scales 1.5
// and 1.25.
// The pixel spans are worked out by hand from the designs (edges to the nearest pixel,
// halves up), not by the runtime.
#include <gtest/gtest.h>

#include <sstream>

#include "formrt/formrt.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

// A pixel's top-left corner in twips: X11 reports whole device pixels.
struct Scale {
    const char* name;
    Units units;
    double twipsPerDevicePixel;
};
// 1.5 both as the desktop's DPI (what the runtime takes on X11) and as the toolkit's
// logical pixels scaled by 1.5 (Qt's scale variables).
const Scale at96{"96 DPI", {96, 1}, 15};
const Scale at144{"144 DPI", {144, 1}, 10};
const Scale atRatio{"96 DPI x 1.5", {96, 1.5}, 10};
const Scale at120{"120 DPI", {120, 1}, 12};  // 1.25

// dayroster after its Load: the slots 1215 x 375 at Left 1800, each a twip below the last.
class Roster : public Form {
public:
    Roster() : Form(designed()), Slot(controlArray<Label>("Slot")), Source(control<Label>("Source"))
    {
        Slot.DragDrop = [this](Integer i, Control&, Single x, Single y) {
            log << "Slot(" << i << ") " << x << "," << y;
        };
        DragDrop = [this](Control&, Single, Single) { log << "form"; };
    }
    static FormDesign designed()
    {
        FormDesign d;
        for (Integer i = 1; i <= 5; ++i)
            d.controls.push_back({"Slot", ControlKind::Label, i, "", 1800, Single(120 + (i - 1) * 376), 1215, 375});
        d.controls.push_back({"Source", ControlKind::Label, {}, "", 3240, 2000, 1215, 375});
        return d;
    }
    // Drops the source at a device pixel; what received the drop.
    String dropAt(const Scale& s, int px, int py)
    {
        setUnits(runtime, s.units);
        log.str({});
        Source.Drag(1);
        pointer(runtime, {PointerInput::Release, Buttons::Left, 0, 0, Single(px * s.twipsPerDevicePixel),
                 Single(py * s.twipsPerDevicePixel)});
        return log.str();
    }
    ControlArray<Label>& Slot;
    Label& Source;
    std::ostringstream log;
};

// dragbutton: its button at 960, 960, 1335 x 735.
class Button : public Form {
public:
    Button() : Form(designed()), Command1(control<CommandButton>("Command1"))
    {
        Command1.MouseDown = [this](Integer, Integer, Single, Single) { log << "Command1"; };
        MouseDown = [this](Integer, Integer, Single, Single) { log << "form"; };
    }
    static FormDesign designed()
    {
        FormDesign d;
        d.controls = {{"Command1", ControlKind::CommandButton, {}, "Command1", 960, 960, 1335, 735}};
        return d;
    }
    String pressAt(const Scale& s, int px, int py)
    {
        setUnits(runtime, s.units);
        log.str({});
        const PointerInput press{PointerInput::Press, Buttons::Left, Buttons::Left, 0,
                                 Single(px * s.twipsPerDevicePixel), Single(py * s.twipsPerDevicePixel)};
        pointer(runtime, press);
        PointerInput release = press;
        release.kind = PointerInput::Release;
        release.buttons = 0;
        pointer(runtime, release);
        return log.str();
    }
    CommandButton& Command1;
    std::ostringstream log;
};

// First and last device pixel of a control, inclusive.
struct Span {
    int first, last;
};

struct SlotRows {
    const Scale* scale;
    Span columns;
    Span rows[5];
};

const SlotRows slotRows[] = {
    // 96 DPI, 15 twips a pixel: tops 120 496 872 1248 1624 -> 8 33.07 58.13 83.2 108.27
    {&at96, {120, 200}, {{8, 32}, {33, 57}, {58, 82}, {83, 107}, {108, 132}}},
    // 1.5, 10 twips a device pixel: tops 12 49.6 87.2 124.8 162.4, bottoms 49.5 87.1 124.7
    // 162.3 199.9; columns 180 to 301.5
    {&at144, {180, 301}, {{12, 49}, {50, 86}, {87, 124}, {125, 161}, {162, 199}}},
    // logical 8 33 58 83 108 133 times 1.5: 12 49.5 87 124.5 162 199.5, a device pixel
    // being shown by the logical pixel its corner lies in
    {&atRatio, {180, 301}, {{12, 49}, {50, 86}, {87, 124}, {125, 161}, {162, 199}}},
    // 1.25, 12 twips a device pixel: tops 10 41.33 72.67 104 135.33, bottoms 41.25 72.58
    // 103.92 135.25 166.58; columns 150 to 251.25
    {&at120, {150, 250}, {{10, 40}, {41, 72}, {73, 103}, {104, 134}, {135, 166}}},
};

String slot(int i) { return "Slot(" + std::to_string(i) + ")"; }

TEST(HitTest, ADropOnASlotsBoundaryPixelsGoesToTheSlotDrawnThere)
{
    Roster form;
    for (const SlotRows& t : slotRows) {
        const int middle = (t.columns.first + t.columns.last) / 2;
        for (int i = 0; i < 5; ++i) {
            const Span rows = t.rows[i];
            const int centre = (rows.first + rows.last) / 2;
            const String self = slot(i + 1);
            const String above = i == 0 ? "form" : slot(i);
            const String below = i == 4 ? "form" : slot(i + 2);
            const struct {
                const char* what;
                int x, y;
                String expected;
            } cases[] = {
                {"first row", middle, rows.first, self},
                {"last row", middle, rows.last, self},
                {"row above", middle, rows.first - 1, above},
                {"row below", middle, rows.last + 1, below},
                {"first column", t.columns.first, centre, self},
                {"last column", t.columns.last, centre, self},
                {"column left", t.columns.first - 1, centre, "form"},
                {"column right", t.columns.last + 1, centre, "form"},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(t.scale->name) + ", " + self + ", " + c.what + " (" + std::to_string(c.x) +
                             ", " + std::to_string(c.y) + ")");
                const String got = form.dropAt(*t.scale, c.x, c.y);
                EXPECT_EQ(got.substr(0, got.find(' ')), c.expected);
            }
        }
    }
}

TEST(HitTest, TheDropKeepsThePointersTwipsForItsPlace)
{
    // Row 83 at 96 DPI is slot 4's first on screen; its corner, 1245 twips, lies 3 twips
    // above the slot's designed top, and the handler is told so.
    Roster form;
    EXPECT_EQ(form.dropAt(at96, 130, 83), "Slot(4) 150,-3");
    // At 1.5 row 125 is 1250 twips, 2 below slot 4's top; column 190 is 10 in from 1800.
    EXPECT_EQ(form.dropAt(at144, 190, 125), "Slot(4) 100,2");
}

struct ButtonSpan {
    const Scale* scale;
    Span columns, rows;
};

const ButtonSpan buttonSpans[] = {
    // 960 2295 x 960 1695 at 15 twips: 64 153 x 64 113
    {&at96, {64, 152}, {64, 112}},
    // at 10 twips a device pixel: 96 229.5 x 96 169.5, halves up
    {&at144, {96, 229}, {96, 169}},
    // logical 64 153 x 64 113 times 1.5: 96 229.5 x 96 169.5
    {&atRatio, {96, 229}, {96, 169}},
    // at 12 twips: 80 191.25 x 80 141.25
    {&at120, {80, 190}, {80, 140}},
};

TEST(HitTest, APressOnTheButtonsBoundaryPixelsGoesToTheButtonDrawnThere)
{
    Button form;
    for (const ButtonSpan& t : buttonSpans) {
        const int cx = (t.columns.first + t.columns.last) / 2, cy = (t.rows.first + t.rows.last) / 2;
        const struct {
            const char* what;
            int x, y;
            const char* expected;
        } cases[] = {
            {"first row", cx, t.rows.first, "Command1"},     {"last row", cx, t.rows.last, "Command1"},
            {"row above", cx, t.rows.first - 1, "form"},     {"row below", cx, t.rows.last + 1, "form"},
            {"first column", t.columns.first, cy, "Command1"}, {"last column", t.columns.last, cy, "Command1"},
            {"column left", t.columns.first - 1, cy, "form"}, {"column right", t.columns.last + 1, cy, "form"},
            {"top-left pixel", t.columns.first, t.rows.first, "Command1"},
            {"bottom-right pixel", t.columns.last, t.rows.last, "Command1"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(t.scale->name) + ", " + c.what + " (" + std::to_string(c.x) + ", " +
                         std::to_string(c.y) + ")");
            EXPECT_EQ(form.pressAt(*t.scale, c.x, c.y), c.expected);
        }
    }
}

TEST(HitTest, TheWindowEndsAtItsLastPixel)
{
    // The common client area, 4680 x 3195 twips: 312 x 213 pixels at 96 DPI, 468 x 319.5
    // (so 320 rows) at 1.5. A drop on the last pixel is the form's; beyond it, nobody's.
    Roster form;
    form.setClientSize(runtime, 4680, 3195);
    EXPECT_EQ(form.dropAt(at96, 311, 212), "form");
    EXPECT_EQ(form.dropAt(at96, 312, 100), "");
    EXPECT_EQ(form.dropAt(at96, 100, 213), "");
    EXPECT_EQ(form.dropAt(at144, 467, 319), "form");
    EXPECT_EQ(form.dropAt(at144, 468, 100), "");
    EXPECT_EQ(form.dropAt(at144, 100, 320), "");
    EXPECT_EQ(form.dropAt(at96, -1, 100), "");
}

}  // namespace
