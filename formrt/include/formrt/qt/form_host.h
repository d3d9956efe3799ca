#pragma once
// A form with its window, for the runtime's start-up and for tests that drive real widgets.
// Needs a QApplication.
#include <QString>
#include <QWidget>
#include <memory>

#include "formrt/form.h"

namespace formrt::qt {

class FormWindow;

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
