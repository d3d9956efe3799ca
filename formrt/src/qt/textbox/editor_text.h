#pragma once
// The text in and out of a text box's editor.
#include <QPlainTextEdit>
#include <QString>

#include "formrt/types.h"

namespace formrt::qt {

// The editor keeps line breaks as paragraph separators; programs see them as line feeds.
QString withLineFeeds(QString s);

// Replaces the editor's text with a program's `text`, its signals blocked: the user
// edited nothing.
void setEditorText(QPlainTextEdit& editor, const String& text);

}  // namespace formrt::qt
