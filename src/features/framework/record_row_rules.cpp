/*
 * Derives what a record row displays and permits, and builds the route that starts a new record
 * from an existing one. The functions keep no state: each works from its arguments, so the same
 * record, locks and categories give the same answer. Unreadable side data is caught here; it turns
 * a row's actions off, while a copy route is still built without the currency details.
 */
#include "features/framework/record_row_rules.h"

#include "core/failure.h"
#include "domain/batch/batch_edit.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_lock.h"
#include "domain/ledger/record_relations.h"
#include "domain/ledger/record_types.h"
#include "ui/kit/display_format.h"

#include <QUrl>

namespace zm {

namespace {

// Encodes one key or value for a query string, with spaces written as plus signs.
QString queryComponent(const QString& text)
{
    // Spaces are left out of the percent-encoding so that the replacement can find them. A plus in
    // the text is already %2B by then, so the two stay distinct: "a b+c" becomes "a b%2Bc", then
    // "a+b%2Bc".
    QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(text, QByteArrayLiteral(" ")));
    return encoded.replace(QLatin1Char(' '), QLatin1Char('+'));
}

} // namespace

HomeRecordActions homeRecordActions(const db::LedgerRecord& record, const ledger::RecordLockSet& locks,
                                    const QSet<QString>& fixedDepositIds)
{
    ledger::RecordOwners owners = locks.ownersOf(record);
    // Replaces whatever the lock set worked out for this flag, and must come before the locks are
    // computed from the owners.
    owners.fixedDeposit = fixedDepositIds.contains(record.recordId);
    HomeRecordActions a;
    a.savings = owners.savingsPlan;
    a.fixedDeposit = owners.fixedDeposit;
    a.advanceWithChildren = owners.settlementRecords;
    a.installmentSibling = owners.installmentSibling;
    a.earlySettled = owners.earlySettled;
    const ledger::RecordLocks recordLocks = ledger::locksOf(ledger::RecordFacts::of(record, owners));
    try {
        // Rethrown so that a failure already recorded in the locks ends in the same fallback as
        // one raised by the checks below.
        if (const Failure* unreadable = recordLocks.sideDataFailure())
            throw *unreadable;
        a.generatedTransferFee = recordLocks.holds(ledger::RecordLock::transferFee);
        a.editable = ledger::offers(recordLocks, ledger::RecordAction::edit);
        a.duplicable = ledger::offers(recordLocks, ledger::RecordAction::copy);
        a.deletable = ledger::offers(recordLocks, ledger::RecordAction::remove);
    } catch (const Failure&) {
        // All three actions are cleared because some may have been set before the failure. The
        // ownership flags copied above stay as they are.
        a.damaged = true;
        a.editable = a.duplicable = a.deletable = false;
    }
    return a;
}

