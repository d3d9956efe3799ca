// Where a press on a text box begins a drag of its selection: on the pixels the box paints
// as selected and nowhere else, only through OLEStartDrag, and never from a move that
// claims a button no longer held.
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <gtest/gtest.h>

#include "formrt/formrt.h"
#include "oletextdrag_input.h"
#include "program.h"

using namespace offscreen;
using namespace formrt;

namespace {

class OneBox : public Form {
public:
    OneBox() : Form(designed()), Text1(control<TextBox>("Text1"))
    {
        Load = [this] { Text1.OLEDragMode = OLEDragModes::Automatic; };
        Text1.OLEStartDrag = [this](DataObject& Data, Long& AllowedEffects) {
            ++starts;
            Data.SetData(String(Text1.SelText), ClipboardFormats::Text);
            AllowedEffects = DropEffects::Copy | DropEffects::Move;
        };
    }
    static FormDesign designed()
    {
        FormDesign d;
        d.controls = {{"Text1", ControlKind::TextBox, {}, "", 120, 120, 1455, 2535}};
        d.controls[0].multiLine = true;
        return d;
    }
    TextBox& Text1;
    int starts = 0;
};

// Counts the drags begun on a widget and its children: each child added is looked at once
// it is made, while it lives (a drag is deleted soon after it ends).
class DragCount : public QObject {
public:
    explicit DragCount(QWidget* w)
    {
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    int drags()
    {
        for (auto& [child, seen] : added_)
            if (!seen && child && qobject_cast<QDrag*>(child.data())) seen = true;
        return int(std::count_if(added_.begin(), added_.end(), [](const auto& a) { return a.second; }));
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded) added_.emplace_back(static_cast<QChildEvent*>(e)->child(), false);
        return false;
    }

private:
    std::vector<std::pair<QPointer<QObject>, bool>> added_;
};

class Press : public testing::Test {
protected:
    void SetUp() override
    {
        program = Program::start<OneBox>(PROGRAM_DIR, "onebox");
        form = static_cast<OneBox*>(&program->form());
        edit = TextBoxes(*program).edit("Text1");
        // The text in the colours under it: what is selected shows as one colour and the
        // rest as another, however the font draws it.
        QPalette p = edit->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::HighlightedText, p.color(group, QPalette::Highlight));
            p.setColor(group, QPalette::Text, p.color(group, QPalette::Base));
        }
        edit->setPalette(p);
        edit->setCursorWidth(0);  // the caret at the selection's end is not the selection
        edit->setFocus();
        dragCount = std::make_unique<DragCount>(edit);
    }

    void select(const QString& text, int from, int to)
    {
        if (edit->toPlainText() != text) form->Text1.Text = String(text.toStdString());
        QTextCursor c(edit->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }

    // The viewport's pixels the box paints as selected: nearer the selection's colour than
    // the box's own.
    std::vector<std::vector<bool>> painted()
    {
        const QImage shot = edit->viewport()->grab().toImage();
        const QColor sel = edit->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor inactive = edit->palette().color(QPalette::Inactive, QPalette::Highlight);
        const QColor base = edit->palette().color(QPalette::Base);
        auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        std::vector<std::vector<bool>> on(size_t(shot.height()), std::vector<bool>(size_t(shot.width())));
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                on[size_t(y)][size_t(x)] = std::min(distance(c, sel), distance(c, inactive)) < distance(c, base);
            }
        return on;
    }

    // Twips of the client area at a pixel of the viewport.
    std::pair<double, double> twips(QPoint inViewport)
    {
        const QPoint p = edit->viewport()->mapTo(program->window(), inViewport);
        const double tpp = program->host().twipsPerPixel();
        return {p.x() * tpp, p.y() * tpp};
    }

    // Presses at a pixel of the viewport, moves past the drag distance, releases; whether a
    // drag began, and that no drag began but through OLEStartDrag.
    bool dragsFrom(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const int startsBefore = form->starts, dragsBefore = dragCount->drags();
        const auto a = twips(at);
        const double step = (QApplication::startDragDistance() + 2) * program->host().twipsPerPixel();
        program->press(a.first, a.second, Qt::LeftButton, keys);
        program->move(a.first + step / 2, a.second, keys);
        program->move(a.first + step, a.second, keys);
        dragCount->drags();  // the editor's would have begun inside the move
        QCoreApplication::sendPostedEvents();  // the runtime's begins once the move is handled
        const int drags = dragCount->drags() - dragsBefore;
        program->release(a.first + step, a.second, Qt::LeftButton, keys);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(drags, form->starts - startsBefore) << "a drag began past OLEStartDrag, from " << at.x() << ","
                                                      << at.y();
        return form->starts > startsBefore;
    }

    std::unique_ptr<Program> program;
    OneBox* form = nullptr;
    QPlainTextEdit* edit = nullptr;
    std::unique_ptr<DragCount> dragCount;
};

