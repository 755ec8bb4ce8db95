/*
 * Converts a record's extra_info between stored JSON and typed values. RecordExtra keeps the whole
 * parsed object in m_raw, and its getters decode their part on each call, so damage inside "curr"
 * or "adbi" surfaces when that part is read and not in parse(). The setters edit m_raw in place
 * and leave unrelated keys alone.
 */
#include "domain/ledger/record_extra.h"

namespace zm::ledger {

using namespace sidejson;

std::optional<CurrencySnapshot> CurrencySnapshot::fromJson(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        corrupt(kRecordExtraCorrupt);
    const Json& sc = member(value, "sc");
    // Parsed before "sc" is checked, so a malformed "sm" fails even where a missing "sc" would
    // otherwise give none.
    const std::optional<BigInt> sm = minorFromText(member(value, "sm"), kRecordExtraCorrupt);
    if (!sc.is_string() || !sm)
        return std::nullopt;
    CurrencySnapshot s;
    s.sourceCurrency = stringOf(sc);
    s.sourceMinor = *sm;
    readAccountAndBase(value, kRecordExtraCorrupt, s.accountCurrency, s.accountMinor, s.baseCurrency, s.baseMinor);
    s.discountAccountMinor = minorFromText(member(value, "dam"), kRecordExtraCorrupt);
    s.discountBaseMinor = minorFromText(member(value, "dbm"), kRecordExtraCorrupt);
    return s;
}

Json CurrencySnapshot::toJson() const
{
    Json j = Json::object();
    j["sc"] = toStd(sourceCurrency);
    j["sm"] = bigIntStdText(sourceMinor);
    writeAccountAndBase(j, accountCurrency, accountMinor, baseCurrency, baseMinor);
    if (discountAccountMinor)
        j["dam"] = bigIntStdText(*discountAccountMinor);
    if (discountBaseMinor)
        j["dbm"] = bigIntStdText(*discountBaseMinor);
    return j;
}

std::optional<AdvanceBillInfo> AdvanceBillInfo::fromJson(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        corrupt(kRecordExtraCorrupt);
    const std::optional<qint64> date = optionalInteger(member(value, "advanceIncomeDate"), kRecordExtraCorrupt);
    // Decided before the amounts are read: RecordExtra::advance() may pass the whole extra_info
    // here, and an object without a date must give none instead of failing.
    if (!date || *date <= 0)
        return std::nullopt;
    const std::optional<BigInt> money = minorFromText(member(value, "advanceMoney"), kRecordExtraCorrupt);
    if (!money)
        return std::nullopt;
    AdvanceBillInfo info;
    info.advanceIncomeDate = *date;
    info.advanceMoney = *money;
    info.advanceDiffMoney = minorFromText(member(value, "advanceDiffMoney"), kRecordExtraCorrupt).value_or(BigInt(0));
    info.partialInclude = optionalBool(member(value, "partialInclude"), kRecordExtraCorrupt).value_or(false);
    return info;
}

Json AdvanceBillInfo::toJson() const
{
    Json j = Json::object();
    j["advanceIncomeDate"] = advanceIncomeDate;
    // Amounts are written as decimal text, the form minorFromText reads back.
    j["advanceMoney"] = bigIntStdText(advanceMoney);
    j["advanceDiffMoney"] = bigIntStdText(advanceDiffMoney);
    j["partialInclude"] = partialInclude;
    return j;
}

RecordExtra RecordExtra::parse(const std::optional<QString>& text)
{
    // Zero-length text gives an empty wrapper, while text of spaces alone fails as corrupt.
    return RecordExtra(parseObject(text, BlankText::refused, kRecordExtraCorrupt));
}

std::optional<CurrencySnapshot> RecordExtra::currency() const
{
    return CurrencySnapshot::fromJson(member(m_raw, "curr"));
}

void RecordExtra::setCurrency(const std::optional<CurrencySnapshot>& snapshot)
{
    if (snapshot)
        m_raw["curr"] = snapshot->toJson();
    else
        m_raw.erase("curr");
}

std::optional<AdvanceBillInfo> RecordExtra::advance() const
{
    // An "adbi" object without a positive date or without an amount also gives none and so leads
    // on to the legacy keys.
    if (auto info = AdvanceBillInfo::fromJson(member(m_raw, "adbi")))
        return info;
    return AdvanceBillInfo::fromJson(m_raw);
}

void RecordExtra::setAdvance(const std::optional<AdvanceBillInfo>& info)
{
    // If these keys stayed, clearing "adbi" would let advance() fall back to them and report the
    // old settlement again.
    for (const char* key : {"advanceIncomeDate", "advanceMoney", "advanceDiffMoney", "partialInclude"})
        m_raw.erase(key);
    if (info)
        m_raw["adbi"] = info->toJson();
    else
        m_raw.erase("adbi");
}

} // namespace zm::ledger
