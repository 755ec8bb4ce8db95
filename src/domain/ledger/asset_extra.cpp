/*
 * Reads and writes the JSON held by AssetExtra and CreditInfo, turning loosely filled objects into
 * typed values. The wrappers keep the raw object in m_raw; getters decode it on each call through
 * the small helpers below, and setters write straight back into it. An absent value gets the
 * getter's fallback or none, while a wrongly typed one fails with the shared message, so a bad key
 * surfaces only when its getter runs. List entries are decoded by the fromJson of their own
 * struct.
 */
#include "domain/ledger/asset_extra.h"

namespace zm::ledger {

using namespace sidejson;

namespace {

BigInt minorOrZero(const Json& value) { return minorFromIntegerOrText(value, kAssetExtraCorrupt).value_or(BigInt(0)); }

qint64 integerOr(const Json& object, const char* key, qint64 fallback)
{
    return optionalInteger(member(object, key), kAssetExtraCorrupt).value_or(fallback);
}

bool boolOr(const Json& object, const char* key, bool fallback)
{
    return optionalBool(member(object, key), kAssetExtraCorrupt).value_or(fallback);
}

const Json* optionalArray(const Json& object, const char* key)
{
    // The returned pointer refers into the given object, so it must not be used after that object
    // changes. Null means no list was given, which callers can tell apart from an empty array.
    const Json& v = member(object, key);
    if (v.is_null())
        return nullptr;
    if (!v.is_array())
        corrupt(kAssetExtraCorrupt);
    return &v;
}

} // namespace

TempAmount TempAmount::fromJson(const Json& value)
{
    if (!value.is_object())
        corrupt(kAssetExtraCorrupt);
    TempAmount t;
    t.m = minorOrZero(member(value, "m"));
    t.ddl = integerOr(value, "ddl", 0);
    t.upd = integerOr(value, "upd", 0);
    return t;
}

Json TempAmount::toJson() const
{
    Json j = Json::object();
    j["m"] = bigIntStdText(m);
    j["ddl"] = ddl;
    j["upd"] = upd;
    return j;
}

UncreditedInstallment UncreditedInstallment::fromJson(const Json& value)
{
    if (!value.is_object())
        corrupt(kAssetExtraCorrupt);
    UncreditedInstallment u;
    const Json& iid = member(value, "iid");
    // A number such as 12 becomes the text "12"; an absent id leaves the default empty text.
    if (iid.is_string())
        u.iid = stringOf(iid);
    else if (!iid.is_null())
        u.iid = dump(iid);
    u.b = minorOrZero(member(value, "b"));
    u.i = minorOrZero(member(value, "i"));
    u.cb = boolOr(value, "cb", false);
    u.ci = boolOr(value, "ci", false);
    return u;
}

Json UncreditedInstallment::toJson() const
{
    Json j = Json::object();
    // The id goes back as text whatever its type was when read, so a numeric 12 returns as the
    // string "12".
    j["iid"] = toStd(iid);
    j["b"] = bigIntStdText(b);
    j["i"] = bigIntStdText(i);
    j["cb"] = cb;
    j["ci"] = ci;
    return j;
}

QString creditRepaymentModeText(CreditRepaymentMode mode)
{
    switch (mode) {
    case CreditRepaymentMode::fixedDay: return QStringLiteral("CreditRepaymentMode.fixedDay");
    case CreditRepaymentMode::fixedRange: return QStringLiteral("CreditRepaymentMode.fixedRange");
    case CreditRepaymentMode::afterBillDays: return QStringLiteral("CreditRepaymentMode.afterBillDays");
    case CreditRepaymentMode::afterBillRange: return QStringLiteral("CreditRepaymentMode.afterBillRange");
    // Leaving the switch here lets a value outside the enum end in the unset text as well.
    case CreditRepaymentMode::unset: break;
    }
    return QStringLiteral("CreditRepaymentMode.unset");
}

AssetExtra AssetExtra::parse(const std::optional<QString>& text)
{
    return AssetExtra(parseObject(text, BlankText::empty, kAssetExtraCorrupt));
}

std::vector<TempAmount> AssetExtra::tempAmounts() const
{
    std::vector<TempAmount> result;
    if (const Json* list = optionalArray(m_raw, "temp_amt")) {
        result.reserve(list->size());
        for (const Json& entry : *list)
            result.push_back(TempAmount::fromJson(entry));
    }
    return result;
}

BigInt AssetExtra::activeTempAmount(qint64 nowMs) const
{
    BigInt sum = 0;
    // The list is decoded anew on each call, so one malformed entry fails the whole sum even if
    // its raise has expired.
    for (const TempAmount& t : tempAmounts()) {
        // The deadline itself still counts: with ddl 1000 the raise is included at nowMs 1000 and
        // left out at 1001. A missing ddl reads as 0 and so drops out for every positive nowMs.
        if (t.ddl >= nowMs)
            sum += t.m;
    }
    return sum;
}

std::optional<qint64> AssetExtra::repayAssetId() const
{
    return optionalInteger(member(m_raw, "repay_asset"), kAssetExtraCorrupt);
}

void AssetExtra::setRepayAssetId(std::optional<qint64> id)
{
    if (id)
        m_raw["repay_asset"] = *id;
    else
        m_raw.erase("repay_asset");
}

CreditInfo CreditInfo::parse(const std::optional<QString>& text)
{
    return CreditInfo(parseObject(text, BlankText::empty, kAssetExtraCorrupt));
}

qint64 CreditInfo::billDay() const { return integerOr(m_raw, "bill_day", -1); }

void CreditInfo::setBillDay(qint64 day) { m_raw["bill_day"] = day; }

bool CreditInfo::billDayCounted() const { return boolOr(m_raw, "bill_day_count", true); }

void CreditInfo::setBillDayCounted(bool counted) { m_raw["bill_day_count"] = counted; }

qint64 CreditInfo::repaymentDay() const { return integerOr(m_raw, "repayment_day", -1); }

void CreditInfo::setRepaymentDay(qint64 day) { m_raw["repayment_day"] = day; }

qint64 CreditInfo::repaymentDayEnd() const { return integerOr(m_raw, "repayment_day_end", -1); }

void CreditInfo::setRepaymentDayEnd(qint64 day)
{
    // The getter answers -1 for a missing key, so removing it reads back the same as storing -1.
    if (day == -1)
        m_raw.erase("repayment_day_end");
    else
        m_raw["repayment_day_end"] = day;
}

bool CreditInfo::repaymentAfterBillDay() const { return boolOr(m_raw, "repayment_day_after_bd", false); }

void CreditInfo::setRepaymentAfterBillDay(bool after) { m_raw["repayment_day_after_bd"] = after; }

bool CreditInfo::interestFreeReminder() const { return boolOr(m_raw, "ifc", true); }

std::optional<qint64> CreditInfo::sharedLimitAssetId() const
{
    return optionalInteger(member(m_raw, "share_amt_asset"), kAssetExtraCorrupt);
}

std::optional<std::vector<UncreditedInstallment>> CreditInfo::installments() const
{
    // None and an empty list stay distinct here, unlike in tempAmounts, where both give an empty
    // vector.
    const Json* list = optionalArray(m_raw, "inst");
    if (!list)
        return std::nullopt;
    std::vector<UncreditedInstallment> result;
    result.reserve(list->size());
    for (const Json& entry : *list)
        result.push_back(UncreditedInstallment::fromJson(entry));
    return result;
}

void CreditInfo::setInstallments(const std::vector<UncreditedInstallment>& items)
{
    // The new array replaces the old one whole, and each entry holds just the keys
    // UncreditedInstallment::toJson writes.
    Json list = Json::array();
    for (const UncreditedInstallment& item : items)
        list.push_back(item.toJson());
    m_raw["inst"] = std::move(list);
}

CreditRepaymentMode CreditInfo::repaymentMode() const
{
    const qint64 day = repaymentDay();
    // Without a repayment day the other keys are not consulted, so a leftover end day cannot
    // produce a mode.
    if (day == -1)
        return CreditRepaymentMode::unset;
    const qint64 end = repaymentDayEnd();
    if (repaymentAfterBillDay()) {
        // These values are day counts after the bill, so a range needs an end above its start: 10
        // with end 15 is a range, while 15 with end 10 counts as the single value 15.
        return (end == -1 || day >= end) ? CreditRepaymentMode::afterBillDays : CreditRepaymentMode::afterBillRange;
    }
    // Here an end below the day is still a range: day 25 with end 5 gives fixedRange, and only an
    // equal or unset end gives fixedDay.
    return (end == -1 || end == day) ? CreditRepaymentMode::fixedDay : CreditRepaymentMode::fixedRange;
}

} // namespace zm::ledger
