// UTF-8 (the runtime's strings) and UTF-16 (the system's), and the controls' windows.
#include <vector>

#include "window_peer.h"

namespace formrt::win32 {

// Converts in two passes, the first only measuring. The length is passed explicitly, so no
// terminator is counted and an embedded NUL is kept; a failed measurement gives an empty string.
std::wstring widen(const String& text)
{
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

String narrow(const std::wstring& text)
{
    // The API rejects a length of zero, so empty text returns early. A surrogate pair, two units
    // here, becomes four bytes.
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    String out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

String windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // One extra unit for the NUL GetWindowTextW writes; the count it returns leaves that out, so
    // the resize trims it.
    std::wstring text(std::size_t(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(std::size_t(got > 0 ? got : 0));
    return narrow(text);
}

HWND makeChild(const PeerSite& site, const wchar_t* windowClass, DWORD style, DWORD exStyle)
{
    const HWND w = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, site.parent,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    // A new control draws in the system font until it is given another.
    SendMessageW(w, WM_SETFONT, WPARAM(site.font), FALSE);
    return w;
}

}  // namespace formrt::win32
