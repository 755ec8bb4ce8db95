// The loan editor's form as a plain value and the one rule that turns it into
// a save: draftOf(form, debtId, fundingAccounts). Pure: no Qt Quick, no
// database; the view model (debt_editor_notifier.h) keeps the funding
// accounts it shows (rows of DebtQueries), calls draftOf and runs or shows
// what comes back.
#pragma once

#include "core/failure.h"
#include "core/json_text.h"
#include "data/debt/debt_queries.h"
#include "data/debt/debt_service.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/ledger_entry.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zm::debt {

// The form as the user left it.
struct DebtForm {
    qint64 subType = ledger::kLoanSubTypeLent; // borrowed or lent; anything else is lent
    QString name;
    QString principalText; // in the loan currency
    QString currency; // "" = the default (CNY)
    qint64 fundingId = ledger::kNoAccount;
    QString fundingAmountText; // in the funding account's currency
    QList<qint64> bookIds; // as chosen, in any order, repeats allowed
    std::optional<qint64> startMs; // none: no date chosen
    qint64 endMs = -1; // -1: none
    bool counted = true;
    QString remark;
};

// What draftOf answers: a new loan, the edit of an existing one, or a
// refusal with its exact message.
struct DebtFormOutcome {
    enum class Kind { create, edit, refused };
    Kind kind = Kind::refused;

    DebtDraft draft; // kind == create
    DebtEdit edit; // kind == edit
    Json payload; // create or edit: what the command id is made from

    FailureCode code = FailureCode::validation; // kind == refused
    QString message;
};

inline const QString kChooseDebtBook = QStringLiteral("请至少选择一个关联账本");
inline const QString kChooseDebtStart = QStringLiteral("请选择借款日期");

// The normalised currency of the funding account `fundingId` among
// `fundingAccounts`; "CNY" for none, an unknown id or a blank currency.
QString fundingCurrencyOf(qint64 fundingId, const std::vector<db::Asset>& fundingAccounts);

// Turns the form into a save, checked in this order: a book is chosen
// ("请至少选择一个关联账本"), a start date is chosen ("请选择借款日期"); for a
// new loan (`debtId` < 0) the principal parses in the loan currency and, while
// its field is shown (a funding account in another currency) and not blank,
// the funding amount in the funding account's currency (parseDebtAmount's
// messages). The books are sorted, each once; the first gets the loan's
// record. An existing loan keeps its principal, currency and funding: only
// the descriptive fields go into the edit. Every Failure on the way is a
// refusal; other exceptions propagate.
DebtFormOutcome draftOf(const DebtForm& form, qint64 debtId, const std::vector<db::Asset>& fundingAccounts);

} // namespace zm::debt
