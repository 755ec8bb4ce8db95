// The application started again and again on a ledger whose start-up chores
// write while the home draws its first frames: periodic rules behind, last
// month's budgets marked "自动复制到下期", the home at 1280 x 800 with the
// budget card beside the summary. Each of the thirty starts begins from the
// same file, lets the catch-up run to its end and the home settle with the
// carried-over budget on its card, and closes as the application closes; a
// crash in any of them (in the sanitizer build, any use of a freed object)
// fails the run.
#include "screens/screen_app.h"

#include "domain/ledger/billing_period.h"
#include "domain/periodic/periodic_draft.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

using namespace zm;
using zm::screens::shownOnScreen;

class StartupChoresScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        screens::clearApplicationData();
        seedLedgerBehind();
        m_template = m_dir.filePath(QStringLiteral("behind.sqlite"));
        QVERIFY(QFile::copy(screens::applicationDatabasePath(), m_template));
    }

    void cleanup()
    {
        close();
        screens::clearApplicationData();
    }

    void thirtyStartsWithCatchUpsBehindTheBudgetCardNeverCrash()
    {
        const QString currentTotal = QStringLiteral("¥") + QStringLiteral("2,000.00");
        for (int start = 1; start <= kStarts; ++start) {
            screens::clearApplicationData();
            QVERIFY(QFile::copy(m_template, screens::applicationDatabasePath()));
            QVERIFY2(this->start(1280, 800), qPrintable(QStringLiteral("start %1").arg(start)));
            waitForStartupPass();
            // The catch-up copied last month's total into this month: the
            // home's card shows it.
            QTRY_VERIFY2_WITH_TIMEOUT(shownOnScreen(item("budget_progress_bar")),
                                      qPrintable(QStringLiteral("start %1").arg(start)), 15000);
            QQuickTest::qWaitForPolish(m_window, 2000);
            close();
        }
    }

private:
    static constexpr int kStarts = 30;

    // The application's file with a few periodic rules that started months
    // ago (each start posts what they owe) and last month's total and
    // category budgets to be copied into the current month.
    void seedLedgerBehind()
    {
        const QDate today = QDate::currentDate();
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 500000);
            const qint64 food = b.firstCategory();
            for (int rule = 0; rule < 3; ++rule) {
                periodic::PeriodicDraft d;
                d.amount = Money::minor(1000 + 100 * rule);
                d.catId = food;
                d.assetId = cash;
                d.periodType = int(periodic::PeriodType::daily);
                d.frequency = rule + 1;
                d.periodStartDate = today.addMonths(-(rule + 1)).startOfDay().toMSecsSinceEpoch();
                b.periodic(d);
            }
            const ledger::BillingPeriod current = ledger::BillingPeriod::containing(nowMs, 1);
            const ledger::BillingPeriod last = ledger::BillingPeriod::containing(current.startMs() - 1, 1);
            const QString section = ledger::budgetSectionFor(ledger::BudgetMode::monthly, last);
            b.totalBudget(ledger::kDefaultBookId, section, 200000, true);
            b.categoryBudget(ledger::kDefaultBookId, section, food, budget::BudgetType::expenseCategory, 80000, true);
        });
    }

    QTemporaryDir m_dir;
    QString m_template;
};

ZM_SCREEN_TEST_MAIN(StartupChoresScreenTest)
#include "startup_chores_screen_test.moc"
