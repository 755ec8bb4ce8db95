/*
 * Turns backup and sync values into the texts and choices the backup screens show, keeping no
 * state between calls. The sync part has one decision point: syncStatusStateOf reduces backend,
 * cursor, backoff and run flags to a single state, and both the card summary and the sidebar line
 * switch on it, so the two agree for the same inputs. The restore part works on failure texts:
 * restoreRefusalMessage rewords a message by its prefix, and restoreRefusalOf applies that to a
 * carried exception.
 */
#include "features/backup/backup_formats.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

#include <algorithm>

namespace zm::backup {

QString formatSize(qint64 bytes)
{
    // Clamped first, so a negative size takes the byte branch as 0 and the tenths below are
    // computed from non-negative numbers.
    const qint64 n = std::max<qint64>(bytes, 0);
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = 1024 * 1024;
    if (n < kib)
        return QStringLiteral("%1 B").arg(n);
    const bool inMib = n >= mib;
    // Multiplying before the integer division keeps one decimal without floating point: 1,536
    // bytes give 15360 / 1024 = 15, split below into 1 and 5 and shown as "1.5 KB". The remainder
    // is cut, so a size never reads larger than it is.
    const qint64 tenths = n * 10 / (inMib ? mib : kib);
    return QStringLiteral("%1.%2 %3").arg(tenths / 10).arg(tenths % 10).arg(inMib ? u"MB" : u"KB");
}

QString formatManifestSummary(const ZorvelManifest& manifest)
{
    QString text = QStringLiteral("共 %1 条 · 账单 %2 · 便签 %3 · 币种 %4")
                       .arg(manifest.totalRows())
                       .arg(manifest.recordCount())
                       .arg(manifest.noteCount())
                       .arg(manifest.currencyCount());
    // A count of zero leaves the whole segment out; the four counts before it are shown even when
    // they are zero.
    if (manifest.effectiveAttachmentCount() >= 1)
        text += QStringLiteral(" · 附件 %1").arg(manifest.effectiveAttachmentCount());
    return text;
}

QString cloudBackendDisplayLabel(sync::CloudBackendType backend)
{
    switch (backend) {
    case sync::CloudBackendType::webdav: return QStringLiteral("WebDAV");
    case sync::CloudBackendType::s3: return QStringLiteral("S3 对象存储");
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumerators.
    case sync::CloudBackendType::none: break;
    }
    return QStringLiteral("不使用云同步");
}

namespace {

// True only when revision, digest and time are all there. This is the guard for the `lastSync`
// lambdas further down, which dereference lastSyncedAtMs without a test of their own; dropping the
// time check here would let them read a missing value.
bool hasSyncedRevision(const sync::LocalSyncCursor& cursor)
{
    return cursor.lastSyncedRevision > 0 && cursor.lastSyncedDataSha256 && !cursor.lastSyncedDataSha256->isEmpty()
        && cursor.lastSyncedAtMs && *cursor.lastSyncedAtMs > 0;
}

// `ms` as local time in `format`.
QString syncTimeText(qint64 ms, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(format);
}

// Whether the scheduler counts failed automatic jobs or waits to retry.
bool automaticRetryCounted(const sync::SyncBackoffState& backoff)
{
    // Either sign is enough: a retry time that is set counts even while consecutiveFailures is 0.
    return backoff.consecutiveFailures > 0 || backoff.nextRetryAtMs;
}

} // namespace

// The order of the tests is the rule, as several conditions can hold at once. With a conflict file
// name stored and a sync running, the result is `conflict`, not `syncing`; moving a test changes
// what both status lines say.
SyncStatusState syncStatusStateOf(sync::CloudBackendType backend, bool targetConfigured,
                                  const sync::LocalSyncCursor& cursor, bool syncing,
                                  const sync::SyncBackoffState& backoff, bool manualRunFailed)
{
    if (backend == sync::CloudBackendType::none)
        return SyncStatusState::off;
    if (!targetConfigured)
        return SyncStatusState::notConfigured;
    // A missing name and one made of blanks both count as no conflict.
    if (!cursor.lastConflictFileName.value_or(QString()).trimmed().isEmpty())
        return SyncStatusState::conflict;
    if (syncing)
        return SyncStatusState::syncing;
    if (backoff.paused)
        return SyncStatusState::paused;
    // Must stay ahead of the synced test: the cursor can still describe an earlier success after a
    // later run failed, and would then report `synced`.
    if (automaticRetryCounted(backoff) || manualRunFailed)
        return SyncStatusState::failed;
    if (hasSyncedRevision(cursor))
        return SyncStatusState::synced;
    return SyncStatusState::waiting;
}

QString buildSyncStatusSummary(const sync::LocalSyncCursor& scopedCursor, bool activeTargetConfigured,
                               sync::CloudBackendType backend, bool syncing, const sync::SyncBackoffState& backoff,
                               bool manualRunFailed)
{
    const QString label = cloudBackendDisplayLabel(backend);
    // Evaluated only when called, since the time may be missing. The `synced` state implies
    // hasSyncedRevision; the `failed` state does not, so its branch asks before calling this.
    const auto lastSync = [&] {
        return ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(*scopedCursor.lastSyncedAtMs).toLocalTime());
    };
    switch (syncStatusStateOf(backend, activeTargetConfigured, scopedCursor, syncing, backoff, manualRunFailed)) {
    case SyncStatusState::off: return QStringLiteral("未启用");
    case SyncStatusState::notConfigured: return label + QStringLiteral(" 待配置");
    case SyncStatusState::conflict: return QStringLiteral("检测到同步冲突 · 待处理");
    case SyncStatusState::syncing: return label + QStringLiteral(" · 同步中…");
    case SyncStatusState::paused: return label + QStringLiteral(" · 同步已暂停（鉴权异常）");
    case SyncStatusState::failed:
        // The brackets around both conditionals are needed because + binds tighter than ?:.
        // Without them the success suffix would join only one of the alternatives.
        return (automaticRetryCounted(backoff) ? QStringLiteral("同步失败 · 等待自动重试")
                                               : QStringLiteral("同步失败 · 可点击「立即同步」重试"))
            + (hasSyncedRevision(scopedCursor) ? QStringLiteral("（上次成功 ") + lastSync() + QStringLiteral("）")
                                               : QString());
    case SyncStatusState::synced: return QStringLiteral("已同步 · ") + lastSync();
    case SyncStatusState::waiting: break;
    }
    return label + QStringLiteral(" 就绪 · 待首次同步");
}

