// mousepaint on real widgets, offscreen: the pointer after each event, the lines and
// points drawn on the window, the pencil read anew at each move, and what a repaint clears.
#include <QApplication>
#include <QCursor>
#include <QExposeEvent>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "../core/picture_builder.h"
#include "../core/reference_picture.h"
#include "form1.h"
#include "program.h"
#include "runtime_keys.h"

using offscreen::Program;

namespace {

using Pixels = std::set<std::pair<int, int>>;
using Bytes = std::vector<std::uint8_t>;

// Gives the file's bytes unchanged, read in binary mode up to the end. A file that cannot be
// opened gives an empty vector and no error, so a wrong path shows up later, when the bytes are
// decoded or compared.
Bytes readBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content, so a shorter file leaves no tail of the longer one before it. The
// stream closes when the function returns, so a pointer move sent afterwards reads the finished
// file.
void writeBytes(const QString& path, const Bytes& bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The image a cursor file shows and its hot spot, read by the test's own decoder.
struct Pencil {
    QImage image;
    QPoint hotSpot;

    // Copies the decoded pixels one by one into a plain ARGB image, then converts it to
    // premultiplied form. showsPencil converts the pointer's pixmap to that form too, so the two
    // can be compared pixel for pixel.
    static Pencil of(const Bytes& bytes)
    {
        const reference::Picture p = reference::decode(bytes);
        QImage image(p.width, p.height, QImage::Format_ARGB32);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) image.setPixel(x, y, p.at(x, y));
        return {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), {p.hotX, p.hotY}};
    }
};

// True when `pixels` is one straight line from `from` to `to`: one pixel for each step along
// the longer axis, each within half a pixel of the exact line, both ends included.
::testing::AssertionResult isLine(const Pixels& pixels, QPoint from, QPoint to)
{
    // The longer axis is walked, and a tie goes to x: from 75,0 to 28,47 both differences are 47,
    // so the line is stepped along x.
    const bool alongX = std::abs(to.x() - from.x()) >= std::abs(to.y() - from.y());
    auto major = [&](QPoint p) { return alongX ? p.x() : p.y(); };
    auto minor = [&](QPoint p) { return alongX ? p.y() : p.x(); };
    const int steps = std::abs(major(to) - major(from));
    // Both ends count, hence one more pixel than steps: 20,30 to 60,50 has 40 steps and 41 pixels.
    // A pixel too many past an end already fails here.
    if (pixels.size() != std::size_t(steps + 1))
        return ::testing::AssertionFailure() << pixels.size() << " pixels, not the " << steps + 1 << " of the line";
    if (!pixels.count({from.x(), from.y()}) || !pixels.count({to.x(), to.y()}))
        return ::testing::AssertionFailure() << "an end of the line is missing";
    // The steps already taken. A set drops repeats, so two pixels in the same step leave it
    // smaller than `pixels`.
    std::set<int> along;
    for (const auto& [x, y] : pixels) {
        const QPoint p(x, y);
        // The pixel's share of the way from start to end. Dividing by the signed difference makes
        // t run from 0 to 1 in either direction, and a pixel before or past the ends falls outside
        // that range. A line of one point has no steps, and t is set to 0 to avoid dividing by
        // zero.
        const double t = steps ? double(major(p) - major(from)) / (major(to) - major(from)) : 0;
        // Where the true line lies at this step. From 20,30 to 60,50 a pixel at x = 30 has t =
        // 0.25, so its y may differ from 35 by half a pixel and the small allowance.
        const double exact = minor(from) + t * (minor(to) - minor(from));
        // The painter steps in fixed point: over a long line its error adds a little.
        if (t < 0 || t > 1 || std::abs(minor(p) - exact) > 0.5 + steps / 32768.0)
            return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is off the line";
        along.insert(major(p));
    }
    // With steps + 1 pixels, none outside the ends and no two in one step, no step can be without
    // a pixel: the line has no gap.
    if (along.size() != pixels.size()) return ::testing::AssertionFailure() << "two pixels in one step";
    return ::testing::AssertionSuccess();
}

