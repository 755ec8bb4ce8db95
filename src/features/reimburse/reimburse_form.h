// The two reimbursement forms as values: the amount rule, the receipt time,
// the accounts a bill's reimbursement may land on, and each form's draft for
// the ledger with the payload its command id is made from. Pure; the sheets'
// view models (reimburse_sheet_notifier.h) only load, submit and show.
#pragma once

#include "core/money.h"
#include "data/ledger/record_children.h"
#include "features/framework/app_providers.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace zm::reimburse {

// The amount of a form: the text trimmed, one trailing "." dropped, a
// leading "." read as "0."; fails with validation "请输入报销金额" (empty),
// "请输入有效报销金额" (nothing but a point), Money::parse's failures,
// "报销金额须大于 0" and "金额不能超过 88888888888.00" (the limit passes).
Money parsePositiveAmount(const QString& text);
// The same amount, or none where parsePositiveAmount fails.
std::optional<Money> tryParsePositiveAmount(const QString& text);

// A receipt's record time: `now` for a receipt dated today, else the date at
// now's time of day (a time the date skips reads as the same span after
// local midnight).
qint64 composeRecordTimeMs(const QDate& date, const QDateTime& now);

// The accounts, in order, that hold `currencyCode` ("CNY" when blank; an
// account without a currency holds "CNY") and are usable in every book of
// `bookIds`: unbound, or bound to each of them.
std::vector<db::Asset> assetsForCurrencyAndBooks(const std::vector<db::Asset>& accounts,
                                                 const std::vector<db::AssetBook>& bindings,
                                                 const QString& currencyCode, const QSet<qint64>& bookIds);

// A draft for the ledger and the payload its command id is made from.
template <typename Draft>
struct ReimburseSubmission {
    Draft draft;
    nlohmann::ordered_json payload;
};

struct SingleReimburseForm {
    QString billId;
    QString amountText;
    qint64 assetId = -1;
    QDate date;
    QString remark;
};
// The receipt of one bill; fails as parsePositiveAmount does.
ReimburseSubmission<ledger::ChildRecordDraft> draftOf(const SingleReimburseForm& form, const QDateTime& now);

struct BatchReimburseRow {
    QString billId;
    BigInt pendingMinor;
};
struct BatchReimburseForm {
    std::vector<BatchReimburseRow> rows;
    QString currencyCode; // the first row's
    qint64 assetId = -1;
    QDate date;
    QString remark;
};
// One receipt of its pending amount per row with something pending; fails
// with validation "所选报销单已无剩余待报金额" when no row has.
ReimburseSubmission<ledger::ReimbursementBatchDraft> draftOf(const BatchReimburseForm& form, const QDateTime& now);

} // namespace zm::reimburse
