// The desktop host: creates the application object and the main window,
// restores and saves the window geometry, and hands the window to App.
#include "main.h"
#include "app/window_geometry.h"
#include "embedding/channels.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>

#include <dlfcn.h>
#include <link.h>

namespace {

// Keeps every loaded graphics driver (the Mesa DRI modules) loaded until the
// process ends. The GL context teardown unloads them before the exit-time
// leak check, which then sees their static allocations as leaks it can no
// longer attribute to a library; pinned, they stay attributable (and are
// matched by the test suppressions) so a clean close exits with status 0.
void pinGraphicsDrivers()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const QByteArray path(info->dlpi_name ? info->dlpi_name : "");
            if (path.contains("/dri/") || path.contains("libgallium"))
                dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Applies the saved geometry, kept on the screen it was saved on (or the
// window's own screen when that one is gone) and above the minimum size.
// Without a saved geometry the window keeps its default size and placement,
// unless that size does not fit the screen: then it is shrunk to fit.
void restoreWindowGeometry(QQuickWindow* window, const QRect& saved)
{
    if (!saved.isValid()) {
        if (QScreen* screen = window->screen()) {
            const QRect available = screen->availableGeometry();
            const QRect fitted = zm::restoredWindowGeometry(QRect(available.topLeft(), window->size()), available,
                                                            window->minimumSize());
            if (!fitted.isNull() && fitted.size() != window->size())
                window->setGeometry(fitted);
        }
        return;
    }
    QScreen* screen = QGuiApplication::screenAt(saved.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect geometry = zm::restoredWindowGeometry(saved, screen->availableGeometry(), window->minimumSize());
    if (!geometry.isNull())
        window->setGeometry(geometry);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Zorvelmoor"));
    QGuiApplication::setApplicationName(QStringLiteral("Zorvelmoor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brisaleth"));

    // The channels between this host and the application; declared before
    // the engine so that it outlives every object the engine owns.
    zm::embedding::Messenger messenger;
    QQmlApplicationEngine engine;
    if (!zm::loadApplication(engine, &messenger))
        return 1;

    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QSettings settings;
    if (window) {
        restoreWindowGeometry(window, settings.value(QStringLiteral("window/geometry")).toRect());
        QObject::connect(&app, &QGuiApplication::aboutToQuit, window, [window] {
            pinGraphicsDrivers();
            QSettings s;
            s.setValue(QStringLiteral("window/geometry"), window->geometry());
        });
    }
    return app.exec();
}
