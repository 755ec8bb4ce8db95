// What the root does when the database is replaced under the running
// application (a restore, a pulled or merged cloud snapshot): it moves the
// user away from a detail or edit screen whose entity no longer exists (after
// a full replacement from every edit screen), and it resynchronises the
// reminders a short quiet period after the tables they come from change.
#pragma once

#include "data/db/database.h"
#include "features/framework/async_action.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace zm::fw {
class AppScope;
}

namespace zm {

// The list route to fall back to when the screen of `segments` (the
// non-empty parts of a route path) shows an entity that no longer exists in
// `c`, else none. After a full replacement edit routes (and deposit routes)
// fall back without a lookup. Reads one row by its key per call.
std::optional<QString> checkDanglingFallback(db::Connection& c, const QStringList& segments, bool isFullReplace);

class DatabaseReplaceWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kReminderQuietMs = 800;
    // The tables reminders are computed from.
    static QSet<QString> reminderWatchedTables();

    // `topRoute` answers the effective location in front; `lifecycleSyncRunning`
    // tells whether a lifecycle sync runs (it resynchronises reminders itself).
    DatabaseReplaceWatcher(fw::AppScope* scope, std::function<QString()> topRoute,
                           std::function<bool()> lifecycleSyncRunning, QObject* parent = nullptr);

    // Subscribes to the database's replacement events and to changes of the
    // watched tables; nothing when it is already this database.
    void attach(const std::shared_ptr<db::AppDatabase>& database);
    // The reminder resynchronisation; none is set until the reminder service
    // exists, and then the timer only counts.
    void setReminderResync(std::function<QCoro::Task<>()> resync) { m_resync = std::move(resync); }
    // Whether a replacement of the data is under way (the backup service's
    // replace depth is 1 or more): table changes then cancel a pending
    // resync instead of arming one, since the replacement resynchronises
    // the reminders itself.
    void setReplacementActive(std::function<bool()> active) { m_replacementActive = std::move(active); }
    // Cached states to refresh after a replacement (the feature's own ones).
    void setRefreshAfterReplace(std::function<void(qint64 generation)> refresh) { m_refresh = std::move(refresh); }

    // Pops up to eight dangling routes, then replaces the location by the
    // fallback when one still dangles. Errors are swallowed.
    QCoro::Task<> evictDanglingRoutes(std::shared_ptr<db::AppDatabase> database, bool isFullReplace);

    bool reminderResyncPending() const { return m_timer.isActive(); }
    // Cancels a pending resync (the lifecycle sync's reminders step).
    void cancelReminderResync() { m_timer.stop(); }

private:
    void onReplaced(db::DatabaseReplacedEvent event);
    void onReminderTablesChanged();

    QPointer<fw::AppScope> m_scope;
    std::function<QString()> m_topRoute;
    std::function<bool()> m_lifecycleSyncRunning;
    std::function<QCoro::Task<>()> m_resync;
    std::function<void(qint64)> m_refresh;
    std::function<bool()> m_replacementActive;
    std::weak_ptr<db::AppDatabase> m_database;
    std::unique_ptr<db::Subscription> m_replaced;
    std::unique_ptr<db::Subscription> m_tables;
    QTimer m_timer;
    bool m_firstTablesDelivery = true;
    int m_resyncCount = 0;
    quint64 m_generation = 0;
    // Last member: destroyed first, so no watch answer or pending lookup
    // reaches a gone watcher.
    fw::AsyncAction m_action;
};

} // namespace zm
