#pragma once
// A form: built from its design, it owns its controls, raises their events through one
// dispatch point, and runs the in-window drag model on the pointer input it is fed.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "formrt/control.h"
#include "formrt/control_array.h"
#include "formrt/design.h"
#include "formrt/drawing.h"
#include "formrt/peer.h"
#include "formrt/units.h"

namespace formrt {

// Mouse Button and Shift masks.
namespace Buttons {
constexpr Integer Left = 1;
constexpr Integer Right = 2;
constexpr Integer Middle = 4;
}  // namespace Buttons
namespace ShiftKeys {
constexpr Integer Shift = 1;
constexpr Integer Ctrl = 2;
constexpr Integer Alt = 4;
}  // namespace ShiftKeys

// One pointer report from the toolkit, in twips of the form's client area.
struct PointerInput {
    enum Kind { Press, Move, Release };
    Kind kind;
    Integer button = 0;   // Press, Release: the button that changed
    Integer buttons = 0;  // the buttons held after the change
    Integer shift = 0;
    Single x = 0, y = 0;
};

class Form {
public:
    explicit Form(FormDesign design);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Property<String> Caption;
    // The window's outer size, frame and title bar included, read anew each time.
    ReadOnly<Single> Width{[this] { return outerSize().width; }};
    ReadOnly<Single> Height{[this] { return outerSize().height; }};
    // Modal to the program; returns the button that closed the box. Virtual so a test can
    // watch what a program hands over while the real box still opens.
    virtual Integer MsgBox(const String& prompt, Integer style, const String& title);

    std::function<void()> Load;
    MouseHandler MouseDown, MouseMove, MouseUp;
    DragOverHandler DragOver;
    DragDropHandler DragDrop;

    // The pointer over the form (Pointers) and the picture shown for Pointers::Custom.
    Property<Integer> MousePointer;
    Property<Picture> MouseIcon;
    // Drawing on the client area at twips, in the foreground colour (the flags ask for no
    // colour of their own, so `colour` is not used); DrawFlags says which calls exist.
    void PSet(Integer flags, Single x, Single y, Long colour);
    void Line(Integer flags, Single x1, Single y1, Single x2, Single y2, Long colour);

    // Runtime side -------------------------------------------------------------------

    const FormDesign& design() const { return design_; }
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    Control* find(std::string_view name, std::optional<Integer> index = {}) const;

    // Connects the toolkit; controls made from now on get their widgets at once.
    void attach(RuntimeKey, FormPeer& peer);
    FormPeer* peer(RuntimeKey) const { return peer_; }
    Control& add(RuntimeKey, std::unique_ptr<Control> control);  // a control array's Load
    // Connects the pointer and the drawing surface; nullptr disconnects them.
    void attachSurface(RuntimeKey, FormSurfacePeer* surface);

    // Raises Load; false when it failed.
    bool raiseLoad(RuntimeKey);
    // Feeds one pointer report; true when the widget under the pointer must not react
    // to it (a drag runs, or began with it, or a handler is running).
    bool pointer(RuntimeKey, const PointerInput& input);
    void setClientSize(RuntimeKey, Single width, Single height);
    // How twips meet the screen's pixels, for hit-testing as the screen shows the controls.
    void setUnits(RuntimeKey, const Units& units) { units_ = units; }
    const Units& units() const { return units_; }
    Single clientWidth() const { return clientWidth_; }
    Single clientHeight() const { return clientHeight_; }
    Size outerSize() const;  // the client size while no window stands

    Control* dragSource() const { return dragSource_; }
    void beginDrag(RuntimeKey, Control& source);
    void endDrag(RuntimeKey, Control& source, bool drop);
    // The desktop's drag between programs took the release of the press that began it:
    // as after any drag, the pressed control hears no MouseUp.
    void endPress(RuntimeKey);

    // The one dispatch point, with two ways in. A kind raises its events through them.
    //
    // runEvent: the user's action, now. Runs the handler to its end, then the events its
    // own steps queued, in order; anything thrown in them ends the form and goes to
    // onFailure. Input that arrives while a handler runs (under a message box's loop) is
    // for a window the box blocks: it is not run, as the toolkit delivers none. True when
    // the handler ran to its end and the form goes on.
    bool runEvent(RuntimeKey, const std::function<void()>& handler);
    // queueEvent: an event the runtime raises itself (a Drag 2's DragDrop). Runs after the
    // running handler, so that no handler runs inside another; at once when none runs.
    void queueEvent(RuntimeKey, std::function<void()> handler);
    bool inHandler() const { return inHandler_; }
    bool ended() const { return ended_; }
    // The runtime's report of an unhandled error; the toolkit shows it and ends the program.
    void onFailure(RuntimeKey, std::function<void(const String& report)> show) { onFailure_ = std::move(show); }

protected:
    // The form class's own names for its controls; a name the design lacks or a control
    // of another kind is a runtime error, reported as any other.
    template <class T>
    T& control(std::string_view name) const
    {
        Control& c = single(name);
        if (auto* t = dynamic_cast<T*>(&c)) return *t;
        wrongKind(name);
    }
    template <class T>
    ControlArray<T>& controlArray(std::string_view name) const
    {
        ControlArrayBase& a = array(name);
        if (auto* t = dynamic_cast<ControlArray<T>*>(&a)) return *t;
        wrongKind(name);
    }
    // Wires a member function as a handler: `Load = handler(&Form1::Form_Load);`
    template <class F, class... A>
    std::function<void(A...)> handler(void (F::*method)(A...))
    {
        F* self = static_cast<F*>(this);
        return [self, method](A... args) { (self->*method)(args...); };
    }

private:
    // Where the pointer is: a control, the form itself (nullptr), or outside the window.
    using Target = std::optional<Control*>;
    Target hit(Single x, Single y) const;
    ControlArrayBase& array(std::string_view name) const;
    Control& single(std::string_view name) const;
    [[noreturn]] static void wrongKind(std::string_view name);
    void settlePointer();
    void raiseMouse(MouseHandler Control::*event, MouseHandler Form::*formEvent, Control* target,
                    const PointerInput& input);
    void dragMove(Single x, Single y);
    void dragDrop(Single x, Single y);
    void runCatching(const std::function<void()>& handler);
    void build();
    void setUpDrawing();
    void showPointer();

    FormDesign design_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<ControlArrayBase>> arrays_;
    FormPeer* peer_ = nullptr;
    FormSurfacePeer* surface_ = nullptr;
    Single clientWidth_, clientHeight_;
    Units units_;

    // What a press holds the mouse for until every button is up: nothing (nullopt), the
    // form itself (nullptr) or a control.
    using Capture = std::optional<Control*>;
    Capture captured_;
    Control* dragSource_ = nullptr;
    Target dragOver_;  // where the last DragOver went
    Single lastX_ = 0, lastY_ = 0;

    std::function<void(const String& report)> onFailure_;
    bool inHandler_ = false;
    std::deque<std::function<void()>> raised_;  // raised by the running handler, to run after it
    bool ended_ = false;
};

}  // namespace formrt