QString buildDuplicateRecordRoute(const db::LedgerRecord& record)
{
    // A missing or negative discount counts as zero, so later sums and tests need no null check.
    const BigInt discount =
        record.discountMinor && *record.discountMinor > 0 ? BigInt(*record.discountMinor) : BigInt(0);
    std::optional<ledger::CurrencySnapshot> snapshot;
    try {
        snapshot = ledger::RecordExtra::parse(record.extraInfo).currency();
    } catch (const Failure&) {
        snapshot.reset();
    }
    std::optional<BigInt> amount;
    std::optional<BigInt> toAmount;
    std::optional<QString> sourceCurrency;
    const bool transfer = ledger::recordTypeOf(record.type) == ledger::RecordType::transfer;
    if (transfer) {
        // The amount is taken before the discount: 9500 stored with a discount of 500 gives 10000,
        // and the discount travels as its own pair.
        if (BigInt(record.moneyMinor) + discount > 0)
            amount = BigInt(record.moneyMinor) + discount;
        if (snapshot && !snapshot->sourceCurrency.trimmed().isEmpty() && snapshot->accountMinor)
            toAmount = *snapshot->accountMinor;
    } else if (snapshot && !snapshot->sourceCurrency.trimmed().isEmpty()) {
        // With a currency snapshot the amount is the one in the source currency, and the record's
        // own money is not a fallback when that is zero or less. The currency is named only when
        // both codes normalise and differ.
        const auto source = ledger::normalizeCurrency(snapshot->sourceCurrency);
        const auto account = ledger::normalizeCurrency(snapshot->accountCurrency);
        if (snapshot->sourceMinor > 0)
            amount = snapshot->sourceMinor;
        if (source && account && *source != *account)
            sourceCurrency = source;
    } else if (record.moneyMinor > 0 || discount > 0) {
        amount = BigInt(record.moneyMinor) + discount;
    }
    // Reimbursable expenses prefer the from-account, other types the main account, each falling
    // back to the other field. The result can still be no account, hence the positive test before
    // it is written.
    qint64 account = ledger::kNoAccount;
    if (ledger::recordTypeOf(record.type) == ledger::RecordType::reimbursableExpense)
        account = record.fromAssetId != ledger::kNoAccount ? record.fromAssetId : record.assetId;
    else
        account = record.assetId > 0 ? record.assetId : record.fromAssetId;

    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("copyFrom"), record.recordId});
    query.append({QStringLiteral("type"), QString::number(record.type)});
    if (amount)
        query.append({QStringLiteral("amount"), ui::formatMinor(*amount)});
    if (transfer && toAmount)
        query.append({QStringLiteral("toAmount"), ui::formatMinor(*toAmount)});
    if (discount > 0
        && (ledger::recordTypeOf(record.type) == ledger::RecordType::expense
            || ledger::recordTypeOf(record.type) == ledger::RecordType::income || transfer))
        query.append({QStringLiteral("discount"), ui::formatMinor(discount)});
    if (sourceCurrency)
        query.append({QStringLiteral("sc"), *sourceCurrency});
    if (const QString remark = record.remark.trimmed(); !remark.isEmpty())
        query.append({QStringLiteral("remark"), remark});
    // Transfers carry their two accounts and no category; other types carry a category and one
    // account, written under both keys.
    if (transfer) {
        if (record.fromAssetId > 0)
            query.append({QStringLiteral("from"), QString::number(record.fromAssetId)});
        if (record.toAssetId > 0)
            query.append({QStringLiteral("to"), QString::number(record.toAssetId)});
    } else {
        if (record.recordCatId > 0)
            query.append({QStringLiteral("cat"), QString::number(record.recordCatId)});
        if (account > 0) {
            query.append({QStringLiteral("asset"), QString::number(account)});
            query.append({QStringLiteral("assetId"), QString::number(account)});
        }
    }
    // Keys and values are encoded before joining, so a remark such as "a&b=c" cannot split into
    // extra pairs.
    QStringList pairs;
    for (const auto& [key, value] : query)
        pairs.append(queryComponent(key) + QLatin1Char('=') + queryComponent(value));
    return QStringLiteral("/record/new?") + pairs.join(QLatin1Char('&'));
}

// Looks the category up by a linear scan. No category, or an id missing from the list, gives the
// default blank display.
RecordCategoryDisplay recordCategoryDisplay(qint64 categoryId, std::span<const db::RecordCategory> categories)
{
    RecordCategoryDisplay out;
    if (categoryId == ledger::kNoCategory)
        return out;
    const db::RecordCategory* category = nullptr;
    for (const auto& c : categories) {
        if (c.id == categoryId) {
            category = &c;
            break;
        }
    }
    if (!category)
        return out;
    const db::RecordCategory* parent = nullptr;
    // -1 marks a top-level category. A parent id that is not in the list leaves the parent null,
    // and the category is then shown like a top-level one.
    if (category->parentCatId != -1) {
        for (const auto& c : categories) {
            if (c.id == category->parentCatId) {
                parent = &c;
                break;
            }
        }
    }
    out.text = parent ? parent->name + QStringLiteral(" · ") + category->name : category->name;
    out.icon = category->icon;
    out.parentIcon = parent ? parent->icon : QString();
    const QString own = category->colorFill.value_or(QString()).trimmed();
    // A colour of only spaces counts as none, and the parent's colour is then used.
    out.color = !own.isEmpty() ? own : (parent ? parent->colorFill.value_or(QString()) : QString());
    return out;
}

// A negative expense or income looks like a refund, unless an instalment plan generated it.
bool isRefundLook(const db::LedgerRecord& record)
{
    return (ledger::recordTypeOf(record.type) == ledger::RecordType::expense
            || ledger::recordTypeOf(record.type) == ledger::RecordType::income)
        && record.moneyMinor < 0 && !batch::isInstallmentGeneratedRecord(record.installment);
}

// The month is not padded: 2024 and 5 give "2024年5月". A year of zero or less gives empty text.
QString homePeriodLabel(int year, int month)
{
    if (year <= 0)
        return {};
    return QStringLiteral("%1年%2月").arg(year).arg(month);
}

// Whole months from today's month, negative for the past: November 2023 seen from February 2024 is
// -12 + 9 = -3.
qint64 periodOffsetFor(int year, int month, int todayYear, int todayMonth)
{
    return qint64(year - todayYear) * 12 + (month - todayMonth);
}

} // namespace zm
