#pragma once
// A form with its window, for the runtime's start-up and for tests that drive real widgets.
// Needs a QApplication.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "formrt/form.h"

namespace formrt::qt {

class FormWindow;

// The runtime's start-up on a running QApplication: builds the form, raises its Load,
// shows the window and runs the events until it closes. An error while the form is built
// gets the same report as one in a handler. Returns the program's exit status.
int runForm(const std::function<std::unique_ptr<Form>()>& makeForm);

// How a program's memory is handed out, set once before anything else (run does it): a
// large buffer goes back to the system as soon as it is freed. The C library would
// otherwise, after freeing one large buffer, carve the next ones up to its size out of its
// heap, where their pages stay resident once free: a 1 MiB text dropped into a text box
// left the editor's growing buffers there, half a megabyte above what it held.
void useProgramAllocator();

// The report of an unhandled error, "PROGRAM: " and `report`, on standard error and in a
// message box; returns once the box is closed, with the line it showed.
QString showReport(const String& report);

class FormHost {
public:
    explicit FormHost(std::unique_ptr<Form> form);
    ~FormHost();

    // Raises Load; false when it failed (the report has been shown).
    bool load();
    void show();

    Form& form() const { return *form_; }
    QWidget* window() const;
    QWidget* widget(const Control& control) const;
    double twipsPerPixel() const;

    bool ended() const { return form_->ended(); }
    int exitCode() const { return exitCode_; }
    const QString& report() const { return report_; }

private:
    void fail(const String& report);

    std::unique_ptr<Form> form_;
    std::unique_ptr<FormWindow> window_;
    int exitCode_ = 0;
    QString report_;
};

}  // namespace formrt::qt
