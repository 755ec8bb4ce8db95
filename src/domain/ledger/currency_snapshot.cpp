#include "domain/ledger/currency_snapshot.h"

#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_extra.h"

namespace zm {

namespace {

const QString kConvertedTooSmall = QStringLiteral("跨币种折算后入账金额过小（0.00），请调整金额或汇率");

// The snapshot proposed in, or kept by, the working side data, by its kind.
enum class SnapshotKind { absent, blank, present };
SnapshotKind kindOf(const std::optional<CurrencySnapshot>& s)
{
    if (!s)
        return SnapshotKind::absent;
    return s->isValid() ? SnapshotKind::present : SnapshotKind::blank;
}

QString normalized(const QString& code) { return normalizeCurrency(code).value_or(QString()); }
QString normalized(const std::optional<QString>& code) { return normalizeCurrency(code).value_or(QString()); }

// The inputs with the stored snapshot read once.
struct Settlement {
    const SnapshotInputs& in;
    const SnapshotRates& rates;
    std::optional<CurrencySnapshot> storedSnapshot; // when valid
    BigInt discount() const { return in.discount.value_or(0); }
};

// Whether the stored snapshot is kept as it is.
bool keepsStoredSnapshot(const Settlement& s, const std::optional<CurrencySnapshot>& proposal)
{
    const SnapshotInputs& in = s.in;
    if (!in.stored || in.stored->type != in.type || !s.storedSnapshot)
        return false;
    const CurrencySnapshot& o = *s.storedSnapshot;
    if (in.stored->discountMinor != s.discount())
        return false;
    const bool proposed = kindOf(proposal) == SnapshotKind::present;
    const bool absent = kindOf(proposal) == SnapshotKind::absent;
    if (in.type == RecordType::transfer) {
        const QString& from = in.fromCurrency;
        const QString& to = in.accountCurrency;
        if (in.money != in.stored->moneyMinor)
            return false;
        if (proposed)
            return normalized(proposal->sc) == normalized(o.sc) && proposal->sm == o.sm
                && normalized(proposal->ac) == normalized(o.ac) && proposal->am == o.am;
        return absent && from == to && from == normalized(o.sc) && to == normalized(o.ac)
            && (from != kAnchorCurrency || s.discount() > 0);
    }
    const BigInt oldAmount = o.am.value_or(in.stored->moneyMinor);
    if (proposed) {
        const BigInt newAmount = proposal->am.value_or(in.money);
        return normalized(proposal->sc) == normalized(o.sc) && proposal->sm == o.sm
            && normalized(proposal->ac) == normalized(o.ac) && newAmount == oldAmount;
    }
    return absent && in.accountCurrency == normalized(o.ac) && in.accountCurrency == normalized(o.sc)
        && in.money == oldAmount;
}

bool sameAsStored(const Settlement& s, const std::optional<CurrencySnapshot>& c)
{
    return s.in.stored && s.in.stored->type == s.in.type && s.storedSnapshot && c && *c == *s.storedSnapshot;
}

void settleTransfer(const Settlement& s, RecordExtra& extra)
{
    const SnapshotInputs& in = s.in;
    const QString& from = in.fromCurrency;
    const QString& to = in.accountCurrency;
    const BigInt d0 = s.discount();
    if (from == kAnchorCurrency && to == kAnchorCurrency && d0 <= 0) {
        extra.setCurrency(std::nullopt);
        return;
    }
    const auto c = extra.currency();
    const SnapshotKind kind = kindOf(c);
    if (in.stored && in.stored->type == RecordType::transfer && kind != SnapshotKind::absent && sameAsStored(s, c))
        return;
    if (kind == SnapshotKind::present && c->am && c->bm && normalized(c->sc) == from && normalized(c->ac) == to
        && c->sm == in.money && (d0 <= 0 || (c->dam && c->dbm))) {
        if (*c->am > 0 && *c->bm >= 0)
            return;
        throwValidation(kConvertedTooSmall);
    }
    if (from == kAnchorCurrency && to == kAnchorCurrency) {
        CurrencySnapshot anchor;
        anchor.sc = from;
        anchor.sm = in.money;
        anchor.ac = to;
        anchor.am = in.money + d0;
        anchor.bc = kAnchorCurrency;
        anchor.bm = in.money;
        anchor.dam = d0;
        anchor.dbm = d0;
        extra.setCurrency(anchor);
        return;
    }
    const RateTable& rates = s.rates.get();
    BigInt target;
    if (from == to) {
        rates.requireValidRate(from);
        target = in.money + d0;
    } else if (kind == SnapshotKind::present && c->am && normalized(c->ac) == to) {
        rates.requireValidRate(from);
        rates.requireValidRate(to);
        if (*c->am <= 0)
            throwValidation(kConvertedTooSmall);
        target = *c->am;
    } else {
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
    if (kind == SnapshotKind::blank)
        return;
    if (kind == SnapshotKind::absent) {
        if (in.accountCurrency != kAnchorCurrency)
            extra.setCurrency(billSnapshot(in.accountCurrency, in.money, s.rates.get(), in.accountCurrency,
                                           in.money + d0, in.discount, true));
        return;
    }
    const QString sourceCurrency = normalized(c->sc);
    const auto accountCode = normalizeCurrency(c->ac);
    const QString g = accountCode.value_or(in.accountCurrency);
    const bool unchanged = sameAsStored(s, c);
    if (!unchanged && in.hasAccount && accountCode && *accountCode != in.accountCurrency)
        throwValidation(QStringLiteral("账单多币种快照账户币种（") + *accountCode + QStringLiteral("）与所选账户币种（")
                        + in.accountCurrency + QStringLiteral("）不一致"));
    if (unchanged || (sourceCurrency == kAnchorCurrency && g == kAnchorCurrency))
        return;
    const BigInt source = c->sm;
    const BigInt netSource = source > d0 ? BigInt(source - d0) : BigInt(0);
    const BigInt accountAmount = c->am.value_or(in.money);
    if (sourceCurrency != g && netSource > 0 && accountAmount <= 0)
        throwValidation(kConvertedTooSmall);
    const bool baseMissing = !c->bm || (d0 > 0 && (!c->dam || !c->dbm));
    if (baseMissing && g == kAnchorCurrency && d0 <= 0) {
        CurrencySnapshot anchored;
        anchored.sc = sourceCurrency;
        anchored.sm = source;
        anchored.ac = kAnchorCurrency;
        anchored.am = accountAmount;
        anchored.bc = kAnchorCurrency;
        anchored.bm = accountAmount;
        extra.setCurrency(anchored);
        return;
    }
    if (baseMissing) {
        extra.setCurrency(billSnapshot(g, accountAmount, s.rates.get(), sourceCurrency, source, in.discount, true));
        return;
    }
    if (*c->bm < 0)
        throwValidation(kConvertedTooSmall);
    if (!c->am) {
        CurrencySnapshot completed;
        completed.sc = sourceCurrency;
        completed.sm = source;
        completed.ac = g;
        completed.am = in.money;
        completed.bc = c->bc.value_or(kAnchorCurrency);
        completed.bm = c->bm;
        completed.dam = c->dam;
        completed.dbm = c->dbm;
        extra.setCurrency(completed);
    }
}

} // namespace

std::optional<Json> settleSnapshot(const SnapshotInputs& in, const SnapshotRates& rates)
{
    Settlement s{in, rates, std::nullopt};
    if (in.stored && in.stored->curr) {
        const auto stored = CurrencySnapshot::fromJson(*in.stored->curr);
        if (stored && stored->isValid())
            s.storedSnapshot = stored;
    }
    // The working side data holds the proposal alone.
    RecordExtra extra;
    if (in.proposal)
        extra.raw()["curr"] = *in.proposal;
    if (keepsStoredSnapshot(s, extra.currency()))
        extra.raw()["curr"] = *in.stored->curr;
    if (in.type == RecordType::transfer)
        settleTransfer(s, extra);
    else
        settleBill(s, extra);
    const auto it = extra.raw().find("curr");
    if (it == extra.raw().end())
        return std::nullopt;
    return *it;
}

} // namespace zm
