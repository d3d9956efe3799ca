#include "formrt/run.h"

#include <QApplication>
#include <QFileInfo>

#include "formrt/app.h"
#include "formrt/qt/form_host.h"
#include "runtime_keys.h"

namespace formrt {

int run(int argc, char** argv, const std::function<std::unique_ptr<Form>()>& makeForm)
{
    QApplication application(argc, argv);
    // The platform shows the application's name in place of an empty title unless a
    // display name is set: an empty one keeps an empty caption empty.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    App.setPath(runtime, QCoreApplication::applicationDirPath().toStdString());
    App.setTitle(runtime, QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());

    qt::FormHost host(makeForm());
    if (!host.load()) return host.exitCode();
    host.show();
    const int status = QApplication::exec();
    return host.ended() ? host.exitCode() : status;
}

}  // namespace formrt
