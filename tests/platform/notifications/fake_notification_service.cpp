// A small stand-in for the desktop's notification service, for tests: it
// owns org.freedesktop.Notifications on the session bus it is started on,
// answers Notify with increasing ids, and appends one line per call to the
// log file named by its first argument ("Notify\t<summary>\t<body>\t<id>\t<the
// "launch_route" hint>").
// Its extra method Click(id) emits ActionInvoked(id, "default") as a click
// on the notification would.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(QString logPath) : m_logPath(std::move(logPath)) {}

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(appName)
        Q_UNUSED(replacesId)
        Q_UNUSED(appIcon)
        Q_UNUSED(actions)
        Q_UNUSED(expireTimeout)
        const uint id = ++m_next;
        log(QStringList{QStringLiteral("Notify"), summary, body, QString::number(id),
                        hints.value(QStringLiteral("launch_route")).toString()});
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void CloseNotification(uint id) { log(QStringList{QStringLiteral("Close"), QString::number(id)}); }
    void Click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }

signals:
    void ActionInvoked(uint id, const QString& actionKey);

private:
    void log(const QStringList& fields)
    {
        QFile f(m_logPath);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    }

    QString m_logPath;
    uint m_next = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    FakeNotifications service(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return 3;
    if (!bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 4;
    return app.exec();
}

#include "fake_notification_service.moc"
