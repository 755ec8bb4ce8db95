// What the account screens say about a credit card beyond its statements:
// the one-line list summary (due or billing hint, overdue flag, limit in
// force, remaining limit, pending repayment) and the one way a card's
// balance is written ("欠款 …" / "溢存款 …"). Pure; the cycle maths comes
// from domain/installment/credit_cycle.h.
#pragma once

#include "core/decimal.h"
#include "domain/installment/credit_cycle.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace zm::account {

// A credit account as the summary reads it (copied from an asset row).
struct CreditCardAccount {
    qint64 id = -1;
    BigInt balanceMinor;
    BigInt limitMinor; // init_money_minor
    qint64 status = 0;
    std::optional<QString> currency;
    std::optional<QString> creditInfo; // credit_info text
    std::optional<QString> extraInfo; // extra_info text
};

struct CreditCardListSummary {
    std::optional<QString> dueText;
    bool isOverdue = false;
    BigInt totalLimitMinor;
    BigInt availableMinor;
    bool sharesLimit = false;
    BigInt pendingRepaymentMinor;
    bool operator==(const CreditCardListSummary&) const = default;
};

// "溢存款 12.00" above 0, else "欠款 " and the debt ("欠款 0.00" at 0).
QString creditBalanceLabel(const BigInt& balanceMinor);

// The card's credit info, or an empty one (no days, no links) when the text
// is not a JSON object. Errors other than Failure pass through.
ledger::CreditInfo safeCreditInfo(const std::optional<QString>& text);
// The card's extra info, or an empty one when the text is not an object.
ledger::AssetExtra safeAssetExtra(const std::optional<QString>& text);

// The card as a member of a shared-limit group. `strict` reads the side
// texts with the strict parsers (failing with corruptData
// "账户附加信息格式损坏"), else with the tolerant ones.
installment::SharedGroupCard sharedGroupCardOf(const CreditCardAccount& card, bool strict);

// The summary of `card` among `cards` (all credit accounts; empty: the card
// alone) from its records, newest first. Corrupt credit info reads as a card
// without days. Fails only with what the cycle rules fail with for a
// wrongly typed day setting.
CreditCardListSummary buildCreditCardListSummary(const std::vector<CreditCardAccount>& cards,
                                                 const CreditCardAccount& card,
                                                 std::span<const ledger::LedgerEntry> records,
                                                 const ledger::RateTable& rates, const QDateTime& now);
// The same over records already searchable by time (shared with the card's
// statements).
CreditCardListSummary buildCreditCardListSummary(const std::vector<CreditCardAccount>& cards,
                                                 const CreditCardAccount& card,
                                                 const installment::RecordsByTime& records,
                                                 const ledger::RateTable& rates, const QDateTime& now);

// The summary shown when the card's records cannot be read: no due text,
// pending 0, the limit figures of the card and its group as usual.
CreditCardListSummary fallbackCreditCardListSummary(const std::vector<CreditCardAccount>& cards,
                                                    const CreditCardAccount& card, const ledger::RateTable& rates,
                                                    const QDateTime& now);

} // namespace zm::account

namespace zm::account {

// "月底" for -2, "未设置" for -1, else "每月 d 日".
QString creditDayLabel(qint64 day);
// A repayment day range as one label (see the account editor).
QString creditRepaymentRangeDayLabel(qint64 start, qint64 end);
// The repayment rule of a card in words, by its repayment mode.
QString creditRepaymentSummaryLabel(const ledger::CreditInfo& info);

} // namespace zm::account
