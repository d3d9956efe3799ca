// The text drag program on real widgets: its state after Load, what a drag from Text1
// offers, and what drops from other programs do to Text2.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "form1.h"
#include "oletextdrag_input.h"
#include "program.h"

using namespace offscreen;
using formrt::DataObject;
using formrt::Long;
using formrt::String;
using formrt::TextBox;

namespace {

const char* const caption = "Пример OLE Drag and Drop OLE drag and drop операции";

class TextDrag : public testing::Test {
protected:
    void SetUp() override
    {
        program = Program::start<oletextdrag::Form1>(PROGRAM_DIR, "oletextdrag");
        boxes = std::make_unique<TextBoxes>(*program);
    }

    TextBox& box(const std::string& name) { return static_cast<TextBox&>(program->control(name)); }
    QPlainTextEdit* edit(const std::string& name) { return boxes->edit(name); }
    String text(const std::string& name) { return box(name).Text; }
    std::pair<double, double> middleOf(const std::string& name) { return program->centreOf(name); }

    std::unique_ptr<Program> program;
    std::unique_ptr<TextBoxes> boxes;
};

TEST_F(TextDrag, LoadSetsTheFormUp)
{
    EXPECT_EQ(program->form().Caption.get(), caption);
    EXPECT_EQ(program->window()->windowTitle().toStdString(), caption);
    for (const char* name : {"Text1", "Text2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text(name), "");
        EXPECT_EQ(edit(name)->toPlainText(), "") << "the designed text never shows";
        EXPECT_TRUE(edit(name)->isVisible());
    }
    EXPECT_EQ(box("Text1").OLEDragMode.get(), 1);
    EXPECT_EQ(box("Text1").OLEDropMode.get(), 0);
    EXPECT_EQ(box("Text2").OLEDragMode.get(), 0);
    EXPECT_EQ(box("Text2").OLEDropMode.get(), 2);
    EXPECT_FALSE(edit("Text1")->viewport()->acceptDrops());
    EXPECT_TRUE(edit("Text2")->viewport()->acceptDrops());

    // Places in twips as designed; on screen at the form's pixels.
    const double tpp = program->host().twipsPerPixel();
    EXPECT_EQ(edit("Text1")->geometry(), QRect(QPoint(8, 8), QSize(97, 169)) ) << tpp;
    EXPECT_EQ(edit("Text2")->geometry(), QRect(QPoint(136, 8), QSize(97, 169)));
}

}  // namespace
