// The mouse's paths through the Win32 layer, on real windows, each beside a bare window
// procedure that does the same work, in one process (the Windows side of
// events_benchmark.cpp):
// - MouseMove: a move over mousepaint with no button held (its handler looks at the
//   buttons and returns);
// - MousePress: a press and release on cornernote (its handler reads the window's outer
//   size and compares);
// - DragMove_Button: one move of dragbutton's in-window drag (hit test, the form's
//   DragOver, which hides the button by name, the drag pointer kept);
// - DragMove_Roster: one move of dayroster's list dragged across the roster's slots.
// Each message is sent to the window's procedure (SendMessageW, as the message loop's
// dispatch hands it over). Beside the bare procedure, a reference for the two mouse
// events: the bare procedure making the system calls the runtime must make for what it
// promises every handler (the Alt key in the Shift mask, which no mouse message carries;
// the mouse kept from a press to its release), to show what is the runtime's own work. Under Wine there is no instruction count: each repetition
// times events in blocks of 64 until `--min-time` seconds are spent, the sides' turns in
// random order, the window's other messages handled between blocks, outside the time;
// each side's window is made the active one for its turn, as the user's press that begins
// a draw or a click makes it.
//   events_win32 --folder-of PROGRAM=FOLDER... [--repetitions=N] [--min-time=S]
// prints {"case": {"runtime": [ns per event, ...], "bare": [...], "reference": [...]}, ...}
// as JSON.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../cornernote/form1.h"
#include "../dayroster/form1.h"
#include "../dragbutton/form1.h"
#include "../mousepaint/form1.h"
#include "form_window.h"
#include "formrt/app.h"
#include "runtime_keys.h"

namespace {

std::map<std::string, std::string> folders;  // each program's folder, for its pictures

void pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// A program's form on a shown window, started from its folder.
template <class F>
struct Program {
    std::unique_ptr<F> form;
    std::unique_ptr<formrt::win32::FormWindow> window;
    explicit Program(const char* name)
    {
        formrt::App.setPath(formrt::runtime, folders.at(name));
        formrt::App.setTitle(formrt::runtime, name);
        form = std::make_unique<F>();
        window = std::make_unique<formrt::win32::FormWindow>(*form);
        form->onFailure(formrt::runtime, [name](const formrt::String& report) {
            std::fprintf(stderr, "%s: %s\n", name, report.c_str());
            std::exit(1);
        });
        if (!form->raiseLoad(formrt::runtime)) std::exit(1);
        window->show();
        pump();
    }
    HWND hwnd() const { return window->window(); }
    HWND control(const char* name) const
    {
        auto* peer = dynamic_cast<formrt::win32::Win32Peer*>(form->find(name)->peer(formrt::runtime));
        return peer ? peer->window() : nullptr;
    }
};

// A bare top-level window with the default form's client area (312 x 213 at 96 DPI).
struct BareWindow {
    HWND hwnd = nullptr;
    BareWindow(WNDPROC proc, void* self)
    {
        static int classes = 0;
        const std::wstring name = L"bare.Events" + std::to_wstring(classes++);
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = proc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        c.lpszClassName = name.c_str();
        RegisterClassExW(&c);
        RECT r{0, 0, 312, 213};
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE, 0);
        hwnd = CreateWindowExW(0, name.c_str(), L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr, c.hInstance, self);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        pump();
    }
    ~BareWindow() { DestroyWindow(hwnd); }
};

template <class T>
T* self(HWND w, UINT message, LPARAM l)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams));
    return reinterpret_cast<T*>(GetWindowLongPtrW(w, GWLP_USERDATA));
}

// The default form's client area: points visited in turn.
LPARAM formPoint(long i) { return MAKELPARAM(8 + int(i % 72) * 4, 20 + int(i % 5) * 40); }

// -- a mouse event to a handler ---------------------------------------------------------

