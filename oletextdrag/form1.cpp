/*
 * Builds a form with two multi-line text boxes side by side and wires OLE dragging between them.
 * The first offers its selection as plain text; the second replaces its whole content with the
 * text it is given and reports copy or move back to the source through Effect.
 */
#include "form1.h"

namespace oletextdrag {

namespace {

FormDesign form1Design()
{
    FormDesign d;
    d.controls = {
        // name    kind                  index  Text     Left  Top  Width  Height
        {"Text1", ControlKind::TextBox, {}, "Text1", 120, 120, 1455, 2535},
        {"Text2", ControlKind::TextBox, {}, "Text2", 2040, 120, 1455, 2535},
    };
    // Tab order follows the row order of the table: Text1 gets 0 and Text2 gets 1.
    for (Integer tab = 0; auto& c : d.controls) {
        c.multiLine = true;
        c.tabIndex = tab++;
    }
    return d;
}

}  // namespace

// The base builds the controls first, so control() can then find both boxes by name and bind the
// references to them.
Form1::Form1() : Form(form1Design()), Text1(control<TextBox>("Text1")), Text2(control<TextBox>("Text2"))
{
    Load = handler(&Form1::Form_Load);
    Text1.OLEStartDrag = handler(&Form1::Text1_OLEStartDrag);
    Text2.OLEDragDrop = handler(&Form1::Text2_OLEDragDrop);
}

void Form1::Form_Load()
{
    Caption = "Пример OLE Drag and Drop OLE drag and drop операции";
    Text1.Text = "";
    Text1.OLEDragMode = OLEDragModes::Automatic;
    Text2.Text = "";
    Text2.OLEDropMode = OLEDropModes::Automatic;
}

void Form1::Text1_OLEStartDrag(DataObject& Data, Long& AllowedEffects)
{
    Data.SetData(String(Text1.SelText), ClipboardFormats::Text);
    AllowedEffects = DropEffects::Copy | DropEffects::Move;
}

void Form1::Text2_OLEDragDrop(DataObject& Data, Long& Effect, Integer, Integer Shift, Single, Single)
{
    Text2.Text = Data.GetData(Integer(ClipboardFormats::Text));
    if (Shift == ShiftKeys::Ctrl)
        Effect = DropEffects::Copy;
    else
        Effect = DropEffects::Move;
}

}  // namespace oletextdrag