SidebarSyncStatus describeSidebarSyncStatus(sync::CloudBackendType backend, bool targetConfigured,
                                            const sync::LocalSyncCursor& cursor, bool syncing,
                                            const sync::SyncBackoffState& backoff, bool manualRunFailed)
{
    const QString label = cloudBackendDisplayLabel(backend);
    const auto lastSync = [&] { return syncTimeText(*cursor.lastSyncedAtMs, QStringLiteral("MM-dd HH:mm")); };
    // Each result is filled by position: attention flag, icon, cloud active, short label, tooltip.
    // The two flags are both bool, so swapping them would still compile.
    switch (syncStatusStateOf(backend, targetConfigured, cursor, syncing, backoff, manualRunFailed)) {
    case SyncStatusState::off:
        return {false, QStringLiteral("cloud_off_outlined"), false, QStringLiteral("本地离线 · 备份同步"),
                QStringLiteral("纯本地离线存储（点击配置本地自动备份或 WebDAV / S3 云同步）")};
    case SyncStatusState::notConfigured:
        // A chosen backend without a complete target still counts as cloud inactive, with the same
        // icon as no backend at all.
        return {false, QStringLiteral("cloud_off_outlined"), false, label + QStringLiteral(" · 待配置"),
                QStringLiteral("已选择 ") + label + QStringLiteral(" 云同步，尚未完成连接配置（点击前往配置）")};
    case SyncStatusState::conflict:
        // The state guarantees a file name that is not blank here, so the tooltip's brackets are
        // never left without one.
        return {true, QStringLiteral("sync_problem_rounded"), true, QStringLiteral("检测到同步冲突 · 待处理"),
                label + QStringLiteral(" 检测到同步冲突 · 待处理（已归档保护 ")
                    + cursor.lastConflictFileName.value_or(QString()).trimmed() + QStringLiteral("，点击处理）")};
    case SyncStatusState::syncing:
        return {false, QStringLiteral("cloud_sync_outlined"), true, label + QStringLiteral(" · 同步中…"),
                QStringLiteral("正在与 ") + label + QStringLiteral(" 同步（点击查看同步与备份详情）")};
    case SyncStatusState::paused:
        return {true, QStringLiteral("sync_problem_rounded"), true, label + QStringLiteral(" · 同步已暂停"),
                QStringLiteral("云端鉴权异常已暂停后台自动重试（点击检查配置）")};
    case SyncStatusState::failed:
        return {true, QStringLiteral("sync_problem_rounded"), true, label + QStringLiteral(" · 同步失败"),
                label
                    + (automaticRetryCounted(backoff) ? QStringLiteral(" 同步失败，后台将自动重试")
                                                      : QStringLiteral(" 同步失败，可点击「立即同步」重试"))
                    + (hasSyncedRevision(cursor) ? QStringLiteral("（上次成功 ") + lastSync() + QStringLiteral("）")
                                                 : QString())
                    + QStringLiteral("（点击查看同步与备份详情）")};
    case SyncStatusState::synced:
        return {false, QStringLiteral("cloud_done_outlined"), true, label + QStringLiteral(" · ") + lastSync(),
                label + QStringLiteral(" 已同步 · ") + lastSync() + QStringLiteral("（点击管理）")};
    case SyncStatusState::waiting: break;
    }
    return {false, QStringLiteral("cloud_sync_outlined"), true, label + QStringLiteral(" · 待同步"),
            QStringLiteral("已启用 ") + label + QStringLiteral(" 云同步（点击查看同步与备份详情）")};
}

