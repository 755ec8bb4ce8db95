// A ledger write as a value: the one command shape of data/command/, built
// once per operation and run either awaited by LedgerService or
// synchronously on a connection (by services that compose it inside their
// own transaction, and by the tests).
#pragma once

#include "data/command/command.h"

namespace zm::ledger {

using LedgerCommand = Command;

// Runs the command on `db` (journal, action and journal row in one
// transaction level) and returns the stored result, first run or replay.
// Fails with the command's and the action's Failures.
inline QString runLedgerCommandIn(db::Connection& db, qint64 nowMs, const QString& commandId,
                                  const LedgerCommand& command)
{
    return runCommandIn(db, nowMs, commandId, command);
}

} // namespace zm::ledger
