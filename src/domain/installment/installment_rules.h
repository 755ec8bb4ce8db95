#pragma once

// Pure rules of instalment plans: the plan's side columns (`exi`, `credited`,
// `tags`), the record key of posted periods, the period schedule with its
// rounding, progress, the live liability on the credit account, the due
// rules of posting and the validation of a new plan.

#include "core/decimal.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::installment {

// ---- period dates -------------------------------------------------------

// Local date of period `period` counted from `anchor` (period 1 is the anchor
// itself); the anchor's day is clamped to the target month's length. Throws
// Failure(validation, "期号须从第 1 期开始") for a period below 1.
QDate installmentPeriodLocalDate(const QDate& anchor, qint64 period);
// Epoch ms of local midnight of that period's date, the anchor being the
// local date of `startMs`. Fails like installmentPeriodLocalDate.
qint64 installmentPeriodDateMs(qint64 startMs, qint64 period);

// ---- amounts per period ---------------------------------------------------

// The plan's rule codes, stored as integers. `installmentcodes` only gives
// the enums a meta-object; QML reads them through the InstallmentCodes
// singleton (features/installment).
namespace installmentcodes {
Q_NAMESPACE

// How the base amount per period is rounded (column installment.cal_way,
// stored as its integer). A stored code outside the list rounds like
// `halfUpMinor`.
enum class InstallmentRounding : int {
    floorMinor = 0, // truncated to the minor unit
    halfUpWhole = 1, // rounded half up to whole units (100 minor units)
    halfUpMinor = 2, // rounded half up to the minor unit
    floorWhole = 3, // truncated to whole units
};
Q_ENUM_NS(InstallmentRounding)

// Which period takes the rounding remainder (column remainder_in). Any stored
// code other than `first` means the last period.
enum class RemainderPeriod : int {
    first = 0,
    last = 1,
};
Q_ENUM_NS(RemainderPeriod)

// How the fee is charged (column charge_way). Any stored code other than
// `firstPeriod` and `spread` means the last period.
enum class FeeCharging : int {
    firstPeriod = 0, // all in period 1
    spread = 1, // split like the principal
    lastPeriod = 2, // all in the last period
};
Q_ENUM_NS(FeeCharging)

} // namespace installmentcodes
using installmentcodes::FeeCharging;
using installmentcodes::InstallmentRounding;
using installmentcodes::RemainderPeriod;

// The base amount per period by `rounding`. Throws Failure(validation,
// "分期期数须大于 0") for periods < 1.
BigInt computeBasePerPeriod(const BigInt& amount, qint64 periods, InstallmentRounding rounding);

struct InstallmentAllocation {
    QList<BigInt> parts; // one per period, adding up to the amount exactly
    BigInt base;
    BigInt remainder; // amount - base * periods; negative when rounding went up
};

// Splits `amount` over `periods`: every period gets the base and the
// remainder goes to the period `remainderIn` names. When a negative remainder would push that part below zero, the
// shortfall is taken from the next periods inward instead, so no part of a
// non-negative amount is ever negative. Fails like computeBasePerPeriod.
InstallmentAllocation allocateAcrossPeriods(InstallmentRounding calWay, qint64 periods, RemainderPeriod remainderIn,
                                            const BigInt& amount);

// True when the plain split (remainder added to one period) would give a
// negative part for this amount.
bool allocationWouldGoNegative(InstallmentRounding calWay, qint64 periods, RemainderPeriod remainderIn,
                               const BigInt& amount);

struct InstallmentPeriodItem {
    qint64 period = 0;
    qint64 dateMs = 0;
    BigInt principalMinor;
    BigInt feeMinor;
    bool pending = true; // not among the credited periods
    BigInt totalMinor() const { return principalMinor + feeMinor; }
    bool operator==(const InstallmentPeriodItem&) const = default;
};

// One item per period: date, principal part, fee part (placed as `chargeWay`
// says) and the pending flag. Throws Failure(validation, "分期期数须大于 0")
// for periods < 1.
QList<InstallmentPeriodItem> buildInstallmentSchedule(InstallmentRounding calWay, const BigInt& chargeMinor,
                                                      FeeCharging chargeWay, qint64 periods,
                                                      const BigInt& principalMinor, RemainderPeriod remainderIn,
                                                      qint64 startDateMs, const QList<qint64>& creditedPeriods = {});

