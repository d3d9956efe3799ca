#pragma once
// Drawing with the mouse: a line from the left press to the left release, and a point at
// each move with only the right button held, under the pencil.
#include "formrt/formrt.h"

namespace mousepaint {

using namespace formrt;

class Form1 : public Form {
public:
    Form1();

    // Where the next line starts: the last left press, twips. 32-bit, so that a press far
    // across a wide window still fits.
    Long StartX = 0;
    Long StartY = 0;

private:
    void Form_MouseDown(Integer Button, Integer Shift, Single X, Single Y);
    void Form_MouseMove(Integer Button, Integer Shift, Single X, Single Y);
    void Form_MouseUp(Integer Button, Integer Shift, Single X, Single Y);
};

}  // namespace mousepaint
