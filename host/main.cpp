// The desktop host: creates the application object and the main window,
// restores and saves the window geometry, and hands the window to App.
#include "main.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Zorvelmoor"));
    QGuiApplication::setApplicationName(QStringLiteral("Zorvelmoor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brisaleth"));

    QQmlApplicationEngine engine;
    if (!zm::loadApplication(engine))
        return 1;

    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QSettings settings;
    if (window) {
        const QRect saved = settings.value(QStringLiteral("window/geometry")).toRect();
        if (saved.isValid())
            window->setGeometry(saved);
        QObject::connect(&app, &QGuiApplication::aboutToQuit, window, [window] {
            QSettings s;
            s.setValue(QStringLiteral("window/geometry"), window->geometry());
        });
    }
    return app.exec();
}
