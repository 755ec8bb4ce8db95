// What the lock gate shows, for QML as the singleton `AppLockCodes`, so QML
// compares `gate.mode === AppLockCodes.lockScreen` instead of a bare number.
#pragma once
#include "ui/kit/qml_codes.h"

namespace zm::security {

enum class AppLockGateMode { app = 0, loading = 1, errorShield = 2, lockScreen = 3 };

class AppLockCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(AppLockCodes)
    ZM_QML_CODE(app, AppLockGateMode::app)
    ZM_QML_CODE(loading, AppLockGateMode::loading)
    ZM_QML_CODE(errorShield, AppLockGateMode::errorShield)
    ZM_QML_CODE(lockScreen, AppLockGateMode::lockScreen)
};

} // namespace zm::security
