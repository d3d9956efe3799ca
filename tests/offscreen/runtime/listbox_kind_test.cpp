// ListBox on its widget: the user's click selects, ListIndex shows the selection, an entry
// it does not have is 380.
#include <QListWidget>

#include "kind_test.h"

using namespace formrt;

class ListBoxKind : public kindtest::KindTest<ListBox, QListWidget> {
protected:
    ListBoxKind()
    {
        // The base constructor has already loaded and shown the form, so these entries reach an
        // existing widget, as rows 0 to 2.
        for (const char* name : {"Балбес", "Трус", "Бывалый"}) control().AddItem(name);
    }
    // Reads the selection rather than the current row, which Qt tracks separately; -1 for no
    // selection matches ListIndex.
    int selectedRow()
    {
        const auto rows = widget()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
};

TEST_F(ListBoxKind, TheUsersClickSelectsTheEntry)
{
    ASSERT_NE(widget(), nullptr);
    ASSERT_EQ(widget()->count(), 3);
    // Checks inside the handler prove nothing if it never runs, so the count must end at 1.
    int downs = 0;
    control().MouseDown = [&](Integer button, Integer, Single, Single) {
        ++downs;
        EXPECT_EQ(button, Buttons::Left);
        EXPECT_EQ(control().ListIndex.get(), 1) << "selected before MouseDown runs";
    };
    QListWidget* list = widget();
    // visualItemRect() is in viewport coordinates, and the viewport is what receives an item
    // view's mouse input.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(control().ListIndex.get(), 1);
    EXPECT_EQ(control().Text.get(), "Трус");
}

TEST_F(ListBoxKind, ListIndexShowsTheSelection)
{
    ASSERT_NE(widget(), nullptr);
    for (Integer index : {2, 0, -1}) {
        control().ListIndex = index;
        EXPECT_EQ(selectedRow(), index);
    }
}

TEST_F(ListBoxKind, AnEntryItDoesNotHaveIsError380)
{
    ASSERT_NE(widget(), nullptr);
    // With row 1 selected first, a bad index that cleared the selection (-1) or was clamped to the
    // last row (2) would show as a change.
    control().ListIndex = 1;
    rejects(control().ListIndex, Integer(3), "Invalid property value: ListIndex 3 (-1 to 2)",
            [&] { return selectedRow(); });
}
