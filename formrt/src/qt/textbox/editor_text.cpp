#include "textbox/editor_text.h"

#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include "convert.h"

namespace formrt::qt {

QString withLineFeeds(QString s) { return s.replace(QChar::ParagraphSeparator, u'\n'); }

// A large text goes in a piece at a time: all of it in UTF-16 at once would lie beside
// the document the editor builds from it, twice its size in UTF-8. Pieces end after a
// line feed, so none splits a character or a CR LF, and the text comes out as the
// whole decoded at once gives it.
void setEditorText(QPlainTextEdit& editor, const String& text)
{
    const QSignalBlocker block(&editor);
    constexpr std::size_t piece = 64 * 1024;
    if (text.size() <= piece) return editor.setPlainText(fromUtf8(text));
    editor.setPlainText(QString());
    QTextDocument* doc = editor.document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.size();
        if (text.size() - at > piece) {
            const std::size_t feed = text.find('\n', at + piece);
            if (feed != String::npos) end = feed + 1;
        }
        QString part = QString::fromUtf8(text.data() + at, qsizetype(end - at));
        // Decoding drops a byte order mark that begins its input: only the text's own.
        if (at > 0 && text.compare(at, 3, "\xEF\xBB\xBF") == 0) part.prepend(QChar(0xFEFF));
        c.insertText(part);
        at = end;
    }
    c.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    editor.moveCursor(QTextCursor::Start);
}

}  // namespace formrt::qt
