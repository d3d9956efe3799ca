#include "formrt/qt/form_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QMessageBox>
#include <QThread>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "convert.h"
#include "form_window.h"
#include "picture_qt.h"
#include "platform.h"
#include "formrt/app.h"
#include "formrt/error.h"
#include "runtime_keys.h"
#include "window_icon.h"

namespace formrt::qt {

FormHost::FormHost(std::unique_ptr<Form> form) : form_(std::move(form))
{
    installPngDecoder();
    form_->onFailure(runtime, [this](const String& report) { fail(report); });
    window_ = std::make_unique<FormWindow>(*form_);
}

FormHost::~FormHost()
{
    window_.reset();  // the widgets go before the controls that own their peers
}

bool FormHost::load() { return form_->raiseLoad(runtime); }

void FormHost::show()
{
    if (ended()) return;
    window_->show();
    showWindowIcon(*window_);
}

QWidget* FormHost::window() const { return window_.get(); }
QWidget* FormHost::widget(const Control& control) const { return window_->widgetOf(control); }
double FormHost::twipsPerPixel() const { return window_->units().twipsPerPixel(); }

void FormHost::fail(const String& report)
{
    exitCode_ = 1;
    window_->hide();
    report_ = showReport(report);
    // Before the event loop runs (a failing Load) start-up sees ended() and returns; an
    // exit asked for then would be left pending for whatever loop runs next.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode_);
}

void useProgramAllocator()
{
#if defined(__GLIBC__)
    // The C library's own default, fixed: setting it stops the threshold from following the
    // largest buffer freed so far.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

QString showReport(const String& report)
{
    // One line naming the program and the error, on standard error and in a message box;
    // then the program ends.
    const String& program = App.Title();
    const QString line = fromUtf8(program + ": " + report);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    // The box must take the mouse: a drag between programs that the failing handler ran
    // in still holds the pointer's grab and shape.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (platformGrabsPointer())  // elsewhere there is none to end, and the platform warns of each ask
        for (QWindow* w : QGuiApplication::allWindows()) w->setMouseGrabEnabled(false);
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    QMessageBox box(QMessageBox::Critical, fromUtf8(program), line, QMessageBox::Ok);
    box.winId();
    showWindowIcon(box);
    box.exec();
    return line;
}

int runForm(const std::function<std::unique_ptr<Form>()>& makeForm)
{
    std::unique_ptr<Form> form;
    try {
        form = makeForm();
    } catch (...) {
        showReport(errorReport(std::current_exception()));
        return 1;
    }
    FormHost host(std::move(form));
    if (!host.load()) return host.exitCode();
    host.show();
    const int status = QApplication::exec();
    return host.ended() ? host.exitCode() : status;
}

}  // namespace formrt::qt
