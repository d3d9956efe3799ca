// The tests' inspector: reads the windows of the programs running in the same Wine
// session, as a screen reader would, and answers on standard output, one JSON line to a
// request line on standard input:
//   top                 the shown top-level windows: [{"id", "xid", "class"}]
//   close ID            where a top-level window's close button is: [x, y, width, height]
//   move ID X Y         moves a top-level window's frame to X, Y of the screen: true once done
//   char ID OFFSET      where a text box shows one character (OFFSET in its text with line
//                       feeds): [left, top, right] on the screen; null where it shows none
//   node ID             one window ("HWND") or list entry ("HWND:INDEX"):
//                       {"role", "name", "text", "rect": [x, y, width, height] on the screen,
//                        "states": [...], "children": [ID, ...]}
// A form's rectangle is its client area; a control's, its whole window.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w)
{
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Line breaks as a screen reader gives them: line feeds.
std::wstring lineFeeds(std::wstring s)
{
    for (std::size_t i; (i = s.find(L"\r\n")) != std::wstring::npos;) s.erase(i, 1);
    return s;
}

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string idOf(HWND w) { return std::to_string(reinterpret_cast<std::uintptr_t>(w)); }

std::wstring rawTextOf(HWND w)
{
    const LRESULT n = SendMessageW(w, WM_GETTEXTLENGTH, 0, 0);
    std::wstring t(std::size_t(n) + 1, L'\0');
    const LRESULT got = SendMessageW(w, WM_GETTEXT, WPARAM(n + 1), LPARAM(t.data()));
    t.resize(std::size_t(got));
    return t;
}

std::wstring textOf(HWND w) { return lineFeeds(rawTextOf(w)); }

// An offset in the control's text (CR LF) as one in the text with line feeds, and back.
std::size_t lineFeedOffset(const std::wstring& raw, std::size_t offset)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < offset && i < raw.size(); ++i)
        if (!(raw[i] == L'\r' && i + 1 < raw.size() && raw[i + 1] == L'\n')) ++out;
    return out;
}

std::size_t controlOffset(const std::wstring& raw, std::size_t offset)
{
    std::size_t i = 0;
    for (std::size_t seen = 0; i < raw.size() && seen < offset; ++i)
        if (!(raw[i] == L'\r' && i + 1 < raw.size() && raw[i + 1] == L'\n')) ++seen;
    return i;
}

std::wstring classOf(HWND w)
{
    wchar_t c[256] = {};
    GetClassNameW(w, c, 256);
    return c;
}

std::string rectJson(RECT r)
{
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "," +
           std::to_string(r.bottom - r.top) + "]";
}

std::vector<HWND> childrenOf(HWND parent)
{
    struct Found {
        HWND parent;
        std::vector<HWND> children;
    } found{parent, {}};
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM l) -> BOOL {
            auto* f = reinterpret_cast<Found*>(l);
            if (GetAncestor(w, GA_PARENT) == f->parent) f->children.push_back(w);
            return TRUE;
        },
        LPARAM(&found));
    return found.children;
}

std::string top()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND w, LPARAM l) -> BOOL {
            if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
            return TRUE;
        },
        LPARAM(&windows));
    std::string out = "[";
    for (HWND w : windows) {
        if (out.size() > 1) out += ",";
        // Wine keeps the X window that shows a top-level window as a property of it.
        const auto xid = reinterpret_cast<std::uintptr_t>(GetPropW(w, L"__wine_x11_whole_window"));
        out += "{\"id\":" + quoted(idOf(w)) + ",\"xid\":" + std::to_string(xid) + ",\"class\":" +
               quoted(utf8(classOf(w))) + "}";
    }
    return out + "]";
}

std::string listItem(HWND list, int index)
{
    const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (n == LB_ERR) return "null";
    std::wstring t(std::size_t(n) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(index), LPARAM(t.data()));
    t.resize(std::size_t(n));
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const bool selected = SendMessageW(list, LB_GETSEL, WPARAM(index), 0) > 0;
    return "{\"role\":\"list item\",\"name\":" + quoted(utf8(t)) + ",\"text\":null,\"rect\":" + rectJson(r) +
           ",\"states\":[\"showing\"" + (selected ? ",\"selected\"" : "") + "],\"children\":[]}";
}

