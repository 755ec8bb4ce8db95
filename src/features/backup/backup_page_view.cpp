#include "features/backup/backup_page_view.h"

#include "core/failure.h"
#include "domain/backup/backup_names.h"
#include "features/backup/backup_formats.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::backup {

using sync::CloudBackendType;

namespace {

QString localTimeText(qint64 ms) { return ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime()); }

// The progress banner: the action's label, else what a sync or anything
// else is doing; the bar determinate once the total is known.
void fillProgress(const BackupPageInput& in, BackupPageView& v)
{
    const BackupPageActionState& p = in.page;
    if (p.busyLabel)
        v.busyText = *p.busyLabel;
    else
        v.busyText = v.syncRunning ? QStringLiteral("正在执行多端云同步…") : QStringLiteral("正在处理…");
    v.progressDeterminate = p.progressTotal >= 1;
    v.progressFraction =
        v.progressDeterminate ? std::clamp(double(p.progressSent) / double(p.progressTotal), 0.0, 1.0) : 0.0;
    if (p.progressTotal > 0)
        v.progressText = formatSize(p.progressSent) + QStringLiteral(" / ") + formatSize(p.progressTotal);
}

QString backoffTextOf(const sync::SyncBackoffState& b)
{
    if (b.paused)
        return QStringLiteral("云端鉴权异常已暂停后台自动重试：")
            + (b.lastError && !b.lastError->isEmpty() ? *b.lastError : QStringLiteral("请检查密钥或账号密码"))
            + QStringLiteral("。修复配置或点击「立即同步」后恢复。");
    QString text = QStringLiteral("云端繁忙或网络波动，后台自动同步退避等待中");
    if (b.nextRetryAtMs)
        text += QStringLiteral("（下次重试 ") + localTimeText(*b.nextRetryAtMs) + QStringLiteral("）");
    return text + QStringLiteral("。可随时点击「立即同步」手动重试。");
}

QString targetDescription(CloudBackendType backend, const sync::WebDavConfig& webDav, const sync::S3Config& s3)
{
    if (backend == CloudBackendType::webdav && webDav.isConfigured())
        return webDav.serverUrl + QStringLiteral(" · 目录 ") + webDav.remoteDirectory + QStringLiteral(" · 保留最近 ")
            + QString::number(webDav.keepCount) + QStringLiteral(" 份");
    if (backend == CloudBackendType::s3 && s3.isConfigured())
        return s3.endpoint + QStringLiteral(" · Bucket ") + s3.bucket + QStringLiteral("/") + s3.normalizedPrefix()
            + QStringLiteral(" · 保留最近 ") + QString::number(s3.keepCount) + QStringLiteral(" 份");
    return {};
}

BackupListView listView(const Loaded<QList<BackupFileMetadata>>& list, bool cloud)
{
    BackupListView v;
    if (list.error) {
        v.state = BackupListState::failed;
        v.message = failureMessageOf(list.error);
        return v;
    }
    if (!list.value)
        return v;
    const QList<BackupFileMetadata>& all = *list.value;
    v.totalCount = int(all.size());
    if (all.empty()) {
        v.state = BackupListState::empty;
        v.message = cloud ? QStringLiteral("远端目录暂无备份文件") : QStringLiteral("暂无应用内本地备份");
        return v;
    }
    v.state = BackupListState::rows;
    for (qsizetype i = 0; i < all.size() && i < 3; ++i) {
        const BackupFileMetadata& m = all.at(i);
        BackupRowView row;
        row.fileName = m.fileName;
        row.sizeBytes = m.sizeBytes;
        row.conflictBadge = isConflictBackupFileName(m.fileName);
        row.subtitle = localTimeText(m.modifiedAtMs) + QStringLiteral(" · ") + formatSize(m.sizeBytes);
        if (cloud && row.conflictBadge)
            row.subtitle += QStringLiteral(" · 冲突保护快照");
        if (cloud && m.syncArchive)
            row.subtitle += kSyncArchiveLabel;
        if (!cloud && m.manifest)
            row.manifestLine = formatManifestSummary(*m.manifest);
        v.rows.push_back(std::move(row));
    }
    v.viewAllLabel = QStringLiteral("查看全部（共 %1 份）/ 批量管理").arg(v.totalCount);
    return v;
}

void fillFolderRow(const BackupPageInput& in, BackupPageView& v)
{
    const std::optional<files::ExternalBackupDirBinding> binding = in.binding.value.value_or(std::nullopt);
    if (in.needsRebind.value.value_or(false)) {
        v.folderState = ExternalFolderState::needsRebind;
        v.folderText = QStringLiteral("外部目录不可访问")
            + (binding ? QStringLiteral("（") + binding->displayPath + QStringLiteral("）") : QString())
            + QStringLiteral("，近期备份已暂存应用沙盒");
    } else if (!binding) {
        v.folderState = ExternalFolderState::unbound;
        v.folderText = QStringLiteral("未绑定外部目录（默认保存在应用沙盒）");
    } else {
        v.folderState = ExternalFolderState::bound;
        v.folderText = QStringLiteral("外部安全目录：") + binding->displayPath;
        v.folderOpenVisible = in.desktopLayout && in.fileAccess.canOpenFolder;
    }
    v.folderPickEnabled = !v.busy && in.fileAccess.canPickFolder;
}

} // namespace

