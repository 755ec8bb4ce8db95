/*
 * Turns the typed form into a full draft for a new plan, a shorter update for an existing one, or
 * a refusal with its message. draftOf chooses by plan id; on the create path checkedDraft
 * validates and parses, and the Failure it throws comes back to the caller as data. Both paths put
 * the tags through sortedTags first.
 */
#include "features/installment/installment_form.h"

#include "domain/entry/plain_amount.h"
#include "domain/ledger/ledger_entry.h"

#include <algorithm>

namespace zm::installment {

namespace {

// Picking order and repeats vanish, so b, a, b and a, b both give a, b and lead to the same update
// payload.
QStringList sortedTags(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    ids.removeDuplicates();
    return ids;
}

Json tagsJson(const QStringList& ids)
{
    Json out = Json::array();
    for (const QString& id : ids)
        out.push_back(id.toStdString());
    return out;
}

InstallmentDraft checkedDraft(const InstallmentForm& form)
{
    if (form.accountId == ledger::kNoAccount)
        throwValidation(QStringLiteral("请选择扣款账户"));
    if (!form.startMs || *form.startMs <= 0)
        throwValidation(QStringLiteral("请选择首期入账日期"));
    InstallmentDraft d;
    d.assetId = form.accountId;
    d.name = form.name;
    d.catId = form.catId;
    // Both parses may throw a Failure, and the principal goes first, so its message wins when both
    // texts are bad.
    d.principal = entry::parsePlainAmount(form.principalText);
    d.charge = entry::parsePlainAmount(form.feeText);
    d.periods = installmentPeriodsOf(form.periodsText);
    d.chargeWay = form.feeWay;
    d.calWay = form.rounding;
    d.remainderIn = form.remainder;
    d.startDate = *form.startMs;
    d.bookId = form.bookId;
    d.excludeBudget = form.excludeBudget;
    d.excludeExIn = form.excludeExIn;
    d.tags = sortedTags(form.tags);
    d.principalCounted = form.principalCounted;
    d.interestCounted = form.interestCounted;
    d.catchUpNow = form.catchUpNow;
    return d;
}

} // namespace

qint64 installmentPeriodsOf(const QString& text)
{
    bool ok = false;
    // " 12 " gives 12, while "6.5" and an empty text give 0. A negative number passes through as
    // typed, so callers still have to check the range.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

InstallmentFormOutcome draftOf(const InstallmentForm& form, qint64 planId)
{
    InstallmentFormOutcome out;
    if (planId > 0) {
        const QStringList tags = sortedTags(form.tags);
        out.kind = InstallmentFormOutcome::Kind::edit;
        out.update = InstallmentUpdate{planId,
                                       form.name,
                                       form.catId,
                                       form.bookId,
                                       form.excludeBudget,
                                       form.excludeExIn,
                                       tags,
                                       form.principalCounted,
                                       form.interestCounted};
        // The name is trimmed only for the payload: "Car" and "Car " give the same one, while the
        // update carries the name as typed.
        out.payload = Json::array({"update", planId, form.name.trimmed().toStdString(), form.catId, form.bookId,
                                   form.excludeBudget, form.excludeExIn, tagsJson(tags), form.principalCounted,
                                   form.interestCounted});
        return out;
    }
    try {
        out.draft = checkedDraft(form);
        out.payload = out.draft.payload();
        // Set last, so a Failure above leaves kind at its default, refused.
        out.kind = InstallmentFormOutcome::Kind::create;
    } catch (const Failure& f) {
        out.code = f.code();
        out.message = f.message();
    }
    return out;
}

} // namespace zm::installment