// Runs the program in a temporary folder that holds a copy of its pencil, so a test can change or
// delete that file without touching the original. Tests act through pointer input or the form's
// handlers, then look at the window through ink(), shownPointer() and showsPencil().
class Paint : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running, so no test meets a
        // null `program`.
        ASSERT_TRUE(folder.isValid());
        // The program's own pencil, in a folder the test may change.
        writeBytes(pencilPath(), readBytes(PROGRAM_DIR "/pencil.cur"));
        program = Program::start<mousepaint::Form1>(folder.path().toStdString(), "mousepaint");
    }

    QString pencilPath() const { return folder.filePath("pencil.cur"); }
    // The cast holds because the fixture and its tests start the program with this form type. It
    // gives access to StartX, StartY and the mouse handlers.
    mousepaint::Form1& form() { return static_cast<mousepaint::Form1&>(program->form()); }
    QWidget* window() { return program->window(); }
    double tpp() { return program->host().twipsPerPixel(); }
    QPoint pixel(double x, double y) { return {int(std::floor(x / tpp())), int(std::floor(y / tpp()))}; }

    // What the window shows: every pixel in the foreground colour. Anything else than the
    // background and the foreground fails the test.
    Pixels ink()
    {
        // Events still waiting are handled first, so the picture taken next includes their effect.
        QApplication::processEvents();
        // RGB32 pixels read back as opaque, like the palette colours below, so colours can be
        // compared for exact equality.
        const QImage shot = window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = window()->palette().color(QPalette::Window).rgb();
        const QRgb foreground = window()->palette().color(QPalette::WindowText).rgb();
        // If the two colours were the same, every background pixel would count as drawn.
        EXPECT_NE(background, foreground);
        Pixels drawn;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // A blended shade, as a smoothed line would leave, is neither colour and fails the
                // test. The scan goes on afterwards and still returns the foreground pixels.
                const QRgb c = shot.pixel(x, y);
                if (c == foreground) drawn.insert({x, y});
                else EXPECT_EQ(c, background) << "pixel " << x << "," << y;
            }
        return drawn;
    }

    // The pointer the window shows, as the MousePointer value that asks for it.
    int shownPointer()
    {
        // Reads the widget's cursor, not the form's property, so a value that was set but not
        // shown is noticed. The -1 matches no value the tests expect. 99 tells only that some
        // picture is shown; which one is checked by showsPencil.
        switch (window()->cursor().shape()) {
        case Qt::ArrowCursor: return 0;
        case Qt::CrossCursor: return 2;
        case Qt::BitmapCursor: return 99;
        default: return -1;
        }
    }
    ::testing::AssertionResult showsPencil(const Bytes& file)
    {
        const QCursor c = window()->cursor();
        // The expected picture comes from the bytes the caller passes, not from the file on disk,
        // so a test can tell an old pencil from a replaced one.
        const Pencil expected = Pencil::of(file);
        if (c.shape() != Qt::BitmapCursor) return ::testing::AssertionFailure() << "shape " << c.shape();
        if (c.hotSpot() != expected.hotSpot)
            return ::testing::AssertionFailure() << "hot spot " << c.hotSpot().x() << "," << c.hotSpot().y();
        // Compared as the pointer holds them, premultiplied.
        const QImage shown = c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Equal sizes are needed before the loop, which uses the same x and y in both images.
        if (shown.size() != expected.image.size()) return ::testing::AssertionFailure() << "another size";
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != expected.image.pixel(x, y))
                    return ::testing::AssertionFailure() << "another picture: pixel " << x << "," << y << " is "
                                                         << std::hex << shown.pixel(x, y) << ", not "
                                                         << expected.image.pixel(x, y);
        return ::testing::AssertionSuccess();
    }

    // Declared before `program`, so it is destroyed after it: the program is gone before its
    // folder is deleted.
    QTemporaryDir folder;
    std::unique_ptr<Program> program;
};

