// How the agent endpoint's record tools read a stored record's currency and
// turn an agent's loose references into what the ledger's commands take.
// Every function runs on the caller's connection (a read unit or the write
// path's transaction) and writes nothing; refusals are validation Failures.
#pragma once

#include "core/json_text.h"
#include "core/money.h"
#include "data/db/connection.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_table.h"
#include "data/mcp/mcp_privacy.h"
#include "domain/automation/entity_refs.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_lock.h"
#include "domain/ledger/record_extra.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::mcp {

// The currency a stored record's amount is expressed in for the user: by
// record type, the first present of the snapshot's account or source
// currency and the currencies of the record's accounts (normalised; -1 and
// unknown accounts give none), else "CNY". A snapshot counts only with a
// non-blank source currency; unreadable extra_info fails with corruptData.
QString resolveMcpRecordPrimaryCurrency(const db::LedgerRecord& record, const McpAssetMap& assets);

// The record type of a write: absent, null or blank is expense; a code or
// word of the record-type reader, which must be one of 0, 1, 2, 3, 9, 16,
// else "不支持创建或编辑该账单类型：<text>".
int parseMcpCreateRecordType(const Json& value);

// The accounts and their book bindings as the reference matchers take them.
struct McpAssetRefs {
    QList<automation::FundingAssetRef> accounts;
    QList<automation::AssetBookLink> links;
};
McpAssetRefs mcpAssetRefs(const std::vector<db::Asset>& assets, const std::vector<db::AssetBook>& bindings);

// The usable account a reference names in `bookId` (not a loan, active,
// bound to no book or to this one; a positive id first, then the trimmed,
// case-insensitive name); else "找不到可用<label>：<reference>".
db::Asset matchMcpRequiredAsset(const std::vector<db::Asset>& assets, qint64 bookId, const QString& label,
                                const std::vector<db::AssetBook>& bindings, const QString& reference);

// What a write's currency snapshot is built from besides the amount.
struct McpWriteCurrencyInput {
    std::optional<Money> discount;
    QString fallbackCurrency = QStringLiteral("CNY");
    const db::Asset* paying = nullptr;
    int type = 0;
    const db::Asset* receiving = nullptr;
    std::optional<Money> explicitTargetMoney;
    std::optional<Money> fee;
    std::optional<QString> feeCurrency;
};
// A fresh side data object holding at most the "curr" snapshot of a write:
// none for CNY (and a CNY transfer without discount), else the bill or
// transfer snapshot in strict mode. Fails with the rate table's messages,
// "INVALID_ARGUMENT: 同币种转账 target_amount 须等于转出净额加优惠金额",
// "跨币种折算后入账金额过小（0.00），请调整金额或汇率" and "折算后目标金额超出上限".
ledger::RecordExtra buildMcpWriteCurrencyExtra(const Money& amount, const McpWriteCurrencyInput& input,
                                               const ledger::RateTable& rates);

// The tag ids a "tags" argument names (a list of at most 50 texts, or one
// comma-separated text), each once in order of first appearance: by id,
// then a visible tag's name, then any tag's name (case-insensitive). Fails
// with "找不到标签：<ref>", "不能直接绑定标签组“<name>”，请选择具体子标签" and
// the shape messages.
QStringList resolveMcpTagRefs(db::Connection& c, const Json& value);

// The category of a write in `book` for `type`: -1 for a transfer; the
// reference matched among the book's categories of the type's kind; without
// one the first visible, else the first. Fails with "在账本“<book>”中找不到分类：
// <ref>" or "账本“<book>”下暂无可用分类".
qint64 resolveMcpCategoryForWrite(db::Connection& c, const db::AccountBook& book,
                                  const std::optional<QString>& reference, int type);
// The category of the same path (or name) in another book; "目标账本“<book>”中
// 不存在同名分类“<path>”，请显式指定 category 参数" when there is none.
qint64 resolveMcpCrossBookCategoryByName(db::Connection& c, qint64 categoryId, int type, const db::AccountBook& target);

// The agent's wording of a plan's lock on a record (an instalment plan, an
// advance settlement, a settled advance, a savings plan, a fixed deposit or
// its interest), ending in `action`; none for the other locks.
std::optional<QString> mcpPlanLockMessage(ledger::RecordLock lock, const QString& action);

// Refuses records owned by an instalment plan, an advance settlement, a
// settled advance (unless allowed), a savings plan or a fixed deposit, each
// with its message ending in `action` ("修改", "删除", "添加退款", "登记报销").
void ensureMcpRecordNotPlanLocked(db::Connection& c, const db::LedgerRecord& record, const QString& action,
                                  bool allowSettledAdvanceOrigin = false);

// The absolute sum of the record's refunds and reimbursements whose records
// still exist, each in `currency` when its link holds that account amount,
// else its link amount.
BigInt mcpExistingCumulativeRefundAndReimburseMinor(db::Connection& c, const db::LedgerRecord& record,
                                                    const QString& currency);

} // namespace zm::mcp
