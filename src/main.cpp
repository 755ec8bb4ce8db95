#include "main.h"

#include "app/app_state.h"
#include "features/common/features_module.h"
#include "features/icons/svg_vector_cache.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QUrl>

namespace zm {

void prepareEngine(QQmlEngine& engine)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    features::useFeaturesModule(engine);
    // The engine ignores a path it already has.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

bool loadApplication(QQmlApplicationEngine& engine)
{
    prepareEngine(engine);
    // Parses the common logos in the background; the first frame does not wait.
    icons::SvgVectorCache::prewarmCommonIcons();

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
