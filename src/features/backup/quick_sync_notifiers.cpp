/*
 * Runs sync, local backup and export for two QML view models, and tells a third which entries to
 * show. Provider values arrive through inputsChanged, are held in m_preview and m_syncRunning, and
 * rebuild joins them with the action's own state into the QuickSyncState that QML reads. Button
 * methods go through runAction, whose body awaits syncStep, localBackupStep or an export and then
 * emits a message. On a first conflict the action ends before the dialog is asked for, and the
 * answer starts a new action through the resolve methods.
 */
#include "features/backup/quick_sync_notifiers.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "features/backup/backup_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/database_replace_refresh.h"

namespace zm::backup {

namespace {

const QString kSheetSyncRunning = QStringLiteral("正在执行多端云同步…");
const QString kPackingLocal = QStringLiteral("正在打包本地备份…");
const QString kExporting = QStringLiteral("正在导出 .zorvel 备份…");

// An exception that is not a Failure counts as not cancelled, so runAction still reports it.
bool isCancelledChoice(std::exception_ptr error)
{
    const std::optional<Failure> f = errorAs<Failure>(error);
    return f && f->code() == FailureCode::cancelled;
}

// A null container is turned into a Failure, so it reaches the user through runAction's handler
// like a failure of the service.
QCoro::Task<BackupServicePtr> quickServiceIn(fw::ProviderContainer* c)
{
    if (!c)
        throw Failure(FailureCode::storageUnavailable, kGenericErrorMessage);
    BackupServicePtr service = co_await c->read(zorvelBackupServiceProvider);
    co_return service;
}

QCoro::Task<std::shared_ptr<files::FileAccess>> quickFileAccessIn(fw::ProviderContainer* c)
{
    if (!c)
        throw Failure(FailureCode::storageUnavailable, kGenericErrorMessage);
    std::shared_ptr<files::FileAccess> access = co_await c->read(backupFileAccessProvider);
    co_return access;
}

} // namespace

// ---- entries ----

QuickSyncEntriesNotifier::QuickSyncEntriesNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

void QuickSyncEntriesNotifier::followInputs() { inputs().follow(quickSyncEntryVisibilityProvider); }

void QuickSyncEntriesNotifier::inputsChanged()
{
    // Without a value from the provider both entries stay hidden, as the default has both flags
    // false.
    const QuickSyncEntryVisibility v =
        inputs().valueOf(quickSyncEntryVisibilityProvider).value_or(QuickSyncEntryVisibility{});
    QuickSyncEntries next;
    next.showHome = v.showHome;
    next.showMe = v.showMe;
    if (next == m_entries)
        return;
    m_entries = next;
    emit entriesChanged();
}

// ---- shared ----

QuickSyncNotifierBase::QuickSyncNotifierBase(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { rebuild(); })
{
    // Stands until the provider gives its first summary; m_state takes it over only with the first
    // rebuild.
    m_preview.statusText = QStringLiteral("单设备快照接力 · 一键同步与本地备份");
}

// Bodies and callbacks of the action capture a bare `this`, so the action is told before the
// members are destroyed.
QuickSyncNotifierBase::~QuickSyncNotifierBase() { m_action.ownerGone(); }

void QuickSyncNotifierBase::followInputs()
{
    inputs().follow(mobileSyncQuickPreviewProvider);
    inputs().follow(cloudSyncInProgressProvider);
}

void QuickSyncNotifierBase::inputsChanged()
{
    // With no value the last summary stays, so the text does not go blank during a reload.
    if (const std::optional<MobileSyncQuickPreview> p = inputs().valueOf(mobileSyncQuickPreviewProvider))
        m_preview = *p;
    // A loading or failed flag counts as no sync.
    m_syncRunning = inputs().valueOf(cloudSyncInProgressProvider).value_or(false);
    rebuild();
}

// Also the callback handed to m_action in the constructor. It must not run during construction of
// this base, because stateOf is pure virtual here.
void QuickSyncNotifierBase::rebuild()
{
    const QuickSyncState next = stateOf(m_preview);
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged();
}

void QuickSyncNotifierBase::runAction(const QString& progress, std::function<QCoro::Task<>()> body)
{
    // A press during an action or a sync elsewhere is dropped, not queued.
    if (!idle())
        return;
    // Set before run, because stateOf reads it as soon as the action is busy.
    m_progress = progress;
    auto wrapped = [this, body = std::move(body)]() -> QCoro::Task<> {
        co_await body();
        // Reached only on success; a throw from the body skips it, which is why the failure
        // handler clears the text as well.
        m_progress.clear();
    };
    auto failed = [this](std::exception_ptr error) {
        m_progress.clear();
        // The failure is told once as a message, so the action does not go on holding it.
        m_action.clearError();
        if (!isCancelledChoice(error))
            emit message(failureMessageOf(error));
        rebuild();
    };
    std::function<QCoro::Task<>()> named = std::move(wrapped);
    // The closures are moved into run instead of staying in this stack frame: a coroutine lambda
    // reads its captures from the closure even after it has been suspended.
    m_action.run(std::move(named), std::move(failed));
}

void QuickSyncNotifierBase::refreshBackupState()
{
    if (fw::ProviderContainer* c = container())
        invalidateBackupHistoryProviders(*c);
}

QCoro::Task<sync::CloudSyncOutcome>
QuickSyncNotifierBase::syncStep(std::optional<sync::SyncConflictResolution> resolution, bool resetBackoff)
{
    BackupServicePtr service = co_await m_action.step(quickServiceIn(container()));
    sync::CloudSyncOutcome outcome = co_await m_action.step(service->syncEngine().syncNow({}, resolution));
    // Fetched after the sync, since the container held before a long wait may no longer be the
    // current one.
    fw::ProviderContainer* c = container();
    // Other outcomes, a conflict among them, leave the back-off alone. A pull from oneTap resets
    // it, while the same pull from runResolved does not, as that passes false.
    if (resetBackoff && c
        && (outcome.status == sync::CloudSyncStatus::pushed || outcome.status == sync::CloudSyncStatus::pulled))
        resetSyncBackoffState(*c);
    // A replaced database makes more than the backup lists stale. The wide refresh is awaited, so
    // callers emit their message only after it has finished. Without a container the else branch
    // is taken and does nothing.
    if (outcome.replacedLocalDatabase() && c) {
        QCoro::Task<> refresh = fw::invalidateAllAfterDatabaseReplace(c);
        co_await m_action.step(std::move(refresh));
    } else {
        refreshBackupState();
    }
    co_return outcome;
}

QCoro::Task<std::optional<BackupFileMetadata>> QuickSyncNotifierBase::localBackupStep()
{
    BackupServicePtr service = co_await m_action.step(quickServiceIn(container()));
    const std::optional<files::ExternalBackupDirBinding> binding =
        co_await m_action.step(service->targets().getExternalBackupDirBinding());
    // A folder is asked for only when there is neither a binding nor an override; with either one
    // the backup starts straight away.
    if (!binding && !service->hasBackupsDirectoryOverride()) {
        std::shared_ptr<files::FileAccess> access = co_await m_action.step(quickFileAccessIn(container()));
        // Holds a bind failure other than a cancelled or unsupported one until the try block is
        // left; it is rethrown before a backup is made.
        std::exception_ptr bindFailure;
        try {
            co_await m_action.step(service->targets().bindExternalBackupDirectory(access));
        } catch (const fw::OwnerGone&) {
            // Passed on untouched: the coroutine must not go on to use members of an owner that
            // has gone.
            throw;
        } catch (const Failure& f) {
            // Ends without a backup and without an error; callers take the empty result as a sign
            // to stay silent.
            if (f.code() == FailureCode::cancelled)
                co_return std::nullopt;
            // Where choosing a folder is unsupported, the backup goes ahead with no folder bound.
            if (f.code() != FailureCode::unsupportedCapability)
                bindFailure = std::current_exception();
        }
        if (bindFailure)
            std::rethrow_exception(bindFailure);
    }
    BackupFileMetadata made = co_await m_action.step(service->archives().createLocalBackup());
    // Comes after the archive is made, so that the lists read again include it.
    refreshBackupState();
    co_return made;
}

void QuickSyncNotifierBase::showConflict(const sync::CloudSyncOutcome& outcome)
{
    ConflictDialogInput input;
    input.outcome = outcome;
    input.fallbackBackupFileName = outcome.conflictFileName.value_or(QString());
    emit conflictMet(input);
}

// ---- the sheet ----

MobileSyncQuickSheetNotifier::MobileSyncQuickSheetNotifier(QObject* parent) : QuickSyncNotifierBase(parent) {}

QuickSyncState MobileSyncQuickSheetNotifier::stateOf(const MobileSyncQuickPreview& preview) const
{
    QuickSyncState s;
    s.cloudReady = preview.cloudReady;
    s.needsAttention = preview.needsAttention;
    s.statusText = preview.statusText;
    s.statusAlert = preview.needsAttention;
    s.busy = m_action.busy() || m_syncRunning;
    // The sheet's own progress text comes first. During an export busyText is kExporting; during a
    // sync started elsewhere it is kSheetSyncRunning; when idle it stays empty.
    if (m_action.busy() && !m_progress.isEmpty())
        s.busyText = m_progress;
    else if (s.busy)
        s.busyText = kSheetSyncRunning;
    s.actionLabel = preview.cloudReady ? QStringLiteral("立即多端同步") : QStringLiteral("立即生成本地备份");
    return s;
}

void MobileSyncQuickSheetNotifier::syncNow() { runSync(std::nullopt); }
void MobileSyncQuickSheetNotifier::resolveWithLocal() { runSync(sync::SyncConflictResolution::useLocal); }
void MobileSyncQuickSheetNotifier::resolveWithRemote() { runSync(sync::SyncConflictResolution::useRemote); }

void MobileSyncQuickSheetNotifier::runSync(std::optional<sync::SyncConflictResolution> resolution)
{
    runAction(kSheetSyncRunning, [this, resolution]() -> QCoro::Task<> {
        const sync::CloudSyncOutcome outcome = co_await syncStep(resolution, true);
        // The dialog's answer comes back through runAction, which would drop it while this action
        // is busy, hence the queued call. With `this` as context, Qt discards the call if the
        // notifier is destroyed first.
        if (outcome.status == sync::CloudSyncStatus::conflict) {
            // The sheet stays; the dialog opens once the action has ended.
            QMetaObject::invokeMethod(
                this, [this, outcome] { showConflict(outcome); }, Qt::QueuedConnection);
            co_return;
        }
        emit message(quickSyncResultMessage(outcome));
        emit closeRequested();
    });
}

void MobileSyncQuickSheetNotifier::createLocalBackup()
{
    runAction(kPackingLocal, [this]() -> QCoro::Task<> {
        const std::optional<BackupFileMetadata> made = co_await localBackupStep();
        // The folder choice was cancelled: no message, and the sheet stays open for another try.
        if (!made)
            co_return;
        emit message(QStringLiteral("已生成本地备份：") + made->fileName);
        emit closeRequested();
    });
}

void MobileSyncQuickSheetNotifier::exportBackup()
{
    runAction(kExporting, [this]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(quickServiceIn(container()));
        std::shared_ptr<files::FileAccess> access = co_await m_action.step(quickFileAccessIn(container()));
        // A Failure with code cancelled leaves the body here and is swallowed by runAction's
        // handler, so neither the message nor closeRequested follows.
        const QString name = co_await m_action.step(service->archives().exportBackupToSaveLocation(access));
        refreshBackupState();
        emit message(QStringLiteral("已保存备份文件：") + name);
        emit closeRequested();
    });
}

