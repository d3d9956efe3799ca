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
    Caption.setHooks(runtime, {}, [this](const String& c) {
        if (peer_) peer_->setCaption(c);
    });
    build();
    setUpDrawing();
}

Form::~Form() = default;

void Form::build()
{
    for (const auto& d : design_.controls) {
        Control& c = add(runtime, controlKindOf(d).make(*this, d));
        if (!d.index) continue;
        auto it = std::find_if(arrays_.begin(), arrays_.end(),
                               [&](const auto& a) { return a->name() == d.name; });
        if (it == arrays_.end()) it = arrays_.insert(arrays_.end(), controlKindOf(d).makeArray(*this, d.name));
        (*it)->adopt(runtime, c);
    }
}

Control* Form::find(std::string_view name, std::optional<Integer> index) const
{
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

void Form::attach(RuntimeKey, FormPeer& peer)
{
    peer_ = &peer;
    peer_->setCaption(Caption);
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
    return dispatch(runtime, [this] {
        if (Load) Load();
    });
}

void Form::setClientSize(RuntimeKey, Single width, Single height)
{
    clientWidth_ = width;
    clientHeight_ = height;
}

// -- dispatch ---------------------------------------------------------------------------

bool Form::dispatch(RuntimeKey, const std::function<void()>& handler)
{
    if (ended_) return false;
    if (inHandler_) {  // raised by a handler (Drag 2): part of that handler's run
        handler();
        return true;
    }
    String report;
    inHandler_ = true;
    try {
        handler();
    } catch (const RuntimeError& e) {
        report = "runtime error " + std::to_string(e.number()) + ": " + e.what();
    } catch (const std::exception& e) {
        report = String("internal error: ") + e.what();
    }
    inHandler_ = false;
    if (report.empty()) return true;
    ended_ = true;
    if (dragSource_) {
        dragSource_ = nullptr;
        if (peer_) peer_->endDragPointer();
    }
    if (onFailure_) onFailure_(report);
    return false;
}

void Form::fire(const std::function<void()>& handler) { dispatch(runtime, handler); }

// -- pointer input and the drag model ----------------------------------------------------

Form::Target Form::hit(Single x, Single y) const
{
    if (x < 0 || y < 0 || x >= clientWidth_ || y >= clientHeight_) return std::nullopt;
    // Controls made later lie on top of the earlier ones.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->Visible && (*it)->contains(x, y)) return it->get();
    return nullptr;
}

void Form::raiseMouse(MouseHandler Control::*event, MouseHandler Form::*formEvent, Control* target,
                      const PointerInput& in)
{
    const Integer button = in.kind == PointerInput::Move ? in.buttons : in.button;
    if (target) {
        const Single x = in.x - target->Left, y = in.y - target->Top;
        if (target->*event) fire([&] { (target->*event)(button, in.shift, x, y); });
    } else if (this->*formEvent) {
        fire([&] { (this->*formEvent)(button, in.shift, in.x, in.y); });
    }
}

bool Form::pointer(RuntimeKey, const PointerInput& in)
{
    if (ended_) return true;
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
        if (!captured_ && !capturedForm_) {
            const Target t = hit(in.x, in.y);
            if (!t) return false;
            captured_ = *t;
            capturedForm_ = !*t;
        }
        if (captured_ && captured_->DragMode == DragModes::Automatic) {
            // The control does not hear of the press: the drag takes it.
            Control* source = captured_;
            fire([this, source] { beginDrag(runtime, *source); });
            return true;
        }
        raiseMouse(&Control::MouseDown, &Form::MouseDown, captured_, in);
        return dragSource_ != nullptr;
    }
    case PointerInput::Move: {
        Control* target = captured_;
        if (!captured_ && !capturedForm_) {
            const Target t = hit(in.x, in.y);
            if (!t) return false;
            target = *t;
        }
        raiseMouse(&Control::MouseMove, &Form::MouseMove, target, in);
        return dragSource_ != nullptr;
    }
    case PointerInput::Release: {
        if (!captured_ && !capturedForm_) return false;
        Control* target = captured_;
        if (in.buttons == 0) captured_ = nullptr, capturedForm_ = false;
        raiseMouse(&Control::MouseUp, &Form::MouseUp, target, in);
        return false;
    }
    }
    return false;
}

void Form::beginDrag(RuntimeKey, Control& source)
{
    if (ended_ || dragSource_ == &source) return;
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
    captured_ = nullptr;
    capturedForm_ = false;
}

void Form::dragMove(Single x, Single y)
{
    const Target now = hit(x, y);
    auto over = [&](Control* target, Integer state) {
        Control& source = *dragSource_;
        if (target) {
            if (target->DragOver)
                fire([&] { target->DragOver(source, x - target->Left, y - target->Top, state); });
        } else if (DragOver) {
            fire([&] { DragOver(source, x, y, state); });
        }
    };
    if (now == dragOver_) {
        if (now) over(*now, DragState::Over);
        return;
    }
    const Target before = dragOver_;
    dragOver_ = now;
    if (before) over(*before, DragState::Leave);
    if (now && dragSource_) over(*now, DragState::Enter);
}

void Form::dragDrop(Single x, Single y)
{
    Control& source = *dragSource_;
    const Target target = hit(x, y);
    // The drag is over before DragDrop runs, so the handler sees no drag in progress.
    dragSource_ = nullptr;
    dragOver_.reset();
    if (peer_) peer_->endDragPointer();
    if (!target) return;
    if (Control* c = *target) {
        if (c->DragDrop) fire([&] { c->DragDrop(source, x - c->Left, y - c->Top); });
    } else if (DragDrop) {
        fire([&] { DragDrop(source, x, y); });
    }
}

}  // namespace formrt
