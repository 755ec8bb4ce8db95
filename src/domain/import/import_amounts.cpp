/*
 * Turns validated import rows into the amounts and currency snapshots that bills and transfers are
 * stored with, and chooses the type, look and currency of accounts an import has to create.
 * Amounts are integers in minor units. Currency codes go through normalizeCurrency, and an absent
 * or unusable one falls back to the account's currency and then to the anchor of the rate table.
 * Missing rates and amounts over the limit are reported by throwing a validation Failure, so a
 * caller gets either a complete result or none.
 */
#include "domain/import/import_amounts.h"

#include "core/failure.h"
#include "domain/account/bank_icon_catalog.h"
#include "domain/import/import_cells.h"
#include "domain/ledger/amount_limit.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace zm::imports {

namespace {

const QString kOverLimit = QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT);

const BigInt& amountLimit()
{
    static const BigInt limit(kImportAmountLimitMinor);
    return limit;
}

// Compares the magnitude, so negative amounts are bounded too; an amount equal to the limit
// passes.
void requireWithinLimit(const BigInt& v)
{
    if (absOf(v) > amountLimit())
        throw Failure(FailureCode::validation, kOverLimit);
}

// `prefix` must end with an opening full-width bracket, which the text added here closes.
QString rateMessage(const QString& prefix, const QStringList& codes)
{
    return prefix + codes.join(QStringLiteral(", ")) + QStringLiteral("），请先维护汇率后再导入");
}

// The key under which currencies are inferred and also the name given to the new account. Both
// sides must shorten names alike, or newImportAccountFor would not find the inferred currency of a
// long name.
QString keyOf(const QString& name) { return truncateRunes(name.trimmed(), kImportAccountNameLimit); }

} // namespace

// Returns 6 when the name contains one of the credit words, else 0. The Chinese words are matched
// as written, the Latin ones against the lowercased name, so "My Huabei" gives 6.
qint64 inferAutoCreatedFundingType(const QString& name)
{
    for (const char16_t* word : {u"信用卡", u"贷记卡", u"花呗", u"白条", u"信用付", u"月付"}) {
        if (name.contains(QString::fromUtf16(word)))
            return 6;
    }
    const QString lower = name.toLower();
    for (const char* word : {"credit card", "huabei", "baitiao"}) {
        if (lower.contains(QLatin1String(word)))
            return 6;
    }
    return 0;
}

// Gathers the currencies seen with each account name in three levels of evidence and lets the
// highest non-empty level decide. A name gets an entry only if that level holds exactly one code;
// names without one are absent from the result.
QHash<QString, QString> inferNewAccountCurrencies(const QList<ValidImportRow>& rows)
{
    // name → codes, per level, names in first-seen order.
    struct Levels {
        // strong: the row's own account, amount not zero; weak: the target of a transfer, amount
        // not zero; zero: either of them in a row whose amount is zero.
        QSet<QString> strong, weak, zero;
    };
    QHash<QString, Levels> seen;
    QStringList order;
    auto observe = [&](const QString& name, const std::optional<QString>& currency, bool isZeroRow,
                       bool isWeakTargetFallback) {
        const QString key = keyOf(name);
        const auto code = ledger::normalizeCurrency(currency);
        if (key.isEmpty() || !code)
            return;
        // Has to come before seen[key] below, which inserts the key.
        if (!seen.contains(key))
            order.append(key);
        Levels& l = seen[key];
        (isZeroRow ? l.zero : isWeakTargetFallback ? l.weak : l.strong).insert(*code);
    };
    for (const ValidImportRow& row : rows) {
        const bool zero = row.amountMinor == 0;
        observe(row.accountName, row.currency, zero, false);
        if (row.type == ledger::RecordType::transfer)
            observe(row.toAccountName, row.currency, zero, true);
    }
    QHash<QString, QString> out;
    for (const QString& name : order) {
        const Levels& l = seen[name];
        // A conflict does not fall through to a lower level: strong {USD} with weak {CNY} gives
        // USD, while strong {USD, EUR} gives nothing even if weak holds one code.
        const QSet<QString>& decides = !l.strong.isEmpty() ? l.strong : !l.weak.isEmpty() ? l.weak : l.zero;
        if (decides.size() == 1)
            out.insert(name, *decides.begin());
    }
    return out;
}

NewImportAccount newImportAccountFor(const QString& name, const QHash<QString, QString>& inferred)
{
    NewImportAccount a;
    a.name = keyOf(name);
    a.type = inferAutoCreatedFundingType(a.name);
    // A recognised institution takes precedence over the generic icons. The type is worked out
    // first because the match depends on it.
    if (const auto match = account::matchReviewedInstitution(a.name, int(a.type))) {
        a.icon = match->iconKey;
        a.color = match->colorHex;
    } else if (a.type == 6) {
        a.icon = QStringLiteral("builtin:type.credit_card");
        a.color = QStringLiteral("#9C27B0");
    } else if (a.name.contains(QStringLiteral("现金"))) {
        a.icon = QStringLiteral("builtin:type.cash");
    } else {
        a.icon = QStringLiteral("builtin:type.other_account");
    }
    const QString code = inferred.value(a.name);
    // The currency is set only when it differs from the anchor; otherwise the field keeps its
    // default.
    if (!code.isEmpty() && code != ledger::kAnchorCurrency)
        a.currency = code;
    return a;
}

