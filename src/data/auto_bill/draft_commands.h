#pragma once

// DraftCommands: the job of AutoBillService that writes the pending-draft
// inbox: save, confirm (one or a batch), delete, clear, and the undo of a
// booked record. Every command is idempotent under the caller's id; records
// go through the ledger's own commands run inside the same transaction
// under ids derived from the caller's ("draft-rec:", "draft-batch:",
// "undo-rec:"), so a replayed outer command never books or deletes twice.

#include "core/money.h"
#include "data/command/command.h"
#include "domain/auto_bill/auto_map_rules.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::auto_bill {

class AutoBillService;

// Named overrides of a draft's confirmation; unset members keep the draft's
// value. An `assetId` or `toAssetId` of -1 books without that account.
struct ConfirmDraftOverrides {
    std::optional<qint64> bookId;
    std::optional<int> recordType;
    std::optional<Money> money;
    std::optional<Money> discount;
    bool clearDiscount = false;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    std::optional<QString> remark;
    bool learnRule = false;
    std::optional<QString> ruleKeyword;
};

class DraftCommands {
public:
    // Works in the frame of `service`, which owns it and outlives it.
    explicit DraftCommands(AutoBillService& service) : m_service(service) {}
    DraftCommands(const DraftCommands&) = delete;
    DraftCommands& operator=(const DraftCommands&) = delete;

    // Stores `draft` as a new pending draft (no id) or replaces the draft
    // column of the pending draft with its id; the journal keeps the row id
    // as text. Fails with validation "待确认账单金额须大于 0 且不能超过
    // 88888888888.00", "优惠金额无效", "优惠金额不能大于待确认账单金额" and
    // conflict "该待确认账单不存在或已处理".
    static Command saveDraftCommand(const AutoBillDraft& draft);
    // saveDraftCommand run under `commandId`; returns the draft id.
    QCoro::Task<qint64> saveDraft(QString commandId, AutoBillDraft draft);
    // Books the draft through the ledger (inner id "draft-rec:" + sha256 of
    // the id), removes it and, when asked, learns a keyword rule; returns the
    // record id. Fails with conflict "该待确认账单已处理或已删除", the amount,
    // discount, book, category and account refusals, and the ledger's.
    QCoro::Task<QString> confirmDraft(QString commandId, qint64 draftId, ConfirmDraftOverrides overrides = {});
    // Confirms the distinct drafts in order in one command, all or none;
    // returns the record ids. Fails with validation "请至少勾选一条待确认账单"
    // for no ids and with "第 n 条待确认账单无法入账：" + the n-th draft's
    // refusal. Notifies the change either way.
    QCoro::Task<QStringList> confirmDraftsBatch(QString commandId, QList<qint64> draftIds);
    // Drops one pending draft (a missing one is no error).
    QCoro::Task<> deleteDraft(QString commandId, qint64 draftId);
    // Drops every pending draft; returns how many went.
    QCoro::Task<int> clearDrafts(QString commandId);
    // Deletes a booked record (inner id "undo-rec:" + sha256 of the id) and
    // puts it back as a draft; a record undone before returns that draft.
    // Fails with conflict "该账单已删除或已撤销" and validation
    // "仅支持撤销自动入账的收支或转账账单". Notifies the change either way.
    QCoro::Task<qint64> undoAutoConfirmedRecord(QString commandId, QString recordId);

    // The confirmation as a command value, its inner ids derived from
    // `commandId` (the id it will run under).
    static Command confirmDraftCommand(const QString& commandId, qint64 draftId,
                                       const ConfirmDraftOverrides& overrides);

private:
    AutoBillService& m_service;
};

} // namespace zm::auto_bill
