// The backup and sync screens in the running application at 1280 x 800 and
// 600 x 900, on a private session bus with its own keyring and against the
// WebDAV peer with digest ETags on 127.0.0.1 (ZM_PEERS_DIR names it): what
// the screens store is read back from the database file and the server.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "features/backup/backup_providers.h"
#include "features/framework/app_scope.h"
#include "features/framework/backup_sync.h"
#include "features/framework/router.h"
#include "support/steady_click.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace zm;

namespace {

// The WebDAV peer with digest ETags, from $ZM_PEERS_DIR/peers.env.
struct DigestPeer {
    int port = 0;
    QString user, password;

    static DigestPeer read()
    {
        DigestPeer p;
        QFile file(qEnvironmentVariable("ZM_PEERS_DIR") + QStringLiteral("/peers.env"));
        if (!file.open(QIODevice::ReadOnly))
            return p;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                continue;
            const QByteArray key = line.left(eq);
            const QString value = QString::fromUtf8(line.mid(eq + 1));
            if (key == "digest")
                p.port = value.toInt();
            else if (key == "user")
                p.user = value;
            else if (key == "password")
                p.password = value;
        }
        return p;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

class BackupScreenTest : public screens::ScreenTest {
    Q_OBJECT

    DigestPeer m_peer;

    fw::ProviderContainer* container() { return m_parts.scope->container(); }
    BackupServicePtr service() { return run(container()->read(zorvelBackupServiceProvider)); }
    // A remote directory of its own for each test.
    QString uniqueDirectory(const QString& stem)
    {
        return QStringLiteral("/zm-screen-%1-%2").arg(stem).arg(QDateTime::currentMSecsSinceEpoch());
    }

private slots:
    void initTestCase()
    {
        m_peer = DigestPeer::read();
        QVERIFY2(m_peer.port != 0, "the WebDAV peers are not running (ZM_PEERS_DIR)");
    }
    void init()
    {
        screens::clearApplicationData();
        QVERIFY(start(1280, 800));
    }
    void cleanup() { close(); }

    // The first half of this file: the backup state, the refresh after a
    // replacement, the connection forms and the conflict dialog.

    void aSavedPasswordLivesInTheKeyringAndNotInTheDatabase()
    {
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = uniqueDirectory(QStringLiteral("keyring"));
        runVoid(service()->saveWebDavConfig(config));
        const QString stored =
            text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'backup_webdav_config'"));
        QVERIFY2(stored.contains(QStringLiteral("password_ref")), qPrintable(stored));
        QVERIFY(!stored.contains(m_peer.password));
        QTRY_VERIFY_WITH_TIMEOUT(container()->snapshot(backup::webDavConfigProvider).status == fw::ProviderStatus::data,
                                 10000);
        QCOMPARE(run(service()->getWebDavConfig()).password, m_peer.password);
        // The listing of the stored configuration reaches the peer.
        QCOMPARE(run(container()->read(backup::webDavBackupsProvider)).size(), 0);
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(BackupScreenTest)
#include "backup_screen_test.moc"
