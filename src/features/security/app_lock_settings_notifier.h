// AppLockSettingsNotifier: the "应用安全锁" page's state. It shows the stored
// lock configuration (switch, delay, PIN length) from the live provider and
// writes only through AppLockService, one write at a time (busy meanwhile),
// each with a command id from the page's own payload. The switches are never
// set here: they follow the configuration after a successful write. Every
// outcome is one `notice` text for the shell's snack. PINs pass through to
// the service and are never kept.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace zm::security {

class AppLockSettingsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool configured READ configured NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int pinLength READ pinLength NOTIFY changed)
    Q_PROPERTY(int timeoutSeconds READ timeoutSeconds NOTIFY changed)
    Q_PROPERTY(QString timeoutLabel READ timeoutLabel NOTIFY changed)
    Q_PROPERTY(QList<int> timeoutChoices READ timeoutChoices CONSTANT)

public:
    explicit AppLockSettingsNotifier(QObject* parent = nullptr);

    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }
    bool configured() const { return m_configured; }
    bool busy() const { return m_action.busy(); }
    int pinLength() const { return m_pinLength; }
    int timeoutSeconds() const { return m_timeoutSeconds; }
    QString timeoutLabel() const;
    QList<int> timeoutChoices() const;

    // The label of a delay ("30 秒后锁定").
    Q_INVOKABLE QString labelOf(int seconds) const;
    // The format error of `pin` for `length` digits, "" when it passes.
    Q_INVOKABLE QString pinFormatError(const QString& pin, int length) const;

    // The flows; each writes once and ends with a notice.
    Q_INVOKABLE void enable(const QString& pin);
    Q_INVOKABLE void disable(const QString& pin);
    // Ends with changePinFinished; only a success shows a notice, so that the
    // dialog can keep what was typed and show a refusal (a wrong current PIN)
    // itself.
    Q_INVOKABLE void changePin(const QString& currentPin, const QString& newPin);
    // Writes nothing for the delay in force.
    Q_INVOKABLE void chooseTimeout(int seconds);
    // Locks the app now; notice "应用已锁定".
    Q_INVOKABLE void lockNow();

signals:
    void changed();
    // A text for the snack: the success or the failure's message.
    void notice(const QString& text);
    // The end of a changePin: changed, or the refusal's message.
    void changePinFinished(bool changed, const QString& message);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // Told the outcome instead of a notice for a failure: true, or false
    // with the failure's message.
    using Finished = std::function<void(bool, const QString&)>;
    void write(std::function<QCoro::Task<>()> body, QString success, Finished finished = {});
    QCoro::Task<> runWrite(std::function<QCoro::Task<>()> body, QString success, Finished finished);
    static qint64 nowMicros();

    bool m_loaded = false;
    QString m_errorText;
    bool m_configured = false;
    int m_pinLength = 4;
    int m_timeoutSeconds = 0;
    qint64 m_updatedAtMs = 0;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::security
