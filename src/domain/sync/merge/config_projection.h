// The configuration part of the five tables that mix what the user set with
// values the services keep up to date (balances, counters, progress, rates):
// asset, record_period, installment, money_save_plan and currency. Two
// devices that only moved derived values hold equal projections; two that
// edited the same settings do not. Also the row the merge keeps when the
// configurations are compatible, and the two tests that recognise a savings
// plan's automatic status and auto-save changes. Pure.
#pragma once

#include "core/json_text.h"
#include "domain/deposit/fixed_deposit.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zm::sync {

// The projection of a row of `table` (a new object, keys in a fixed order);
// for a table other than the five the row itself. Malformed side texts
// project as their raw text; a money column that is no integer amount throws
// the corruptData failure of decodeMinorJson.
Json configProjection(const QString& table, const Json& row);

// One deposit's configuration: its JSON form without the maturity fields
// (income_record_id, status), adjust_record_id null when absent.
Json fdConfigItemMap(const deposit::FixedDepositItem& item);
// The compact JSON text of fdConfigItemMap.
QString fdConfigItemSignature(const deposit::FixedDepositItem& item);
// None for a blank value or an empty list; the JSON text of the list of
// fdConfigItemMap maps; a value that does not decode gives its raw text.
std::optional<QString> fixedDepositConfigSignature(const std::optional<QString>& text);
// Each deposit under its signature + "#" + its occurrence among deposits of
// that signature (0, 1, … in list order).
QHash<QString, deposit::FixedDepositItem> indexFixedDepositByConfigOcc(const QList<deposit::FixedDepositItem>& items);
// The occurrence key of indexFixedDepositByConfigOcc.
QString fixedDepositOccurrenceKey(const QString& signature, int occurrence);

// None for a blank value or one left empty without "inst"; the raw text for
// a value that is not a JSON object; else the object without "inst" as
// compact JSON with its top-level keys in ascending order.
std::optional<QString> stripCreditInfoInstallments(const std::optional<QString>& text);

// The configuration of a loan account: start and end dates, hidden (status
// 1), settled by hand (with its snapshot) and the keys the loan document does
// not read. An unreadable document gives "true|" or "false|" (hidden) + the
// raw text.
QString debtLoanConfigSignature(const std::optional<QString>& loanInfo, qint64 status);

// The row kept for a compatible configuration: a copy of `preferred` (the
// remote row when none). A currency takes the rate of the later refresh
// (the remote one on a tie); an asset with a base takes `is_default` from
// the side that changed it.
Json mergeCompatibleMasterRow(const Json* base, const Json& local, const Json& remote, const QString& table,
                              const Json* preferred = nullptr);

// Whether a savings plan's status change against the base is the savings
// service's own (unchanged, or 0 to 1 with the target reached on a plan
// that is not free).
bool isAutoDerivedSavingsStatusChange(const Json& base, const Json& side);
// Whether its auto-save change is the service's own (unchanged, or switched
// off with no save date left on a plan that is not free).
bool isAutoDerivedSavingsAutoPlanChange(const Json& base, const Json& side);

} // namespace zm::sync
