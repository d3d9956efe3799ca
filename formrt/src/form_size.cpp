/*
 * Gives the window's outer size, or the client size without one.
 */
#include "formrt/form.h"

namespace formrt {

Size Form::outerSize() const
{
    if (peer_) return peer_->outerSize();
    return {clientWidth_, clientHeight_};
}

}  // namespace formrt
