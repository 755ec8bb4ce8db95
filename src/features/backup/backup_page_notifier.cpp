/*
 * Drives the backup page: it folds the followed providers and the page's own action state into one
 * view, and runs sync, restore, file and settings work against the backup service as coroutines. A
 * change of either leads to rebuild(), which recomputes the view and emits only for the parts that
 * differ. Actions start through runBusy, which refuses a second one while the view is busy, or
 * through runBeside, which leaves the busy state alone; settings writes queue one behind the
 * other. Waits on the service go through m_action, and once the page is gone they end in
 * OwnerGone, which is passed on and not shown.
 */
#include "features/backup/backup_page_notifier.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "data/backup/backup_service.h"
#include "features/backup/backup_formats.h"
#include "features/backup/backup_providers.h"
#include "features/backup/quick_sync.h"
#include "features/backup/backup_public.h"
#include "features/framework/database_replace_refresh.h"
#include "features/framework/provider_container.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace zm::backup {

using sync::CloudBackendType;
using sync::CloudSyncStatus;

// ---- the rows ----------------------------------------------------------------

int BackupRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant BackupRowModel::data(const QModelIndex& index, int role) const
{
    // The row is checked on both sides before the cast to an unsigned index, where a negative row
    // would become a huge one.
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const BackupRowView& row = m_rows[size_t(index.row())];
    switch (role) {
    case FileNameRole: return row.fileName;
    case ConflictBadgeRole: return row.conflictBadge;
    case SubtitleRole: return row.subtitle;
    case ManifestLineRole: return row.manifestLine;
    default: return {};
    }
}

QHash<int, QByteArray> BackupRowModel::roleNames() const
{
    // QML delegates read the roles under these names, so a change here has to be made in the QML
    // as well.
    return {{FileNameRole, "fileName"},
            {ConflictBadgeRole, "conflictBadge"},
            {SubtitleRole, "subtitle"},
            {ManifestLineRole, "manifestLine"}};
}

