// The fixed-deposit editor's form as a plain value and the one rule that
// turns it into a save: draftOf(form, bookId). Pure: no Qt Quick, no
// database; storedDepositOf finds the deposit an edit opens. The view model (fixed_deposit_editor_notifier.h) keeps the
// accounts and currencies it offers, keeps the derived maturity and income
// up to date, calls draftOf and runs or shows what comes back. A settled
// deposit takes no draft: only its trimmed remark is written.
#pragma once

#include "core/failure.h"
#include "data/deposit/deposit_queries.h"
#include "domain/deposit/fixed_deposit.h"

#include <QString>

#include <optional>
#include <vector>

namespace zm::deposit {

// The form as the user left it.
struct DepositForm {
    qint64 hostId = -1; // -1: none chosen
    qint64 sourceId = -1; // -1: no source account
    bool addToBalance = false;
    bool recordAdjust = true;
    qint64 periodUnit = depositPeriodUnitCode(DepositPeriodUnit::years);
    QString currency; // "" = the host account's currency
    QString principalText;
    QString rateText = QStringLiteral("2.4"); // percent, as typed
    QString countText = QStringLiteral("1");
    QString incomeText = QStringLiteral("0.00");
    QString remark;
    std::optional<qint64> depositDate; // epoch ms
    std::optional<qint64> dueDate; // epoch ms; none only while never computed
};

// What draftOf answers: the draft, or a refusal with its exact message.
struct DepositFormOutcome {
    std::optional<FixedDepositDraft> draft;
    FailureCode code = FailureCode::validation;
    QString message;

    bool isDraft() const { return draft.has_value(); }
};

// The term count of a form text: the trimmed text as an integer ("007" is
// 7), none when it is not one.
std::optional<qint64> depositCountOf(const QString& text);

// Turns the form into the draft a save writes, checked in this order: a host
// account ("请选择定存宿主账户"); the principal (parsePlainAmount's messages,
// then "定存本金须大于 0"); the rate (percentToAnnualRate's messages, "请输入年化利率"
// for an empty text); the term count ("存期须为正整数"); the deposit date
// ("请选择存入日期"); the expected income (parsePlainAmount's messages, then
// "预期收益不能为负数"). A source equal to the host counts as none, and the
// balance switch counts only without a source; the remark is trimmed, an
// empty currency is none; `bookId` is the current book (none while unknown).
// Every Failure on the way is a refusal; other exceptions propagate.
DepositFormOutcome draftOf(const DepositForm& form, std::optional<qint64> bookId);

// The deposit an edit opens: element `index` of the deposits of host account
// `hostId` among the `eligible` accounts. Fails with validation
// "宿主账户不存在或不可用" when the host is not among them, and
// "定期存款条目不存在" when it holds no deposit at `index`; a stored list
// that cannot be read fails as decodeFixedDepositList does.
FixedDepositItem storedDepositOf(const std::vector<db::Asset>& eligible, qint64 hostId, qint64 index);

} // namespace zm::deposit
