// The codes of the statistics screens: which side an analysis reads
// (dimension, tag bucket), the kind of range it covers, the period mode of
// the tag statistics and what the line above a tag's figures names.
// `statcodes` only gives the enums a meta-object; QML compares against the
// singletons of features/stats/stats_codes_qml.h.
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
// The line above a tag's figures: nothing, a group's own view, or a child
// tag's group.
enum class TagHeaderKind : int { none = 0, group, parent };
Q_ENUM_NS(TagHeaderKind)
} // namespace statcodes
using statcodes::StatBucket;
using statcodes::StatDimension;
using statcodes::StatRangeKind;
using statcodes::TagHeaderKind;
using statcodes::TagStatsPeriodMode;

} // namespace zm::stats
