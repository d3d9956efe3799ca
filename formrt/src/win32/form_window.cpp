#include "form_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formrt/error.h"
#include "runtime_keys.h"

namespace formrt::win32 {

namespace {

constexpr wchar_t formClass[] = L"formrt.Form";
constexpr DWORD formStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD formExStyle = 0;

// The program's icon, its executable's icon resource 1 (made by the build from the icon
// drawn at several sizes), at the size the system shows a big or a small icon at `dpi`;
// null where the executable has none.
HICON programIcon(int metric, UINT dpi)
{
    const int side = GetSystemMetricsForDpi(metric, dpi);
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
}

void registerClass()
{
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = FormWindow::formProc;
    c.hInstance = GetModuleHandleW(nullptr);
    // The class's, at the system's DPI, for the process's life; each window sets its own.
    c.hIcon = programIcon(SM_CXICON, GetDpiForSystem());
    c.hIconSm = programIcon(SM_CXSMICON, GetDpiForSystem());
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = formClass;
    registered = RegisterClassExW(&c) != 0;
}

// The window's outer size for a client area of the design's twips at `dpi`.
SIZE outerFor(const FormDesign& d, const Units& u, UINT dpi)
{
    RECT r{0, 0, int(std::lround(u.toPixels(d.clientWidth))), int(std::lround(u.toPixels(d.clientHeight)))};
    AdjustWindowRectExForDpi(&r, formStyle, FALSE, formExStyle, dpi);
    return {r.right - r.left, r.bottom - r.top};
}

Integer buttonsOf(WPARAM w)
{
    return ((w & MK_LBUTTON) ? Buttons::Left : 0) | ((w & MK_RBUTTON) ? Buttons::Right : 0) |
           ((w & MK_MBUTTON) ? Buttons::Middle : 0);
}

bool isMouse(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MBUTTONDBLCLK && m != WM_MOUSEWHEEL; }

}  // namespace

FormWindow::FormWindow(Form& form) : form_(form)
{
    registerClass();
    const UINT dpi = GetDpiForSystem();
    units_.dpi = dpi;
    form_.setUnits(runtime, units_);
    const SIZE outer = outerFor(form.design(), units_, dpi);
    // Windows' default placement (start-up position 3).
    window_ = CreateWindowExW(formExStyle, formClass, L"", formStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
    // The system's reason goes into the report: this has been seen only as a rare refusal.
    if (!window_)
        raise(ErrorCode::InvalidArgument,
              "the form's window cannot be made (system error " + std::to_string(GetLastError()) + ")");
    // Aware of each monitor's DPI: the window takes that of the monitor it opened on.
    if (const UINT own = GetDpiForWindow(window_); own && own != dpi) {
        units_.dpi = own;
        form_.setUnits(runtime, units_);
        const SIZE o = outerFor(form.design(), units_, own);
        SetWindowPos(window_, nullptr, 0, 0, o.cx, o.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    applyFont();
    applyIcons();
    RECT client{};
    GetClientRect(window_, &client);
    form_.setClientSize(runtime, Single(units_.toTwips(client.right)), Single(units_.toTwips(client.bottom)));
    form_.attach(runtime, *this);
    form_.attachSurface(runtime, this);
    // Tab goes through the controls in the design's order: the system follows the windows'
    // order, and the window opens with the focus on the first.
    std::vector<std::pair<Integer, HWND>> order;
    for (const auto& c : form_.controls())
        if (auto* p = dynamic_cast<Win32Peer*>(c->peer(runtime)); p && p->window())
            order.emplace_back(c->tabIndex(), p->window());
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    HWND after = HWND_TOP;
    for (const auto& [tab, w] : order) {
        SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = w;
    }
    for (const auto& [tab, w] : order)
        if (GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP) {
            focus_ = w;
            break;
        }
}

FormWindow::~FormWindow()
{
    endDragPointer();
    form_.attachSurface(runtime, nullptr);
    if (window_) DestroyWindow(window_);  // the controls' windows with it; their peers let go
    if (font_) DeleteObject(font_);
    for (HICON icon : icons_)
        if (icon) DestroyIcon(icon);
}

void FormWindow::applyIcons()
{
    // The title bar's and the task bar's icons, drawn at the sizes of the window's DPI.
    const UINT dpi = UINT(units_.dpi);
    const HICON big = programIcon(SM_CXICON, dpi), small = programIcon(SM_CXSMICON, dpi);
    SendMessageW(window_, WM_SETICON, ICON_BIG, LPARAM(big));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, LPARAM(small));
    for (HICON icon : icons_)
        if (icon) DestroyIcon(icon);
    icons_ = {big, small};
}

void FormWindow::applyFont()
{
    // Controls are designed in twips for a small dialog font.
    const HFONT old = font_;
    font_ = CreateFontW(-MulDiv(8, int(units_.dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        L"MS Shell Dlg 2");
    for (const auto& [w, p] : peers_) SendMessageW(w, WM_SETFONT, WPARAM(font_), TRUE);
    if (old) DeleteObject(old);
}

void FormWindow::show()
{
    ShowWindow(window_, SW_SHOWDEFAULT);
    UpdateWindow(window_);
    if (focus_) SetFocus(focus_);
}

void FormWindow::endInput()
{
    endDragPointer();
    if (GetCapture()) ReleaseCapture();
    pressCapture_ = nullptr;
}

void FormWindow::hide()
{
    endInput();
    ShowWindow(window_, SW_HIDE);
}

void FormWindow::setCaption(const String& caption) { SetWindowTextW(window_, widen(caption).c_str()); }

Size FormWindow::outerSize() const
{
    RECT r{};
    GetWindowRect(window_, &r);
    return {Single(units_.toTwips(r.right - r.left)), Single(units_.toTwips(r.bottom - r.top))};
}

void FormWindow::messageBox(const MessageBoxRequest& request)
{
    // The program breaks lines with a carriage return, a line feed or the pair; the box
    // breaks them at CR LF.
    std::wstring text;
    const std::wstring prompt = widen(request.prompt);
    for (std::size_t i = 0; i < prompt.size(); ++i) {
        if (prompt[i] == L'\r' || prompt[i] == L'\n') {
            text += L"\r\n";
            if (prompt[i] == L'\r' && i + 1 < prompt.size() && prompt[i + 1] == L'\n') ++i;
        } else {
            text += prompt[i];
        }
    }
    const UINT icon = request.icon == MsgBoxIcon::Information ? MB_ICONINFORMATION : 0;
    // Modal to the program: its window takes no input until the box is closed.
    MessageBoxW(window_, text.c_str(), widen(request.title).c_str(), MB_OK | icon | MB_APPLMODAL);
    readAlt();  // the box's loop took the keys
}

Integer FormWindow::heldButtons() const
{
    // The state of the buttons as the input this thread has taken says, also input the
    // box's own loop took while the window was disabled.
    return (GetKeyState(VK_LBUTTON) < 0 ? Buttons::Left : 0) | (GetKeyState(VK_RBUTTON) < 0 ? Buttons::Right : 0) |
           (GetKeyState(VK_MBUTTON) < 0 ? Buttons::Middle : 0);
}

void FormWindow::beginDragPointer(const Picture& icon)
{
    pointer_.showDrag(icon, units_.scale());
    dragging_ = true;
    // The form keeps the mouse for the whole drag: the pressed control, which may hold it
    // now, may be hidden by a DragOver, and the release may come outside the window.
    SetCapture(window_);
    pressCapture_ = nullptr;
    SetCursor(pointer_.shown());
}

void FormWindow::endDragPointer()
{
    if (!dragging_) return;
    dragging_ = false;
    pointer_.endDrag();
    if (GetCapture() == window_) ReleaseCapture();
    refreshCursor();
}

Integer FormWindow::shiftOf(WPARAM w) const
{
    // Asking the system is a round trip to Wine's server: only where a change may be unseen.
    const bool alt = altKnown_ ? altDown_ : GetKeyState(VK_MENU) < 0;
    return ((w & MK_SHIFT) ? ShiftKeys::Shift : 0) | ((w & MK_CONTROL) ? ShiftKeys::Ctrl : 0) |
           (alt ? ShiftKeys::Alt : 0);
}

void FormWindow::readAlt()
{
    // The state as of the message being handled, as the thread's input has it.
    altDown_ = GetKeyState(VK_MENU) < 0;
    altKnown_ = true;
}

void FormWindow::heardKeys(UINT message, WPARAM w)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Read rather than taken from the message: either Alt key may still be held, and a
        // message sent by a program changes no key.
        if (w == VK_MENU || w == VK_LMENU || w == VK_RMENU) readAlt();
        break;
    case WM_SETFOCUS:  // the keys come here again: the form or the program activated, a box closed
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        readAlt();
        break;
    case WM_KILLFOCUS:
        if (!ours(reinterpret_cast<HWND>(w))) altKnown_ = false;  // the keys go elsewhere
        break;
    case WM_ENTERMENULOOP:  // the system's loop takes the keys until it ends
    case WM_ENTERSIZEMOVE:
        altKnown_ = false;
        break;
    default:
        if (message == modalLoopEnded) readAlt();
        break;
    }
}

void FormWindow::refreshCursor()
{
    // The pointer the window under it asks for, now rather than at the next move.
    POINT at{};
    GetCursorPos(&at);
    const HWND over = WindowFromPoint(at);
    if (over == window_ || IsChild(window_, over))
        SendMessageW(over, WM_SETCURSOR, WPARAM(over), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

std::unique_ptr<ControlPeer> FormWindow::createPeer(Control& control)
{
    MadePeer made = makePeer(control, {window_, units_, font_});
    if (!made.win32) return nullptr;
    const HWND w = made.win32->window();
    peers_[w] = made.win32;
    // The control's own procedure runs after the form has seen its mouse messages.
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    controlProcs_[w] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::controlProc)));
    return std::move(made.peer);
}

LRESULT CALLBACK FormWindow::formProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_NCCREATE) {
        auto* made = static_cast<FormWindow*>(reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams);
        made->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, w, l);
    return self->handle(message, w, l);
}

