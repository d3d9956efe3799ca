#pragma once
// The form's own pointer and the drawing on its client area: the values the programs pass,
// and the narrow interface to the toolkit that shows them.
#include "formrt/picture.h"
#include "formrt/types.h"

namespace formrt {

// MousePointer.
namespace Pointers {
constexpr Integer Default = 0;  // the form's normal pointer, the standard arrow
constexpr Integer Crosshair = 2;
constexpr Integer Custom = 99;  // the picture held in MouseIcon
}  // namespace Pointers

// The flags of PSet and Line: what the call gives besides its points.
namespace DrawFlags {
constexpr Integer Point = 0;          // PSet: one point at (x, y), in the foreground colour
constexpr Integer LineFromStart = 4;  // Line: a straight line from the start point given
}  // namespace DrawFlags

// The client area as the program points at it and draws on it. Coordinates are twips
// from its top-left corner; what is drawn is not remembered, so whatever part the system
// repaints loses it.
class FormSurfacePeer {
public:
    virtual ~FormSurfacePeer() = default;
    // `pointer` is one of Pointers; `icon` is shown for Pointers::Custom.
    virtual void setPointer(Integer pointer, const Picture& icon) = 0;
    virtual void plot(Single x, Single y) = 0;
    virtual void line(Single x1, Single y1, Single x2, Single y2) = 0;
};

}  // namespace formrt
