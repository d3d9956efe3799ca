/*
 * Runs a form in a real host and feeds it mouse events made from twips, so tests can act as a user
 * would. Presses, moves, releases and drags all pass through send(), which keeps the held buttons
 * and the receiving widget from one event to the next; a press therefore needs its release before
 * the next gesture. The start helpers expect a load to fail and read its report through
 * MessageBoxes, which closes message boxes from a timer while the load is still running.
 */
#include "program.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <stdexcept>

#include "formrt/app.h"
#include "runtime_keys.h"

namespace offscreen {

// The comma expression sets the path and title on App before host_ is built from the form. App is
// shared, so the Program constructed last decides both.
Program::Program(std::unique_ptr<formrt::Form> form, const std::string& folder, const std::string& title)
    : host_((formrt::App.setPath(formrt::runtime, folder), formrt::App.setTitle(formrt::runtime, title), std::move(form)))
{
}

void Program::loadAndShow()
{
    // A failed load leaves the window unshown; pending events are handled either way.
    if (host_.load()) host_.show();
    QApplication::processEvents();
}

formrt::Control& Program::control(const std::string& name, std::optional<formrt::Integer> index)
{
    formrt::Control* c = form().find(name, index);
    // Throwing here lets callers use the reference without a null check.
    if (!c) throw std::runtime_error("no control " + name);
    return *c;
}

QWidget* Program::widget(const std::string& name, std::optional<formrt::Integer> index)
{
    return host_.widget(control(name, index));
}

std::pair<double, double> Program::centreOf(const std::string& name, std::optional<formrt::Integer> index)
{
    // A control at 150, 150 of 1500 by 600 gives 900, 450, in the twips press() takes.
    const formrt::Control& c = control(name, index);
    return {c.Left + c.Width / 2, c.Top + c.Height / 2};
}

void Program::send(QEvent::Type type, double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
    const double tpp = host_.twipsPerPixel();
    const QPointF inWindow(x / tpp, y / tpp);
    if (throughWindow_) {
        const QPointF global = window()->mapToGlobal(inWindow);
        // Updated before the event is built: Qt's buttons() includes the button on its press and
        // no longer on its release.
        if (type == QEvent::MouseButtonPress) held_ |= button;
        if (type == QEvent::MouseButtonRelease) held_ &= ~button;
        QMouseEvent event(type, inWindow, inWindow, global, button, held_, keys);
        QApplication::sendEvent(window()->windowHandle(), &event);
        return;
    }
    // Looked up only when no widget holds the mouse, so a drag that leaves the pressed widget
    // still goes to it. A widget deleted meanwhile clears the QPointer, and the next event looks
    // again.
    if (!grabber_) {
        QWidget* under = window()->childAt(inWindow.toPoint());
        grabber_ = under ? under : window();
    }
    QWidget* receiver = grabber_;
    // Goes negative when the pointer is left of or above the receiver.
    const QPointF local = receiver->mapFrom(window(), inWindow);
    const QPointF global = window()->mapToGlobal(inWindow);
    if (type == QEvent::MouseButtonPress) held_ |= button;
    if (type == QEvent::MouseButtonRelease) held_ &= ~button;
    QMouseEvent event(type, local, local, global, button, held_, keys);
    QApplication::sendEvent(receiver, &event);
    // A move with no button down ends here too, so the next one finds its widget afresh.
    if (held_ == Qt::NoButton) grabber_ = nullptr;
}

void Program::press(double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
    send(QEvent::MouseButtonPress, x, y, button, keys);
}

void Program::move(double x, double y, Qt::KeyboardModifiers keys)
{
    send(QEvent::MouseMove, x, y, Qt::NoButton, keys);
}

void Program::release(double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
    send(QEvent::MouseButtonRelease, x, y, button, keys);
}

// The path needs at least one point. The last gets both a move and the release; a single point
// gets a press and a release with no move between.
void Program::drag(std::initializer_list<std::pair<double, double>> path, Qt::MouseButton button,
                   Qt::KeyboardModifiers keys)
{
    auto it = path.begin();
    press(it->first, it->second, button, keys);
    for (++it; it != path.end(); ++it) move(it->first, it->second, keys);
    release((path.end() - 1)->first, (path.end() - 1)->second, button, keys);
}

namespace {

std::unique_ptr<Program> startAndExpectReport(std::unique_ptr<formrt::Form> form, const std::string& title,
                                              const std::string& folder, const std::string& file,
                                              const std::string& problem)
{
    // Must exist before the load, or nothing would close the box the load opens.
    MessageBoxes boxes;
    auto program = std::make_unique<Program>(std::move(form), folder, title);
    program->loadAndShow();
    EXPECT_TRUE(program->host().ended());
    EXPECT_NE(program->host().exitCode(), 0);
    EXPECT_FALSE(program->window()->isVisible());
    EXPECT_EQ(boxes.shown().size(), 1u);
    // EXPECT_EQ does not stop the test, so the first box is read only if there is one.
    if (!boxes.shown().empty()) {
        const QString text = boxes.shown()[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromStdString(title + ": "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(file))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(problem))) << text.toStdString();
        EXPECT_EQ(program->host().report(), text);
    }
    return program;
}

}  // namespace

std::unique_ptr<Program> startWithoutFiles(std::unique_ptr<formrt::Form> form, const std::string& title,
                                           const std::string& file)
{
    // Removed when this function returns: App's path then names a folder that is gone, so the
    // returned Program cannot load files from it.
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    return startAndExpectReport(std::move(form), title, folder.path().toStdString(), file, "not found");
}

std::unique_ptr<Program> startWithBadFile(std::unique_ptr<formrt::Form> form, const std::string& title,
                                          const std::string& folder, const std::string& file,
                                          const std::string& problem)
{
    return startAndExpectReport(std::move(form), title, folder, file, problem);
}

MessageBoxes::MessageBoxes()
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The timer also fires inside a modal box's own event loop. The callback uses `this`, so
    // watcher_ owns the timer and ends it with this object.
    QObject::connect(timer, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Null when no modal widget is active or it is not a QMessageBox; other dialogs stay open.
        if (!box) return;
        ShownBox seen{box->windowTitle(), box->text(), box->icon(), {}};
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        // Kept before the box closes, so the entry is there once the code that opened it goes on.
        shown_.push_back(seen);
        box->done(QMessageBox::Ok);
    });
    timer->start();
    watcher_.reset(timer);
}

MessageBoxes::~MessageBoxes() = default;

}  // namespace offscreen
