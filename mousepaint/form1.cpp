/*
 * Draws on the form with the mouse: a left press stores a start point and the left release draws a
 * line from it, while moving with the right button held draws points.
 */
#include "form1.h"

namespace mousepaint {

Form1::Form1() : Form(FormDesign{})
{
    MouseDown = handler(&Form1::Form_MouseDown);
    MouseMove = handler(&Form1::Form_MouseMove);
    MouseUp = handler(&Form1::Form_MouseUp);
}

void Form1::Form_MouseDown(Integer Button, Integer, Single X, Single Y)
{
    MousePointer = Pointers::Crosshair;
    if (Button == Buttons::Left) {
        // The start is kept in whole units: CLng turns 10.5 into 10 and 11.5 into 12.
        StartX = CLng(X);
        StartY = CLng(Y);
    }
}

void Form1::Form_MouseMove(Integer Button, Integer, Single X, Single Y)
{
    if (Button != Buttons::Right) return;  // the right button alone
    MousePointer = Pointers::Custom;
    MouseIcon = LoadPicture(App.Path() + "/pencil.cur");
    PSet(DrawFlags::Point, X, Y, 0);
}

void Form1::Form_MouseUp(Integer Button, Integer, Single X, Single Y)
{
    MousePointer = Pointers::Default;
    if (Button == Buttons::Left) Line(DrawFlags::LineFromStart, Single(StartX), Single(StartY), X, Y, 0);
}

}  // namespace mousepaint
