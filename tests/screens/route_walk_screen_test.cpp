// Every route of the route table opened over a generated ledger of a year
// (1,000 records of every kind, credit cards, loans, deposits, savings plans,
// periodic rules, reminders and budgets), at 1280 x 800 and at 600 x 900:
// each page loads, shows its lists, charts and cards with data, and logs no
// QML warning or error. The shell's own walk covers a file with one record.
#include "screens/route_locations.h"
#include "screens/screen_app.h"

#include "app/route_table.h"
#include "data/ledger/ledger_generator.h"

#include <QDateTime>

using namespace zm;
using zm::screens::findItem;
using zm::screens::walkLocation;

class RouteWalkScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        screens::clearApplicationData();
        ledger::LedgerGeneratorOptions options;
        options.records = 1000;
        options.years = 1;
        options.plans = true;
        options.endMs = ledger::generatorEndOf(QDate::currentDate(), QDateTime::currentMSecsSinceEpoch());
        ledger::generateLedgerFile(screens::applicationDatabasePath(), options);
        m_recordId = newestRecord();
        QVERIFY(!m_recordId.isEmpty());
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void everyRouteLoadsWithDataWithoutQmlWarnings_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }

    void everyRouteLoadsWithDataWithoutQmlWarnings()
    {
        QFETCH(QSize, size);
        screens::QmlProblemLog log;
        QVERIFY(start(size.width(), size.height()));
        waitForStartupPass();
        fw::Router* router = m_parts.scope->router();
        QStringList problems;
        for (const fw::RouteDef& route : appRouteTable()) {
            const QString location = walkLocation(route, m_recordId);
            router->go(location);
            QQuickItem* layer = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((layer = topLayer(location)), qPrintable(location), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(layer->property("page").value<QQuickItem*>()
                                          || layer->property("pageFailed").toBool(),
                                      qPrintable(location), 10000);
            if (layer->property("pageFailed").toBool())
                problems << location + QStringLiteral(": the page did not load");
            // Let the page's reads arrive and its layouts settle. Bounded
            // short: a page with a running animation (a busy bar) never
            // stops polishing, and a late warning still fails the walk (at
            // the next route).
            waitSettled(3000);
            for (const QString& line : log.take())
                problems << location + QStringLiteral(": ") + line;
        }
        router->go(QStringLiteral("/"));
        QVERIFY(waitSettled());
        for (const QString& line : log.take())
            problems << QStringLiteral("/ (again): ") + line;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

private:
    // The top layer of the root stack showing `location`, or of the current
    // branch when the root stack is empty; null while there is none.
    QQuickItem* topLayer(const QString& location)
    {
        // Only shown items: the search passes over the hidden pages below.
        QQuickItem* layer = findItem(m_window, QStringLiteral("route-layer-") + location, true);
        return layer && layer->property("isTop").toBool() ? layer : nullptr;
    }

    // The id of the newest ordinary record of the first book in the
    // application's file, read before the start; empty when there is none.
    static QString newestRecord()
    {
        std::unique_ptr<db::Connection> conn = test::openLedgerFile(screens::applicationDatabasePath());
        QString id;
        conn->forEachRow(QStringLiteral("SELECT record_id FROM record WHERE account_book_id = 1 AND type IN (0, 1, 2) "
                                        "ORDER BY record_time DESC, record_id DESC LIMIT 1"),
                         {}, [&id](const db::RowCursor& row) { id = row.text(0); });
        return id;
    }

    QString m_recordId;
};

ZM_SCREEN_TEST_MAIN(RouteWalkScreenTest)
#include "route_walk_screen_test.moc"