bool MobileSyncQuickSheetNotifier::flingCloses(double velocity) const
{
    return quickSheetFlingCloses(velocity, m_state.busy);
}

// ---- the card ----

MobileMeSyncQuickCardNotifier::MobileMeSyncQuickCardNotifier(QObject* parent) : QuickSyncNotifierBase(parent) {}

QuickSyncState MobileMeSyncQuickCardNotifier::stateOf(const MobileSyncQuickPreview& preview) const
{
    QuickSyncState s;
    s.cloudReady = preview.cloudReady;
    s.needsAttention = preview.needsAttention;
    // The card has no busyText; a running sync shows in the status line instead, and the alert
    // tone is held back meanwhile.
    s.statusText = quickCardStatusText(preview, m_syncRunning);
    s.statusAlert = preview.needsAttention && !m_syncRunning;
    s.busy = m_action.busy() || m_syncRunning;
    s.actionLabel = preview.cloudReady ? QStringLiteral("立即同步") : QStringLiteral("立即备份");
    return s;
}

void MobileMeSyncQuickCardNotifier::oneTap()
{
    // Copied at the press, so a summary that arrives during the action cannot change which branch
    // was chosen.
    const bool cloud = m_preview.cloudReady;
    runAction(QString(), [this, cloud]() -> QCoro::Task<> {
        if (cloud) {
            const sync::CloudSyncOutcome outcome = co_await syncStep(std::nullopt, true);
            if (outcome.status == sync::CloudSyncStatus::conflict) {
                QMetaObject::invokeMethod(
                    this, [this, outcome] { showConflict(outcome); }, Qt::QueuedConnection);
                co_return;
            }
            emit message(quickSyncResultMessage(outcome));
            co_return;
        }
        const std::optional<BackupFileMetadata> made = co_await localBackupStep();
        if (made)
            emit message(QStringLiteral("已生成本地备份：") + made->fileName);
    });
}

void MobileMeSyncQuickCardNotifier::resolveWithLocal() { runResolved(sync::SyncConflictResolution::useLocal); }
void MobileMeSyncQuickCardNotifier::resolveWithRemote() { runResolved(sync::SyncConflictResolution::useRemote); }

// The sync after a resolution reports what it did, a renewed conflict too:
// never "冲突已处理" whatever the outcome. The back-off is left as it is.
void MobileMeSyncQuickCardNotifier::runResolved(sync::SyncConflictResolution resolution)
{
    runAction(QString(), [this, resolution]() -> QCoro::Task<> {
        // Unlike oneTap, a conflict here is not handed to showConflict, so the dialog does not
        // open again by itself.
        const sync::CloudSyncOutcome outcome = co_await syncStep(resolution, false);
        emit message(quickSyncResultMessage(outcome));
    });
}

} // namespace zm::backup
