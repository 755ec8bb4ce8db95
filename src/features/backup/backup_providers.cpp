#include "features/backup/backup_providers.h"

#include "features/framework/after_replace.h"
#include "features/framework/live_providers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zm::backup {

namespace {

BackupList listOf(std::vector<BackupFileMetadata> files)
{
    BackupList out;
    out.reserve(qsizetype(files.size()));
    for (BackupFileMetadata& file : files)
        out.push_back(std::move(file));
    return out;
}

// A future provider released once nothing watches it.
template <typename T>
fw::Provider<T> releasedFutureProvider(const QString& id, QCoro::Task<T> (*fn)(fw::Ref))
{
    fw::Provider<T> provider = fw::futureProvider<T>(id, fn);
    auto def = std::make_shared<fw::ProviderDef>(*provider.def);
    def->lifetime = fw::ProviderLifetime::autoDispose;
    return fw::Provider<T>{def};
}

QCoro::Task<std::optional<qint64>> computeLastBackupAtMs(fw::Ref ref)
{
    BackupServicePtr service = co_await ref.watch(zorvelBackupServiceProvider);
    const std::optional<qint64> last = co_await service->archives().getLastBackupAtMs();
    ref.throwIfStale();
    const std::optional<qint64> localAuto = co_await service->archives().getLastLocalAutoBackupAtMs();
    ref.throwIfStale();
    co_return laterBackupTime(last, localAuto);
}

QCoro::Task<BackupList> computeLocalBackups(fw::Ref ref)
{
    co_await ref.watch(externalBackupDirBindingProvider);
    BackupServicePtr service = co_await ref.watch(zorvelBackupServiceProvider);
    std::vector<BackupFileMetadata> files = co_await service->targets().listLocalBackups();
    ref.throwIfStale();
    co_return listOf(std::move(files));
}

QCoro::Task<BackupList> listWebDav(fw::Ref ref)
{
    BackupServicePtr service = co_await ref.watch(zorvelBackupServiceProvider);
    std::vector<BackupFileMetadata> files = co_await service->targets().listWebDavBackups();
    ref.throwIfStale();
    co_return listOf(std::move(files));
}

QCoro::Task<BackupList> listS3(fw::Ref ref)
{
    BackupServicePtr service = co_await ref.watch(zorvelBackupServiceProvider);
    std::vector<BackupFileMetadata> files = co_await service->targets().listS3Backups();
    ref.throwIfStale();
    co_return listOf(std::move(files));
}

QCoro::Task<BackupList> computeWebDavBackups(fw::Ref ref)
{
    const sync::WebDavConfig config = co_await ref.watch(webDavConfigProvider);
    if (!config.isConfigured())
        co_return BackupList();
    BackupList files = co_await listWebDav(ref);
    co_return files;
}

QCoro::Task<BackupList> computeS3Backups(fw::Ref ref)
{
    const sync::S3Config config = co_await ref.watch(s3ConfigProvider);
    if (!config.isConfigured())
        co_return BackupList();
    BackupList files = co_await listS3(ref);
    co_return files;
}

QCoro::Task<BackupList> computeActiveCloudBackups(fw::Ref ref)
{
    const sync::CloudSyncSettings settings = co_await ref.watch(cloudSyncSettingsProvider);
    if (settings.backend() == sync::CloudBackendType::s3) {
        const sync::S3Config config = co_await ref.watch(s3ConfigProvider);
        if (config.isConfigured()) {
            BackupList files = co_await listS3(ref);
            co_return files;
        }
    } else if (settings.backend() == sync::CloudBackendType::webdav) {
        const sync::WebDavConfig config = co_await ref.watch(webDavConfigProvider);
        if (config.isConfigured()) {
            BackupList files = co_await listWebDav(ref);
            co_return files;
        }
    }
    co_return BackupList();
}

// The settings object of the backup service, kept alive by the service.
QCoro::Task<std::shared_ptr<CloudSettings>> followCloudSettings(fw::Ref ref)
{
    BackupServicePtr service = co_await ref.watch(zorvelBackupServiceProvider);
    std::shared_ptr<CloudSettings> settings(service, &service->cloudSettings());
    co_return settings;
}

const fw::Provider<std::shared_ptr<CloudSettings>> cloudSettingsProvider =
    fw::futureProvider<std::shared_ptr<CloudSettings>>(QStringLiteral("backupCloudSettings"), &followCloudSettings);

// The targets object of the backup service, kept alive by the service.
QCoro::Task<std::shared_ptr<BackupTargets>> followBackupTargets(fw::Ref ref)
{
    BackupServicePtr service = co_await ref.watch(zorvelBackupServiceProvider);
    std::shared_ptr<BackupTargets> targets(service, &service->targets());
    co_return targets;
}

const fw::Provider<std::shared_ptr<BackupTargets>> backupTargetsProvider =
    fw::futureProvider<std::shared_ptr<BackupTargets>>(QStringLiteral("backupTargets"), &followBackupTargets);

// The sync engine of the backup service, kept alive by the service.
QCoro::Task<std::shared_ptr<sync::SyncEngine>> followSyncEngine(fw::Ref ref)
{
    BackupServicePtr service = co_await ref.watch(zorvelBackupServiceProvider);
    std::shared_ptr<sync::SyncEngine> engine(service, &service->syncEngine());
    co_return engine;
}

const fw::Provider<std::shared_ptr<sync::SyncEngine>> syncEngineProvider =
    fw::futureProvider<std::shared_ptr<sync::SyncEngine>>(QStringLiteral("backupSyncEngine"), &followSyncEngine);

} // namespace

