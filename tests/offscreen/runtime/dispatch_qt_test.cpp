// The runtime's promises on real widgets: input that arrives while a message box is up,
// the press after it, what a handler failing in a drag leaves behind its report, and the
// report of a form that cannot be built.
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <sstream>

#include "formrt/app.h"
#include "formrt/formrt.h"
#include "formrt/qt/form_host.h"
#include "runtime_keys.h"

using namespace formrt;

namespace {

// Closes each modal message box the program opens, keeping its text; while the first
// is up, runs `whileUp`.
class WhileBoxUp {
public:
    explicit WhileBoxUp(std::function<void(QMessageBox&)> whileUp)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, whileUp] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == closing_) return;
            closing_ = box;
            texts.push_back(box->text());
            if (texts.size() == 1) whileUp(*box);
            box->done(QMessageBox::Ok);
        });
        timer_.start();
    }
    std::vector<QString> texts;

private:
    QTimer timer_;
    QPointer<QMessageBox> closing_;
};

// The lines of standard error that are the runtime's, not the offscreen platform's
// notes on what it cannot do (grab the mouse).
std::string reportLines(const std::string& err)
{
    std::istringstream in(err);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("This plugin does not support", 0) != 0) out += line + "\n";
    return out;
}

// A button that opens a box when pressed, a label, and a list that drags itself.
class BoxForm : public Form {
public:
    BoxForm() : Form(designed()), Button(control<CommandButton>("Button")), Note(control<Label>("Note"))
    {
        Button.MouseDown = [this](Integer b, Integer, Single, Single) {
            log << "down Button " << b << "\n";
            MsgBox("hello", 0, "");
            log << "down Button returns\n";
        };
        Button.MouseUp = [this](Integer b, Integer, Single, Single) { log << "up Button " << b << "\n"; };
        Note.MouseDown = [this](Integer b, Integer, Single, Single) { log << "down Note " << b << "\n"; };
        Note.MouseUp = [this](Integer b, Integer, Single, Single) { log << "up Note " << b << "\n"; };
    }
    static FormDesign designed()
    {
        FormDesign d;
        d.controls = {{"Button", ControlKind::CommandButton, {}, "Button", 150, 150, 1500, 600},
                      {"Note", ControlKind::Label, {}, "Note", 2250, 150, 1500, 600},
                      {"List", ControlKind::ListBox, {}, "", 150, 1500, 1500, 1200}};
        return d;
    }
    String take()
    {
        String s = log.str();
        log.str({});
        return s;
    }
    CommandButton& Button;
    Label& Note;
    std::ostringstream log;
};

class Runtime : public ::testing::Test {
public:
    void SetUp() override
    {
        App.setTitle(runtime, "stress");
        host = std::make_unique<qt::FormHost>(std::make_unique<BoxForm>());
        ASSERT_TRUE(host->load());
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    }
    void TearDown() override
    {
        host.reset();
        QApplication::processEvents();
    }
    BoxForm& form() { return static_cast<BoxForm&>(host->form()); }
    QWindow* window() { return host->window()->windowHandle(); }
    // The centre of a control in the window's pixels.
    QPoint centre(const char* name)
    {
        const Control& c = *form().find(name);
        return QPointF((c.Left + c.Width / 2) / host->twipsPerPixel(), (c.Top + c.Height / 2) / host->twipsPerPixel())
            .toPoint();
    }
    std::unique_ptr<qt::FormHost> host;
};

TEST_F(Runtime, ThePressAfterABoxGoesWhereItIsAlthoughTheReleaseWentUnderTheBox)
{
    // Input through the window system, as a user gives it: the release of the press that
    // opened the box, made while the box is up, never reaches the form.
    WhileBoxUp boxes([&](QMessageBox&) { QTest::mouseRelease(window(), Qt::LeftButton, {}, centre("Button")); });
    QTest::mousePress(window(), Qt::LeftButton, {}, centre("Button"));
    EXPECT_EQ(form().take(), "down Button 1\ndown Button returns\n");
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre("Note"));
    EXPECT_EQ(form().take(), "down Note 1\nup Note 1\n");
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_F(Runtime, WhatArrivesUnderABoxIsNotDelivered)
{
    // Through the window system the toolkit keeps a blocked window's input itself; sent
    // straight to a widget it reaches the form, which does not deliver it either.
    struct Case {
        const char* what;
        std::function<void(Runtime&)> send;
    };
    const Case cases[] = {
        {"a click on the label through the window system",
         [](Runtime& t) { QTest::mouseClick(t.window(), Qt::RightButton, {}, t.centre("Note")); }},
        {"a click sent to the label's widget",
         [](Runtime& t) {
             QWidget* note = t.host->widget(*t.form().find("Note"));
             QTest::mouseClick(note, Qt::RightButton, {}, note->rect().center());
         }},
        {"a click sent to the button's widget",
         [](Runtime& t) {
             QWidget* button = t.host->widget(*t.form().find("Button"));
             QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WhileBoxUp boxes([&](QMessageBox&) {
            QTest::mouseRelease(window(), Qt::LeftButton, {}, centre("Button"));
            c.send(*this);
        });
        QTest::mousePress(window(), Qt::LeftButton, {}, centre("Button"));
        QApplication::processEvents();
        EXPECT_EQ(form().take(), "down Button 1\ndown Button returns\n");
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre("Note"));
        EXPECT_EQ(form().take(), "down Note 1\nup Note 1\n") << "the form still answers";
        EXPECT_FALSE(form().ended());
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
}

TEST_F(Runtime, AHandlerFailingInADragReleasesThePointerBeforeItsReport)
{
    Control& list = *form().find("List");
    list.MouseDown = [&](Integer, Integer, Single, Single) { list.Drag(DragAction::Begin); };
    form().Note.DragOver = [&](Control&, Single, Single, Integer) { form().Note.Drag(5); };
    bool grabbed = false, shaped = false;
    WhileBoxUp boxes([&](QMessageBox&) {
        grabbed = QWidget::mouseGrabber() != nullptr;
        shaped = QGuiApplication::overrideCursor() != nullptr;
    });
    testing::internal::CaptureStderr();
    QTest::mousePress(window(), Qt::LeftButton, {}, centre("List"));
    ASSERT_NE(QWidget::mouseGrabber(), nullptr) << "the drag holds the mouse";
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "and shows its pointer";
    QTest::mouseMove(window(), centre("Note"));
    const std::string err = reportLines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].toStdString() + "\n", err);
    EXPECT_TRUE(boxes.texts[0].startsWith("stress: runtime error 5: ")) << boxes.texts[0].toStdString();
    EXPECT_FALSE(grabbed) << "the report's box gets the mouse";
    EXPECT_FALSE(shaped) << "under the usual pointer";
    EXPECT_EQ(host->exitCode(), 1);
}

