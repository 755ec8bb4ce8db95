// How the record detail's view models reach the database: through the
// app-wide database provider that the app layer installs at assembly
// (fw::appDataProviders), the one the home, search and record editor read.
#pragma once

#include "data/db/database.h"
#include "features/framework/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

namespace zm {

using DetailDatabase = std::shared_ptr<db::AppDatabase>;

// For provider computations: watches the app-wide database, so the
// computation runs again when it is replaced. Fails with storageUnavailable
// "数据库尚未就绪" while the app has installed no providers.
QCoro::Task<DetailDatabase> watchAppDatabase(fw::Ref ref);

// Follows the app-wide database provider of one container for a view model:
// holds the database it last published and calls back whenever that
// changes to a different one (also to none, while it reloads or fails).
class AppDatabaseFollower {
public:
    AppDatabaseFollower() = default;
    ~AppDatabaseFollower();
    AppDatabaseFollower(const AppDatabaseFollower&) = delete;
    AppDatabaseFollower& operator=(const AppDatabaseFollower&) = delete;

    // Starts following `container` (and stops following an earlier one).
    // `onChange` runs at once when the database found differs from the one
    // held, and after every later change. Without a container or installed
    // providers nothing is followed and the database stays null.
    void follow(fw::ProviderContainer* container, std::function<void()> onChange);

    // Follows the container of the app scope `item` sits in, as follow()
    // does; does nothing when a container is followed already (one given
    // before the item was complete holds) or when `item` is in no scope.
    void followScopeOf(QObject* item, std::function<void()> onChange);

    // The container followed; null before follow() or after it went away.
    fw::ProviderContainer* container() const { return m_container; }

    // The database held; null while there is none.
    const DetailDatabase& database() const { return m_db; }

private:
    void stop();
    void refresh();

    QPointer<fw::ProviderContainer> m_container;
    quint64 m_listener = 0;
    DetailDatabase m_db;
    std::function<void()> m_onChange;
};

} // namespace zm
