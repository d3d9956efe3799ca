// Controls placed in twips that are not whole pixels: their edges are rounded, not their
// sizes, so controls that touch in twips touch on screen, at any DPI.
#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "widget_peer.h"

#include "formrt/formrt.h"
#include "formrt/qt/form_host.h"

using namespace formrt;

namespace {

TEST(Geometry, EdgesAreRoundedNotSizes)
{
    // Worked by hand: each edge is the nearest pixel to twips / (1440 / dpi), halves up.
    struct Case {
        double dpi;
        double left, top, width, height;
        QRect pixels;
    };
    const Case cases[] = {
        // 15 twips a pixel: edges 6.67 and 13.33 make 7 and 13, six pixels (the size, 6.67, would be 7).
        {96, 100, 100, 100, 100, QRect(7, 7, 6, 6)},
        {96, 50, 50, 80, 80, QRect(3, 3, 6, 6)},         // 3.33 to 8.67: 3 to 9 (size 5.33 would be 5)
        {96, -20, -20, 100, 100, QRect(-1, -1, 6, 6)},   // -1.33 to 5.33: -1 to 5 (size 6.67 would be 7)
        {96, 7.5, 22.5, 15, 15, QRect(1, 2, 1, 1)},      // halves: 0.5 to 1.5 is 1 to 2, 1.5 to 2.5 is 2 to 3
        {96, 3000, 0, 1455, 2535, QRect(200, 0, 97, 169)},
        // 12 twips a pixel: 8.33 to 16.67, 8 to 17 (size 8.33 would be 8).
        {120, 100, 100, 100, 100, QRect(8, 8, 9, 9)},
        // 10 twips a pixel: 1.5 to 3 is 2 to 3; 2.4 to 5.7 is 2 to 6 (sizes 1.5 and 3.3 would be 2 and 3).
        {144, 15, 24, 15, 33, QRect(2, 2, 1, 4)},
        // 7.5 twips a pixel: 13.33 to 26.67, 13 to 27 (size 13.33 would be 13).
        {192, 100, 100, 100, 100, QRect(13, 13, 14, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.left << "," << c.top << " " << c.width << "x"
                                        << c.height);
        EXPECT_EQ(qt::pixelRect(Units{c.dpi}, c.left, c.top, c.width, c.height), c.pixels);
    }
}

TEST(Geometry, ControlsThatTouchInTwipsTouchOnScreen)
{
    // A row of labels, each 100 twips wide (6.67 pixels at 96 DPI), one after the other,
    // and a column of them 110 twips high; the shown widgets must leave no gap and overlap
    // nowhere.
    FormDesign d;
    for (int i = 0; i < 6; ++i) {
        d.controls.push_back({"Row", ControlKind::Label, Integer(i), "", Single(100 + 100 * i), 100, 100, 200});
        d.controls.push_back({"Column", ControlKind::Label, Integer(i), "", 1000, Single(50 + 110 * i), 300, 110});
    }
    qt::FormHost host(std::make_unique<Form>(d));
    ASSERT_TRUE(host.load());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.window()));
    ASSERT_DOUBLE_EQ(host.twipsPerPixel(), 15.0) << "the hand-worked pixels below are for 96 DPI";
    auto rect = [&](const char* name, int i) { return host.widget(*host.form().find(name, Integer(i)))->geometry(); };
    // Edges at 6.67, 13.33, 20, 26.67, 33.33, 40, 46.67 pixels.
    const int rowEdges[] = {7, 13, 20, 27, 33, 40, 47};
    // Edges at 3.33, 10.67, 18, 25.33, 32.67, 40, 47.33 pixels.
    const int columnEdges[] = {3, 11, 18, 25, 33, 40, 47};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rect("Row", i), QRect(rowEdges[i], 7, rowEdges[i + 1] - rowEdges[i], 13));
        EXPECT_EQ(rect("Column", i), QRect(67, columnEdges[i], 20, columnEdges[i + 1] - columnEdges[i]));
    }
}

TEST(TabOrder, TabFollowsTheDesignsOrderNotTheOrderOfMaking)
{
    // Made First, Second, Third, List; designed to be tabbed Third, First, List, Second.
    FormDesign d;
    d.controls = {{"First", ControlKind::TextBox, {}, "", 0, 0, 900, 600},
                  {"Second", ControlKind::TextBox, {}, "", 1000, 0, 900, 600},
                  {"Third", ControlKind::TextBox, {}, "", 2000, 0, 900, 600},
                  {"List", ControlKind::ListBox, {}, "", 3000, 0, 900, 600}};
    const Integer tabs[] = {1, 3, 0, 2};
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        d.controls[i].tabIndex = tabs[i];
        d.controls[i].multiLine = true;
    }
    qt::FormHost host(std::make_unique<Form>(d));
    ASSERT_TRUE(host.load());
    host.show();
    QApplication::setActiveWindow(host.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.window()));
    auto widget = [&](const char* name) { return host.widget(*host.form().find(name)); };
    EXPECT_EQ(QApplication::focusWidget(), widget("Third")) << "the first in the tab order has the focus";
    widget("Third")->setFocus();
    for (const char* next : {"First", "List", "Second", "Third"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), widget(next)) << next;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), widget("Second")) << "and back";
}

}  // namespace
