/*
 * Decides which currency snapshot a record is to be stored with, or that it has none.
 * settleSnapshot puts the proposal into a scratch RecordExtra, swaps in the stored snapshot if the
 * edit did not touch what it depends on, and then lets settleTransfer or settleBill accept,
 * complete, rebuild or remove it. Both work on that scratch object in place, and its "curr" value
 * at the end is the result. Rates are requested only on paths that must compute amounts, and
 * amounts that are too small end in a validation failure.
 */
#include "domain/ledger/currency_snapshot.h"

#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_extra.h"

namespace zm::ledger {

namespace {

const QString kConvertedTooSmall = QStringLiteral("跨币种折算后入账金额过小（0.00），请调整金额或汇率");

// The snapshot proposed in, or kept by, the working side data, by its kind.
enum class SnapshotKind { absent, blank, present };
SnapshotKind kindOf(const std::optional<CurrencySnapshot>& s)
{
    // Blank means a snapshot was given but is not valid; it is handled differently from no
    // snapshot at all.
    if (!s)
        return SnapshotKind::absent;
    return s->isValid() ? SnapshotKind::present : SnapshotKind::blank;
}

// A code without a normal form becomes an empty text, so two such codes compare as equal.
QString normalized(const QString& code) { return normalizeCurrency(code).value_or(QString()); }
QString normalized(const std::optional<QString>& code) { return normalizeCurrency(code).value_or(QString()); }

// The inputs with the stored snapshot read once.
struct Settlement {
    // Held by reference, so a Settlement must not outlive the arguments of settleSnapshot.
    const SnapshotInputs& in;
    const SnapshotRates& rates;
    std::optional<CurrencySnapshot> storedSnapshot; // when valid
    // A missing discount counts as 0 in the arithmetic, while the snapshot builders get
    // in.discount itself and still see that it was missing.
    BigInt discount() const { return in.discount.value_or(0); }
};

// Whether the stored snapshot is kept as it is.
bool keepsStoredSnapshot(const Settlement& s, const std::optional<CurrencySnapshot>& proposal)
{
    const SnapshotInputs& in = s.in;
    // A change of record type, or a stored snapshot that is not valid, rules out keeping it.
    if (!in.stored || in.stored->type != in.type || !s.storedSnapshot)
        return false;
    const CurrencySnapshot& o = *s.storedSnapshot;
    if (in.stored->discountMinor != s.discount())
        return false;
    // A blank proposal sets neither flag, so it never keeps the stored snapshot.
    const bool proposed = kindOf(proposal) == SnapshotKind::present;
    const bool absent = kindOf(proposal) == SnapshotKind::absent;
    if (in.type == RecordType::transfer) {
        const QString& from = in.fromCurrency;
        const QString& to = in.accountCurrency;
        if (in.money != in.stored->moneyMinor)
            return false;
        if (proposed)
            return normalized(proposal->sourceCurrency) == normalized(o.sourceCurrency)
                && proposal->sourceMinor == o.sourceMinor
                && normalized(proposal->accountCurrency) == normalized(o.accountCurrency)
                && proposal->accountMinor == o.accountMinor;
        // With no proposal only a transfer within one currency can keep its snapshot; between two
        // currencies it is converted again. An anchor-currency transfer qualifies only with a
        // discount, as settleTransfer stores none otherwise.
        return absent && from == to && from == normalized(o.sourceCurrency) && to == normalized(o.accountCurrency)
            && (from != kAnchorCurrency || s.discount() > 0);
    }
    // A stored snapshot without an account amount is compared by the record's own money.
    const BigInt oldAmount = o.accountMinor.value_or(in.stored->moneyMinor);
    if (proposed) {
        const BigInt newAmount = proposal->accountMinor.value_or(in.money);
        return normalized(proposal->sourceCurrency) == normalized(o.sourceCurrency)
            && proposal->sourceMinor == o.sourceMinor
            && normalized(proposal->accountCurrency) == normalized(o.accountCurrency) && newAmount == oldAmount;
    }
    // Without a proposal the stored snapshot must be in the account's currency on both sides. One
    // with a foreign source is therefore not carried over.
    return absent && in.accountCurrency == normalized(o.accountCurrency)
        && in.accountCurrency == normalized(o.sourceCurrency) && in.money == oldAmount;
}

bool sameAsStored(const Settlement& s, const std::optional<CurrencySnapshot>& c)
{
    // Also true after settleSnapshot has put the stored snapshot back, which is how the settle
    // functions recognise a kept one.
    return s.in.stored && s.in.stored->type == s.in.type && s.storedSnapshot && c && *c == *s.storedSnapshot;
}

void settleTransfer(const Settlement& s, RecordExtra& extra)
{
    const SnapshotInputs& in = s.in;
    const QString& from = in.fromCurrency;
    const QString& to = in.accountCurrency;
    const BigInt d0 = s.discount();
    // This comes first, so even a kept snapshot is removed when both sides use the anchor currency
    // and no discount applies.
    if (from == kAnchorCurrency && to == kAnchorCurrency && d0 <= 0) {
        extra.setCurrency(std::nullopt);
        return;
    }
    const auto c = extra.currency();
    const SnapshotKind kind = kindOf(c);
    // An unchanged snapshot returns before any rate is needed, so editing other parts of a record
    // does not revalue it.
    if (in.stored && in.stored->type == RecordType::transfer && kind != SnapshotKind::absent && sameAsStored(s, c))
        return;
    // A proposal is taken as it stands only if its currencies and source amount match the inputs
    // and its base amount is filled in. With a discount, both discount amounts are required too; a
    // proposal that falls short is recomputed below.
    if (kind == SnapshotKind::present && c->accountMinor && c->baseMinor && normalized(c->sourceCurrency) == from
        && normalized(c->accountCurrency) == to && c->sourceMinor == in.money
        && (d0 <= 0 || (c->discountAccountMinor && c->discountBaseMinor))) {
        // The account amount must be above zero, whereas a base amount of 0 is accepted.
        if (*c->accountMinor > 0 && *c->baseMinor >= 0)
            return;
        throwValidation(kConvertedTooSmall);
    }
    // The discount is positive here, since the case without one returned at the top. Money 1000
    // with discount 50 gives account amount 1050, base amount 1000 and 50 for both discount
    // amounts.
    if (from == kAnchorCurrency && to == kAnchorCurrency) {
        CurrencySnapshot anchor;
        anchor.sourceCurrency = from;
        anchor.sourceMinor = in.money;
        anchor.accountCurrency = to;
        anchor.accountMinor = in.money + d0;
        anchor.baseCurrency = kAnchorCurrency;
        anchor.baseMinor = in.money;
        anchor.discountAccountMinor = d0;
        anchor.discountBaseMinor = d0;
        extra.setCurrency(anchor);
        return;
    }
    const RateTable& rates = s.rates.get();
    BigInt target;
    if (from == to) {
        // Nothing is converted between the two sides, but the rate must still be valid because
        // transferSnapshot works with the table below.
        rates.requireValidRate(from);
        target = in.money + d0;
    } else if (kind == SnapshotKind::present && c->accountMinor && normalized(c->accountCurrency) == to) {
        // The proposal's account amount is kept as the target, and the rest of the snapshot is
        // built anew around it.
        rates.requireValidRate(from);
        rates.requireValidRate(to);
        if (*c->accountMinor <= 0)
            throwValidation(kConvertedTooSmall);
        target = *c->accountMinor;
    } else {
        // The discount is added before converting, so the target covers money plus discount, as in
        // the same-currency case.
        target = rates.convertStrict(in.money + d0, from, to);
    }
    extra.setCurrency(transferSnapshot(in.money, rates, from, to, target, in.discount, true));
}

void settleBill(const Settlement& s, RecordExtra& extra)
{
    const SnapshotInputs& in = s.in;
    const BigInt d0 = s.discount();
    const auto c = extra.currency();
    const SnapshotKind kind = kindOf(c);
    // A blank snapshot is left untouched and so becomes the result.
    if (kind == SnapshotKind::blank)
        return;
    if (kind == SnapshotKind::absent) {
        // An anchor-currency bill needs no snapshot. For another currency the source amount is
        // money plus discount: money 900 with discount 100 records a source of 1000.
        if (in.accountCurrency != kAnchorCurrency)
            extra.setCurrency(billSnapshot(in.accountCurrency, in.money, s.rates.get(), in.accountCurrency,
                                           in.money + d0, in.discount, true));
        return;
    }
    const QString sourceCurrency = normalized(c->sourceCurrency);
    const auto accountCode = normalizeCurrency(c->accountCurrency);
    // A proposal that names no usable account currency takes that of the record.
    const QString g = accountCode.value_or(in.accountCurrency);
    const bool unchanged = sameAsStored(s, c);
    // A mismatch is refused only for a changed snapshot on a record with an account, so an old one
    // can be saved again as it was.
    if (!unchanged && in.hasAccount && accountCode && *accountCode != in.accountCurrency)
        throwValidation(QStringLiteral("账单多币种快照账户币种（") + *accountCode + QStringLiteral("）与所选账户币种（")
                        + in.accountCurrency + QStringLiteral("）不一致"));
    if (unchanged || (sourceCurrency == kAnchorCurrency && g == kAnchorCurrency))
        return;
    const BigInt source = c->sourceMinor;
    // Floored at 0: a source of 80 with a discount of 100 leaves nothing, and the check below then
    // lets an account amount of 0 pass.
    const BigInt netSource = source > d0 ? BigInt(source - d0) : BigInt(0);
    const BigInt accountAmount = c->accountMinor.value_or(in.money);
    if (sourceCurrency != g && netSource > 0 && accountAmount <= 0)
        throwValidation(kConvertedTooSmall);
    // With a discount, the base side counts as complete only if both discount amounts are present.
    const bool baseMissing = !c->baseMinor || (d0 > 0 && (!c->discountAccountMinor || !c->discountBaseMinor));
    // When the account is in the anchor currency the base amount equals the account amount, so no
    // rates are needed.
    if (baseMissing && g == kAnchorCurrency && d0 <= 0) {
        CurrencySnapshot anchored;
        anchored.sourceCurrency = sourceCurrency;
        anchored.sourceMinor = source;
        anchored.accountCurrency = kAnchorCurrency;
        anchored.accountMinor = accountAmount;
        anchored.baseCurrency = kAnchorCurrency;
        anchored.baseMinor = accountAmount;
        extra.setCurrency(anchored);
        return;
    }
    if (baseMissing) {
        extra.setCurrency(billSnapshot(g, accountAmount, s.rates.get(), sourceCurrency, source, in.discount, true));
        return;
    }
    // The base amount is present from here on, because every case without it has returned.
    if (*c->baseMinor < 0)
        throwValidation(kConvertedTooSmall);
    // Only the account amount can still be missing. It is filled from the record's money and the
    // other amounts are carried over; a complete proposal stays as given.
    if (!c->accountMinor) {
        CurrencySnapshot completed;
        completed.sourceCurrency = sourceCurrency;
        completed.sourceMinor = source;
        completed.accountCurrency = g;
        completed.accountMinor = in.money;
        completed.baseCurrency = c->baseCurrency.value_or(kAnchorCurrency);
        completed.baseMinor = c->baseMinor;
        completed.discountAccountMinor = c->discountAccountMinor;
        completed.discountBaseMinor = c->discountBaseMinor;
        extra.setCurrency(completed);
    }
}

} // namespace

std::optional<Json> settleSnapshot(const SnapshotInputs& in, const SnapshotRates& rates)
{
    Settlement s{in, rates, std::nullopt};
    if (in.stored && in.stored->curr) {
        // A stored snapshot that cannot be read or is not valid is treated as if there were none.
        const auto stored = CurrencySnapshot::fromJson(*in.stored->curr);
        if (stored && stored->isValid())
            s.storedSnapshot = stored;
    }
    // The working side data holds the proposal alone.
    RecordExtra extra;
    if (in.proposal)
        extra.raw()["curr"] = *in.proposal;
    // Must run before the settle functions, which then see the stored snapshot as the current one.
    // The stored JSON is copied as it is, and it exists here because keepsStoredSnapshot requires
    // a snapshot read from it.
    if (keepsStoredSnapshot(s, extra.currency()))
        extra.raw()["curr"] = *in.stored->curr;
    if (in.type == RecordType::transfer)
        settleTransfer(s, extra);
    else
        settleBill(s, extra);
    const auto it = extra.raw().find("curr");
    // No key remains if nothing was proposed or built, or if the transfer rule removed it.
    if (it == extra.raw().end())
        return std::nullopt;
    return *it;
}

} // namespace zm::ledger
