#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/side_data_utf8.h"

#include "core/decimal.h"
#include "core/failure.h"
#include "core/json_text.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace zm::ledger {

const BigInt& LedgerEntry::assetAmount() const
{
    if (curr && curr->isValid() && curr->accountMinor)
        return *curr->accountMinor;
    return moneyMinor;
}

bool LedgerEntry::hasInstallmentKey() const { return installment && !installment->trimmed().isEmpty(); }

bool LedgerEntry::isRefundOfAnother() const
{
    const std::optional<BillLinks> refunds = relations.refunds();
    return refunds && refunds->originId && !refunds->originId->trimmed().isEmpty();
}

LedgerEntry LedgerEntry::fromColumns(qint64 type, qint64 subType, const BigInt& moneyMinor, qint64 assetId,
                                     qint64 fromAssetId, qint64 toAssetId, const std::optional<QString>& extraInfo)
{
    LedgerEntry entry;
    entry.type = recordTypeOf(type);
    entry.subType = subType;
    entry.moneyMinor = moneyMinor;
    entry.assetId = assetId;
    entry.fromAssetId = fromAssetId;
    entry.toAssetId = toAssetId;
    entry.curr = currencyOfExtraInfo(extraInfo, BadSideData::refuse);
    return entry;
}

namespace {

// Whether JSON text may name the key "curr": it holds those letters, or a
// \u escape that could spell them. Text that fails this has no snapshot,
// whether or not it parses.
bool mayNameCurrencyKey(const QString& text)
{
    return text.contains(QLatin1String("curr")) || text.contains(QLatin1String("\\u"));
}

bool mayNameCurrencyKey(QByteArrayView utf8)
{
    return utf8.contains(QByteArrayView("curr")) || utf8.contains(QByteArrayView("\\u"));
}

// The JSON object of stored bytes, or a discarded value when they are not
// one (not JSON, not an object, not UTF-8).
Json objectOfUtf8(QByteArrayView utf8)
{
    Json parsed = jsontext::parseOrDiscarded(utf8.begin(), utf8.end());
    if (!parsed.is_object())
        return Json(Json::value_t::discarded);
    return parsed;
}

// The snapshot of extra_info bytes in the form this application writes:
// {"curr":{"sc":"…","sm":"…",…}} and nothing else, without blanks, the
// snapshot's keys ("sc", "sm", "ac", "am", "bc", "bm", "dam", "dbm") each at
// most once, "sc" and "sm" among them, every value a string of printable
// ASCII without escapes and every amount an integer text. What
// CurrencySnapshot::fromJson gives for such an object; none for any other
// form (the caller then parses the text).
std::optional<CurrencySnapshot> snapshotOfWrittenForm(QByteArrayView bytes)
{
    constexpr QByteArrayView head("{\"curr\":{");
    constexpr QByteArrayView tail("}}");
    if (!bytes.startsWith(head) || !bytes.endsWith(tail) || bytes.size() <= head.size() + tail.size())
        return std::nullopt;
    static constexpr const char* kKeys[] = {"sc", "sm", "ac", "am", "bc", "bm", "dam", "dbm"};
    std::optional<QByteArrayView> values[std::size(kKeys)];
    const char* at = bytes.data() + head.size();
    const char* const end = bytes.data() + bytes.size() - tail.size();
    // The string starting at `at` (its opening quote); none unless it is
    // printable ASCII without escapes. Moves `at` past the closing quote.
    const auto stringAt = [&]() -> std::optional<QByteArrayView> {
        if (at == end || *at != '"')
            return std::nullopt;
        const char* const first = ++at;
        while (at != end && *at != '"') {
            if (*at < 0x20 || *at > 0x7e || *at == '\\')
                return std::nullopt;
            ++at;
        }
        if (at == end)
            return std::nullopt;
        return QByteArrayView(first, at++ - first);
    };
    for (;;) {
        const std::optional<QByteArrayView> key = stringAt();
        if (!key || at == end || *at++ != ':')
            return std::nullopt;
        const auto known =
            std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return *key == QByteArrayView(k); });
        if (known == std::end(kKeys))
            return std::nullopt;
        std::optional<QByteArrayView>& value = values[known - std::begin(kKeys)];
        if (value)
            return std::nullopt;
        value = stringAt();
        if (!value)
            return std::nullopt;
        if (at == end)
            break;
        if (*at++ != ',')
            return std::nullopt;
    }
    const auto& [sc, sm, ac, am, bc, bm, dam, dbm] = values;
    if (!sc || !sm)
        return std::nullopt;
    bool amountsRead = true;
    const auto amountOf = [&](const std::optional<QByteArrayView>& text) -> std::optional<BigInt> {
        if (!text)
            return std::nullopt;
        std::optional<BigInt> amount = parseBigInt(std::string_view(text->data(), size_t(text->size())));
        amountsRead = amountsRead && amount.has_value();
        return amount;
    };
    const auto textOf = [](const std::optional<QByteArrayView>& text) -> std::optional<QString> {
        return text ? std::optional<QString>(QString::fromLatin1(*text)) : std::nullopt;
    };
    CurrencySnapshot s;
    s.sourceCurrency = QString::fromLatin1(*sc);
    const std::optional<BigInt> source = amountOf(sm);
    s.accountCurrency = textOf(ac);
    s.accountMinor = amountOf(am);
    s.baseCurrency = textOf(bc);
    s.baseMinor = amountOf(bm);
    s.discountAccountMinor = amountOf(dam);
    s.discountBaseMinor = amountOf(dbm);
    if (!amountsRead)
        return std::nullopt;
    s.sourceMinor = *source;
    return s;
}