void BackupRowModel::setRows(std::vector<BackupRowView> rows)
{
    // rebuild() hands the rows in on every pass, progress steps included, so an equal list has to
    // end here or the views would update for nothing.
    if (rows == m_rows)
        return;
    // A different count resets the model, and views rebuild their delegates. With the same count
    // the delegates stay and take new values, even if the archives behind the positions have
    // changed.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    // Two empty lists compare equal and have returned above, so there is at least one row here and
    // the last index is valid.
    emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// ---- the page ------------------------------------------------------------------

namespace {

// One hook for the whole process, shared by every page instance and created on first use. It
// starts empty, and awaitRefreshAfterRestore then uses the framework's refresh.
BackupPageNotifier::RefreshAfterRestore& refreshHook()
{
    static BackupPageNotifier::RefreshAfterRestore hook;
    return hook;
}

// Reads a provider as a value, an error, or neither of the two when it has not delivered yet. A
// value wins: the error is looked up only when there is none, and only with a container to ask.
template <typename T>
Loaded<T> loadedOf(fw::ProviderContainer* c, const fw::ScreenInputs& inputs, const fw::Provider<T>& p)
{
    Loaded<T> out;
    out.value = inputs.valueOf(p);
    if (!out.value && c) {
        const fw::ProviderSnapshot s = c->snapshot(p, false);
        // An error status may come without an exception. The generic storage failure then takes
        // its place, since an empty error would be indistinguishable from a provider that has not
        // delivered.
        if (s.status == fw::ProviderStatus::error)
            out.error = s.error
                ? s.error
                : std::make_exception_ptr(Failure(FailureCode::storageUnavailable, kGenericErrorMessage));
    }
    return out;
}

// The rows are left out because the row models carry them. A card therefore compares equal, and
// its signal stays quiet, when nothing but rows has changed.
BackupListSummary summaryOf(const BackupListView& list)
{
    BackupListSummary s;
    s.state = list.state;
    s.message = list.message;
    s.totalCount = list.totalCount;
    s.viewAllLabel = list.viewAllLabel;
    return s;
}

bool isCancelled(const std::exception_ptr& error)
{
    // Cancellation is known by the code of a Failure; an error of another type counts as a real
    // one and gets shown.
    const std::optional<Failure> f = errorAs<Failure>(error);
    return f && f->code() == FailureCode::cancelled;
}

// What `body` threw, to be shown; an owner that went passes on instead.
QCoro::Task<db::AwaitedError> failureToShow(std::function<QCoro::Task<>()> body)
{
    // `body` is a by-value parameter and so lives in this coroutine's frame. That matters because
    // a coroutine started from a lambda reads the captures out of the lambda object, which must
    // outlive the wait.
    const db::AwaitedError failure = co_await db::awaitedErrorOf(body());
    // With the page gone, callers must not go on to touch it. Rethrowing skips whatever they do
    // after their await.
    if (errorAs<fw::OwnerGone>(failure))
        std::rethrow_exception(failure);
    co_return failure;
}

// The desktop binds folders, opens and saves files through its dialogs and
// reveals a folder in the file manager; it has no share sheet.
BackupFileAccessFlags fileAccessFlagsOf(const files::FileAccess&)
{
    BackupFileAccessFlags flags;
    flags.canPickFolder = true;
    flags.canOpenFolder = true;
    flags.canExport = true;
    flags.canShare = files::FileAccess::shareCapability().isAvailable();
    return flags;
}

// The history dialog's forcedRestoreQuestion holds the same title as a separate literal, so a new
// wording has to be entered in both places.
const QString kForcedRestoreTitle = QStringLiteral("保护包保存失败，仍要强制恢复？");

} // namespace

BackupPolicyForm::BackupPolicyForm(Apply apply, QObject* parent) : QObject(parent), m_apply(std::move(apply)) {}

// A Change carries just the control that moved. Its other fields stay unset, so that the receiver
// can tell "not touched" from "turned off".
void BackupPolicyForm::setOnStartup(bool on) { m_apply({.onStartup = on}); }
void BackupPolicyForm::setOnExit(bool on) { m_apply({.onExit = on}); }
// A negative choice means off. With -1 the change is onIdle = false and the minutes stay unset;
// with 10 it is onIdle = true and 10 minutes. Zero counts as on.
void BackupPolicyForm::chooseIdleMinutes(int minutes)
{
    if (minutes < 0)
        m_apply({.onIdle = false});
    else
        m_apply({.onIdle = true, .idleMinutes = minutes});
}
// Follows the same convention as the idle choice: below zero switches the schedule off and sends
// no interval.
void BackupPolicyForm::chooseScheduleMinutes(int minutes)
{
    if (minutes < 0)
        m_apply({.onSchedule = false});
    else
        m_apply({.onSchedule = true, .scheduleMinutes = minutes});
}
void BackupPolicyForm::setKeepCount(int keepCount) { m_apply({.keepCount = keepCount}); }

// The forms call back into the page through `this`. They are its children, as the row models are,
// so the page owns them and they go with it.
BackupPageNotifier::BackupPageNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_localRows(new BackupRowModel(this)), m_cloudRows(new BackupRowModel(this)),
      m_localPolicy(new BackupPolicyForm([this](const BackupPolicyForm::Change& c) { updateLocalPolicy(c); }, this)),
      m_cloudPolicy(new BackupPolicyForm([this](const BackupPolicyForm::Change& c) { updateCloudPolicy(c); }, this)),
      m_action([this] { rebuild(); })
{
    coalesceInputChanges();
}

// Tells m_action that the page is going while the members still exist, so that coroutines waiting
// through it do not carry on with a destroyed page.
BackupPageNotifier::~BackupPageNotifier() { m_action.ownerGone(); }

// Applies to every page of the process. Passing an empty function brings the default refresh back.
void BackupPageNotifier::setRefreshAfterRestore(RefreshAfterRestore refresh) { refreshHook() = std::move(refresh); }

// activeCloudBackupsProvider is not among these, because rebuild() follows and releases it as the
// cloud target becomes complete or incomplete.
void BackupPageNotifier::followInputs()
{
    inputs().follow(webDavConfigProvider);
    inputs().follow(s3ConfigProvider);
    inputs().follow(cloudSyncSettingsProvider);
    inputs().follow(cloudSyncCursorProvider);
    inputs().follow(cloudSyncInProgressProvider);
    inputs().follow(localBackupsProvider);
    inputs().follow(externalBackupDirBindingProvider);
    inputs().follow(externalBackupNeedsRebindProvider);
    inputs().follow(syncBackoffStateProvider);
    inputs().follow(manualSyncFailedProvider);
    inputs().follow(lastBackupAtMsProvider);
    inputs().follow(backupFileAccessProvider);
}

void BackupPageNotifier::inputsChanged() { rebuild(); }

void BackupPageNotifier::setDesktopLayout(bool desktop)
{
    if (desktop == m_desktopLayout)
        return;
    m_desktopLayout = desktop;
    rebuild();
}

// Recomputes the whole view, then compares it piece by piece with what was last announced. Each
// piece is stored before its signal goes out, so a handler that reads it back gets the new value.
// The actions' guards read m_view, so they are only as current as the last pass through here.
void BackupPageNotifier::rebuild()
{
    fw::ProviderContainer* c = container();
    BackupPageInput in;
    in.webDav = loadedOf(c, inputs(), webDavConfigProvider);
    in.s3 = loadedOf(c, inputs(), s3ConfigProvider);
    in.settings = loadedOf(c, inputs(), cloudSyncSettingsProvider);
    in.cursor = loadedOf(c, inputs(), cloudSyncCursorProvider);
    in.syncRunning = loadedOf(c, inputs(), cloudSyncInProgressProvider);
    in.lastBackupAtMs = loadedOf(c, inputs(), lastBackupAtMsProvider);
    in.binding = loadedOf(c, inputs(), externalBackupDirBindingProvider);
    in.needsRebind = loadedOf(c, inputs(), externalBackupNeedsRebindProvider);
    // These two have no loading or error state on the page: without a value they count as the
    // default back-off state and as not failed.
    in.backoff = inputs().valueOf(syncBackoffStateProvider).value_or(sync::SyncBackoffState{});
    in.manualRunFailed = inputs().valueOf(manualSyncFailedProvider).value_or(false);
    in.localBackups = loadedOf(c, inputs(), localBackupsProvider);
    // The first test covers a provider without a value, the second a null pointer inside the
    // value. In both cases the flags keep their defaults.
    if (const auto access = inputs().valueOf(backupFileAccessProvider); access && *access)
        in.fileAccess = fileAccessFlagsOf(**access);
    in.desktopLayout = m_desktopLayout;
    in.page = m_page;

    // The cloud list is held only while the active target is complete, so
    // the released provider lists nothing otherwise.
    const BackupPageView probe = buildBackupPageView(in);
    // The probe is built without the cloud list, just to learn whether the target is complete; the
    // list enters the second build below. Acting only on a change keeps follow and unfollow
    // paired, and without a container the remembered state stays as it is.
    if (c && probe.targetConfigured != m_followsCloudList) {
        m_followsCloudList = probe.targetConfigured;
        if (m_followsCloudList)
            inputs().follow(activeCloudBackupsProvider);
        else
            inputs().unfollow(activeCloudBackupsProvider);
    }
    if (m_followsCloudList)
        in.cloudBackups = loadedOf(c, inputs(), activeCloudBackupsProvider);
    // Replaced before the first signal, so that a handler calling back into the page meets guards
    // that already see the new state.
    m_view = buildBackupPageView(in);

    BackupProgressBanner progress{m_view.busy, m_view.busyText, m_view.progressDeterminate, m_view.progressFraction,
                                  m_view.progressText};
    // Progress is compared apart from the cards, so a transfer's frequent steps can emit
    // progressChanged without waking the bindings of the unchanged cards.
    if (!(progress == m_progress)) {
        m_progress = progress;
        emit progressChanged();
    }
    BackupStatusStrip strip{m_view.channelLabel, m_view.channelTinted, m_view.attachmentsLabel, m_view.lastBackupLine};
    if (!(strip == m_strip)) {
        m_strip = strip;
        emit stripChanged();
    }
    BackupSyncCard syncCard{m_view.syncSummary,     m_view.targetConfigured, m_view.configureLabel,
                            m_view.backoffVisible,  m_view.backoffPaused,    m_view.backoffText,
                            m_view.conflictPending, m_view.conflictText};
    if (!(syncCard == m_syncCard)) {
        m_syncCard = syncCard;
        emit syncCardChanged();
    }
    BackupLocalCard local{m_view.folderState,   m_view.folderText,   m_view.folderPickEnabled, m_view.folderOpenVisible,
                          m_view.exportEnabled, m_view.shareVisible, m_view.shareEnabled,      summaryOf(m_view.local)};
    // The rows go in ahead of the card's signal, so its handlers find rows that match the new
    // counts. They are set even when the card is equal, since the card does not contain them.
    m_localRows->setRows(m_view.local.rows);
    if (!(local == m_localCard)) {
        m_localCard = local;
        emit localCardChanged();
    }
    BackupCloudCard cloud{m_view.cloudCardVisible, m_view.targetConfigured, m_view.cloudPill,
                          m_view.cloudDescription, m_view.cloudHint,        summaryOf(m_view.cloud)};
    m_cloudRows->setRows(m_view.cloud.rows);
    if (!(cloud == m_cloudCard)) {
        m_cloudCard = cloud;
        emit cloudCardChanged();
    }
}

// ---- shared steps ----------------------------------------------------------------

void BackupPageNotifier::setPage(const std::function<void(BackupPageActionState&)>& change)
{
    // Every change to m_page passes through here, so the view is up to date when the call returns.
    // Fields that belong together are set in one change, which costs one rebuild and shows no
    // half-made state.
    change(m_page);
    rebuild();
}

// Zeroes the amount sent, or the bar would begin where the last transfer ended. A size known
// beforehand, as in restoreCloud, gives the total at once; later progress steps overwrite both
// numbers.
void BackupPageNotifier::startBusy(const QString& label, qint64 total)
{
    setPage([&](BackupPageActionState& p) {
        p.busy = true;
        p.busyLabel = label;
        p.progressSent = 0;
        p.progressTotal = total;
    });
}

// The progress numbers are left as they are, because the next startBusy resets them.
void BackupPageNotifier::endBusy()
{
    setPage([](BackupPageActionState& p) {
        p.busy = false;
        p.busyLabel.reset();
    });
}

// The outcome and its fingerprint are set together when a sync ends in a conflict, and they have
// to go together as well.
void BackupPageNotifier::clearPendingConflict()
{
    setPage([](BackupPageActionState& p) {
        p.pendingConflictOutcome.reset();
        p.pendingConflictFingerprint.reset();
    });
}

void BackupPageNotifier::refreshAfterBackupChange()
{
    if (fw::ProviderContainer* c = container())
        invalidateBackupHistoryProviders(*c);
}

// The transfer keeps this callback beyond the present call while the lambda uses `this`, hence the
// guard from m_action. Each report goes through setPage and so causes a rebuild.
sync::TransferProgress BackupPageNotifier::progressStep()
{
    return m_action.guard([this](qint64 sent, qint64 total) {
        setPage([&](BackupPageActionState& p) {
            p.progressSent = sent;
            p.progressTotal = total;
        });
    });
}

QCoro::Task<std::shared_ptr<ZorvelBackupService>> BackupPageNotifier::service()
{
    // Without a container the service cannot be read. That becomes an ordinary failure, which the
    // action's wrapper shows like any other.
    fw::ProviderContainer* c = container();
    if (!c)
        throw Failure(FailureCode::storageUnavailable, kGenericErrorMessage);
    auto read = c->read(zorvelBackupServiceProvider);
    co_return co_await m_action.step(std::move(read));
}

// Callers await this before they announce success, so the message does not appear ahead of the
// refresh. Without a container there is nothing to refresh and the action goes on.
QCoro::Task<> BackupPageNotifier::awaitRefreshAfterRestore()
{
    fw::ProviderContainer* c = container();
    if (!c)
        co_return;
    // The application's one refresh, for the database's generation (the
    // root's own request for the same replacement waits for it).
    auto refresh = refreshHook() ? refreshHook()(c) : fw::invalidateAllAfterDatabaseReplace(c);
    co_await m_action.step(std::move(refresh));
}

// Silence on cancelling is asked for by actions in which the user may back out of a picker or
// dialog. Elsewhere a cancelled failure is shown like the rest.
void BackupPageNotifier::showFailure(std::exception_ptr error, bool silentOnCancel)
{
    if (silentOnCancel && isCancelled(error))
        return;
    emit message(failureMessageOf(error));
}

// Starts `body` unless the view is busy, in which case the request is dropped without a message.
// The body calls startBusy itself, since it knows the label and the size, and the wrapper ends the
// busy state afterwards.
void BackupPageNotifier::runBusy(std::function<QCoro::Task<>()> body, bool silentOnCancel)
{
    if (m_view.busy)
        return;
    std::function<QCoro::Task<>()> wrapped = [this, body = std::move(body), silentOnCancel]() -> QCoro::Task<> {
        if (const std::exception_ptr failure = co_await failureToShow(body))
            showFailure(failure, silentOnCancel);
        // Reached after success, after a shown failure and after an early co_return. The test is
        // needed because a body may have ended the state itself, as the conflict branch of
        // syncAsync does; it spares a second rebuild.
        if (m_page.busy)
            endBusy();
    };
    // Nothing awaits the returned task, so a failure has to be shown inside the wrapper or it
    // would reach nobody.
    launchAsync(std::move(wrapped));
}

// Neither checks nor sets the busy state, so callers that must not overlap see to it themselves:
// pickImportFile tests m_view.busy, settings writes queue, and saveDeviceName has its own flag.
void BackupPageNotifier::runBeside(std::function<QCoro::Task<>()> body, bool silentOnCancel)
{
    std::function<QCoro::Task<>()> wrapped = [this, body = std::move(body), silentOnCancel]() -> QCoro::Task<> {
        if (const std::exception_ptr failure = co_await failureToShow(body))
            showFailure(failure, silentOnCancel);
    };
    launchAsync(std::move(wrapped));
}

// Asks the service for the stored settings and does not rely on m_view. The result is empty when
// no backend is chosen or the chosen one is not fully configured.
QCoro::Task<QString> BackupPageNotifier::activeTargetFingerprint(std::shared_ptr<ZorvelBackupService> svc)
{
    auto readSettings = svc->cloudSettings().getCloudSyncSettings();
    const sync::CloudSyncSettings settings = co_await m_action.step(std::move(readSettings));
    if (settings.backend() == CloudBackendType::s3) {
        auto read = svc->cloudSettings().getS3Config();
        const sync::S3Config config = co_await m_action.step(std::move(read));
        co_return config.isConfigured() ? config.targetFingerprint() : QString();
    }
    if (settings.backend() == CloudBackendType::webdav) {
        auto read = svc->cloudSettings().getWebDavConfig();
        const sync::WebDavConfig config = co_await m_action.step(std::move(read));
        co_return config.isConfigured() ? config.targetFingerprint() : QString();
    }
    co_return QString();
}

// Tries the restore with force = false and repeats it with force = true only if the protection
// archive failed and the user agrees. An empty result means the user declined, and callers then
// stop without a message or refresh. Other failures leave as exceptions. `restore` can therefore
// run twice and must not use up what it captured.
QCoro::Task<std::optional<ZorvelManifest>>
BackupPageNotifier::restoreWithProtection(std::function<QCoro::Task<ZorvelManifest>(bool force)> restore)
{
    std::optional<ZorvelManifest> restored;
    // The manifest lands in `restored` and the error comes back as a value. That allows the
    // question to be awaited further down, as co_await is not permitted inside a catch block.
    const std::exception_ptr failure = co_await db::awaitedErrorOf(m_action.step(restore(false)), restored);
    if (!failure)
        co_return restored;
    // Passed on unchanged and ahead of restoreRefusalOf, so that failureToShow still recognises
    // it.
    if (errorAs<fw::OwnerGone>(failure))
        std::rethrow_exception(failure);
    if (!isRestoreProtectionArchiveFailure(failure))
        std::rethrow_exception(restoreRefusalOf(failure));
    QString text;
    // Rethrowing gives access to the message behind the exception_ptr. The handler merely copies
    // the text, and the waiting happens after it.
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        text = f.message();
    }
    text += QStringLiteral("\n\n如选择“强制覆盖”，当前本机未备份的增量数据将无法找回。");
    // The order matters: a QCoro task starts running when it is called, so the wait is already
    // listening when the question goes out. Emitted first, a question answered directly in the
    // signal handler would lose its answer and the restore would hang.
    auto answer = waitForForcedRestoreAnswer();
    emit forcedRestoreAsked(kForcedRestoreTitle, text);
    // The busy state set by the caller stays on while the question is open. The wait ends with an
    // answer, so closing the question without agreeing has to send false.
    const bool confirmed = co_await m_action.step(std::move(answer));
    if (!confirmed)
        co_return std::nullopt;
    // A failure of the forced run is not asked about again; it goes straight to the caller's
    // wrapper.
    auto forced = restore(true);
    co_return co_await m_action.step(std::move(forced));
}