TEST_F(Runtime, ADrawnOutGrabAndPointerGoBeforeTheReport)
{
    // What a drag between programs may hold while a handler runs inside it: a grab and
    // the pointer's shape, stacked.
    bool grabbed = true, shaped = true;
    WhileBoxUp boxes([&](QMessageBox&) {
        grabbed = QWidget::mouseGrabber() != nullptr;
        shaped = QGuiApplication::overrideCursor() != nullptr;
    });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(form().runEvent(runtime, [&] {
        QGuiApplication::setOverrideCursor(Qt::DragCopyCursor);
        QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
        host->widget(form().Note)->grabMouse();
        throw std::logic_error("drop went wrong");
    }));
    EXPECT_EQ(reportLines(testing::internal::GetCapturedStderr()), "stress: internal error: drop went wrong\n");
    EXPECT_FALSE(grabbed);
    EXPECT_FALSE(shaped);
}

// -- a form that cannot be built ----------------------------------------------------------

template <class T>
class Asks : public Form {
public:
    Asks(FormDesign d, const char* name) : Form(std::move(d)) { (void)control<T>(name); }
};

TEST(StartUp, AFormThatCannotBeBuiltGetsTheReportOfAFailingHandler)
{
    auto design = [](std::vector<ControlDesign> rows) {
        FormDesign d;
        d.controls = std::move(rows);
        return d;
    };
    auto row = [](String name, ControlKind kind, std::optional<Integer> index = {}) {
        return ControlDesign(std::move(name), kind, index, "", 0, 0, 100, 100);
    };
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Form>()> make;
        int number;
    };
    const Case cases[] = {
        {"a kind the runtime does not know",
         [&] { return std::make_unique<Form>(design({row("Odd", ControlKind{})})); }, 5},
        {"a name the class asks for that the design lacks",
         [&] { return std::make_unique<Asks<Label>>(design({row("A", ControlKind::Label)}), "B"); }, 424},
        {"a control of another kind than the class asks for",
         [&] { return std::make_unique<Asks<TextBox>>(design({row("A", ControlKind::Label)}), "A"); }, 13},
        {"two rows of one name and two kinds",
         [&] {
             return std::make_unique<Form>(design({row("A", ControlKind::Label), row("A", ControlKind::TextBox)}));
         },
         5},
        {"a standard exception from the class", []() -> std::unique_ptr<Form> { throw std::runtime_error("odd"); },
         0},
        // The same report as an error in a handler: a Load that fails.
        {"a failing Load",
         [&] {
             auto f = std::make_unique<Form>(design({}));
             f->Load = [] { LoadPicture("/nonexistent/x.ico"); };
             return f;
         },
         53},
    };
    App.setTitle(runtime, "badform");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WhileBoxUp boxes([](QMessageBox& box) {
            EXPECT_EQ(box.icon(), QMessageBox::Critical);
            EXPECT_EQ(box.windowTitle(), "badform");
        });
        testing::internal::CaptureStderr();
        EXPECT_EQ(qt::runForm(c.make), 1);
        const QString err = QString::fromStdString(reportLines(testing::internal::GetCapturedStderr()));
        const QString expected = c.number ? QStringLiteral("^badform: runtime error %1: \\S.*\\n$").arg(c.number)
                                          : QStringLiteral("^badform: internal error: odd\\n$");
        EXPECT_TRUE(QRegularExpression(expected).match(err).hasMatch()) << err.toStdString();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0] + "\n", err) << "the box shows the same line";
    }
}

}  // namespace