TEST_F(Paint, StartsAsTheCommonFrameWithNothingDrawn)
{
    EXPECT_EQ(window()->size(), QSize(312, 213));
    EXPECT_EQ(form().Caption.get(), "Form1");
    EXPECT_EQ(shownPointer(), 0);
    // The zeros matter later: a left release with no press before it draws from this point.
    EXPECT_EQ(form().StartX, 0);
    EXPECT_EQ(form().StartY, 0);
    EXPECT_TRUE(ink().empty());
}

// Twelve pairs of event and button, each from three starting pointers, make 36 runs, and each run
// has a new program so that no drawing or stored point carries over.
TEST_F(Paint, PointerStoredPointAndDrawingAfterEachEventAndButton)
{
    enum Event { Down, Move, Up };
    enum Drawn { Nothing, Point, LineFromStored };
    struct Case {
        Event event;
        formrt::Integer button;
        int after[3];  // the pointer afterwards, starting from 0, 2 and 99
        Drawn drawn;
        // Whether the event puts its position into StartX and StartY.
        bool stores;
    };
    const int starts[] = {0, 2, 99};
    // The rules in the table: a press sets pointer 2 and stores the point for button 1 alone; a
    // move acts for button 2 alone, setting 99 and plotting a point; a release sets 0 and draws
    // for button 1 alone. Button 3 in a move is left and right held together, which is not the
    // same as right.
    const Case cases[] = {
        {Down, 1, {2, 2, 2}, Nothing, true},     {Down, 2, {2, 2, 2}, Nothing, false},
        {Down, 3, {2, 2, 2}, Nothing, false},    {Down, 4, {2, 2, 2}, Nothing, false},
        {Move, 1, {0, 2, 99}, Nothing, false},   {Move, 2, {99, 99, 99}, Point, false},
        {Move, 3, {0, 2, 99}, Nothing, false},   {Move, 4, {0, 2, 99}, Nothing, false},
        {Up, 1, {0, 0, 0}, LineFromStored, false}, {Up, 2, {0, 0, 0}, Nothing, false},
        {Up, 3, {0, 0, 0}, Nothing, false},      {Up, 4, {0, 0, 0}, Nothing, false},
    };
    const Bytes pencil = readBytes(pencilPath());
    const double x = 1500, y = 1200;  // pixel 100, 80
    for (const Case& c : cases) {
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(testing::Message() << "event " << c.event << ", Button " << c.button << ", from pointer "
                                            << starts[s]);
            program = Program::start<mousepaint::Form1>(folder.path().toStdString(), "mousepaint");
            // Loaded beforehand because some runs start at 99 and stay there, such as a move with
            // button 1, and must then show the pencil without the handler loading it.
            form().MouseIcon = formrt::LoadPicture(pencilPath().toStdString());
            form().MousePointer = formrt::Integer(starts[s]);
            // A point other than the initial 0,0 and other than the event's position, so a line
            // from the wrong place or an unwanted store is seen.
            form().StartX = 600;  // pixel 40, 20
            form().StartY = 300;
            // A reference to the form's own handler, called directly below. This allows a press
            // with button 3 or 4 and the exact position, without going through real pointer
            // events.
            formrt::MouseHandler& handler = c.event == Down ? form().MouseDown
                                            : c.event == Move ? form().MouseMove
                                                              : form().MouseUp;
            ASSERT_TRUE(form().runEvent(formrt::runtime, [&] { handler(c.button, 0, x, y); }));

            EXPECT_EQ(form().MousePointer.get(), c.after[s]);
            // The property and the window's cursor are checked apart: one could change without the
            // other.
            EXPECT_EQ(shownPointer(), c.after[s]);
            if (c.after[s] == 99) {
                EXPECT_TRUE(showsPencil(pencil));
            }
            // Either the event's position or the point set before the call, which shows that the
            // other events leave it alone.
            EXPECT_EQ(std::make_pair(form().StartX, form().StartY),
                      c.stores ? std::make_pair(1500, 1200) : std::make_pair(600, 300));
            const Pixels drawn = ink();
            switch (c.drawn) {
            case Nothing: EXPECT_TRUE(drawn.empty()) << drawn.size() << " pixels drawn"; break;
            case Point: EXPECT_EQ(drawn, Pixels({{100, 80}})); break;
            case LineFromStored: EXPECT_TRUE(isLine(drawn, {40, 20}, {100, 80})); break;
            }
        }
    }
}

