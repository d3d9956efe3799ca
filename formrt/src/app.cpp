#include "formrt/app.h"

namespace formrt {

Application App;

}  // namespace formrt
