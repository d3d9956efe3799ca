// The form's pointer and its drawing methods. The core keeps no drawing: each call goes
// straight to the surface, and a form without one (no display) draws nothing.
#include "formrt/error.h"
#include "formrt/form.h"
#include "members.h"
#include "runtime_keys.h"

namespace formrt {

void Form::setUpDrawing()
{
    MousePointer.setHooks(runtime, oneOf("MousePointer", {Pointers::Default, Pointers::Crosshair, Pointers::Custom}),
                          [this](const Integer&) { showPointer(); });
    MouseIcon.setHooks(runtime, {}, [this](const Picture&) { showPointer(); });
}

void Form::attachSurface(RuntimeKey, FormSurfacePeer* surface)
{
    surface_ = surface;
    showPointer();
}

void Form::showPointer()
{
    if (surface_) surface_->setPointer(MousePointer, MouseIcon);
}

void Form::PSet(Integer flags, Single x, Single y, Long)
{
    if (flags != DrawFlags::Point)
        raise(ErrorCode::InvalidArgument, "PSet with flags " + std::to_string(flags) + " is not supported");
    if (surface_) surface_->plot(x, y);
}

void Form::Line(Integer flags, Single x1, Single y1, Single x2, Single y2, Long)
{
    if (flags != DrawFlags::LineFromStart)
        raise(ErrorCode::InvalidArgument, "Line with flags " + std::to_string(flags) + " is not supported");
    if (surface_) surface_->line(x1, y1, x2, y2);
}

}  // namespace formrt
