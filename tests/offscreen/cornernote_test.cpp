// The corner message on real widgets: which presses open the box, the corner following the
// window's outer size, the text and style handed over, and the box's modality.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

#include "form1.h"
#include "program.h"
#include "runtime_keys.h"

using formrt::Integer;
using formrt::PointerInput;
using formrt::Single;
using formrt::String;
using offscreen::Program;

namespace {

const String firstLine = "Этот пример пасхального яйца ";
const String secondLine = "был создан Кварандиным";
const QString title = QStringLiteral("Пасхальное яйцо");

const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;

// The program as it is, watched: each MsgBox call is kept, and whether it is still running.
class Watched : public cornernote::Form1 {
public:
    struct Call {
        String prompt;
        Integer style;
        String title;
    };
    Integer MsgBox(const String& prompt, Integer style, const String& title) override
    {
        calls.push_back({prompt, style, title});
        ++open;
        const Integer answer = Form1::MsgBox(prompt, style, title);
        --open;
        return answer;
    }
    std::vector<Call> calls;
    int open = 0;  // boxes whose MsgBox has not returned
};

class Corner : public testing::Test {
protected:
    void SetUp() override
    {
        program = Program::start<Watched>(PROGRAM_DIR, "cornernote");
        tpp = program->host().twipsPerPixel();
    }

    Watched& form() { return static_cast<Watched&>(program->form()); }
    QWidget* window() { return program->window(); }
    QSize frame() { return window()->windowHandle()->frameGeometry().size(); }

    // Resizes the window so that its outer size is `outer` pixels.
    void resizeOuter(QSize outer)
    {
        window()->resize(outer - (frame() - window()->size()));
        QApplication::processEvents();
        ASSERT_EQ(frame(), outer);
    }

    // The corner's limits in pixels, from the form's own Width and Height.
    double widthLimitPx() { return Single(form().Width / 10) / tpp; }
    double heightLimitPx() { return Single(form().Height / 10) / tpp; }
    // The last whole pixel strictly inside a limit, and the first one not inside.
    static int lastInside(double limit) { return int(std::ceil(limit)) - 1; }
    static int firstOutside(double limit) { return int(std::ceil(limit)); }

    // A press and its release at a pixel of the client area, through the real widgets.
    void click(int x, int y, Qt::MouseButton button = Qt::RightButton, Qt::KeyboardModifiers keys = shiftCtrl)
    {
        program->press(x * tpp, y * tpp, button, keys);
        program->release(x * tpp, y * tpp, button, keys);
    }
    // The same straight into the form's pointer input, at twips.
    void pointerClick(Single x, Single y, Integer button = 2, Integer shift = 3)
    {
        form().pointer(formrt::runtime, {PointerInput::Press, button, button, shift, x, y});
        form().pointer(formrt::runtime, {PointerInput::Release, button, 0, shift, x, y});
    }

