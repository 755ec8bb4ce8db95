#include "app/app_setup.h"

#include "app/app_root.h"
#include "app/providers.h"
#include "app/global_shortcuts.h"
#include "app/route_table.h"
#include "app/window_adaptive.h"
#include "features/common/ui_scope.h"
#include "features/framework/app_data.h"
#include "features/framework/app_scope.h"

#include <QCoreApplication>
#include <QQmlEngine>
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
    fw::installAppDataProviders({databaseProvider, appSettingsProvider, currentBookIdProvider,
                                 currentBookProvider, periodOffsetProvider, currentPeriodProvider});
    // The UI kit's Theme and Adaptive follow the window's size.
    auto* ui = new ui::UiScope(parts.scope);
    auto syncUi = [ui, adaptive] {
        ui->adaptive()->setWindowWidth(adaptive->width());
        ui->adaptive()->setWindowHeight(adaptive->height());
        ui->adaptive()->setDesktopOverride(adaptive->desktopOverride());
    };
    syncUi();
    QObject::connect(adaptive, &WindowAdaptive::changed, ui, syncUi);
    if (engine) {
        fw::AppScope::install(engine, parts.scope);
        if (auto* qmlEngine = qobject_cast<QQmlEngine*>(engine))
            ui::UiScope::install(qmlEngine, ui);
    }
    return parts;
}

void attachMainWindow(const AppParts& parts, QQuickWindow* window)
{
    parts.root->attachWindow(window);
}

} // namespace zm
