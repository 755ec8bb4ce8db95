/*
 * Finds the end of a local day by comparing the local dates of t and t + 1, so no day length is
 * assumed.
 */
#include "domain/ledger/transfer_fee_time.h"

#include <QDateTime>

namespace zm::ledger {

TransferFeeTimes computeTransferWithFeeTimestamps(qint64 recordTimeMs)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(recordTimeMs, Qt::LocalTime).date();
    if (QDateTime::fromMSecsSinceEpoch(recordTimeMs + 1, Qt::LocalTime).date() == day)
        return {recordTimeMs, recordTimeMs + 1};
    return {recordTimeMs - 1, recordTimeMs};
}

} // namespace zm::ledger
