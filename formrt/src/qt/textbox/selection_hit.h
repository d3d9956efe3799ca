#pragma once
// Whether a press lands on the selection as a text box shows it.
#include <QPlainTextEdit>
#include <QPointF>
#include <QTextBlock>
#include <functional>

namespace formrt::qt {

// Where the editor draws a block's layout (viewport pixels): the editor keeps it to itself.
using BlockOrigin = std::function<QPointF(const QTextBlock&)>;

// Whether `at` (viewport pixels) lies on the editor's selection as the editor shows it.
// Its own painting decides: the selection is drawn into the one pixel under `at` as the
// editor draws it, so each pixel painted as selected counts and no other (the margins, the
// space beyond a line's end and the edges that a test of characters would round away).
bool paintsSelectionAt(const QPlainTextEdit& editor, QPointF at, const BlockOrigin& origin);

}  // namespace formrt::qt
