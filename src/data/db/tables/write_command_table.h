// zm_write_command: the journal of committed write commands (internal table:
// not backed up, writes to it are not business writes).
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_WRITE_COMMANDS_COLUMNS(C)                                 \
    C(commandId, "command_id", Text, NotNull, NoDefault, PrimaryKey) \
    C(payloadHash, "payload_hash", Text, NotNull, NoDefault, Plain)  \
    C(resultId, "result_id", Text, NotNull, NoDefault, Plain)        \
    C(committedAt, "committed_at", Integer, NotNull, NoDefault, Plain)

ZM_DECLARE_TABLE(WriteCommand, WriteCommands, "zm_write_command", ZM_WRITE_COMMANDS_COLUMNS)

} // namespace zm::db