// The bare procedure does what mousepaint's handler does: it looks at the buttons.
struct BareMove {
    int drawn = 0;
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wp, LPARAM l)
    {
        auto* me = self<BareMove>(w, message, l);
        if (message == WM_MOUSEMOVE && me) {
            if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != MK_RBUTTON) return 0;
            ++me->drawn;
            return 0;
        }
        return DefWindowProcW(w, message, wp, l);
    }
};

// The bare procedure reads the window's outer size and makes cornernote's comparisons.
struct BarePress {
    int shown = 0;
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wp, LPARAM l)
    {
        auto* me = self<BarePress>(w, message, l);
        if (message == WM_LBUTTONDOWN && me) {
            RECT outer{};
            GetWindowRect(w, &outer);
            const int x = short(LOWORD(l)), y = short(HIWORD(l));
            const bool inCorner = x < (outer.right - outer.left) / 10.0 && y < (outer.bottom - outer.top) / 10.0;
            // Shift and Ctrl alone: Alt is in no mouse message, the system is asked.
            const bool keys = (wp & (MK_SHIFT | MK_CONTROL)) == (MK_SHIFT | MK_CONTROL) && GetKeyState(VK_MENU) >= 0;
            if (inCorner && (wp & MK_RBUTTON) && keys) ++me->shown;
            return 0;
        }
        if (message == WM_LBUTTONUP) return 0;
        return DefWindowProcW(w, message, wp, l);
    }
};

// The references: the bare procedures with the runtime's system calls. A move reads Alt;
// a press and its release read it and keep the mouse between them.
struct ReferenceMove {
    int drawn = 0;
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wp, LPARAM l)
    {
        auto* me = self<ReferenceMove>(w, message, l);
        if (message == WM_MOUSEMOVE && me) {
            const bool alt = GetKeyState(VK_MENU) < 0;
            if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != MK_RBUTTON || alt) return 0;
            ++me->drawn;
            return 0;
        }
        return DefWindowProcW(w, message, wp, l);
    }
};

struct ReferencePress {
    int shown = 0;
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wp, LPARAM l)
    {
        auto* me = self<ReferencePress>(w, message, l);
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
            const LRESULT r = BarePress::proc(w, message, wp, l);
            me->shown += GetKeyState(VK_MENU) < 0;
            if (message == WM_LBUTTONDOWN) SetCapture(w);
            else ReleaseCapture();
            return r;
        }
        return DefWindowProcW(w, message, wp, l);
    }
};

// -- one move of an in-window drag -----------------------------------------------------

// A bare window that drags a child itself: it keeps the mouse and the pointer for the
// drag, finds the child under each move, and hides the dragged one as dragbutton does.
struct BareDrag {
    HWND dragged = nullptr;
    bool hides = false;
    HWND over = nullptr;
    int changes = 0;
    HCURSOR pointer = LoadCursorW(nullptr, IDC_SIZEALL);
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wp, LPARAM l)
    {
        auto* me = self<BareDrag>(w, message, l);
        if (message == WM_MOUSEMOVE && me && me->dragged) {
            const POINT at{short(LOWORD(l)), short(HIWORD(l))};
            const HWND under = ChildWindowFromPointEx(w, at, CWP_SKIPINVISIBLE);
            if (under != me->over) ++me->changes, me->over = under;
            if (me->hides) ShowWindow(me->dragged, SW_HIDE);
            SetCursor(me->pointer);
            return 0;
        }
        return DefWindowProcW(w, message, wp, l);
    }
    void begin(HWND w, HWND child, bool hide)
    {
        dragged = child;
        hides = hide;
        SetCapture(w);
        SetCursor(pointer);
    }
};