struct InstallmentNextPeriod {
    bool finished = false;
    qint64 nextPeriod = 1;
    qint64 nextPeriodDateMs = 0;
};

// The first period at or after `first` (at least 1) that is not credited, at
// most periods + 1 (then finished), with its date.
InstallmentNextPeriod advanceNextPeriod(const QList<qint64>& credited, qint64 first, qint64 periods, qint64 startMs);

struct InstallmentProgress {
    qint64 periods = 0;
    QList<qint64> creditedPeriods;
    BigInt remainingPrincipalMinor;
    BigInt remainingFeeMinor;
    qint64 nextPeriod = 1;
    qint64 nextPeriodDateMs = 0;
    BigInt remainingTotalMinor() const { return remainingPrincipalMinor + remainingFeeMinor; }
};

// Progress of a plan from its schedule: the credited (non-pending) periods,
// what remains of principal and fee, and the next period from `first`.
InstallmentProgress computeInstallmentProgress(const BigInt& chargeMinor, qint64 first, const BigInt& principalMinor,
                                               const QList<InstallmentPeriodItem>& schedule, qint64 startMs);

// ---- plan document (`exi`) ----------------------------------------------

// The plan's JSON side column. Keeps every key; typed reads refuse a wrongly
// typed value with Failure(corruptData, "分期附加信息格式损坏").
class InstallmentExtra {
public:
    InstallmentExtra() : m_json(nlohmann::ordered_json::object()) {}

    // Blank text gives an empty document; text that is not a JSON object
    // throws Failure(corruptData, "分期附加信息格式损坏").
    static InstallmentExtra parse(const std::optional<QString>& text);
    // A new plan's document: exactly "cb" and "ci", in that order.
    static InstallmentExtra forNewPlan(bool principalCounted, bool interestCounted);

    // The JSON text, or none for an empty object.
    std::optional<QString> encode() const;
    const nlohmann::ordered_json& json() const { return m_json; }

    bool principalCounted() const; // "cb", true when absent
    bool interestCounted() const; // "ci", false when absent
    bool settledEarly() const; // "settled_early", false when absent
    std::optional<qint64> settledAt() const;
    std::optional<qint64> settledPeriod() const;
    std::optional<BigInt> settledPrincipalMinor() const;
    std::optional<BigInt> settledFeeMinor() const;
    std::optional<BigInt> waivedFeeMinor() const;
    // The distinct positive periods in array order; none when not an array.
    std::optional<QList<qint64>> settledMergedPeriods() const;

    void setPrincipalCounted(bool value);
    void setInterestCounted(bool value);
    void setSettledEarly(bool value);
    void setSettledAt(std::optional<qint64> value);
    void setSettledPeriod(std::optional<qint64> value);
    void setSettledPrincipalMinor(const std::optional<BigInt>& value);
    void setSettledFeeMinor(const std::optional<BigInt>& value);
    void setWaivedFeeMinor(const std::optional<BigInt>& value);
    // Stored ascending and distinct, values above 0 only; none removes the key.
    void setSettledMergedPeriods(const std::optional<QList<qint64>>& value);

private:
    std::optional<bool> readBool(const char* key) const;
    std::optional<qint64> readInt(const char* key) const;
    std::optional<BigInt> readMinor(const char* key) const;
    void writeMinor(const char* key, const std::optional<BigInt>& value);

    nlohmann::ordered_json m_json;
};

// ---- live liability -----------------------------------------------------

struct EffectiveInstallmentLiability {
    QList<qint64> effectiveCredited;
    bool isFinished = false;
    BigInt remainingFeeMinor;
    BigInt remainingPrincipalMinor;
    BigInt remainingTotalMinor;
};

