#pragma once
// The weekly roster: names dragged from the list onto the day slots.
#include "formrt/formrt.h"

namespace dayroster {

using namespace formrt;

class Form1 : public Form {
public:
    Form1();

private:
    void Form_Load();
    void List1_MouseDown(Integer Button, Integer Shift, Single X, Single Y);
    void Label2_DragDrop(Integer Index, Control& Source, Single X, Single Y);

    ListBox& List1;
    ControlArray<Label>& Label1;  // weekdays
    ControlArray<Label>& Label2;  // day slots
};

}  // namespace dayroster
