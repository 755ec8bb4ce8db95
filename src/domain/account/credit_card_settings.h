// The billing and repayment settings card of the account editor: its state,
// how it is filled from a stored card, how a change of repayment mode adjusts
// the neighbouring fields, and how it writes credit_info and extra_info back.
// Unknown keys of both side objects survive a write.
#pragma once

#include "domain/ledger/asset_extra.h"

#include <QString>

#include <optional>

namespace zm::account {

inline const QString kAfterBillDaysOutOfRange = QStringLiteral("“账单日后天数”须为 0–60");
inline const QString kAfterBillRangeReversed = QStringLiteral("结束天数不能小于起始天数");
inline const QString kBillDayOutOfRange = QStringLiteral("账单日须为每月 1–30 日或月底");
inline const QString kRepaymentDayOutOfRange = QStringLiteral("还款日须为每月 1–30 日或月底");

// Checks the days a card's settings may hold: the bill day and, in the fixed
// modes, the repayment days are a day of the month (1..30), month end (-2)
// or not set (-1); in the after-bill modes the repayment days are counts of
// 0..60 or not set. Throws Failure(validation) kBillDayOutOfRange,
// kRepaymentDayOutOfRange or kAfterBillDaysOutOfRange for the first that is not.
void validateCreditDayValues(qint64 billDay, qint64 repaymentDay, qint64 repaymentDayEnd, bool afterBill);
// The same over stored settings. Fails also as the readers of `info` fail.
void validateCreditDays(const ledger::CreditInfo& info);
// Whether stored settings hold days any version of the app could have
// written (wider than the editor offers): a bill day of -1, -2 or 1..31; a
// repayment day of -1 or 0..365 after the bill day, else -1, -2 or 1..31;
// an end of -1, or with a repayment day set, at least the repayment day and
// at most 365 after the bill day, else -2 or 1..31. Every key is read with
// its type ("bill_day", "repayment_day", "repayment_day_end",
// "repayment_day_after_bd", "bill_day_count", "ifc", "inst",
// "share_amt_asset"); fails as those readers fail.
bool hasPlausibleStoredCreditDays(const ledger::CreditInfo& info);

// Days of the fixed modes are days of the month (1..30, -2 month end, -1 not
// set); the after-bill counts are the texts of two digit fields.
struct CreditCardSettings {
    qint64 billDay = 1;
    bool billDayCounted = true;
    ledger::CreditRepaymentMode mode = ledger::CreditRepaymentMode::fixedDay;
    qint64 repaymentDay = 20;
    qint64 repaymentDayEnd = 23;
    QString afterBillStartText = QStringLiteral("20");
    QString afterBillEndText = QStringLiteral("23");
    std::optional<qint64> repayAssetId;

    bool operator==(const CreditCardSettings&) const = default;
};

// The end proposed for a fixed range starting on `start`: 3 (the 3rd of the
// next month) for month end and day 30, month end (-2) for 28 and 29, else
// start + 3.
qint64 defaultFixedRangeEnd(qint64 start);

// The card as a stored account fills it. Fields of the modes not in use keep
// their defaults. Fails with corruptData "账户附加信息格式损坏" when a key it
// reads is wrongly typed.
CreditCardSettings loadCreditCardSettings(const ledger::CreditInfo& info, const ledger::AssetExtra& extra);

// The settings after choosing `mode`: a fixed range whose end equals its
// start gets the proposed end; an after-bill range whose end count is not a
// number at least the start count gets start + 3 (at most 60). Nothing else
// changes, so switching back keeps what was typed.
CreditCardSettings withRepaymentMode(CreditCardSettings settings, ledger::CreditRepaymentMode mode);

// Writes the settings into `info` and `extra`. A range whose two ends are
// equal is stored as a single day. Fails with validation
// "“账单日后天数”须为 0–60" for an after-bill count that is not a whole
// number within 0..60, "结束天数不能小于起始天数" for a reversed range and
// the refusals of validateCreditDayValues for a day the pickers do not offer;
// on failure neither object is changed.
void writeCreditCardSettings(const CreditCardSettings& settings, ledger::CreditInfo& info, ledger::AssetExtra& extra);

// The label of the editor's end-day field: "月底", "次月 N 日" for an end
// in the next month, else "每月 N 日".
QString repayEndDayFieldLabel(qint64 start, qint64 end);

// Title and subtitle of a repayment mode's option.
QString creditRepaymentModeTitle(ledger::CreditRepaymentMode mode);
QString creditRepaymentModeSubtitle(ledger::CreditRepaymentMode mode);

} // namespace zm::account
