// Pages the shell opens outside its route table, on screen: the workspace
// branch loads a module's page from the workspace page table (embedded, with
// its target) and names a module without a page.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"
#include "ui/kit/adaptive.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

class ShellRoutesScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        screens::clearApplicationData();
        m_shots = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    }

    void init()
    {
        m_window = screens::startApplication(m_owner, m_engine, m_parts);
        QVERIFY(m_window);
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
    }

    void cleanup() { screens::closeApplication(m_parts, m_engine, m_owner); }

    void cleanupTestCase() { screens::clearApplicationData(); }

    void workspaceLoadsTheModulePageFromItsTable()
    {
        fw::Router* router = m_parts.scope->router();
        router->go(QStringLiteral("/workspace?target=%2Frecords%2Fbatch"));
        QTRY_COMPARE(router->currentBranch(), 4);
        QTRY_VERIFY(shownOnScreen(item("batch-edit-page")));
        QQuickItem* batch = item("batch-edit-page");
        QVERIFY(batch->property("embedded").toBool());
        QCOMPARE(batch->property("moduleTarget").toMap().value(QStringLiteral("route")).toString(),
                 QStringLiteral("/records/batch"));

        // A module that has no page yet shows its name instead.
        router->go(QStringLiteral("/workspace?target=%2Fbudget"));
        QTRY_VERIFY(shownOnScreen(item("module-page-/budget")));
        QVERIFY(!shownOnScreen(item("batch-edit-page")));
    }

private:
    QQuickItem* item(const char* name) { return findItem(m_window, QString::fromUtf8(name), true); }

    void resize(int w, int h)
    {
        m_window->resize(w, h);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), w);
        QTRY_COMPARE(m_window->contentItem()->width(), qreal(w));
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        m_window->contentItem()->update();
        swapped.wait(500);
    }

    void saveShot(const QString& name)
    {
        if (m_shots.isEmpty())
            return;
        QTest::qWait(150);
        QDir().mkpath(m_shots);
        QVERIFY(m_window->grabWindow().save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    QObject* m_owner = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    AppParts m_parts;
    QString m_shots;
};

QTEST_MAIN(ShellRoutesScreenTest)
#include "shell_routes_screen_test.moc"