const fw::Provider<sync::WebDavConfig> webDavConfigProvider =
    fw::liveProvider(backup_state_ids::webDavConfig, cloudSettingsProvider, &CloudSettings::watchWebDavConfig,
                     fw::ProviderLifetime::kept);
const fw::Provider<sync::S3Config> s3ConfigProvider = fw::liveProvider(
    backup_state_ids::s3Config, cloudSettingsProvider, &CloudSettings::watchS3Config, fw::ProviderLifetime::kept);
const fw::Provider<sync::CloudSyncSettings> cloudSyncSettingsProvider =
    fw::liveProvider(backup_state_ids::cloudSyncSettings, cloudSettingsProvider, &CloudSettings::watchCloudSyncSettings,
                     fw::ProviderLifetime::kept);
const fw::Provider<sync::LocalSyncCursor> cloudSyncCursorProvider =
    fw::liveProvider(backup_provider_ids::cloudSyncCursor, syncEngineProvider, &sync::SyncEngine::watchSyncCursor,
                     fw::ProviderLifetime::kept);
const fw::Provider<OptionalDirBinding> externalBackupDirBindingProvider =
    fw::liveProvider(backup_state_ids::externalBackupDirBinding, backupTargetsProvider,
                     &BackupTargets::watchExternalBackupDirBinding, fw::ProviderLifetime::kept);
const fw::Provider<bool> externalBackupNeedsRebindProvider =
    fw::liveProvider(backup_state_ids::externalBackupNeedsRebind, backupTargetsProvider,
                     &BackupTargets::watchExternalBackupNeedsRebind, fw::ProviderLifetime::kept);
const fw::Provider<sync::LocalAutoBackupPolicy> localAutoBackupPolicyProvider =
    fw::liveProvider(backup_state_ids::localAutoBackupPolicy, cloudSettingsProvider,
                     &CloudSettings::watchLocalAutoBackupPolicy, fw::ProviderLifetime::kept);

const fw::Provider<std::optional<qint64>> lastBackupAtMsProvider =
    fw::futureProvider<std::optional<qint64>>(backup_provider_ids::lastBackupAtMs, &computeLastBackupAtMs);
const fw::Provider<BackupList> localBackupsProvider =
    fw::futureProvider<BackupList>(backup_provider_ids::localBackups, &computeLocalBackups);
const fw::Provider<BackupList> webDavBackupsProvider =
    releasedFutureProvider<BackupList>(backup_provider_ids::webDavBackups, &computeWebDavBackups);
const fw::Provider<BackupList> s3BackupsProvider =
    releasedFutureProvider<BackupList>(backup_provider_ids::s3Backups, &computeS3Backups);
const fw::Provider<BackupList> activeCloudBackupsProvider =
    releasedFutureProvider<BackupList>(backup_provider_ids::activeCloudBackups, &computeActiveCloudBackups);

std::optional<qint64> laterBackupTime(std::optional<qint64> lastBackupAtMs, std::optional<qint64> lastLocalAutoAtMs)
{
    if (!lastBackupAtMs)
        return lastLocalAutoAtMs;
    if (!lastLocalAutoAtMs)
        return lastBackupAtMs;
    return std::max(*lastBackupAtMs, *lastLocalAutoAtMs);
}

void invalidateBackupHistoryProviders(fw::ProviderContainer& container)
{
    const QString ids[] = {
        backup_provider_ids::localBackups,
        backup_state_ids::externalBackupDirBinding,
        backup_state_ids::externalBackupNeedsRebind,
        backup_provider_ids::webDavBackups,
        backup_provider_ids::s3Backups,
        backup_provider_ids::activeCloudBackups,
        backup_provider_ids::cloudSyncCursor,
        backup_provider_ids::lastBackupAtMs,
    };
    for (const QString& id : ids)
        container.invalidate(id);
}

void resetSyncBackoffState(fw::ProviderContainer& container)
{
    container.setState(syncBackoffStateProvider, SyncBackoffState{});
}

void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, localBackupsProvider, webDavBackupsProvider, s3BackupsProvider,
                            activeCloudBackupsProvider, cloudSyncCursorProvider, lastBackupAtMsProvider);
}

} // namespace zm::backup
