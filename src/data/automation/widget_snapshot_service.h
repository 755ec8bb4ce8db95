// WidgetSnapshotService: computes the desktop-widget summary from the ledger
// and hands it to the widget host. It is pushed by the lifecycle sync and,
// after every write to a table it reads (tablesRead), by the one follower of
// the database's writes (features/framework/desktop_widget_follower.h),
// through best-effort callers that drop its errors.
//
// While the app lock is engaged it computes and pushes nothing: it answers a
// placeholder with hidden amounts and remembers that a sync is owed, which
// flushDeferredSyncIfNeeded makes up after unlocking.
#pragma once

#include "data/automation/app_widget_bridge.h"
#include "data/db/database.h"
#include "domain/automation/widget_snapshot.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace zm::automation {

// What one sync pushed: the payload and the host's widget counts (empty
// when nothing was pushed).
struct WidgetSync {
    WidgetSnapshotPayload payload;
    WidgetCounts counts;
};

class WidgetSnapshotService {
public:
    // Answers whether the app lock is in effect now.
    using LockCheck = std::function<QCoro::Task<bool>()>;

    // `bridge` none: this platform's bridge (createAppWidgetBridge).
    // `isAppLocked` none: never locked.
    explicit WidgetSnapshotService(std::shared_ptr<db::AppDatabase> database,
                                   std::shared_ptr<AppWidgetBridge> bridge = nullptr, LockCheck isAppLocked = nullptr);
    virtual ~WidgetSnapshotService() = default;

    // The tables the summary reads: a write to any of them can change it.
    static QSet<QString> tablesRead();

    // Computes the snapshot and pushes it; while locked, pushes nothing,
    // marks the sync owed and answers the hidden placeholder with no counts.
    // Errors of the computation, the lock check and the bridge pass on.
    virtual QCoro::Task<WidgetSync> syncToPlatform();
    // The current summary. Reads only, apart from the budget carry-over into
    // an empty section (whose errors are dropped). Fails with the database's
    // Failure, or corruptData "应用设置格式损坏" for a damaged settings
    // document.
    QCoro::Task<WidgetSnapshotPayload> computeCurrentSnapshot();
    // Makes up an owed sync when unlocked; true when it pushed now.
    QCoro::Task<bool> flushDeferredSyncIfNeeded();
    // Syncs first, then asks the host to place the widget; returns whether it
    // accepted.
    QCoro::Task<bool> requestPinWidget(DesktopWidgetKind kind);

    WidgetCounts getActiveWidgetCounts() const { return m_bridge->getActiveWidgetCounts(); }
    settings::Capability capability() const { return m_bridge->capability(); }
    const std::shared_ptr<AppWidgetBridge>& bridge() const { return m_bridge; }
    bool syncDeferred() const { return m_syncDeferred; }

    // Runs a task so that the budget changes it makes start no automatic
    // backup or sync (the backup service's silent-maintenance scope); its
    // failure passes on.
    using QuietScope = std::function<QCoro::Task<>(std::function<QCoro::Task<>()>)>;
    // The scope the carry-over runs in; none: it runs as it is.
    void setQuietScope(QuietScope scope) { m_quietScope = std::move(scope); }

private:
    QCoro::Task<bool> checkLocked();

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<AppWidgetBridge> m_bridge;
    LockCheck m_isAppLocked;
    QuietScope m_quietScope;
    bool m_syncDeferred = false;
};

} // namespace zm::automation
