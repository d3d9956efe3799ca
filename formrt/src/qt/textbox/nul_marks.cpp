#include "textbox/nul_marks.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace formrt::qt {

// Kept off the document until it holds a NUL: a highlighter on it lays out every block of
// each new text (a QTextLayout per line, about 320 bytes each, kept), which for a large
// drop is several times the text's own memory.
NulMarks::NulMarks(QPlainTextEdit& editor) : QSyntaxHighlighter(&editor), editor_(editor)
{
    // The editor's own small edits are read here; a large text's reader tells added().
    connect(editor.document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (added <= smallEdit && needed_ && !document() && holdsNul(from, from + added)) follow();
    });
    measure();
}

bool NulMarks::holdsNul(int from, int to) const
{
    const QTextDocument& text = *editor_.document();
    for (QTextBlock block = text.findBlock(from); block.isValid() && block.position() <= to; block = block.next())
        if (block.text().contains(QChar(0))) return true;
    return false;
}

void NulMarks::added(bool withNul)
{
    if (withNul && needed_ && !document()) follow();
}

void NulMarks::follow()
{
    // Laying the text out anew tells the editor its text changed, which it did not: no
    // edit to report.
    const QSignalBlocker quiet(&editor_);
    setDocument(editor_.document());
    rehighlight();
}

void NulMarks::measure()
{
    font_ = QRawFont::fromFont(editor_.font());
    const QList<quint32> nul = font_.glyphIndexesForString(QString(QChar(0)));
    // Glyph 0 is the font's box for a missing character: what a NUL shows unless the font
    // has a glyph of its own for it, which then draws nothing.
    const bool wanted = font_.isValid() && nul.size() == 1 && nul[0] != 0 && font_.pathForGlyph(nul[0]).isEmpty();
    if (wanted) {
        const QList<QPointF> advances = font_.advancesForGlyphIndexes(QList<quint32>{0, nul[0]});
        width_.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        width_.setFontLetterSpacing(advances[0].x() - advances[1].x());
    }
    needed_ = wanted;
    if (!document()) {
        if (needed_ && holdsNul(0, editor_.document()->characterCount())) follow();
        return;
    }
    // Laying the text out anew (or taking the marks away) tells the editor its text
    // changed, which it did not: no edit to report.
    const QSignalBlocker quiet(&editor_);
    if (needed_)
        rehighlight();
    else
        setDocument(nullptr);
}

void NulMarks::highlightBlock(const QString& text)
{
    if (!needed_) return;
    for (qsizetype at = text.indexOf(QChar(0)); at >= 0; at = text.indexOf(QChar(0), at + 1))
        setFormat(int(at), 1, width_);
}

void NulMarks::paint(QPainter& painter, const QTextBlock& block, QPointF origin, const QTextCursor& selection,
                     const QPalette& palette) const
{
    if (!needed_) return;
    const QString text = block.text();
    const QTextLayout* layout = block.layout();
    if (!layout || !text.contains(QChar(0))) return;
    QGlyphRun box;
    box.setRawFont(font_);
    box.setGlyphIndexes({0});
    box.setPositions({QPointF(0, 0)});
    for (qsizetype at = text.indexOf(QChar(0)); at >= 0; at = text.indexOf(QChar(0), at + 1)) {
        const QTextLine line = layout->lineForTextPosition(int(at));
        if (!line.isValid()) continue;
        const int position = block.position() + int(at);
        const bool selected = position >= selection.selectionStart() && position < selection.selectionEnd();
        painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawGlyphRun(origin + layout->position() + QPointF(line.cursorToX(int(at)), line.y() + line.ascent()),
                             box);
    }
}

}  // namespace formrt::qt
