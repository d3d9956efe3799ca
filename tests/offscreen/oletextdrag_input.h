#pragma once
// Typing, selecting, dragging and dropping on the text boxes of a form, offscreen: keys as
// key events with their text, the mouse through the program's own input, and drops from
// other programs as the drop events the window system would deliver to the window.
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QWindow>

#include "program.h"

namespace offscreen {

inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        const int key = c == u'\n' ? Qt::Key_Return : 0;
        const QString typed = c == u'\n' ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(w, &release);
    }
}

inline void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(w, &release);
}

class TextBoxes {
public:
    explicit TextBoxes(Program& program) : program_(program) {}

    QPlainTextEdit* edit(const std::string& name)
    {
        return qobject_cast<QPlainTextEdit*>(program_.widget(name));
    }

    // Twips of the client area at the middle of the character at `position` of the box.
    std::pair<double, double> at(const std::string& name, int position)
    {
        QPlainTextEdit* e = edit(name);
        QTextCursor c(e->document());
        c.setPosition(position);
        const QRect caret = e->cursorRect(c);
        const QPoint p = e->viewport()->mapTo(program_.window(), QPoint(caret.x() + 1, caret.center().y()));
        const double tpp = program_.host().twipsPerPixel();
        return {p.x() * tpp, p.y() * tpp};
    }

    // Selects characters [from, to) with the mouse.
    void select(const std::string& name, int from, int to)
    {
        const auto a = at(name, from), b = at(name, to);
        const double tpp = program_.host().twipsPerPixel();
        program_.drag({a, {b.first - 2 * tpp, b.second}});
    }

    // Presses on the selection and moves the mouse far enough to drag it.
    QDrag* dragFrom(const std::string& name, int position)
    {
        const auto a = at(name, position);
        const double step = (QApplication::startDragDistance() + 2) * program_.host().twipsPerPixel();
        program_.press(a.first, a.second);
        program_.move(a.first + step / 2, a.second);
        program_.move(a.first + step, a.second);
        QCoreApplication::sendPostedEvents();  // the drag begins once the move is handled
        // The desktop's drag returns at once offscreen; its object lives until deleted later.
        const auto drags = edit(name)->findChildren<QDrag*>();
        program_.release(a.first + step, a.second);
        return drags.isEmpty() ? nullptr : drags.last();
    }

private:
    Program& program_;
};

// A drag from another program entering the window, moving to a point and dropping there.
struct DropAnswer {
    bool accepted = false;   // the drag over the point was accepted
    bool dropped = false;    // the drop was taken
    Qt::DropAction action = Qt::IgnoreAction;  // what the drop reports to the source
};

inline DropAnswer dropOn(Program& program, std::pair<double, double> twips, const QMimeData& data,
                         Qt::MouseButtons buttons = Qt::LeftButton,
                         Qt::KeyboardModifiers keys = Qt::NoModifier,
                         Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    QWindow* window = program.window()->windowHandle();
    const double tpp = program.host().twipsPerPixel();
    const QPoint at(int(twips.first / tpp), int(twips.second / tpp));
    DropAnswer answer;
    QDragEnterEvent enter(at, actions, &data, buttons, keys);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, actions, &data, buttons, keys);
    QApplication::sendEvent(window, &move);
    answer.accepted = move.isAccepted();
    if (!answer.accepted) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return answer;
    }
    QDropEvent drop(at, actions, &data, buttons, keys);
    QApplication::sendEvent(window, &drop);
    answer.dropped = drop.isAccepted();
    answer.action = answer.dropped ? drop.dropAction() : Qt::IgnoreAction;
    return answer;
}

inline std::unique_ptr<QMimeData> textData(const QString& text)
{
    auto m = std::make_unique<QMimeData>();
    m->setText(text);
    return m;
}

}  // namespace offscreen