// At 15 twips to a pixel the press at 300,450 is pixel 20,30 and the release at 900,750 is pixel
// 60,50. The moves go further, to 80,60, so a line drawn from a move would show.
TEST_F(Paint, ALeftStrokeDrawsOneLineFromPressToRelease)
{
    program->press(300, 450);
    EXPECT_EQ(shownPointer(), 2);
    // Nothing is drawn while the left button moves.
    program->move(600, 600);
    program->move(1200, 900);
    EXPECT_TRUE(ink().empty());
    EXPECT_EQ(shownPointer(), 2);
    program->release(900, 750);
    EXPECT_EQ(shownPointer(), 0);
    EXPECT_TRUE(isLine(ink(), {20, 30}, {60, 50}));
    // The release uses the stored point but does not clear it.
    EXPECT_EQ(std::make_pair(form().StartX, form().StartY), std::make_pair(300, 450));
}

TEST_F(Paint, AShortLeftStrokeStillDrawsBothEnds)
{
    // A click that does not move is a line from a point to itself: that one pixel.
    const struct {
        const char* what;
        QPoint from, to;  // pixels
    } cases[] = {
        {"a click in one place", {40, 30}, {40, 30}},
        {"a click at the top-left pixel", {0, 0}, {0, 0}},
        {"one pixel right", {100, 60}, {101, 60}},
        {"one pixel down and left", {100, 60}, {99, 61}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning alone would start the new program before destroying the old one. The reset
        // makes sure the old window is gone first.
        program.reset();  // each case on a fresh window
        program = Program::start<mousepaint::Form1>(folder.path().toStdString(), "mousepaint");
        program->press(c.from.x() * tpp(), c.from.y() * tpp());
        program->release(c.to.x() * tpp(), c.to.y() * tpp());
        // For a click in one place isLine has zero steps and accepts exactly one pixel.
        EXPECT_TRUE(isLine(ink(), c.from, c.to));
    }
}

// The cases cover one diagonal in both directions, shallow lines, a vertical one and a line that
// shifts by a single row over 180 columns. isLine rejects a surplus pixel by its count, wherever
// it lies.
TEST_F(Paint, ALineShowsNothingPastItsEnds)
{
    // Each line alone on a fresh window, the window repainted whole: what the screen shows
    // once anything repaints is the line and nothing beyond its ends.
    const struct {
        QPoint from, to;  // pixels
    } cases[] = {
        {{75, 0}, {28, 47}}, {{28, 47}, {75, 0}}, {{10, 10}, {60, 60}}, {{60, 10}, {10, 60}},
        {{0, 55}, {171, 139}}, {{150, 23}, {0, 81}}, {{5, 100}, {5, 20}}, {{200, 30}, {20, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y());
        program.reset();
        program = Program::start<mousepaint::Form1>(folder.path().toStdString(), "mousepaint");
        program->press(c.from.x() * tpp(), c.from.y() * tpp());
        program->release(c.to.x() * tpp(), c.to.y() * tpp());
        EXPECT_TRUE(isLine(ink(), c.from, c.to));
    }
}

TEST_F(Paint, EveryLeftReleaseDrawsFromTheLastLeftPress)
{
    // A left release with no left press since start: while the right button holds the
    // window, a release of the left button reaches the form on its own.
    program->press(1500, 1500, Qt::RightButton);
    // No left press has stored a point yet, so StartX and StartY still hold their initial zeros.
    program->release(900, 750, Qt::LeftButton);
    program->release(1500, 1500, Qt::RightButton);
    const Pixels first = ink();
    EXPECT_TRUE(isLine(first, {0, 0}, {60, 50})) << "from the top-left corner, (0, 0)";

    program->press(3000, 300);
    program->release(4500, 1200);
    Pixels second = ink();
    // erase returns 1 for a pixel that was there, so this shows that the first line survived the
    // second stroke and at the same time leaves the second line alone in the set.
    for (const auto& p : first) EXPECT_EQ(second.erase(p), 1u);
    EXPECT_TRUE(isLine(second, {200, 20}, {300, 80}));

    // The stored point outlives the stroke: the next left release draws from it again.
    program->press(1500, 1500, Qt::RightButton);
    program->release(3000, 3000, Qt::LeftButton);
    program->release(1500, 1500, Qt::RightButton);
    Pixels third = ink();
    for (const auto& p : first) third.erase(p);
    for (const auto& p : second) third.erase(p);
    // The second line also starts at this pixel, so the subtraction above took it away from the
    // third. Without putting it back isLine would miss an end.
    third.insert({200, 20});  // where the two lines from the press meet
    EXPECT_TRUE(isLine(third, {200, 20}, {200, 200}));
}

// The left stroke comes first so that there is a line and a stored point for the other buttons to
// disturb.
TEST_F(Paint, RightAndMiddleClicksOnlyChangeThePointer)
{
    program->press(300, 450);
    program->release(900, 750);
    const Pixels before = ink();
    // Press and release at one place, with no move between: it is the move with the right button
    // held that would plot a point.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        program->press(2400, 1800, button);
        EXPECT_EQ(shownPointer(), 2);
        program->release(2400, 1800, button);
        EXPECT_EQ(shownPointer(), 0);
        EXPECT_EQ(ink(), before);
        EXPECT_EQ(std::make_pair(form().StartX, form().StartY), std::make_pair(300, 450));
    }
}

// Successive points lie 30 pixels apart across and 10 down, from 70,50 to 220,100, so a line
// joining them would add pixels and fail the comparison.
TEST_F(Paint, ARightDragLeavesOnePointAtEachMoveUnderThePencil)
{
    program->press(600, 600, Qt::RightButton);
    EXPECT_EQ(shownPointer(), 2);
    EXPECT_TRUE(ink().empty());
    Pixels expected;
    for (int i = 1; i <= 6; ++i) {
        const double x = 600 + 450 * i, y = 600 + 150 * i;
        program->move(x, y);
        // The division by 15 relies on 15 twips to a pixel, as at 96 DPI.
        expected.insert({int(x / 15), int(y / 15)});
        EXPECT_TRUE(showsPencil(readBytes(pencilPath())));
        EXPECT_EQ(ink(), expected) << "after move " << i;
    }
    // Released where the last move ended, so a point plotted at the release would fall on one
    // already there; a line from the stored 0,0 would show.
    program->release(3300, 1500, Qt::RightButton);
    EXPECT_EQ(shownPointer(), 0);
    EXPECT_EQ(ink(), expected) << "no line at the release";
}

TEST_F(Paint, BetweenPixelsPointsAndLinesCoverThePixelThePointerIsOn)
{
    // A Wayland pointer lies between pixels; the toolkit hands widgets positions rounded to
    // the nearest whole one, which from +0.5 on is the next pixel.
    program->sendThroughWindow();
    // From 0.5 on, rounding and cutting off give different pixels. The third move is at pixel
    // 60.5, or 907.5 twips across: the point must be in column 60, not 61.
    const double fractions[] = {0.0, 0.25, 0.5, 0.75, 0.99};
    program->press(600, 600, Qt::RightButton);
    Pixels expected;
    for (int i = 0; i < 5; ++i) {
        const int px = 40 + 10 * i, py = 30 + 5 * i;
        program->move((px + fractions[i]) * tpp(), (py + fractions[i]) * tpp());
        expected.insert({px, py});
        EXPECT_EQ(ink(), expected) << "at +" << fractions[i];
    }
    program->release(600, 600, Qt::RightButton);
    window()->update();
    const Pixels points = ink();

    // A line from a press at 20.6, 70.5 to a release at 60.99, 90.5: pixels 20, 70 to 60, 90.
    program->press(20.6 * tpp(), 70.5 * tpp());
    program->release(60.99 * tpp(), 90.5 * tpp());
    Pixels line = ink();
    // The earlier points lie in rows 30 to 50 and the line in rows 70 to 90, so taking them out
    // removes no pixel of the line.
    for (const auto& p : points) line.erase(p);
    EXPECT_TRUE(isLine(line, {20, 70}, {60, 90}));
}

// With both buttons held the move is neither a left nor a right one, so no point appears and the
// pointer stays at the cross-hair.
TEST_F(Paint, AMoveWithLeftAndRightHeldDrawsNothingAndKeepsThePointer)
{
    program->press(300, 450, Qt::LeftButton);
    program->press(600, 450, Qt::RightButton);
    program->move(1500, 1500);
    EXPECT_EQ(form().MousePointer.get(), 2);
    EXPECT_EQ(shownPointer(), 2);
    EXPECT_TRUE(ink().empty());
    program->release(1500, 1500, Qt::RightButton);
    EXPECT_TRUE(ink().empty());
    program->release(1500, 1500, Qt::LeftButton);
    // The line starts at 20,30, where the left button went down: the right press at 600,450 did
    // not replace the stored point.
    EXPECT_TRUE(isLine(ink(), {20, 30}, {100, 100}));
}

TEST_F(Paint, ThePressPointIsRoundedHalvesToEven)
{
    // A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and the negative values
    // mirror this. The halves are exact in a float and so are real ties; 299.4 and 299.6 check
    // ordinary rounding.
    const struct {
        float twips;
        int stored;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0}, {1.5f, 2}, {299.4f, 299}, {299.6f, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twips);
        // The handler is called directly to pass fractions of a twip. The 7 in the other
        // coordinate shows that x and y are rounded separately and not swapped.
        ASSERT_TRUE(form().runEvent(formrt::runtime, [&] { form().MouseDown(1, 0, c.twips, 7); }));
        EXPECT_EQ(std::make_pair(form().StartX, form().StartY), std::make_pair(c.stored, 7));
        ASSERT_TRUE(form().runEvent(formrt::runtime, [&] { form().MouseDown(1, 0, 7, c.twips); }));
        EXPECT_EQ(std::make_pair(form().StartX, form().StartY), std::make_pair(7, c.stored));
    }
}

