// NUL characters in a text box, shown as the font's box for a missing character. Many
// fonts (Noto, for one) map NUL to an empty glyph of no width, so the text would hold
// characters no one can see; a font without a glyph for it already shows its box.
#pragma once

#include <QRawFont>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QPainter;
class QPalette;
class QPlainTextEdit;
class QTextCursor;

namespace formrt::qt {

// Gives each NUL of the editor's text the width of the font's missing-character glyph
// (the text itself is not changed), and draws that glyph there. Its editor owns it.
class NulMarks : public QSyntaxHighlighter {
public:
    explicit NulMarks(QPlainTextEdit& editor);

    // The editor's font changed: whether and how wide its NULs need a mark.
    void measure();
    // A text was put into the editor, more than its small edits, with or without a NUL:
    // reading such a text back from the document a line at a time is slower than its
    // writer's look at it.
    void added(bool withNul);
    static constexpr int smallEdit = 4096;  // characters
    // Draws the marks of a block whose layout the editor drew at `origin` (viewport
    // pixels), over what it drew, in the colour of its text or of its selection.
    void paint(QPainter& painter, const QTextBlock& block, QPointF origin, const QTextCursor& selection,
               const QPalette& palette) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    // Whether a block of the text between these positions holds a NUL.
    bool holdsNul(int from, int to) const;
    // Puts the marks on the document, which holds a NUL now.
    void follow();

    QPlainTextEdit& editor_;
    QRawFont font_;
    bool needed_ = false;
    QTextCharFormat width_;  // what a NUL needs beside its own glyph's width
};

}  // namespace formrt::qt
