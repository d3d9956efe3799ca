#include "formrt/run.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "formrt/app.h"
#include "drag_release.h"
#include "formrt/qt/form_host.h"
#include "runtime_keys.h"

namespace formrt {

namespace {

// An X11 desktop sets its scale as Xft.dpi. Left alone, Qt 6.4 would scale logical pixels
// by it, hand the widgets positions rounded to logical pixels and tell assistive technology
// logical, not screen, positions. Twips need no logical pixels: the runtime takes the
// screen's pixels at the desktop's DPI instead (10 twips a pixel at 144 DPI). Qt's own
// scale variables, set on purpose, still scale as they always do.
void followDesktopDpi()
{
    if (qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) return;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = platform.startsWith("xcb") || (platform.isEmpty() && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
    if (x11) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

// The desktop knows a program by its name: its entry is NAME.desktop, its window carries
// the icon NAME.png that lies beside the executable.
void identify(const QString& name, const QString& folder)
{
    QGuiApplication::setDesktopFileName(name);
    const QString icon = folder + '/' + name + ".png";
    if (QFileInfo::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
}

// Every event passes here first: the release of a drag may have to wait for the target.
class FormApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        return qt::holdForDragRelease(receiver, event) || QApplication::notify(receiver, event);
    }
};

}  // namespace

int run(int argc, char** argv, const std::function<std::unique_ptr<Form>()>& makeForm)
{
    followDesktopDpi();
    FormApplication application(argc, argv);
    // The platform shows the application's name in place of an empty title unless a
    // display name is set: an empty one keeps an empty caption empty.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    App.setPath(runtime, QCoreApplication::applicationDirPath().toStdString());
    App.setTitle(runtime, QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
    identify(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QCoreApplication::applicationDirPath());

    return qt::runForm(makeForm);
}

}  // namespace formrt
