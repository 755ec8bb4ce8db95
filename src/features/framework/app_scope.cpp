/*
 * Builds and tears down the objects one QML engine shares, and hands three of them to QML as
 * singletons. install() stores the scope on the engine and ofEngine() reads it back; of() and the
 * create() factories go through that lookup. So install() must run before QML first uses a
 * singleton, or qFatal ends the process.
 */
#include "features/framework/app_scope.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace zm::fw {

namespace {
constexpr const char* kScopeProperty = "_zmAppScope";
}

AppScope::AppScope(QList<RouteDef> routes, QUrl notFoundPage, QObject* parent)
    : QObject(parent), m_settledness(std::make_unique<Settledness>(nullptr)),
      m_container(std::make_unique<ProviderContainer>()),
      m_router(std::make_unique<Router>(std::move(routes), std::move(notFoundPage))),
      m_lifecycle(std::make_unique<AppLifecycle>(nullptr)),
      m_popups(std::make_unique<PopupRouteObserver>(m_router.get()))
{
    m_settledness->follow(SettleSource::provider, m_container->pendingWork());
}

AppScope::~AppScope()
{
    // The popup observer was given the raw router pointer, so it goes before the router.
    m_popups.reset();
    m_lifecycle.reset();
    m_router.reset();
    m_container.reset();
    m_settledness.reset();
}

void AppScope::install(QJSEngine* engine, AppScope* scope)
{
    // Stored as QObject* because ofEngine() reads that exact type back; the property does not own
    // the scope.
    engine->setProperty(kScopeProperty, QVariant::fromValue(static_cast<QObject*>(scope)));
}

AppScope* AppScope::ofEngine(const QJSEngine* engine)
{
    if (!engine)
        return nullptr;
    // An engine without the property yields an invalid variant, hence null here.
    return qobject_cast<AppScope*>(engine->property(kScopeProperty).value<QObject*>());
}

// The singletons QML sees are the scope's objects, owned by C++.
template <typename T>
static T* scopeObject(QQmlEngine* engine, T* (AppScope::*get)())
{
    AppScope* scope = AppScope::ofEngine(engine);
    if (!scope)
        qFatal("no application scope installed on the QML engine");
    T* object = (scope->*get)();
    // Otherwise the engine would own what create() returns and delete an object the scope's
    // unique_ptr also deletes.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

Router* Router::create(QQmlEngine* engine, QJSEngine*) { return scopeObject(engine, &AppScope::router); }

AppLifecycle* AppLifecycle::create(QQmlEngine* engine, QJSEngine*) { return scopeObject(engine, &AppScope::lifecycle); }

PopupRouteObserver* PopupRouteObserver::create(QQmlEngine* engine, QJSEngine*)
{
    return scopeObject(engine, &AppScope::popups);
}

AppScope* AppScope::of(const QObject* object) { return ofEngine(qmlEngine(object)); }

} // namespace zm::fw
