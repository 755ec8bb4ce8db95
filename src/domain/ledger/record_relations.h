// The rel_info column of a record: refund and reimbursement links between a
// parent (origin) and its children, and the link of a transfer to its fee.
#pragma once

#include "domain/ledger/side_json.h"

#include <QString>

#include <optional>
#include <vector>

namespace zm::ledger {

// The message of every refusal of a record's rel_info.
inline const QString kRecordRelationsCorrupt = QStringLiteral("账单关联信息格式损坏");

// Key names of the two kinds of bill links.
struct BillLinkKeys {
    const char* objectKey; // key in rel_info
    const char* listKey; // key of the children list
    const char* originKey; // key of the origin id
};
inline constexpr BillLinkKeys kRefundLinkKeys{"lrefundi", "rfbinfo", "rfobid"};
inline constexpr BillLinkKeys kReimburseLinkKeys{"lreimbursei", "ribinfo", "riobid"};

// One child as its parent lists it. Stored under the keys "lbid", "lbm",
// "ac", "am", "bc" and "bm" (only toJson/fromJson name them).
struct LinkedBill {
    QString childId; // the child's record_id
    BigInt amountMinor; // the child's amount, positive
    std::optional<QString> accountCurrency; // currency of accountMinor
    std::optional<BigInt> accountMinor; // amount in that currency
    std::optional<QString> baseCurrency; // base currency
    std::optional<BigInt> baseMinor; // share of the parent's base amount

    // Fails with corruptData "账单关联信息格式损坏" unless the value is an
    // object with a text "lbid", an integer-text "lbm", and optional fields
    // that are absent, null or of their type.
    static LinkedBill fromJson(const Json& value);
    // "lbid", "lbm", then each present one of "ac", "am", "bc", "bm".
    Json toJson() const;

    bool operator==(const LinkedBill&) const = default;
};

// The links of one kind on one record: the children (on a parent) and the
// origin id (on a child).
struct BillLinks {
    std::vector<LinkedBill> links;
    std::optional<QString> originId;

    // No links and an origin id that is none or blank.
    bool isEmpty() const;

    // None for null; corruptData "账单关联信息格式损坏" for a non-object, a
    // list that is not an array, a bad entry or a non-text origin id.
    static std::optional<BillLinks> fromJson(const Json& value, const char* listKey, const char* originKey);
    // The list (when not empty) and the origin id (when not none or empty).
    Json toJson(const char* listKey, const char* originKey) const;

    bool operator==(const BillLinks&) const = default;
};

// A transfer's link to its fee record; both records carry one.
struct TransferFeeLink {
    bool feeFromTarget = false; // "tff" 1: fee paid from the receiving account
    bool tfrepay = false; // the transfer repays a credit card
    QString tfobid; // on the fee record: the transfer's record_id

    // None for null; corruptData "账单关联信息格式损坏" for a non-object or a
    // "tfobid" that is neither absent, null nor text.
    static std::optional<TransferFeeLink> fromJson(const Json& value);
    // "tff" (1 or 0), "tfrepay", "tfobid", in this order.
    Json toJson() const;

    bool operator==(const TransferFeeLink&) const = default;
};

// Wrapper of a record's rel_info (a side object like RecordExtra).
class RecordRelations : public sidejson::SideObject {
public:
    // Holds `raw`; null means empty; a non-object fails with corruptData.
    // Empty relations (most records) hold a null value and allocate nothing;
    // the first key written makes it an object.
    explicit RecordRelations(Json raw = Json()) : SideObject(std::move(raw), kRecordRelationsCorrupt, NullStaysEmpty{})
    {}

    // The object for writing keys (made an object first when empty).
    Json& raw()
    {
        if (m_raw.is_null())
            m_raw = Json::object();
        return m_raw;
    }
    // The object; a null value when empty (reads as no keys).
    const Json& raw() const { return m_raw; }

    // Absent or zero-length text gives an empty wrapper; text that is not a
    // JSON object fails with corruptData "账单关联信息格式损坏".
    static RecordRelations parse(const std::optional<QString>& text);

    std::optional<BillLinks> refunds() const;
    std::optional<BillLinks> reimbursements() const;
    std::optional<TransferFeeLink> transferFee() const;

    // None or an empty value removes the key; otherwise sets it.
    void setRefunds(const std::optional<BillLinks>& links);
    void setReimbursements(const std::optional<BillLinks>& links);
    // None removes "ltfeei".
    void setTransferFee(const std::optional<TransferFeeLink>& link);

private:
    std::optional<BillLinks> readLinks(const BillLinkKeys& keys) const;
    void writeLinks(const BillLinkKeys& keys, const std::optional<BillLinks>& links);
};

} // namespace zm::ledger
