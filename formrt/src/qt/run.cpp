#include "formrt/run.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "formrt/app.h"
#include "formrt/qt/form_host.h"
#include "runtime_keys.h"

namespace formrt {

namespace {

// The desktop knows a program by its name: its entry is NAME.desktop, its window carries
// the icon NAME.png that lies beside the executable.
void identify(const QString& name, const QString& folder)
{
    QGuiApplication::setDesktopFileName(name);
    const QString icon = folder + '/' + name + ".png";
    if (QFileInfo::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
}

}  // namespace

int run(int argc, char** argv, const std::function<std::unique_ptr<Form>()>& makeForm)
{
    QApplication application(argc, argv);
    // The platform shows the application's name in place of an empty title unless a
    // display name is set: an empty one keeps an empty caption empty.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    App.setPath(runtime, QCoreApplication::applicationDirPath().toStdString());
    App.setTitle(runtime, QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
    identify(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QCoreApplication::applicationDirPath());

    qt::FormHost host(makeForm());
    if (!host.load()) return host.exitCode();
    host.show();
    const int status = QApplication::exec();
    return host.ended() ? host.exitCode() : status;
}

}  // namespace formrt
