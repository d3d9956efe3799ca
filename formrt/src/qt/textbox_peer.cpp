// The text box on a plain-text editor. Its own drag and drop is replaced by the runtime's:
// a drag of the selection raises OLEStartDrag and goes to the desktop as a system drag; a
// drop raises OLEDragDrop, and the effect written there goes back to the source.
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>
#include <cmath>

#include "convert.h"
#include "drag_image.h"
#include "drag_release.h"
#include "dragged_text.h"
#include "x11/drop_delete.h"
#include "formrt/form.h"
#include "formrt/textbox.h"
#include "nul_marks.h"
#include "platform.h"
#include "wayland/compositor_choice.h"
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
        nulMarks_ = new NulMarks(*this);
    }

    QString plainText() const { return withLineFeeds(document()->toRawText()); }
    QString selection() const { return withLineFeeds(textCursor().selectedText()); }

    // A large text goes in a piece at a time: all of it in UTF-16 at once would lie beside
    // the document the editor builds from it, twice its size in UTF-8. Pieces end after a
    // line feed, so none splits a character or a CR LF, and the text comes out as the
    // whole decoded at once gives it.
    void setText(const String& text)
    {
        const QSignalBlocker block(this);
        constexpr std::size_t piece = 64 * 1024;
        if (text.size() <= piece) return setPlainText(fromUtf8(text));
        setPlainText(QString());
        QTextDocument* doc = document();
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
        moveCursor(QTextCursor::Start);
    }

    void setAcceptsDrops(bool accepts)
    {
        if (accepts) watchDropsFromOtherPrograms();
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
            // Held on the selection: a drag if the mouse moves, a click if it does not.
            pressedOnSelection_ = true;
            pressedAt_ = at;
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
        // Another program's text moved here: it goes from there before the drop is done.
        if (effect == DropEffects::Move && !e->source()) askDropSourceToDelete();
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
    // Whether `at` (viewport pixels) lies on the selection as the box shows it. The box's own
    // painting decides: the selection is drawn into the one pixel under `at` as the box
    // draws it, so each pixel painted as selected counts and no other (the margins, the
    // space beyond a line's end and the edges that a test of characters would round away).
    bool onSelection(QPointF at) const
    {
        const QTextCursor selected = textCursor();
        if (!selected.hasSelection()) return false;
        const qreal ratio = viewport()->devicePixelRatioF();
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(Qt::transparent);
        {
            QPainter p(&pixel);
            p.translate(-std::floor(at.x() * ratio), -std::floor(at.y() * ratio));
            p.scale(ratio, ratio);
            p.setPen(QPen(Qt::transparent));  // the text that is not selected
            QTextLayout::FormatRange shown;
            shown.format.setBackground(Qt::black);
            shown.format.setForeground(Qt::black);
            const QRectF clip(at - QPointF(1, 1), QSizeF(2, 2));
            const QTextBlock under = cursorForPosition(at.toPoint()).block();
            for (QTextBlock b : {under.previous(), under, under.next()}) {
                if (!b.isValid() || !b.isVisible()) continue;
                // As the box paints it: the selection from its start in the block, perhaps before it.
                shown.start = selected.selectionStart() - b.position();
                shown.length = selected.selectionEnd() - selected.selectionStart();
                if (shown.start >= b.length() || shown.start + shown.length <= 0) continue;
                b.layout()->draw(&p, blockBoundingGeometry(b).translated(contentOffset()).topLeft(), {shown}, clip);
            }
        }
        return qAlpha(pixel.pixel(0, 0)) >= 128;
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
        if (!(allowed & Qt::MoveAction)) return;
        // The target moved the text: it leaves this box. Where the drag ends only once the
        // target is done with the drop, a target that never asked for the text took none.
        // The cursor follows edits made while another program's target is still at work.
        const bool taken = *asked || !platformEndsDragWhenTargetIsDone();
        whenDropFinished(done, this, [dragged, taken](Qt::DropAction took) mutable {
            if (took == Qt::MoveAction && taken) dragged.removeSelectedText();
        });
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
    NulMarks* nulMarks_;  // the document's
    bool pressedOnSelection_ = false;
    bool dragPending_ = false;
    QPoint pressedAt_;  // viewport pixels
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
