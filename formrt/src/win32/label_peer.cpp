// The label on STATIC.
#include "formrt/label.h"
#include "window_peer.h"

namespace formrt::win32 {

namespace {

// A label: STATIC, wrapping its text at the right edge; '&' is a character, not a
// mnemonic. It lets the mouse through to the form, which tells what is under the pointer.
// BorderStyle 1 is the system's one-pixel border.
class LabelWindowPeer : public WindowPeer<LabelPeer> {
public:
    using WindowPeer::WindowPeer;
    void setCaption(const String& caption) override { SetWindowTextW(window(), widen(caption).c_str()); }
    void setBorderStyle(Integer style) override
    {
        LONG_PTR s = GetWindowLongPtrW(window(), GWL_STYLE);
        s = style == BorderStyles::FixedSingle ? (s | WS_BORDER) : (s & ~LONG_PTR(WS_BORDER));
        SetWindowLongPtrW(window(), GWL_STYLE, s);
        SetWindowPos(window(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

}  // namespace

MadePeer makeLabelPeer(Label&, const PeerSite& site)
{
    return made(std::make_unique<LabelWindowPeer>(makeChild(site, L"STATIC", SS_LEFT | SS_NOPREFIX), site.units));
}

}  // namespace formrt::win32