// What the plan still owes on its credit account, judged by the periods whose
// records exist (`livePeriods`), with early settlement and waived fees taken
// into account. May throw the plan document's corruptData failure.
EffectiveInstallmentLiability
computeEffectiveLiveInstallmentLiability(InstallmentRounding calWay, const BigInt& chargeMinor, FeeCharging chargeWay,
                                         const QList<qint64>& creditedPeriods, const InstallmentExtra& extra,
                                         const QSet<qint64>& livePeriods, qint64 periods, const BigInt& principalMinor,
                                         RemainderPeriod remainderIn, qint64 startMs);

// The credit account's `credit_info` with the plan's entry of unposted
// amounts refreshed: other plans' entries kept in order, this plan's entry
// appended (so it moves last) unless `remove` or `isFinished`; "inst" is
// written even when empty. None for an empty object. Throws
// Failure(corruptData, "账户附加信息格式损坏") for unreadable credit info.
std::optional<QString> syncCreditInfoInstallment(const std::optional<QString>& creditInfo, qint64 planId,
                                                 bool interestCounted, bool isFinished, bool principalCounted,
                                                 const BigInt& remainingFee, const BigInt& remainingPrincipal,
                                                 bool remove = false);

// ---- credited periods, record key, tags ---------------------------------

// Distinct ascending period numbers within 1..periods. Blank gives an empty
// list; text that is not a JSON array throws
// Failure(corruptData, "分期已入账期次格式损坏"). Elements other than integers
// and integer texts are skipped.
QList<qint64> parseCreditedPeriods(const std::optional<QString>& text, qint64 periods);
// The compact JSON array of the distinct values within 1..periods, ascending.
QString encodeCreditedPeriods(const QList<qint64>& values, qint64 periods);

struct InstallmentRecordKey {
    qint64 installmentId = 0;
    qint64 period = 0;
    bool operator==(const InstallmentRecordKey&) const = default;
};

// "<plan id>-<period>".
QString formatInstallmentRecordKey(qint64 installmentId, qint64 period);
// The plan id and period of a trimmed "^([0-9]+)-([0-9]+)$" key whose numbers
// are both above 0 and fit 64 bits; none otherwise.
std::optional<InstallmentRecordKey> parseInstallmentRecordKey(const std::optional<QString>& text);

// Split at ",", trimmed, empty and repeated ids dropped, order kept.
QStringList parseInstallmentTags(const std::optional<QString>& text);
// Trimmed, empty and repeated ids dropped, joined with ","; none when empty.
std::optional<QString> encodeInstallmentTags(const QStringList& ids);

// ---- due rules ----------------------------------------------------------

// Whether the local date of `periodDateMs` is on or before the local date of `nowMs`.
bool isPeriodDueOnOrBefore(qint64 nowMs, qint64 periodDateMs);
// `nowMs` when both fall on the same local date, else 12:00 local time on
// the period's date.
qint64 dueRecordTimestampMs(qint64 nowMs, qint64 periodDateMs);

// ---- new plans ----------------------------------------------------------

// Throws Failure(validation) with the first failing check: name 1-50, principal
// above 0, periods 1-360, fee not negative, valid rule codes, an account chosen,
// and no principal or fee part that the rounding would make negative. The
// rule codes are checked against their listed values, so a code converted
// from an unknown stored integer is refused.
void validateInstallmentInput(const QString& name, const Money& principal, qint64 periods, const Money& charge,
                              FeeCharging chargeWay, InstallmentRounding calWay, RemainderPeriod remainderIn,
                              qint64 assetId);

// The input of a new plan, as the editor builds it.
struct InstallmentDraft {
    QString name;
    qint64 catId = -1;
    Money principal = Money::zero();
    qint64 periods = 1;
    Money charge = Money::zero();
    FeeCharging chargeWay = FeeCharging::firstPeriod;
    InstallmentRounding calWay = InstallmentRounding::halfUpMinor;
    RemainderPeriod remainderIn = RemainderPeriod::first;
    qint64 startDate = 0;
    qint64 assetId = -1;
    qint64 bookId = 0;
    bool excludeBudget = false;
    bool excludeExIn = false;
    QStringList tags;
    bool principalCounted = true;
    bool interestCounted = false;
    bool catchUpNow = false;

    // The 18 values in field order, amounts as Money JSON, rule codes as
    // their stored integers, the reserved 15th value as null.
    nlohmann::ordered_json payload() const;
};

} // namespace zm::installment