// Null means there is no account. An account whose currency is absent or unusable counts as being
// in the anchor currency.
std::optional<QString> assetCurrencyOrNull(const std::optional<ImportAccount>& account)
{
    if (!account)
        return std::nullopt;
    return ledger::normalizeCurrency(account->currency).value_or(ledger::kAnchorCurrency);
}

QStringList importRowCurrencies(const QList<ValidImportRow>& rows, const QList<ImportAccountRef>& accounts)
{
    QHash<QString, std::optional<QString>> accountCurrency;
    for (const ImportAccountRef& a : accounts) {
        const QString name = a.name.trimmed();
        // Accounts of type 4 are left out. The first account with a name keeps it, even if its
        // currency proves unusable and is stored as null.
        if (a.type != 4 && !name.isEmpty() && !accountCurrency.contains(name))
            accountCurrency.insert(name, ledger::normalizeCurrency(a.currency));
    }
    QStringList out;
    QSet<QString> seen;
    const auto note = [&](const std::optional<QString>& code) {
        if (!code || *code == ledger::kAnchorCurrency || seen.contains(*code))
            return;
        seen.insert(*code);
        out.append(*code);
    };
    for (const ValidImportRow& row : rows) {
        note(ledger::normalizeCurrency(row.currency));
        for (const QString* name : {&row.accountName, &row.toAccountName}) {
            // Comparing addresses tells which field is being visited: the target account counts
            // for transfers only.
            if (name->isEmpty() || (name == &row.toAccountName && row.type != ledger::RecordType::transfer))
                continue;
            const auto it = accountCurrency.constFind(*name);
            if (it != accountCurrency.cend())
                note(*it);
        }
    }
    return out;
}

QStringList currenciesWithoutRate(const QStringList& codes, const ledger::RateTable& rates)
{
    QStringList out;
    for (const QString& code : codes)
        if (code != rates.anchor() && !rates.hasValidPositiveRate(code))
            out.append(code);
    return out;
}

// Works out a bill's amount in the account's currency and, unless everything is in the base
// currency, a snapshot of it in source, account and base currency. Conversions run on magnitudes
// and the sign is put back afterwards. Without an account, the source currency stands in for the
// account's.
ImportBillAmounts importBillAmounts(const ValidImportRow& row, const std::optional<ImportAccount>& account,
                                    const ledger::RateTable& rates)
{
    const QString base = rates.anchor();
    std::optional<QString> accountCurrency = assetCurrencyOrNull(account);
    const QString source = ledger::normalizeCurrency(row.currency).value_or(accountCurrency.value_or(base));
    const QString accCur = account ? *accountCurrency : source;
    const BigInt sign = row.amountMinor < 0 ? BigInt(-1) : BigInt(1);
    const BigInt abs = absOf(row.amountMinor);
    const BigInt disc = row.discountMinor.value_or(0);

    ImportBillAmounts out;
    out.discountMinor = row.discountMinor;
    ledger::CurrencySnapshot snap;
    snap.sourceCurrency = source;
    // The source amount is before discount for non-negative rows: 900 with a discount of 100 is
    // recorded as 1000. A negative row keeps its amount, so -500 stays -500.
    snap.sourceMinor = row.amountMinor < 0 ? BigInt(-abs) : BigInt(abs + disc);
    snap.accountCurrency = accCur;
    snap.baseCurrency = base;
    if (source == accCur) {
        out.moneyMinor = row.amountMinor;
        // With source, account and base all the same there is nothing to convert, and the result
        // carries no snapshot.
        if (source == base)
            return out;
        if (!rates.hasValidPositiveRate(source))
            throw Failure(FailureCode::validation, rateMessage(QStringLiteral("缺少外币账单折算汇率（"), {source}));
        const BigInt baseAmount = abs == 0 ? BigInt(0) : rates.convertStrict(abs, source, base, false);
        snap.accountMinor = row.amountMinor;
        snap.baseMinor = baseAmount * sign;
        if (disc > 0) {
            snap.discountAccountMinor = disc;
            snap.discountBaseMinor = rates.convertStrict(disc, source, base, false);
        }
        out.snapshot = snap;
        return out;
    }
    // Both currencies are checked before any conversion, so one message can name them all.
    QStringList missing;
    for (const QString& code : {source, accCur}) {
        if (code != base && !rates.hasValidPositiveRate(code) && !missing.contains(code))
            missing.append(code);
    }
    if (!missing.isEmpty())
        throw Failure(FailureCode::validation, rateMessage(QStringLiteral("缺少外币账单折算汇率（"), missing));
    const BigInt accAmount = abs == 0 ? BigInt(0) : rates.convertStrict(abs, source, accCur);
    requireWithinLimit(accAmount);
    std::optional<BigInt> accDisc;
    if (disc > 0)
        accDisc = rates.convertStrict(disc, source, accCur, abs == 0);
    BigInt baseAmount = 0;
    // An account in the base currency reuses the converted amount, which keeps the account and
    // base figures identical. Otherwise a source already in base is taken as it is, and the last
    // case converts from the account amount.
    if (abs != 0)
        baseAmount = accCur == base ? accAmount
            : source == base        ? abs
                                    : rates.convertStrict(accAmount, accCur, base, false);
    std::optional<BigInt> baseDisc;
    if (disc > 0)
        baseDisc = source == base ? disc : accCur == base ? *accDisc : rates.convertStrict(disc, source, base, false);
    out.moneyMinor = accAmount * sign;
    snap.accountMinor = out.moneyMinor;
    snap.baseMinor = baseAmount * sign;
    snap.discountAccountMinor = accDisc;
    snap.discountBaseMinor = baseDisc;
    out.snapshot = snap;
    return out;
}