// Whether rel_info bytes may hold refund or reimbursement links: they name
// a key of either, or hold a \u escape that could spell one.
bool mayNameBillLinks(QByteArrayView utf8)
{
    return utf8.contains(QByteArrayView(kRefundLinkKeys.objectKey))
        || utf8.contains(QByteArrayView(kReimburseLinkKeys.objectKey)) || utf8.contains(QByteArrayView("\\u"));
}

} // namespace

std::optional<CurrencySnapshot> currencyOfExtraInfo(const std::optional<QString>& extraInfo, BadSideData bad)
{
    if (!extraInfo || extraInfo->isEmpty())
        return std::nullopt;
    // Read as absent when unreadable: a text that cannot hold the key needs
    // no parse (most records carry other side data or none).
    if (bad == BadSideData::ignore && !mayNameCurrencyKey(*extraInfo))
        return std::nullopt;
    if (bad == BadSideData::refuse)
        return RecordExtra::parse(extraInfo).currency();
    try {
        return RecordExtra::parse(extraInfo).currency();
    } catch (const Failure&) {
        return std::nullopt;
    }
}

RecordRelations relationsOfRelInfo(const std::optional<QString>& relInfo, BadSideData bad)
{
    if (!relInfo || relInfo->isEmpty())
        return RecordRelations();
    if (bad == BadSideData::refuse)
        return RecordRelations::parse(relInfo);
    try {
        return RecordRelations::parse(relInfo);
    } catch (const Failure&) {
        return RecordRelations();
    }
}

std::optional<CurrencySnapshot> currencyOfExtraInfoUtf8(QByteArrayView extraInfo, BadSideData bad)
{
    if (extraInfo.isEmpty())
        return std::nullopt;
    if (!mayNameCurrencyKey(extraInfo)) {
        if (bad == BadSideData::ignore)
            return std::nullopt;
        // No snapshot either way; only a text that is not a JSON object
        // fails, and takes the parsing path for its failure.
        const auto isJsonSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        const auto first = std::find_if_not(extraInfo.begin(), extraInfo.end(), isJsonSpace);
        if (first != extraInfo.end() && *first == '{' && Json::accept(extraInfo.begin(), extraInfo.end()))
            return std::nullopt;
    }
    if (std::optional<CurrencySnapshot> written = snapshotOfWrittenForm(extraInfo))
        return written;
    const Json object = objectOfUtf8(extraInfo);
    if (object.is_discarded())
        return currencyOfExtraInfo(QString::fromUtf8(extraInfo), bad);
    if (bad == BadSideData::refuse)
        return CurrencySnapshot::fromJson(sidejson::member(object, "curr"));
    try {
        return CurrencySnapshot::fromJson(sidejson::member(object, "curr"));
    } catch (const Failure&) {
        return std::nullopt;
    }
}

RecordRelations relationsOfRelInfoUtf8(QByteArrayView relInfo, BadSideData bad)
{
    if (relInfo.isEmpty())
        return RecordRelations();
    Json object = objectOfUtf8(relInfo);
    if (object.is_discarded())
        return relationsOfRelInfo(QString::fromUtf8(relInfo), bad);
    return RecordRelations(std::move(object));
}

RecordRelations billLinksOfRelInfoUtf8(QByteArrayView relInfo, BadSideData bad)
{
    if (relInfo.isEmpty())
        return RecordRelations();
    if (!mayNameBillLinks(relInfo)) {
        if (bad == BadSideData::refuse)
            checkRelInfoUtf8(relInfo);
        return RecordRelations();
    }
    return relationsOfRelInfoUtf8(relInfo, bad);
}

void checkRelInfoUtf8(QByteArrayView relInfo)
{
    if (relInfo.isEmpty())
        return;
    const auto isJsonSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto first = std::find_if_not(relInfo.begin(), relInfo.end(), isJsonSpace);
    if (first != relInfo.end() && *first == '{' && Json::accept(relInfo.begin(), relInfo.end()))
        return;
    relationsOfRelInfoUtf8(relInfo, BadSideData::refuse);
}

} // namespace zm::ledger
