/*
 * Builds the texts of one ledger record in a single pass. recordLabel gathers its inputs into a
 * LabelContext, resolves the booked currency from it, lets baseLabel fill title, subtitle and
 * amount by record type, and last appends a note when the source currency differs. The currency
 * must be resolved after the omitted account and the snapshot are set, because both steer the
 * choice for transfers. recordBookedCurrency runs the same resolution without an omitted account,
 * so it reads a transfer from its paying side. The context borrows the caller's entry and lists
 * and lives for one call.
 */
#include "domain/ledger/record_labels.h"

#include "core/failure.h"
#include "core/money.h"
#include "domain/ledger/record_types.h"
#include "domain/batch/batch_edit.h"
#include "domain/ledger/rate_table.h"

#include <QStringList>

namespace zm::ledger {

namespace {

const QString kJoin = QStringLiteral(" · ");

// Empty for CNY, else the code and a blank.
QString prefixOf(const QString& code) { return code == kAnchorCurrency ? QString() : code + QLatin1Char(' '); }

// Everything one label computation needs, read once.
struct LabelContext {
    const LedgerEntry& e;
    std::span<const stats::CategoryMeta> categories;
    std::span<const LabelAccount> accounts;
    std::optional<qint64> omit; // a real account id, or none
    std::optional<CurrencySnapshot> snapshot; // only a snapshot with a source currency
    // Zero or positive: recordLabel copies a stored discount just when it is above zero, so later
    // code tests `> 0` and needs no null check.
    BigInt discount;

    // Since omit never holds kNoAccount, a record without a target account cannot count as seen
    // from the receiving side.
    bool receivingView() const { return omit && *omit == e.toAssetId; }

