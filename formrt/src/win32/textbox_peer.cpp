// The text box on a multi-line EDIT. The control keeps line breaks as CR LF; the program
// sees line feeds, as on every platform.
#include "formrt/textbox.h"
#include "runtime_keys.h"
#include "window_peer.h"

namespace formrt::win32 {

namespace {

std::wstring withCrLf(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (text[i] == L'\n') {
            out += L"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

String withLineFeeds(const String& text)
{
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

class TextBoxWindowPeer : public WindowPeer<TextBoxPeer> {
public:
    TextBoxWindowPeer(TextBox& box, HWND window, const Units& units) : WindowPeer(window, units), box_(box) {}

    void setText(const String& text) override
    {
        setting_ = true;
        SetWindowTextW(window(), withCrLf(widen(text)).c_str());
        setting_ = false;
    }
    String selectedText() const override
    {
        DWORD start = 0, end = 0;
        SendMessageW(window(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
        const String all = windowText(window());
        const std::wstring wide = widen(all);
        if (end > wide.size() || start >= end) return {};
        return withLineFeeds(narrow(wide.substr(start, end - start)));
    }
    void setAcceptsDrops(Boolean) override {}
    void insertAt(const String& text, Single x, Single y) override
    {
        const POINT at{int(units().toPixels(x)), int(units().toPixels(y))};
        const LRESULT hit = SendMessageW(window(), EM_CHARFROMPOS, 0, MAKELPARAM(at.x, at.y));
        const WPARAM character = LOWORD(hit);
        SendMessageW(window(), EM_SETSEL, character, LPARAM(character));
        SendMessageW(window(), EM_REPLACESEL, TRUE, LPARAM(withCrLf(widen(text)).c_str()));
    }

    void command(WORD code) override
    {
        if (code == EN_CHANGE && !setting_) box_.userEdited(runtime, withLineFeeds(windowText(window())));
    }
    bool ownPointer() const override { return true; }

private:
    TextBox& box_;
    bool setting_ = false;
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
