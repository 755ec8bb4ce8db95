// FixedDepositService: the only writer of fixed deposits. A deposit is one
// element of its host account's fixed_deposit_info list and brings at most
// three ledger records (the principal's transfer or balance adjustment, the
// interest at maturity). Create, update, remark and delete are idempotent
// commands; the list, the records and the balances they touch change in one
// transaction or not at all. The maturity settlement is no command: it runs
// under the database's own settlement lock, one transaction per run, and may
// run any number of times.
//
// One static `…Command` per operation builds the command value; callers
// holding a connection run it with runCommandIn, the awaited methods run it
// on the writer. Refusals are Failure(validation) with the messages below; a
// list that does not decode fails with corruptData "定期存款数据格式损坏".
//
// The principal is booked as a transfer from a source account, a type-4
// adjustment, a bare balance change (ledger::moveUnrecordedBalance) or not at
// all; a delete removes the live records through the ledger's door
// (removeRecords), and a remark edit of a deposit rewrites its records'
// remarks through the edit door (editRecords). A create reads its host in one
// narrow read and appends its element to the list text: the database's
// DepositListMemo (depositListMemo) remembers the last text a create wrote
// per host, so a create that finds it extends it as bytes
// (appendToEncodedFixedDepositList, byte-equal to encoding the longer list);
// any other text is decoded and written whole, so a broken list still fails.
// The settlement (settleDueDepositsIn, under depositSettleLock) books one
// interest record per due deposit, dated at maturity, and with the
// DepositDueMemo decodes only hosts whose text it does not know or whose
// earliest maturity has come.
#pragma once

#include "data/command/command.h"
#include "data/db/database.h"
#include "data/db/exclusive_lock.h"
#include "domain/deposit/fixed_deposit.h"

#include <QByteArray>
#include <QHash>

#include <QCoro/QCoroTask>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zm::deposit {

inline const char* const kDepositCreateCommand = "deposit-create-v1";
inline const char* const kDepositUpdateCommand = "deposit-update-v1";
inline const char* const kDepositUpdateRemarkCommand = "deposit-update-remark-v1";
inline const char* const kDepositDeleteCommand = "deposit-delete-v1";

inline const QString kDepositMissingMessage = QStringLiteral("定期存款条目不存在");
inline const QString kDepositSettledRemarkOnlyMessage = QStringLiteral("已结束的定期存款仅支持修改备注");
inline const QString kDepositHostHiddenMessage = QStringLiteral("隐藏或已归档账户不支持此操作");

// The first-in, first-out lock of the maturity settlement: one per database
// object, living as long as it.
db::ExclusiveLock& depositSettleLock(db::AppDatabase& database);

// What earlier settlement runs learnt of the host lists: per host, the
// list's stored text (UTF-8) and the earliest maturity among its deposits
// still waiting for interest (none when none waits). A run that finds the
// same text and that maturity still ahead knows nothing in the list is due
// without decoding it. Keyed by content, so a list changed by any writer is
// simply decoded again. Thread-safe.
class DepositDueMemo {
public:
    // The remembered earliest maturity of the host's list when its text is
    // `text`: none when not known; an empty inner value when no deposit waits.
    std::optional<std::optional<qint64>> firstDueOf(qint64 hostId, QByteArrayView text) const;
    void remember(qint64 hostId, QByteArray text, std::optional<qint64> firstDue);

private:
    struct Entry {
        QByteArray text;
        std::optional<qint64> firstDue;
    };
    mutable std::mutex m_mutex;
    QHash<qint64, Entry> m_entries;
};

// The memo of the settlement runs on one database object, living as long as it.
std::shared_ptr<DepositDueMemo> depositDueMemo(db::AppDatabase& database);

// The host lists that creates wrote: per host, a list text (UTF-8) as the
// list codec writes it and its number of deposits. A create that finds the same text in
// the column appends its deposit to the text without decoding the list (see
// appendToEncodedFixedDepositList). Keyed by content: a list changed by any
// other writer is decoded again. Thread-safe.
class DepositListMemo {
public:
    // The number of deposits of the host's list when its text is `text`
    // and known as the codec's own; none otherwise.
    std::optional<qsizetype> countOf(qint64 hostId, QByteArrayView text) const;
    void remember(qint64 hostId, QByteArray text, qsizetype count);

private:
    struct Entry {
        QByteArray text;
        qsizetype count = 0;
    };
    mutable std::mutex m_mutex;
    QHash<qint64, Entry> m_entries;
};

