// The label, the list box and the command button on the system's own controls.
#include <windowsx.h>

#include "formrt/commandbutton.h"
#include "formrt/label.h"
#include "formrt/listbox.h"
#include "runtime_keys.h"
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

class ListBoxWindowPeer : public WindowPeer<ListBoxPeer> {
public:
    ListBoxWindowPeer(ListBox& list, HWND window, const Units& units) : WindowPeer(window, units), list_(list) {}

    void insertItem(int position, const String& text) override
    {
        SendMessageW(window(), LB_INSERTSTRING, WPARAM(position), LPARAM(widen(text).c_str()));
    }
    void setListIndex(int index) override { SendMessageW(window(), LB_SETCURSEL, WPARAM(index), 0); }

    // The keyboard changes the selection too; the core keeps the list's Text.
    void command(WORD code) override
    {
        if (code == LBN_SELCHANGE) selected();
    }

    // Any button selects the entry under the pointer before the program's MouseDown runs.
    bool pressed(POINT at) override
    {
        SetFocus(window());
        const LRESULT hit = SendMessageW(window(), LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
        if (HIWORD(hit) == 0) {
            SendMessageW(window(), LB_SETCURSEL, LOWORD(hit), 0);
            selected();
        }
        return true;
    }

private:
    void selected()
    {
        const LRESULT index = SendMessageW(window(), LB_GETCURSEL, 0, 0);
        list_.userSelected(runtime, index == LB_ERR ? -1 : int(index));
    }
    ListBox& list_;
};

// A press that begins an automatic drag never reaches the button: the form window
// swallows it, so the button is neither shown down nor clicked.
class CommandButtonWindowPeer : public WindowPeer<CommandButtonPeer> {
public:
    using WindowPeer::WindowPeer;
    void setCaption(const String& caption) override { SetWindowTextW(window(), widen(caption).c_str()); }
};

}  // namespace

MadePeer makeLabelPeer(Label&, const PeerSite& site)
{
    return made(std::make_unique<LabelWindowPeer>(makeChild(site, L"STATIC", SS_LEFT | SS_NOPREFIX), site.units));
}

MadePeer makeListBoxPeer(ListBox& list, const PeerSite& site)
{
    const HWND w = makeChild(site, L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                             WS_EX_CLIENTEDGE);
    return made(std::make_unique<ListBoxWindowPeer>(list, w, site.units));
}

MadePeer makeCommandButtonPeer(CommandButton&, const PeerSite& site)
{
    return made(std::make_unique<CommandButtonWindowPeer>(makeChild(site, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP),
                                                          site.units));
}

}  // namespace formrt::win32
