// The list box on LISTBOX.
#include "formrt/listbox.h"
#include "runtime_keys.h"
#include "window_peer.h"

namespace formrt::win32 {

namespace {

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
    bool pressed(UINT, WPARAM, POINT at) override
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

}  // namespace

MadePeer makeListBoxPeer(ListBox& list, const PeerSite& site)
{
    const HWND w = makeChild(site, L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                             WS_EX_CLIENTEDGE);
    return made(std::make_unique<ListBoxWindowPeer>(list, w, site.units));
}

}  // namespace formrt::win32
