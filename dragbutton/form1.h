#pragma once
// A button dragged across the form: hidden while it is dragged, it comes back with its
// centre where the mouse was released.
#include "formrt/formrt.h"

namespace dragbutton {

using namespace formrt;

class Form1 : public Form {
public:
    Form1();

private:
    void Form_Load();
    void Form_DragOver(Control& Source, Single X, Single Y, Integer State);
    void Form_DragDrop(Control& Source, Single X, Single Y);

    CommandButton& Command1;
};

}  // namespace dragbutton
