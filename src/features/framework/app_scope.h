// One per QML engine: the settledness probe, the provider container, the
// router, the lifecycle, the popup observer and the UI kit's scope. Installed as an engine property so
// that view models find it from any QML object (`AppScope::of(this)`); tests
// build a fresh scope per test function.
#pragma once

#include "features/framework/app_lifecycle.h"
#include "features/framework/popup_route_observer.h"
#include "features/framework/provider_container.h"
#include "features/framework/router.h"
#include "features/framework/settledness.h"

#include <QObject>
#include <QPointer>

class QJSEngine;
class QQmlEngine;

namespace zm::fw {

class AppScope : public QObject {
    Q_OBJECT

public:
    AppScope(QList<RouteDef> routes, QUrl notFoundPage, QObject* parent = nullptr);
    ~AppScope() override;

    ProviderContainer* container() { return m_container.get(); }
    Router* router() { return m_router.get(); }
    AppLifecycle* lifecycle() { return m_lifecycle.get(); }
    PopupRouteObserver* popups() { return m_popups.get(); }
    // Whether the application is settled; follows the container's work.
    Settledness* settledness() { return m_settledness.get(); }

    void setUiScope(QObject* scope) { m_uiScope = scope; }

    // Stores `scope` on the engine; the scope must outlive the engine's
    // objects (delete the engine first).
    static void install(QJSEngine* engine, AppScope* scope);
    // The scope of the engine that created `object`; null outside QML.
    static AppScope* of(const QObject* object);
    static AppScope* ofEngine(const QJSEngine* engine);

private:
    // Declared so that the router outlives what refers to it and the
    // container goes last (pending waits resume with ContainerDisposed);
    // the probe outlives every source that reports to it.
    std::unique_ptr<Settledness> m_settledness;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<PopupRouteObserver> m_popups;
    QPointer<QObject> m_uiScope;
};

} // namespace zm::fw
