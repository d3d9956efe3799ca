// The text box on a plain-text editor. Its own drag and drop is replaced by the runtime's:
// a drag of the selection raises OLEStartDrag and goes to the desktop as a system drag
// (textbox/text_drag); a drop raises OLEDragDrop, and the effect written there goes back to
// the source (textbox/text_drop).
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cmath>

#include "convert.h"
#include "formrt/textbox.h"
#include "textbox/editor_text.h"
#include "textbox/nul_marks.h"
#include "textbox/pointer_repair.h"
#include "textbox/press_to_drag.h"
#include "textbox/selection_hit.h"
#include "textbox/text_drag.h"
#include "textbox/text_drop.h"
#include "textbox/text_mime.h"
#include "widget_peer.h"
#include "runtime_keys.h"

namespace formrt::qt {

namespace {

class TextBoxWidget : public QPlainTextEdit {
public:
    TextBoxWidget(TextBox& box, const Units& units, QWidget* parent)
        : QPlainTextEdit(parent), box_(box), units_(units), press_(*this, [this] { dragSelection(box_, *this); })
    {
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { box_.userEdited(runtime, toUtf8(plainText())); });
        nulMarks_ = new NulMarks(*this);
    }

    QString plainText() const { return withLineFeeds(document()->toRawText()); }
    QString selection() const { return withLineFeeds(textCursor().selectedText()); }
    void setText(const String& text)
    {
        setEditorText(*this, text);
        nulMarks_->added(text.find('\0') != String::npos);
    }
    void setAcceptsDrops(bool accepts) { acceptTextDrops(*this, accepts); }

    // `at` in the box's own pixels.
    void insertAt(const QString& text, QPoint at)
    {
        QTextCursor c = cursorForPosition(viewport()->mapFrom(this, at));
        c.insertText(text);
        nulMarks_->added(text.contains(QChar(0)));
        setTextCursor(c);
    }

protected:
    // Pasting takes plain text only; the editor's own reading of the clipboard fails on
    // data that has no formats (an owner that did not answer in time).
    bool canInsertFromMimeData(const QMimeData* source) const override { return source && offersText(*source); }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!canInsertFromMimeData(source)) return;
        const auto text = textOf(*source);
        if (!text) return;
        textCursor().insertText(*text);
        nulMarks_->added(text->contains(QChar(0)));
        ensureCursorVisible();
    }

    void paintEvent(QPaintEvent* e) override
    {
        QPlainTextEdit::paintEvent(e);
        QPainter painter(viewport());
        // Each block where the editor drew it: from the first shown, one below the other.
        QPointF offset = contentOffset();
        for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= e->rect().bottom();
             block = block.next()) {
            nulMarks_->paint(painter, block, offset, textCursor(), palette());
            offset.ry() += blockBoundingRect(block).height();
        }
    }

    void changeEvent(QEvent* e) override
    {
        QPlainTextEdit::changeEvent(e);
        if (e->type() == QEvent::FontChange) nulMarks_->measure();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        if (e->button() != Qt::LeftButton) return QPlainTextEdit::mousePressEvent(e);
        const bool extends = e->modifiers() & Qt::ShiftModifier;
        if (!extends && box_.OLEDragMode == OLEDragModes::Automatic && onSelection(e->position())) {
            press_.press(at);
            setFocus(Qt::MouseFocusReason);
            return;
        }
        // The editor begins a drag of its own, past OLEStartDrag, from a press it counts on
        // the selection (by a looser test than onSelection: the margins and the space beyond
        // the ends of the lines count too). It sees no selection at a press, so it begins
        // none: a press selects anew from where it is, or extends from the selection's anchor.
        QTextCursor c = textCursor();
        if (c.hasSelection()) {
            c.setPosition(extends ? c.anchor() : cursorForPosition(at).position());
            setTextCursor(c);
        }
        QPlainTextEdit::mousePressEvent(e);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!press_.move(*e)) QPlainTextEdit::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (const std::optional<QPoint> pressedAt = press_.release()) return setTextCursor(cursorForPosition(*pressedAt));
        QPlainTextEdit::mouseReleaseEvent(e);
    }

    // The editor's auto-scroll ticks with a move of its own making that says the left button
    // is held. Once the button is up (its release went to a drag or a menu), a tick would
    // select, or drag, with no button held: the editor's press ends instead, and the ticks.
    void timerEvent(QTimerEvent* e) override
    {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) return QPlainTextEdit::timerEvent(e);
        const QPointF global = QCursor::pos();
        QMouseEvent release(QEvent::MouseButtonRelease, viewport()->mapFromGlobal(global), global, Qt::LeftButton,
                            Qt::NoButton, QGuiApplication::keyboardModifiers());
        QPlainTextEdit::mouseReleaseEvent(&release);
    }

    void dragEnterEvent(QDragEnterEvent* e) override { answerTextDrag(box_, *e); }
    void dragMoveEvent(QDragMoveEvent* e) override { answerTextDrag(box_, *e); }
    void dragLeaveEvent(QDragLeaveEvent* e) override { e->accept(); }
    void dropEvent(QDropEvent* e) override
    {
        dropText(box_, *this, units_, *e, viewport()->mapTo(this, e->position().toPoint()));
    }

    void contextMenuEvent(QContextMenuEvent* e) override
    {
        QPlainTextEdit::contextMenuEvent(e);
        repairPointerAfterMenu(*this);
    }

    // A drag over the frame around the editor is one over the box (the editor hears only of
    // its inside and would refuse it there).
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: answerTextDrag(box_, *static_cast<QDragMoveEvent*>(e)); return true;
        case QEvent::DragLeave: e->accept(); return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(e);
            QDropEvent inside(viewport()->mapFrom(this, drop->position()), drop->possibleActions(),
                              drop->mimeData(), drop->buttons(), drop->modifiers());
            dropEvent(&inside);
            drop->setDropAction(inside.dropAction());
            drop->setAccepted(inside.isAccepted());
            return true;
        }
        default: return QPlainTextEdit::event(e);
        }
    }

private:
    // Whether `at` (viewport pixels) lies on the selection as the box paints it.
    bool onSelection(QPointF at) const
    {
        return paintsSelectionAt(*this, at, [this](const QTextBlock& b) {
            return blockBoundingGeometry(b).translated(contentOffset()).topLeft();
        });
    }

    TextBox& box_;
    const Units& units_;
    PressToDrag press_;
    NulMarks* nulMarks_;  // the editor's
};

class TextBoxWidgetPeer : public WidgetPeer<TextBoxPeer, TextBoxWidget> {
public:
    using WidgetPeer::WidgetPeer;

    void setText(const String& text) override { w()->setText(text); }
    String selectedText() const override { return toUtf8(w()->selection()); }
    void setAcceptsDrops(Boolean accepts) override { w()->setAcceptsDrops(accepts); }
    void insertAt(const String& text, Single x, Single y) override
    {
        w()->insertAt(fromUtf8(text), QPoint(int(std::lround(units().toPixels(x))),
                                             int(std::lround(units().toPixels(y)))));
    }

    QList<QWidget*> inputWidgets() const override { return {w(), w()->viewport()}; }
};

}  // namespace

MadePeer makeTextBoxPeer(TextBox& box, const PeerSite& site)
{
    return made(std::make_unique<TextBoxWidgetPeer>(new TextBoxWidget(box, site.units, site.parent), site.units));
}

}  // namespace formrt::qt
