// The five programs' windows written straight on user32 and gdi32, with no runtime: the
// same client area, controls, styles, texts, font, icon and pictures as the Win32 layer makes,
// for benchmarks/startup_windows.py to measure the programs against under Wine.
// `bare_win32 PROGRAM`, started in the program's own folder (its pictures); `--names`
// lists them. What the programs do on input is left out: start-up is what they are
// compared on.
#include <ole2.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

UINT dpi = 96;

// Twips to pixels at the system's DPI, edges rounded (as the runtime places controls).
int px(double twips) { return int(std::floor(twips * dpi / 1440.0 + 0.5)); }

HFONT font = nullptr;

HWND child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, double left,
           double top, double width, double height)
{
    const HWND w = CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, px(left), px(top),
                                   px(left + width) - px(left), px(top + height) - px(top), parent, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    SendMessageW(w, WM_SETFONT, WPARAM(font), FALSE);
    return w;
}

// The picture a drag shows, read when the window is built as the programs read theirs.
HANDLE dragIcon = nullptr;
void loadDragIcon()
{
    dragIcon = LoadImageW(nullptr, L"Drag1pg.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
}

void dayroster(HWND w)
{
    const HWND list = child(w, L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                            WS_EX_CLIENTEDGE, 3240, 120, 1215, 1035);
    for (const wchar_t* name : {L"Балбес", L"Бывалый", L"Трус"})
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(name));
    const wchar_t* weekdays[] = {L"Понедельник", L"Вторник", L"Среда", L"Четверг", L"Пятница"};
    for (int i = 0; i < 5; ++i) {
        const double top = 120 + i * 376;
        child(w, L"STATIC", weekdays[i], SS_LEFT | SS_NOPREFIX, 0, 240, top, 1215, 375);
        child(w, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | WS_BORDER, 0, 1800, top, 1215, 375);
    }
    loadDragIcon();
}

// A box that takes text drops must be a registered drop target, as on X11 the bare box is
// one for XDND: registering is what start-up pays for it, so the bare window pays it too.
// What it would do with a drop is left out; it refuses every one.
struct RefusingDropTarget final : IDropTarget {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        if (id != IID_IUnknown && id != IID_IDropTarget) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return refuse(effect); }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return refuse(effect); }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return refuse(effect); }
    static HRESULT refuse(DWORD* effect)
    {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
} dropTarget;

void oletextdrag(HWND w)
{
    HWND boxes[2]{};
    int i = 0;
    for (double left : {120, 2040})
        boxes[i++] = child(w, L"EDIT", L"", ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP,
                           WS_EX_CLIENTEDGE, left, 120, 1455, 2535);
    OleInitialize(nullptr);
    RegisterDragDrop(boxes[1], &dropTarget);
}

void dragbutton(HWND w)
{
    child(w, L"BUTTON", L"Тащи", BS_PUSHBUTTON | WS_TABSTOP, 0, 960, 960, 1335, 735);
    loadDragIcon();
}

void empty(HWND) {}

LRESULT CALLBACK windowProc(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, message, wp, lp);
}

}  // namespace

int main(int argc, char** argv)
{
    const struct {
        const char* program;
        const wchar_t* title;
        void (*make)(HWND);
    } windows[] = {
        {"dayroster", L"", dayroster},
        {"oletextdrag", L"Пример OLE Drag and Drop OLE drag and drop операции", oletextdrag},
        {"dragbutton", L"Пример drag and drop операции", dragbutton},
        {"mousepaint", L"Form1", empty},
        {"cornernote", L"Form1", empty},
    };
    const char* program = argc > 1 ? argv[1] : "";
    if (!std::strcmp(program, "--names")) {  // for benchmarks/startup_windows.py
        for (const auto& w : windows) std::printf("%s\n", w.program);
        return 0;
    }
    const auto* chosen = &windows[0];
    for (; chosen != std::end(windows) && std::strcmp(program, chosen->program); ++chosen) {}
    if (chosen == std::end(windows)) {
        std::fprintf(stderr, "usage: bare_win32 PROGRAM (bare_win32 --names lists them)\n");
        return 2;
    }

    // As the programs are: aware of each monitor's DPI.
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    dpi = GetDpiForSystem();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = windowProc;
    c.hInstance = instance;
    // The program's icon, at the sizes the system shows a big and a small one.
    wchar_t icon[64] = L"";
    MultiByteToWideChar(CP_UTF8, 0, program, -1, icon, 64);
    c.hIcon = static_cast<HICON>(LoadImageW(instance, icon, IMAGE_ICON, GetSystemMetricsForDpi(SM_CXICON, dpi),
                                            GetSystemMetricsForDpi(SM_CXICON, dpi), LR_DEFAULTCOLOR));
    c.hIconSm = static_cast<HICON>(LoadImageW(instance, icon, IMAGE_ICON, GetSystemMetricsForDpi(SM_CXSMICON, dpi),
                                              GetSystemMetricsForDpi(SM_CXSMICON, dpi), LR_DEFAULTCOLOR));
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = L"bare.Form";
    RegisterClassExW(&c);
    constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT r{0, 0, int(std::lround(4680 * dpi / 1440.0)), int(std::lround(3195 * dpi / 1440.0))};
    AdjustWindowRectExForDpi(&r, style, FALSE, 0, dpi);
    const HWND window = CreateWindowExW(0, c.lpszClassName, chosen->title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    font = CreateFontW(-MulDiv(8, int(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       L"MS Shell Dlg 2");
    chosen->make(window);
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
    if (const HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) SetFocus(first);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (dragIcon) DestroyIcon(static_cast<HICON>(dragIcon));
    DeleteObject(font);
    return int(message.wParam);
}
