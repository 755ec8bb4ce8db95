// The record writes of an agent: create_record, create_record_draft,
// update_record, delete_record, record_refund and record_reimbursement. Each
// composes the ledger's own commands (data/ledger/: the create and delete
// commands of LedgerService, addRefundCommand, addReimbursementCommand; the
// draft command of the capture service) with runCommandIn inside the write
// path's one transaction under the endpoint's inner command id; no tool
// writes a record itself. Hidden accounts, plan-owned records and the
// refund ceiling are refused before anything is written.
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"

namespace zm::mcp {

Json mcpCreateRecordInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
// update_record: rebuilds the whole draft from the stored record and the
// arguments (only what is sent changes; a change of currency demands
// explicit amounts) and saves it through the ledger's update command.
Json mcpUpdateRecordInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
// create_record_draft: a pending draft in the capture inbox (no record, no
// balance moves) through the capture service's draft command; account and
// category references that match nothing stay on it as hints.
Json mcpCreateRecordDraftInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
Json mcpDeleteRecordInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
Json mcpRecordRefundInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
Json mcpRecordReimbursementInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);

} // namespace zm::mcp
