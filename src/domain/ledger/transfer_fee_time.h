// The times of a transfer and its fee record: the fee sits 1 ms after the
// transfer, on the same local calendar day.
#pragma once

#include <QtGlobal>

namespace zm::ledger {

struct TransferFeeTimes {
    qint64 recordTimeMs = 0; // the transfer
    qint64 feeTimeMs = 0; // its fee record
    bool operator==(const TransferFeeTimes&) const = default;
};

// For a time t: the transfer keeps t and the fee gets t + 1 when t + 1 is on
// the same local day as t; otherwise (t is the last millisecond of a local
// day) the transfer gets t - 1 and the fee t.
TransferFeeTimes computeTransferWithFeeTimestamps(qint64 recordTimeMs);

} // namespace zm::ledger