struct Selection {
    const char* what;
    QString text;
    int from, to;
};

const Selection selections[] = {
    {"all of one line", QStringLiteral(".h08hxt0l1s"), 0, 11},
    {"a word inside a line", QStringLiteral("one two three"), 4, 7},
    {"the end of a line and the start of the next", QStringLiteral("one two\nthree four"), 4, 13},
    {"whole lines", QStringLiteral("one\ntwo\nthree"), 0, 13},
    {"across the wrap of a line", QStringLiteral("9 vplq3yu1l5 vbh"), 10, 16},
};

// Every pixel of the box down to a little below the text: a press begins a drag exactly
// where the box paints the selection.
TEST_F(Press, ADragBeginsOnThePixelsPaintedAsSelectedAndNowhereElse)
{
    for (const Selection& s : selections) {
        SCOPED_TRACE(s.what);
        select(s.text, s.from, s.to);
        const auto on = painted();
        const QRect text = edit->cursorRect(QTextCursor(edit->document()->lastBlock()));
        const int below = std::min(int(on.size()), text.bottom() + 6);
        int differ = 0, selected = 0;
        for (int y = 0; y < below; ++y)
            for (int x = 0; x < int(on[0].size()); ++x) {
                select(s.text, s.from, s.to);
                const bool drags = dragsFrom({x, y});
                selected += on[size_t(y)][size_t(x)];
                if (drags != on[size_t(y)][size_t(x)] && ++differ <= 10)
                    ADD_FAILURE() << x << "," << y << (drags ? " is not painted as selected but begins a drag"
                                                             : " is painted as selected but begins no drag");
            }
        EXPECT_GT(selected, 0) << "the selection shows";
        EXPECT_EQ(differ, 0);
    }
}

// The edges of each line's painted selection: its first and last columns and rows, and the
// pixels just outside them, at the middle of each edge.
TEST_F(Press, TheFirstAndLastPixelRowsAndColumnsOfTheSelectionBeginADrag)
{
    for (const Selection& s : selections) {
        SCOPED_TRACE(s.what);
        select(s.text, s.from, s.to);
        const auto on = painted();
        // Each line's band of selected rows and the columns it spans.
        struct Band {
            int top, bottom, left, right;
        };
        std::vector<Band> bands;
        for (int y = 0; y < int(on.size()); ++y) {
            int left = -1, right = -1;
            for (int x = 0; x < int(on[0].size()); ++x)
                if (on[size_t(y)][size_t(x)]) {
                    if (left < 0) left = x;
                    right = x;
                }
            if (left < 0) continue;
            if (!bands.empty() && bands.back().bottom == y - 1 && bands.back().left == left &&
                bands.back().right == right)
                bands.back().bottom = y;
            else
                bands.push_back({y, y, left, right});
        }
        ASSERT_FALSE(bands.empty());
        for (const Band& b : bands) {
            const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
            const struct {
                const char* edge;
                QPoint at;
            } probes[] = {
                {"first column", {b.left, midY}},   {"left of it", {b.left - 1, midY}},
                {"last column", {b.right, midY}},   {"right of it", {b.right + 1, midY}},
                {"first row", {midX, b.top}},       {"above it", {midX, b.top - 1}},
                {"last row", {midX, b.bottom}},     {"below it", {midX, b.bottom + 1}},
                {"top left corner", {b.left, b.top}}, {"bottom right corner", {b.right, b.bottom}},
            };
            for (const auto& p : probes) {
                SCOPED_TRACE(testing::Message() << p.edge << " " << p.at.x() << "," << p.at.y() << " of the band at "
                                                << b.left << "," << b.top);
                const bool shown = p.at.y() >= 0 && p.at.y() < int(on.size()) && p.at.x() >= 0 &&
                                   p.at.x() < int(on[0].size()) && on[size_t(p.at.y())][size_t(p.at.x())];
                select(s.text, s.from, s.to);
                EXPECT_EQ(dragsFrom(p.at), shown);
            }
        }
    }
}

