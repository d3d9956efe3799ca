#include "formrt/qt/form_host.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

#include "form_window.h"
#include "picture_qt.h"
#include "formrt/app.h"
#include "runtime_keys.h"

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
    if (!ended()) window_->show();
}

QWidget* FormHost::window() const { return window_.get(); }
QWidget* FormHost::widget(const Control& control) const { return window_->widgetOf(control); }
double FormHost::twipsPerPixel() const { return window_->units().twipsPerPixel(); }

void FormHost::fail(const String& report)
{
    // The report of an unhandled error: one line naming the program and the error, on
    // standard error and in a message box; then the program ends.
    const String& program = App.Title();
    report_ = QString::fromStdString(program + ": " + report);
    std::fprintf(stderr, "%s\n", report_.toLocal8Bit().constData());
    std::fflush(stderr);
    exitCode_ = 1;
    window_->hide();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(program), report_, QMessageBox::Ok);
    box.exec();
    // Before the event loop runs (a failing Load) start-up sees ended() and returns; an
    // exit asked for then would be left pending for whatever loop runs next.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode_);
}

}  // namespace formrt::qt
