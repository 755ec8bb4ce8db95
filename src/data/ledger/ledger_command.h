// A ledger write as a value: the command's payload together with its
// action, built once per operation and run either awaited by LedgerService
// or synchronously on a connection (by services that compose it inside their
// own transaction, and by the tests).
#pragma once

#include "data/ledger/write_command.h"

#include <functional>

namespace zm::ledger {

struct LedgerCommand {
    Json payload;
    // Runs inside the command's transaction with the command's clock value;
    // returns the text the journal stores.
    std::function<QString(db::Connection&, qint64 nowMs)> action;
};

// Runs the command on `db` (journal, action and journal row in one
// transaction level) and returns the stored result, first run or replay.
// Fails with the command's and the action's Failures.
inline QString runLedgerCommandIn(db::Connection& db, qint64 nowMs, const QString& commandId,
                                  const LedgerCommand& command)
{
    const CommandKey key = CommandKey::of(commandId, command.payload);
    return executeCommand(db, key, nowMs, [&](db::Connection& c) { return command.action(c, nowMs); }).result;
}

} // namespace zm::ledger
