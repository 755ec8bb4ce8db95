/*
 * Builds the status summary and the visibility of the quick entries from the backup state. The two
 * coroutines gather the inputs through providers and hand them to plain functions that make the
 * decisions. Both first ask the container whether the state exists, and return a default result
 * without watching anything when it doesn't. An input that fails to load arrives as an empty
 * optional, for which the builders choose a fallback. The remaining functions turn a sync outcome,
 * a running sync or a drag into what the sheet and card need.
 */
#include "features/backup/quick_sync.h"

#include "core/dropped.h"
#include "features/backup/backup_formats.h"
#include "features/backup/backup_page_view.h"
#include "features/backup/backup_providers.h"
#include "features/framework/app_providers.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::backup {

namespace {

const QString kQuickBeforeDatabase = QStringLiteral("单设备快照接力 · 一键同步与本地备份");
const QString kQuickNoBackupYet = QStringLiteral("单设备快照接力 · 点击配置云同步或一键备份");
// Shared by the summary and the result message of a sync, so a conflict reads the same in both.
const QString kQuickConflictPending = QStringLiteral("检测到同步冲突 · 待处理");
const QString kQuickSyncRunning = QStringLiteral("正在执行多端云同步…");

QString quickTimeText(qint64 ms) { return ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime()); }

// The value of `p`, or none when it failed; a stale or ended computation
// still ends the caller.
template <typename T>
QCoro::Task<std::optional<T>> watchQuickInput(fw::Ref& ref, const fw::Provider<T>& p)
{
    std::optional<T> out;
    try {
        out.emplace(co_await ref.watch(p));
    } catch (const fw::StaleComputation&) {
        throw;
    } catch (const fw::ContainerDisposed&) {
        throw;
    } catch (const Failure&) {
        // An input that cannot be read leaves the preview without it.
        countDropped(DropReason::displayFallback);
    }
    co_return out;
}

QCoro::Task<MobileSyncQuickPreview> computePreview(fw::Ref ref)
{
    QuickSyncPreviewInput input;
    input.databaseCreated = ref.container() && ref.container()->exists(databaseProvider.id());
    if (!input.databaseCreated)
        co_return buildMobileSyncQuickPreview(input);
    input.webDav = co_await watchQuickInput(ref, webDavConfigProvider);
    input.s3 = co_await watchQuickInput(ref, s3ConfigProvider);
    input.settings = co_await watchQuickInput(ref, cloudSyncSettingsProvider);
    input.cursor = co_await watchQuickInput(ref, cloudSyncCursorProvider);
    // The first pass runs without the backup time, which the builder ignores once a backend is
    // usable, so a ready result can be returned as it is. Otherwise the time is watched and the
    // builder runs again; a ready cloud thus never depends on that provider.
    const MobileSyncQuickPreview cloud = buildMobileSyncQuickPreview(input);
    if (cloud.cloudReady)
        co_return cloud;
    // Only the local summary needs the time of the last backup.
    const std::optional<std::optional<qint64>> last = co_await watchQuickInput(ref, lastBackupAtMsProvider);
    // The outer optional is empty when the read failed, the inner one when there is no time. Both
    // collapse to none here and give the same text.
    input.lastBackupAtMs = last ? *last : std::nullopt;
    co_return buildMobileSyncQuickPreview(input);
}

QCoro::Task<QuickSyncEntryVisibility> computeVisibility(fw::Ref ref)
{
    fw::ProviderContainer* c = ref.container();
    // Either state is enough here, whereas computePreview asks for the database alone. A null
    // container counts as not created.
    const bool created = c && (c->exists(databaseProvider.id()) || c->exists(backup_state_ids::cloudSyncSettings));
    if (!created)
        co_return quickSyncEntryVisibilityOf(false, std::nullopt);
    const std::optional<sync::CloudSyncSettings> settings = co_await watchQuickInput(ref, cloudSyncSettingsProvider);
    co_return quickSyncEntryVisibilityOf(true, settings);
}

} // namespace

