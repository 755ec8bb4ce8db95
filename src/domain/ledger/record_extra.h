// The extra_info column of a record: currency snapshot ("curr"), advance
// settlement data ("adbi"), location and whatever keys later versions add.
#pragma once

#include "domain/ledger/side_json.h"

#include <QString>

#include <optional>

namespace zm::ledger {

// The message of every refusal of a record's extra_info.
inline const QString kRecordExtraCorrupt = QStringLiteral("账单附加信息格式损坏");

// The extra_info key of a settlement record naming the advance it settles.
// SQL reads it as '$.adbi_origin_id' in the same expression as the partial
// index over it (schema_indices.h), so the lookups keep using the index.
inline constexpr const char* kSettlementOriginKey = "adbi_origin_id";

// A record's amounts in its source, account and base currency. Every amount
// is in minor units of its own currency.
struct CurrencySnapshot {
    QString sourceCurrency; // "sc": the currency entered
    BigInt sourceMinor; // "sm": the amount entered
    std::optional<QString> accountCurrency; // "ac"
    std::optional<BigInt> accountMinor; // "am" (transfer: amount received)
    std::optional<QString> baseCurrency; // "bc": "CNY" when written here
    std::optional<BigInt> baseMinor; // "bm"
    std::optional<BigInt> discountAccountMinor; // "dam": discount in the account currency
    std::optional<BigInt> discountBaseMinor; // "dbm": discount in the base currency

    // The source currency is not blank after trimming.
    bool isValid() const { return !sourceCurrency.trimmed().isEmpty(); }

    // None for null, for an object whose "sc" is not a text or whose "sm" is
    // absent. Fails with corruptData "账单附加信息格式损坏" for a non-object,
    // a minor amount that is not an integer text, or a non-text "ac"/"bc".
    static std::optional<CurrencySnapshot> fromJson(const Json& value);
    // "sc", "sm", then each present one of "ac", "am", "bc", "bm", "dam", "dbm".
    Json toJson() const;

    bool operator==(const CurrencySnapshot&) const = default;
};

// The settlement data of an advance, written on the settlement record.
struct AdvanceBillInfo {
    qint64 advanceIncomeDate = 0; // record_time of the settled advance, > 0
    BigInt advanceMoney; // the advance's amount when settled
    BigInt advanceDiffMoney; // settled amount minus advanceMoney
    bool partialInclude = false; // the settlement was partial

    // None for null, a date that is absent, null or ≤ 0, or an absent
    // "advanceMoney". Fails with corruptData "账单附加信息格式损坏" for a
    // non-object, a non-integer date, a bad minor amount or a non-boolean
    // "partialInclude".
    static std::optional<AdvanceBillInfo> fromJson(const Json& value);
    // The four keys in the order above; amounts as decimal texts.
    Json toJson() const;

    bool operator==(const AdvanceBillInfo&) const = default;
};

// Wrapper of a record's extra_info (a side object: unknown keys survive
// every rewrite). Owned by one caller; not shared.
class RecordExtra : public sidejson::SideObject {
public:
    // Holds `raw`; a null value means an empty object. A value that is not
    // an object fails with corruptData "账单附加信息格式损坏".
    explicit RecordExtra(Json raw = Json::object()) : SideObject(std::move(raw), kRecordExtraCorrupt) {}

    // Absent or zero-length text (not trimmed) gives an empty wrapper; text
    // that is not a JSON object fails with corruptData "账单附加信息格式损坏".
    static RecordExtra parse(const std::optional<QString>& text);

    // The snapshot under "curr" (see CurrencySnapshot::fromJson).
    std::optional<CurrencySnapshot> currency() const;
    // Sets "curr" to the snapshot, or removes it for none.
    void setCurrency(const std::optional<CurrencySnapshot>& snapshot);

    // The info under "adbi"; when that gives none, the legacy top-level keys.
    // "adbi" holding a non-object fails instead of falling back.
    std::optional<AdvanceBillInfo> advance() const;
    // Removes the legacy top-level keys, then sets or removes "adbi".
    void setAdvance(const std::optional<AdvanceBillInfo>& info);
};

} // namespace zm::ledger
