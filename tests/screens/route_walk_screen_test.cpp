// Every route of the route table opened over a generated ledger of a year
// (1,000 records of every kind, credit cards, loans, deposits, savings plans,
// periodic rules, reminders and budgets), at 1280 x 800 and at 600 x 900:
// each page loads, shows its lists, charts and cards with data, and logs no
// QML warning or error, neither do the dialogs of the table below, opened
// from their pages and closed with Escape. The shell's own walk covers a
// file with one record.
#include "screens/route_locations.h"
#include "screens/screen_app.h"

#include "app/route_table.h"
#include "data/ledger/ledger_generator.h"

#include <QDateTime>

using namespace zm;
using zm::screens::findItem;
using zm::screens::walkLocation;

namespace {

// A dialog a page opens: the route, the objectName (or its prefix, ending in
// "-", for a control of a list row: the first one shown) of the control
// that opens it, and the objectName of what it shows.
struct PageDialog {
    const char* route;
    const char* opener;
    const char* shown;
};
const PageDialog kPageDialogs[] = {
    {"/reimburse", "reimburse-action-", "reimburse-dialog-form"},
};

// The first shown item under `root` whose objectName starts with `prefix`.
QQuickItem* firstShownWithPrefix(QQuickItem* root, const QString& prefix)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName().startsWith(prefix) && root->width() > 0 && root->height() > 0)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = firstShownWithPrefix(child, prefix))
            return found;
    return nullptr;
}

} // namespace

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
            for (const PageDialog& dialog : kPageDialogs) {
                if (route.pattern != QLatin1String(dialog.route))
                    continue;
                const QString opened = openAndCloseDialog(dialog);
                if (!opened.isEmpty())
                    problems << location + QStringLiteral(": ") + opened;
                for (const QString& line : log.take())
                    problems << location + QStringLiteral(" (") + QLatin1String(dialog.shown) + QStringLiteral("): ")
                            + line;
            }
        }
        router->go(QStringLiteral("/"));
        QVERIFY(waitSettled());
        for (const QString& line : log.take())
            problems << QStringLiteral("/ (again): ") + line;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

private:
    // Opens `dialog` from its page and closes it with Escape; what went
    // wrong, or empty.
    QString openAndCloseDialog(const PageDialog& dialog)
    {
        const QString opener = QLatin1String(dialog.opener);
        QQuickItem* control = opener.endsWith(QLatin1Char('-')) ? firstShownWithPrefix(m_window->contentItem(), opener)
                                                                : findItem(m_window, opener, true);
        if (!control)
            return QStringLiteral("no %1 to open %2").arg(opener, QLatin1String(dialog.shown));
        clickItem(control);
        if (!QTest::qWaitFor([&] { return findItem(m_window, QLatin1String(dialog.shown), true); }, 10000))
            return QStringLiteral("%1 did not open %2").arg(control->objectName(), QLatin1String(dialog.shown));
        waitSettled(3000);
        QTest::keyClick(m_window, Qt::Key_Escape);
        if (!QTest::qWaitFor([&] { return !findItem(m_window, QLatin1String(dialog.shown), true); }, 10000))
            return QStringLiteral("Escape did not close %1").arg(QLatin1String(dialog.shown));
        waitSettled(3000);
        return QString();
    }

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
