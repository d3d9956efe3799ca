// One side of the text drop benchmark (benchmarks/textdrop.py): a window that takes one
// real drop of text from another program, by XDND, and tells what it cost.
//   textdrop_target runtime|bare
// runtime: oletextdrag's form, the drop into Text2; bare: a QPlainTextEdit with Text2's
// settings and font that takes the drop with one setPlainText(mimeData()->text()).
// Once shown and at rest it prints "ready WINDOW X Y" (the top-level X window and the
// box's middle in root pixels) and waits for the drop; once the box has painted the text
// it prints "dropped MS PEAK_KIB CHARACTERS": the time from the drop event to the text
// painted, which takes in the data's transfer from the source, and the peak resident set
// above the idle one.
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QWindow>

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

// Times the first drop from its event to the box's painted text, and prints what it cost.
class DropWatch : public QObject {
public:
    DropWatch(QPlainTextEdit* box, long idle) : box_(box), idle_(idle) {}

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Drop && !timer_.isValid()) {
            timer_.start();
            // After the drop's delivery, and the toolkit's answer to the source, are done.
            QMetaObject::invokeMethod(this, [this] { done(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void done()
    {
        box_->viewport()->repaint();
        QApplication::processEvents();
        const double ms = double(timer_.nsecsElapsed()) / 1e6;
        const long peak = statusField("VmHWM:");
        std::printf("dropped %.3f %ld %lld\n", ms, peak - idle_, (long long)(box_->document()->characterCount() - 1));
        std::fflush(stdout);
        QApplication::exit(0);
    }

    QPlainTextEdit* box_;
    long idle_;
    QElapsedTimer timer_;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool runtime = argc > 1 && !std::strcmp(argv[1], "runtime");
    if (runtime) formrt::qt::useProgramAllocator();  // as the program's start-up does
    QApplication application(argc, argv);
    if (argc < 2 || (!runtime && std::strcmp(argv[1], "bare"))) {
        std::fprintf(stderr, "usage: textdrop_target runtime|bare\n");
        return 2;
    }
    std::unique_ptr<formrt::qt::FormHost> host;
    std::unique_ptr<QWidget> bareWindow;
    QWidget* window = nullptr;
    QPlainTextEdit* box = nullptr;
    if (runtime) {
        formrt::App.setTitle(formrt::runtime, "oletextdrag");
        host = std::make_unique<formrt::qt::FormHost>(std::make_unique<oletextdrag::Form1>());
        if (!host->load()) return 1;
        window = host->window();
        box = static_cast<QPlainTextEdit*>(host->widget(*host->form().find("Text2")));
    } else {
        bareWindow = std::make_unique<QWidget>();
        window = bareWindow.get();
        window->resize(312, 213);
        QFont small = window->font();  // the forms' font: it sets how much text a line holds
        small.setPointSizeF(8);
        window->setFont(small);
        box = new BareBox;
        box->setParent(window);
        box->setGeometry(136, 8, 97, 169);
        // As the program's box: made with its design's text, emptied when the form loads.
        box->setPlainText(QStringLiteral("Text2"));
        box->setPlainText({});
    }
    waitExposed(window);
    const QPoint at = box->viewport()->mapToGlobal(box->viewport()->rect().center());
    const long idle = statusField("VmRSS:");
    resetPeak();
    DropWatch watch(box, idle);
    application.installEventFilter(&watch);
    std::printf("ready %llu %d %d\n", (unsigned long long)window->winId(), at.x(), at.y());
    std::fflush(stdout);
    const int status = QApplication::exec();
    if (host && host->ended()) {
        std::fprintf(stderr, "%s\n", host->report().toLocal8Bit().constData());
        return 1;
    }
    return status;
}
