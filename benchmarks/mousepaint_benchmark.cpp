// mousepaint's two hot paths on real windows, each beside the bare Qt code that does the
// least of the same work, in one run:
// - one move with only the right button held: LoadPicture of pencil.cur, MouseIcon,
//   MousePointer, PSet and its repaint request; with the file unchanged (the picture and
//   the pointer made before are reused) and with a file that changes at every move (a new
//   picture and a new system cursor each time); against a handler that only paints a point
//   into an image.
// - a left stroke, MouseDown then MouseUp with its Line, against a widget that sets the
//   same pointers and paints the same line.
// Run it on a real X server (benchmarks/run-on-xvfb): on the offscreen platform no system
// cursor is ever made.
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "form1.h"
#include "formrt/app.h"
#include "formrt/qt/form_host.h"
#include "runtime_keys.h"

namespace {

using Bytes = std::vector<char>;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void waitExposed(QWidget* w)
{
    w->show();
    while (!w->windowHandle() || !w->windowHandle()->isExposed()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Points along the client area, visited in turn; each iteration moves to the next.
QPoint pathPoint(std::int64_t i) { return {10 + int(i % 64) * 4, 40 + int(i % 3) * 30}; }

// Lets the window repaint what was asked, outside the measured time, so the repaint
// requests of the measured moves never pile up.
void repaintBetween(benchmark::State& state, std::int64_t i)
{
    if (i % 64 != 63) return;
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
}

// mousepaint in its folder, which holds a copy of pencil.cur.
struct Mousepaint {
    QTemporaryDir folder;
    std::string pencil = QDir(folder.path()).filePath("pencil.cur").toStdString();
    std::unique_ptr<formrt::qt::FormHost> host;

    Mousepaint()
    {
        writeFile(pencil, readFile(PENCIL));
        formrt::App.setPath(formrt::runtime, folder.path().toStdString());
        formrt::App.setTitle(formrt::runtime, "mousepaint");
        host = std::make_unique<formrt::qt::FormHost>(std::make_unique<mousepaint::Form1>());
        host->load();
        waitExposed(host->window());
    }
    QWidget* window() const { return host->window(); }
    bool ok(benchmark::State& state) const
    {
        if (host->ended()) state.SkipWithError(host->report().toStdString().c_str());
        return !host->ended();
    }
};

void RightMove_UnchangedPencil(benchmark::State& state)
{
    Mousepaint p;
    send(p.window(), QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(p.window(), QEvent::MouseMove, pathPoint(i), Qt::NoButton, Qt::RightButton);
        repaintBetween(state, i++);
    }
    send(p.window(), QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    p.ok(state);
}
BENCHMARK(RightMove_UnchangedPencil)->Unit(benchmark::kMicrosecond);

void RightMove_ChangedPencil(benchmark::State& state)
{
    Mousepaint p;
    Bytes pencil = readFile(p.pencil);
    const std::size_t pixel = 22 + 40 + 4 * 40;  // a byte of the image's pixels
    send(p.window(), QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    std::int64_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pencil[pixel] = char(i % 251);  // never the same bytes twice in a row
        writeFile(p.pencil, pencil);
        state.ResumeTiming();
        send(p.window(), QEvent::MouseMove, pathPoint(i), Qt::NoButton, Qt::RightButton);
        repaintBetween(state, i++);
    }
    send(p.window(), QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    p.ok(state);
}
BENCHMARK(RightMove_ChangedPencil)->Unit(benchmark::kMicrosecond);

// The baselines: a window of the same size whose handlers do only the drawing and the
// pointer changes, in Qt's own terms.
class BareCanvas : public QWidget {
public:
    BareCanvas() : image(312, 213, QImage::Format_RGB32)
    {
        resize(312, 213);
        image.fill(Qt::white);
    }
    QImage image;
    QPoint start;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        setCursor(Qt::CrossCursor);
        if (e->button() == Qt::LeftButton) start = e->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() != Qt::RightButton) return;
        QPainter(&image).drawPoint(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        unsetCursor();
        if (e->button() != Qt::LeftButton) return;
        const QPoint end = e->position().toPoint();
        QPainter(&image).drawLine(start, end);
        update(QRect(start, end).normalized());
    }
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.drawImage(e->rect(), image, e->rect());
    }
};

void RightMove_BareQtPoint(benchmark::State& state)
{
    BareCanvas w;
    waitExposed(&w);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(&w, QEvent::MouseMove, pathPoint(i), Qt::NoButton, Qt::RightButton);
        repaintBetween(state, i++);
    }
}
BENCHMARK(RightMove_BareQtPoint)->Unit(benchmark::kMicrosecond);

void LeftStroke(benchmark::State& state)
{
    Mousepaint p;
    std::int64_t i = 0;
    for (auto _ : state) {
        send(p.window(), QEvent::MouseButtonPress, pathPoint(i), Qt::LeftButton, Qt::LeftButton);
        send(p.window(), QEvent::MouseButtonRelease, pathPoint(i + 17), Qt::LeftButton, Qt::NoButton);
        repaintBetween(state, i++);
    }
    p.ok(state);
}
BENCHMARK(LeftStroke)->Unit(benchmark::kMicrosecond);

void LeftStroke_BareQt(benchmark::State& state)
{
    BareCanvas w;
    waitExposed(&w);
    std::int64_t i = 0;
    for (auto _ : state) {
        send(&w, QEvent::MouseButtonPress, pathPoint(i), Qt::LeftButton, Qt::LeftButton);
        send(&w, QEvent::MouseButtonRelease, pathPoint(i + 17), Qt::LeftButton, Qt::NoButton);
        repaintBetween(state, i++);
    }
}
BENCHMARK(LeftStroke_BareQt)->Unit(benchmark::kMicrosecond);

// The console's table, then the ratios the targets are given in, from the same run (the
// median when repeated), by real time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")) continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        ratio("unchanged-file move, times cheaper than the changed-file move (target >= 20)",
              "RightMove_ChangedPencil", "RightMove_UnchangedPencil");
        ratio("unchanged-file move / bare Qt point (target <= 10)", "RightMove_UnchangedPencil",
              "RightMove_BareQtPoint");
        ratio("left stroke / bare Qt stroke (target <= 1.5)", "LeftStroke", "LeftStroke_BareQt");
    }

private:
    void ratio(const char* what, const std::string& a, const std::string& b)
    {
        if (!times_.count(a) || !times_.count(b)) return;
        GetOutputStream() << what << ": " << std::fixed << std::setprecision(1) << times_[a] / times_[b] << "\n";
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
