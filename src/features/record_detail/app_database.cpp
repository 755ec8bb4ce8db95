/*
 * Connects the app-wide database provider to two kinds of reader: a provider computation awaits it
 * once per run, while a follower listens on a container and compares each snapshot with the
 * database it holds. The follower's listener captures the object itself, so it has to be removed
 * before the follower dies.
 */
#include "features/record_detail/app_database.h"

#include "core/failure.h"
#include "features/framework/app_data.h"
#include "features/framework/app_scope.h"

namespace zm {

QCoro::Task<DetailDatabase> watchAppDatabase(fw::Ref ref)
{
    const fw::AppDataProviders* app = fw::appDataProviders();
    if (!app)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("数据库尚未就绪"));
    DetailDatabase database = co_await ref.watch(app->database);
    ref.throwIfStale();
    co_return database;
}

AppDatabaseFollower::~AppDatabaseFollower() { stop(); }

void AppDatabaseFollower::stop()
{
    // The container may have been destroyed first, which nulls the QPointer; a listener of 0 means
    // none was registered.
    if (m_container && m_listener != 0)
        m_container->unlisten(m_listener);
    m_container = nullptr;
    m_listener = 0;
}

void AppDatabaseFollower::follow(fw::ProviderContainer* container, std::function<void()> onChange)
{
    stop();
    m_onChange = std::move(onChange);
    m_container = container;
    const fw::AppDataProviders* app = fw::appDataProviders();
    if (!container || !app)
        return;
    m_listener = container->listen(app->database.def, [this] { refresh(); });
    // Reads the value already present, without waiting for the next change.
    refresh();
}

void AppDatabaseFollower::followScopeOf(QObject* item, std::function<void()> onChange)
{
    if (m_container)
        return;
    if (fw::AppScope* scope = fw::AppScope::of(item))
        follow(scope->container(), std::move(onChange));
}

void AppDatabaseFollower::refresh()
{
    const fw::AppDataProviders* app = fw::appDataProviders();
    if (!m_container || !app)
        return;
    const fw::ProviderSnapshot snap = m_container->snapshot(app->database);
    DetailDatabase database;
    if (snap.hasValue && snap.value.metaType() == QMetaType::fromType<DetailDatabase>())
        database = snap.value.value<DetailDatabase>();
    // Compares shared pointers, so a notification that brings the same instance ends here without
    // a callback.
    if (database == m_db)
        return;
    // Stored before the callback, which can therefore read the new one through database().
    m_db = std::move(database);
    if (m_onChange)
        m_onChange();
}

} // namespace zm
