// The text box on a plain-text editor. Its own drag and drop is replaced by the runtime's:
// a drag of the selection raises OLEStartDrag and goes to the desktop as a system drag; a
// drop raises OLEDragDrop, and the effect written there goes back to the source.
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QWindow>

#include "convert.h"
#include "drag_image.h"
#include "drag_release.h"
#include "dragged_text.h"
#include "formrt/form.h"
#include "formrt/textbox.h"
#include "platform.h"
#include "wayland_drag.h"
#include "widget_peer.h"
#include "runtime_keys.h"

namespace formrt::qt {

namespace {

const QString plainTextFormat = QStringLiteral("text/plain");
const QString utf8TextFormat = QStringLiteral("text/plain;charset=utf-8");

// The editor keeps line breaks as paragraph separators; programs see them as line feeds.
QString withLineFeeds(QString s) { return s.replace(QChar::ParagraphSeparator, u'\n'); }

bool isUtf8Text(const QString& format) { return format.compare(utf8TextFormat, Qt::CaseInsensitive) == 0; }

bool offersText(const QMimeData& mime)
{
    const QStringList formats = mime.formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString& f) { return f == plainTextFormat || isUtf8Text(f); });
}

// The bytes of the dropped text: the UTF-8 format where it is offered, else plain text.
QByteArray bytesOf(const QMimeData& mime)
{
    const QStringList formats = mime.formats();
    const auto utf8 = std::find_if(formats.begin(), formats.end(), isUtf8Text);
    return mime.data(utf8 != formats.end() ? *utf8 : plainTextFormat);
}

// The dropped text, read once: the toolkit gives a null array when no data came (no
// answer in time, a refusal, or the source's window gone) and an empty one for text of
// 0 bytes. Bytes that are not UTF-8 become replacement characters.
std::optional<QString> textOf(const QMimeData& mime)
{
    const QByteArray bytes = bytesOf(mime);
    if (bytes.isNull()) return std::nullopt;
    return QString::fromUtf8(bytes);
}

