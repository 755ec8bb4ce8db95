// The periodic rule editor's form as a plain value and the one rule that
// turns it into a save: draftOf(form, bookId). Pure: no Qt Quick, no
// database; formOf(rule, tags, base) turns a stored rule into the form. The
// view model (periodic_editor_notifier.h) reads the stored rule, offers the accounts, categories and tags, calls draftOf and
// runs or shows what comes back. The form's text rules live here too.
#pragma once

#include "core/failure.h"
#include "data/catalog/catalog_queries.h"
#include "data/periodic/periodic_queries.h"
#include "domain/periodic/periodic_draft.h"
#include "domain/periodic/periodic_records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::periodic {

// The form as the user left it.
struct PeriodicForm {
    int recordType = int(PeriodRecordType::expense);
    QString amountText;
    QString feeText; // transfers only
    std::optional<qint64> categoryId; // not for transfers
    qint64 accountId = -1; // expenses and incomes
    qint64 sourceId = -1, targetId = -1; // transfers
    bool feeFromTarget = false;
    int periodType = int(PeriodType::monthly);
    QString intervalText = QStringLiteral("1");
    QStringList weekly{QStringLiteral("1")}, monthly{QStringLiteral("1")}, yearly{QStringLiteral("01-01")};
    std::optional<CalendarDate> start, end;
    PeriodEndMode endMode = PeriodEndMode::never;
    QString countText = QStringLiteral("12");
    bool fixedTime = false;
    int hour = 9, minute = 0;
    bool excludeBudget = false, excludeExIn = false;
    QString remark;
    QStringList tags; // tag ids

    // The date tokens of the chosen period type (none for daily).
    QStringList periodDates() const;
};

// What draftOf answers: the draft, or a refusal with its exact message.
struct PeriodicFormOutcome {
    std::optional<PeriodicDraft> draft;
    FailureCode code = FailureCode::validation;
    QString message;

    bool isDraft() const { return draft.has_value(); }
};

// The amount of a form text: trimmed; empty gives zero with `allowZero`,
// else "请输入金额"; a trailing "." is dropped and a leading one gets a "0";
// not a decimal: "请输入十进制金额"; above 88888888888.00
// "金额不能超过 88888888888.00"; without `allowZero` 0 or less
// "金额须大于 0" (all validation).
Money parsePeriodicMoney(const QString& text, bool allowZero = false);

// The end value of the form: -1 (never), the count (1..366, else
// "重复次数须在 1–366 之间"), or the local midnight of the end date ("请选择截止日期"
// without one, "截止日期不能早于开始日期" before the start).
qint64 resolvePeriodicEndValue(PeriodEndMode mode, const QString& countText, const std::optional<CalendarDate>& end,
                               const CalendarDate& start);

// The yearly token list with `token` added: distinct, ascending.
QStringList addYearlyToken(const QStringList& tokens, const QString& token);

// Turns the form into the draft a save writes, checked in this order: the
// amount (parsePeriodicMoney), a transfer's fee (zero allowed), a category
// unless a transfer ("请选择分类"), the interval ("重复间隔步长须为大于等于 1
// 的整数"), a start date ("请选择开始日期"), the end (resolvePeriodicEndValue).
// A transfer takes the source and target accounts, any other rule its
// category and account; the fixed time is "HH:mm" only when on. Every Failure
// on the way is a refusal; other exceptions propagate.
PeriodicFormOutcome draftOf(const PeriodicForm& form, qint64 bookId);

// The form of the stored rule `rule` over `base` (the form the editor opened
// with, whose date tokens stay where the rule has none): amounts as shown,
// the tags the rule names by id or by name among `tags` (each once, unknown
// ones dropped), the fixed time and the end condition. Fails as
// classifyPeriodEndDate does ("周期结束条件无效", validation) when the stored
// end is none of never (-1), a count (1..366) or a date.
PeriodicForm formOf(const db::RecordPeriod& rule, const std::vector<db::Tag>& tags, PeriodicForm base);

} // namespace zm::periodic
