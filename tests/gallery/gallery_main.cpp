// The UI kit's gallery: every control in one window, light or dark.
//   kit_gallery [--dark] [--shot FILE] [--size WxH]
// With --shot it waits for the scene to settle, saves a screenshot and quits.
#include "ui/kit/ui_module.h"
#include "ui/kit/ui_scope.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

// The exit code is 1 when the QML gives no root object or its root is not a window, otherwise
// whatever the event loop ends with.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Dark scheme."));
    const QCommandLineOption shot(QStringLiteral("shot"), QStringLiteral("Save a screenshot and quit."),
                                  QStringLiteral("file"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"),
                                  QStringLiteral("1280x800"));
    parser.addOptions({dark, shot, size});
    parser.process(app);

    // Declared before the engine, so it is destroyed after it and outlives the QML objects.
    zm::ui::UiScope scope;
    scope.theme()->setDark(parser.isSet(dark));
    QQmlApplicationEngine engine;
    zm::ui::useUiModule(engine);
    zm::ui::UiScope::install(&engine, &scope);

    // "1280x800" gives 1280 and 800; a missing or non-numeric part becomes 0.
    const QStringList wh = parser.value(size).split(QLatin1Char('x'));
    // Initial properties reach the root object as it is created, so they must be set before
    // load().
    engine.setInitialProperties(
        {{QStringLiteral("width"), wh.value(0).toInt()}, {QStringLiteral("height"), wh.value(1).toInt()}});
    engine.load(QUrl(QStringLiteral("qrc:/gallery/Gallery.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    if (parser.isSet(shot)) {
        const QString file = parser.value(shot);
        // The name is captured by copy because this block has ended when the timer fires inside
        // exec().
        QTimer::singleShot(1500, &app, [window, file] {
            const QImage image = window->grabWindow();
            // Exits with 0 when the image was saved and 2 when it was not.
            QCoreApplication::exit(image.save(file) ? 0 : 2);
        });
    }
    return app.exec();
}
