// The text box on a multi-line EDIT. The control keeps line breaks as CR LF; the program
// sees line feeds, as on every platform. The control has no drag and drop of its own: a
// press on the selection is the runtime's, and moved past the system's drag distance it
// drags the selection through OLE (ole_drag), raising OLEStartDrag; drops on the box come
// through its OLE drop target (ole_drop).
#include <windowsx.h>

#include <cstdlib>
#include <optional>

#include "formrt/textbox.h"
#include "ole_data.h"
#include "ole_drag.h"
#include "ole_drop.h"
#include "runtime_keys.h"
#include "window_peer.h"

namespace formrt::win32 {

namespace {

std::wstring wideText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(std::size_t(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(std::size_t(got > 0 ? got : 0));
    return text;
}

struct Selection {
    DWORD start = 0, end = 0;
};

Selection selectionOf(HWND window)
{
    Selection s;
    SendMessageW(window, EM_GETSEL, WPARAM(&s.start), LPARAM(&s.end));
    return s;
}

// The character nearest to `at` (client pixels): EM_CHARFROMPOS gives its index in 16 bits,
// completed from the start of its line.
DWORD charAt(HWND window, POINT at)
{
    const LRESULT hit = SendMessageW(window, EM_CHARFROMPOS, 0, MAKELPARAM(at.x, at.y));
    const LRESULT lineStart = SendMessageW(window, EM_LINEINDEX, HIWORD(hit), 0);
    if (lineStart < 0) return LOWORD(hit);
    return DWORD(lineStart) + ((LOWORD(hit) - DWORD(lineStart)) & 0xFFFF);
}

class TextBoxWindowPeer : public WindowPeer<TextBoxPeer> {
public:
    TextBoxWindowPeer(TextBox& box, HWND window, const Units& units)
        : WindowPeer(window, units), box_(box), drops_(box, window, units)
    {
    }
    ~TextBoxWindowPeer() override { drops_.forget(); }

    void setText(const String& text) override
    {
        setting_ = true;
        SetWindowTextW(window(), withCrLf(widen(text)).c_str());
        setting_ = false;
    }
    String selectedText() const override
    {
        const Selection s = selectionOf(window());
        const std::wstring wide = wideText(window());
        if (s.end > wide.size() || s.start >= s.end) return {};
        return withLineFeeds(narrow(wide.substr(s.start, s.end - s.start)));
    }
    void setAcceptsDrops(Boolean accepts) override { drops_.accept(accepts); }
    void insertAt(const String& text, Single x, Single y) override
    {
        // From the box's top-left, its frame included, to the control's client pixels.
        POINT at{int(units().toPixels(x)), int(units().toPixels(y))};
        RECT outer{};
        GetWindowRect(window(), &outer);
        POINT client{0, 0};
        ClientToScreen(window(), &client);
        at.x -= client.x - outer.left;
        at.y -= client.y - outer.top;
        const DWORD character = charAt(window(), at);
        SendMessageW(window(), EM_SETSEL, character, LPARAM(character));
        SendMessageW(window(), EM_REPLACESEL, TRUE, LPARAM(withCrLf(widen(text)).c_str()));
    }

    void command(WORD code) override
    {
        if (code == EN_CHANGE && !setting_) box_.userEdited(runtime, withLineFeeds(windowText(window())));
    }
    bool ownPointer() const override { return true; }
    void forget() override
    {
        drops_.forget();
        WindowPeer::forget();
    }

    // A press of the left button alone on the selection of a box that drags by itself is
    // the runtime's: the control, which would drop the selection and select anew, never
    // sees it.
    bool pressed(UINT message, WPARAM keys, POINT at) override
    {
        pressedAt_.reset();
        if (message != WM_LBUTTONDOWN || (keys & MK_SHIFT) || box_.OLEDragMode != OLEDragModes::Automatic) return false;
        if (!onSelection(at)) return false;
        pressedAt_ = at;
        SetFocus(window());
        return true;
    }

    bool heard(UINT message, WPARAM keys, POINT at) override
    {
        if (!pressedAt_) return false;
        if (message == WM_LBUTTONUP) {
            // A click on the selection: the caret goes where it was pressed.
            const DWORD c = charAt(window(), *pressedAt_);
            pressedAt_.reset();
            SendMessageW(window(), EM_SETSEL, c, LPARAM(c));
            return true;
        }
        if (message != WM_MOUSEMOVE) return false;
        // A release the box never saw (a menu took it) ended the press too.
        if (!(keys & MK_LBUTTON)) {
            pressedAt_.reset();
            return false;
        }
        if (std::abs(at.x - pressedAt_->x) < GetSystemMetrics(SM_CXDRAG) &&
            std::abs(at.y - pressedAt_->y) < GetSystemMetrics(SM_CYDRAG))
            return true;
        pressedAt_.reset();
        drag();
        return true;
    }

private:
    // Whether `at` (client pixels) lies on a selected character as the control shows it:
    // within its cell, the line's height from its left edge to the next character's.
    bool onSelection(POINT at) const
    {
        const HWND w = window();
        const Selection s = selectionOf(w);
        if (s.start >= s.end) return false;
        const std::wstring text = wideText(w);
        const HDC dc = GetDC(w);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        const DWORD nearest = charAt(w, at);
        bool on = false;
        for (DWORD c = nearest > 0 ? nearest - 1 : 0; c <= nearest + 1 && !on; ++c) {
            if (c < s.start || c >= s.end || c >= text.size() || text[c] == L'\r' || text[c] == L'\n') continue;
            const LRESULT p = SendMessageW(w, EM_POSFROMCHAR, c, 0);
            if (p == -1) continue;
            const int left = short(LOWORD(p)), top = short(HIWORD(p));
            int right = left;
            const LRESULT next = c + 1 < text.size() ? SendMessageW(w, EM_POSFROMCHAR, c + 1, 0) : -1;
            if (next != -1 && short(HIWORD(next)) == top && short(LOWORD(next)) > left) {
                right = short(LOWORD(next));
            } else {  // the last of its line: as wide as it shows
                SIZE size{};
                const int count = c + 1 < text.size() && IS_HIGH_SURROGATE(text[c]) ? 2 : 1;
                GetTextExtentPoint32W(dc, &text[c], count, &size);
                right = left + size.cx;
            }
            on = at.x >= left && at.x < right && at.y >= top && at.y < top + metrics.tmHeight;
        }
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        return on;
    }

    void drag()
    {
        const HWND w = window();
        const Selection s = selectionOf(w);
        const std::wstring text = wideText(w);
        if (s.start >= s.end || s.end > text.size()) return;
        const std::wstring dragged = text.substr(s.start, s.end - s.start);
        const auto offer = box_.beginOLEDrag(runtime, withLineFeeds(narrow(dragged)));
        if (!offer) return;
        DWORD allowed = 0;
        if (offer->allowedEffects & DropEffects::Copy) allowed |= DROPEFFECT_COPY;
        if (offer->allowedEffects & DropEffects::Move) allowed |= DROPEFFECT_MOVE;
        const HWND form = GetParent(w);
        const DWORD done = dragText(withCrLf(widen(offer->text)), allowed);
        SendMessageW(form, modalLoopEnded, 0, 0);
        if (!box_.oleDragEnded(runtime) || !window()) return;
        // The target took a move: the dragged text leaves the box, if it is still there.
        if (done != DROPEFFECT_MOVE) return;
        const std::wstring now = wideText(w);
        if (s.end > now.size() || now.compare(s.start, s.end - s.start, dragged) != 0) return;
        SendMessageW(w, EM_SETSEL, s.start, LPARAM(s.end));
        SendMessageW(w, EM_REPLACESEL, TRUE, LPARAM(L""));
    }

    TextBox& box_;
    TextDropTarget drops_;
    bool setting_ = false;
    std::optional<POINT> pressedAt_;  // a press held on the selection, in client pixels
};

}  // namespace

MadePeer makeTextBoxPeer(TextBox& box, const PeerSite& site)
{
    // Multi-line (the core makes no other), wrapped at the box's width, without scroll bars.
    const HWND w = makeChild(site, L"EDIT", ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP,
                             WS_EX_CLIENTEDGE);
    return made(std::make_unique<TextBoxWindowPeer>(box, w, site.units));
}

}  // namespace formrt::win32
