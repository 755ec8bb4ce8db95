/*
 * Builds the sync conflict dialog's wording from plain values, keeping no state between calls. A
 * summary is first read back from the cursor's JSON, and one test decides whether it holds enough
 * about the cloud's rows; the overwrite question uses that same test before it quotes any numbers.
 * The count and sample lines then format one comparison, with masking decided bill by bill before
 * the text is made.
 */
#include "features/backup/conflict_comparison_text.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::backup {

namespace {

QString localTime(qint64 ms) { return ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(ms)); }

// Whitespace alone counts as missing, but callers return the stored text untrimmed.
bool present(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

} // namespace

QString conflictArchiveName(const std::optional<sync::CloudSyncOutcome>& outcome, const QString& fallbackFileName,
                            const std::optional<sync::LocalSyncCursor>& cursor)
{
    if (outcome && present(outcome->conflictFileName))
        return *outcome->conflictFileName;
    if (!fallbackFileName.trimmed().isEmpty())
        return fallbackFileName;
    if (cursor && present(cursor->lastConflictFileName))
        return *cursor->lastConflictFileName;
    return QStringLiteral("本机冲突快照");
}

std::optional<sync::SyncConflictComparison> storedConflictComparison(const std::optional<sync::LocalSyncCursor>& cursor)
{
    if (!cursor || !present(cursor->lastConflictSummaryJson))
        return std::nullopt;
    try {
        const std::optional<jsontext::Json> parsed = jsontext::tryParse(cursor->lastConflictSummaryJson->trimmed());
        // Valid JSON such as [] or 5 is turned away here, so fromJson is given objects only.
        if (!parsed || !parsed->is_object())
            return std::nullopt;
        return sync::SyncConflictComparison::fromJson(*parsed);
    } catch (const Failure&) {
        return std::nullopt; // an unreadable summary is shown as none
    } catch (const jsontext::Json::exception&) {
        return std::nullopt; // a summary of the wrong shape too
    }
}

bool needsLiveConflictComparison(const std::optional<sync::SyncConflictComparison>& stored)
{
    // 0 accounts with 12 bills asks for a live load; 0 accounts with 0 bills counts as an empty
    // cloud and is enough.
    return !stored || (stored->remoteAssetCount == 0 && stored->remoteRecordCount > 0);
}

QString conflictStatusLine(const std::optional<sync::CloudSyncOutcome>& outcome)
{
    const QString prefix = QStringLiteral("• 云端状态：");
    // An outcome can lack a head, so both are checked before the head is read.
    if (!outcome || !outcome->head)
        return prefix + QStringLiteral("云端新版本");
    const sync::CloudSyncHead& head = *outcome->head;
    return prefix
        + QStringLiteral("设备「%1」于 %2 推送的云端数据（账单 %3 条）")
              .arg(head.deviceName(), localTime(head.updatedAtMs()))
              .arg(head.recordCount());
}

QString localCountsLine(const sync::SyncConflictComparison& c)
{
    QString line = QStringLiteral("账单 %1 笔 · 账户 %2 个 · 便签 %3 条")
                       .arg(c.localRecordCount)
                       .arg(c.localAssetCount)
                       .arg(c.localNoteCount);
    // With 2 bills held only here this adds " · 本机独有 +2 笔"; with 0 the part is left out.
    if (c.localOnlyRecordCount >= 1)
        line += QStringLiteral(" · 本机独有 +%1 笔").arg(c.localOnlyRecordCount);
    return line;
}

QString remoteCountsLine(const sync::SyncConflictComparison& c)
{
    QString line = QStringLiteral("账单 %1 笔").arg(c.remoteRecordCount);
    // Notes depend on the account count too: 0 accounts and 3 notes shows neither.
    if (c.remoteAssetCount >= 1)
        line += QStringLiteral(" · 账户 %1 个 · 便签 %2 条").arg(c.remoteAssetCount).arg(c.remoteNoteCount);
    if (c.remoteOnlyRecordCount >= 1)
        line += QStringLiteral(" · 云端独有 +%1 笔").arg(c.remoteOnlyRecordCount);
    if (c.modifiedRecordCount >= 1)
        line += QStringLiteral(" · 同笔改动 %1 笔").arg(c.modifiedRecordCount);
    return line;
}

QString remoteUpdatedLine(const sync::SyncConflictComparison& c)
{
    if (!c.remoteUpdatedAtMs)
        return QString();
    return QStringLiteral("推送时间：") + localTime(*c.remoteUpdatedAtMs);
}

QString conflictArchiveLine(const QString& archiveName)
{
    return QStringLiteral("• 冲突自动留档：已自动将本机当前数据归档保存为「") + archiveName
        + QStringLiteral("」，同时留存于本机与云端备份列表。");
}

QString overwriteConfirmationText(const std::optional<sync::SyncConflictComparison>& comparison)
{
    QString text = QStringLiteral("覆盖后云端数据将改为本机版本，其他设备下次同步时也会改为本机版本");
    // A comparison of the head alone says nothing reliable about single bills, so the question
    // then stays general.
    if (comparison && !needsLiveConflictComparison(comparison)) {
        if (comparison->remoteOnlyRecordCount >= 1)
            text += QStringLiteral("；只在云端的 %1 笔账单将被移除").arg(comparison->remoteOnlyRecordCount);
        if (comparison->modifiedRecordCount >= 1)
            text += QStringLiteral("；双方都改过的 %1 笔账单以本机为准").arg(comparison->modifiedRecordCount);
    }
    return text + QStringLiteral("。确定以本机覆盖云端吗？");
}

bool shouldMaskSampleBill(const sync::SyncConflictSampleBill& bill, const QSet<qint64>& hiddenAccountIds)
{
    // This must precede the empty-set test, or a flagged bill would show its amount when no
    // account id is hidden.
    if (bill.touchesHiddenAsset)
        return true;
    if (hiddenAccountIds.isEmpty())
        return false;
    // Without account ids the bill cannot be matched, so it is masked rather than risk showing a
    // hidden account's amount.
    if (!bill.hasAssetMeta)
        return true;
    // One match is enough: ids 4, 0 and 7 with 7 hidden gives true, and the 0 is skipped.
    for (const qint64 id : {bill.assetId, bill.fromAssetId, bill.toAssetId}) {
        if (id > 0 && hiddenAccountIds.contains(id))
            return true;
    }
    return false;
}

QString sampleBillLine(const sync::SyncConflictSampleBill& bill, bool masked)
{
    const QString currency = bill.currencyCode.isEmpty() ? QStringLiteral("CNY") : bill.currencyCode;
    // The brackets keep the choice to the amount alone; time, currency and remark stay readable on
    // a masked line.
    const QString amount =
        currency + QLatin1Char(' ') + (masked ? QStringLiteral("***") : ui::formatMinor(BigInt(bill.moneyMinor)));
    const QString remark = bill.remark.trimmed().isEmpty() ? QStringLiteral("无备注") : bill.remark.trimmed();
    return localTime(bill.recordTime) + QStringLiteral(" · ") + amount + QStringLiteral(" · ") + remark;
}

QStringList sampleBillLines(const std::vector<sync::SyncConflictSampleBill>& bills, bool maskAll,
                            const QSet<qint64>& hiddenAccountIds)
{
    QStringList out;
    for (const sync::SyncConflictSampleBill& bill : bills) {
        // Each bill adds one line, so the list's size counts the bills taken; a shorter side
        // simply gives fewer lines.
        if (out.size() == 3)
            break;
        out << sampleBillLine(bill, maskAll || shouldMaskSampleBill(bill, hiddenAccountIds));
    }
    return out;
}

} // namespace zm::backup
