#pragma once
// Everything a program's form uses: the runtime and every control kind (formrt/kinds.h).
#include "formrt/app.h"
#include "formrt/control_array.h"
#include "formrt/dataobject.h"
#include "formrt/error.h"
#include "formrt/form.h"
#include "formrt/kind_headers.h"
#include "formrt/picture.h"
#include "formrt/types.h"
#include "formrt/value.h"
