// SQL pieces shared by the record read repositories: the one order of
// record lists, integer lists written into IN (...) clauses, and text lists
// bound as one JSON array.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <span>

namespace zm::ledger {

// The order of every record list: newest time first, then newest creation,
// then record id descending (as text).
inline const QString kRecordListOrder = QStringLiteral("ORDER BY record_time DESC, create_date DESC, record_id DESC");

// The ids as the comma-separated list of an IN (...) clause, ascending and
// without repeats. Built only from typed 64-bit integers, so nothing but
// digits, minus signs and commas reaches the SQL text. Empty input gives an
// empty text: callers leave the condition out (or match nothing) then.
QString sqlIntegerList(std::span<const qint64> ids);
QString sqlIntegerList(const QSet<qint64>& ids);

// The texts as one JSON array, to bind as the single parameter of
// "IN (SELECT value FROM json_each(?))": the texts never reach the SQL text.
QString sqlTextArrayParam(const QSet<QString>& texts);
// The same for a list, in its order (repeats kept).
QString sqlTextArrayParam(const QStringList& texts);

// The integers as one JSON array, ascending and without repeats, to bind as
// the single parameter of "IN (SELECT value FROM json_each(?))".
QString sqlIntegerArrayParam(std::span<const qint64> ids);

// "?first, ?first+1, ..." for `count` bound parameters.
QString sqlPlaceholders(int first, int count);

} // namespace zm::ledger
