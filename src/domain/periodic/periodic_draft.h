// The input of a periodic-rule save as the editor sends it, and the kinds of
// record a rule can produce. The draft's payload is what the save command
// hashes: its twenty values in a fixed order, amounts as Money::toJson.
#pragma once

#include "core/money.h"
#include "domain/periodic/periodic_codes.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::periodic {

struct PeriodicDraft {
    int recordType = int(PeriodRecordType::expense);
    Money amount = Money::zero();
    std::optional<Money> fee; // transfers only; none counts as 0
    bool feeFromTarget = false; // the fee is charged to the receiving account
    QString remark; // as typed; trimmed when stored
    qint64 catId = -1;
    qint64 assetId = -1;
    qint64 assetId2 = -1;
    qint64 bookId = 1;
    int periodType = int(PeriodType::monthly);
    QStringList periodTypeDates; // date tokens of the type
    int frequency = 1;
    qint64 periodStartDate = 0; // ms; its local date counts
    qint64 periodEndDate = -1; // -1 never, 1..366 a count, else a date (ms)
    bool excludeBudget = false;
    bool excludeExIn = false;
    bool recordTimeEnabled = false;
    std::optional<QString> recordTime; // "HH:mm"
    QStringList tags; // tag ids or names

    // The twenty values in payload order (the last one is always null).
    nlohmann::ordered_json payload() const;
};

inline nlohmann::ordered_json PeriodicDraft::payload() const
{
    using J = nlohmann::ordered_json;
    J dates = J::array();
    for (const QString& token : periodTypeDates)
        dates.push_back(token.toStdString());
    J tagList = J::array();
    for (const QString& token : tags)
        tagList.push_back(token.toStdString());
    J out = J::array();
    out.push_back(recordType);
    out.push_back(amount.toJson());
    out.push_back(fee ? fee->toJson() : J());
    out.push_back(feeFromTarget);
    out.push_back(remark.toStdString());
    out.push_back(catId);
    out.push_back(assetId);
    out.push_back(assetId2);
    out.push_back(bookId);
    out.push_back(periodType);
    out.push_back(std::move(dates));
    out.push_back(frequency);
    out.push_back(periodStartDate);
    out.push_back(periodEndDate);
    out.push_back(excludeBudget);
    out.push_back(excludeExIn);
    out.push_back(recordTimeEnabled);
    out.push_back(recordTime ? J(recordTime->toStdString()) : J());
    out.push_back(std::move(tagList));
    out.push_back(J());
    return out;
}

} // namespace zm::periodic