    const LabelAccount* account(qint64 id) const
    {
        // Returns before the search because a default LabelAccount carries kNoAccount as its id
        // and could otherwise match.
        if (id == kNoAccount)
            return nullptr;
        for (const auto& a : accounts)
            if (a.id == id)
                return &a;
        return nullptr;
    }
    // The account's normalised currency; none for -1, an unknown id or a
    // blank currency.
    std::optional<QString> currencyOf(qint64 id) const
    {
        const LabelAccount* a = account(id);
        return a ? normalizeCurrency(a->currency) : std::nullopt;
    }
    // Account part for types with one account: empty in that account's own list, where the name
    // would repeat on each row. An unknown id still yields the deleted-account text.
    QString single(qint64 id, bool allowNoAccount) const
    {
        if (omit && *omit == id)
            return QString();
        if (id == kNoAccount && !allowNoAccount)
            return QString();
        return assetName(accounts, id);
    }
    // Names the ends that exist, so from 3 and to -1 gives the name of account 3 alone. The
    // omitted account is not dropped here; both ends stay visible in either account's list.
    QString pair(qint64 from, qint64 to) const
    {
        if (from == kNoAccount && to == kNoAccount)
            return QString();
        if (from == kNoAccount)
            return assetName(accounts, to);
        if (to == kNoAccount)
            return assetName(accounts, from);
        return assetName(accounts, from) + QStringLiteral(" → ") + assetName(accounts, to);
    }
    // Dereferences the snapshot, so callers check `snapshot` first; the same holds for
    // snapshotAccount. A source that does not normalise becomes CNY, while snapshotAccount returns
    // none and leaves the fallback to its caller.
    QString snapshotSource() const { return normalizeCurrency(snapshot->sourceCurrency).value_or(kAnchorCurrency); }
    std::optional<QString> snapshotAccount() const { return normalizeCurrency(snapshot->accountCurrency); }
};

QString joinParts(std::initializer_list<QString> parts, const QStringList& extra = {})
{
    // Empty parts are dropped before joining, so a missing account or remark leaves no stray
    // separator: an empty account and the remark "lunch" give "lunch".
    QStringList kept;
    for (const auto& p : parts)
        if (!p.isEmpty())
            kept << p;
    for (const auto& p : extra)
        if (!p.isEmpty())
            kept << p;
    return kept.join(kJoin);
}

// The currency the record's amount is booked in.
QString resolveBookedCurrency(const LabelContext& c)
{
    const LedgerEntry& e = c.e;
    // A transfer has two amounts. Seen from the target account it is booked in the arriving
    // currency, otherwise in the paying one, and labelTransfer picks the matching amount by the
    // same test.
    if (e.type == RecordType::transfer) {
        if (c.receivingView()) {
            // Tests that the snapshot has an account currency at all. One that is present but does
            // not normalise gives CNY; one that is absent leads to the target account, then the
            // paying account.
            if (c.snapshot && c.snapshot->accountCurrency)
                return c.snapshotAccount().value_or(kAnchorCurrency);
            return c.currencyOf(e.toAssetId).value_or(c.currencyOf(e.fromAssetId).value_or(kAnchorCurrency));
        }
        if (c.snapshot)
            return c.snapshotSource();
        return c.currencyOf(e.fromAssetId).value_or(kAnchorCurrency);
    }
    // The snapshot's account currency outranks the accounts. A record entered in USD and booked in
    // CNY resolves to CNY here, and the USD side appears in the note.
    if (c.snapshot) {
        if (auto ac = c.snapshotAccount())
            return *ac;
    }
    std::optional<QString> found;
    switch (e.type) {
    case RecordType::reimbursableExpense:
        // baseLabel calls the same helper for the subtitle, so the currency and the account shown
        // belong together.
        found = c.currencyOf(effectiveReimburseAssetId(e.fromAssetId, e.assetId));
        break;
    case RecordType::balanceAdjustment: found = c.currencyOf(e.fromAssetId); break;
    case RecordType::borrowing:
    case RecordType::lending:
    case RecordType::repayment:
    case RecordType::collection:
    case RecordType::loanInterest:
        found = c.currencyOf(e.fromAssetId);
        // The paying account may be absent or have a blank currency; the other end then decides.
        if (!found)
            found = c.currencyOf(e.toAssetId);
        break;
    default: found = c.currencyOf(e.assetId); break;
    }
    return found.value_or(kAnchorCurrency);
}

// Subtitle and amount of a transfer.
void labelTransfer(const LabelContext& c, const QString& booked, RecordLabel& out)
{
    const LedgerEntry& e = c.e;
    const QString outCur = c.snapshot ? c.snapshotSource() : c.currencyOf(e.fromAssetId).value_or(kAnchorCurrency);
    std::optional<QString> snapshotIn = c.snapshot ? c.snapshotAccount() : std::nullopt;
    // Falls back from the snapshot to the target account and then to the outgoing currency, so a
    // transfer with no known target currency reads as a same-currency one.
    const QString inCur = snapshotIn ? *snapshotIn : c.currencyOf(e.toAssetId).value_or(outCur);
    BigInt arrived;
    // A recorded arriving amount wins. Without one, a same-currency transfer adds the discount
    // back: 9500 paid with a discount of 500 arrives as 10000.
    if (c.snapshot && c.snapshot->accountMinor)
        arrived = *c.snapshot->accountMinor;
    else
        arrived = outCur == inCur ? BigInt(e.moneyMinor + c.discount) : e.moneyMinor;
    // Unlike prefixOf, this writes CNY out when the other side is foreign, so USD to CNY shows
    // "CNY " before the arriving amount. Without it the two currencies in one line could be
    // confused.
    const QString inPrefix =
        (inCur == kAnchorCurrency && outCur == kAnchorCurrency) ? QString() : inCur + QLatin1Char(' ');
    QStringList extra;
    if (c.discount > 0) {
        extra << QStringLiteral("优惠 ") + prefixOf(outCur) + minorDecimalText(c.discount);
        // In the receiving view the amount text already is the arriving amount, so this part would
        // repeat it.
        if (!c.receivingView())
            extra << QStringLiteral("到账 ") + inPrefix + minorDecimalText(arrived);
    }
    // Uses assetName for both ends rather than pair, so an end without an account is spelled out
    // instead of dropped.
    const QString names =
        assetName(c.accounts, e.fromAssetId) + QStringLiteral(" → ") + assetName(c.accounts, e.toAssetId);
    out.subtitle = joinParts({names, e.remark}, extra);
    // No plus or minus is put in front, as a transfer is neither gain nor loss.
    out.amountText = prefixOf(booked) + minorDecimalText(c.receivingView() ? arrived : e.moneyMinor);
}

// The discount parts of a repayment's subtitle.
QStringList repaymentParts(const LabelContext& c, const QString& booked)
{
    QStringList extra;
    if (c.discount <= 0)
        return extra;
    const LedgerEntry& e = c.e;
    const QString arrival = c.snapshot ? c.snapshotSource() : c.currencyOf(e.toAssetId).value_or(booked);
    // With a snapshot the source amount is what reached the creditor. Without one it is the
    // payment plus the discount: 9500 paid and 500 waived settles 10000.
    const BigInt arrived = c.snapshot ? absOf(c.snapshot->sourceMinor) : BigInt(absOf(e.moneyMinor) + c.discount);
    extra << QStringLiteral("优惠 ") + prefixOf(booked) + minorDecimalText(c.discount);
    if (!c.receivingView()) {
        // Same prefix rule as for transfers: CNY is left out when both currencies are CNY.
        const QString arrivalPrefix =
            (arrival == kAnchorCurrency && booked == kAnchorCurrency) ? QString() : arrival + QLatin1Char(' ');
        extra << QStringLiteral("到账 ") + arrivalPrefix + minorDecimalText(arrived);
    }
    return extra;
}

// The base label of the record's type.
RecordLabel baseLabel(const LabelContext& c, AdvanceState advance, const QString& booked)
{
    const LedgerEntry& e = c.e;
    const QString p = prefixOf(booked);
    // Magnitude for branches that choose the sign themselves; `s` below keeps the stored sign and
    // is meant for amounts that are not negative, or for the default branch, which adds no sign.
    const QString a = p + minorDecimalText(absOf(e.moneyMinor));
    const QString s = p + minorDecimalText(e.moneyMinor);
    const bool negative = e.moneyMinor < 0;
    const QString cat = categoryName(c.categories, e.recordCatId);
    const QString plus = QStringLiteral("+");
    const QString minus = QStringLiteral("-");
    RecordLabel out;

    // Negative amounts leave before the switch with the sign turned round: an expense of -1250
    // shows a plus and the text of 1250. The expense and income cases below therefore see zero or
    // more.
    if ((e.type == RecordType::expense || e.type == RecordType::income) && negative) {
        out.title = batch::isInstallmentGeneratedRecord(e.installment) ? cat : QStringLiteral("退款 · ") + cat;
        out.subtitle = joinParts({c.single(e.assetId, false), e.remark});
        out.amountText = (e.type == RecordType::expense ? plus : minus) + a;
        return out;
    }
    switch (e.type) {
    case RecordType::expense:
    case RecordType::income:
        out.title = cat;
        out.subtitle = joinParts({c.single(e.assetId, false), e.remark});
        out.amountText = (e.type == RecordType::expense ? minus : plus) + s;
        break;
    case RecordType::transfer:
        out.title = recordTypeNameOrBill(e.type);
        labelTransfer(c, booked, out);
        break;
    case RecordType::reimbursableExpense:
        out.title = cat + QStringLiteral("（报销）");
        out.subtitle = joinParts({c.single(effectiveReimburseAssetId(e.fromAssetId, e.assetId), false), e.remark});
        out.amountText = negative ? plus + a : minus + s;
        break;
    case RecordType::balanceAdjustment:
        out.title = QStringLiteral("余额调整");
        out.subtitle = joinParts({c.single(e.fromAssetId, false), e.remark});
        // The sign is always written, so a zero adjustment shows a plus.
        out.amountText = (negative ? minus : plus) + a;
        break;
    case RecordType::borrowing:
    case RecordType::collection:
    case RecordType::lending:
        out.title = recordTypeNameOrBill(e.type);
        out.subtitle = joinParts({c.pair(e.fromAssetId, e.toAssetId), e.remark});
        out.amountText = (e.type == RecordType::lending ? minus : plus) + s;
        break;
    case RecordType::repayment:
        out.title = recordTypeNameOrBill(e.type);
        // The discount parts follow the remark, since joinParts places `extra` after the fixed
        // parts.
        out.subtitle = joinParts({c.pair(e.fromAssetId, e.toAssetId), e.remark}, repaymentParts(c, booked));
        out.amountText = minus + s;
        break;
    case RecordType::advanceIncome:
    case RecordType::advanceExpense: {
        // The one place that reads `advance`; for other types its value has no effect.
        const QString state = advance == AdvanceState::settled ? QStringLiteral("已结算") : QStringLiteral("待结算");
        const bool income = e.type == RecordType::advanceIncome;
        out.title =
            cat + (income ? QStringLiteral("（预收·") : QStringLiteral("（预支·")) + state + QStringLiteral("）");
        out.subtitle = joinParts({c.single(e.assetId, false), e.remark});
        out.amountText = (income ? plus : minus) + s;
        break;
    }
    case RecordType::loanInterest:
        out.title = recordTypeNameOrBill(e.type);
        out.subtitle = joinParts({c.pair(e.fromAssetId, e.toAssetId), e.remark});
        // Any subtype other than incoming, including an unset one, shows as money paid.
        out.amountText = (e.subType == RecordSubType::incoming ? plus : minus) + s;
        break;
    case RecordType::fee:
        out.title = recordTypeNameOrBill(e.type);
        // Passing true prints the no-account text for a fee without an account, where most
        // single-account types leave the part out.
        out.subtitle = joinParts({c.single(e.assetId, true), e.remark});
        out.amountText = negative ? plus + a : minus + s;
        break;
    case RecordType::installmentPrincipal:
        out.title = recordTypeNameOrBill(e.type);
        out.subtitle = joinParts({c.single(e.assetId, false), e.remark});
        out.amountText = negative ? plus + a : minus + s;
        break;
    case RecordType::reimbursementReceipt:
        out.title = recordTypeNameOrBill(e.type);
        out.subtitle = joinParts({c.single(e.assetId, true), e.remark});
        out.amountText = plus + s;
        break;
    case RecordType::depositInterest:
        out.title = recordTypeNameOrBill(e.type);
        out.subtitle = joinParts({c.single(e.assetId, false), e.remark});
        out.amountText = plus + s;
        break;
    default: // reimbursement difference, bill instalment and unknown codes
        out.title = recordTypeNameOrBill(e.type);
        out.subtitle = e.remark;
        out.amountText = s;
        break;
    }
    return out;
}

// The note on a record entered in another currency than it was booked in;
// empty when there is none.
QString foreignCurrencyNote(const LabelContext& c)
{
    // A snapshot without an account currency gives no note. One whose account currency is blank is
    // compared as CNY, so a USD source still gets its note.
    if (!c.snapshot || !c.snapshot->accountCurrency)
        return QString();
    const QString source = c.snapshotSource();
    const QString account = c.snapshotAccount().value_or(kAnchorCurrency);
    if (source == account)
        return QString();
    const LedgerEntry& e = c.e;
    if (e.type == RecordType::transfer) {
        // The amount text shows what arrived, so the note tells what left. A transfer's moneyMinor
        // is in the source currency, hence the source code before it.
        if (c.receivingView())
            return QStringLiteral("转出 ") + source + QLatin1Char(' ') + minorDecimalText(absOf(e.moneyMinor));
        // With a discount the subtitle already states the arrival, and without a recorded arriving
        // amount there is nothing to state.
        if (c.discount > 0 || !c.snapshot->accountMinor)
            return QString();
        return QStringLiteral("转入 ") + account + QLatin1Char(' ') + minorDecimalText(*c.snapshot->accountMinor);
    }
    if (e.type == RecordType::repayment) {
        // repaymentParts has then already written the source amount as the arrival. The receiving
        // view skips that part, so the note supplies it there.
        if (c.discount > 0 && !c.receivingView())
            return QString();
        return source + QLatin1Char(' ') + minorDecimalText(absOf(c.snapshot->sourceMinor));
    }
    // The discount comes off the source amount and the result stops at zero: 1000 with a discount
    // of 1200 gives 0, not -200.
    BigInt net = absOf(c.snapshot->sourceMinor) - c.discount;
    if (net < 0)
        net = 0;
    return source + QLatin1Char(' ') + minorDecimalText(net);
}

} // namespace

AdvanceState advanceStateOfExtraInfo(const std::optional<QString>& extraInfo)
{
    try {
        // Reading the advance is inside the try as well, so a Failure from either step counts as
        // pending. Exceptions of other types pass through.
        return RecordExtra::parse(extraInfo).advance() ? AdvanceState::settled : AdvanceState::pending;
    } catch (const Failure&) {
        return AdvanceState::pending;
    }
}

QString recordTypeNameOrBill(RecordType type)
{
    const QString name = recordTypeLabel(type);
    return name.isEmpty() ? QStringLiteral("账单") : name;
}

QString categoryName(std::span<const stats::CategoryMeta> categories, qint64 categoryId)
{
    const stats::CategoryMeta* found = nullptr;
    for (const auto& c : categories)
        if (c.id == categoryId) {
            found = &c;
            break;
        }
    if (!found)
        return QStringLiteral("未分类");
    // Looks one level up and no further. A parent that is not in the list falls through to the
    // plain name.
    if (found->parentId != kNoCategory)
        for (const auto& c : categories)
            if (c.id == found->parentId)
                return c.name + kJoin + found->name;
    return found->name;
}

QString assetName(std::span<const LabelAccount> accounts, qint64 assetId)
{
    // Tested before the search, so that no account and a deleted account keep separate texts.
    if (assetId == kNoAccount)
        return QStringLiteral("无账户");
    for (const auto& a : accounts)
        if (a.id == assetId)
            return a.name;
    return QStringLiteral("账户已删除");
}

RecordLabel recordLabel(const LedgerEntry& entry, AdvanceState advance, std::span<const stats::CategoryMeta> categories,
                        std::span<const LabelAccount> accounts, std::optional<qint64> omitRedundantAssetId)
{
    LabelContext c{entry, categories, accounts, std::nullopt, std::nullopt, BigInt(0)};
    // Dropping -1 here lets receivingView and single compare ids directly. If it were kept, a
    // transfer without a target would be taken for an incoming one.
    if (omitRedundantAssetId && *omitRedundantAssetId != kNoAccount)
        c.omit = omitRedundantAssetId;
    if (entry.curr && entry.curr->isValid())
        c.snapshot = *entry.curr;
    if (entry.discountMinor && *entry.discountMinor > 0)
        c.discount = *entry.discountMinor;
    const QString booked = resolveBookedCurrency(c);
    RecordLabel label = baseLabel(c, advance, booked);
    const QString note = foreignCurrencyNote(c);
    // An empty subtitle takes the note alone, which avoids a leading separator.
    if (!note.isEmpty())
        label.subtitle = label.subtitle.isEmpty() ? note : label.subtitle + kJoin + note;
    return label;
}

QString recordBookedCurrency(const LedgerEntry& entry, std::span<const LabelAccount> accounts)
{
    // With no omitted account, a transfer from USD to CNY gives USD here, while its label in the
    // target account's list is written in CNY. The empty category list is harmless because the
    // currency resolution does not read it.
    LabelContext c{entry, {}, accounts, std::nullopt, std::nullopt, BigInt(0)};
    if (entry.curr && entry.curr->isValid())
        c.snapshot = *entry.curr;
    return resolveBookedCurrency(c);
}

} // namespace zm::ledger
