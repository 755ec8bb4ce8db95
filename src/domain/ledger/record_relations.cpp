#include "domain/ledger/record_relations.h"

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
    j["lbm"] = bigIntStdText(amountMinor);
    writeAccountAndBase(j, accountCurrency, accountMinor, baseCurrency, baseMinor);
    return j;
}

bool BillLinks::isEmpty() const { return links.empty() && (!originId || originId->trimmed().isEmpty()); }

std::optional<BillLinks> BillLinks::fromJson(const Json& value, const char* listKey, const char* originKey)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        corrupt(kRecordRelationsCorrupt);
    BillLinks result;
    const Json& list = member(value, listKey);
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
    j["tfobid"] = toStd(tfobid);
    return j;
}

RecordRelations RecordRelations::parse(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return RecordRelations();
    return RecordRelations(parseObject(text, BlankText::refused, kRecordRelationsCorrupt));
}

std::optional<BillLinks> RecordRelations::readLinks(const BillLinkKeys& keys) const
{
    return BillLinks::fromJson(member(m_raw, keys.objectKey), keys.listKey, keys.originKey);
}

void RecordRelations::writeLinks(const BillLinkKeys& keys, const std::optional<BillLinks>& links)
{
    if (!links || links->isEmpty()) {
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
    if (link)
        m_raw["ltfeei"] = link->toJson();
    else if (m_raw.is_object())
        m_raw.erase("ltfeei");
}

} // namespace zm::ledger
