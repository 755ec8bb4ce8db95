// What the lock gate shows, for QML as the singleton `AppLockCodes`, so QML
// compares `gate.mode === AppLockCodes.lockScreen` instead of a bare number.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::security {

enum class AppLockGateMode { app = 0, loading = 1, errorShield = 2, lockScreen = 3 };

class AppLockCodes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int app READ app CONSTANT)
    Q_PROPERTY(int loading READ loading CONSTANT)
    Q_PROPERTY(int errorShield READ errorShield CONSTANT)
    Q_PROPERTY(int lockScreen READ lockScreen CONSTANT)

public:
    explicit AppLockCodes(QObject* parent = nullptr) : QObject(parent) {}

    static int app() { return int(AppLockGateMode::app); }
    static int loading() { return int(AppLockGateMode::loading); }
    static int errorShield() { return int(AppLockGateMode::errorShield); }
    static int lockScreen() { return int(AppLockGateMode::lockScreen); }
};

} // namespace zm::security
