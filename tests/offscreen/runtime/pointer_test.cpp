// The pointer's shape over a form: its own pointer on the window, a drag's over the whole
// application while the drag runs, and the form's own again after it.
#include <QApplication>
#include <gtest/gtest.h>

#include "formrt/formrt.h"
#include "formrt/qt/form_host.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

class DragForm : public Form {
public:
    DragForm() : Form(designed()), Tile(control<Label>("Tile")) { Tile.DragMode = DragModes::Automatic; }
    static FormDesign designed()
    {
        FormDesign d;
        d.controls = {{"Tile", ControlKind::Label, {}, "", 150, 150, 1500, 600}};
        return d;
    }
    Label& Tile;
};

Qt::CursorShape overrideShape()
{
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::LastCursor;  // LastCursor: none
}

}  // namespace

TEST(Pointer, ADragsPointerCoversTheFormsOwnUntilTheDragEnds)
{
    qt::FormHost host(std::make_unique<DragForm>());
    Form& form = host.form();
    form.MousePointer = Pointers::Crosshair;
    EXPECT_EQ(host.window()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(overrideShape(), Qt::LastCursor);

    form.pointer(runtime, {PointerInput::Press, Buttons::Left, Buttons::Left, 0, 300, 300});
    ASSERT_EQ(form.dragSource(), &static_cast<DragForm&>(form).Tile);
    EXPECT_EQ(overrideShape(), Qt::DragMoveCursor) << "no DragIcon: the toolkit's drag pointer";
    form.MousePointer = Pointers::Default;  // set during the drag: shown once it ends
    EXPECT_EQ(overrideShape(), Qt::DragMoveCursor);

    form.pointer(runtime, {PointerInput::Release, Buttons::Left, 0, 0, 300, 300});
    EXPECT_EQ(form.dragSource(), nullptr);
    EXPECT_EQ(overrideShape(), Qt::LastCursor);
    EXPECT_EQ(host.window()->cursor().shape(), Qt::ArrowCursor);
}

TEST(Pointer, AWindowThatGoesDuringADragLeavesNoDragPointer)
{
    {
        qt::FormHost host(std::make_unique<DragForm>());
        host.form().pointer(runtime, {PointerInput::Press, Buttons::Left, Buttons::Left, 0, 300, 300});
        ASSERT_EQ(overrideShape(), Qt::DragMoveCursor);
    }
    EXPECT_EQ(overrideShape(), Qt::LastCursor);
}