QCoro::Task<> BackupPageNotifier::launchAsync(std::function<QCoro::Task<>()> body)
{
    co_await m_action.launch(std::move(body));
}

QCoro::Task<bool> BackupPageNotifier::waitForForcedRestoreAnswer()
{
    // Takes the next answer emitted by answerForcedRestore. An answer sent while no restore is
    // waiting finds no listener here and has no effect.
    const bool confirmed = co_await qCoro(this, &BackupPageNotifier::forcedRestoreAnswered);
    co_return confirmed;
}

void BackupPageNotifier::answerForcedRestore(bool confirmed) { emit forcedRestoreAnswered(confirmed); }

// ---- sync ------------------------------------------------------------------------

void BackupPageNotifier::syncNow()
{
    // No resolution is given, so a conflict comes back as an outcome for the user to decide. The
    // two variants below carry that decision into a new sync.
    runBusy([this] { return syncAsync(std::nullopt); }, false);
}
void BackupPageNotifier::syncUsingLocal()
{
    runBusy([this] { return syncAsync(sync::SyncConflictResolution::useLocal); }, false);
}
void BackupPageNotifier::syncUsingRemote()
{
    runBusy([this] { return syncAsync(sync::SyncConflictResolution::useRemote); }, false);
}

// Runs one sync and turns its outcome into state changes, a refresh and a message. Changed local
// data calls for the full refresh that a restore gets; otherwise rereading the backup providers is
// enough.
QCoro::Task<> BackupPageNotifier::syncAsync(std::optional<sync::SyncConflictResolution> resolution)
{
    if (!resolution)
        startBusy(QStringLiteral("正在执行多端云同步…"));
    else if (*resolution == sync::SyncConflictResolution::useRemote)
        startBusy(QStringLiteral("正在拉取云端版本解决冲突…"));
    else
        startBusy(QStringLiteral("正在以本机版本覆盖推送…"));
    auto reading = service();
    const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
    auto run = svc->syncEngine().syncNow(progressStep(), resolution);
    const sync::CloudSyncOutcome outcome = co_await m_action.step(std::move(run));
    fw::ProviderContainer* c = container();
    // Used after a push and after a pull, the two outcomes in which data was transferred.
    auto resetBackoff = [c] {
        if (c)
            resetSyncBackoffState(*c);
    };
    switch (outcome.status) {
    case CloudSyncStatus::alreadyUpToDate:
        clearPendingConflict();
        refreshAfterBackupChange();
        emit message(QStringLiteral("多端数据已是最新"));
        break;
    case CloudSyncStatus::pushed:
        clearPendingConflict();
        resetBackoff();
        // A merge has changed the local data too, so the screens are refreshed as after a restore.
        // A plain push has changed the cloud side alone.
        if (outcome.merged) {
            {
                auto refreshing = awaitRefreshAfterRestore();
                co_await std::move(refreshing);
            }
            emit message(QStringLiteral("已智能合并双端账单并同步"));
        } else {
            refreshAfterBackupChange();
            emit message(QStringLiteral("已推送最新数据至云端"));
        }
        break;
    case CloudSyncStatus::pulled:
        clearPendingConflict();
        resetBackoff();
        {
            // The pulled version has replaced local data, so the screens are refreshed before the
            // result is announced.
            auto refreshing = awaitRefreshAfterRestore();
            co_await std::move(refreshing);
        }
        emit message(quickSyncResultMessage(outcome));
        break;
    case CloudSyncStatus::conflict: {
        // Ties the conflict to the target it arose on. It is fetched before setPage because the
        // change there runs synchronously and cannot wait.
        auto resolving = activeTargetFingerprint(svc);
        const QString fingerprint = co_await std::move(resolving);
        // Both fields go in with one change, so no rebuild sees an outcome without its
        // fingerprint.
        setPage([&](BackupPageActionState& p) {
            p.pendingConflictOutcome = outcome;
            p.pendingConflictFingerprint = fingerprint;
        });
        refreshAfterBackupChange();
        // Must come before the dialog is requested: the user's choice returns through
        // syncUsingLocal or syncUsingRemote, and runBusy would refuse either one while the page is
        // still busy.
        endBusy();
        ConflictDialogInput input;
        input.outcome = outcome;
        emit conflictDialogRequested(input);
        break;
    }
    }
}