// 32767 is the largest signed 16-bit value; a stored point held in that type could not take these
// coordinates.
TEST_F(Paint, APressBeyond32767TwipsIsStored)
{
    offscreen::MessageBoxes boxes;
    // 2800 by 2400 pixels are 42000 by 36000 twips, which puts the press at 40000,35000 inside the
    // window.
    window()->resize(2800, 2400);
    QApplication::processEvents();
    program->press(40000, 35000);
    EXPECT_FALSE(program->host().ended()) << program->host().report().toStdString();
    EXPECT_EQ(std::make_pair(form().StartX, form().StartY), std::make_pair(40000, 35000));
    program->release(300, 450);
    // 40000 / 15 is 2666.67 and 35000 / 15 is 2333.33, cut to pixel 2666,2333. Over these 2646
    // steps isLine allows about 0.08 of a pixel beyond the half.
    EXPECT_TRUE(isLine(ink(), {2666, 2333}, {20, 30}));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Paint, AnUnchangedPencilIsReusedAndAReplacedOneShowsAtTheNextMove)
{
    const Bytes original = readBytes(pencilPath());
    program->press(600, 600, Qt::RightButton);
    program->move(900, 600);
    ASSERT_TRUE(showsPencil(original));
    const formrt::Picture first = form().MouseIcon;
    // The cache key identifies the pixmap's content in Qt: an equal key later means the same
    // pixmap is in use, not merely one that looks alike.
    const qint64 pointer = window()->cursor().pixmap().cacheKey();
    program->move(1200, 600);
    EXPECT_TRUE(form().MouseIcon.get() == first) << "the same bytes give the same picture";
    EXPECT_EQ(window()->cursor().pixmap().cacheKey(), pointer) << "and the same pointer";
    // The next stroke, after the cross-hair and the arrow, shows that same pointer again.
    program->release(1200, 600, Qt::RightButton);
    program->press(1200, 600, Qt::RightButton);
    program->move(1500, 900);
    EXPECT_EQ(window()->cursor().pixmap().cacheKey(), pointer);

    // The same size and hot spot, one pixel changed.
    Bytes changed = original;
    // The first image's bytes begin where the directory's first entry says.
    const std::size_t firstImage = std::size_t(changed[18]) | std::size_t(changed[19]) << 8 |
                                   std::size_t(changed[20]) << 16 | std::size_t(changed[21]) << 24;
    // Inverting the bits guarantees a different value. The byte lies past the 40-byte bitmap
    // header, so the image's stated dimensions stay the same and a check of size alone would not
    // notice the change.
    changed[firstImage + 40] ^= 0xFF;
    writeBytes(pencilPath(), changed);
    program->move(1500, 600);
    EXPECT_FALSE(form().MouseIcon.get() == first);
    EXPECT_TRUE(showsPencil(changed));
    EXPECT_NE(window()->cursor().pixmap().cacheKey(), pointer);

    // Another cursor altogether, of the pointer's size.
    const Bytes other = picture_test::cursor(picture_test::plainBitmap(32, 32), 5, 7);
    writeBytes(pencilPath(), other);
    program->move(1800, 600);
    EXPECT_TRUE(showsPencil(other));

    // Back to the first file: read anew, shown anew.
    writeBytes(pencilPath(), original);
    program->move(2100, 600);
    EXPECT_TRUE(showsPencil(original));
    // Six moves left six points; neither the change of files nor the release and second press
    // added or removed one. 100,60 is the move to 1500,900 in the second stroke.
    EXPECT_EQ(ink(), Pixels({{60, 40}, {80, 40}, {100, 60}, {100, 40}, {120, 40}, {140, 40}}));
    EXPECT_FALSE(program->host().ended());
}

