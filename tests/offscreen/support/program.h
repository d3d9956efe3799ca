#pragma once
// A program's form on real widgets, offscreen, driven with mouse events sent to the
// widget under the pointer as the window system would send them (the pressed widget keeps
// the mouse until the last button is up).
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "formrt/form.h"
#include "formrt/qt/form_host.h"

namespace offscreen {

class Program {
public:
    // Runs with App.Path set to `folder`, where the program's files lie.
    Program(std::unique_ptr<formrt::Form> form, const std::string& folder, const std::string& title);
    template <class F>
    static std::unique_ptr<Program> start(const std::string& folder, const std::string& title)
    {
        auto p = std::make_unique<Program>(std::make_unique<F>(), folder, title);
        p->loadAndShow();
        return p;
    }
    void loadAndShow();

    formrt::qt::FormHost& host() { return host_; }
    formrt::Form& form() { return host_.form(); }
    QWidget* window() const { return host_.window(); }
    formrt::Control& control(const std::string& name, std::optional<formrt::Integer> index = {});
    QWidget* widget(const std::string& name, std::optional<formrt::Integer> index = {});

    // Pointer input at twips of the client area.
    void press(double x, double y, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers keys = Qt::NoModifier);
    void move(double x, double y, Qt::KeyboardModifiers keys = Qt::NoModifier);
    void release(double x, double y, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers keys = Qt::NoModifier);
    // From now on input goes to the window as the platform hands it over, positions between
    // pixels too (a Wayland pointer's): the toolkit picks the widget under it and hands it
    // the position rounded to whole pixels, as it does for real input.
    void sendThroughWindow() { throughWindow_ = true; }
    // Press at one point, move through the others, release at the last.
    void drag(std::initializer_list<std::pair<double, double>> path,
              Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = Qt::NoModifier);
    // The centre of a control in twips of the client area.
    std::pair<double, double> centreOf(const std::string& name, std::optional<formrt::Integer> index = {});

private:
    void send(QEvent::Type type, double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers keys);

    formrt::qt::FormHost host_;
    QPointer<QWidget> grabber_;
    Qt::MouseButtons held_;
    bool throughWindow_ = false;
};

// Starts a program from an empty folder, where its picture files are not, and checks the
// runtime's report of the failed Load: one message box naming the program and `file`, the
// same line kept by the host, the window never shown, a non-zero exit status.
std::unique_ptr<Program> startWithoutFiles(std::unique_ptr<formrt::Form> form, const std::string& title,
                                           const std::string& file);
// The same, from `folder`, where `file` is there but bad; the report must also say `problem`.
std::unique_ptr<Program> startWithBadFile(std::unique_ptr<formrt::Form> form, const std::string& title,
                                          const std::string& folder, const std::string& file,
                                          const std::string& problem);

// Closes each message box the program opens, keeping what it showed.
struct ShownBox {
    QString title, text;
    QMessageBox::Icon icon;
    QStringList buttons;
};
class MessageBoxes {
public:
    MessageBoxes();
    ~MessageBoxes();
    const std::vector<ShownBox>& shown() const { return shown_; }

private:
    std::vector<ShownBox> shown_;
    std::unique_ptr<QObject> watcher_;
};

}  // namespace offscreen
