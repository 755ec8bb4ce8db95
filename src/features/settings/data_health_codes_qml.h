// The data health codes for QML, one singleton per enum: each constant
// property is named as the enumerator and holds its code, so QML compares
// `vm.state === DataHealthReportStates.findings` instead of a bare number.
#pragma once

#include "domain/health/data_health.h"
#include "domain/health/data_health_display.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::settings {

class DataHealthReportStates : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DataHealthReportStates)
    QML_SINGLETON
    Q_PROPERTY(int loading READ loading CONSTANT)
    Q_PROPERTY(int failed READ failed CONSTANT)
    Q_PROPERTY(int clean READ clean CONSTANT)
    Q_PROPERTY(int findings READ findings CONSTANT)

public:
    explicit DataHealthReportStates(QObject* parent = nullptr) : QObject(parent) {}
    static int loading() { return int(health::DataHealthReportState::loading); }
    static int failed() { return int(health::DataHealthReportState::failed); }
    static int clean() { return int(health::DataHealthReportState::clean); }
    static int findings() { return int(health::DataHealthReportState::findings); }
};

class DataHealthBannerStyles : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DataHealthBannerStyles)
    QML_SINGLETON
    Q_PROPERTY(int healthy READ healthy CONSTANT)
    Q_PROPERTY(int warning READ warning CONSTANT)
    Q_PROPERTY(int error READ error CONSTANT)

public:
    explicit DataHealthBannerStyles(QObject* parent = nullptr) : QObject(parent) {}
    static int healthy() { return int(health::DataHealthBannerStyle::healthy); }
    static int warning() { return int(health::DataHealthBannerStyle::warning); }
    static int error() { return int(health::DataHealthBannerStyle::error); }
};

class DataHealthSeverities : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DataHealthSeverities)
    QML_SINGLETON
    Q_PROPERTY(int error READ error CONSTANT)
    Q_PROPERTY(int warning READ warning CONSTANT)
    Q_PROPERTY(int info READ info CONSTANT)

public:
    explicit DataHealthSeverities(QObject* parent = nullptr) : QObject(parent) {}
    static int error() { return int(health::DataHealthSeverity::error); }
    static int warning() { return int(health::DataHealthSeverity::warning); }
    static int info() { return int(health::DataHealthSeverity::info); }
};

} // namespace zm::settings