void BackupPageNotifier::reopenConflictDialog()
{
    // The view decides whether a conflict is still pending, so one that it no longer shows cannot
    // be reopened even if m_page still holds an outcome.
    if (m_view.busy || !m_view.conflictPending)
        return;
    ConflictDialogInput input;
    input.outcome = m_view.visibleConflictOutcome;
    // Gives the dialog the archive's name from the view in case the outcome does not supply it.
    // The request straight after a sync leaves this field unset.
    input.fallbackBackupFileName = m_view.conflictFile;
    emit conflictDialogRequested(input);
}

// ---- local backups ---------------------------------------------------------------

void BackupPageNotifier::createLocalBackup()
{
    runBusy(
        [this]() -> QCoro::Task<> {
            startBusy(QStringLiteral("正在打包本地备份…"));
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            auto readBinding = svc->targets().getExternalBackupDirBinding();
            const std::optional<files::ExternalBackupDirBinding> binding =
                co_await m_action.step(std::move(readBinding));
            // With neither a bound folder nor an override, the first backup begins by asking for a
            // folder. Once one is bound, later backups skip this step.
            if (!binding && !svc->hasBackupsDirectoryOverride()) {
                auto access = container()->read(backupFileAccessProvider);
                const std::shared_ptr<files::FileAccess> files = co_await m_action.step(std::move(access));
                try {
                    auto bind = svc->targets().bindExternalBackupDirectory(files);
                    co_await m_action.step(std::move(bind));
                } catch (const Failure& f) {
                    // Where folders cannot be bound, the archive is made anyway. Any other failure
                    // ends the action before an archive exists; a cancelled one does so without a
                    // message, because silentOnCancel is set below.
                    if (f.code() != FailureCode::unsupportedCapability)
                        throw;
                }
            }
            auto create = svc->archives().createLocalBackup();
            const BackupFileMetadata made = co_await m_action.step(std::move(create));
            refreshAfterBackupChange();
            emit message(QStringLiteral("已生成本地备份：") + made.fileName);
        },
        true);
}

