#include "main.h"

#include "app/app_setup.h"
#include "app/bundled_licenses.h"
#include "app/qt_translations.h"
#include "features/framework/features_module.h"
#include "features/framework/app_scope.h"
#include "ui/icons/svg_vector_cache.h"
#include "ui/kit/adaptive.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

namespace zm {

void prepareEngine(QQmlEngine& engine)
{
    // The style is process-wide and fixed once the first engine has loaded
    // the controls; a second engine in the same process (a restart inside a
    // test) keeps it and must not set it again.
    static const bool styleSet = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styleSet);
    installQtChineseTranslations();
    fw::useFeaturesModule(engine);
    // The engine ignores a path it already has.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

bool loadApplication(QQmlApplicationEngine& engine, embedding::Messenger* messenger)
{
    prepareEngine(engine);
    registerBundledIconLicenses();
    // Parses the common logos in the background; the first frame does not wait.
    icons::SvgVectorCache::prewarmCommonIcons();

    // The scope and everything in it are children of the engine, deleted
    // after the engine's own objects.
    const AppParts parts = assembleApplication(&engine, &engine, messenger);
    // For screenshots of the narrow layout in a Linux window:
    // ZM_DESKTOP_LAYOUT=off lays the screens out as outside the desktop.
    if (qEnvironmentVariable("ZM_DESKTOP_LAYOUT") == QLatin1String("off"))
        parts.adaptive->setDesktopOverride(false);
    engine.load(QUrl(QStringLiteral("qrc:/Zorvelmoor/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return false;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    attachMainWindow(parts, window);
    parts.scope->lifecycle()->installSignalHandlers();
    return true;
}

} // namespace zm
