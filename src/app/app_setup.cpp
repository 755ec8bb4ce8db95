#include "app/app_setup.h"

#include "features/common/ui_scope.h"
#include <QQmlEngine>

#include "app/app_root.h"
#include "app/providers.h"
#include "app/global_shortcuts.h"
#include "app/route_table.h"
#include "app/window_adaptive.h"
#include "features/framework/app_scope.h"
#include "features/record_detail/feature_database.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <QCoro/QCoroQml>

namespace zm {

AppParts assembleApplication(QObject* owner, QJSEngine* engine)
{
    static bool qmlTypesRegistered = false;
    if (!qmlTypesRegistered) {
        QCoro::Qml::registerTypes();
        qmlTypesRegistered = true;
    }
    AppParts parts;
    parts.scope = new fw::AppScope(appRouteTable(), notFoundPageUrl(), owner);
    // The feature screens reach the database through this hand-down.
    parts.scope->container()->setState(featureDatabaseSourceProvider,
        std::optional<fw::Provider<FeatureDatabase>>(databaseProvider));
    parts.adaptive = new WindowAdaptive(parts.scope);
    parts.scope->setUiScope(parts.adaptive);
    fw::Router* router = parts.scope->router();
    router->setModalEnvironment(parts.adaptive);
    QObject::connect(parts.adaptive, &WindowAdaptive::changed, router, &fw::Router::refreshModal);
    parts.root = new AppRoot(parts.scope, parts.scope);
    parts.shortcuts = new GlobalShortcuts(parts.scope, parts.scope);
    WindowAdaptive* adaptive = parts.adaptive;
    parts.shortcuts->setDesktopProbe([adaptive] { return adaptive->isDesktop(); });
    QCoreApplication::instance()->installEventFilter(parts.shortcuts);
    if (engine) {
        fw::AppScope::install(engine, parts.scope);
        // The UI kit's Theme, Adaptive and PopupTracker for the screens built on it.
        if (auto* qmlEngine = qobject_cast<QQmlEngine*>(engine); qmlEngine && !ui::UiScope::ofEngine(qmlEngine))
            ui::UiScope::install(qmlEngine, new ui::UiScope(parts.scope));
    }
    return parts;
}

void attachMainWindow(const AppParts& parts, QQuickWindow* window)
{
    parts.root->attachWindow(window);
}

} // namespace zm
