#pragma once
// Selected text dragged out of one text box into another, or to and from any program.
#include "formrt/formrt.h"

namespace oletextdrag {

using namespace formrt;

class Form1 : public Form {
public:
    Form1();

private:
    void Form_Load();
    void Text1_OLEStartDrag(DataObject& Data, Long& AllowedEffects);
    void Text2_OLEDragDrop(DataObject& Data, Long& Effect, Integer Button, Integer Shift, Single X,
                           Single Y);

    TextBox& Text1;
    TextBox& Text2;
};

}  // namespace oletextdrag
