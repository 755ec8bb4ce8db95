/*
 * Turns what the user typed into the two reimbursement forms into drafts the ledger can take, each
 * paired with a JSON payload. Both draftOf overloads build on the same time rule; the single form
 * also parses typed text, while the batch form takes amounts already in minor units. No state is
 * kept, and the clock comes in as an argument, so equal arguments in the same time zone give equal
 * results.
 */
#include "features/reimburse/reimburse_form.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "domain/entry/plain_amount.h"
#include "domain/ledger/rate_table.h"

#include <QHash>

namespace zm::reimburse {

Money parsePositiveAmount(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        throw Failure(FailureCode::validation, QStringLiteral("请输入报销金额"));
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // "." is empty after the chop, and ".." is left as "."; both are refused here, before the
    // leading point gets its zero.
    if (t.isEmpty() || t == QLatin1String("."))
        throw Failure(FailureCode::validation, QStringLiteral("请输入有效报销金额"));
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    const Money amount = Money::parse(t);
    if (amount.units() <= 0)
        throw Failure(FailureCode::validation, QStringLiteral("报销金额须大于 0"));
    if (amount.units() > entry::kMaxPlainAmountMinor)
        throw Failure(FailureCode::validation, entry::kPlainAmountOverMaximum);
    return amount;
}

std::optional<Money> tryParsePositiveAmount(const QString& text)
{
    // Only Failure becomes an empty result; another exception still reaches the caller.
    try {
        return parsePositiveAmount(text);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

qint64 composeRecordTimeMs(const QDate& date, const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    if (date == local.date())
        return now.toMSecsSinceEpoch();
    const QDateTime at(date, local.time(), Qt::LocalTime);
    // A time inside a clock change may come back shifted or invalid, so it is compared with what
    // was asked. If 02:30 is skipped, the line below adds 2 h 30 min to midnight and gives 03:30.
    if (at.isValid() && at.date() == date && at.time() == local.time())
        return at.toMSecsSinceEpoch();
    return date.startOfDay(Qt::LocalTime).addMSecs(local.time().msecsSinceStartOfDay()).toMSecsSinceEpoch();
}

std::vector<db::Asset> assetsForCurrencyAndBooks(const std::vector<db::Asset>& accounts,
                                                 const std::vector<db::AssetBook>& bindings,
                                                 const QString& currencyCode, const QSet<qint64>& bookIds)
{
    const QString wanted = ledger::normalizeCurrency(currencyCode).value_or(ledger::kAnchorCurrency);
    QHash<qint64, QSet<qint64>> boundTo;
    for (const db::AssetBook& b : bindings)
        boundTo[b.assetId].insert(b.bookId);
    std::vector<db::Asset> out;
    for (const db::Asset& a : accounts) {
        if (ledger::normalizeCurrency(a.currency).value_or(ledger::kAnchorCurrency) != wanted)
            continue;
        const auto it = boundTo.constFind(a.id);
        // The account's books must include the whole of bookIds; an empty bookIds excludes no
        // account.
        if (it != boundTo.constEnd() && !it->contains(bookIds))
            continue;
        out.push_back(a);
    }
    return out;
}

ReimburseSubmission<ledger::ChildRecordDraft> draftOf(const SingleReimburseForm& form, const QDateTime& now)
{
    const Money amount = parsePositiveAmount(form.amountText);
    const qint64 time = composeRecordTimeMs(form.date, now);
    const QString remark = form.remark.trimmed();
    // The payload is positional and holds the composed time and the trimmed remark, so the same
    // form with another `now` can give another payload.
    nlohmann::ordered_json payload =
        nlohmann::ordered_json::array({"single-reimburse", jsontext::toStd(form.billId), amount.toJson(), form.assetId,
                                       time, jsontext::toStd(remark)});
    return {ledger::ChildRecordDraft{amount, form.assetId, time, remark}, std::move(payload)};
}

ReimburseSubmission<ledger::ReimbursementBatchDraft> draftOf(const BatchReimburseForm& form, const QDateTime& now)
{
    ledger::ReimbursementBatchDraft draft;
    draft.assetId = form.assetId;
    draft.recordTime = composeRecordTimeMs(form.date, now);
    draft.remark = form.remark.trimmed();
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const BatchReimburseRow& row : form.rows) {
        if (row.pendingMinor <= 0)
            continue;
        Money amount(row.pendingMinor, form.currencyCode);
        // The amount goes into the payload before the next line moves it into the draft, so both
        // list the same bills in the same order.
        entries.push_back(nlohmann::ordered_json::array({jsontext::toStd(row.billId), amount.toJson()}));
        draft.items.push_back(ledger::ReimbursementItem{std::move(amount), row.billId});
    }
    if (draft.items.empty())
        throw Failure(FailureCode::validation, QStringLiteral("所选报销单已无剩余待报金额"));
    nlohmann::ordered_json payload = nlohmann::ordered_json::array(
        {"batch-session", std::move(entries), form.assetId, draft.recordTime, jsontext::toStd(draft.remark)});
    return {std::move(draft), std::move(payload)};
}

} // namespace zm::reimburse
