#pragma once

// How the quick-entry screens (the voice sheet, the automatic voice booking,
// the smart entry's single review) finish a bill before it becomes a
// record: the currency step (the record's amount in its account's currency,
// the discount to store and the currency snapshot; the capture's own step,
// capture_prefill.h), the currency symbol their notices put before an
// amount, and the learned-rule step that remembers a confirmed bill's
// keyword. Nothing here keeps state between calls; the screens own their
// counters and busy flags.

#include "core/money.h"
#include "data/auto_bill/auto_bill_queries.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/capture_prefill.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/db/tables/asset_table.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace zm::auto_bill {

// What an evaluation of a spoken or typed bill reads once, in one snapshot:
// the book's categories (expense ones, then income ones, hidden ones
// included), every account with its bindings, the bank-card memos, the
// learned rules and the database clock.
struct QuickEntryReads {
    QList<catalog::CategoryRef> categories;
    PrefillAccounts accounts;
    QList<AutoMapRule> rules;
    qint64 nowMs = 0;
};

// Fails with the storage Failures of the read.
QCoro::Task<QuickEntryReads> readQuickEntryInputs(std::shared_ptr<db::AppDatabase> database, qint64 bookId);

// The currency step in a read unit: `amount` is the gross amount, `netAmount`
// the amount less the discount, both in the entry currency (the account's
// when none); `account` pays (a transfer's paying account), `receiving`
// receives a transfer. Fails with buildCurrencyExtraIn's Failures (a
// missing rate "请先设置 <code> 的有效汇率", "折算后金额超出上限",
// "折算后目标金额超出上限").
QCoro::Task<CurrencyBooking> buildCurrencyExtra(std::shared_ptr<db::AppDatabase> database,
                                                std::optional<Money> discount, std::optional<QString> entryCurrency,
                                                Money amount, Money netAmount, std::optional<db::Asset> account,
                                                int type, std::optional<db::Asset> receiving);

// The text put before an amount in a notice: "¥" for "CNY", else the
// trimmed symbol of the currency row with that code, else the code and one
// space. Reads no row for "CNY"; never fails on a missing row.
QString resolveCurrencySymbolIn(db::Connection& c, const QString& code);
QCoro::Task<QString> resolveCurrencySymbol(std::shared_ptr<db::AppDatabase> database, QString code);
// The symbol without the database, for a read that failed: "¥" for "CNY",
// else the code and one space.
QString fallbackCurrencySymbol(const QString& code);

// The payload tags of the two screens that remember rules.
inline const char* const kVoiceLearnRuleTag = "voice-learn-rule";
inline const char* const kSmartQuickLearnRuleTag = "smart-quick-learn";

// What the learned-rule step needs of its screen.
struct LearnedRuleStep {
    std::shared_ptr<AutoBillQueries> queries; // listRules
    std::shared_ptr<AutoBillService> service; // saveRule, syncNativeConfig
    QString payloadTag;
    // The screen's counter: returns its value, then increments it.
    std::function<qint64()> nextSequence;
    // The screen's command id of a payload (fw::CommandIds::forPayload).
    std::function<QString(const nlohmann::ordered_json&)> commandIdOf;
};

// One confirmed bill to remember.
struct LearnedRuleInput {
    bool remember = false;
    std::optional<qint64> assetId;
    qint64 bookId = 1;
    std::optional<qint64> categoryId;
    QString keyword;
    std::optional<qint64> toAssetId;
    int type = 0;
};

// Remembers the bill's keyword as a learned rule when asked to: nothing for
// a keyword that is blank, over 100 UTF-16 units or reserved; a transfer
// keeps no category and other types no to-account; an existing rule of the
// same keyword (trimmed, ignoring case) is updated, its unset targets,
// remark, automatic-confirmation flag and other keys kept. Then the host's
// capture configuration is pushed without waiting. Never fails: every
// error after the checks is swallowed and leaves the rules as they were.
QCoro::Task<> maybeSaveLearnedRule(LearnedRuleStep step, LearnedRuleInput input);

} // namespace zm::auto_bill