QString formatRestoreDoneMessage(int missingAttachments, const QString& prefix, qint64 rows)
{
    QString text = prefix + QStringLiteral("：共导入 %1 条数据").arg(rows);
    if (missingAttachments >= 1)
        text += QStringLiteral("（有 %1 张远端账单图片离线或缺失未拉回）").arg(missingAttachments);
    return text;
}

QString formatIntervalMinutes(qint64 minutes)
{
    // Hours are used only when nothing is lost: 120 becomes 2 hours, while 150 leaves 30 over and
    // stays in minutes. Zero and negative values stay in minutes too.
    if (minutes < 60 || minutes % 60 != 0)
        return QStringLiteral("%1 分钟").arg(minutes);
    return QStringLiteral("%1 小时").arg(minutes / 60);
}

QList<qint64> optionChoices(QList<qint64> fixed, std::optional<qint64> current)
{
    // Adds a stored value that is not a standard choice, so the page can still mark it: 5, 10, 20
    // with a current 7 become 5, 7, 10, 20. `fixed` is a copy, so the caller's list keeps its
    // order.
    if (current && !fixed.contains(*current))
        fixed.append(*current);
    std::sort(fixed.begin(), fixed.end());
    return fixed;
}

// Zero and negative values read as 10, while 1 is kept as the smallest real count.
qint64 shownCloudKeepCount(qint64 stored) { return stored < 1 ? 10 : stored; }

QString restoreRefusalMessage(const QString& message)
{
    // These texts have to match the codec's wording exactly. A message whose wording differs is
    // not recognised and passes through unchanged.
    static const QString kNotAZip = QStringLiteral("备份文件不是有效的 ZIP 压缩包");
    // The archive codec's own texts for a damaged structure.
    static const QStringList kStructural{
        QStringLiteral("未找到有效的 ZIP 结尾目录记录（EOCD）"),
        QStringLiteral("ZIP 文件意外截断"),
        QStringLiteral("ZIP 中央目录元数据越界"),
        QStringLiteral("ZIP 中央目录条目截断"),
        QStringLiteral("ZIP 中央目录签名损坏"),
        QStringLiteral("ZIP 中央目录边界损坏"),
        QStringLiteral("ZIP 压缩数据区越界"),
        QStringLiteral("ZIP 本地文件头偏移越界"),
        QStringLiteral("ZIP 本地文件头签名损坏"),
    };
    for (const QString& text : kStructural) {
        // Compares the start only, so a message with further detail after the known text still
        // matches, and the full message is kept in the brackets. The result starts with none of
        // the listed texts, so a second pass does not wrap it again.
        if (message.startsWith(text))
            return kNotAZip + QStringLiteral("（") + message + QStringLiteral("）");
    }
    return message;
}

std::exception_ptr restoreRefusalOf(std::exception_ptr error)
{
    // Other failure codes are left alone even if their text looks like a ZIP error.
    if (const std::optional<Failure> f = errorAs<Failure>(error); f && f->code() == FailureCode::corruptData) {
        const QString shown = restoreRefusalMessage(f->message());
        // A new exception is built only when the text changed; otherwise the original exception
        // object goes on with everything it carries.
        if (shown != f->message())
            return std::make_exception_ptr(Failure(FailureCode::corruptData, shown));
    }
    return error;
}

} // namespace zm::backup
