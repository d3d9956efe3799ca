/*
 * Stateless conversions that test flags one by one, so a flag without a counterpart is dropped
 * silently: a link action alone becomes effect 0.
 */
#include "convert.h"

#include "formrt/dataobject.h"
#include "formrt/form.h"

namespace formrt::qt {

// The size is passed so that a NUL inside the text does not end it early.
QString fromUtf8(const String& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

String toUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return String(bytes.constData(), size_t(bytes.size()));
}

Integer buttonMask(Qt::MouseButtons b)
{
    return Integer((b & Qt::LeftButton ? Buttons::Left : 0) | (b & Qt::RightButton ? Buttons::Right : 0) |
                   (b & Qt::MiddleButton ? Buttons::Middle : 0));
}

Integer shiftMask(Qt::KeyboardModifiers m)
{
    return Integer((m & Qt::ShiftModifier ? ShiftKeys::Shift : 0) | (m & Qt::ControlModifier ? ShiftKeys::Ctrl : 0) |
                   (m & Qt::AltModifier ? ShiftKeys::Alt : 0));
}

Long effectsOf(Qt::DropActions actions)
{
    return (actions & Qt::CopyAction ? DropEffects::Copy : 0) | (actions & Qt::MoveAction ? DropEffects::Move : 0);
}

Qt::DropActions actionsOf(Long effects)
{
    Qt::DropActions a;
    if (effects & DropEffects::Copy) a |= Qt::CopyAction;
    if (effects & DropEffects::Move) a |= Qt::MoveAction;
    return a;
}

Qt::DropAction actionOf(Long effect)
{
    // Compared whole, not bit by bit as in actionsOf: Copy and Move together match neither line
    // and give the ignore action.
    if (effect == DropEffects::Copy) return Qt::CopyAction;
    if (effect == DropEffects::Move) return Qt::MoveAction;
    return Qt::IgnoreAction;
}

QString objectNameOf(const Control& control)
{
    QString name = fromUtf8(control.name());
    // Tests whether there is an index, not its value, so element 0 of Label2 is still named
    // "Label2(0)".
    if (control.index()) name += QStringLiteral("(%1)").arg(*control.index());
    return name;
}

}  // namespace formrt::qt
