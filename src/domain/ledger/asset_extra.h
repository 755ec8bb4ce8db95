// The JSON side columns of an account: extra_info (AssetExtra: temporary
// limit raises, default repayment account) and credit_info (CreditInfo: the
// billing cycle of a credit card, its shared limit, unbilled instalments).
#pragma once

#include "domain/ledger/account_codes.h"
#include "domain/ledger/side_json.h"

#include <QString>

#include <optional>
#include <vector>

namespace zm::ledger {

// The message of every refusal of an account side column.
inline const QString kAssetExtraCorrupt = QStringLiteral("账户附加信息格式损坏");

// One temporary raise of a credit card's limit.
struct TempAmount {
    BigInt m; // the extra limit, minor units
    qint64 ddl = 0; // last moment (ms) at which the raise counts
    qint64 upd = 0; // when it was entered (ms)

    // Absent keys read as 0. Fails with corruptData "账户附加信息格式损坏"
    // for a non-object or a wrongly typed key.
    static TempAmount fromJson(const Json& value);
    // "m" as text, "ddl", "upd".
    Json toJson() const;

    bool operator==(const TempAmount&) const = default;
};

// An instalment amount of a card not yet billed.
struct UncreditedInstallment {
    QString iid; // plan id; a non-text value is read as its JSON text
    BigInt b; // principal not yet billed
    BigInt i; // interest not yet billed
    bool cb = false; // principal counted
    bool ci = false; // interest counted

    // Absent keys read as their defaults. Fails with corruptData
    // "账户附加信息格式损坏" for a non-object or a wrongly typed key.
    static UncreditedInstallment fromJson(const Json& value);
    // "iid", "b" and "i" as texts, "cb", "ci".
    Json toJson() const;

    bool operator==(const UncreditedInstallment&) const = default;
};

// How a credit card's due date is given: CreditRepaymentMode
// (domain/ledger/account_codes.h).

// "CreditRepaymentMode." followed by the member's name.
QString creditRepaymentModeText(CreditRepaymentMode mode);

// Wrapper of an account's extra_info. Parsing checks only the outer object;
// a wrongly typed key fails (corruptData "账户附加信息格式损坏") when its
// accessor reads it. Unknown keys survive rewrites.
class AssetExtra : public sidejson::SideObject {
public:
    explicit AssetExtra(Json raw = Json::object()) : SideObject(std::move(raw), kAssetExtraCorrupt) {}
    // Absent or blank text gives an empty object; text that is not a JSON
    // object fails with corruptData "账户附加信息格式损坏".
    static AssetExtra parse(const std::optional<QString>& text);

    // "temp_amt"; absent gives an empty list.
    std::vector<TempAmount> tempAmounts() const;
    // Sum of "m" over the raises whose deadline is at least nowMs.
    BigInt activeTempAmount(qint64 nowMs) const;

    // "repay_asset": the default repayment account of a credit card.
    std::optional<qint64> repayAssetId() const;
    // Sets "repay_asset", or removes it for none.
    void setRepayAssetId(std::optional<qint64> id);
};

// Wrapper of an account's credit_info, same reading rules as AssetExtra.
class CreditInfo : public sidejson::SideObject {
public:
    explicit CreditInfo(Json raw = Json::object()) : SideObject(std::move(raw), kAssetExtraCorrupt) {}
    static CreditInfo parse(const std::optional<QString>& text);

    // "bill_day": 1..31, -2 last day of month; -1 (default) not set.
    qint64 billDay() const;
    void setBillDay(qint64 day);
    // "bill_day_count", default true.
    bool billDayCounted() const;
    void setBillDayCounted(bool counted);
    // "repayment_day", default -1.
    qint64 repaymentDay() const;
    void setRepaymentDay(qint64 day);
    // "repayment_day_end", default -1; writing -1 removes the key.
    qint64 repaymentDayEnd() const;
    void setRepaymentDayEnd(qint64 day);
    // "repayment_day_after_bd", default false.
    bool repaymentAfterBillDay() const;
    void setRepaymentAfterBillDay(bool after);
    // "ifc", default true.
    bool interestFreeReminder() const;
    // "share_amt_asset": the card whose limit this one shares.
    std::optional<qint64> sharedLimitAssetId() const;
    // "inst"; absent gives none, an empty array an empty list.
    std::optional<std::vector<UncreditedInstallment>> installments() const;
    // Stores the list as an array (an empty list as an empty array).
    void setInstallments(const std::vector<UncreditedInstallment>& items);

    bool configured() const { return billDay() != -1; }
    bool hasRepaymentSchedule() const { return repaymentDay() != -1; }
    CreditRepaymentMode repaymentMode() const;
};

} // namespace zm::ledger
