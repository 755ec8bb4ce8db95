/*
 * Converts a record's bill links and transfer fee link between rel_info JSON and typed values.
 * RecordRelations holds the parsed object, and its getters and setters translate one key at a time
 * through the fromJson and toJson pairs, leaving the object's other keys alone. The
 * billLinksOfRelInfo overloads serve callers that need just the links: they first scan the text
 * with WrittenLinksReader, which builds no JSON tree, and parse it in full when the scan gives up.
 * A text the scan accepts has to give the same links by either route, so a change to the stored
 * form touches both.
 */
#include "domain/ledger/record_relations.h"
#include "domain/ledger/bill_links_read.h"

#include "core/failure.h"

#include <algorithm>

namespace zm::ledger {

using namespace sidejson;

LinkedBill LinkedBill::fromJson(const Json& value)
{
    if (!value.is_object())
        corrupt(kRecordRelationsCorrupt);
    const Json& lbid = member(value, "lbid");
    if (!lbid.is_string())
        corrupt(kRecordRelationsCorrupt);
    const std::optional<BigInt> lbm = minorFromText(member(value, "lbm"), kRecordRelationsCorrupt);
    // minorFromText can answer none, and this amount is required, so none is refused before the
    // dereference below.
    if (!lbm)
        corrupt(kRecordRelationsCorrupt);
    LinkedBill bill;
    bill.childId = stringOf(lbid);
    bill.amountMinor = *lbm;
    readAccountAndBase(value, kRecordRelationsCorrupt, bill.accountCurrency, bill.accountMinor, bill.baseCurrency,
                       bill.baseMinor);
    return bill;
}

Json LinkedBill::toJson() const
{
    Json j = Json::object();
    j["lbid"] = toStd(childId);
    // Amounts are stored as text because fromJson reads an integer text here, and a BigInt can
    // exceed what a JSON number holds exactly.
    j["lbm"] = bigIntStdText(amountMinor);
    writeAccountAndBase(j, accountCurrency, accountMinor, baseCurrency, baseMinor);
    return j;
}

// Whitespace counts as no origin here, while toJson tests for zero length. An origin of two spaces
// without links is therefore empty, but next to a link it is written as it stands.
bool BillLinks::isEmpty() const { return links.empty() && (!originId || originId->trimmed().isEmpty()); }

std::optional<BillLinks> BillLinks::fromJson(const Json& value, const char* listKey, const char* originKey)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        corrupt(kRecordRelationsCorrupt);
    BillLinks result;
    const Json& list = member(value, listKey);
    // A null list leaves `links` empty, which is the normal case for a child that holds just an
    // origin id. One bad entry fails the whole block, so a caller never gets a shortened list.
    if (list.is_array()) {
        result.links.reserve(list.size());
        for (const Json& entry : list)
            result.links.push_back(LinkedBill::fromJson(entry));
    } else if (!list.is_null()) {
        corrupt(kRecordRelationsCorrupt);
    }
    result.originId = optionalText(member(value, originKey), kRecordRelationsCorrupt);
    return result;
}

Json BillLinks::toJson(const char* listKey, const char* originKey) const
{
    Json j = Json::object();
    if (!links.empty()) {
        Json list = Json::array();
        for (const LinkedBill& bill : links)
            list.push_back(bill.toJson());
        j[listKey] = std::move(list);
    }
    if (originId && !originId->isEmpty())
        j[originKey] = toStd(*originId);
    return j;
}

std::optional<TransferFeeLink> TransferFeeLink::fromJson(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        corrupt(kRecordRelationsCorrupt);
    TransferFeeLink link;
    const Json& tff = member(value, "tff");
    // Either 1 or 1.0 sets the flag. Other values, such as 2, true or the text "1", read as false
    // instead of failing; "tfrepay" is as lenient and needs a JSON true.
    link.feeFromTarget = (tff.is_number_integer() && tff.get<std::int64_t>() == 1)
        || (tff.is_number_float() && tff.get<double>() == 1.0);
    const Json& repay = member(value, "tfrepay");
    link.tfrepay = repay.is_boolean() && repay.get<bool>();
    link.tfobid = optionalText(member(value, "tfobid"), kRecordRelationsCorrupt).value_or(QString());
    return link;
}