void BackupPageNotifier::restoreLocal(const QString& fileName)
{
    runBusy(
        [this, fileName]() -> QCoro::Task<> {
            startBusy(QStringLiteral("正在恢复本地备份…"));
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            // The service and the name are captured by value, since the lambda may be called a
            // second time for the forced restore. The shared pointer keeps the service alive
            // meanwhile.
            auto restored = restoreWithProtection(
                [svc, fileName](bool force) { return svc->restoreJob().restoreLocalBackup(fileName, force); });
            const std::optional<ZorvelManifest> manifest = co_await std::move(restored);
            // The user declined the forced restore. The data is unchanged, so the pending conflict
            // stays, and the wrapper still ends the busy state.
            if (!manifest)
                co_return;
            // The local state that was in conflict has been replaced, so the reminder is dropped
            // before the screens are refreshed.
            clearPendingConflict();
            {
                auto refreshing = awaitRefreshAfterRestore();
                co_await std::move(refreshing);
            }
            emit message(formatRestoreDoneMessage(manifest->missingHydratedAttachmentCount, QStringLiteral("恢复完成"),
                                                  manifest->totalRows()));
        },
        false);
}

void BackupPageNotifier::restoreCloud(const QString& fileName)
{
    // Looked up among the rows the page shows. A name that is not there leaves 0, meaning no total
    // is known until the first progress step brings one.
    qint64 size = 0;
    for (const BackupRowView& row : m_view.cloud.rows)
        if (row.fileName == fileName)
            size = row.sizeBytes;
    runBusy(
        [this, fileName, size]() -> QCoro::Task<> {
            startBusy(QStringLiteral("正在下载并校验远端备份…"), size);
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            // One callback serves the first attempt and a forced repeat; the lambda holds its own
            // copy.
            const sync::TransferProgress step = progressStep();
            auto restored = restoreWithProtection([svc, fileName, step](bool force) {
                return svc->restoreJob().restoreActiveCloudBackup(fileName, force, step);
            });
            const std::optional<ZorvelManifest> manifest = co_await std::move(restored);
            if (!manifest)
                co_return;
            // As with a local restore, the old conflict goes first, then the refresh, then the
            // message, each step relying on the one before being finished.
            clearPendingConflict();
            {
                auto refreshing = awaitRefreshAfterRestore();
                co_await std::move(refreshing);
            }
            emit message(formatRestoreDoneMessage(manifest->missingHydratedAttachmentCount,
                                                  QStringLiteral("云端恢复完成"), manifest->totalRows()));
        },
        false);
}

