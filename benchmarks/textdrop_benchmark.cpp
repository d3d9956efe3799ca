// A drop of text into oletextdrag's Text2 beside a bare QPlainTextEdit that takes the same
// drop with one setPlainText, at 1 KiB, 1 MiB, 10 MiB and 50 MiB, in one run:
// - time: from the drop event to the box having painted the text (a synchronous repaint,
//   then the events the drop left behind);
// - peak memory above the idle program: each side in a process of its own (this program
//   started again with --drop-memory=SIDE:BYTES), so neither inherits the other's heap; a
//   drop into a fresh window, as a user's first drop is. The dropped bytes are made before
//   the idle reading, as the other program holds them before the drop.
// Run it on a real X server (benchmarks/run-on-xvfb BUILD textdrop_benchmark).
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "formrt/app.h"
#include "formrt/qt/form_host.h"
#include "formrt/textbox.h"

#include "../oletextdrag/form1.h"
#include "runtime_keys.h"

namespace {

const char* self = nullptr;  // this program, started again for each memory reading

// Lines of words, `bytes` long, the same for every run.
QByteArray textOf(qsizetype bytes)
{
    static const char line[] = "drag and drop moves text between windows, one line at a time 0123456789\n";
    QByteArray text;
    text.reserve(bytes);
    while (text.size() + qsizetype(sizeof line - 1) <= bytes) text.append(line, sizeof line - 1);
    text.append(line, bytes - text.size());
    return text;
}

// In KiB, from the kernel's account of this process.
long statusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 20, '\n');
    }
    return value;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void waitExposed(QWidget* w)
{
    w->show();
    while (!w->windowHandle() || !w->windowHandle()->isExposed()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

// A drop as the toolkit delivers one from another program: the box's viewport is the
// widget under the pointer that takes drops; enter and move come first.
void drop(QPlainTextEdit* box, QMimeData* data)
{
    QWidget* at = box->viewport();
    const QPointF point(20, 20);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point.toPoint(), actions, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(at, &enter);
    QDragMoveEvent move(point.toPoint(), actions, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(at, &move);
    QDropEvent dropped(point, actions, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(at, &dropped);
    // Shown: the box paints what it now holds, and what the drop posted is done.
    at->repaint();
    QApplication::processEvents();
}

// The two sides: a box that takes a drop, and how to empty it again.
class Side {
public:
    virtual ~Side() = default;
    virtual QPlainTextEdit* box() const = 0;
    virtual void empty() = 0;
    virtual const char* failure() const { return nullptr; }
};

class RuntimeSide : public Side {
public:
    RuntimeSide()
    {
        formrt::App.setTitle(formrt::runtime, "oletextdrag");
        host_ = std::make_unique<formrt::qt::FormHost>(std::make_unique<oletextdrag::Form1>());
        host_->load();
        waitExposed(host_->window());
        text2_ = dynamic_cast<formrt::TextBox*>(host_->form().find("Text2"));
    }
    QPlainTextEdit* box() const override { return static_cast<QPlainTextEdit*>(host_->widget(*text2_)); }
    void empty() override { text2_->Text = formrt::String(); }
    const char* failure() const override
    {
        if (!host_->ended()) return nullptr;
        report_ = host_->report().toStdString();
        return report_.c_str();
    }

private:
    std::unique_ptr<formrt::qt::FormHost> host_;
    formrt::TextBox* text2_ = nullptr;
    mutable std::string report_;
};

// The bare box: the same editor settings as Text2, and a drop that sets the text.
class BareBox : public QPlainTextEdit {
public:
    BareBox()
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        setPlainText(e->mimeData()->text());
        e->acceptProposedAction();
    }
};

class BareSide : public Side {
public:
    BareSide()
    {
        window_.resize(312, 213);
        QFont small = window_.font();  // the forms' font: it sets how much text a line holds
        small.setPointSizeF(8);
        window_.setFont(small);
        box_ = new BareBox;
        box_->setParent(&window_);
        box_->setGeometry(136, 8, 97, 169);
        // As the program's box: made with its design's text, emptied when the form loads.
        box_->setPlainText(QStringLiteral("Text2"));
        box_->setPlainText({});
        waitExposed(&window_);
    }
    QPlainTextEdit* box() const override { return box_; }
    void empty() override { box_->setPlainText({}); }

private:
    QWidget window_;
    BareBox* box_ = nullptr;
};

std::unique_ptr<Side> makeSide(bool runtime)
{
    if (runtime) return std::make_unique<RuntimeSide>();
    return std::make_unique<BareSide>();
}

// --drop-memory=SIDE:BYTES: one drop into a fresh window; prints the peak above idle, KiB.
int dropMemory(const char* what)
{
    const char* colon = std::strchr(what, ':');
    if (!colon) return 2;
    const bool runtime = std::string(what, colon) == "runtime";
    const QByteArray text = textOf(std::atoll(colon + 1));
    std::unique_ptr<Side> side = makeSide(runtime);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text);  // shares the bytes
    QApplication::processEvents();
    const long idle = statusField("VmRSS:");
    resetPeak();
    drop(side->box(), data);
    const long peak = statusField("VmHWM:");
    if (side->failure() || side->box()->document()->characterCount() - 1 != text.size()) return 1;
    std::printf("%ld\n", peak - idle);
    delete data;
    return 0;
}

double peakAboveIdleMiB(bool runtime, qsizetype bytes, std::string& error)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self),
                {QStringLiteral("--drop-memory=%1:%2").arg(runtime ? "runtime" : "bare").arg(bytes)});
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        error = "the memory reading failed";
        return 0;
    }
    return child.readAllStandardOutput().trimmed().toDouble() / 1024;
}

void TextDrop(benchmark::State& state, bool runtime)
{
    const qsizetype bytes = state.range(0);
    const QByteArray text = textOf(bytes);
    std::unique_ptr<Side> side = makeSide(runtime);
    QPlainTextEdit* box = side->box();
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("text/plain;charset=utf-8"), text);
        state.ResumeTiming();

        drop(box, data.get());

        state.PauseTiming();
        if (const char* failure = side->failure()) {
            state.SkipWithError(failure);
            break;
        }
        if (box->document()->characterCount() - 1 != bytes) {
            state.SkipWithError("the box does not hold the dropped text");
            break;
        }
        side->empty();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    std::string error;
    state.counters["peak_above_idle_MiB"] = peakAboveIdleMiB(runtime, bytes, error);
    state.counters["text_MiB"] = double(bytes) / (1 << 20);
    if (!error.empty()) state.SkipWithError(error.c_str());
}

void TextDrop_Runtime(benchmark::State& state) { TextDrop(state, true); }
void TextDrop_BareQt(benchmark::State& state) { TextDrop(state, false); }

double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    self = argv[0];
    for (int i = 1; i < argc; ++i)
        if (!std::strncmp(argv[i], "--drop-memory=", 14)) return dropMemory(argv[i] + 14);

    // Iterations so that each repetition takes about the same time.
    const std::pair<qsizetype, int> sizes[] = {{1 << 10, 200}, {1 << 20, 10}, {10 << 20, 2}, {50 << 20, 1}};
    for (auto [bytes, iterations] : sizes)
        for (auto [f, name] : {std::pair{&TextDrop_Runtime, "TextDrop_Runtime"}, std::pair{&TextDrop_BareQt, "TextDrop_BareQt"}})
            benchmark::RegisterBenchmark(name, f)
                ->Arg(bytes)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(iterations)
                ->ComputeStatistics("min", minOf)
                ->ComputeStatistics("max", maxOf);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