// A press that does not begin the runtime's drag leaves the editor no selection to drag,
// whatever keys are held; with Shift it extends the selection from its anchor.
TEST_F(Press, NoKeysHeldAtAPressBeginADragPastOLEStartDrag)
{
    const QString text = QStringLiteral("one two three");
    const struct {
        const char* what;
        Qt::KeyboardModifiers keys;
        int anchor;  // of the selection after the drag's moves; -1: none
    } cases[] = {
        {"Shift", Qt::ShiftModifier, 4},
        {"Ctrl and Shift", Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"Alt and Shift", Qt::AltModifier | Qt::ShiftModifier, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        select(text, 4, 7);
        QTextCursor middle(edit->document());
        middle.setPosition(5);
        const QRect caret = edit->cursorRect(middle);
        EXPECT_FALSE(dragsFrom({caret.x() + 2, caret.center().y()}, c.keys));
        if (c.anchor >= 0) {
            EXPECT_EQ(edit->textCursor().anchor(), c.anchor) << "Shift extends from the anchor";
        }
    }
    form->Text1.OLEDragMode = OLEDragModes::Manual;
    select(text, 4, 7);
    QTextCursor middle(edit->document());
    middle.setPosition(5);
    const QRect caret = edit->cursorRect(middle);
    EXPECT_FALSE(dragsFrom({caret.x() + 2, caret.center().y()})) << "a box of manual drags begins none";
}

// The editor's auto-scroll, running while a press selects beyond the box, ticks with a move
// that claims the left button. Once the release has gone elsewhere (a drag or a menu took
// it), the ticks select nothing more.
TEST_F(Press, TheEditorsAutoScrollSelectsNothingOnceTheButtonIsUp)
{
    form->Text1.Text = "one two three four five six seven eight nine ten";
    QTextCursor start(edit->document());
    start.setPosition(2);
    const QRect caret = edit->cursorRect(start);
    const auto a = twips({caret.x(), caret.center().y()});
    program->press(a.first, a.second);
    // Past the box's right edge, the button held: the editor selects and scrolls.
    const auto out = twips({edit->viewport()->width() + 20, caret.center().y()});
    program->move(out.first, out.second);
    ASSERT_TRUE(edit->textCursor().hasSelection());
    const int anchor = edit->textCursor().anchor();
    const int reached = edit->textCursor().position();
    // The release went elsewhere; the pointer goes on, below the end of the text.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint below = edit->viewport()->mapToGlobal(QPoint(edit->viewport()->width() - 2, edit->viewport()->height() - 2));
    QCursor::setPos(screen, below);
    ASSERT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton) << "the toolkit holds no button";
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(edit->textCursor().anchor(), anchor);
    EXPECT_EQ(edit->textCursor().position(), reached) << "a tick moved the selection with no button held";
    program->release(out.first, out.second);
}

}  // namespace
