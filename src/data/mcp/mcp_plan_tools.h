// The planning lists and the notebook for an agent: list_plans_and_notes
// (pending reimbursements, debts, instalment plans, periodic rules, savings
// plans, active notes and wishes, one page of each, masked by the privacy
// rules), and the writes create_note, update_note, trash_note and
// create_wish through NoteService's and WishService's commands. A note's
// content is cut to 500 UTF-16 units (499 when the 500th would split a
// surrogate pair) unless the whole text is asked for.
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"

namespace zm::mcp {

// The first 500 UTF-16 units of `content`, or 499 when unit 500 is the first
// half of a surrogate pair, followed by "…"; `content` itself when it is not
// longer than 500 units.
QString cutMcpNoteContent(const QString& content);

Json mcpListPlansAndNotes(db::Connection& c, const Json& arguments);
// The writes, inside the write path's transaction under `innerCommandId`.
Json mcpCreateNoteInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
Json mcpUpdateNoteInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
Json mcpTrashNoteInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
Json mcpCreateWishInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);

} // namespace zm::mcp
