// The tests' inspector: reads the windows of the programs running in the same Wine
// session, as a screen reader would, and answers on standard output, one JSON line to a
// request line on standard input:
//   top                 the shown top-level windows: [{"id", "xid", "class"}]
//   close ID            where a top-level window's close button is: [x, y, width, height]
//   move ID X Y         moves a top-level window's frame to X, Y of the screen: true once done
//   char ID OFFSET      where a text box shows one character (OFFSET in its text with line
//                       feeds): [left, top, right] on the screen; null where it shows none
//   node ID             one window ("HWND") or list entry ("HWND:INDEX"):
//                       {"role", "name", "text", "selection" (a text box's: [start, end] in
//                        its text), "rect": [x, y, width, height] on the screen,
//                        "states": [...], "children": [ID, ...]}
//   file-icon SIZE PATH the icon an executable's resources give at SIZE pixels, or null
//   link PATH           a shortcut: {"target", "arguments", "folder", "icon", "index"}
//   key ROOT\PATH       a registry key (ROOT: HKLM or HKCU; a PATH of "Uninstall\..." lies in
//                       the system's list of installed programs, REGSTR_PATH_UNINSTALL):
//                       {"keys": [...], "values": {NAME: text}}
//                       (the values that hold text, a list's strings a line each), or null
//                       where there is none
//   folders             {"programs", "common programs", "temp"}: the Start menu's folders
//                       of the user and of all users, the user's temporary folder
//   processes           the session's processes: [{"pid", "exe"}]
// An icon is {"width", "height", "rgba": its pixels in hex, "mask": 1 for each pixel its
// mask makes transparent, 0 for the others; top row first}. (A window's
// icons are read from the X server: Wine answers no other process's WM_GETICON.)
// A form's rectangle is its client area; a control's, its whole window.
#include <windows.h>
#include <regstr.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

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

std::string iconJson(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return "null";
    std::string out = "null";
    BITMAP bitmap{};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = bitmap.bmWidth;
        bi.bmiHeader.biHeight = -bitmap.bmHeight;  // top row first
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        std::vector<unsigned char> bgra(std::size_t(bitmap.bmWidth) * std::size_t(bitmap.bmHeight) * 4);
        const HDC dc = GetDC(nullptr);
        const int rows = GetDIBits(dc, info.hbmColor, 0, UINT(bitmap.bmHeight), bgra.data(), &bi, DIB_RGB_COLORS);
        // The mask, read the same way: white where the pixel is transparent.
        std::vector<unsigned char> mask(bgra.size());
        const bool masked = info.hbmMask && GetDIBits(dc, info.hbmMask, 0, UINT(bitmap.bmHeight), mask.data(), &bi,
                                                      DIB_RGB_COLORS) == bitmap.bmHeight;
        if (rows == bitmap.bmHeight && masked) {
            static const char digits[] = "0123456789abcdef";
            std::string hex;
            hex.reserve(bgra.size() * 2);
            for (std::size_t i = 0; i < bgra.size(); i += 4)
                for (std::size_t c : {2, 1, 0, 3}) {
                    hex += digits[bgra[i + c] >> 4];
                    hex += digits[bgra[i + c] & 15];
                }
            std::string transparent;
            for (std::size_t i = 0; i < mask.size(); i += 4) transparent += mask[i] ? '1' : '0';
            out = "{\"width\":" + std::to_string(bitmap.bmWidth) + ",\"height\":" + std::to_string(bitmap.bmHeight) +
                  ",\"rgba\":\"" + hex + "\",\"mask\":\"" + transparent + "\"}";
        }
        ReleaseDC(nullptr, dc);
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return out;
}

std::wstring wide(const std::string& s)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

std::string fileIcon(const std::string& request)
{
    const std::size_t space = request.find(' ');
    const int size = std::stoi(request.substr(0, space));
    HICON icon = nullptr;
    UINT id = 0;
    if (space == std::string::npos ||
        PrivateExtractIconsW(wide(request.substr(space + 1)).c_str(), 0, size, size, &icon, &id, 1, 0) != 1)
        return "null";
    std::string out = iconJson(icon);
    DestroyIcon(icon);
    return out;
}