MobileSyncQuickPreview buildMobileSyncQuickPreview(const QuickSyncPreviewInput& input)
{
    MobileSyncQuickPreview out;
    if (!input.databaseCreated) {
        out.statusText = kQuickBeforeDatabase;
        return out;
    }
    const sync::WebDavConfig webDav = input.webDav.value_or(sync::WebDavConfig::unconfigured());
    const sync::S3Config s3 = input.s3.value_or(sync::S3Config::unconfigured());
    // The fallback settings depend on whether WebDAV is configured, so `webDav` has to be resolved
    // before this line.
    const sync::CloudSyncSettings settings = input.settings.value_or(defaultBackupPageSettings(webDav.isConfigured()));
    const sync::CloudBackendType backend = settings.backend();

    QString fingerprint;
    bool usable = false;
    // Only the selected backend counts: with S3 selected and only WebDAV configured, `usable`
    // stays false and the local backup summary is shown.
    if (backend == sync::CloudBackendType::s3 && s3.isConfigured()) {
        usable = true;
        fingerprint = s3.targetFingerprint();
    } else if (backend == sync::CloudBackendType::webdav && webDav.isConfigured()) {
        usable = true;
        fingerprint = webDav.targetFingerprint();
    }

    if (!usable) {
        out.statusText = input.lastBackupAtMs ? QStringLiteral("上次备份 ") + quickTimeText(*input.lastBackupAtMs)
                                              : kQuickNoBackupYet;
        return out;
    }

    out.cloudReady = true;
    sync::LocalSyncCursor cursor = input.cursor.value_or(sync::LocalSyncCursor::initial());
    // Scoping comes before the checks below, so that they judge the sync state of the target
    // configured now. Without a fingerprint the cursor is used as it stands.
    if (!fingerprint.isEmpty())
        cursor = cursor.scopedToTarget(fingerprint);
    const QString label = cloudBackendDisplayLabel(backend);
    const QString ready = label + QStringLiteral(" 已就绪 · 换设备前请先同步");
    // Tested first so that a conflict outranks a recorded sync: revision 5 with digest, time and a
    // conflict file name still reports the conflict. A name of blanks counts as none.
    if (cursor.lastConflictFileName && !cursor.lastConflictFileName->trimmed().isEmpty()) {
        out.needsAttention = true;
        out.statusText = kQuickConflictPending;
    } else if (cursor.lastSyncedRevision < 1) {
        out.statusText = ready;
    } else if (cursor.lastSyncedDataSha256 && !cursor.lastSyncedDataSha256->isEmpty() && cursor.lastSyncedAtMs) {
        // The condition also guards the dereference of the time. Revision 3 with a digest but no
        // time falls through to the ready text.
        out.statusText = label + QStringLiteral(" · 已同步 · ") + quickTimeText(*cursor.lastSyncedAtMs);
    } else {
        out.statusText = ready;
    }
    return out;
}

QuickSyncEntryVisibility quickSyncEntryVisibilityOf(bool created,
                                                    const std::optional<sync::CloudSyncSettings>& settings)
{
    if (!created || !settings)
        return {};
    // Filled by position, home first and then me; since both are bool, a swapped order would still
    // compile.
    return {settings->showHomeQuickEntry(), settings->showMeQuickEntry()};
}

QString quickSyncResultMessage(const sync::CloudSyncOutcome& outcome)
{
    switch (outcome.status) {
    case sync::CloudSyncStatus::alreadyUpToDate: return QStringLiteral("多端数据已是最新");
    case sync::CloudSyncStatus::pushed:
        return outcome.merged ? QStringLiteral("已智能合并双端账单并同步") : QStringLiteral("已推送最新数据至云端");
    case sync::CloudSyncStatus::pulled:
        return outcome.overwrittenByDevice ? sync::overwrittenPullMessage(*outcome.overwrittenByDevice)
                                           : QStringLiteral("已从云端同步最新数据");
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumerators. With no default label, compilers can warn when a new status is not handled.
    case sync::CloudSyncStatus::conflict: break;
    }
    return kQuickConflictPending;
}

QString quickCardStatusText(const MobileSyncQuickPreview& preview, bool syncRunning)
{
    return syncRunning ? kQuickSyncRunning : preview.statusText;
}

// The comparison is strict: 280.0 keeps the sheet open and 280.5 closes it when idle. An upward
// drag has a negative velocity and doesn't close it.
bool quickSheetFlingCloses(double velocity, bool busy) { return !busy && velocity > 280.0; }

const fw::Provider<MobileSyncQuickPreview> mobileSyncQuickPreviewProvider =
    fw::futureProvider<MobileSyncQuickPreview>(QStringLiteral("mobileSyncQuickPreview"), &computePreview);
const fw::Provider<QuickSyncEntryVisibility> quickSyncEntryVisibilityProvider =
    fw::futureProvider<QuickSyncEntryVisibility>(QStringLiteral("quickSyncEntryVisibility"), &computeVisibility);

} // namespace zm::backup
