/*
 * Answers what the running platform can do and, before the application exists, picks the platform
 * from the environment and the form's controls. The two halves read different sources: the queries
 * ask Qt for its loaded platform, the choice can only read variables.
 */
#include "platform.h"

#include <algorithm>
#include <cstdlib>

#include <QGuiApplication>

namespace formrt::qt {

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

bool platformGrabsPointer() { return !onWayland(); }

bool platformShowsDragPointer() { return !onWayland(); }

std::string platformFor(const FormDesign& design, const std::function<std::string(const char*)>& env)
{
    if (!env("QT_QPA_PLATFORM").empty()) return "";  // the user's choice stands
    const bool waylandSession = !env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland";
    if (!waylandSession || env("DISPLAY").empty()) return "";  // no XWayland to go to
    const bool hasTextBox = std::any_of(design.controls.begin(), design.controls.end(),
                                        [](const ControlDesign& c) { return c.kind == ControlKind::TextBox; });
    return hasTextBox ? "xcb" : "";
}

void choosePlatform(const FormDesign& design)
{
    const std::string platform = platformFor(design, [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
    // Qt reads this variable while the application is constructed, so a later call would change
    // nothing. An empty result leaves it untouched.
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
}

}  // namespace formrt::qt