// The first move loads the pencil and plots a point, so the failure comes from reading the file
// again, even though a picture is already held.
TEST_F(Paint, ARemovedPencilEndsTheProgramAtTheNextRightMove)
{
    // Set up before the failing move, so that the error message is recorded here and can be
    // examined.
    offscreen::MessageBoxes boxes;
    program->press(600, 600, Qt::RightButton);
    program->move(900, 600);
    ASSERT_EQ(ink(), Pixels({{60, 40}}));
    ASSERT_TRUE(QFile::remove(pencilPath()));

    program->move(1200, 600);
    EXPECT_TRUE(program->host().ended());
    EXPECT_EQ(program->host().exitCode(), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const QString report = boxes.shown()[0].text;
    EXPECT_TRUE(report.startsWith("mousepaint: runtime error 53: ")) << report.toStdString();
    EXPECT_TRUE(report.contains("pencil.cur")) << report.toStdString();
    EXPECT_EQ(program->host().report(), report);
    // Still the value from the first move: ending the program does not put the pointer back.
    EXPECT_EQ(form().MousePointer.get(), 99);
    EXPECT_EQ(ink(), Pixels({{60, 40}})) << "no point for the move that failed";
}

// No earlier right move has set 99 here. The press left the pointer at 2, so finding 99 at the end
// shows that the handler changes it before it tries to load the pencil.
TEST(PaintWithoutPencil, TheFirstRightMoveEndsTheProgramWithThePointerAlready99)
{
    QTemporaryDir folder;  // no pencil.cur
    ASSERT_TRUE(folder.isValid());
    offscreen::MessageBoxes boxes;
    auto program = Program::start<mousepaint::Form1>(folder.path().toStdString(), "mousepaint");
    program->press(300, 450);  // the left button needs no pencil
    program->release(900, 750);
    ASSERT_FALSE(program->host().ended());

    program->press(1500, 1500, Qt::RightButton);
    program->move(1800, 1500);
    EXPECT_TRUE(program->host().ended());
    EXPECT_EQ(program->form().MousePointer.get(), 99);
    EXPECT_TRUE(program->form().MouseIcon.get().empty());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("mousepaint: runtime error 53: pencil.cur"))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Critical);

    const QImage shot = program->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The failed move was at 1800,1500, which is pixel 120,100. Just that pixel is examined
    // because the window also carries the line of the left stroke.
    EXPECT_EQ(shot.pixel(120, 100), program->window()->palette().color(QPalette::Window).rgb())
        << "no point plotted";
}

