/*
 * Implements what controls of every kind share: geometry, visibility, dragging, cloning and access
 * to members by name. A late-bound access first turns an empty name into the kind's default
 * member, then tries the properties that registered themselves with the control, then the kind's
 * own table and last the base table. A geometry write is checked, stored and then passed to the
 * peer if there is one. Without a peer the stored values simply wait, and attaching one replays
 * them onto it.
 */
#include "formrt/control.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "control_kinds.h"
#include "formrt/error.h"
#include "formrt/form.h"
#include "members.h"
#include "runtime_keys.h"

namespace formrt {

namespace {

void checkCoordinate(const Single& v)
{
    if (!std::isfinite(v)) raise(ErrorCode::Overflow, "Overflow");
}

void checkSize(const Single& v)
{
    // The finite check must come first: NaN would pass the test below, since comparing it with 0
    // is false.
    checkCoordinate(v);
    if (v < 0) raise(ErrorCode::InvalidPropertyValue, "Invalid property value: a size below 0");
}

const Value& argument(std::span<const Value> args, size_t i)
{
    // Static, so the reference handed back for a missing argument outlives the call.
    static const Value missing;
    return i < args.size() ? args[i] : missing;
}

// A missing or Empty argument becomes nullopt, which Move reads as "keep": the arguments 100,
// Empty, 300 set the left edge to 100 and the width to 300, leaving top and height alone.
std::optional<Single> optionalSingle(std::span<const Value> args, size_t i)
{
    if (i >= args.size() || args[i].isEmpty()) return std::nullopt;
    return args[i].toSingle();
}

void callMove(Control& c, std::span<const Value> args)
{
    if (args.empty() || args.size() > 4) raise(ErrorCode::InvalidArgument, "Move takes from 1 to 4 arguments");
    c.Move(argument(args, 0).toSingle(), optionalSingle(args, 1), optionalSingle(args, 2), optionalSingle(args, 3));
}

void callDrag(Control& c, std::span<const Value> args)
{
    c.Drag(args.empty() ? DragAction::Begin : args[0].toInteger());
}

constexpr Control::MemberEntry baseMembers[] = {
    property<&Control::Left>("Left"),
    property<&Control::Top>("Top"),
    property<&Control::Width>("Width"),
    property<&Control::Height>("Height"),
    property<&Control::Visible>("Visible"),
    property<&Control::DragMode>("DragMode"),
    method("Move", callMove),
    method("Drag", callDrag),
};

bool sameName(std::string_view a, std::string_view b)
{
    // Equal lengths are required first, which keeps the comparison inside both views (they need no
    // terminating zero) and stops a mere prefix from matching.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

Value Member::get() const
{
    const std::string_view name = control_.resolved(name_);
    if (const auto* p = control_.property(name)) return p->read();
    const auto& m = control_.member(name);
    if (!m.get) raise(ErrorCode::NoSuchMember, "'" + String(name_) + "' cannot be read");
    return m.get(control_);
}

Member& Member::operator=(const Value& v)
{
    const std::string_view name = control_.resolved(name_);
    if (auto* p = control_.property(name)) {
        if (!p->writable()) raise(ErrorCode::NoSuchMember, "'" + String(name_) + "' cannot be written");
        p->write(v);
        return *this;
    }
    const auto& m = control_.member(name);
    if (!m.set) raise(ErrorCode::NoSuchMember, "'" + String(name_) + "' cannot be written");
    m.set(control_, v);
    return *this;
}

// Exactly one argument given to a writable property or settable member counts as an assignment;
// any other use of a non-method raises NoSuchMember.
void Member::call(std::span<const Value> args) const
{
    const std::string_view name = control_.resolved(name_);
    if (auto* p = control_.property(name)) {
        if (!p->writable() || args.size() != 1)
            raise(ErrorCode::NoSuchMember, "'" + String(name_) + "' is not a method");
        p->write(args[0]);
        return;
    }
    const auto& m = control_.member(name);
    if (m.call) {
        m.call(control_, args);
    } else if (m.set && args.size() == 1) {
        m.set(control_, args[0]);
    } else {
        raise(ErrorCode::NoSuchMember, "'" + String(name_) + "' is not a method");
    }
}

DeclaredProperty::DeclaredProperty(Control& owner, std::string_view name) : owner_(owner), name_(name)
{
    // Properties register as they are constructed, in declaration order, so two controls of one
    // kind have matching lists; clone relies on this.
    owner.declared_.push_back(this);
}

ControlPeer* DeclaredProperty::peer() const
{
    return owner_.peer(runtime);
}

Control::Control(Form& form, const ControlDesign& design)
    : Left(design.left), Top(design.top), Width(design.width), Height(design.height),
      form_(form), design_(design), name_(design.name), index_(design.index), kind_(design.kind),
      tabIndex_(design.tabIndex)
{
    auto geometry = [this](const Single&) { geometryChanged(); };
    Left.setHooks(runtime, checkCoordinate, geometry);
    Top.setHooks(runtime, checkCoordinate, geometry);
    Width.setHooks(runtime, checkSize, geometry);
    Height.setHooks(runtime, checkSize, geometry);
    Visible.setHooks(runtime, {}, [this](const Boolean& v) {
        if (peer_) peer_->setVisible(v);
    });
    DragMode.setHooks(runtime, oneOf("DragMode", {DragModes::Manual, DragModes::Automatic}), {});
}

Control::~Control() = default;

void Control::Move(Single left, std::optional<Single> top, std::optional<Single> width,
                   std::optional<Single> height)
{
    // Checked whole before any part is taken, so a bad argument moves nothing.
    checkCoordinate(left);
    if (top) checkCoordinate(*top);
    if (width) checkSize(*width);
    if (height) checkSize(*height);
    // update skips the hooks, so the widget gets one setGeometry with the final rectangle instead
    // of a call for each part with old and new values mixed.
    Left.update(runtime, left);
    if (top) Top.update(runtime, *top);
    if (width) Width.update(runtime, *width);
    if (height) Height.update(runtime, *height);
    geometryChanged();
}

void Control::Drag(Integer action)
{
    switch (action) {
    case DragAction::Begin: form_.beginDrag(runtime, *this); break;
    case DragAction::End: form_.endDrag(runtime, *this, true); break;
    case DragAction::Cancel: form_.endDrag(runtime, *this, false); break;
    default:
        raise(ErrorCode::InvalidArgument, "Drag takes the action 0, 1 or 2, not " +
                                              std::to_string(action));
    }
}

bool Control::contains(Single x, Single y) const
{
    return form_.units().shows(Left, Top, Width, Height, x, y);
}

void Control::attach(RuntimeKey, std::unique_ptr<ControlPeer> peer)
{
    peer_ = std::move(peer);
    if (peer_) syncPeer();
}

// Needs peer_ set, as attach ensures, because it is dereferenced here without a test.
void Control::syncPeer()
{
    for (const DeclaredProperty* p : declared_) p->show(*peer_);
    geometryChanged();
    peer_->setVisible(Visible);
}

void Control::geometryChanged()
{
    if (peer_) peer_->setGeometry(Left, Top, Width, Height);
}

std::unique_ptr<Control> Control::clone(Integer index) const
{
    // The stored design still has the geometry the control was built with, so the current values
    // replace it. Visible and DragMode are not copied here.
    ControlDesign d = design_;
    d.index = index;
    d.left = Left;
    d.top = Top;
    d.width = Width;
    d.height = Height;
    d.tabIndex = 0;
    auto copy = controlKindOf(d).make(form_, d);
    // Pairing by position works because the copy is made from the same design, hence the same
    // kind.
    for (size_t i = 0; i < declared_.size(); ++i) declared_[i]->copyTo(*copy->declared_[i]);
    return copy;
}

DeclaredProperty* Control::property(std::string_view name) const
{
    for (DeclaredProperty* p : declared_)
        if (sameName(p->name(), name)) return p;
    return nullptr;
}

std::string_view Control::resolved(std::string_view name) const
{
    if (!name.empty()) return name;
    // The default member is the kind's table entry with an empty name; its aliasOf gives the real
    // name to look up.
    for (const auto& m : members())
        if (m.name.empty()) return m.aliasOf;
    raise(ErrorCode::NoSuchMember, "'" + name_ + "' has no default value");
}

const Control::MemberEntry& Control::member(std::string_view name) const
{
    // The kind's table is searched before the base one, so its entry wins when both have a name.
    // The unnamed entry is only an alias and is passed over.
    for (const auto& m : members())
        if (!m.name.empty() && sameName(m.name, name)) return m;
    for (const auto& m : baseMembers)
        if (sameName(m.name, name)) return m;
    raise(ErrorCode::NoSuchMember, "'" + name_ + "' has no member '" + String(name) + "'");
}

}  // namespace formrt