std::string node(const std::string& id)
{
    const std::size_t colon = id.find(':');
    const HWND w = reinterpret_cast<HWND>(std::uintptr_t(std::stoull(id.substr(0, colon))));
    if (!IsWindow(w)) return "null";
    if (colon != std::string::npos) return listItem(w, std::stoi(id.substr(colon + 1)));

    const std::wstring cls = classOf(w);
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    std::string role = "unknown", name = utf8(textOf(w)), text = "null", selection = "null";
    std::vector<std::string> children;
    std::vector<std::string> states;
    if (IsWindowVisible(w)) states.push_back("showing");
    if (GetFocus() == w) states.push_back("focused");
    RECT r{};
    GetWindowRect(w, &r);
    if (!GetParent(w) || (style & WS_CHILD) == 0) {
        role = cls == L"#32770" ? "alert" : "filler";
        GetClientRect(w, &r);
        MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    } else if (_wcsicmp(cls.c_str(), L"Static") == 0) {
        role = (style & SS_TYPEMASK) == SS_ICON ? "image" : "label";
    } else if (_wcsicmp(cls.c_str(), L"ListBox") == 0) {
        role = "list";
        name.clear();
        const LRESULT count = SendMessageW(w, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) children.push_back(idOf(w) + ":" + std::to_string(i));
    } else if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        role = "push button";
        if (SendMessageW(w, BM_GETSTATE, 0, 0) & BST_PUSHED) states.push_back("pressed");
    } else if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
        role = "text";
        text = quoted(name);
        name.clear();
        if (!(style & ES_READONLY)) states.push_back("editable");
        if (style & ES_MULTILINE) states.push_back("multi-line");
        // The selection in 16 bits (the answer without pointers, which stay in their process).
        const LRESULT sel = SendMessageW(w, EM_GETSEL, 0, 0);
        const std::wstring raw = rawTextOf(w);
        selection = "[" + std::to_string(lineFeedOffset(raw, LOWORD(sel))) + "," +
                    std::to_string(lineFeedOffset(raw, HIWORD(sel))) + "]";
    }
    if (role == "filler" || role == "alert")
        for (HWND c : childrenOf(w)) children.push_back(idOf(c));
    std::string out = "{\"role\":" + quoted(role) + ",\"name\":" + quoted(name) + ",\"text\":" + text +
                      ",\"selection\":" + selection +
                      ",\"rect\":" + rectJson(r) + ",\"states\":[";
    for (std::size_t i = 0; i < states.size(); ++i) out += (i ? "," : "") + quoted(states[i]);
    out += "],\"children\":[";
    for (std::size_t i = 0; i < children.size(); ++i) out += (i ? "," : "") + quoted(children[i]);
    return out + "]}";
}

std::string closeButton(const std::string& id)
{
    const HWND w = reinterpret_cast<HWND>(std::uintptr_t(std::stoull(id)));
    TITLEBARINFOEX info{};
    info.cbSize = sizeof info;
    if (!IsWindow(w)) return "null";
    SendMessageW(w, WM_GETTITLEBARINFOEX, 0, LPARAM(&info));
    if (!IsRectEmpty(&info.rgrect[5])) return rectJson(info.rgrect[5]);  // the close button's
    // Where the system does not answer: the last button of the title bar, at its right end.
    TITLEBARINFO bar{};
    bar.cbSize = sizeof bar;
    if (!GetTitleBarInfo(w, &bar)) return "null";
    const int side = bar.rcTitleBar.bottom - bar.rcTitleBar.top;
    return rectJson({bar.rcTitleBar.right - side, bar.rcTitleBar.top, bar.rcTitleBar.right, bar.rcTitleBar.bottom});
}

std::string character(const std::string& request)
{
    const std::size_t space = request.find(' ');
    const HWND w = reinterpret_cast<HWND>(std::uintptr_t(std::stoull(request.substr(0, space))));
    if (!IsWindow(w) || space == std::string::npos) return "null";
    const std::wstring raw = rawTextOf(w);
    const std::size_t c = controlOffset(raw, std::stoull(request.substr(space + 1)));
    if (c >= raw.size()) return "null";
    const LRESULT at = SendMessageW(w, EM_POSFROMCHAR, WPARAM(c), 0);
    if (at == -1) return "null";
    POINT left{short(LOWORD(at)), short(HIWORD(at))};
    POINT right = left;
    const LRESULT next = c + 1 < raw.size() ? SendMessageW(w, EM_POSFROMCHAR, WPARAM(c + 1), 0) : -1;
    if (next != -1 && short(HIWORD(next)) == left.y) right.x = short(LOWORD(next));
    if (right.x <= left.x) return "null";  // the last of its line: its width is not told
    MapWindowPoints(w, nullptr, &left, 1);
    MapWindowPoints(w, nullptr, &right, 1);
    return "[" + std::to_string(left.x) + "," + std::to_string(left.y) + "," + std::to_string(right.x) + "]";
}

std::string moveWindow(const std::string& request)
{
    std::size_t used = 0;
    const HWND w = reinterpret_cast<HWND>(std::uintptr_t(std::stoull(request, &used)));
    std::size_t more = 0;
    const int x = std::stoi(request.substr(used), &more);
    const int y = std::stoi(request.substr(used + more));
    if (!IsWindow(w)) return "null";
    return SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? "true" : "false";
}

}  // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string reply = "null";
        try {
            if (line == "top")
                reply = top();
            else if (line.rfind("close ", 0) == 0)
                reply = closeButton(line.substr(6));
            else if (line.rfind("move ", 0) == 0)
                reply = moveWindow(line.substr(5));
            else if (line.rfind("char ", 0) == 0)
                reply = character(line.substr(5));
            else if (line.rfind("node ", 0) == 0)
                reply = node(line.substr(5));
        } catch (const std::exception&) {
            reply = "null";
        }
        std::cout << reply << '\n' << std::flush;
    }
}