TEST_F(Paint, ARepaintTheSystemAsksForClearsTheDrawingThereOnly)
{
    program->press(150, 750);
    program->release(4500, 750);  // pixels 10..300 of row 50
    program->press(600, 1500, Qt::RightButton);
    for (double x : {1500, 2100, 3000}) program->move(x, 1500);  // pixels 100, 140, 200 of row 100
    program->release(3000, 1500, Qt::RightButton);
    const Pixels before = ink();
    // 291 pixels of the line, columns 10 to 300 with both ends, and the three points.
    ASSERT_EQ(before.size(), 291u + 3u);

    // The system asks for pixels 100..149 of every row, as when a window above them goes.
    const QRect uncovered(100, 0, 50, window()->height());
    // Sent to the native window's QWindow, where the platform reports an exposed area, and not as
    // an update asked for by the widget.
    QExposeEvent expose{QRegion(uncovered)};
    QApplication::sendEvent(window()->windowHandle(), &expose);
    Pixels kept;
    // Columns 100 to 149 go: 50 pixels of the line and the points at 100 and 140. The point at 200
    // and the line's two outer parts remain.
    for (const auto& p : before)
        if (!uncovered.contains(p.first, p.second)) kept.insert(p);
    EXPECT_EQ(ink(), kept);

    // Drawing there again works as before.
    program->press(1500, 2250);
    program->release(2235, 2250);
    Pixels after = kept;
    // 2235 twips is pixel 149, so the new line of 50 pixels fills the cleared strip from edge to
    // edge in row 150.
    for (int x = 100; x <= 149; ++x) after.insert({x, 150});
    EXPECT_EQ(ink(), after);

    // Hidden and shown again, as when minimised and restored: the system asks for it all.
    window()->hide();
    window()->show();
    EXPECT_TRUE(ink().empty());
}

TEST_F(Paint, EachCallRepaintsOnlyTheRectangleItTouched)
{
    // Collects the areas of the paint events the window receives. Returning false passes each
    // event on, so the window still paints as usual.
    struct PaintLog : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } log;
    // Paint events left from the start are dealt with before the filter is installed; otherwise
    // the whole window could appear in the log.
    QApplication::processEvents();
    window()->installEventFilter(&log);

    program->press(600, 600, Qt::RightButton);
    program->move(1500, 1200);
    QApplication::processEvents();
    EXPECT_EQ(log.painted, QRegion(100, 80, 1, 1));
    program->release(1500, 1200, Qt::RightButton);

    // Emptied between the two strokes, so that the line's area is not joined to the point's.
    log.painted = {};
    program->press(300, 450);
    program->release(900, 750);
    QApplication::processEvents();
    // The smallest rectangle around the line, ends included: columns 20 to 60 make 41 and rows 30
    // to 50 make 21.
    EXPECT_EQ(log.painted, QRegion(20, 30, 41, 21));
    window()->removeEventFilter(&log);
}

}  // namespace
