#include "form_window.h"

#include <QApplication>
#include <algorithm>
#include <vector>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "convert.h"
#include "drawing_surface.h"
#include "exact_position.h"
#include "platform.h"
#include "widget_peer.h"
#include "runtime_keys.h"
#include "x11/pointer_reports.h"

namespace formrt::qt {

FormWindow::FormWindow(Form& form) : form_(form), pointer_(*this)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        units_.dpi = screen->logicalDotsPerInch();
    units_.ratio = devicePixelRatioF();
    form_.setUnits(runtime, units_);
    watchPointerReports();
    const FormDesign& d = form.design();
    resize(int(std::lround(units_.toPixels(d.clientWidth))),
           int(std::lround(units_.toPixels(d.clientHeight))));
    // Controls are designed in twips for a small dialog font; the desktop's larger default
    // would not fit them.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    setMouseTracking(true);
    // The form is the drop target wherever no control takes drops, and refuses them: a
    // platform that delivers a drop the window's controls refused (Wayland does) then
    // hands it to the form, not to nobody.
    setAcceptDrops(true);
    installEventFilter(this);
    form_.attach(runtime, *this);
    applyTabOrder();
    surface_ = std::make_unique<DrawingSurface>(*this, form_, units_, pointer_);
}

void FormWindow::applyTabOrder()
{
    // Tab goes through the controls in the design's order, not the order they were made in.
    std::vector<std::pair<Integer, QWidget*>> order;
    for (const auto& c : form_.controls())
        if (QWidget* w = widgetOf(*c); w && (w->focusPolicy() & Qt::TabFocus)) order.emplace_back(c->tabIndex(), w);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1].second, order[i].second);
    // The chain is a ring: the window opens with the focus on the first of it.
    if (!order.empty()) order.front().second->setFocus(Qt::OtherFocusReason);
}

FormWindow::~FormWindow()
{
    endDragPointer();
    // The controls' widgets go while the table that names them still stands.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

QWidget* FormWindow::widgetOf(const Control& control) const
{
    const QtPeer* peer = controls_.value(&control);
    return peer ? peer->widget() : nullptr;
}

void FormWindow::setCaption(const String& caption)
{
    setWindowTitle(fromUtf8(caption));
}

Integer FormWindow::heldButtons() const
{
    // The toolkit keeps the buttons of all input it took, also of input it kept from this
    // window because a modal box blocked it.
    return buttonMask(QGuiApplication::mouseButtons());
}

void FormWindow::beginDragPointer(const Picture& icon)
{
    pointer_.showDrag(icon, units_.scale());
    dragPointer_ = true;
    // The form keeps the mouse for the whole drag: the pressed widget, which held it until
    // now, may be hidden by a DragOver, and a hidden widget loses the mouse. Without a
    // platform grab the form takes its window's mouse events before the toolkit routes them
    // (the toolkit drops moves and the release once the pressed widget is gone).
    if (platformGrabsPointer())
        grabMouse();
    else if (QWindow* native = windowHandle())
        native->installEventFilter(this);
}

void FormWindow::endDragPointer()
{
    if (!dragPointer_) return;
    dragPointer_ = false;
    if (mouseGrabber() == this) releaseMouse();
    if (QWindow* native = windowHandle()) native->removeEventFilter(this);
    pointer_.endDrag();
}

std::unique_ptr<ControlPeer> FormWindow::createPeer(Control& control)
{
    MadePeer made = makePeer(control, {this, units_});
    if (!made.qt) return nullptr;
    controls_.insert(&control, made.qt);
    QWidget* widget = made.qt->widget();
    connect(widget, &QObject::destroyed, this, [this, &control] { controls_.remove(&control); });
    for (QWidget* w : made.qt->inputWidgets()) watch(w, made.qt);
    return std::move(made.peer);
}

void FormWindow::watch(QWidget* widget, QtPeer* peer)
{
    peers_.insert(widget, peer);
    widget->installEventFilter(this);
    widget->setMouseTracking(true);
    // The form hears of each event once, from the widget that received it.
    widget->setAttribute(Qt::WA_NoMousePropagation);
    connect(widget, &QObject::destroyed, this, [this, widget] { peers_.remove(widget); });
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    syncRatio();
    form_.setClientSize(runtime, Single(units_.toTwips(event->size().width())),
                        Single(units_.toTwips(event->size().height())));
    QWidget::resizeEvent(event);
}

void FormWindow::syncRatio()
{
    // The scale of the screen the window is on now: it may move to another.
    if (devicePixelRatioF() == units_.ratio) return;
    units_.ratio = devicePixelRatioF();
    form_.setUnits(runtime, units_);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::ScreenChangeInternal) syncRatio();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (dragPointer_ && watched == windowHandle()) {
            mouse(this, static_cast<QMouseEvent*>(event));
            return true;  // the form's alone for the drag, as a grab would make it
        }
        if (auto* w = qobject_cast<QWidget*>(watched); w && (w == this || peers_.contains(w)))
            return mouse(w, static_cast<QMouseEvent*>(event));
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

bool FormWindow::mouse(QWidget* receiver, QMouseEvent* event)
{
    const QPointF at = exactPosition(*this, *receiver, *event);
    PointerInput in{};
    switch (event->type()) {
    case QEvent::MouseMove: in.kind = PointerInput::Move; break;
    case QEvent::MouseButtonRelease: in.kind = PointerInput::Release; break;
    default: in.kind = PointerInput::Press; break;
    }
    in.button = buttonMask(event->button());
    in.buttons = buttonMask(event->buttons());
    in.shift = shiftMask(event->modifiers());
    in.x = Single(units_.toTwips(at.x()));
    in.y = Single(units_.toTwips(at.y()));
    if (in.kind != PointerInput::Move && in.button == 0) return false;  // a button we do not know

    bool widgetAnswered = false;
    if (in.kind == PointerInput::Press && !form_.dragSource()) {
        if (QtPeer* peer = peers_.value(receiver)) widgetAnswered = peer->pressed(receiver, event->position());
    }
    const bool swallow = form_.pointer(runtime, in);
    return swallow || widgetAnswered;
}

}  // namespace formrt::qt
