#pragma once
// What every Win32 peer shares: its child window, twips to pixels, text in UTF-16, and the
// hooks the form window uses to route the mouse and the controls' notifications.
#include <windows.h>

#include <memory>
#include <string>

#include "formrt/peer.h"
#include "formrt/units.h"

namespace formrt::win32 {

std::wstring widen(const String& text);
String narrow(const std::wstring& text);
String windowText(HWND window);

// A control's rectangle in pixels, by the one rounding of its edges (Units::edge).
inline RECT pixelRect(const Units& u, double left, double top, double width, double height)
{
    return {u.edge(left), u.edge(top), u.edge(left + width), u.edge(top + height)};
}

// Sent to the form by a control whose modal loop took the keys (an OLE drag) as it ends.
constexpr UINT modalLoopEnded = WM_APP + 1;

// What the form window needs of a control's window. Each kind's peer is one object with
// two faces: the core's interface for its kind, and this one.
class Win32Peer {
public:
    virtual ~Win32Peer() = default;
    virtual HWND window() const = 0;
    // A press the control answers itself before the program hears of it (`message` with
    // its keys, at the control's own client pixels); true when the control must not see
    // the press as well.
    virtual bool pressed(UINT /*message*/, WPARAM /*keys*/, POINT /*at*/) { return false; }
    // A move or a release the program has heard of, which the control may answer itself
    // (a text box begins a drag of its selection); true when the control must not see it.
    virtual bool heard(UINT /*message*/, WPARAM /*keys*/, POINT /*at*/) { return false; }
    // A notification the control sent its parent (WM_COMMAND's code).
    virtual void command(WORD /*code*/) {}
    // The control shows a pointer of its own (a text box's I-beam), not the form's.
    virtual bool ownPointer() const { return false; }
    // The system destroyed the window (with its form's): the peer lets go of it.
    virtual void forget() = 0;
};

// The common base: `Interface` is the kind's peer interface in the core.
template <class Interface>
class WindowPeer : public Interface, public Win32Peer {
public:
    WindowPeer(HWND window, const Units& units) : window_(window), units_(units) {}
    ~WindowPeer() override
    {
        if (window_) DestroyWindow(window_);
    }
    void setGeometry(Single left, Single top, Single width, Single height) override
    {
        if (!window_) return;
        const RECT r = pixelRect(units_, left, top, width, height);
        SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void setVisible(Boolean visible) override
    {
        if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
    }
    HWND window() const override { return window_; }
    void forget() override { window_ = nullptr; }

protected:
    const Units& units() const { return units_; }

private:
    HWND window_;
    const Units& units_;
};

// Where a peer's window goes: a child of the form's client area, at the form's units, in
// the form's font.
struct PeerSite {
    HWND parent;
    const Units& units;
    HFONT font;
};

// A child window of the site's, shown, in its font.
HWND makeChild(const PeerSite& site, const wchar_t* windowClass, DWORD style, DWORD exStyle = 0);

struct MadePeer {
    std::unique_ptr<ControlPeer> peer;
    Win32Peer* win32 = nullptr;
};

template <class P>
MadePeer made(std::unique_ptr<P> peer)
{
    Win32Peer* w = peer.get();
    return {std::move(peer), w};
}

// Makes the window and peer of a control by its kind (peers.cpp, from the kind's entry).
MadePeer makePeer(Control& control, const PeerSite& site);

}  // namespace formrt::win32