void BackupPageNotifier::pickImportFile()
{
    if (m_view.busy)
        return;
    // The page does not turn busy while the picker is open. Work that needs the busy state begins
    // later, in restorePickedFile, after the user has confirmed.
    runBeside(
        [this]() -> QCoro::Task<> {
            auto access = container()->read(backupFileAccessProvider);
            const std::shared_ptr<files::FileAccess> files = co_await m_action.step(std::move(access));
            auto pick =
                files->pickBytes({QStringLiteral("zorvel"), QStringLiteral("zorvelzip"), QStringLiteral("zip")});
            files::SelectedBytes picked = co_await m_action.step(std::move(pick));
            const QString name = picked.fileName;
            // The name was copied out before this move. The bytes wait here until
            // restorePickedFile takes them or dropPickedFile lets them go, and another pick
            // replaces them. They are stored before the signal, so its handler may confirm at
            // once.
            m_pickedFile = std::move(picked);
            emit importConfirmAsked(name);
        },
        true);
}

void BackupPageNotifier::dropPickedFile() { m_pickedFile.reset(); }

void BackupPageNotifier::restorePickedFile()
{
    if (!m_pickedFile)
        return;
    // Taken out before the action starts, so one pick serves one restore. The file is no longer
    // held even when runBusy refuses, and it then has to be picked again.
    files::SelectedBytes picked = std::move(*m_pickedFile);
    m_pickedFile.reset();
    runBusy(
        [this, picked]() -> QCoro::Task<> {
            startBusy(QStringLiteral("正在校验并恢复备份…"));
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            // The lambda keeps a copy of the picked file, so a forced repeat has the same bytes to
            // work from.
            auto restored = restoreWithProtection([svc, picked](bool force) {
                return svc->restoreJob().restoreFromBytes(picked.bytes, picked.fileName, force);
            });
            const std::optional<ZorvelManifest> manifest = co_await std::move(restored);
            if (!manifest)
                co_return;
            clearPendingConflict();
            {
                auto refreshing = awaitRefreshAfterRestore();
                co_await std::move(refreshing);
            }
            emit message(formatRestoreDoneMessage(manifest->missingHydratedAttachmentCount, QStringLiteral("恢复完成"),
                                                  manifest->totalRows()));
        },
        false);
}

void BackupPageNotifier::exportBackup()
{
    runBusy(
        [this]() -> QCoro::Task<> {
            startBusy(QStringLiteral("正在导出备份文件…"));
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            auto access = container()->read(backupFileAccessProvider);
            const std::shared_ptr<files::FileAccess> files = co_await m_action.step(std::move(access));
            auto save = svc->archives().exportBackupToSaveLocation(files);
            // A cancelled save leaves the body here as an exception. Neither the refresh nor the
            // message is reached, and the wrapper stays silent because of the flag below.
            const QString name = co_await m_action.step(std::move(save));
            refreshAfterBackupChange();
            emit message(QStringLiteral("已保存备份文件：") + name);
        },
        true);
}

void BackupPageNotifier::shareBackup()
{
    runBusy(
        [this]() -> QCoro::Task<> {
            startBusy(QStringLiteral("正在准备系统分享…"));
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            auto access = container()->read(backupFileAccessProvider);
            const std::shared_ptr<files::FileAccess> files = co_await m_action.step(std::move(access));
            auto share = svc->archives().shareBackup(files);
            co_await m_action.step(std::move(share));
        },
        true);
}

void BackupPageNotifier::bindExternalFolder()
{
    runBusy(
        [this]() -> QCoro::Task<> {
            startBusy(QStringLiteral("正在绑定外部备份目录…"));
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            auto access = container()->read(backupFileAccessProvider);
            const std::shared_ptr<files::FileAccess> files = co_await m_action.step(std::move(access));
            auto bind = svc->targets().bindExternalBackupDirectory(files);
            const files::ExternalBackupDirBinding binding = co_await m_action.step(std::move(bind));
            // The listings are read again after the binding, before the message names the new
            // folder.
            refreshAfterBackupChange();
            emit message(QStringLiteral("已绑定外部备份目录：") + binding.displayPath);
        },
        true);
}

void BackupPageNotifier::openExternalFolder()
{
    // Opening the folder stores nothing and starts no backup work, so it is allowed while another
    // action is busy.
    runBeside(
        [this]() -> QCoro::Task<> {
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            auto access = container()->read(backupFileAccessProvider);
            const std::shared_ptr<files::FileAccess> files = co_await m_action.step(std::move(access));
            auto open = svc->targets().openBoundExternalBackupDirectory(files);
            co_await m_action.step(std::move(open));
        },
        false);
}

void BackupPageNotifier::deleteLocal(const QString& fileName)
{
    // Unlike deleteCloud this sets no busy state, so a local archive can be deleted while another
    // action runs.
    runBeside(
        [this, fileName]() -> QCoro::Task<> {
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            auto remove = svc->targets().deleteLocalBackup(fileName);
            co_await m_action.step(std::move(remove));
            // The pending conflict refers to its archive by name, and the reminder would point at
            // a missing file after the deletion. Comparing an empty optional with a name gives
            // false, so a conflict without an archive stays.
            if (m_page.pendingConflictOutcome && m_page.pendingConflictOutcome->conflictFileName == fileName)
                clearPendingConflict();
            refreshAfterBackupChange();
            emit message(QStringLiteral("已删除本地备份：") + fileName);
        },
        false);
}