// As textOf, in UTF-8. Sound UTF-8 goes on as it came: a trip through the toolkit's
// UTF-16 and back would hold a large text three times more before the box takes it.
// Decoding drops a leading byte order mark, so text that has one takes that trip.
std::optional<String> utf8TextOf(const QMimeData& mime)
{
    const QByteArray bytes = bytesOf(mime);
    if (bytes.isNull()) return std::nullopt;
    if (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF")) return String(bytes.constData(), size_t(bytes.size()));
    return toUtf8(QString::fromUtf8(bytes));
}

DataObject dataOf(const QMimeData* mime)
{
    return DataObject::offered(
        runtime,
        [mime](Long format) { return mime && format == ClipboardFormats::Text && offersText(*mime); },
        [mime](Long) { return utf8TextOf(*mime); });
}

class TextBoxWidget : public QPlainTextEdit {
public:
    TextBoxWidget(TextBox& box, const Units& units, QWidget* parent)
        : QPlainTextEdit(parent), box_(box), units_(units)
    {
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { box_.userEdited(runtime, toUtf8(plainText())); });
    }

    QString plainText() const { return withLineFeeds(document()->toRawText()); }
    QString selection() const { return withLineFeeds(textCursor().selectedText()); }

    void setText(const QString& text)
    {
        const QSignalBlocker block(this);
        setPlainText(text);
    }

    void setAcceptsDrops(bool accepts)
    {
        setAcceptDrops(accepts);
        viewport()->setAcceptDrops(accepts);
    }

    // `at` in the box's own pixels.
    void insertAt(const QString& text, QPoint at)
    {
        QTextCursor c = cursorForPosition(viewport()->mapFrom(this, at));
        c.insertText(text);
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
        ensureCursorVisible();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        if (e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier) && onSelection(at)) {
            if (box_.OLEDragMode == OLEDragModes::Automatic) {
                // Held on the selection: a drag if the mouse moves, a click if it does not.
                pressedOnSelection_ = true;
                pressedAt_ = at;
                setFocus(Qt::MouseFocusReason);
                return;
            }
            // The editor would drag the selection by itself; a text box selects anew.
            setTextCursor(cursorForPosition(at));
        }
        QPlainTextEdit::mousePressEvent(e);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        // A release the box never saw (it went to a menu that the press of another button
        // opened) still ended the press: a drag begun now would run with no button held.
        if (pressedOnSelection_ && !(e->buttons() & Qt::LeftButton)) pressedOnSelection_ = false;
        if (!pressedOnSelection_) return QPlainTextEdit::mouseMoveEvent(e);
        if (dragPending_ ||
            (e->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        // The drag begins once this event is done. The toolkit drops a move that a later
        // one follows, even across a release, and makes up a move to the release's point
        // when it delivers the release: a drag begun inside that move would wait for a
        // release held back until the drag ends.
        dragPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                dragPending_ = false;
                // Released meanwhile: the press was a click.
                if (!pressedOnSelection_) return;
                pressedOnSelection_ = false;
                dragSelection();
            },
            Qt::QueuedConnection);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!pressedOnSelection_) return QPlainTextEdit::mouseReleaseEvent(e);
        setTextCursor(cursorForPosition(pressedAt_));
        pressedOnSelection_ = false;
    }

    void dragEnterEvent(QDragEnterEvent* e) override { answer(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { answer(e); }
    void dragLeaveEvent(QDragLeaveEvent* e) override { e->accept(); }

    void dropEvent(QDropEvent* e) override
    {
        DataObject data = dataOf(e->mimeData());
        const QPoint at = viewport()->mapTo(this, e->position().toPoint());
        const Long effect = box_.drop(runtime, data,
                                      {effectsOf(e->possibleActions()), effectsOf(e->proposedAction()),
                                       buttonMask(e->buttons()), shiftMask(dropKeys(*e)),
                                       Single(units_.toTwips(at.x())), Single(units_.toTwips(at.y()))});
        if (effect == DropEffects::None) return e->ignore();
        e->setDropAction(actionOf(effect));
        e->accept();
    }

    // The editor's menu holds the pointer while it is open; once it is gone the pointer may
    // be over the form, which the window does not always hear of.
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        QPlainTextEdit::contextMenuEvent(e);
        if (QWidget* menu = QApplication::activePopupWidget())
            connect(menu, &QObject::destroyed, this, [this] {
                if (!QApplication::activePopupWidget()) pointerAfterDrag();
            }, Qt::QueuedConnection);
    }

    // A drag over the frame around the editor is one over the box (the editor hears only of
    // its inside and would refuse it there).
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: answer(static_cast<QDragMoveEvent*>(e)); return true;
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
    // Whether `at` (viewport pixels) lies on a selected character.
    bool onSelection(QPoint at) const
    {
        const QTextCursor selected = textCursor();
        if (!selected.hasSelection()) return false;
        const QTextCursor hit = cursorForPosition(at);
        const QRect caret = cursorRect(hit);
        if (at.y() < caret.top() || at.y() > caret.bottom()) return false;
        const int character = at.x() < caret.x() ? hit.position() - 1 : hit.position();
        return character >= selected.selectionStart() && character < selected.selectionEnd();
    }

    void answer(QDragMoveEvent* e)
    {
        const DataObject data = dataOf(e->mimeData());
        if (!box_.acceptsDrop(runtime, data) || effectsOf(e->possibleActions()) == DropEffects::None) return e->ignore();
        e->acceptProposedAction();
    }

    void dragSelection()
    {
        QTextCursor dragged = textCursor();
        if (!dragged.hasSelection()) return;
        const auto offer = box_.beginOLEDrag(runtime, toUtf8(selection()));
        if (!offer) return;
        auto* mime = new DraggedText;
        const std::shared_ptr<const bool> asked = mime->asked();
        const QString text = fromUtf8(offer->text);
        mime->setText(text);
        mime->setData(utf8TextFormat, text.toUtf8());
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        if (!platformShowsDragPointer()) {  // then the text under the pointer shows the drag
            drag->setPixmap(textDragImage(text, *this));
            drag->setHotSpot(QPoint(0, 0));
        }
        const Qt::DropActions allowed = actionsOf(offer->allowedEffects);
        const QPointer<TextBoxWidget> alive(this);
        followCompositorChoice(*drag);
        // The desktop's drag runs its own event loop until the drop.
        const Qt::DropAction done = execDrag(*drag, allowed, allowed & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
        if (!alive || !box_.oleDragEnded(runtime)) return;
        pointerAfterDrag();
        // The target moved the text: it leaves this box. Where the drag ends only once the
        // target is done with the drop, a target that never asked for the text took none.
        const bool taken = *asked || !platformEndsDragWhenTargetIsDone();
        if (done == Qt::MoveAction && (allowed & Qt::MoveAction) && taken) dragged.removeSelectedText();
    }

    // The toolkit may not hear that the pointer left the box while the drag (or the box's
    // menu) held it: it then counts the pointer in the box still and leaves the box's I-beam
    // on the window wherever the pointer goes next. Tell the window it left, then what it is
    // over now.
    void pointerAfterDrag()
    {
        QWindow* win = window()->windowHandle();
        if (!win) return;
        // The window tells only the widget it last saw the pointer over that the pointer
        // left, and after a menu that is the menu: first show it the box again.
        if (viewport()->underMouse()) {
            const QPointF inBox = viewport()->mapTo(window(), QPointF(viewport()->rect().center()));
            QEnterEvent enter(inBox, inBox, win->mapToGlobal(inBox));
            QCoreApplication::sendEvent(win, &enter);
        }
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(win, &leave);
        const QPointF global = QCursor::pos();
        if (QGuiApplication::topLevelAt(global.toPoint()) != win) return;
        const QPointF local = win->mapFromGlobal(global);
        QEnterEvent enter(local, local, global);
        QCoreApplication::sendEvent(win, &enter);
    }

    TextBox& box_;
    const Units& units_;
    bool pressedOnSelection_ = false;
    bool dragPending_ = false;
    QPoint pressedAt_;  // viewport pixels
};

class TextBoxWidgetPeer : public WidgetPeer<TextBoxPeer, TextBoxWidget> {
public:
    using WidgetPeer::WidgetPeer;

    void setText(const String& text) override { w()->setText(fromUtf8(text)); }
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