Json TransferFeeLink::toJson() const
{
    Json j = Json::object();
    j["tff"] = feeFromTarget ? 1 : 0;
    j["tfrepay"] = tfrepay;
    // Written even when empty, unlike the origin id of BillLinks, so the three keys are present in
    // each stored link.
    j["tfobid"] = toStd(tfobid);
    return j;
}

RecordRelations RecordRelations::parse(const std::optional<QString>& text)
{
    // Returning early keeps the null value, so a record without relations needs no parsing. Text
    // of spaces is not zero-length and goes on to parseObject.
    if (!text || text->isEmpty())
        return RecordRelations();
    return RecordRelations(parseObject(text, BlankText::refused, kRecordRelationsCorrupt));
}

// Decodes the block again on each call, so a result is a snapshot: changing it has no effect on
// m_raw until it is passed to a setter.
std::optional<BillLinks> RecordRelations::readLinks(const BillLinkKeys& keys) const
{
    return BillLinks::fromJson(member(m_raw, keys.objectKey), keys.listKey, keys.originKey);
}

void RecordRelations::writeLinks(const BillLinkKeys& keys, const std::optional<BillLinks>& links)
{
    // Empty links remove the key rather than store an empty object, so a record whose last link is
    // gone looks like one that never had any.
    if (!links || links->isEmpty()) {
        // Empty relations hold a null value, which has no key to erase; the check also keeps a
        // removal from turning it into an object.
        if (m_raw.is_object())
            m_raw.erase(keys.objectKey);
    } else {
        m_raw[keys.objectKey] = links->toJson(keys.listKey, keys.originKey);
    }
}

std::optional<BillLinks> RecordRelations::refunds() const { return readLinks(kRefundLinkKeys); }

std::optional<BillLinks> RecordRelations::reimbursements() const { return readLinks(kReimburseLinkKeys); }

std::optional<TransferFeeLink> RecordRelations::transferFee() const
{
    return TransferFeeLink::fromJson(member(m_raw, "ltfeei"));
}

void RecordRelations::setRefunds(const std::optional<BillLinks>& links) { writeLinks(kRefundLinkKeys, links); }

void RecordRelations::setReimbursements(const std::optional<BillLinks>& links)
{
    writeLinks(kReimburseLinkKeys, links);
}

void RecordRelations::setTransferFee(const std::optional<TransferFeeLink>& link)
{
    // There is no emptiness test as in writeLinks: a default TransferFeeLink is still stored, and
    // just none removes the key.
    if (link)
        m_raw["ltfeei"] = link->toJson();
    else if (m_raw.is_object())
        m_raw.erase("ltfeei");
}

} // namespace zm::ledger

namespace zm::ledger {

namespace {

// A reader of rel_info text in the written form (see billLinksOfRelInfo).
// Every read answers false at the first character outside that form; the
// caller then parses the text.
class WrittenLinksReader {
public:
    // The reader keeps pointers into the text and copies nothing, so the text must outlive it and
    // each view that readString hands out.
    explicit WrittenLinksReader(QStringView text) : m_at(text.begin()), m_end(text.end()) {}

