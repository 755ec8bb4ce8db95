// What the record detail shows about a record's links to other tables:
// its savings check-in, its fixed deposit, the settlement records of an
// advance, an instalment sibling and whether it may be deleted.
#pragma once

#include "data/db/connection.h"
#include "data/ledger/record_deletion.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::ledger {

struct RecordDetailLinkState {
    QStringList advanceSettlementChildIds;
    std::optional<ledger::FixedDepositHost> fixedDepositHost;
    bool hasSiblingInstallment = false;
    bool isDeleteLocked = false;
    std::optional<qint64> savingsPlanId;

    bool operator==(const RecordDetailLinkState&) const = default;
};

// The link state of `recordId` read on `c` (a reader connection is enough).
// A record that does not exist gives no settlement records and no sibling,
// with the savings and fixed-deposit lookups made by id. Storage errors
// propagate.
RecordDetailLinkState computeRecordDetailLinkState(db::Connection& c, const QString& recordId);

// The tables whose writes change a link state.
QSet<QString> recordLinkStateTables();

} // namespace zm::ledger
