// The desktop host: hands a link to a running host and exits, or becomes the
// running host: the reminder bridge before the window, the hand-over socket,
// the application with its channels' messenger, the main window's saved
// geometry and the four channels.
#include "main.h"
#include "embedding/channels.h"
#include "host/files_bridge.h"
#include "host/folder_chooser.h"
#include "host/hand_over.h"
#include "host/host_channels.h"
#include "host/host_main_window.h"
#include "host/reminder_bridge.h"
#include "host/speech_bridge.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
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

} // namespace

int main(int argc, char** argv)
{
    // A start with a link while a host runs hands the link over and ends,
    // before anything connects to the window system.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<QString> link = zm::host::handOverCandidate(arguments)) {
        if (zm::host::handOverToRunningInstance(*link))
            return 0;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Zorvelmoor"));
    QGuiApplication::setApplicationName(QStringLiteral("Zorvelmoor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brisaleth"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zorvelmoor"));

    QSettings settings;
    // The bridges exist before the window, so a click on a reminder that
    // started this process already finds its route.
    zm::host::ReminderBridge reminders(settings, QDBusConnection::sessionBus());
    zm::host::SpeechBridge speech;
    zm::host::FilesBridge files(nullptr);
    zm::host::HostChannels channels(&files, &reminders, &speech);
    zm::host::HandOverServer handOver([&channels](const QString& link) { channels.openUrls({link}); });
    if (!handOver.listen())
        qWarning("links of a second start cannot be handed over: %s", qPrintable(zm::host::handOverSocketPath()));
    channels.openUrls(arguments);

    // The channels between this host and the application; declared before
    // the engine so that it outlives every object the engine owns.
    zm::embedding::Messenger messenger;
    QQmlApplicationEngine engine;
    if (!zm::loadApplication(engine, &messenger))
        return 1;

    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    std::optional<zm::host::HostMainWindow> keeper;
    if (window) {
        keeper.emplace(window, settings);
        keeper->setUp();
        const auto raise = [window] { zm::host::raiseWindow(window); };
        channels.setWindowRaiser(raise);
        reminders.setWindowRaiser(raise);
        files.setChooser(std::make_shared<zm::host::HostFolderChooser>(&engine, window));
    }
    channels.attachChannelsIfNeeded(&messenger);
    channels.terminateWhenQuitting(&app);
    QObject::connect(&app, &QGuiApplication::aboutToQuit, &app, [window] {
        if (window)
            pinGraphicsDrivers();
    });
    return app.exec();
}
