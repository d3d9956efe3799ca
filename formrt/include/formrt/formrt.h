#pragma once
// Everything a program's form uses.
#include "formrt/app.h"
#include "formrt/commandbutton.h"
#include "formrt/control_array.h"
#include "formrt/dataobject.h"
#include "formrt/error.h"
#include "formrt/form.h"
#include "formrt/label.h"
#include "formrt/listbox.h"
#include "formrt/picture.h"
#include "formrt/textbox.h"
#include "formrt/types.h"
#include "formrt/value.h"