    // The whole text: an object of refund and reimbursement blocks, each at
    // most once. Each block goes to `refundsOut` or `reimbursementsOut` when
    // that is not null (else it is only checked).
    bool readAll(std::optional<BillLinks>* refundsOut, std::optional<BillLinks>* reimbursementsOut)
    {
        bool seenRefunds = false, seenReimbursements = false;
        // An unknown key stops the scan, since rel_info may hold others, such as "ltfeei"; the
        // full parse then deals with them.
        const bool read = readObject([&](QStringView key) {
            const bool refunds = key == QLatin1String(kRefundLinkKeys.objectKey);
            if (!refunds && key != QLatin1String(kReimburseLinkKeys.objectKey))
                return false;
            bool& seen = refunds ? seenRefunds : seenReimbursements;
            // A repeated block is left to the full parse, so the JSON parser alone decides which
            // duplicate counts.
            if (seen)
                return false;
            seen = true;
            const BillLinkKeys& kind = refunds ? kRefundLinkKeys : kReimburseLinkKeys;
            std::optional<BillLinks>* out = refunds ? refundsOut : reimbursementsOut;
            if (!out)
                return readBlock(kind, nullptr);
            // Set before the block is read, so a present but empty block gives a BillLinks without
            // links, as fromJson does, while a missing block leaves none. A failed scan can leave
            // this partly filled, so callers must discard it on false.
            out->emplace();
            return readBlock(kind, &**out);
        });
        // Anything after the closing brace, even a space, refuses the text.
        return read && m_at == m_end;
    }

private:
    // Steps over `c` when it is next and otherwise stays put, which lets callers probe for an
    // optional character such as a comma.
    bool take(char16_t c)
    {
        if (m_at == m_end || m_at->unicode() != c)
            return false;
        ++m_at;
        return true;
    }

    // A string of printable ASCII without escapes.
    bool readString(QStringView& out)
    {
        if (!take(u'"'))
            return false;
        const QChar* const first = m_at;
        while (m_at != m_end && m_at->unicode() != u'"') {
            const char16_t c = m_at->unicode();
            // A backslash would need unescaping, and a view cannot hold the changed text.
            // Non-ASCII is refused too, which lets amountOf narrow each character to one byte.
            if (c < 0x20 || c > 0x7e || c == u'\\')
                return false;
            ++m_at;
        }
        if (m_at == m_end)
            return false;
        // The view ends before the closing quote, and the increment then moves past that quote.
        out = QStringView(first, m_at++);
        return true;
    }

    // An object whose members `member` reads (called after the key and the
    // colon; answers whether the value was read).
    template <typename Member>
    bool readObject(Member&& member)
    {
        if (!take(u'{'))
            return false;
        if (take(u'}'))
            return true;
        // A comma must be followed by another member, so {"a":"1",} fails at the readString after
        // the comma. Whitespace between tokens fails in the same way.
        do {
            QStringView key;
            if (!readString(key) || !take(u':') || !member(key))
                return false;
        } while (take(u','));
        return take(u'}');
    }

    // A minor amount held as an integer text, as sidejson::minorFromText
    // reads it.
    static std::optional<BigInt> amountOf(QStringView text)
    {
        char digits[40];
        // Up to 40 characters are converted on the stack without an allocation; a text of 41 or
        // more takes the slower copy.
        if (size_t(text.size()) > sizeof digits) {
            const QByteArray latin1 = text.toLatin1();
            return parseBigInt(std::string_view(latin1.constData(), size_t(latin1.size())));
        }
        // The text is printable ASCII (readString).
        std::transform(text.begin(), text.end(), digits, [](QChar c) { return char(c.unicode()); });
        return parseBigInt(std::string_view(digits, size_t(text.size())));
    }

    // A block of `kind`, into `out` (or only checked when null).
    bool readBlock(const BillLinkKeys& kind, BillLinks* out)
    {
        bool seenList = false, seenOrigin = false;
        return readObject([&](QStringView key) {
            // A second origin key falls through to the list test below and fails there, so
            // duplicates need no branch of their own.
            if (key == QLatin1String(kind.originKey) && !seenOrigin) {
                seenOrigin = true;
                QStringView origin;
                if (!readString(origin))
                    return false;
                if (out)
                    out->originId = origin.toString();
                return true;
            }
            if (key != QLatin1String(kind.listKey) || seenList || !take(u'['))
                return false;
            seenList = true;
            if (take(u']'))
                return true;
            // Takes the values of links that are checked but not kept; it is reused for each entry
            // and never read.
            LinkedBill unused;
            do {
                // A new element is appended before its link is read, so a failure leaves an
                // incomplete last entry in `out`.
                if (!readLink(out ? out->links.emplace_back() : unused, out != nullptr))
                    return false;
            } while (take(u','));
            return take(u']');
        });
    }