LRESULT CALLBACK FormWindow::controlProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto own = self->controlProcs_.find(window);
    const WNDPROC original = own != self->controlProcs_.end() ? own->second : DefWindowProcW;
    if (message == WM_NCDESTROY) {
        if (auto it = self->peers_.find(window); it != self->peers_.end()) {
            it->second->forget();
            self->peers_.erase(it);
        }
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        self->controlProcs_.erase(window);
        return CallWindowProcW(original, window, message, w, l);
    }
    if (message == WM_CAPTURECHANGED && self->pressCapture_ == window) self->pressCapture_ = nullptr;
    if (!isMouse(message)) {
        self->heardKeys(message, w);
        return CallWindowProcW(original, window, message, w, l);
    }
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                       message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
    LRESULT result = 0;
    if (!self->mouse(window, message, w, l)) result = CallWindowProcW(original, window, message, w, l);
    // As on the other platforms, the pressed control has the mouse until the release, also
    // outside it, unless it took the mouse itself.
    // Held already, it is not asked for again (each is a round trip to Wine's server).
    if (press && !self->dragging_ && !self->pressCapture_ && !GetCapture()) {
        SetCapture(window);
        self->pressCapture_ = window;
    }
    return result;
}

bool FormWindow::mouse(HWND receiver, UINT message, WPARAM w, LPARAM l)
{
    const POINT own{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    POINT at = own;
    if (receiver != window_) MapWindowPoints(receiver, window_, &at, 1);
    PointerInput in{};
    switch (message) {
    case WM_MOUSEMOVE: in.kind = PointerInput::Move; break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: in.kind = PointerInput::Press, in.button = Buttons::Left; break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: in.kind = PointerInput::Press, in.button = Buttons::Right; break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: in.kind = PointerInput::Press, in.button = Buttons::Middle; break;
    case WM_LBUTTONUP: in.kind = PointerInput::Release, in.button = Buttons::Left; break;
    case WM_RBUTTONUP: in.kind = PointerInput::Release, in.button = Buttons::Right; break;
    case WM_MBUTTONUP: in.kind = PointerInput::Release, in.button = Buttons::Middle; break;
    default: return false;
    }
    in.buttons = buttonsOf(w);
    in.shift = shiftOf(w);
    in.x = Single(units_.toTwips(at.x));
    in.y = Single(units_.toTwips(at.y));

    bool answered = false;
    const auto peer = peers_.find(receiver);
    if (in.kind == PointerInput::Press && !form_.dragSource() && peer != peers_.end())
        answered = peer->second->pressed(message, w, own);
    const bool swallow = form_.pointer(runtime, in);
    if (in.kind != PointerInput::Press && !form_.ended()) {
        // The handlers may have removed the control meanwhile.
        if (const auto still = peers_.find(receiver); still != peers_.end()) {
            // A drag the control runs takes the mouse and its release: the control hears
            // of it (WM_CAPTURECHANGED), which lets pressCapture_ go.
            answered = still->second->heard(message, w, own) || answered;
        }
    }
    if (dragging_) SetCursor(pointer_.shown());  // no WM_SETCURSOR comes while the form holds the mouse
    if (in.kind == PointerInput::Release && in.buttons == 0 && pressCapture_) {
        // Still held: a window that loses the mouse hears of it (WM_CAPTURECHANGED).
        pressCapture_ = nullptr;
        ReleaseCapture();
    }
    return swallow || answered;
}

LRESULT FormWindow::handle(UINT message, WPARAM w, LPARAM l)
{
    if (!isMouse(message)) heardKeys(message, w);
    switch (message) {
    case WM_SIZE:
        if (w != SIZE_MINIMIZED)
            form_.setClientSize(runtime, Single(units_.toTwips(LOWORD(l))), Single(units_.toTwips(HIWORD(l))));
        return 0;
    case WM_COMMAND:
        if (auto it = peers_.find(reinterpret_cast<HWND>(l)); l && it != peers_.end()) it->second->command(HIWORD(w));
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(l) == HTCLIENT) {
            const auto it = peers_.find(reinterpret_cast<HWND>(w));
            if (reinterpret_cast<HWND>(w) == window_ || (it != peers_.end() && !it->second->ownPointer())) {
                SetCursor(pointer_.shown());
                return TRUE;
            }
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(w) == WA_INACTIVE) {
            if (const HWND f = GetFocus(); f && IsChild(window_, f)) focus_ = f;
        } else if (focus_ && IsWindow(focus_)) {
            SetFocus(focus_);
        }
        return 0;
    case WM_DPICHANGED: {
        // Moved to a monitor of another DPI: twips meet other pixels, the controls and the
        // font follow.
        units_.dpi = HIWORD(w);
        form_.setUnits(runtime, units_);
        applyFont();
        applyIcons();
        for (const auto& c : form_.controls())
            if (ControlPeer* p = c->peer(runtime)) p->setGeometry(c->Left, c->Top, c->Width, c->Height);
        const RECT* r = reinterpret_cast<const RECT*>(l);
        SetWindowPos(window_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (pressCapture_ == window_) pressCapture_ = nullptr;
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        break;
    default:
        if (isMouse(message)) {
            mouse(window_, message, w, l);
            // As on the other platforms, the form has the mouse from a press to the release.
            // A press reaches the form only when no control holds the mouse: asking the
            // system who does would be one more round trip to Wine's server at each press.
            if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) && !dragging_ &&
                !pressCapture_) {
                SetCapture(window_);
                pressCapture_ = window_;
            }
            return 0;
        }
        break;
    }
    return DefWindowProcW(window_, message, w, l);
}

}  // namespace formrt::win32
