// The instalment editor's form as a plain value and the one rule that turns
// it into a save: draftOf(form, planId). Pure: no Qt Quick, no database; the
// view model (installment_editor_notifier.h) offers the books, accounts,
// categories and tags, calls draftOf and runs or shows what comes back.
#pragma once

#include "core/failure.h"
#include "core/json_text.h"
#include "data/installment/installment_service.h"
#include "domain/installment/installment_rules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zm::installment {

// The form as the user left it. A plan being edited reads only the name,
// book, category, credit options, statistics switches and tags.
struct InstallmentForm {
    QString name;
    QString principalText;
    QString periodsText = QStringLiteral("6");
    QString feeText;
    FeeCharging feeWay = FeeCharging::spread;
    InstallmentRounding rounding = InstallmentRounding::halfUpMinor;
    RemainderPeriod remainder = RemainderPeriod::first;
    qint64 accountId = -1; // -1: none chosen
    std::optional<qint64> startMs; // local midnight of the first period; none: not chosen
    qint64 bookId = 1;
    qint64 catId = -1; // -1: no category
    bool principalCounted = true;
    bool interestCounted = false;
    bool excludeBudget = false;
    bool excludeExIn = false;
    QStringList tags; // as chosen, in any order, repeats allowed
    bool catchUpNow = false;
};

// What draftOf answers: a new plan, the edit of an existing one, or a
// refusal with its exact message.
struct InstallmentFormOutcome {
    enum class Kind { create, edit, refused };
    Kind kind = Kind::refused;

    InstallmentDraft draft; // kind == create
    InstallmentUpdate update; // kind == edit
    Json payload; // create or edit: what the command id is made from

    FailureCode code = FailureCode::validation; // kind == refused
    QString message;
};

// The period count typed: the trimmed text as an integer, 0 when it is not one.
qint64 installmentPeriodsOf(const QString& text);

// Turns the form into a save. A new plan (`planId` ≤ 0) is checked in this
// order: an account ("请选择扣款账户"), a first-period date ("请选择首期入账日期"),
// the principal and fee (parsePlainAmount's messages; an empty fee is 0); the
// rest (name, amounts above 0, 1..360 periods, codes, book, category, tags)
// is the service's to refuse. An existing plan takes no check here: only the
// name, book, category, credit options, statistics switches and tags go
// into the edit. The tags are sorted, each once. Every Failure on the way is
// a refusal; other exceptions propagate.
InstallmentFormOutcome draftOf(const InstallmentForm& form, qint64 planId);

} // namespace zm::installment