    // One link, into `out` when `keep` (else only checked).
    bool readLink(LinkedBill& out, bool keep)
    {
        static constexpr const char* kKeys[] = {"lbid", "lbm", "ac", "am", "bc", "bm"};
        // One slot per entry of kKeys, in the same order, because the structured binding below
        // names them by position. A filled slot also marks its key as seen, so a duplicate is
        // refused.
        std::optional<QStringView> values[std::size(kKeys)];
        const bool read = readObject([&](QStringView key) {
            const auto known = std::find_if(std::begin(kKeys), std::end(kKeys),
                                            [&](const char* k) { return key == QLatin1String(k); });
            if (known == std::end(kKeys))
                return false;
            std::optional<QStringView>& value = values[known - std::begin(kKeys)];
            QStringView text;
            if (value || !readString(text))
                return false;
            value = text;
            return true;
        });
        const auto& [lbid, lbm, ac, am, bc, bm] = values;
        // Members may come in any order, so the required ones are checked after the whole object
        // is read.
        if (!read || !lbid || !lbm)
            return false;
        const std::optional<BigInt> amount = amountOf(*lbm);
        if (!amount)
            return false;
        // The assignment stores the amount and tests it at once: an absent "am" is fine, but one
        // that is not an integer fails the link.
        if (am && !(out.accountMinor = amountOf(*am)))
            return false;
        if (bm && !(out.baseMinor = amountOf(*bm)))
            return false;
        if (keep) {
            out.childId = lbid->toString();
            out.amountMinor = *amount;
            if (ac)
                out.accountCurrency = ac->toString();
            if (bc)
                out.baseCurrency = bc->toString();
        }
        return true;
    }

    const QChar* m_at;
    const QChar* const m_end;
};

} // namespace

std::optional<BillLinks> billLinksOfRelInfo(const std::optional<QString>& relInfo, const BillLinkKeys& keys)
{
    if (!relInfo || relInfo->isEmpty())
        return std::nullopt;
    // Compares the key text, not the pointer, so a copy of the key set works too. Keys that are
    // not the refund ones are read as reimbursements.
    const bool refunds = qstrcmp(keys.objectKey, kRefundLinkKeys.objectKey) == 0;
    std::optional<BillLinks> written;
    if (WrittenLinksReader(*relInfo).readAll(refunds ? &written : nullptr, refunds ? nullptr : &written))
        return written;
    RecordRelations relations;
    // Only the parse is guarded: text that is not a JSON object counts as no links, while a
    // malformed block inside a good object still fails from the getter below.
    try {
        relations = RecordRelations::parse(relInfo);
    } catch (const Failure&) {
        return std::nullopt;
    }
    return refunds ? relations.refunds() : relations.reimbursements();
}

RefundAndReimbursementLinks billLinksOfRelInfo(const std::optional<QString>& relInfo)
{
    if (!relInfo || relInfo->isEmpty())
        return {};
    RefundAndReimbursementLinks written;
    if (WrittenLinksReader(*relInfo).readAll(&written.refunds, &written.reimbursements))
        return written;
    RecordRelations relations;
    try {
        relations = RecordRelations::parse(relInfo);
    } catch (const Failure&) {
        return {};
    }
    // Both kinds are decoded here, so a malformed block of either one fails the call; the overload
    // above decodes just the kind it was asked for.
    return {relations.refunds(), relations.reimbursements()};
}

} // namespace zm::ledger
