// A private session bus (dbus-daemon started for the test) and, when asked,
// the fake notification service on it (tests/platform/notifications/
// fake_notification_service.cpp, beside the test program).
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include "platform/notifications/fake_notification_service_path.h"

namespace zm::test {

class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        stopService();
        QDBusConnection::disconnectFromBus(m_name);
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }

    QDBusConnection connection() { return QDBusConnection::connectToBus(address, m_name); }

    bool startService(const QString& logPath)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_service.setProcessEnvironment(env);
        m_service.start(fakeNotificationServicePath(), {logPath});
        if (!m_service.waitForStarted(5000))
            return false;
        QDBusConnection bus = connection();
        return QTest::qWaitFor(
            [&] {
                return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
            },
            5000);
    }
    void stopService()
    {
        if (m_service.state() != QProcess::NotRunning) {
            m_service.kill();
            m_service.waitForFinished(3000);
        }
    }

    QString address;

private:
    QProcess m_daemon;
    QProcess m_service;
    QString m_name = QStringLiteral("reminder-test-bus");
};

} // namespace zm::test
