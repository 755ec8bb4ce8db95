// A command run inside a transaction level its caller already holds,
// without a SAVEPOINT of its own: for a command whose caller's level rolls
// back whenever the command fails (the caller rethrows; nothing goes on
// after the failure), so a failure never leaves its writes behind either.
// The journal row and the writes are those of runCommandIn (command.h),
// without copying every page the command changes into a savepoint's
// journal first.
#pragma once

#include "data/command/command.h"

namespace zm {

// executeCommand (write_command.h) in the level `db` holds, without a
// SAVEPOINT of its own; outside a transaction it is executeCommand. Returns
// and fails as executeCommand.
CommandOutcome executeCommandInOpenLevel(db::Connection& db, const CommandKey& key, qint64 nowMs,
                                         const std::function<QString(db::Connection&)>& action);

// runCommandIn in the level `db` holds, as executeCommandInOpenLevel.
// Returns and fails as runCommandIn.
inline QString runCommandInOpenLevel(db::Connection& db, qint64 nowMs, const QString& commandId, const Command& command)
{
    const CommandKey key = CommandKey::of(commandId, command.payload);
    return executeCommandInOpenLevel(db, key, nowMs, [&](db::Connection& c) { return command.action(c, nowMs); })
        .result;
}

} // namespace zm
