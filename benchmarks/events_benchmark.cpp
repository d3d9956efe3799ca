// The event paths every program runs, on real windows, each beside bare Qt code that does
// the same work in its own terms, in one run:
// - a mouse event from the toolkit through the runtime to a program's handler: a move over
//   mousepaint with no button held (its handler looks at the button and returns), and a
//   press on cornernote (its handler reads the window's outer size and compares);
// - one move of an in-window drag: dragbutton's button dragged over the form (hit test,
//   the form's DragOver, which hides the button by name, the drag pointer kept), and
//   dayroster's list dragged across the roster's slots (hit test among eleven controls,
//   leaving one and entering the next).
// Run it on a real X server (benchmarks/run-on-xvfb BUILD events_benchmark).
#include <QApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "formrt/app.h"
#include "formrt/qt/form_host.h"

// The forms of the programs measured; each lives in its own namespace.
#include "../cornernote/form1.h"
#include "../dayroster/form1.h"
#include "../dragbutton/form1.h"
#include "../mousepaint/form1.h"
#include "runtime_keys.h"

namespace {

void waitExposed(QWidget* w)
{
    w->show();
    while (!w->windowHandle() || !w->windowHandle()->isExposed()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(at), QPointF(at), w->mapToGlobal(QPointF(at)), button, held, keys);
    QApplication::sendEvent(w, &e);
}

// Lets the window do what was asked of it, outside the measured time.
void settleBetween(benchmark::State& state, std::int64_t i)
{
    if (i % 64 != 63) return;
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
}

// A program's form on a real window, started from the folder its pictures are in.
template <class F>
struct Program {
    std::unique_ptr<formrt::qt::FormHost> host;
    explicit Program(const char* name, const char* folder)
    {
        formrt::App.setPath(formrt::runtime, folder);
        formrt::App.setTitle(formrt::runtime, name);
        host = std::make_unique<formrt::qt::FormHost>(std::make_unique<F>());
        host->load();
        waitExposed(host->window());
    }
    QWidget* window() const { return host->window(); }
    QWidget* widget(const char* control) const { return host->widget(*host->form().find(control)); }
    void check(benchmark::State& state) const
    {
        if (host->ended()) state.SkipWithError(host->report().toStdString().c_str());
    }
};

// The default form's client area, 312 x 213 pixels: points visited in turn.
QPoint formPoint(std::int64_t i) { return {8 + int(i % 72) * 4, 20 + int(i % 5) * 40}; }

// -- a mouse event to a handler ---------------------------------------------------------

void MouseMove_Runtime(benchmark::State& state)
{
    Program<mousepaint::Form1> p("mousepaint", MOUSEPAINT_DIR);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(p.window(), QEvent::MouseMove, formPoint(i), Qt::NoButton, Qt::NoButton);
        settleBetween(state, i++);
    }
    p.check(state);
}

// The bare handler does what mousepaint's does: it looks at the buttons.
class BareMoveWindow : public QWidget {
public:
    BareMoveWindow()
    {
        resize(312, 213);
        setMouseTracking(true);
    }
    int drawn = 0;

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() != Qt::RightButton) return;
        ++drawn;
    }
};

void MouseMove_BareQt(benchmark::State& state)
{
    BareMoveWindow w;
    waitExposed(&w);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(&w, QEvent::MouseMove, formPoint(i), Qt::NoButton, Qt::NoButton);
        settleBetween(state, i++);
    }
    benchmark::DoNotOptimize(w.drawn);
}

