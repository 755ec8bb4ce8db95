/*
 * Reads what a bill needs around it from the database and works out the amount it books in its
 * account's currency. The readers run over the caller's connection, sort accounts and categories
 * in memory and return plain lists, so that matching can go on without further queries. The two
 * rule loaders share one key filter and differ in whether a row has to match a text before its
 * mapping is parsed. The currency booking takes accounts that are already loaded, fetches rates
 * when a currency other than CNY is involved, and returns money, discount and snapshot as one
 * result.
 */
#include "data/auto_bill/capture_prefill.h"
#include "domain/ledger/ledger_entry.h"

#include "core/failure.h"
#include "data/db/column_subset.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/bank_card_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/ledger/ledger_records.h"
#include "domain/ledger/rate_table.h"

#include <algorithm>

namespace zm::auto_bill {

namespace {

const QString kCny = QStringLiteral("CNY");

// Ignores case and surrounding blanks, so " key_draft " is refused too, although the exact
// comparison in the loaders' SQL lets such a row through.
bool isRuleKey(const QString& key)
{
    const QString k = key.trimmed().toUpper();
    return !k.isEmpty() && k != QLatin1String("KEY_DRAFT") && k != QLatin1String("KEY_CONFIG");
}

// No account counts as CNY, and so does an account whose stored currency cannot be normalized:
// such a text leads to a CNY booking, not to a failure.
QString currencyOf(const db::Asset* asset)
{
    if (!asset)
        return kCny;
    return ledger::normalizeCurrency(asset->currency).value_or(kCny);
}

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

Failure limitFailure(const char* message) { return Failure(FailureCode::validation, QString::fromUtf8(message)); }

} // namespace

// Hidden categories are included with their flag, so a caller that wants the visible ones has to
// filter the result.
QList<catalog::CategoryRef> categoryRefsIn(db::Connection& c, qint64 bookId, qint64 categoryType)
{
    // Only the columns a reference holds, ordered here rather than by
    // SQLite's sorter: every capture, link and confirmation reads them.
    struct Row {
        qint64 id = 0;
        QString name;
        qint64 type = 0;
        qint64 parentId = -1;
        bool hidden = false;
        qint64 sort = 0;
    };
    using Table = db::RecordCategoriesTable;
    using RowRead =
        db::ColumnSubset<Table, Row, db::Pick<Table::k_id, &Row::id>, db::Pick<Table::k_name, &Row::name>,
                         db::Pick<Table::k_type, &Row::type>, db::Pick<Table::k_parentCatId, &Row::parentId>,
                         db::Pick<Table::k_isHide, &Row::hidden>, db::Pick<Table::k_sort, &Row::sort>>;
    std::vector<Row> rows =
        RowRead::select(c, QStringLiteral("WHERE account_book_id = ?1 AND type = ?2"), {bookId, categoryType});
    // The id breaks ties, which std::sort would otherwise leave in no fixed order. Rows (sort 2,
    // id 5), (sort 1, id 9) and (sort 1, id 3) come out as 3, 9, 5. A confirmation may fall back
    // to the first category, so this order decides what is booked.
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.sort != b.sort ? a.sort < b.sort : a.id < b.id; });
    QList<catalog::CategoryRef> out;
    out.reserve(qsizetype(rows.size()));
    for (Row& row : rows)
        out.append(catalog::CategoryRef{row.id, std::move(row.name), row.type, row.parentId, row.hidden});
    return out;
}

// `rows` and `refs` are filled from the same sorted list, so the same index in both describes the
// same account.
PrefillAccounts PrefillAccounts::readIn(db::Connection& c)
{
    PrefillAccounts out;
    // Ordered here rather than by SQLite: its sorter would copy every column
    // of every row once more.
    out.rows = c.selectRows(db::AssetsTable());
    std::sort(out.rows.begin(), out.rows.end(),
              [](const db::Asset& a, const db::Asset& b) { return a.sort != b.sort ? a.sort < b.sort : a.id < b.id; });
    out.refs.reserve(qsizetype(out.rows.size()));
    for (const db::Asset& a : out.rows)
        out.refs.append(automation::FundingAssetRef{a.id, a.name, a.type, a.status});
    for (const db::AssetBook& link : c.selectRows(db::AssetBooksTable()))
        out.links.append(automation::AssetBookLink{link.assetId, link.bookId});
    for (const db::BankCard& card : c.selectRows(db::BankCardsTable()))
        out.cards.append(
            BankCardTailCandidate{card.cardType, card.cardName, card.cardNo, card.cardAssetId, card.remark});
    return out;
}

