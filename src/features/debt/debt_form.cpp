/*
 * Turns the loan editor's form into a create, an edit or a refusal. draftOf first settles what
 * both saves need, the sorted books and the start date, then branches on debtId: an edit is filled
 * and returned at once, while a new loan goes on to parse its amounts. The small helpers supply
 * normalised books, currencies and JSON, and a Failure thrown at any step ends in refusal().
 */
#include "features/debt/debt_form.h"

#include "domain/debt/debt_amount.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"

#include <algorithm>

namespace zm::debt {

namespace {

// Drops repeats before sorting, so 5, 2, 5 becomes 2, 5; an empty list stays empty.
QList<qint64> sortedOnce(const QList<qint64>& ids)
{
    QList<qint64> out;
    for (qint64 id : ids) {
        if (!out.contains(id))
            out << id;
    }
    std::sort(out.begin(), out.end());
    return out;
}

Json idsJson(const QList<qint64>& ids)
{
    Json out = Json::array();
    for (qint64 id : ids)
        out.push_back(id);
    return out;
}

// Leaves draft, edit and payload at their defaults; only kind, code and message carry meaning
// here.
DebtFormOutcome refusal(const Failure& f)
{
    DebtFormOutcome out;
    out.kind = DebtFormOutcome::Kind::refused;
    out.code = f.code();
    out.message = f.message();
    return out;
}

} // namespace

QString fundingCurrencyOf(qint64 fundingId, const std::vector<db::Asset>& fundingAccounts)
{
    for (const db::Asset& a : fundingAccounts) {
        if (a.id == fundingId)
            return ledger::normalizeCurrency(a.currency).value_or(ledger::kAnchorCurrency);
    }
    return ledger::kAnchorCurrency;
}

DebtFormOutcome draftOf(const DebtForm& form, qint64 debtId, const std::vector<db::Asset>& fundingAccounts)
{
    try {
        const QList<qint64> books = sortedOnce(form.bookIds);
        if (books.isEmpty())
            throwValidation(kChooseDebtBook);
        if (!form.startMs)
            throwValidation(kChooseDebtStart);
        const qint64 start = *form.startMs;
        DebtFormOutcome out;
        // Returns before any amount is parsed, so leftover text in the principal or funding fields
        // cannot block an edit.
        if (debtId >= 0) {
            out.kind = DebtFormOutcome::Kind::edit;
            out.edit = DebtEdit{debtId, form.name, start, form.endMs, form.counted, form.remark, books};
            out.payload = Json::array({"edit-debt", debtId, form.name.toStdString(), start, form.endMs, form.counted,
                                       form.remark.toStdString(), idsJson(books)});
            return out;
        }
        DebtDraft& d = out.draft;
        d.subType =
            form.subType == ledger::kLoanSubTypeBorrowed ? ledger::kLoanSubTypeBorrowed : ledger::kLoanSubTypeLent;
        d.name = form.name;
        if (!form.currency.isEmpty())
            d.currency = form.currency;
        // Used for parsing and comparing only; the draft keeps the currency as the form gave it.
        const QString loan = ledger::normalizeCurrency(d.currency).value_or(ledger::kAnchorCurrency);
        d.principal = parseDebtAmount(form.principalText, loan);
        // front() needs the empty check above; after sorting it is the lowest id, 2 for a choice
        // of 5 and 2.
        d.bookId = books.front();
        d.bookIds = books;
        d.startDateMs = start;
        d.endDateMs = form.endMs;
        d.fundingAccountId = form.fundingId;
        const QString fundingCurrency = fundingCurrencyOf(d.fundingAccountId, fundingAccounts);
        // The amount of a hidden field never counts, whatever it still holds.
        if (debtFundingAmountApplies(d.fundingAccountId != ledger::kNoAccount, fundingCurrency, loan)
            && !form.fundingAmountText.trimmed().isEmpty())
            d.fundingAmount = parseDebtAmount(form.fundingAmountText, fundingCurrency);
        d.counted = form.counted;
        d.remark = form.remark;
        out.kind = DebtFormOutcome::Kind::create;
        // Built from the cleaned values: books ticked in another order give the same payload, and
        // a hidden funding amount is null whatever its field holds.
        out.payload = Json::array({"create-debt", d.subType, form.name.toStdString(), d.principal.toJson(),
                                   idsJson(books), start, form.endMs, d.fundingAccountId,
                                   d.fundingAmount ? d.fundingAmount->toJson() : Json(), form.counted,
                                   d.currency ? Json(d.currency->toStdString()) : Json(), form.remark.toStdString()});
        return out;
    } catch (const Failure& f) {
        return refusal(f);
    }
}

} // namespace zm::debt