void BackupPageNotifier::deleteCloud(const QString& fileName)
{
    runBusy(
        [this, fileName]() -> QCoro::Task<> {
            startBusy(QStringLiteral("正在删除远端备份…"));
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            auto remove = svc->targets().deleteActiveCloudBackup(fileName);
            co_await m_action.step(std::move(remove));
            refreshAfterBackupChange();
            emit message(QStringLiteral("已删除远端备份：") + fileName);
        },
        false);
}

void BackupPageNotifier::uploadCloudBackup()
{
    // Picks the wording of the busy label and nothing else; the upload call takes no backend.
    const bool s3 = m_view.backend == CloudBackendType::s3;
    runBusy(
        [this, s3]() -> QCoro::Task<> {
            startBusy(s3 ? QStringLiteral("正在上传至 S3 对象存储…") : QStringLiteral("正在上传至 WebDAV…"));
            auto reading = service();
            const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
            auto upload = svc->archives().uploadToActiveCloudBackup(progressStep());
            const BackupFileMetadata made = co_await m_action.step(std::move(upload));
            refreshAfterBackupChange();
            emit message(QStringLiteral("已上传云端备份：") + made.fileName);
        },
        false);
}

void BackupPageNotifier::refreshLists()
{
    // A request during a busy phase is dropped and not made up for later.
    if (!m_view.busy)
        refreshAfterBackupChange();
}

// ---- history dialogs -------------------------------------------------------------

void BackupPageNotifier::localHistoryClosed(bool didRestore, int missingAttachments, qint64 restoredRows,
                                            const QStringList& deletedFileNames)
{
    // The dialog has already refreshed the screens after its restore, so just the conflict and the
    // message are left. Names deleted before that restore need no handling of their own, as the
    // conflict is dropped in any case.
    if (didRestore) {
        clearPendingConflict();
        emit message(formatRestoreDoneMessage(missingAttachments, QStringLiteral("恢复完成"), restoredRows));
        return;
    }
    if (deletedFileNames.isEmpty())
        return;
    // The same rule as in deleteLocal, for a list. Both optionals are tested before the name is
    // dereferenced.
    if (m_page.pendingConflictOutcome && m_page.pendingConflictOutcome->conflictFileName
        && deletedFileNames.contains(*m_page.pendingConflictOutcome->conflictFileName))
        clearPendingConflict();
    refreshAfterBackupChange();
}

void BackupPageNotifier::cloudHistoryRestored(int missingAttachments, qint64 restoredRows)
{
    // No refresh is started here, for the same reason as after a restore in the local dialog.
    clearPendingConflict();
    emit message(formatRestoreDoneMessage(missingAttachments, QStringLiteral("云端恢复完成"), restoredRows));
}

// ---- the strategy sheet's callbacks -----------------------------------------------

void BackupPageNotifier::queueStrategyCall(std::function<QCoro::Task<>()> body)
{
    // Calls run one at a time in order of arrival. The first starts at once; later ones wait in
    // the queue while m_strategyRunning is set, and each finished call starts the next.
    m_strategyQueue.push_back(std::move(body));
    if (!m_strategyRunning)
        runNextStrategyCall();
}

void BackupPageNotifier::runNextStrategyCall()
{
    if (m_strategyQueue.empty()) {
        m_strategyRunning = false;
        return;
    }
    m_strategyRunning = true;
    std::function<QCoro::Task<>()> body = std::move(m_strategyQueue.front());
    // Removed before it starts, because a body that finishes without waiting re-enters this
    // function at once and must find the next call at the front.
    m_strategyQueue.pop_front();
    // Each call reads what the one before it wrote, so quick toggles of
    // two triggers both stay.
    runBeside(
        [this, body = std::move(body)]() -> QCoro::Task<> {
            const std::exception_ptr failure = co_await db::awaitedErrorOf(body());
            // Comes before the failure is rethrown, so one setting that could not be saved does
            // not hold up those behind it. runBeside then shows the failure.
            runNextStrategyCall();
            if (failure)
                std::rethrow_exception(failure);
        },
        false);
}

// Queues one settings write and afterwards invalidates the providers given by id, so that they
// read the stored value again. A failed write leaves through the exception and invalidates
// nothing.
void BackupPageNotifier::strategyCall(std::function<QCoro::Task<>(std::shared_ptr<ZorvelBackupService>)> call,
                                      QStringList invalidate)
{
    queueStrategyCall([this, call = std::move(call), invalidate]() -> QCoro::Task<> {
        auto reading = service();
        const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
        // `call` stays in this closure until the wait is over. Some callers pass coroutine
        // lambdas, which go on reading their captures from it.
        auto run = call(svc);
        co_await m_action.step(std::move(run));
        if (fw::ProviderContainer* c = container())
            for (const QString& id : invalidate)
                c->invalidate(id);
    });
}

void BackupPageNotifier::selectBackend(CloudBackendType backend)
{
    queueStrategyCall([this, backend]() -> QCoro::Task<> {
        auto reading = service();
        const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
        auto set = svc->cloudSettings().setCloudBackend(backend);
        co_await m_action.step(std::move(set));
        // This step is why the method does not use strategyCall: between the write and the
        // invalidation the conflict has to go, as it belonged to the backend used before.
        clearPendingConflict();
        if (fw::ProviderContainer* c = container()) {
            c->invalidate(cloudSyncSettingsProvider);
            c->invalidate(activeCloudBackupsProvider);
            c->invalidate(cloudSyncCursorProvider);
        }
    });
}

void BackupPageNotifier::selectNoCloudBackend() { selectBackend(CloudBackendType::none); }
void BackupPageNotifier::selectWebDavBackend() { selectBackend(CloudBackendType::webdav); }
void BackupPageNotifier::selectS3Backend() { selectBackend(CloudBackendType::s3); }

void BackupPageNotifier::cloudConfigChanged(bool cleared)
{
    // The new configuration may point at another target, where a conflict found on the old one
    // means nothing.
    clearPendingConflict();
    refreshAfterBackupChange();
    if (fw::ProviderContainer* c = container()) {
        c->invalidate(cloudSyncSettingsProvider);
        c->invalidate(cloudSyncCursorProvider);
    }
}