// Uses the same order as PrefillAccounts::readIn, so a search for the first match meets the
// accounts in the same sequence in both.
FundingAccountRefs FundingAccountRefs::readIn(db::Connection& c)
{
    struct Row {
        qint64 id = 0;
        QString name;
        qint64 type = 0;
        qint64 status = 0;
        qint64 sort = 0;
    };
    using Table = db::AssetsTable;
    using RowRead = db::ColumnSubset<Table, Row, db::Pick<Table::k_id, &Row::id>, db::Pick<Table::k_name, &Row::name>,
                                     db::Pick<Table::k_type, &Row::type>, db::Pick<Table::k_status, &Row::status>,
                                     db::Pick<Table::k_sort, &Row::sort>>;
    std::vector<Row> rows = RowRead::select(c);
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.sort != b.sort ? a.sort < b.sort : a.id < b.id; });
    FundingAccountRefs out;
    out.refs.reserve(qsizetype(rows.size()));
    for (Row& row : rows)
        out.refs.append(automation::FundingAssetRef{row.id, std::move(row.name), row.type, row.status});
    for (const db::AssetBook& link : c.selectRows(db::AssetBooksTable()))
        out.links.append(automation::AssetBookLink{link.assetId, link.bookId});
    return out;
}

// The pointer leads into `rows`: it is valid as long as this object lives and the vector is left
// unchanged.
const db::Asset* PrefillAccounts::find(qint64 id) const
{
    for (const db::Asset& a : rows)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Builds a reference from the row and lets the base class decide. The name stays empty because
// type, state and binding settle the answer. The qualified call is needed, as this method hides
// the base class's method of the same name.
bool PrefillAccounts::usableInBook(const db::Asset& asset, qint64 bookId) const
{
    return AccountFacts::usableInBook(automation::FundingAssetRef{asset.id, QString(), asset.type, asset.status},
                                      bookId);
}

QList<AutoMapRule> loadRulesIn(db::Connection& c)
{
    QList<AutoMapRule> rules;
    // Draft rows (the exact key) are never rules: left out unread.
    for (const db::AutoMap& row :
         c.selectRows(db::AutoMapsTable(), QStringLiteral("WHERE key <> 'KEY_DRAFT' ORDER BY id ASC"))) {
        // Also drops KEY_CONFIG and blank keys, which the query lets through, before their mapping
        // is parsed.
        if (isRuleKey(row.key))
            rules.append(AutoMapRule{row.id, row.key, AutoMapInfo::parse(row.mapInfo)});
    }
    return rules;
}

// The keyword has to lie inside a text, not the other way round: the key "Coffee" matches the text
// "coffee shop", while the key "coffee shop downtown" does not.
QList<AutoMapRule> loadRulesMatchingIn(db::Connection& c, const QStringList& texts)
{
    QStringList normalized;
    for (const QString& text : texts) {
        const QString t = text.trimmed().toLower();
        if (!t.isEmpty())
            normalized.append(t);
    }
    QList<AutoMapRule> rules;
    // With no usable text no rule could match, so the table scan is spared.
    if (normalized.isEmpty())
        return rules;
    c.forEachRow(QStringLiteral("SELECT id, key, map_info FROM auto_map WHERE key <> 'KEY_DRAFT' ORDER BY id ASC"), {},
                 [&](const db::RowCursor& row) {
                     const QString key = row.text(1);
                     const QString keyword = key.trimmed().toLower();
                     // An empty keyword would be contained in any text, so it is refused before
                     // the search. The return skips this row alone and the scan goes on.
                     if (!isRuleKey(key) || keyword.isEmpty()
                         || std::none_of(normalized.cbegin(), normalized.cend(),
                                         [&keyword](const QString& t) { return t.contains(keyword); }))
                         return;
                     // The rule keeps the key as stored; the lowered form serves the comparison. A
                     // NULL mapping is passed on as no text, not as an empty one.
                     rules.append(AutoMapRule{
                         row.integer(0), key,
                         AutoMapInfo::parse(row.isNull(2) ? std::nullopt : std::optional<QString>(row.text(2)))});
                 });
    return rules;
}

// `gross` is the amount before the discount and `net` the amount after it, both in minor units of
// the source currency. A transfer converts gross and discount separately, because the receiving
// side is worked out from gross; other types convert net in one step.
CurrencyBooking buildCurrencyExtraIn(db::Connection& c, const std::optional<Money>& discount,
                                     const std::optional<QString>& sourceCurrency, const BigInt& gross,
                                     const BigInt& net, const db::Asset* account, int type, const db::Asset* target)
{
    const BigInt& max = ledger::maxStrictBillAmountMinor();
    const QString accountCurrency = currencyOf(account);
    const QString targetCurrency = currencyOf(target);
    const QString source = ledger::normalizeCurrency(sourceCurrency).value_or(accountCurrency);
    CurrencyBooking out;

    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer) {
        const bool discountCounts = discount && discount->units() > 0;
        // A plain CNY transfer gets no snapshot. One with a discount goes on, so that the discount
        // reaches the snapshot even when no conversion is needed.
        if (!discountCounts && source == kCny && accountCurrency == kCny && targetCurrency == kCny) {
            out.money = Money::minor(net, accountCurrency);
            return out;
        }
        const bool allCny = source == kCny && accountCurrency == kCny && targetCurrency == kCny;
        std::optional<ledger::RateTable> table;
        if (!allCny) {
            // The rates are checked up front, so a missing one fails before any amount is
            // converted.
            table = ledger::loadRates(c);
            for (const QString& code : {source, accountCurrency, targetCurrency})
                if (code != kCny)
                    table->requireValidRate(code);
        }
        // The empty table is used when all three currencies are CNY; each conversion below is then
        // bypassed by its equality test.
        const ledger::RateTable rates = table ? *table : ledger::RateTable::usable({});
        const BigInt accountAmount =
            source == accountCurrency ? gross : rates.convertStrict(gross, source, accountCurrency);
        if (accountAmount > max)
            throw limitFailure("折算后金额超出上限");
        // A discount that covers the whole gross takes the converted amount itself, so separate
        // rounding cannot leave a remainder. If one source unit is worth 7 account units, gross
        // 1000 and discount 100 become 7000 and 700, which leaves a net of 6300.
        BigInt accountDiscount = 0;
        if (discountCounts) {
            if (source == accountCurrency)
                accountDiscount = discount->units();
            else if (discount->units() >= gross)
                accountDiscount = accountAmount;
            else
                accountDiscount =
                    std::min(rates.convertStrict(discount->units(), source, accountCurrency, false), accountAmount);
        }
        const BigInt accountNet = accountAmount - accountDiscount;
        // Starts from the amount before the discount: in the example above, 6300 leaves the paying
        // account and 7000 arrives.
        const BigInt targetAmount = accountCurrency == targetCurrency
            ? accountAmount
            : rates.convertStrict(accountAmount, accountCurrency, targetCurrency);
        if (targetAmount > max)
            throw limitFailure("折算后目标金额超出上限");
        out.extra.setCurrency(ledger::transferSnapshot(accountNet, rates, accountCurrency, targetCurrency, targetAmount,
                                                       accountDiscount, true));
        out.money = Money::minor(accountNet, accountCurrency);
        // The discount is returned in the account's currency here, unlike in the branch for other
        // types, which passes it on as given.
        if (accountDiscount > 0)
            out.discount = Money::minor(accountDiscount, accountCurrency);
        return out;
    }

    if (source == kCny && accountCurrency == kCny) {
        out.money = Money::minor(net, accountCurrency);
        out.discount = discount;
        return out;
    }
    const ledger::RateTable rates = ledger::loadRates(c);
    std::optional<BigInt> snapshotDiscount;
    if ((ledger::recordTypeOf(type) == ledger::RecordType::expense
         || ledger::recordTypeOf(type) == ledger::RecordType::income)
        && discount && discount->units() > 0)
        snapshotDiscount = discount->units();
    // A net of 0, from a discount equal to the amount, skips the conversion, because a conversion
    // that yields 0 fails validation.
    BigInt accountAmount;
    if (source == accountCurrency)
        accountAmount = net;
    else if (net == 0)
        accountAmount = 0;
    else
        accountAmount = rates.convertStrict(net, source, accountCurrency);
    if (accountAmount > max)
        throw limitFailure("折算后金额超出上限");
    // The snapshot receives gross in the source currency next to the converted net, so what was
    // entered is kept beside what was booked.
    out.extra.setCurrency(
        ledger::billSnapshot(accountCurrency, accountAmount, rates, source, gross, snapshotDiscount, true));
    out.money = Money::minor(accountAmount, accountCurrency);
    out.discount = discount;
    return out;
}

QString currencySymbolForIn(db::Connection& c, const db::Asset* account)
{
    return currencySymbolForCodeIn(c, currencyOf(account));
}

QString currencySymbolForCodeIn(db::Connection& c, const std::optional<QString>& code)
{
    const QString normalized = isBlank(code) ? kCny : ledger::normalizeCurrency(code).value_or(kCny);
    if (normalized == kCny)
        return QStringLiteral("¥");
    const auto rows = c.selectRows(db::CurrenciesTable(), QStringLiteral("WHERE code = ?1"), {normalized});
    // A blank symbol falls through to the code, so the caller gets a visible text either way.
    if (!rows.empty() && !rows.front().symbol.trimmed().isEmpty())
        return rows.front().symbol.trimmed();
    return normalized;
}

} // namespace zm::auto_bill
