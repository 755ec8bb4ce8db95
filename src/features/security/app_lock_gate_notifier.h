// AppLockGateNotifier: the state of the lock gate around the whole app.
// It follows the lock's configuration and session and answers what the gate
// shows (the app, the loading panel, the error shield or the lock screen),
// holds the digits typed so far (only their count reaches QML) and sends a
// full PIN to the session. A digit during a cooldown clears the digits and
// shows the remaining seconds without asking the service. While a cooldown
// runs the message counts down once a second and `coolingDown` holds (the
// keypad is disabled); when it ends the cooldown's message goes.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/settledness.h"
#include "features/security/app_lock_codes_qml.h"

#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::security {

class AppLockSessionController;

class AppLockGateNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int mode READ mode NOTIFY changed)
    Q_PROPERTY(bool shielded READ shielded NOTIFY changed)
    Q_PROPERTY(int pinLength READ pinLength NOTIFY changed)
    Q_PROPERTY(int digitsEntered READ digitsEntered NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool biometricOffered READ biometricOffered NOTIFY changed)
    // The clock is before the stored cooldown's end.
    Q_PROPERTY(bool coolingDown READ coolingDown NOTIFY changed)

public:
    explicit AppLockGateNotifier(QObject* parent = nullptr);

    int mode() const { return int(m_mode); }
    bool shielded() const { return m_mode != AppLockGateMode::app; }
    int pinLength() const { return m_pinLength; }
    int digitsEntered() const { return int(m_digits.size()); }
    bool busy() const { return m_busy; }
    // The cooldown's text while it runs (recomputed at each change), else
    // the local message, else the session's.
    QString message() const;
    // Biometric unlock is never offered on a desktop window.
    bool biometricOffered() const { return false; }
    bool coolingDown() const;

    // A digit "0".."9"; the full PIN is submitted at once.
    Q_INVOKABLE void pressDigit(const QString& digit);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void unlockWithBiometrics();

signals:
    void changed();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void submit();
    AppLockSessionController* session() const;
    // Arms the countdown's next tick while a cooldown runs; at its end drops
    // the messages that told the user to wait.
    void followCooldown();

    AppLockGateMode m_mode = AppLockGateMode::loading;
    int m_pinLength = 4;
    qint64 m_cooldownUntilMs = 0;
    QString m_digits;
    fw::BusyFlag m_busy;
    std::optional<QString> m_localMessage;
    // The session's feedback is left out once a cooldown it reported ended,
    // until the next attempt.
    bool m_sessionFeedbackStale = false;
    // A cooldown was running at the last look.
    bool m_cooldownShown = false;
    QTimer m_cooldownTick;
    QMetaObject::Connection m_sessionConnection;
    fw::AsyncAction m_action;
};

} // namespace zm::security
