#include "main.h"

#include "app/app_state.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QUrl>

namespace zm {

bool loadApplication(QQmlApplicationEngine& engine)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.addImportPath(QStringLiteral("qrc:/"));

    // Owned by the engine: lives as long as the screens that read it.
    auto* state = new ApplicationState(&engine);
    engine.rootContext()->setContextProperty(QStringLiteral("appState"), state);
    engine.load(QUrl(QStringLiteral("qrc:/Zorvelmoor/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return false;
    state->start();
    return true;
}

} // namespace zm
