// The row rules of the six tables with nothing below them: the frequent
// remarks (usage counters add up, a remark both devices created is folded
// into one row) and the leaf tables auto_map, note, bank_card,
// reminder_event and record_template (the side that changed a row wins,
// equal new rows are folded, a new row whose id the other side took is
// renumbered). Pure; the inputs are never changed.
#pragma once

#include "core/json_text.h"
#include "domain/sync/merge/merged_table.h"
#include "domain/sync/sync_row_keys.h"

#include <QString>

#include <optional>

namespace zm::sync {

// The merged remark rows by key (fresh copies), or none when both devices
// changed one remark's category or content differently, or one deleted a
// remark the other changed. `localRows` and `remoteRows` are row lists (a
// null pointer or a non-list reads as empty). Never throws on malformed
// values: ids read as 0, counters as 1.
std::optional<MergedTableRows> mergeRemarkRows(const BaseLocalTableDiff& diff, const Json* localRows,
                                               const Json* remoteRows);

// The merged rows of the leaf table `table` by key, or none when one row was
// changed differently on both devices, deleted on one and changed on the
// other, or (auto_map) created on both under one matching key with other
// contents.
std::optional<MergedTableRows> mergeLeafIntPkRows(const BaseLocalTableDiff& diff, const Json* localRows,
                                                  const Json* remoteRows, const QString& table);

// The key an auto_map row is matched by: `key` as text, trimmed and
// upper-cased (null as empty).
QString autoMapMatchingKey(const Json& row);

} // namespace zm::sync