sync::CloudSyncSettings defaultBackupPageSettings(bool webDavConfigured)
{
    sync::CloudSyncSettings settings(QStringLiteral("pending"), QStringLiteral("Brisaleth本机"));
    sync::CloudSyncSettingsChange change;
    change.backend = webDavConfigured ? CloudBackendType::webdav : CloudBackendType::none;
    return settings.copyWith(change);
}

BackupPageView buildBackupPageView(const BackupPageInput& in)
{
    BackupPageView v;
    const sync::WebDavConfig webDav = in.webDav.value.value_or(sync::WebDavConfig::unconfigured());
    const sync::S3Config s3 = in.s3.value.value_or(sync::S3Config::unconfigured());
    const sync::LocalSyncCursor cursor = in.cursor.value.value_or(sync::LocalSyncCursor::initial());
    const sync::CloudSyncSettings settings =
        in.settings.value.value_or(defaultBackupPageSettings(webDav.isConfigured()));

    v.syncRunning = in.syncRunning.value.value_or(false);
    v.busy = in.page.busy || v.syncRunning;
    v.backend = settings.backend();
    v.targetConfigured = (v.backend == CloudBackendType::s3 && s3.isConfigured())
        || (v.backend == CloudBackendType::webdav && webDav.isConfigured());
    if (v.targetConfigured)
        v.activeFingerprint =
            v.backend == CloudBackendType::webdav ? webDav.targetFingerprint() : s3.targetFingerprint();
    const sync::LocalSyncCursor scoped =
        v.activeFingerprint.isEmpty() ? sync::LocalSyncCursor::initial() : cursor.scopedToTarget(v.activeFingerprint);
    const bool includeAttachments =
        v.backend == CloudBackendType::s3 ? s3.includeAttachments : webDav.includeAttachments;

    if (!v.activeFingerprint.isEmpty() && in.page.pendingConflictFingerprint
        && *in.page.pendingConflictFingerprint == v.activeFingerprint)
        v.visibleConflictOutcome = in.page.pendingConflictOutcome;
    if (v.visibleConflictOutcome && v.visibleConflictOutcome->conflictFileName)
        v.conflictFile = *v.visibleConflictOutcome->conflictFileName;
    else
        v.conflictFile = scoped.lastConflictFileName.value_or(QString());
    v.conflictPending = v.targetConfigured && (!v.conflictFile.isEmpty() || v.visibleConflictOutcome.has_value());

    fillProgress(in, v);

    switch (v.backend) {
    case CloudBackendType::s3: v.channelLabel = QStringLiteral("云同步：S3"); break;
    case CloudBackendType::webdav: v.channelLabel = QStringLiteral("云同步：WebDAV"); break;
    case CloudBackendType::none: v.channelLabel = QStringLiteral("云同步：未启用"); break;
    }
    v.channelTinted = v.targetConfigured;
    v.attachmentsLabel = includeAttachments ? QStringLiteral("含图片") : QStringLiteral("纯数据");
    if (in.lastBackupAtMs.value)
        v.lastBackupLine = *in.lastBackupAtMs.value
            ? QStringLiteral("上次备份：") + localTimeText(**in.lastBackupAtMs.value)
            : QStringLiteral("尚未执行过备份");
    else
        v.lastBackupLine = QStringLiteral("正在读取备份状态…");

    v.syncSummary =
        buildSyncStatusSummary(scoped, v.targetConfigured, v.backend, v.syncRunning, in.backoff, in.manualRunFailed);
    v.configureLabel = v.backend == CloudBackendType::none
        ? QStringLiteral("开启并配置云同步")
        : QStringLiteral("前往配置 ") + cloudBackendDisplayLabel(v.backend);
    v.backoffVisible = v.targetConfigured && (in.backoff.paused || in.backoff.nextRetryAtMs.has_value());
    if (v.backoffVisible) {
        v.backoffPaused = in.backoff.paused;
        v.backoffText = backoffTextOf(in.backoff);
    }
    if (v.conflictPending)
        v.conflictText = QStringLiteral("检测到同步冲突，本机快照已保护存为 ") + v.conflictFile;

    fillFolderRow(in, v);
    v.exportEnabled = !v.busy && in.fileAccess.canExport;
    v.shareVisible = !in.desktopLayout || in.fileAccess.canShare;
    v.shareEnabled = !v.busy && in.fileAccess.canShare;
    v.local = listView(in.localBackups, false);

    v.cloudCardVisible = v.backend != CloudBackendType::none;
    if (v.cloudCardVisible) {
        v.cloudPill = v.targetConfigured ? QStringLiteral("已配置") : QStringLiteral("未配置");
        v.cloudDescription = targetDescription(v.backend, webDav, s3);
        if (!v.targetConfigured)
            v.cloudHint =
                (v.backend == CloudBackendType::webdav ? QStringLiteral("WebDAV") : QStringLiteral("S3 对象存储"))
                + QStringLiteral("尚未完成配置，请在「同步与备份策略」中完成连接配置。");
        else
            v.cloud = listView(in.cloudBackups, true);
    }
    return v;
}

} // namespace zm::backup
