#include "form1.h"

namespace cornernote {

namespace {

// The message, line by line; the first line ends in a space.
const String firstLine = "Этот пример пасхального яйца ";
const String secondLine = "был создан Кварандиным";
const String lineBreak = "\r";  // a carriage return alone

}  // namespace

Form1::Form1() : Form(FormDesign{})
{
    MouseDown = handler(&Form1::Form_MouseDown);
}

void Form1::Form_MouseDown(Integer Button, Integer Shift, Single X, Single Y)
{
    // The corner is a tenth of the window's outer size, read at each press so it follows
    // the window. Every comparison is made on every press.
    const Single width = Width;
    const Single height = Height;
    const Single widthLimit = width / 10;
    const bool inWidth = X < widthLimit;
    const Single heightLimit = height / 10;
    const bool inHeight = Y < heightLimit;
    const bool rightButton = Button == Buttons::Right;
    const bool shiftAndCtrl = Shift == (ShiftKeys::Shift | ShiftKeys::Ctrl);
    if (inWidth && inHeight && rightButton && shiftAndCtrl)
        MsgBox(firstLine + lineBreak + secondLine, MsgBoxStyles::Information, "Пасхальное яйцо");
}

}  // namespace cornernote