std::string link(const std::string& path)
{
    IShellLinkW* shortcut = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shortcut))))
        return "null";
    std::string out = "null";
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(wide(path).c_str(), STGM_READ))) {
            wchar_t target[MAX_PATH] = {}, arguments[MAX_PATH] = {}, folder[MAX_PATH] = {}, icon[MAX_PATH] = {};
            int index = -1;
            shortcut->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
            shortcut->GetArguments(arguments, MAX_PATH);
            shortcut->GetWorkingDirectory(folder, MAX_PATH);
            shortcut->GetIconLocation(icon, MAX_PATH, &index);
            out = "{\"target\":" + quoted(utf8(target)) + ",\"arguments\":" + quoted(utf8(arguments)) +
                  ",\"folder\":" + quoted(utf8(folder)) + ",\"icon\":" + quoted(utf8(icon)) +
                  ",\"index\":" + std::to_string(index) + "}";
        }
        file->Release();
    }
    shortcut->Release();
    return out;
}

std::string key(const std::string& path)
{
    const std::size_t slash = path.find('\\');
    const std::string root = path.substr(0, slash);
    const HKEY base = root == "HKLM" ? HKEY_LOCAL_MACHINE : root == "HKCU" ? HKEY_CURRENT_USER : nullptr;
    if (!base || slash == std::string::npos) return "null";
    std::wstring sub = wide(path.substr(slash + 1));
    if (sub.rfind(L"Uninstall\\", 0) == 0) sub = std::wstring(REGSTR_PATH_UNINSTALL) + sub.substr(9);
    HKEY k = nullptr;
    if (RegOpenKeyExW(base, sub.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return "null";
    std::string keys, values;
    wchar_t name[16384];
    for (DWORD i = 0;; ++i) {
        DWORD n = 16384;
        if (RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        keys += (keys.empty() ? "" : ",") + quoted(utf8(name));
    }
    for (DWORD i = 0;; ++i) {
        DWORD n = 16384, type = 0, size = 0;
        if (RegEnumValueW(k, i, name, &n, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) continue;
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = DWORD(data.size() * sizeof(wchar_t));
        n = 16384;
        if (RegEnumValueW(k, i, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
            continue;
        data.resize(got / sizeof(wchar_t));
        if (type == REG_MULTI_SZ)  // its strings a line each
            for (wchar_t& c : data)
                if (c == L'\0') c = L'\n';
        data.erase(data.find_last_not_of(type == REG_MULTI_SZ ? L"\n" : L"\0\n") + 1);
        if (type != REG_MULTI_SZ) data.resize(wcsnlen(data.c_str(), data.size()));
        values += (values.empty() ? "" : ",") + quoted(utf8(name)) + ":" + quoted(utf8(data));
    }
    RegCloseKey(k);
    return "{\"keys\":[" + keys + "],\"values\":{" + values + "}}";
}

std::string knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string out = "null";
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) out = quoted(utf8(path));
    CoTaskMemFree(path);
    return out;
}

std::string folders()
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    return "{\"programs\":" + knownFolder(FOLDERID_Programs) + ",\"common programs\":" +
           knownFolder(FOLDERID_CommonPrograms) + ",\"temp\":" + quoted(utf8(temp)) + "}";
}

std::string processes()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return "null";
    std::string out;
    PROCESSENTRY32W p{};
    p.dwSize = sizeof p;
    for (BOOL more = Process32FirstW(snapshot, &p); more; more = Process32NextW(snapshot, &p))
        out += (out.empty() ? "" : ",") + std::string("{\"pid\":") + std::to_string(p.th32ProcessID) +
               ",\"exe\":" + quoted(utf8(p.szExeFile)) + "}";
    CloseHandle(snapshot);
    return "[" + out + "]";
}

}  // namespace

int main()
{
    CoInitialize(nullptr);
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
            else if (line.rfind("file-icon ", 0) == 0)
                reply = fileIcon(line.substr(10));
            else if (line.rfind("link ", 0) == 0)
                reply = link(line.substr(5));
            else if (line.rfind("key ", 0) == 0)
                reply = key(line.substr(4));
            else if (line == "folders")
                reply = folders();
            else if (line == "processes")
                reply = processes();
        } catch (const std::exception&) {
            reply = "null";
        }
        std::cout << reply << '\n' << std::flush;
    }
}
