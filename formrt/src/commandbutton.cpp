/*
 * Builds a command button, storing the design's caption without running property hooks.
 */
#include "formrt/commandbutton.h"

#include "runtime_keys.h"

namespace formrt {

CommandButton::CommandButton(Form& form, const ControlDesign& design) : Control(form, design)
{
    Caption.update(runtime, design.caption);
}

}  // namespace formrt
