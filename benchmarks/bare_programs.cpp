// The five programs' windows written straight on Qt, with no runtime: the same widgets,
// sizes, font, titles, icons and pictures, for the start-up harness to measure the programs
// against. `bare_programs PROGRAM`, started in the program's own folder (its pictures).
// What the programs do on input is left out: start-up is what they are compared on.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The designs are in twips, 15 to a pixel at the harness's 96 DPI; edges are rounded.
int px(double twips) { return int(std::floor(twips / 15 + 0.5)); }

void place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(px(left), px(top), px(left + width) - px(left), px(top + height) - px(top));
    w->setMouseTracking(true);
}

// A window of the default form size (4680 x 3195 twips) in the forms' 8 pt font.
QWidget* form(const QString& title)
{
    auto* w = new QWidget;
    w->resize(px(4680), px(3195));
    QFont small = w->font();
    small.setPointSizeF(8);
    w->setFont(small);
    w->setMouseTracking(true);
    w->setWindowTitle(title);
    return w;
}

// The picture a drag shows, read when the window is built as the programs read theirs.
QPixmap dragIcon() { return QPixmap(QStringLiteral("Drag1pg.ico")); }

QWidget* dayroster()
{
    QWidget* w = form(QString());
    auto* list = new QListWidget(w);
    list->setObjectName(QStringLiteral("List1"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    place(list, 3240, 120, 1215, 1035);
    for (const char* name : {"Балбес", "Бывалый", "Трус"}) list->addItem(QString::fromUtf8(name));
    const char* weekdays[] = {"Понедельник", "Вторник", "Среда", "Четверг", "Пятница"};
    for (int i = 0; i < 5; ++i) {
        const double top = 120 + i * 376;
        auto* day = new QLabel(QString::fromUtf8(weekdays[i]), w);
        auto* slot = new QLabel(w);
        for (QLabel* l : {day, slot}) {
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setWordWrap(true);
        }
        day->setObjectName(QStringLiteral("Label1"));
        slot->setObjectName(QStringLiteral("Label2"));
        place(day, 240, top, 1215, 375);
        place(slot, 1800, top, 1215, 375);
        slot->setFrameStyle(QFrame::Box | QFrame::Plain);
        slot->setLineWidth(1);
    }
    list->setProperty("dragIcon", dragIcon());
    return w;
}

QPlainTextEdit* textBox(QWidget* parent, const char* name, double left)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTabChangesFocus(true);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    place(box, left, 120, 1455, 2535);
    // Made with its design's text, emptied as the program's Form_Load empties it.
    box->setPlainText(QString::fromLatin1(name));
    box->setPlainText({});
    box->viewport()->setMouseTracking(true);
    return box;
}

QWidget* oletextdrag()
{
    QWidget* w = form(QString::fromUtf8("Пример OLE Drag and Drop OLE drag and drop операции"));
    textBox(w, "Text1", 120);
    QPlainTextEdit* drop = textBox(w, "Text2", 2040);
    drop->setAcceptDrops(true);
    drop->viewport()->setAcceptDrops(true);
    return w;
}

QWidget* dragbutton()
{
    QWidget* w = form(QString::fromUtf8("Пример drag and drop операции"));
    auto* button = new QPushButton(QString::fromUtf8("Тащи"), w);
    button->setObjectName(QStringLiteral("Command1"));
    place(button, 960, 960, 1335, 735);
    button->setProperty("dragIcon", dragIcon());
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    // The bare window of each program, by the program's name.
    const struct {
        const char* program;
        QWidget* (*make)();
    } windows[] = {
        {"dayroster", dayroster},
        {"oletextdrag", oletextdrag},
        {"dragbutton", dragbutton},
        {"mousepaint", [] { return form(QStringLiteral("Form1")); }},
        {"cornernote", [] { return form(QStringLiteral("Form1")); }},
    };
    const char* program = argc > 1 ? argv[1] : "";
    if (!std::strcmp(program, "--names")) {  // for benchmarks/startup.py
        for (const auto& w : windows) std::printf("%s\n", w.program);
        return 0;
    }
    QApplication application(argc, argv);
    // Known to the desktop by the program's name and icon; an empty title stays empty.
    QGuiApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(program));
    const QString icon = QString::fromLatin1(program) + QStringLiteral(".png");
    if (QFileInfo::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
    QWidget* window = nullptr;
    for (const auto& w : windows)
        if (!std::strcmp(program, w.program)) window = w.make();
    if (!window) {
        std::fprintf(stderr, "usage: bare_programs PROGRAM (bare_programs --names lists them)\n");
        return 2;
    }
    window->show();
    const int status = QApplication::exec();
    delete window;
    return status;
}
