// The data health codes for QML, one singleton per enum: each constant
// property is named as the enumerator and holds its code, so QML compares
// `vm.state === DataHealthReportStates.findings` instead of a bare number.
#pragma once

#include "domain/health/data_health.h"
#include "domain/health/data_health_display.h"
#include "ui/kit/qml_codes.h"

namespace zm::settings {

class DataHealthReportStates : public QObject {
    Q_OBJECT
    ZM_QML_CODES(DataHealthReportStates)
    ZM_QML_CODE(loading, health::DataHealthReportState::loading)
    ZM_QML_CODE(failed, health::DataHealthReportState::failed)
    ZM_QML_CODE(clean, health::DataHealthReportState::clean)
    ZM_QML_CODE(findings, health::DataHealthReportState::findings)
};

class DataHealthBannerStyles : public QObject {
    Q_OBJECT
    ZM_QML_CODES(DataHealthBannerStyles)
    ZM_QML_CODE(healthy, health::DataHealthBannerStyle::healthy)
    ZM_QML_CODE(warning, health::DataHealthBannerStyle::warning)
    ZM_QML_CODE(error, health::DataHealthBannerStyle::error)
};

class DataHealthSeverities : public QObject {
    Q_OBJECT
    ZM_QML_CODES(DataHealthSeverities)
    ZM_QML_CODE(error, health::DataHealthSeverity::error)
    ZM_QML_CODE(warning, health::DataHealthSeverity::warning)
    ZM_QML_CODE(info, health::DataHealthSeverity::info)
};

} // namespace zm::settings
