// What a program can reach, compiled as a program is: with the runtime's public headers
// alone. CASE 0 is a program's ordinary use and must compile; every other case reaches
// for the runtime side and must not (tests/CMakeLists.txt names the cases).
#include "formrt/formrt.h"

using namespace formrt;

class Form1 : public Form {
public:
    Form1() : Form(FormDesign{}) {}
    void steps(ListBox& list, TextBox& box, DataObject& data)
    {
#if CASE == 0
        Caption = "fine";
        list.ListIndex = -1;
        list.AddItem("a");
        box.Text = "b";
        data.SetData(String("c"), ClipboardFormats::Text);
        (void)App.Path();
        (void)list.Text.get();
#elif CASE == 1
        pointer({PointerInput::Press, 1, 1, 0, 0, 0});
#elif CASE == 2
        runEvent([] {});
#elif CASE == 3
        RuntimeKey key{};
        (void)key;
#elif CASE == 4
        list.userSelected(RuntimeKey{}, 0);
#elif CASE == 5
        list.ListIndex.update({}, 5);
#elif CASE == 6
        box.beginOLEDrag(RuntimeKey(), "x");
#elif CASE == 7
        App.setPath({}, "/tmp");
#elif CASE == 8
        endPress({});
#elif CASE == 9
        (void)list.clone(2);
#elif CASE == 11
        queueEvent({}, [] {});
#endif
        (void)list;
        (void)box;
        (void)data;
    }
};

#if CASE == 10
#include "runtime_keys.h"
#endif