void MousePress_Runtime(benchmark::State& state)
{
    Program<cornernote::Form1> p("cornernote", CORNERNOTE_DIR);
    std::int64_t i = 0;
    for (auto _ : state) {
        // Away from the corner, so no message box opens.
        const QPoint at = formPoint(i) + QPoint(40, 40);
        send(p.window(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(p.window(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        settleBetween(state, i++);
    }
    p.check(state);
}

// The bare handler reads the window's outer size and makes cornernote's comparisons.
class BarePressWindow : public QWidget {
public:
    BarePressWindow()
    {
        resize(312, 213);
        setMouseTracking(true);
    }
    int shown = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const QRect outer = frameGeometry();
        const bool inCorner = e->position().x() < outer.width() / 10.0 && e->position().y() < outer.height() / 10.0;
        const bool keys = e->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier);
        if (inCorner && e->button() == Qt::RightButton && keys) ++shown;
    }
    void mouseReleaseEvent(QMouseEvent*) override {}
};

void MousePress_BareQt(benchmark::State& state)
{
    BarePressWindow w;
    waitExposed(&w);
    std::int64_t i = 0;
    for (auto _ : state) {
        const QPoint at = formPoint(i) + QPoint(40, 40);
        send(&w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(&w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        settleBetween(state, i++);
    }
    benchmark::DoNotOptimize(w.shown);
}

// -- one move of an in-window drag -----------------------------------------------------

// A bare window that drags a child itself: it keeps the mouse and the pointer for the
// drag, finds the child under each move, and hides the dragged one as dragbutton does.
class BareDragWindow : public QWidget {
public:
    BareDragWindow()
    {
        resize(312, 213);
        setMouseTracking(true);
    }
    // Hides the dragged widget at each move, as dragbutton's DragOver does.
    void begin(QWidget* dragged, bool hides)
    {
        dragged_ = dragged;
        hides_ = hides;
        QApplication::setOverrideCursor(QCursor(Qt::DragMoveCursor));
        grabMouse();
    }
    void end()
    {
        releaseMouse();
        QApplication::restoreOverrideCursor();
        dragged_ = nullptr;
    }
    QWidget* over = nullptr;
    int changes = 0;

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!dragged_) return;
        QWidget* under = childAt(e->position().toPoint());
        if (under != over) ++changes, over = under;
        if (hides_) dragged_->setVisible(false);
    }

private:
    QWidget* dragged_ = nullptr;
    bool hides_ = false;
};

void DragMove_Runtime_Button(benchmark::State& state)
{
    Program<dragbutton::Form1> p("dragbutton", DRAGBUTTON_DIR);
    QWidget* button = p.widget("Command1");
    send(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(p.window(), QEvent::MouseMove, formPoint(i), Qt::NoButton, Qt::LeftButton);
        settleBetween(state, i++);
    }
    if (!p.host->form().dragSource()) state.SkipWithError("no drag was running");
    send(p.window(), QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    p.check(state);
}

void DragMove_BareQt_Button(benchmark::State& state)
{
    BareDragWindow w;
    auto* button = new QPushButton(QString::fromUtf8("Тащи"), &w);
    button->setGeometry(64, 64, 89, 49);
    waitExposed(&w);
    w.begin(button, true);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(&w, QEvent::MouseMove, formPoint(i), Qt::NoButton, Qt::LeftButton);
        settleBetween(state, i++);
    }
    w.end();
    benchmark::DoNotOptimize(w.changes);
}

// Down the five slots of the roster and back, across their borders.
QPoint rosterPoint(std::int64_t i)
{
    const int step = int(i % 40);
    const int y = 12 + (step < 20 ? step : 39 - step) * 6;
    return {160, y};
}

void DragMove_Runtime_Roster(benchmark::State& state)
{
    Program<dayroster::Form1> p("dayroster", DAYROSTER_DIR);
    auto* list = static_cast<QListWidget*>(p.widget("List1"));
    const QRect item = list->visualItemRect(list->item(2));
    send(list->viewport(), QEvent::MouseButtonPress, item.center(), Qt::LeftButton, Qt::LeftButton);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(p.window(), QEvent::MouseMove, rosterPoint(i), Qt::NoButton, Qt::LeftButton);
        settleBetween(state, i++);
    }
    if (!p.host->form().dragSource()) state.SkipWithError("no drag was running");
    send(p.window(), QEvent::MouseButtonRelease, {5, 200}, Qt::LeftButton, Qt::NoButton);
    p.check(state);
}

void DragMove_BareQt_Roster(benchmark::State& state)
{
    BareDragWindow w;
    auto* list = new QListWidget(&w);
    list->setGeometry(216, 8, 81, 69);
    for (const char* name : {"Балбес", "Бывалый", "Трус"}) list->addItem(QString::fromUtf8(name));
    for (int i = 0; i < 5; ++i) {
        const int top = 8 + 25 * i;
        (new QLabel(QStringLiteral("day"), &w))->setGeometry(16, top, 81, 25);
        auto* slot = new QLabel(&w);
        slot->setFrameStyle(QFrame::Box | QFrame::Plain);
        slot->setGeometry(120, top, 81, 25);
    }
    waitExposed(&w);
    w.begin(list, false);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(&w, QEvent::MouseMove, rosterPoint(i), Qt::NoButton, Qt::LeftButton);
        settleBetween(state, i++);
    }
    w.end();
    benchmark::DoNotOptimize(w.changes);
}

// The runtime's case and its baseline side by side, by wall-clock time.
void sideBySide(void (*runtime)(benchmark::State&), const char* runtimeName, void (*bare)(benchmark::State&),
          const char* bareName)
{
    for (auto [f, name] : {std::pair{runtime, runtimeName}, std::pair{bare, bareName}})
        benchmark::RegisterBenchmark(name, f)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    sideBySide(MouseMove_Runtime, "MouseMove_Runtime", MouseMove_BareQt, "MouseMove_BareQt");
    sideBySide(MousePress_Runtime, "MousePress_Runtime", MousePress_BareQt, "MousePress_BareQt");
    sideBySide(DragMove_Runtime_Button, "DragMove_Runtime_Button", DragMove_BareQt_Button, "DragMove_BareQt_Button");
    sideBySide(DragMove_Runtime_Roster, "DragMove_Runtime_Roster", DragMove_BareQt_Roster, "DragMove_BareQt_Roster");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
