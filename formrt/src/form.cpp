/*
 * Builds a form's controls and control arrays from its design, then turns pointer input into mouse
 * and drag events for them. Input enters through pointer, which picks a target with hit and hands
 * the event to queueEvent. Handlers do not nest: one raised while another runs waits in raised_
 * until runEvent drains it. The press target (captured_), the drag (dragSource_, dragOver_) and
 * the last pointer position carry over from one input to the next. A handler's failure sets
 * ended_, after which further events and input are turned away.
 */
#include "formrt/form.h"

#include <algorithm>

#include "control_kinds.h"
#include "formrt/error.h"
#include "runtime_keys.h"

namespace formrt {

Form::Form(FormDesign design)
    : Caption(design.caption), design_(std::move(design)), clientWidth_(design_.clientWidth),
      clientHeight_(design_.clientHeight)
{
    // Until attach sets peer_, a change stays in Caption alone; attach then sends the current text
    // itself.
    Caption.setHooks(runtime, {}, [this](const String& c) {
        if (peer_) peer_->setCaption(c);
    });
    build();
    setUpDrawing();
}

Form::~Form() = default;

// Compares the rows with one another before making any control, so a clash stops the build with
// nothing made. Rows "Cmd" with index 0 and 1 pass; index 0 twice is refused as already loaded,
// and an indexed row beside an unindexed one as designed twice.
void Form::build()
{
    // Every row of one name is one control, or one element of one array of one kind.
    for (auto row = design_.controls.begin(); row != design_.controls.end(); ++row)
        for (auto earlier = design_.controls.begin(); earlier != row; ++earlier) {
            if (earlier->name != row->name) continue;
            if (!earlier->index || !row->index)
                raise(ErrorCode::InvalidArgument, "'" + row->name + "' is designed twice");
            if (earlier->kind != row->kind)
                raise(ErrorCode::InvalidArgument,
                      "'" + row->name + "': the elements of a control array are of one kind");
            if (*earlier->index == *row->index)
                raise(ErrorCode::AlreadyLoaded, "Object already loaded: '" + row->name + "(" +
                                                    std::to_string(*row->index) + ")'");
        }
    for (const auto& d : design_.controls) {
        auto made = controlKindOf(d).make(*this, d);
        std::unique_ptr<ControlArrayBase> array;
        auto it = std::find_if(arrays_.begin(), arrays_.end(),
                               [&](const auto& a) { return a->name() == d.name; });
        // The first row of an array makes it: with Cmd(0) and Cmd(1), the second row finds the
        // array in arrays_ and is just adopted.
        if (d.index && it == arrays_.end()) array = controlKindOf(d).makeArray(*this, d.name);
        Control& c = add(runtime, std::move(made));
        if (!d.index) continue;
        if (array) it = arrays_.insert(arrays_.end(), std::move(array));
        (*it)->adopt(runtime, c);
    }
}

Control* Form::find(std::string_view name, std::optional<Integer> index) const
{
    // Without an index this pass matches only a control outside any array. The last pass then
    // settles for the first element of that name, which is how single tells an array from a
    // missing control.
    for (const auto& c : controls_)
        if (c->name() == name && c->index() == index) return c.get();
    if (index) return nullptr;
    for (const auto& c : controls_)
        if (c->name() == name) return c.get();
    return nullptr;
}

ControlArrayBase& Form::array(std::string_view name) const
{
    for (const auto& a : arrays_)
        if (a->name() == name) return *a;
    raise(ErrorCode::ArrayElementMissing, "'" + String(name) + "' is not a control array");
}

Control& Form::single(std::string_view name) const
{
    Control* c = find(name);
    if (!c) raise(ErrorCode::ObjectRequired, "Object required: the form has no control '" + String(name) + "'");
    if (c->index()) raise(ErrorCode::TypeMismatch, "Type mismatch: '" + String(name) + "' is a control array");
    return *c;
}

void Form::wrongKind(std::string_view name)
{
    raise(ErrorCode::TypeMismatch, "Type mismatch: '" + String(name) + "' is another kind of control");
}

void Form::attach(RuntimeKey, FormPeer& peer)
{
    peer_ = &peer;
    peer_->setCaption(Caption);
    // Peers are made in the order of controls_, the order that hit reads backwards to find what
    // lies on top.
    for (const auto& c : controls_) c->attach(runtime, peer_->createPeer(*c));
}

Control& Form::add(RuntimeKey, std::unique_ptr<Control> control)
{
    Control& c = *controls_.emplace_back(std::move(control));
    if (peer_) c.attach(runtime, peer_->createPeer(c));
    return c;
}

bool Form::raiseLoad(RuntimeKey)
{
    return runEvent(runtime, [this] {
        if (Load) Load();
    });
}

void Form::setClientSize(RuntimeKey, Single width, Single height)
{
    clientWidth_ = width;
    clientHeight_ = height;
}

// -- dispatch ---------------------------------------------------------------------------

bool Form::runEvent(RuntimeKey, const std::function<void()>& handler)
{
    if (ended_ || inHandler_) return false;
    runCatching(handler);
    while (!ended_ && !raised_.empty()) {
        // Moved out before the pop, since running it may add to raised_. Events run first in,
        // first out: if A raises B and C, and B raises D, the order is A, B, C, D.
        const std::function<void()> next = std::move(raised_.front());
        raised_.pop_front();
        runCatching(next);
    }
    raised_.clear();
    return !ended_;
}

void Form::runCatching(const std::function<void()>& handler)
{
    String report;
    inHandler_ = true;
    try {
        handler();
    } catch (...) {
        report = errorReport(std::current_exception());
    }
    inHandler_ = false;
    if (report.empty()) return;
    // Set before onFailure_ is called, so input and events arriving while the report is up are
    // turned away by pointer and runEvent.
    ended_ = true;
    // The report's box must take the mouse: nothing of the drag may stay behind it.
    endPress(runtime);
    if (dragSource_) {
        dragSource_ = nullptr;
        dragOver_.reset();
        if (peer_) peer_->endDragPointer();
    }
    if (onFailure_) onFailure_(report);
}

void Form::queueEvent(RuntimeKey, std::function<void()> handler)
{
    if (inHandler_)
        raised_.push_back(std::move(handler));
    else
        runEvent(runtime, handler);
}

// -- pointer input and the drag model ----------------------------------------------------

Form::Target Form::hit(Single x, Single y) const
{
    // The control drawn on the pointer's pixel, not the one whose twips hold the point:
    // edges fall between pixels, and the user goes by what the screen shows.
    if (!units_.shows(0, 0, clientWidth_, clientHeight_, x, y)) return std::nullopt;
    // Controls made later lie on top of the earlier ones.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->Visible && (*it)->contains(x, y)) return it->get();
    // The bare form: a Target that holds null, unlike nullopt, which means the point is outside
    // the form.
    return nullptr;
}

void Form::raiseMouse(MouseHandler Control::*event, MouseHandler Form::*formEvent, Control* target,
                      const PointerInput& in)
{
    // A move reports all the buttons held, a press or release the one that changed.
    const Integer button = in.kind == PointerInput::Move ? in.buttons : in.button;
    if (target) {
        // Handlers get coordinates relative to the control: x 100 over a control with Left 30
        // arrives as 70. They are worked out now and copied, as the event may run after the input
        // is gone.
        const Single x = in.x - target->Left, y = in.y - target->Top;
        if (target->*event) queueEvent(runtime, [=, shift = in.shift] { (target->*event)(button, shift, x, y); });
    } else if (this->*formEvent) {
        queueEvent(runtime,
                   [=, this, shift = in.shift, x = in.x, y = in.y] { (this->*formEvent)(button, shift, x, y); });
    }
}

bool Form::pointer(RuntimeKey, const PointerInput& in)
{
    if (ended_ || inHandler_) return true;
    // Kept for endDrag, which is given no position and drops at the last one seen.
    lastX_ = in.x;
    lastY_ = in.y;

    if (dragSource_) {
        // The widgets under a drag do not react to the mouse; every drag ends at a release.
        if (in.kind == PointerInput::Move) dragMove(in.x, in.y);
        if (in.kind == PointerInput::Release) dragDrop(in.x, in.y);
        endPress(runtime);  // the press that began the drag belongs to it: no MouseUp follows
        return true;
    }

    switch (in.kind) {
    case PointerInput::Press: {
        // A second button pressed while the first is held goes to the same target, wherever the
        // pointer is by then.
        if (!captured_) {
            const Target t = hit(in.x, in.y);
            if (!t) return false;
            captured_ = *t;
        }
        if (*captured_ && (*captured_)->DragMode == DragModes::Automatic) {
            // The control does not hear of the press: the drag takes it.
            Control* source = *captured_;
            // No handler is running here, so this runs at once; going through queueEvent makes a
            // failure end the form with a report, as a handler's does.
            queueEvent(runtime, [this, source] { beginDrag(runtime, *source); });
            return true;
        }
        raiseMouse(&Control::MouseDown, &Form::MouseDown, *captured_, in);
        // MouseDown has already run, so a drag it began shows here and the press is taken from the
        // widget.
        return dragSource_ != nullptr;
    }
    case PointerInput::Move: {
        // While a press is held its target gets the moves, even those outside the form.
        const Target target = captured_ ? captured_ : hit(in.x, in.y);
        if (!target) return false;
        raiseMouse(&Control::MouseMove, &Form::MouseMove, *target, in);
        return dragSource_ != nullptr;
    }
    case PointerInput::Release: {
        if (!captured_) return false;
        Control* target = *captured_;
        // The capture lasts until the last button is up: with two held, releasing one keeps it.
        // The target was copied first because this clears it.
        if (in.buttons == 0) captured_.reset();
        raiseMouse(&Control::MouseUp, &Form::MouseUp, target, in);
        return false;
    }
    }
    return false;
}

void Form::beginDrag(RuntimeKey, Control& source)
{
    if (ended_ || dragSource_ == &source) return;
    // Starting a drag from another control cancels the current one without a DragDrop.
    if (dragSource_) endDrag(runtime, *dragSource_, false);
    dragSource_ = &source;
    dragOver_.reset();
    if (peer_) peer_->beginDragPointer(source.DragIcon);
}

void Form::endDrag(RuntimeKey, Control& source, bool drop)
{
    if (dragSource_ != &source) return;  // not being dragged: nothing to do
    if (drop) {
        dragDrop(lastX_, lastY_);
        return;
    }
    dragSource_ = nullptr;
    dragOver_.reset();
    if (peer_) peer_->endDragPointer();
}

void Form::endPress(RuntimeKey)
{
    captured_.reset();
}

void Form::dragMove(Single x, Single y)
{
    const Target now = hit(x, y);
    auto over = [&](Control* target, Integer state) {
        // Copied, because a queued handler may run after dragSource_ has been cleared.
        Control* source = dragSource_;
        if (target) {
            if (target->DragOver)
                queueEvent(runtime, [=] { target->DragOver(*source, x - target->Left, y - target->Top, state); });
        } else if (DragOver) {
            queueEvent(runtime, [=, this] { DragOver(*source, x, y, state); });
        }
    };
    if (now == dragOver_) {
        if (now) over(*now, DragState::Over);
        return;
    }
    const Target before = dragOver_;
    dragOver_ = now;
    if (before) over(*before, DragState::Leave);
    // The Leave handler may have ended the drag, so it is checked again before Enter. Moving from
    // a control to the bare form gives the control Leave, the form Enter, and the form Over at the
    // next move.
    if (now && dragSource_) over(*now, DragState::Enter);
}

void Form::dragDrop(Single x, Single y)
{
    Control* source = dragSource_;
    const Target target = hit(x, y);
    // The drag is over before DragDrop runs, so the handler sees no drag in progress.
    dragSource_ = nullptr;
    dragOver_.reset();
    if (peer_) peer_->endDragPointer();
    // Released outside the form: the drag ends and no DragDrop is raised.
    if (!target) return;
    if (Control* c = *target) {
        if (c->DragDrop) queueEvent(runtime, [=] { c->DragDrop(*source, x - c->Left, y - c->Top); });
    } else if (DragDrop) {
        queueEvent(runtime, [=, this] { DragDrop(*source, x, y); });
    }
}

}  // namespace formrt
