#pragma once
// A text box's text in the toolkit's MIME data, both ways: the text of a drop or a paste,
// and the text a drag of its own carries.
#include <QMimeData>
#include <QString>
#include <optional>

#include "formrt/dataobject.h"

namespace formrt::qt {

// Whether the data offers text: plain, or UTF-8 by name.
bool offersText(const QMimeData& mime);

// The offered text, read once: the toolkit gives a null array when no data came (no answer
// in time, a refusal, or the source's window gone), which is nothing, and an empty one for
// text of 0 bytes. Bytes that are not UTF-8 become replacement characters.
std::optional<QString> textOf(const QMimeData& mime);

// The runtime's data object on the toolkit's data (null for none): clipboard format 1 is
// the text, read in UTF-8 when a handler asks for it.
DataObject dataOf(const QMimeData* mime);

// Puts `text` in `mime` as plain text and as UTF-8 by name.
void offerText(QMimeData& mime, const QString& text);

}  // namespace formrt::qt
