/*
 * Sums accounts into asset and liability totals, decides which totals are masked, and holds the
 * account list's display preferences. The group subtotal goes through the same summation as the
 * overall totals, so both follow one set of sign and currency rules. Masking works on sets of
 * account ids, which can first be widened across cards that share a limit. Preferences are values:
 * parsing, copying and toggling build a new object through the normalising constructor, so the
 * stored lists keep known keys and positive ids without duplicates. Equality, hash and the encoded
 * form ignore the order of the collapsed groups and hidden ids.
 */
#include "domain/account/account_overview.h"
#include "core/json_text.h"

#include "core/failure.h"
#include "core/money.h"
#include "domain/ledger/asset_extra.h"

#include <algorithm>

namespace zm::account {

namespace {

QString currencyOrTarget(const std::optional<QString>& currency, const QString& target)
{
    return jsontext::isBlank(currency) ? target : *currency;
}

// An integer or a text holding one; anything else is 0.
BigInt lenientMinor(const Json& value)
{
    // The unsigned test has to come first, because is_number_integer is also true for unsigned
    // values and reading one above the signed 64-bit maximum as int64 would change it.
    if (value.is_number_unsigned())
        return BigInt(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return BigInt(value.get<std::int64_t>());
    if (value.is_string()) {
        if (const auto v = parseBigInt(std::string_view(value.get_ref<const std::string&>())))
            return *v;
    }
    return BigInt(0);
}

} // namespace

// The flag reads the opposite way for loans: 0 counts a loan in, while any other account needs 1.
// Accounts that are not active are left out whatever the flag says.
bool isCountedInOverview(const OverviewAccount& account)
{
    if (account.status != ledger::kAccountActive)
        return false;
    if (account.type == ledger::kLoanAccountType)
        return account.isEffectiveAsset == 0;
    return account.isEffectiveAsset == 1;
}

// Missing, empty or unparsable text and JSON that is not an object all give 0, so callers need no
// check of their own.
BigInt uncreditedInstallment(const std::optional<QString>& creditInfoText)
{
    if (!creditInfoText || creditInfoText->isEmpty())
        return BigInt(0);
    const QByteArray utf8 = creditInfoText->toUtf8();
    const Json info = jsontext::parseOrDiscarded(utf8.constData(), utf8.constData() + utf8.size());
    if (info.is_discarded() || !info.is_object())
        return BigInt(0);
    const Json& inst = ledger::sidejson::member(info, "inst");
    // An "inst" array wins even when it is empty, and "installment" is read only without one.
    // Items with b 1000, i 50 and b "200", i 0 sum to 1250; elements that are not objects are
    // skipped.
    if (inst.is_array()) {
        BigInt sum = 0;
        for (const Json& item : inst) {
            if (!item.is_object())
                continue;
            sum += lenientMinor(ledger::sidejson::member(item, "b"));
            sum += lenientMinor(ledger::sidejson::member(item, "i"));
        }
        return sum;
    }
    return lenientMinor(ledger::sidejson::member(info, "installment"));
}

// Converts each counted account to the anchor currency and adds its magnitude to one side, chosen
// by sign and loan direction. Balances are summed per account, so assets and liabilities do not
// cancel each other here.
AssetOverview computeAssetOverview(const std::vector<OverviewAccount>& accounts, const ledger::RateTable& rates)
{
    const QString target = rates.anchor();
    AssetOverview o;
    for (const OverviewAccount& a : accounts) {
        if (a.status != ledger::kAccountActive)
            continue;
        const bool loan = a.type == ledger::kLoanAccountType;
        BigInt value = a.balanceMinor;
        // Runs before the counted check, so the missing-rate collection is also handed over for
        // active loans outside the totals. A loan with a currency is floored at 0 after
        // conversion; one without is taken as already in the anchor currency and may stay
        // negative.
        if (loan && !jsontext::isBlank(a.currency)) {
            value = rates.convert(a.balanceMinor, *a.currency, target, &o.missingRateCurrencies);
            if (value.sign() <= 0)
                value = 0;
        }
        if (!isCountedInOverview(a))
            continue;
        // Other accounts are converted only once they are known to count, so an excluded account
        // cannot add a missing rate.
        if (!loan)
            value =
                rates.convert(a.balanceMinor, currencyOrTarget(a.currency, target), target, &o.missingRateCurrencies);
        // Uncredited instalments are owed on top of the card's balance, so they go into the
        // liabilities as well as into their own sum. A card at -50000 with 20000 uncredited, both
        // in the anchor currency, adds 70000 to the liabilities.
        if (a.type == ledger::kCreditAccountType) {
            const BigInt u = rates.convert(uncreditedInstallment(a.creditInfo), currencyOrTarget(a.currency, target),
                                           target, &o.missingRateCurrencies);
            o.uncreditedInstallmentSumMinor += u;
            o.liabilitySumMinor += u;
        }
        const bool positive = value.sign() > 0;
        // Both sums take magnitudes, so a negative value is turned positive before it is added.
        // Zero takes this path too and adds nothing.
        const BigInt magnitude = positive ? value : BigInt(-value);
        // A borrowed loan stores what is owed as a positive balance, so its sides are swapped:
        // 30000 borrowed adds 30000 to the liabilities, while 30000 lent adds it to the assets.
        if (loan && a.subType == ledger::kLoanSubTypeBorrowed)
            (positive ? o.liabilitySumMinor : o.assetSumMinor) += magnitude;
        else
            (positive ? o.assetSumMinor : o.liabilitySumMinor) += magnitude;
    }
    return o;
}

// One hidden account masks the whole summary, but only if it counts in the totals; a hidden
// account that is left out changes nothing.
bool shouldMaskAssetOverviewSummary(const std::vector<OverviewAccount>& accounts,
                                    const QSet<qint64>& hiddenAmountAssetIds, bool hideAssetMoney,
                                    bool hideOverviewHeader)
{
    if (hideAssetMoney || hideOverviewHeader)
        return true;
    if (hiddenAmountAssetIds.isEmpty())
        return false;
    return std::any_of(accounts.begin(), accounts.end(), [&](const OverviewAccount& a) {
        return isCountedInOverview(a) && hiddenAmountAssetIds.contains(a.id);
    });
}

// Unlike the summary test, this one has only ids, so a hidden account masks the subtotal even when
// it does not count in it.
bool shouldMaskAssetGroupSubtotal(const QList<qint64>& accountIds, const QSet<qint64>& hiddenAmountAssetIds,
                                  bool hideAll)
{
    if (hideAll)
        return true;
    if (hiddenAmountAssetIds.isEmpty())
        return false;
    return std::any_of(accountIds.begin(), accountIds.end(),
                       [&](qint64 id) { return hiddenAmountAssetIds.contains(id); });
}

BigInt computeAssetGroupSubtotalMinor(const std::vector<OverviewAccount>& accounts, const ledger::RateTable& rates)
{
    return computeAssetOverview(accounts, rates).netAsset();
}

// Accounts that are not active are dropped before both steps, so a hidden id among them neither
// masks the subtotal nor adds to it.
QString formatAssetGroupSubtotal(const std::vector<OverviewAccount>& accounts, const QSet<qint64>& hiddenAmountAssetIds,
                                 bool hideAll, const ledger::RateTable& rates)
{
    std::vector<OverviewAccount> open;
    QList<qint64> ids;
    for (const OverviewAccount& a : accounts) {
        if (a.status == ledger::kAccountActive) {
            open.push_back(a);
            ids.append(a.id);
        }
    }
    if (shouldMaskAssetGroupSubtotal(ids, hiddenAmountAssetIds, hideAll))
        return QStringLiteral("***");
    return Money(computeAssetGroupSubtotalMinor(open, rates), QStringLiteral("CNY")).decimal();
}

// Spreads masking both ways along shared-limit links until nothing changes, since the remaining
// limit shown on one card could reveal another's. The given ids are kept in the result.
QSet<qint64> propagateSharedCreditPoolMaskedAssetIds(const std::vector<OverviewAccount>& accounts,
                                                     const QSet<qint64>& maskedIds)
{
    QSet<qint64> result = maskedIds;
    std::vector<std::pair<qint64, qint64>> pairs;
    for (const OverviewAccount& a : accounts) {
        // Done before the card test, so accounts of any type with the hidden status are masked,
        // and they also seed the spread below.
        if (a.status == ledger::kAccountHidden)
            result.insert(a.id);
        if (a.type != ledger::kCreditAccountType)
            continue;
        std::optional<qint64> shared;
        try {
            shared = ledger::CreditInfo::parse(a.creditInfo).sharedLimitAssetId();
        } catch (const Failure&) {
            // An unreadable credit info costs the card only its own link; it can still be masked
            // as the target of another card.
            continue;
        }
        // Ids below 1 and links to the card itself join no two accounts.
        if (!shared || *shared < 1 || *shared == a.id)
            continue;
        pairs.emplace_back(a.id, *shared);
    }
    if (result.isEmpty() || pairs.empty())
        return result;
    bool added = true;
    // One pass can miss a link that comes earlier in the list. With pairs (7,3), (5,3) and 5
    // masked, the first pass adds 3, the second adds 7 and the third finds nothing. It ends
    // because ids are only added and the pairs are finite.
    while (added) {
        added = false;
        for (const auto& [a, b] : pairs) {
            if (result.contains(b) && !result.contains(a)) {
                result.insert(a);
                added = true;
            }
            if (result.contains(a) && !result.contains(b)) {
                result.insert(b);
                added = true;
            }
        }
    }
    return result;
}

// The accepted group keys, in their default order. The static list lets callers keep the
// reference.
const QStringList& AssetListDisplayPrefs::groupKeys()
{
    static const QStringList keys = {QStringLiteral("normal"), QStringLiteral("credit"), QStringLiteral("debts")};
    return keys;
}

// Yields each known key exactly once: the given order first, then the missing keys in default
// order. " debts ", "x", "debts" becomes debts, normal, credit, so no group can vanish from the
// list.
QStringList normalizeAssetGroupOrder(const std::optional<QStringList>& items)
{
    const QStringList& keys = AssetListDisplayPrefs::groupKeys();
    QStringList order;
    if (items) {
        for (const QString& item : *items) {
            const QString key = item.trimmed();
            if (keys.contains(key) && !order.contains(key))
                order.append(key);
        }
    }
    for (const QString& key : keys) {
        if (!order.contains(key))
            order.append(key);
    }
    return order;
}

namespace {

// Missing keys are not filled in here, because a key's absence means that the group is open.
QStringList normalizeCollapsed(const QStringList& items)
{
    QStringList out;
    for (const QString& item : items) {
        const QString key = item.trimmed();
        if (AssetListDisplayPrefs::groupKeys().contains(key) && !out.contains(key))
            out.append(key);
    }
    return out;
}

QList<qint64> normalizeHiddenIds(const QList<qint64>& items)
{
    QList<qint64> out;
    for (qint64 id : items) {
        if (id > 0 && !out.contains(id))
            out.append(id);
    }
    return out;
}

// Texts of a JSON array's text elements; none when the value is no array.
std::optional<QStringList> textsOf(const Json& value)
{
    // None, rather than an empty list, lets the caller tell a missing field from an array without
    // usable texts.
    if (!value.is_array())
        return std::nullopt;
    QStringList out;
    for (const Json& v : value) {
        if (v.is_string())
            out.append(ledger::sidejson::stringOf(v));
    }
    return out;
}

QList<qint64> idsInJson(const Json& value)
{
    QList<qint64> out;
    if (!value.is_array())
        return out;
    for (const Json& v : value) {
        std::optional<BigInt> id;
        if (v.is_number_unsigned())
            id = BigInt(v.get<std::uint64_t>());
        else if (v.is_number_integer())
            id = BigInt(v.get<std::int64_t>());
        else if (v.is_string())
            id = parseBigInt(std::string_view(v.get_ref<const std::string&>()));
        // The range is checked while the value is still a big integer, before it is narrowed to 64
        // bits. Zero and negative ids pass here and are dropped by the constructor.
        if (id && fitsStorageMinor(*id))
            out.append(id->convert_to<qint64>());
    }
    return out;
}

// Any non-zero integer is on; texts, fractions and null are off.
bool flagOf(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return !(value.is_number_unsigned() ? value.get<std::uint64_t>() == 0 : value.get<std::int64_t>() == 0);
    return false;
}

} // namespace

AssetListDisplayPrefs::AssetListDisplayPrefs() : m_groupOrder(groupKeys()) {}

// Both parse and copyWith build through this constructor, so its normalising is what keeps the
// lists valid; a new way to set a list should go through it as well.
AssetListDisplayPrefs::AssetListDisplayPrefs(const std::optional<QStringList>& groupOrder,
                                             const QStringList& collapsedGroups,
                                             const QList<qint64>& hiddenAmountAssetIds, bool hideOverviewHeader,
                                             bool collapseZeroBalanceAssets)
    : m_groupOrder(normalizeAssetGroupOrder(groupOrder)), m_collapsedGroups(normalizeCollapsed(collapsedGroups)),
      m_hiddenIds(normalizeHiddenIds(hiddenAmountAssetIds)), m_hideOverviewHeader(hideOverviewHeader),
      m_collapseZeroBalanceAssets(collapseZeroBalanceAssets)
{}

const AssetListDisplayPrefs& AssetListDisplayPrefs::defaults()
{
    static const AssetListDisplayPrefs value;
    return value;
}

// Unusable text gives the defaults as a whole, while one bad field falls back alone: a wrong
// groupOrder gives the default order, the other lists become empty and the flags off.
AssetListDisplayPrefs AssetListDisplayPrefs::parse(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return defaults();
    const QByteArray utf8 = text->toUtf8();
    const Json doc = jsontext::parseOrDiscarded(utf8.constData(), utf8.constData() + utf8.size());
    if (doc.is_discarded() || !doc.is_object())
        return defaults();
    return AssetListDisplayPrefs(textsOf(ledger::sidejson::member(doc, "groupOrder")),
                                 textsOf(ledger::sidejson::member(doc, "collapsedGroups")).value_or(QStringList()),
                                 idsInJson(ledger::sidejson::member(doc, "hiddenAmountAssetIds")),
                                 flagOf(ledger::sidejson::member(doc, "hideOverviewHeader")),
                                 flagOf(ledger::sidejson::member(doc, "collapseZeroBalanceAssets")));
}

QSet<qint64> AssetListDisplayPrefs::hiddenAmountAssetIdSet() const
{
    return QSet<qint64>(m_hiddenIds.begin(), m_hiddenIds.end());
}

// Collapsed keys and hidden ids are sets in meaning, so they are sorted to write the same arrays
// however they were toggled. The group order is written as it stands, since its order is the
// setting.
Json AssetListDisplayPrefs::toJson() const
{
    QStringList collapsed = m_collapsedGroups;
    collapsed.sort();
    QList<qint64> hidden = m_hiddenIds;
    std::sort(hidden.begin(), hidden.end());
    Json order = Json::array();
    for (const QString& key : m_groupOrder)
        order.push_back(key.toStdString());
    Json collapsedJson = Json::array();
    for (const QString& key : collapsed)
        collapsedJson.push_back(key.toStdString());
    Json hiddenJson = Json::array();
    for (qint64 id : hidden)
        hiddenJson.push_back(id);
    Json j = Json::object();
    j["groupOrder"] = std::move(order);
    j["collapsedGroups"] = std::move(collapsedJson);
    j["hiddenAmountAssetIds"] = std::move(hiddenJson);
    j["hideOverviewHeader"] = m_hideOverviewHeader;
    j["collapseZeroBalanceAssets"] = m_collapseZeroBalanceAssets;
    return j;
}

QString AssetListDisplayPrefs::encode() const { return ledger::sidejson::dump(toJson()); }

// An unset field keeps the current value, so a list is cleared by passing an empty one. An empty
// groupOrder instead restores the default order, because the constructor fills in the missing
// keys.
AssetListDisplayPrefs AssetListDisplayPrefs::copyWith(const Changes& c) const
{
    return AssetListDisplayPrefs(c.groupOrder ? c.groupOrder : std::optional<QStringList>(m_groupOrder),
                                 c.collapsedGroups.value_or(m_collapsedGroups),
                                 c.hiddenAmountAssetIds.value_or(m_hiddenIds),
                                 c.hideOverviewHeader.value_or(m_hideOverviewHeader),
                                 c.collapseZeroBalanceAssets.value_or(m_collapseZeroBalanceAssets));
}

// An id below 1 returns an unchanged copy, as the constructor would drop it anyway. Toggling twice
// restores the same set, though the id may move to the end.
AssetListDisplayPrefs AssetListDisplayPrefs::toggleAssetHidden(qint64 id) const
{
    if (id < 1)
        return *this;
    QList<qint64> ids = m_hiddenIds;
    if (ids.contains(id))
        ids.removeAll(id);
    else
        ids.append(id);
    Changes c;
    c.hiddenAmountAssetIds = ids;
    return copyWith(c);
}

// The key must match exactly; it is not trimmed here as it is in the constructor.
AssetListDisplayPrefs AssetListDisplayPrefs::toggleGroupCollapsed(const QString& key) const
{
    if (!groupKeys().contains(key))
        return *this;
    QStringList groups = m_collapsedGroups;
    if (groups.contains(key))
        groups.removeAll(key);
    else
        groups.append(key);
    Changes c;
    c.collapsedGroups = groups;
    return copyWith(c);
}

AssetListDisplayPrefs AssetListDisplayPrefs::showAllAmounts() const
{
    Changes c;
    // Set to an empty list on purpose: left unset, copyWith would keep the hidden ids.
    c.hiddenAmountAssetIds = QList<qint64>();
    c.hideOverviewHeader = false;
    return copyWith(c);
}

// Group order is compared by position, collapsed groups and hidden ids as sets, so two objects
// toggled in a different order are still equal.
bool AssetListDisplayPrefs::operator==(const AssetListDisplayPrefs& o) const
{
    return m_hideOverviewHeader == o.m_hideOverviewHeader
        && m_collapseZeroBalanceAssets == o.m_collapseZeroBalanceAssets && m_groupOrder == o.m_groupOrder
        && QSet<QString>(m_collapsedGroups.begin(), m_collapsedGroups.end())
        == QSet<QString>(o.m_collapsedGroups.begin(), o.m_collapsedGroups.end())
        && hiddenAmountAssetIdSet() == o.hiddenAmountAssetIdSet();
}

// Has to agree with operator==: the two lists compared as sets are sorted first, so equal
// preferences hash alike. A field added to one of the two belongs in the other as well.
size_t AssetListDisplayPrefs::hash() const
{
    size_t h = 17;
    for (const QString& key : m_groupOrder)
        h = h * 31 + qHash(key);
    QStringList collapsed = m_collapsedGroups;
    collapsed.sort();
    for (const QString& key : collapsed)
        h = h * 31 + qHash(key);
    QList<qint64> hidden = m_hiddenIds;
    std::sort(hidden.begin(), hidden.end());
    for (qint64 id : hidden)
        h = h * 31 + ::qHash(id);
    h = h * 31 + (m_hideOverviewHeader ? 1 : 0);
    return h * 31 + (m_collapseZeroBalanceAssets ? 1 : 0);
}

} // namespace zm::account
