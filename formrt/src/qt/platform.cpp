#include "platform.h"

#include <algorithm>
#include <cstdlib>

#include <QGuiApplication>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace formrt::qt {

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

bool platformGrabsPointer() { return !onWayland(); }

bool platformShowsDragPointer() { return !onWayland(); }

bool platformEndsDragWhenTargetIsDone() { return onWayland(); }

bool platformChoosesDropFromKeys() { return onWayland(); }

bool displayAnswers(const std::string& display)
{
    // The library writes a refusing server's reason to standard error itself; the program
    // goes on without that server, and its standard error stays the user's.
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool answers = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
    if (null >= 0) close(null);
    if (saved >= 0) close(saved);
    return answers;
}

std::string platformFor(const FormDesign& design, const std::function<std::string(const char*)>& env,
                        const std::function<bool(const std::string&)>& answers)
{
    if (!env("QT_QPA_PLATFORM").empty()) return "";  // the user's choice stands
    const bool waylandSession = !env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland";
    if (!waylandSession || env("DISPLAY").empty()) return "";  // no XWayland to go to
    const bool hasTextBox = std::any_of(design.controls.begin(), design.controls.end(),
                                        [](const ControlDesign& c) { return c.kind == ControlKind::TextBox; });
    // An X11 platform chosen for a display that refuses the connection (an XWayland that
    // wants an authority the environment does not name) would end the program at start.
    return hasTextBox && answers(env("DISPLAY")) ? "xcb" : "";
}

void choosePlatform(const FormDesign& design)
{
    const std::string platform = platformFor(
        design,
        [](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value ? value : "");
        },
        displayAnswers);
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
}

}  // namespace formrt::qt
