#pragma once
// The base of every control: place, visibility, the drag model's properties, the mouse and
// drag events, and members reached by name at run time.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formrt/design.h"
#include "formrt/kind_property.h"
#include "formrt/peer.h"
#include "formrt/picture.h"
#include "formrt/property.h"
#include "formrt/value.h"

namespace formrt {

class Form;
class Control;

using MouseHandler = std::function<void(Integer Button, Integer Shift, Single X, Single Y)>;
using DragOverHandler = std::function<void(Control& Source, Single X, Single Y, Integer State)>;
using DragDropHandler = std::function<void(Control& Source, Single X, Single Y)>;

// DragOver's State.
namespace DragState {
constexpr Integer Enter = 0;
constexpr Integer Leave = 1;
constexpr Integer Over = 2;
}  // namespace DragState

// Drag's action.
namespace DragAction {
constexpr Integer Cancel = 0;
constexpr Integer Begin = 1;
constexpr Integer End = 2;
}  // namespace DragAction

// DragMode.
namespace DragModes {
constexpr Integer Manual = 0;
constexpr Integer Automatic = 1;
}  // namespace DragModes

// One member of a control reached by name: `Source["Visible"] = false`,
// `Single w = Source["Width"]`, `Source["Move"](left, top)`.
class Member {
public:
    Member(Control& control, std::string_view name) : control_(control), name_(name) {}
    Value get() const;
    operator Value() const { return get(); }
    operator Single() const { return get().toSingle(); }
    operator String() const { return get().toString(); }
    operator Boolean() const { return get().toBoolean(); }
    Member& operator=(const Value& v);
    template <class... A>
    void operator()(const A&... args) const
    {
        if constexpr (sizeof...(A) == 0) {
            call({});
        } else {
            const Value values[] = {Value(args)...};
            call(values);
        }
    }

private:
    void call(std::span<const Value> args) const;
    Control& control_;
    std::string_view name_;
};

class Control {
public:
    Control(Form& form, const ControlDesign& design);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const String& name() const { return name_; }
    std::optional<Integer> index() const { return index_; }
    ControlKind kind() const { return kind_; }
    Integer tabIndex() const { return tabIndex_; }  // the design's place in the tab order
    Form& form() const { return form_; }

    Property<Single> Left, Top, Width, Height;
    Property<Boolean> Visible{true};
    Property<Integer> DragMode{DragModes::Manual};
    Property<Picture> DragIcon;

    void Move(Single left, std::optional<Single> top = {}, std::optional<Single> width = {},
              std::optional<Single> height = {});
    void Drag(Integer action = DragAction::Begin);

    // Late-bound access, as to any control: an unknown name is a runtime error.
    Member operator[](std::string_view name) { return Member(*this, name); }
    // The default member's value, read by name.
    Value value() { return Member(*this, "").get(); }

    MouseHandler MouseDown, MouseMove, MouseUp;
    DragOverHandler DragOver;
    DragDropHandler DragDrop;

    // Whether the screen shows this control on the pixel under (x, y), form client twips.
    bool contains(Single x, Single y) const;

    // Runtime side.
    void attach(RuntimeKey, std::unique_ptr<ControlPeer> peer);
    ControlPeer* peer(RuntimeKey) const { return peer_.get(); }
    // The kind's properties (KindProperty, KindReadOnly), in the order declared.
    std::span<DeclaredProperty* const> properties(RuntimeKey) const { return declared_; }

    // A member reached by name other than a kind's property (a method, the default
    // member); a kind declares its own with members.h, one line each.
    struct MemberEntry {
        std::string_view name;  // "" is the default member
        Value (*get)(Control&) = nullptr;
        void (*set)(Control&, const Value&) = nullptr;
        void (*call)(Control&, std::span<const Value>) = nullptr;
        std::string_view aliasOf = {};  // the default member: the member it is
    };

protected:
    // The members this kind adds to the base's other than its properties (methods, the
    // default member); searched before the base's.
    virtual std::span<const MemberEntry> members() const { return {}; }
    // Sends every property to a newly attached peer; a kind with more than its properties
    // to show (a list's entries) sends that first, then calls this.
    virtual void syncPeer();
    template <class P>
    P* peerAs() const { return static_cast<P*>(peer_.get()); }

private:
    friend class ControlArrayBase;
    friend class DeclaredProperty;
    friend class Member;
    // A new control like this one (a control array's Load): its kind, place, size and each
    // property its declaration copies.
    std::unique_ptr<Control> clone(Integer index) const;
    DeclaredProperty* property(std::string_view name) const;
    const MemberEntry& member(std::string_view name) const;
    std::string_view resolved(std::string_view name) const;
    void geometryChanged();

    Form& form_;
    ControlDesign design_;  // the row it was made from
    String name_;
    std::optional<Integer> index_;
    ControlKind kind_;
    Integer tabIndex_;
    std::unique_ptr<ControlPeer> peer_;
    std::vector<DeclaredProperty*> declared_;
};

}  // namespace formrt