// The list memo of the creates on one database object, living as long as it.
std::shared_ptr<DepositListMemo> depositListMemo(db::AppDatabase& database);

// A due deposit the settlement could not book, with the reason (the
// failure's message). It stays active and is tried again by the next run.
struct DepositSettleFailure {
    qint64 hostId = -1;
    QString hostName;
    qint64 index = -1; // in the host's list
    QString message;
    bool operator==(const DepositSettleFailure&) const = default;
};

// What one settlement run did.
struct DepositSettlement {
    int settled = 0;
    std::vector<DepositSettleFailure> failed; // in settlement order
};

// The notice about the deposits a run could not settle, naming the first:
// "定期存款未能到期结算（<account> 第 n 笔）：<reason>", with "等 k 笔" after
// the parenthesis when k > 1 failed; the empty text when none failed.
QString depositSettleFailureNotice(const DepositSettlement& settlement);

class FixedDepositService {
public:
    explicit FixedDepositService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // ---- commands ----

    // "deposit-create-v1" + the draft's 14 values. Checks in order: principal
    // ("定存本金须大于 0", "金额超出可存储范围", "金额不能超过 88888888888.00"),
    // rate ("年化利率不能为负数", "年化利率不能超过 1000%"), unit ("存期单位无
    // 效"), count ("存期须至少为 1", "存期不能超过 150 年"), remark ("备注过长",
    // "备注包含无效字符"), host ("账户不存在", "信用账户与借贷账户不支持定期存
    // 款", "隐藏或已归档账户不支持此操作"), book ("账本不存在", "定存账户未绑定
    // 到指定账本"), deposit date ("存入日期须在 2000-01-01 至 2100-12-31 之
    // 间"), maturity ("到期日期须在 2000-01-01 至 2150-12-31 之间"), income
    // ("预期收益不能为负数", "预期收益不能超过 88888888888.00"), then the
    // conversions and the source account. Result: the new index as decimal text. The host is
    // read once; with a memo, a list it knows is extended as text.
    static Command createDepositCommand(const FixedDepositDraft& draft,
                                        std::shared_ptr<DepositListMemo> memo = nullptr);
    // "deposit-update-v1", host, index, then the draft's values. An active
    // deposit is rebuilt from the draft with new records and appended at the
    // end of the draft host's list; a settled one takes only a new remark
    // ("已结束的定期存款仅支持修改备注" otherwise). Result: the index after it.
    static Command updateDepositCommand(qint64 hostAssetId, const FixedDepositDraft& draft, qint64 index);
    // "deposit-update-remark-v1", host, index, remark (stored untrimmed); the
    // deposit's live records take the remark too. Result: "host:index".
    static Command updateDepositRemarkCommand(qint64 hostAssetId, qint64 index, const QString& remark);
    // "deposit-delete-v1", host, index: reverses and deletes the live records
    // (a transfer with its fee record), undoes a recordless principal and
    // removes the element. Hidden and settled hosts are allowed. Result:
    // "host:index".
    static Command deleteDepositCommand(qint64 hostAssetId, qint64 index);

    // The settlement's body inside the caller's transaction: one interest
    // record per due deposit of the active eligible hosts (only `assetId`
    // when given), dated at its maturity. Each deposit is booked (record and
    // balance) in a savepoint of its own: one that cannot be booked (its
    // income beyond what a record or the balance can hold) is rolled back
    // alone, stays active and is listed with its reason, and the others
    // settle. Fails (and the caller rolls back) with a host list that does
    // not decode, "账本不存在" or "账户不存在". With a memo, a host list it
    // knows to hold nothing due is not decoded.
    static DepositSettlement settleDueDepositsIn(db::Connection& c, qint64 nowMs, std::optional<qint64> assetId,
                                                 DepositDueMemo* memo = nullptr);

    // ---- awaited forms ----

    QCoro::Task<qint64> createDeposit(QString commandId, FixedDepositDraft draft);
    QCoro::Task<qint64> updateDeposit(qint64 hostAssetId, QString commandId, FixedDepositDraft draft, qint64 index);
    QCoro::Task<> updateDepositRemark(qint64 hostAssetId, QString commandId, qint64 index, QString remark);
    QCoro::Task<> deleteDeposit(qint64 hostAssetId, QString commandId, qint64 index);
    // Runs the settlement under the database's settlement lock in one write
    // unit. Returns what the body returns; fails as the body.
    QCoro::Task<DepositSettlement> settleDueDeposits(std::optional<qint64> assetId = std::nullopt);

    const std::shared_ptr<db::AppDatabase>& database() const { return m_db; }

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::deposit
