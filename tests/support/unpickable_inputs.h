// Values that the forms never produce but imports, sync and the MCP server
// can hand a service: text cut inside a surrogate pair and instants outside
// the days the date pickers offer (2000-01-01 to 2100-12-31).
#pragma once

#include "support/local_time.h"

#include <QString>

#include <limits>

namespace zm::test {

// `text` followed by the first half of an emoji (U+1F600 cut after one unit).
inline QString withHalfEmoji(const QString& text) { return text + QChar(0xD83D); }
// `text` followed by the second half of an emoji, with no first half.
inline QString withLoneLowSurrogate(const QString& text) { return text + QChar(0xDE00); }
// `text` followed by a whole emoji (U+1F600), which every service keeps.
inline QString withWholeEmoji(const QString& text) { return text + QString::fromUtf8("\xF0\x9F\x98\x80"); }

// Local midnight of 1 January of year 1, and of year 10000.
inline qint64 yearOneMs() { return localMs(1, 1, 1); }
inline qint64 yearTenThousandMs() { return localMs(10000, 1, 1); }
// Beyond every date a calendar can hold.
inline constexpr qint64 kBeyondAnyDateMs = std::numeric_limits<qint64>::max();
// The last instant before the pickers' first day, and the first after their last.
inline qint64 dayBeforePickersMs() { return localMs(2000, 1, 1) - 1; }
inline qint64 dayAfterPickersMs() { return localMs(2101, 1, 1); }

} // namespace zm::test
