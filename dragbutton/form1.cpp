#include "form1.h"

namespace dragbutton {

namespace {

FormDesign form1Design()
{
    FormDesign d;
    d.controls = {
        // name       kind                        index  caption     Left  Top  Width  Height
        {"Command1", ControlKind::CommandButton, {}, "Command1", 960, 960, 1335, 735},
    };
    return d;
}

}  // namespace

Form1::Form1() : Form(form1Design()), Command1(control<CommandButton>("Command1"))
{
    Load = handler(&Form1::Form_Load);
    DragOver = handler(&Form1::Form_DragOver);
    DragDrop = handler(&Form1::Form_DragDrop);
}

void Form1::Form_Load()
{
    Caption = "Пример drag and drop операции";
    Command1.Caption = "Тащи";
    Command1.DragMode = DragModes::Automatic;
    Command1.DragIcon = LoadPicture(App.Path() + "/Drag1pg.ico");
}

void Form1::Form_DragOver(Control& Source, Single, Single, Integer State)
{
    // Leaving the window shows the button again at its old place, so a release outside
    // the window does not leave it hidden for good.
    Source["Visible"] = (State == DragState::Leave);
}

void Form1::Form_DragDrop(Control& Source, Single X, Single Y)
{
    const Single Left = X - Single(Source["Width"]) / 2;
    const Single Top = Y - Single(Source["Height"]) / 2;
    Source["Move"](Left, Top);
    Source["Visible"] = true;
}

}  // namespace dragbutton