// The source account is charged the net amount while the target receives the gross, net plus
// discount. With one currency throughout, 900 and a discount of 100 give 900 out and 1000 in.
ImportTransferAmounts importTransferAmounts(const ValidImportRow& row, const ImportAccount& from,
                                            const ImportAccount& to, const ledger::RateTable& rates)
{
    const QString base = rates.anchor();
    const QString fromCur = ledger::normalizeCurrency(from.currency).value_or(base);
    const QString toCur = ledger::normalizeCurrency(to.currency).value_or(base);
    const QString source = ledger::normalizeCurrency(row.currency).value_or(fromCur);

    QStringList foreign;
    for (const QString& code : {source, fromCur, toCur}) {
        if (code != base && !foreign.contains(code))
            foreign.append(code);
    }
    QStringList missing;
    for (const QString& code : foreign) {
        if (!rates.hasValidPositiveRate(code))
            missing.append(code);
    }
    if (!missing.isEmpty()) {
        std::sort(missing.begin(), missing.end());
        // The wording depends on how many foreign currencies are involved, not on how many lack a
        // rate.
        if (foreign.size() == 1)
            throw Failure(FailureCode::validation, rateMessage(QStringLiteral("缺少外币转账所需汇率（"), missing));
        throw Failure(FailureCode::validation, rateMessage(QStringLiteral("缺少跨币种转账所需汇率（"), missing));
    }

    BigInt amount = row.amountMinor;
    BigInt disc = row.discountMinor.value_or(0);
    const BigInt gross = amount + disc;
    requireWithinLimit(gross);
    if (source != fromCur) {
        // Remembered now because `amount` is overwritten before the discount is converted.
        const bool zeroAmount = amount == 0;
        amount = zeroAmount ? BigInt(0) : rates.convertStrict(amount, source, fromCur);
        disc = disc > 0 ? rates.convertStrict(disc, source, fromCur, zeroAmount) : BigInt(0);
        requireWithinLimit(amount + disc);
    }
    ImportTransferAmounts out;
    out.moneyMinor = amount;
    if (disc > 0)
        out.discountMinor = disc;
    BigInt target;
    // The gross is used untouched when the target shares the row's currency, sparing it a
    // conversion. When both accounts share a currency, the target is the sum of the converted
    // parts, so the two sides differ by exactly the discount.
    if (source == toCur)
        target = gross;
    else if (fromCur == toCur)
        target = amount + disc;
    else
        target = gross == 0 ? BigInt(0) : rates.convertStrict(gross, source, toCur);
    requireWithinLimit(target);
    // The snapshot is left out only when both accounts are in the base currency and there is no
    // discount.
    if (!(fromCur == base && toCur == base && disc == 0))
        out.snapshot = ledger::transferSnapshot(amount, rates, fromCur, toCur, target, out.discountMinor, true);

    if (row.feeMinor > 0) {
        // The fee is charged in the source account's currency; the fee snapshot also keeps the
        // row's original figure.
        const BigInt fee = source == fromCur ? row.feeMinor : rates.convertStrict(row.feeMinor, source, fromCur);
        requireWithinLimit(fee);
        out.feeMinor = fee;
        if (source != base || fromCur != base) {
            for (const QString& code : {source, fromCur}) {
                if (code != base && !rates.hasValidPositiveRate(code))
                    throw Failure(FailureCode::validation,
                                  rateMessage(QStringLiteral("缺少转账手续费所需汇率（"), {code}));
            }
            out.feeSnapshot = ledger::billSnapshot(fromCur, fee, rates, source, row.feeMinor, std::nullopt, true);
        }
    }
    return out;
}

} // namespace zm::imports
