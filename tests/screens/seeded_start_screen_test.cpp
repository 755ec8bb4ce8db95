// The application started on prepared database files: a ledger generated up
// to today shows the current month's newest record on the home screen, and a
// file set up through the ledger builder opens with its account and record,
// which the search finds by a Chinese keyword typed into its field.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"
#include "data/ledger/ledger_generator.h"

#include <QDateTime>

using namespace zm;
using zm::screens::findItem;

class SeededStartScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void init() { screens::clearApplicationData(); }
    void cleanup()
    {
        close();
        screens::clearApplicationData();
    }

    void generatedLedgerShowsTheCurrentMonthOnTheHome()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        ledger::LedgerGeneratorOptions options;
        options.records = 3000;
        options.years = 1;
        options.plans = true;
        options.endMs = ledger::generatorEndOf(QDate::currentDate(), now);
        ledger::generateLedgerFile(screens::applicationDatabasePath(), options);
        const QString newest = newestRecordOfThisMonth();
        QVERIFY(!newest.isEmpty());

        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(item(qPrintable(QStringLiteral("record-") + newest)), 10000);
        saveShot(QStringLiteral("seeded-generated-home-1280x800"));
    }

    void builderSeededFileOpensWithItsRecordAndTheSearchFindsIt()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QString lunch;
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            const qint64 card = b.creditCard(QStringLiteral("招商银行信用卡"),
                                             {.billDay = 5, .repaymentDay = 23, .limitMinor = 5000000});
            lunch = b.expense(card, 4250, now - 60000, {.remark = QStringLiteral("同事午餐")});
            b.expense(card, 1800, now - 120000, {.remark = QStringLiteral("咖啡")});
        });

        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(item(qPrintable(QStringLiteral("record-") + lunch)), 10000);

        m_parts.scope->router()->push(QStringLiteral("/search"));
        QTRY_VERIFY_WITH_TIMEOUT(item("search-keyword-field"), 10000);
        typeInto("search-keyword-field", QStringLiteral("午餐"));
        QTRY_VERIFY_WITH_TIMEOUT(item(qPrintable(QStringLiteral("search-record-") + lunch)), 10000);
        QTRY_COMPARE(item("search-keyword-field")->property("text").toString(), QStringLiteral("午餐"));
        saveShot(QStringLiteral("seeded-builder-search-1280x800"));
    }

private:
    // The id of the newest record of the current local month in the
    // application's file, read before the start; empty when there is none.
    static QString newestRecordOfThisMonth()
    {
        const QDate today = QDate::currentDate();
        const qint64 from = QDate(today.year(), today.month(), 1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        std::unique_ptr<db::Connection> conn = test::openLedgerFile(screens::applicationDatabasePath());
        QString id;
        conn->forEachRow(QStringLiteral("SELECT record_id FROM record WHERE record_time >= ?1 AND type IN (0, 1, 2) "
                                        "AND account_book_id = 1 ORDER BY record_time DESC, create_date DESC, "
                                        "record_id DESC LIMIT 1"),
                         {from}, [&id](const db::RowCursor& row) { id = row.text(0); });
        return id;
    }
};

ZM_SCREEN_TEST_MAIN(SeededStartScreenTest)
#include "seeded_start_screen_test.moc"
