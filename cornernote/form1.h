#pragma once
// An empty window with one hidden reaction: a message for a right press with Shift and
// Ctrl in its top-left corner.
#include "formrt/formrt.h"

namespace cornernote {

using namespace formrt;

class Form1 : public Form {
public:
    Form1();

private:
    void Form_MouseDown(Integer Button, Integer Shift, Single X, Single Y);
};

}  // namespace cornernote
