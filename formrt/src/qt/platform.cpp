/*
 * All four answers rest on one test of the platform's name: whatever is not Wayland is treated
 * like X11.
 */
#include "platform.h"

#include <QGuiApplication>

namespace formrt::qt {

namespace {

bool onWayland()
{
    // The prefix also matches variants such as wayland-egl.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

bool platformGrabsPointer() { return !onWayland(); }

bool platformShowsDragPointer() { return !onWayland(); }

bool platformEndsDragWhenTargetIsDone() { return onWayland(); }

bool platformChoosesDropFromKeys() { return onWayland(); }

}  // namespace formrt::qt
