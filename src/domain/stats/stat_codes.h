// The codes of the statistics screens: which side an analysis reads
// (dimension, tag bucket), the kind of range it covers and the period mode
// of the tag statistics. `statcodes` only gives the enums a meta-object; QML
// compares against the singletons of features/stats/stats_codes_qml.h.
#pragma once

#include <QObject>

namespace zm::stats {

namespace statcodes {
Q_NAMESPACE
enum class StatDimension : int { expense = 0, income };
Q_ENUM_NS(StatDimension)
enum class StatRangeKind : int { month = 0, year = 1, custom = 2 };
Q_ENUM_NS(StatRangeKind)
enum class StatBucket : int { expense = 0, income };
Q_ENUM_NS(StatBucket)
enum class TagStatsPeriodMode : int { all = 0, month, year };
Q_ENUM_NS(TagStatsPeriodMode)
} // namespace statcodes
using statcodes::StatBucket;
using statcodes::StatDimension;
using statcodes::StatRangeKind;
using statcodes::TagStatsPeriodMode;

} // namespace zm::stats
