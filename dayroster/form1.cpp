/*
 * Builds a table of five weekday rows beside a list of names. The design holds only row 1 of both
 * label columns, and Form_Load copies it to make rows 2 to 5. A press on the list starts the drag,
 * and a drop writes the selected name into the label that received it.
 */
#include "form1.h"

namespace dayroster {

namespace {

FormDesign form1Design()
{
    FormDesign d;
    d.controls = {
        // name     kind                  index  caption   Left  Top  Width  Height
        {"List1", ControlKind::ListBox, {}, "", 3240, 120, 1215, 1035},
        {"Label2", ControlKind::Label, 1, "Label2", 1800, 120, 1215, 375},
        {"Label1", ControlKind::Label, 1, "Label1", 240, 120, 1215, 375},
    };
    return d;
}

}  // namespace

Form1::Form1()
    : Form(form1Design()), List1(control<ListBox>("List1")), Label1(controlArray<Label>("Label1")),
      Label2(controlArray<Label>("Label2"))
{
    Load = handler(&Form1::Form_Load);
    List1.MouseDown = handler(&Form1::List1_MouseDown);
    Label2.DragDrop = handler(&Form1::Label2_DragDrop);
}

void Form1::Form_Load()
{
    const String names[] = {"Балбес", "Бывалый", "Трус"};
    const String weekdays[] = {"Понедельник", "Вторник", "Среда", "Четверг", "Пятница"};
    Integer i;

    Caption = "";

    const Integer first = 0, last = std::size(names) - 1;
    for (i = first; i <= last; ++i) List1.AddItem(names[i], i);

    // Ascending order matters, because each row is placed from the one above: row 2 gets Top 375 +
    // 120 + 1 = 496, row 3 gets 872. Loaded elements start hidden, so each must be shown.
    for (i = 2; i <= 5; ++i) {
        Label1.Load(i);
        Label1(i).Visible = true;
        Label1(i).Top = Label1(i - 1).Height + Label1(i - 1).Top + 1;
        Label2.Load(i);
        Label2(i).Visible = true;
        Label2(i).Top = Label2(i - 1).Height + Label2(i - 1).Top + 1;
    }

    for (i = 1; i <= 5; ++i) {
        Label1(i).Caption = weekdays[i - 1];
        Label2(i).Caption = "";
        Label2(i).BorderStyle = BorderStyles::FixedSingle;
    }

    List1.DragMode = DragModes::Manual;
    List1.DragIcon = LoadPicture(App.Path() + "/Drag1pg.ico");
}

void Form1::List1_MouseDown(Integer, Integer, Single, Single)
{
    List1.Drag(DragAction::Begin);
}

void Form1::Label2_DragDrop(Integer Index, Control& Source, Single, Single)
{
    const Value text = String(List1.Text);
    const Value dragged = Source.value();  // the default member, read by name
    // The slot changes only when the dragged control's default value equals the list's selected
    // text; otherwise it keeps its caption.
    if (text == dragged) Label2(Index).Caption = List1.Text;
    Label2(Index).Drag(DragAction::End);
}

}  // namespace dayroster