    std::unique_ptr<Program> program;
    double tpp = 15;
};

TEST_F(Corner, WidthAndHeightAreTheOuterSizeAndFollowResizes)
{
    const QSize client = window()->size();
    ASSERT_GT(frame().width(), client.width()) << "the platform draws a frame round the window";
    ASSERT_GT(frame().height(), client.height());
    for (const QSize outer : {frame(), QSize(300, 200), QSize(640, 480), QSize(123, 457)}) {
        SCOPED_TRACE(outer.width());
        resizeOuter(outer);
        EXPECT_EQ(form().Width.get(), Single(outer.width() * tpp));
        EXPECT_EQ(form().Height.get(), Single(outer.height() * tpp));
        EXPECT_EQ(form().clientWidth(), Single(window()->width() * tpp)) << "the client size is apart";
    }
}

TEST_F(Corner, OnlyARightPressWithShiftAndCtrlInsideTheCornerOpensTheBox)
{
    const int ix = lastInside(widthLimitPx()), iy = lastInside(heightLimitPx());
    const int ox = firstOutside(widthLimitPx()), oy = firstOutside(heightLimitPx());
    const Qt::KeyboardModifiers alt = Qt::AltModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        int x, y;
        bool opens;
    };
    const Case cases[] = {
        {"just inside both limits", Qt::RightButton, shiftCtrl, ix, iy, true},
        {"at the very corner", Qt::RightButton, shiftCtrl, 0, 0, true},
        {"right of the width limit", Qt::RightButton, shiftCtrl, ox, iy, false},
        {"below the height limit", Qt::RightButton, shiftCtrl, ix, oy, false},
        {"outside both limits", Qt::RightButton, shiftCtrl, ox, oy, false},
        {"in the middle of the window", Qt::RightButton, shiftCtrl, 150, 100, false},
        {"with Alt as well (Shift 7)", Qt::RightButton, shiftCtrl | alt, ix, iy, false},
        {"with Shift alone (1)", Qt::RightButton, shift, ix, iy, false},
        {"with Ctrl alone (2)", Qt::RightButton, ctrl, ix, iy, false},
        {"with no key (0)", Qt::RightButton, Qt::NoModifier, ix, iy, false},
        {"with Alt alone (4)", Qt::RightButton, alt, ix, iy, false},
        {"with Shift and Alt (5)", Qt::RightButton, shift | alt, ix, iy, false},
        {"with Ctrl and Alt (6)", Qt::RightButton, ctrl | alt, ix, iy, false},
        {"the left button", Qt::LeftButton, shiftCtrl, ix, iy, false},
        {"the middle button", Qt::MiddleButton, shiftCtrl, ix, iy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offscreen::MessageBoxes boxes;
        click(c.x, c.y, c.button, c.keys);
        EXPECT_EQ(boxes.shown().size(), c.opens ? 1u : 0u);
        EXPECT_EQ(form().calls.size(), c.opens ? 1u : 0u);
        form().calls.clear();
    }
}

TEST_F(Corner, BothLimitsAreStrictAtTheExactTenth)
{
    const Single widthLimit = form().Width / 10, heightLimit = form().Height / 10;
    const Single justBelowX = std::nextafter(widthLimit, 0.0f), justBelowY = std::nextafter(heightLimit, 0.0f);
    struct Case {
        const char* what;
        Single x, y;
        bool opens;
    };
    const Case cases[] = {
        {"just below both", justBelowX, justBelowY, true},
        {"X at the width limit", widthLimit, justBelowY, false},
        {"Y at the height limit", justBelowX, heightLimit, false},
        {"at both limits", widthLimit, heightLimit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offscreen::MessageBoxes boxes;
        pointerClick(c.x, c.y);
        EXPECT_EQ(boxes.shown().size(), c.opens ? 1u : 0u);
    }
}

TEST_F(Corner, BetweenPixelsTheCornerEndsAtItsExactTenth)
{
    // Pointer positions between pixels, as a Wayland pointer gives them: the toolkit would
    // hand the form the nearest whole pixel, past the limit from the pixel's +0.5 on.
    program->sendThroughWindow();
    const double wx = widthLimitPx(), wy = heightLimitPx();
    const int lastX = lastInside(wx), lastY = lastInside(wy);
    struct Case {
        const char* what;
        double x, y;  // pixels
        bool opens;
    };
    const Case cases[] = {
        {"the last pixel's middle", lastX + 0.5, lastY + 0.5, true},
        {"a hair inside both limits", wx - 0.02, wy - 0.02, true},
        {"a hair past the width limit", wx + 0.02, lastY + 0.5, false},
        {"a hair past the height limit", lastX + 0.5, wy + 0.02, false},
    };
    ASSERT_LT(lastX + 0.5, wx);
    ASSERT_LT(lastY + 0.5, wy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offscreen::MessageBoxes boxes;
        program->press(c.x * tpp, c.y * tpp, Qt::RightButton, shiftCtrl);
        program->release(c.x * tpp, c.y * tpp, Qt::RightButton, shiftCtrl);
        EXPECT_EQ(boxes.shown().size(), c.opens ? 1u : 0u);
    }
}

TEST_F(Corner, TheCornerFollowsResizes)
{
    // Outer sizes whose tenths fall on whole pixels, so the real widgets meet each limit
    // exactly.
    for (const QSize outer : {QSize(300, 200), QSize(600, 400), QSize(300, 200)}) {
        SCOPED_TRACE(outer.width());
        resizeOuter(outer);
        const int wx = outer.width() / 10, hy = outer.height() / 10;
        struct Case {
            int x, y;
            bool opens;
        };
        for (const Case c : {Case{wx - 1, hy - 1, true}, Case{wx, hy - 1, false}, Case{wx - 1, hy, false}}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            offscreen::MessageBoxes boxes;
            click(c.x, c.y);
            EXPECT_EQ(boxes.shown().size(), c.opens ? 1u : 0u);
        }
    }
}

TEST_F(Corner, TheCornerIsATenthOfTheOuterSizeNotOfTheClientArea)
{
    // A client area just short of 320 x 210 pixels: its tenths fall below pixel 32, 21, the
    // outer size's tenths beyond them.
    const QSize margins = frame() - window()->size();
    ASSERT_GT(margins.width(), 1);
    ASSERT_GT(margins.height(), 1);
    resizeOuter(QSize(319, 209) + margins);
    offscreen::MessageBoxes boxes;
    click(32, 21);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(Corner, ReleasesAndMovesNeverOpenTheBox)
{
    offscreen::MessageBoxes boxes;
    const double x = lastInside(widthLimitPx()) * tpp, y = lastInside(heightLimitPx()) * tpp;
    const double far = 150 * tpp;
    // Moves over the corner with no button, then with the right button held from a press
    // outside it, and the release in the corner.
    program->move(x, y, shiftCtrl);
    program->move(0, 0, shiftCtrl);
    program->press(far, far, Qt::RightButton, shiftCtrl);
    program->move(x, y, shiftCtrl);
    program->move(0, 0, shiftCtrl);
    program->release(x, y, Qt::RightButton, shiftCtrl);
    // The same fed to the form directly.
    form().pointer(formrt::runtime, {PointerInput::Move, 0, 2, 3, Single(x), Single(y)});
    form().pointer(formrt::runtime, {PointerInput::Release, 2, 0, 3, Single(x), Single(y)});
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(form().calls.empty());
}

TEST_F(Corner, TheMessageIsTwoLinesJoinedByACarriageReturnAlone)
{
    offscreen::MessageBoxes boxes;
    click(0, 0);
    ASSERT_EQ(form().calls.size(), 1u);
    const Watched::Call& call = form().calls[0];
    EXPECT_EQ(call.prompt, firstLine + "\x0D" + secondLine);
    EXPECT_EQ(call.prompt.find('\n'), String::npos);
    EXPECT_EQ(call.style, 64);
    EXPECT_EQ(call.title, title.toStdString());

    ASSERT_EQ(boxes.shown().size(), 1u);
    const offscreen::ShownBox& box = boxes.shown()[0];
    EXPECT_EQ(box.title, title);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.text.split('\n'), QStringList({QString::fromStdString(firstLine), QString::fromStdString(secondLine)}))
        << box.text.toStdString();
    ASSERT_EQ(box.buttons.size(), 1);
    EXPECT_EQ(QString(box.buttons[0]).remove('&'), "OK");
}

// While the box is open the program takes no input; MsgBox returns once OK is pressed.
TEST_F(Corner, TheBoxIsModalAndReturnsWhenClosed)
{
    QWindow* native = window()->windowHandle();
    // Presses through the platform, which holds input back from windows a modal box blocks
    // (at 1,1: QTest takes 0,0 for the window's centre).
    auto platformClick = [&] {
        QTest::mousePress(native, Qt::RightButton, shiftCtrl, QPoint(1, 1));
        QTest::mouseRelease(native, Qt::RightButton, shiftCtrl, QPoint(1, 1));
    };
    struct Seen {
        bool modal = false, handlerWaiting = false, okOnly = false;
        size_t callsWhileOpen = 0;
        int boxes = 0;
    } seen;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (++seen.boxes == 1) {
            seen.modal = box->windowModality() == Qt::ApplicationModal;
            seen.okOnly = box->standardButtons() == QMessageBox::Ok;
            seen.handlerWaiting = form().open == 1;
            platformClick();  // must not reach the form
            seen.callsWhileOpen = form().calls.size();
        }
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    watcher.start();

    platformClick();
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.okOnly);
    EXPECT_TRUE(seen.handlerWaiting) << "MsgBox returned before the box was closed";
    EXPECT_EQ(seen.callsWhileOpen, 1u) << "a press reached the form under the open box";
    EXPECT_EQ(form().open, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Closed, the window answers again.
    platformClick();
    EXPECT_EQ(seen.boxes, 2);
    EXPECT_EQ(form().calls.size(), 2u);
}

}  // namespace
