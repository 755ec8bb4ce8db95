// The statistics codes for QML, one singleton per enum of
// domain/stats/stat_codes.h: each constant property is named as the
// enumerator and holds its code, so QML compares `vm.dimension ===
// StatDimensions.income` instead of a bare number. (QML reads enum values
// only under capitalised names; the enumerators keep their C++ names.)
#pragma once

#include "domain/stats/stat_codes.h"
#include "ui/kit/qml_codes.h"

namespace zm::stats {

// The enums' own namespace for QML (`StatCodes`): properties typed with them
// keep their type in the module's type description (see ui/kit/qml_codes.h).
namespace statcodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::stats::statcodes)
QML_NAMED_ELEMENT(StatCodes)
} // namespace statcodes_qml

class StatDimensions : public QObject {
    Q_OBJECT
    ZM_QML_CODES(StatDimensions)
    ZM_QML_CODE(expense, StatDimension::expense)
    ZM_QML_CODE(income, StatDimension::income)
};

class StatRangeKinds : public QObject {
    Q_OBJECT
    ZM_QML_CODES(StatRangeKinds)
    ZM_QML_CODE(month, StatRangeKind::month)
    ZM_QML_CODE(year, StatRangeKind::year)
    ZM_QML_CODE(custom, StatRangeKind::custom)
};

class StatBuckets : public QObject {
    Q_OBJECT
    ZM_QML_CODES(StatBuckets)
    ZM_QML_CODE(expense, StatBucket::expense)
    ZM_QML_CODE(income, StatBucket::income)
};

class TagPeriodModes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(TagPeriodModes)
    ZM_QML_CODE(all, TagStatsPeriodMode::all)
    ZM_QML_CODE(month, TagStatsPeriodMode::month)
    ZM_QML_CODE(year, TagStatsPeriodMode::year)
};

class TagHeaderKinds : public QObject {
    Q_OBJECT
    ZM_QML_CODES(TagHeaderKinds)
    ZM_QML_CODE(none, TagHeaderKind::none)
    ZM_QML_CODE(group, TagHeaderKind::group)
    ZM_QML_CODE(parent, TagHeaderKind::parent)
};

} // namespace zm::stats
