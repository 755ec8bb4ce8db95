// The statistics codes for QML, one singleton per enum of
// domain/stats/stat_codes.h: each constant property is named as the
// enumerator and holds its code, so QML compares `vm.dimension ===
// StatDimensions.income` instead of a bare number. (QML reads enum values
// only under capitalised names; the enumerators keep their C++ names.)
#pragma once

#include "domain/stats/stat_codes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::stats {

class StatDimensions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(StatDimensions)
    QML_SINGLETON
    Q_PROPERTY(int expense READ expense CONSTANT)
    Q_PROPERTY(int income READ income CONSTANT)

public:
    explicit StatDimensions(QObject* parent = nullptr) : QObject(parent) {}
    static int expense() { return int(StatDimension::expense); }
    static int income() { return int(StatDimension::income); }
};

class StatRangeKinds : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(StatRangeKinds)
    QML_SINGLETON
    Q_PROPERTY(int month READ month CONSTANT)
    Q_PROPERTY(int year READ year CONSTANT)
    Q_PROPERTY(int custom READ custom CONSTANT)

public:
    explicit StatRangeKinds(QObject* parent = nullptr) : QObject(parent) {}
    static int month() { return int(StatRangeKind::month); }
    static int year() { return int(StatRangeKind::year); }
    static int custom() { return int(StatRangeKind::custom); }
};

class StatBuckets : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(StatBuckets)
    QML_SINGLETON
    Q_PROPERTY(int expense READ expense CONSTANT)
    Q_PROPERTY(int income READ income CONSTANT)

public:
    explicit StatBuckets(QObject* parent = nullptr) : QObject(parent) {}
    static int expense() { return int(StatBucket::expense); }
    static int income() { return int(StatBucket::income); }
};

class TagPeriodModes : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TagPeriodModes)
    QML_SINGLETON
    Q_PROPERTY(int all READ all CONSTANT)
    Q_PROPERTY(int month READ month CONSTANT)
    Q_PROPERTY(int year READ year CONSTANT)

public:
    explicit TagPeriodModes(QObject* parent = nullptr) : QObject(parent) {}
    static int all() { return int(TagStatsPeriodMode::all); }
    static int month() { return int(TagStatsPeriodMode::month); }
    static int year() { return int(TagStatsPeriodMode::year); }
};

} // namespace zm::stats
