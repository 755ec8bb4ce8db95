// The texts of the sync conflict dialog, as pure functions of the outcome,
// the cursor and the comparison: which archive it names, whether the stored
// comparison is enough or a live one is loaded, the two count lines, and the
// sample bill lines with their masking.
#pragma once

#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/conflict_comparison.h"
#include "domain/sync/sync_cursor.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::backup {

// The archive the dialog names: the outcome's, else the fallback, else the
// cursor's conflict file, else "本机冲突快照" (blank names count as none).
QString conflictArchiveName(const std::optional<sync::CloudSyncOutcome>& outcome, const QString& fallbackFileName,
                            const std::optional<sync::LocalSyncCursor>& cursor);
// The comparison kept in the cursor; none when there is none or its text is
// no JSON object or fails to parse.
std::optional<sync::SyncConflictComparison>
storedConflictComparison(const std::optional<sync::LocalSyncCursor>& cursor);
// Whether a live comparison is loaded: none stored, or a stored one of the
// head alone (no remote accounts but remote bills).
bool needsLiveConflictComparison(const std::optional<sync::SyncConflictComparison>& stored);

// "• 云端状态：" and the head's device, time and bill count, or "云端新版本".
QString conflictStatusLine(const std::optional<sync::CloudSyncOutcome>& outcome);
// "账单 n 笔 · 账户 n 个 · 便签 n 条" with " · 本机独有 +n 笔" from 1.
QString localCountsLine(const sync::SyncConflictComparison& c);
// "账单 n 笔", the accounts and notes only with remote accounts, then the
// remote-only and modified parts from 1.
QString remoteCountsLine(const sync::SyncConflictComparison& c);
// "推送时间：yyyy-MM-dd HH:mm", or empty without a remote time.
QString remoteUpdatedLine(const sync::SyncConflictComparison& c);
// "• 冲突自动留档：…「name」…".
QString conflictArchiveLine(const QString& archiveName);
// The question asked before "以本机覆盖云端" replaces the cloud: what the other
// devices lose, with the bills only the cloud holds and the bills both sides
// changed counted when the comparison knows the cloud's rows (not one of the
// head alone).
QString overwriteConfirmationText(const std::optional<sync::SyncConflictComparison>& comparison);

// Whether a sample's amount is masked when amounts are not all hidden: a
// bill on a hidden account always; with no hidden account never; a bill
// without account ids once any account is hidden; otherwise when one of its
// account ids above 0 is hidden.
bool shouldMaskSampleBill(const sync::SyncConflictSampleBill& bill, const QSet<qint64>& hiddenAccountIds);
// "yyyy-MM-dd HH:mm · CNY 12.34 · 午餐" ("CNY ***" when masked, "无备注" for a
// blank remark), in local time.
QString sampleBillLine(const sync::SyncConflictSampleBill& bill, bool masked);
// The first three lines of a side; `maskAll` masks every amount.
QStringList sampleBillLines(const std::vector<sync::SyncConflictSampleBill>& bills, bool maskAll,
                            const QSet<qint64>& hiddenAccountIds);

} // namespace zm::backup
