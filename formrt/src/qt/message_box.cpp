// The runtime's message box: a modal QMessageBox over the form's window.
#include <QMessageBox>

#include "convert.h"
#include "form_window.h"

namespace formrt::qt {

namespace {

// The program breaks lines with a carriage return, a line feed or the pair; the box
// shows plain text, which breaks only at a line feed.
QString boxText(const String& prompt)
{
    QString text = fromUtf8(prompt);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QMessageBox::Icon boxIcon(MsgBoxIcon icon)
{
    switch (icon) {
    case MsgBoxIcon::Information: return QMessageBox::Information;
    case MsgBoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void FormWindow::messageBox(const MessageBoxRequest& request)
{
    QMessageBox box(boxIcon(request.icon), fromUtf8(request.title), boxText(request.prompt),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    // The whole program waits for the answer, not only this window.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace formrt::qt
