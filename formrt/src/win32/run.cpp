// The runtime's start-up on Windows: the form's window, the message loop, and the report
// of an unhandled error.
#include "formrt/run.h"

#include <windows.h>
#include <ole2.h>

#include <cstdio>

#include "form_window.h"
#include "formrt/app.h"
#include "formrt/error.h"
#include "runtime_keys.h"

namespace formrt::win32 {

namespace {

// The executable's own folder and name, as the system has it, not where it was started from.
void identify()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) return;
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash);
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) name.resize(name.size() - 4);
    App.setPath(runtime, narrow(folder));
    App.setTitle(runtime, narrow(name));
}

// The report of an unhandled error: "PROGRAM: " and `report`, on standard error where
// there is one and in a message box over `owner`; returns once the box is closed.
void showReport(const String& report, HWND owner = nullptr)
{
    const String line = App.Title() + ": " + report;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // The box must take the mouse: a drag may hold it still.
    ReleaseCapture();
    MessageBoxW(owner, widen(line).c_str(), widen(App.Title()).c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

int runForm(const std::function<std::unique_ptr<Form>()>& makeForm)
{
    std::unique_ptr<Form> form;
    std::unique_ptr<FormWindow> window;
    try {
        form = makeForm();
        window = std::make_unique<FormWindow>(*form);
    } catch (...) {
        window.reset();
        showReport(errorReport(std::current_exception()));
        return 1;
    }
    bool failed = false;
    form->onFailure(runtime, [&](const String& report) {
        failed = true;
        // The form stays, disabled under the box, until the box is closed: a button held
        // now is released over it, and the system hears of the release (hidden at once,
        // Wine would lose it and count the button held for every later program).
        window->endInput();
        showReport(report, IsWindowVisible(window->window()) ? window->window() : nullptr);
        window->hide();
        PostQuitMessage(1);
    });
    if (!form->raiseLoad(runtime)) return 1;
    window->show();
    // One message at a time: a handler runs to its end before the next is taken (a box a
    // handler shows runs a loop of its own, whose input the core holds back).
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window->window() && IsDialogMessageW(window->window(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return failed ? 1 : int(message.wParam);
}

}  // namespace

}  // namespace formrt::win32

namespace formrt {

int run(int, char**, const std::function<std::unique_ptr<Form>()>& makeForm)
{
    // Per-monitor DPI aware before any window exists: the form is laid out in twips at its
    // monitor's own DPI, and moves to another monitor re-lay it (WM_DPICHANGED).
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    OleInitialize(nullptr);
    win32::identify();
    const int status = win32::runForm(makeForm);
    OleUninitialize();
    return status;
}

}  // namespace formrt