void BackupPageNotifier::setIncludeAttachments(bool include)
{
    // Both configurations are read again whichever backend is active, since the call itself names
    // neither.
    strategyCall(
        [include](std::shared_ptr<ZorvelBackupService> svc) {
            return svc->cloudSettings().setIncludeAttachments(include);
        },
        {webDavConfigProvider.id(), s3ConfigProvider.id()});
}

void BackupPageNotifier::setAutoBackupEnabled(bool enabled)
{
    strategyCall(
        [enabled](std::shared_ptr<ZorvelBackupService> svc) {
            return svc->cloudSettings().setAutoBackupEnabled(enabled);
        },
        {webDavConfigProvider.id(), s3ConfigProvider.id()});
}

void BackupPageNotifier::setShowHomeQuickEntry(bool show)
{
    strategyCall(
        [show](std::shared_ptr<ZorvelBackupService> svc) {
            // The first argument is the home entry and the second the me entry. The one that was
            // not touched is passed as nullopt, and setShowMeQuickEntry does the reverse.
            return svc->cloudSettings().updateQuickEntryVisibility(show, std::nullopt);
        },
        {cloudSyncSettingsProvider.id()});
}

void BackupPageNotifier::setShowMeQuickEntry(bool show)
{
    strategyCall(
        [show](std::shared_ptr<ZorvelBackupService> svc) {
            return svc->cloudSettings().updateQuickEntryVisibility(std::nullopt, show);
        },
        {cloudSyncSettingsProvider.id()});
}

void BackupPageNotifier::updateCloudPolicy(const BackupPolicyForm::Change& change)
{
    // The keep count and the triggers are written by different calls and shown by different
    // providers, so they take separate paths. A change with a keep count ends here and its
    // triggers would not be sent; the form never puts both into one change.
    if (change.keepCount) {
        strategyCall(
            [keepCount = int(*change.keepCount)](std::shared_ptr<ZorvelBackupService> svc) {
                return svc->cloudSettings().setCloudBackupKeepCount(keepCount);
            },
            {webDavConfigProvider.id(), s3ConfigProvider.id()});
        return;
    }
    // Unset fields are handed on unset, so a toggle of one trigger does not state a value for the
    // others.
    const CloudSettings::TriggerChange triggers{.idleMinutes = change.idleMinutes,
                                                .scheduleIntervalMinutes = change.scheduleMinutes,
                                                .syncOnExit = change.onExit,
                                                .syncOnIdle = change.onIdle,
                                                .syncOnSchedule = change.onSchedule,
                                                .syncOnStartup = change.onStartup};
    strategyCall(
        [triggers](std::shared_ptr<ZorvelBackupService> svc) -> QCoro::Task<> {
            // Awaited without m_action.step because strategyCall already steps the whole task and
            // this lambda does not touch the page.
            auto update = svc->cloudSettings().updateCloudSyncTriggers(triggers);
            co_await std::move(update);
        },
        {cloudSyncSettingsProvider.id()});
}

void BackupPageNotifier::updateLocalPolicy(const BackupPolicyForm::Change& change)
{
    const sync::LocalAutoBackupPolicyChange policyChange{.backupOnExit = change.onExit,
                                                         .backupOnIdle = change.onIdle,
                                                         .backupOnSchedule = change.onSchedule,
                                                         .backupOnStartup = change.onStartup,
                                                         .idleMinutes = change.idleMinutes,
                                                         .keepCount = change.keepCount,
                                                         .scheduleIntervalMinutes = change.scheduleMinutes};
    strategyCall(
        [policyChange](std::shared_ptr<ZorvelBackupService> svc) -> QCoro::Task<> {
            // The policy is saved whole, so the fields outside the change come from what is stored
            // now. The queue makes this work: if startup is switched on and the keep count is then
            // set to 5, the second call reads a policy that already has startup on. Side by side,
            // the later save could undo the earlier one.
            auto read = svc->cloudSettings().getLocalAutoBackupPolicy();
            const sync::LocalAutoBackupPolicy policy = co_await std::move(read);
            auto save = svc->cloudSettings().saveLocalAutoBackupPolicy(policy.copyWith(policyChange));
            co_await std::move(save);
        },
        {localAutoBackupPolicyProvider.id()});
}

void BackupPageNotifier::saveDeviceName(const QString& name)
{
    // A second save during a running one is ignored, and no deviceNameSaved is sent for it.
    if (m_savingDeviceName)
        return;
    const QString trimmed = name.trimmed();
    // A name of blanks alone is empty once trimmed. It is answered with false before the saving
    // flag is raised, so the form gets its reply and nothing has to be reset.
    if (trimmed.isEmpty()) {
        emit message(QStringLiteral("设备名称不能为空"));
        emit deviceNameSaved(false);
        return;
    }
    if (m_savingDeviceName.set(true))
        emit savingDeviceNameChanged();
    runBeside(
        [this, trimmed]() -> QCoro::Task<> {
            // The failure is caught here and not left to runBeside, because the flag must be
            // lowered and deviceNameSaved sent after a failure too. If the page is gone, the
            // exception skips all of that.
            const std::exception_ptr failure = co_await failureToShow([this, trimmed]() -> QCoro::Task<> {
                auto reading = service();
                const std::shared_ptr<ZorvelBackupService> svc = co_await std::move(reading);
                auto update = svc->cloudSettings().updateSyncDeviceName(trimmed);
                co_await m_action.step(std::move(update));
                if (fw::ProviderContainer* c = container())
                    c->invalidate(cloudSyncSettingsProvider);
                emit message(QStringLiteral("已更新本机标识：") + trimmed);
            });
            const bool saved = !failure;
            if (failure)
                showFailure(failure, false);
            // Lowered before deviceNameSaved goes out, so a handler that saves again straight away
            // is not turned down by the guard at the top.
            if (m_savingDeviceName.set(false))
                emit savingDeviceNameChanged();
            emit deviceNameSaved(saved);
        },
        false);
}

} // namespace zm::backup