HWND bareChild(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, RECT r)
{
    return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Down the five slots of the roster and back, across their borders.
LPARAM rosterPoint(long i)
{
    const int step = int(i % 40);
    return MAKELPARAM(160, 12 + (step < 20 ? step : 39 - step) * 6);
}

// -- the harness -------------------------------------------------------------------------

struct Side {
    explicit Side(HWND w = nullptr, std::function<void(long)> f = {}) : window(w), step(std::move(f)) {}
    HWND window;                     // active for the side's turn, as a press makes it
    std::function<void(long)> step;  // one event (or press and release)
    std::vector<double> ns;
    long i = 0;
};

double now()
{
    static const double perSecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / perSecond;
}

// One repetition: blocks of 64 events until `minTime` seconds of them are timed.
double repetition(Side& side, double minTime)
{
    double spent = 0;
    long events = 0;
    while (spent < minTime) {
        const double start = now();
        for (int k = 0; k < 64; ++k) side.step(side.i++);
        spent += now() - start;
        events += 64;
        pump();
    }
    return spent / double(events) * 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    int repetitions = 20;
    double minTime = 0.2;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--repetitions=", 0) == 0) repetitions = std::atoi(arg.c_str() + 14);
        else if (arg.rfind("--min-time=", 0) == 0) minTime = std::atof(arg.c_str() + 11);
        else if (arg == "--folder-of" && a + 1 < argc) {
            const std::string v = argv[++a];
            folders[v.substr(0, v.find('='))] = v.substr(v.find('=') + 1);
        } else {
            std::fprintf(stderr, "usage: events_win32 --folder-of PROGRAM=FOLDER... [--repetitions=N] [--min-time=S]\n");
            return 2;
        }
    }
    for (const char* p : {"mousepaint", "cornernote", "dragbutton", "dayroster"})
        folders.emplace(p, std::string("."));
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);

    // Every window is made first and lives for the whole run, so the sides' turns can
    // be interleaved.
    Program<mousepaint::Form1> mousepaint("mousepaint");
    BareMove bareMove;
    BareWindow moveWindow(&BareMove::proc, &bareMove);

    ReferenceMove referenceMove;
    BareWindow referenceMoveWindow(&ReferenceMove::proc, &referenceMove);

    Program<cornernote::Form1> cornernote("cornernote");
    BarePress barePress;
    BareWindow pressWindow(&BarePress::proc, &barePress);
    ReferencePress referencePress;
    BareWindow referencePressWindow(&ReferencePress::proc, &referencePress);

    // runtime, bare and (for the mouse events) reference, in that order.
    std::map<std::string, std::vector<Side>> cases;
    const auto move = [](HWND w) { return Side(w, [w](long i) { SendMessageW(w, WM_MOUSEMOVE, 0, formPoint(i)); }); };
    cases["MouseMove"] = {move(mousepaint.hwnd()), move(moveWindow.hwnd), move(referenceMoveWindow.hwnd)};
    // Away from the corner, so no message box opens.
    const auto press = [](HWND w) {
        return Side(w, [w](long i) {
            const LPARAM at = formPoint(i) + MAKELPARAM(40, 40);
            SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(w, WM_LBUTTONUP, 0, at);
        });
    };
    cases["MousePress"] = {press(cornernote.hwnd()), press(pressWindow.hwnd), press(referencePressWindow.hwnd)};

    // The drags hold the mouse: one at a time, each side's drag begun for its turn.
    Program<dragbutton::Form1> dragbutton("dragbutton");
    BareDrag bareButton;
    BareWindow buttonWindow(&BareDrag::proc, &bareButton);
    const HWND button = bareChild(buttonWindow.hwnd, L"BUTTON", L"Тащи", BS_PUSHBUTTON, 0, {64, 64, 153, 113});
    Program<dayroster::Form1> dayroster("dayroster");
    BareDrag bareRoster;
    BareWindow rosterWindow(&BareDrag::proc, &bareRoster);
    const HWND list = bareChild(rosterWindow.hwnd, L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
                                WS_EX_CLIENTEDGE, {216, 8, 297, 77});
    for (int k = 0; k < 5; ++k) {
        const int top = 8 + 25 * k;
        bareChild(rosterWindow.hwnd, L"STATIC", L"day", SS_LEFT, 0, {16, top, 97, top + 25});
        bareChild(rosterWindow.hwnd, L"STATIC", L"", SS_LEFT | WS_BORDER, 0, {120, top, 201, top + 25});
    }
    const auto drag = [](HWND w, LPARAM (*at)(long)) {
        return Side(w, [w, at](long i) { SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at(i)); });
    };
    cases["DragMove_Button"] = {drag(dragbutton.hwnd(), formPoint), drag(buttonWindow.hwnd, formPoint)};
    cases["DragMove_Roster"] = {drag(dayroster.hwnd(), rosterPoint), drag(rosterWindow.hwnd, rosterPoint)};
    // Begins (true) or ends a side's drag around its turn.
    const std::map<std::string, std::function<void(bool, bool)>> around = {
        {"DragMove_Button", [&](bool runtime, bool begin) {
             if (runtime) {
                 const HWND b = dragbutton.control("Command1");
                 if (begin) SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
                 else SendMessageW(dragbutton.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
                 if (begin != (dragbutton.form->dragSource() != nullptr)) {
                     std::fprintf(stderr, "dragbutton: the drag did not %s\n", begin ? "begin" : "end");
                     std::exit(1);
                 }
             } else if (begin) {
                 bareButton.begin(buttonWindow.hwnd, button, true);
             } else {
                 ReleaseCapture();
                 ShowWindow(button, SW_SHOWNA);
             }
         }},
        {"DragMove_Roster", [&](bool runtime, bool begin) {
             if (runtime) {
                 const HWND l = dayroster.control("List1");
                 RECT item{};
                 SendMessageW(l, LB_GETITEMRECT, 2, LPARAM(&item));
                 const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
                 if (begin) SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, at);
                 else SendMessageW(dayroster.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 200));
                 if (begin != (dayroster.form->dragSource() != nullptr)) {
                     std::fprintf(stderr, "dayroster: the drag did not %s\n", begin ? "begin" : "end");
                     std::exit(1);
                 }
             } else if (begin) {
                 bareRoster.begin(rosterWindow.hwnd, list, false);
             } else {
                 ReleaseCapture();
             }
         }},
    };

    // Each repetition runs every case's two sides, the cases and the sides in random order.
    std::mt19937 random(20260102);
    std::vector<std::string> names;
    for (const auto& [name, sides] : cases) names.push_back(name);
    for (int r = 0; r < repetitions; ++r) {
        std::shuffle(names.begin(), names.end(), random);
        for (const std::string& name : names) {
            std::vector<Side>& sides = cases[name];
            std::vector<std::size_t> turns(sides.size());
            for (std::size_t k = 0; k < turns.size(); ++k) turns[k] = k;
            std::shuffle(turns.begin(), turns.end(), random);
            for (std::size_t k : turns) {
                const bool runtime = k == 0;
                // The user's window: the events of a draw or a click come to the active one.
                SetForegroundWindow(sides[k].window);
                pump();
                const auto a = around.find(name);
                if (a != around.end()) a->second(runtime, true);
                sides[k].ns.push_back(repetition(sides[k], minTime));
                if (a != around.end()) a->second(runtime, false);
            }
        }
        std::fprintf(stderr, "repetition %d/%d\n", r + 1, repetitions);
    }
    if (mousepaint.form->ended() || cornernote.form->ended()) return 1;

    std::printf("{");
    const char* comma = "";
    for (const auto& [name, sides] : cases) {
        std::printf("%s\n \"%s\": {", comma, name.c_str());
        comma = ",";
        const char* sep = "";
        const char* labels[] = {"runtime", "bare", "reference"};
        for (std::size_t n = 0; n < sides.size(); ++n) {
            std::printf("%s\"%s\": [", sep, labels[n]);
            sep = ", ";
            for (std::size_t k = 0; k < sides[n].ns.size(); ++k) std::printf("%s%.1f", k ? ", " : "", sides[n].ns[k]);
            std::printf("]");
        }
        std::printf("}");
    }
    std::printf("\n}\n");
    std::fflush(stdout);
    DestroyWindow(list);
    return bareMove.drawn + barePress.shown + referenceMove.drawn + referencePress.shown + bareButton.changes +
               bareRoster.changes <
           0;
}
