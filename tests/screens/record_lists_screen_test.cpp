// The record lists on screen over a seeded database: the search screen pages
// by 50, finds a keyword holding "%" literally, bounds amounts exactly, never
// lists reimbursement receipts and lays out its filter panel without a QML
// warning; the batch edit screen refuses to delete an instalment period
// covered by an early settlement and changes the ticked records through its
// patch sheet; at 600 x 900 large amounts in the home and search summaries
// stay apart in their columns; the home's period picker and its delete
// question open; a month of 20,000 records makes only the rows in sight, and
// its newest day's total is the database's sum.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"
#include "screens/made_items.h"
#include "features/framework/app_providers.h"
#include "data/db/connection.h"
#include "data/ledger/ledger_generator.h"
#include "domain/ledger/billing_period.h"
#include "domain/ledger/record_types.h"
#include "ui/kit/adaptive.h"
#include "ui/kit/display_format.h"
#include "features/batch/batch_edit_notifier.h"
#include "features/search/search_notifier.h"

#include <QDateTime>
#include <QtQuickTest/quicktest.h>

#include <functional>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

const qint64 kBase = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch();
constexpr qint64 kHour = 3600 * 1000;

struct SeedRecord {
    QString id;
    ledger::RecordType type;
    qint64 moneyMinor;
    QString remark;
    qint64 time;
    std::optional<QString> installment;
};

} // namespace

class RecordListsScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase() { screens::clearApplicationData(); }

    void init()
    {
        screens::clearApplicationData();
        QVERIFY(start(1280, 800));
    }

    void cleanup() { close(); }

    void cleanupTestCase() { screens::clearApplicationData(); }

    void searchPagesFindsPercentLiterallyAndBoundsAmounts()
    {
        // Sixty expenses of 12.00 … 12.59 (the newest the largest), two with
        // the remarks the keyword must tell apart, and a reimbursement
        // receipt that shares the first remark.
        std::vector<SeedRecord> seed;
        for (int k = 0; k < 60; ++k) {
            const QString remark = k == 0 ? QStringLiteral("100%返现")
                : k == 1                  ? QStringLiteral("1000元")
                                          : QStringLiteral("记录%1").arg(k);
            seed.push_back(
                {QStringLiteral("s-%1").arg(k), ledger::RecordType::expense, 1200 + k, remark, kBase + k * kHour, {}});
        }
        seed.push_back({QStringLiteral("receipt"),
                        ledger::RecordType::reimbursementReceipt,
                        1260,
                        QStringLiteral("100%返现"),
                        kBase + 70 * kHour,
                        {}});
        insertRecords(seed);

        screens::QmlProblemLog log;
        m_parts.scope->router()->push(QStringLiteral("/search"));
        QTRY_VERIFY_WITH_TIMEOUT(item("search-keyword-field"), 10000);
        auto* vm = findNotifier<search::SearchNotifier>("search-page");
        QVERIFY(vm);
        QTRY_COMPARE_WITH_TIMEOUT(vm->recordCount(), 50, 10000);
        QTRY_VERIFY(shownOnScreen(scrolledTo("search-results", "search-load-more")));
        saveShot(QStringLiteral("search-1280x800"));

        click("search-load-more");
        QTRY_COMPARE(vm->recordCount(), 60);
        QTRY_VERIFY(!item("search-load-more"));

        // Typed key by key; "%" comes with Shift as on a real keyboard.
        click("search-keyword-field");
        typeKeys(QStringLiteral("100%"));
        QTRY_COMPARE(vm->keyword(), QStringLiteral("100%"));
        QTRY_COMPARE(vm->recordCount(), 1);
        QTRY_VERIFY(item("search-record-s-0"));
        // The list drops the rows of the old result on a later turn.
        QTRY_VERIFY(!item("search-record-s-1"));
        QTRY_VERIFY(!item("search-record-receipt"));

        // Clear the keyword, open the filters and type the bounds.
        click("search-keyword-field-clear");
        QTRY_COMPARE(vm->keyword(), QString());
        QVERIFY(!item("search-filter-dot"));
        click("search-filter-toggle");
        QTRY_VERIFY(item("search-min-amount"));
        click("search-min-amount");
        typeKeys(QStringLiteral("12.5"));
        QTRY_COMPARE(vm->minimumText(), QStringLiteral("12.5"));
        QCOMPARE(vm->filter().minBaseMinor, std::optional<BigInt>(BigInt(1250)));
        QTRY_COMPARE(vm->recordCount(), 10); // 12.50 … 12.59
        QVERIFY(item("search-filter-dot"));

        typeKeys(QStringLiteral("\b\b\b\b12.345"));
        QTRY_COMPARE(vm->minimumText(), QStringLiteral("12.345"));
        QCOMPARE(vm->filter().minBaseMinor, std::nullopt);
        QTRY_COMPARE(vm->recordCount(), 60); // the limit only grows
        QVERIFY(item("search-filter-dot"));
        QVERIFY(!item("search-record-receipt"));
        // Opening the panel and typing laid it out without a polish loop.
        const QStringList problems = log.take();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void largeAmountsInTheSummariesStayInTheirColumns()
    {
        m_window->resize(600, 900);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), 600);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        insertRecords({{QStringLiteral("big-out"),
                        ledger::RecordType::expense,
                        9876543210012,
                        QStringLiteral("大额支出"),
                        now,
                        {}},
                       {QStringLiteral("big-in"),
                        ledger::RecordType::income,
                        1234567890123,
                        QStringLiteral("大额收入"),
                        now,
                        {}}});

        const QStringList home{QStringLiteral("sum-balance"), QStringLiteral("sum-expense"),
                               QStringLiteral("sum-income")};
        QTRY_VERIFY_WITH_TIMEOUT(
            item("sum-expense")
                && item("sum-expense")->property("text").toString().contains(QStringLiteral("98765432100")),
            10000);
        QCOMPARE(item("sum-balance")->property("text").toString(), QStringLiteral("-86419753198.89"));
        expectSideBySide(home);
        saveShot(QStringLiteral("home-600x900-large-amounts"));

        m_parts.scope->router()->push(QStringLiteral("/search"));
        QTRY_VERIFY_WITH_TIMEOUT(
            item("search-sum-expense")
                && item("search-sum-expense")->property("text").toString().contains(QStringLiteral("98765432100")),
            10000);
        expectSideBySide({QStringLiteral("search-sum-expense"), QStringLiteral("search-sum-income"),
                          QStringLiteral("search-sum-balance")});
        saveShot(QStringLiteral("search-600x900-large-amounts"));
    }

    void batchDeleteOfSettledInstalmentPeriodIsRefused()
    {
        // Plan 7 was settled early from period 5 on.
        awaitWrite([](db::Connection& c) {
            c.execute(QStringLiteral("INSERT INTO installment (id, name, principal_minor, periods, charge_minor, "
                                     "charge_way, remainder_in, cal_way, start_date, asset_id, next_period, "
                                     "next_period_date, book_id, create_date, exi) VALUES (7, '手机', 600000, 12, 0, "
                                     "0, 0, 0, 0, -1, 6, 0, 1, 0, '{\"settled_early\":true,\"settled_period\":5}')"));
        });
        insertRecords({{QStringLiteral("i-4"), ledger::RecordType::installmentPrincipal, 50000, QStringLiteral("第4期"),
                        kBase, QStringLiteral("7-4")},
                       {QStringLiteral("i-5"), ledger::RecordType::installmentPrincipal, 50000, QStringLiteral("第5期"),
                        kBase + kHour, QStringLiteral("7-5")},
                       {QStringLiteral("e-1"),
                        ledger::RecordType::expense,
                        3200,
                        QStringLiteral("午饭"),
                        kBase + 2 * kHour,
                        {}}});

        m_parts.scope->router()->push(QStringLiteral("/records/batch"));
        QTRY_VERIFY_WITH_TIMEOUT(item("batch-item-i-5"), 10000);
        auto* vm = findNotifier<batch::BatchEditNotifier>("batch-edit-page");
        QVERIFY(vm);
        click("batch-item-i-5");
        QTRY_COMPARE(vm->selectedCount(), 1);
        QCOMPARE(item("batch-selected-count")->property("text").toString(), QStringLiteral("已选 1 笔"));

        click("batch-delete-btn");
        QTRY_COMPARE(snackText(), QStringLiteral("提前结清生成的分期账单不支持直接删除，请前往分期详情管理"));
        QVERIFY(!item("zorvel-confirm-ok"));
        QCOMPARE(recordIds(), (QStringList{QStringLiteral("e-1"), QStringLiteral("i-4"), QStringLiteral("i-5")}));
        QCOMPARE(vm->selectedCount(), 1); // the ticks stay

        // The period before the settlement goes through the confirmation.
        click("batch-item-i-5");
        click("batch-item-i-4");
        QTRY_COMPARE(vm->selectedIds(), QStringList{QStringLiteral("i-4")});
        click("batch-delete-btn");
        QTRY_VERIFY(item("zorvel-confirm-ok"));
        QCOMPARE(item("zorvel-confirm-title")->property("text").toString(), QStringLiteral("确认批量删除"));
        click("zorvel-confirm-ok");
        QTRY_COMPARE(recordIds(), (QStringList{QStringLiteral("e-1"), QStringLiteral("i-5")}));
        QTRY_COMPARE(snackText(), QStringLiteral("已删除 1 笔账单（共清理 1 条记录）"));
        QTRY_COMPARE(vm->selectedCount(), 0);
    }

    // The batch list writes an amount booked in another currency with its
    // code ("-JPY 500.00"), whole inside its card, at both window sizes; a
    // CNY amount has none.
    void batchListKeepsTheCurrencyOfForeignAmounts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void batchListKeepsTheCurrencyOfForeignAmounts()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        close();
        screens::clearApplicationData();
        QString yenId;
        QString cnyId;
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            b.currency(QStringLiteral("JPY"), QStringLiteral("21"));
            const qint64 yen = b.account(QStringLiteral("日元账户"), 100000, {.currency = QStringLiteral("JPY")});
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            yenId = b.expense(yen, 50000, kBase, {.remark = QStringLiteral("拉面")});
            cnyId = b.expense(cash, 50000, kBase + kHour);
        });
        QVERIFY(start(width, height));
        m_parts.scope->router()->push(QStringLiteral("/records/batch"));
        const QByteArray yenKey = (QStringLiteral("batch-amount-") + yenId).toUtf8();
        const QByteArray cnyKey = (QStringLiteral("batch-amount-") + cnyId).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(yenKey.constData()) && item(cnyKey.constData()), 10000);
        QCOMPARE(item(yenKey.constData())->property("text").toString(), QStringLiteral("-JPY 500.00"));
        QCOMPARE(item(cnyKey.constData())->property("text").toString(), QStringLiteral("-500.00"));
        QQuickItem* amount = item(yenKey.constData());
        QQuickItem* card = item(("batch-item-" + yenId).toUtf8().constData());
        QVERIFY(card);
        const QRectF a = amount->mapRectToScene(QRectF(0, 0, amount->width(), amount->height()));
        const QRectF c = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QVERIFY(c.contains(a));
        QVERIFY(amount->width() + 0.5 >= amount->implicitWidth());
    }

    void batchEditChangesTheTickedRecords()
    {
        insertRecords(
            {{QStringLiteral("r-1"), ledger::RecordType::expense, 1500, QStringLiteral("早餐"), kBase, {}},
             {QStringLiteral("r-2"), ledger::RecordType::expense, 2600, QStringLiteral("午饭"), kBase + kHour, {}},
             {QStringLiteral("r-3"),
              ledger::RecordType::expense,
              4800,
              QStringLiteral("晚饭"),
              kBase + 2 * kHour,
              {}}});

        m_parts.scope->router()->push(QStringLiteral("/records/batch"));
        QTRY_VERIFY_WITH_TIMEOUT(item("batch-item-r-3"), 10000);
        auto* vm = findNotifier<batch::BatchEditNotifier>("batch-edit-page");
        QVERIFY(vm);
        click("batch-item-r-1");
        click("batch-item-r-3");
        QTRY_COMPARE(vm->selectedCount(), 2);
        saveShot(QStringLiteral("batch-edit-1280x800"));

        click("batch-open-edit-btn");
        QTRY_VERIFY(item("batch-apply-edit-btn"));
        QCOMPARE(item("batch-sheet-title")->property("text").toString(), QStringLiteral("批量修改 2 笔账单"));
        // Nothing chosen yet: the sheet stays open with its hint.
        click("batch-apply-edit-btn");
        QTRY_COMPARE(snackText(), QStringLiteral("请至少选择一项要修改的内容"));
        QVERIFY(item("batch-apply-edit-btn"));

        click("batch-exclude-budget-row-on");
        saveShot(QStringLiteral("batch-edit-sheet-1280x800"));
        click("batch-apply-edit-btn");
        QTRY_COMPARE(excludedFromBudget(), (QStringList{QStringLiteral("r-1"), QStringLiteral("r-3")}));
        QTRY_COMPARE(snackText(), QStringLiteral("已批量更新 2 笔账单"));
        QTRY_COMPARE(vm->selectedCount(), 0);
        QVERIFY(!item("batch-apply-edit-btn"));

        // The same change again on the same records is a new submission: it
        // runs (and reports) again rather than replaying the first one.
        awaitWrite([](db::Connection& c) { c.execute(QStringLiteral("UPDATE record SET exclude_budget = 0")); });
        QTRY_COMPARE(excludedFromBudget(), QStringList());
        click("batch-item-r-1");
        click("batch-item-r-3");
        QTRY_COMPARE(vm->selectedCount(), 2);
        click("batch-open-edit-btn");
        QTRY_VERIFY(item("batch-apply-edit-btn"));
        click("batch-exclude-budget-row-on");
        click("batch-apply-edit-btn");
        QTRY_COMPARE(excludedFromBudget(), (QStringList{QStringLiteral("r-1"), QStringLiteral("r-3")}));
    }

    // The home opens at its top although its header grows once the budget
    // card and the asset summary have loaded; the desktop bar's net-worth
    // pill shows large figures whole (or elides them with the full line as
    // its tooltip). At both window sizes.
    void homeOpensAtTheTopWithTheWholeNetWorth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void homeOpensAtTheTopWithTheWholeNetWorth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        close();
        screens::clearApplicationData();
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            const ledger::BillingPeriod month =
                ledger::BillingPeriod::containing(QDateTime::currentMSecsSinceEpoch(), 1);
            b.totalBudget(1, month.monthlySection(), 500000, true);
            const qint64 bank = b.account(QStringLiteral("工资卡"), 13078117348LL);
            b.creditCard(QStringLiteral("信用卡"), {}, -510000000);
            for (int i = 0; i < 12; ++i)
                b.expense(bank, 1000 + i, month.startMs() + qint64(i) * 3600 * 1000);
        });
        QVERIFY(start(width, height));
        QTRY_VERIFY_WITH_TIMEOUT(item("budget_summary_card") && item("budget_summary_card")->isVisible(), 10000);
        QQuickItem* list = item("home-record-list");
        QVERIFY(list);
        QVERIFY(waitSettled());
        QTRY_VERIFY(list->property("atYBeginning").toBool());
        QQuickItem* summary = item("home-desktop-overview") ? item("home-desktop-overview") : item("home-summary-card");
        QVERIFY(summary);
        QVERIFY(inView(summary));
        // The desktop bar's pill (the narrow home shows the banner card
        // instead): whole at 1280; cut short in a narrower desktop bar, its
        // tooltip holds the whole line on hover.
        const QString whole = QStringLiteral("净资产 ¥125681052.82  ·  资产 ¥130781052.82 · 负债 ¥5100000.00");
        if (width >= 1280)
            QVERIFY(item("home-asset-pill-text"));
        if (QQuickItem* pill = item("home-asset-summary-banner"); pill && item("home-asset-pill-text")) {
            QQuickItem* text = item("home-asset-pill-text");
            QTRY_COMPARE(text->property("text").toString(), whole);
            QVERIFY(inView(pill));
            QVERIFY(waitSettled());
            const bool truncated = text->property("truncated").toBool();
            if (width >= 1280)
                QVERIFY2(!truncated, qPrintable(QString::number(text->width())));
            if (truncated) {
                QTest::mouseMove(m_window, pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2)).toPoint());
                QTRY_VERIFY(visibleTextOtherThan(text, whole));
            }
        }
        saveShot(QStringLiteral("home-opens-at-top-%1x%2").arg(width).arg(height));
    }

    void homePeriodPickerAndDeleteQuestionOpen()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        insertRecords({{QStringLiteral("home-1"), ledger::RecordType::expense, 990, QStringLiteral("午饭"), now, {}}});
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = item("record-home-1")) != nullptr, 10000);

        // The period button opens the year-month picker; Escape closes it.
        click("home-period-picker-trigger");
        QTRY_VERIFY(item("zorvel-year-month-dialog"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("zorvel-year-month-dialog"));

        // The row's menu asks before deleting; "删除" deletes.
        clickItem(row, Qt::RightButton);
        QTRY_VERIFY(item("home-menu-delete"));
        click("home-menu-delete");
        QTRY_VERIFY(item("zorvel-confirm-dialog"));
        click("zorvel-confirm-ok");
        QTRY_VERIFY_WITH_TIMEOUT(!item("record-home-1"), 10000);
    }

    // A month of 20,000 records on the home: the list makes delegates for
    // the rows in sight (and its cache) alone, at the top and after a jump
    // to the month's end, and the newest day's header shows the sum SQLite
    // gives over that day's records, not a sum of the rows made.
    void homeMakesOnlyTheRowsInSightOfACrowdedMonth()
    {
        close();
        screens::clearApplicationData();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        ledger::LedgerGeneratorOptions options;
        options.records = 0;
        options.monthRecords = 20000;
        options.endMs = ledger::generatorEndOf(QDate::currentDate(), now);
        ledger::generateLedgerFile(screens::applicationDatabasePath(), options);
        QVERIFY(start(1280, 800));
        QVERIFY(waitSettled(120000));
        const QDate today = QDateTime::fromMSecsSinceEpoch(options.endMs).date();
        const qint64 monthCount =
            scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE record_time >= %1")
                       .arg(QDate(today.year(), today.month(), 1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch()));
        QVERIFY2(monthCount >= 20000, qPrintable(QString::number(monthCount)));

        const QString dayKey = today.toString(Qt::ISODate);
        QTRY_VERIFY(item(qPrintable(QStringLiteral("daily-card-date-") + dayKey)));
        const qint64 dayExpense =
            scalar(QStringLiteral("SELECT SUM(money_minor) FROM record WHERE type = 0 AND account_book_id = 1 AND "
                                  "record_time BETWEEN %1 AND %2")
                       .arg(today.startOfDay(Qt::LocalTime).toMSecsSinceEpoch())
                       .arg(today.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch() - 1));
        QCOMPARE(textOf(qPrintable(QStringLiteral("daily-card-expense-") + dayKey)),
                 QStringLiteral("支 ") + ui::formatCurrencyMinor(BigInt(dayExpense)));

        const int atTop = recordDelegates();
        QVERIFY2(atTop > 0 && atTop <= 300, qPrintable(QString::number(atTop)));
        QQuickItem* list = item("home-record-list");
        QVERIFY(list);
        // As after a drag: the list no longer keeps to its top.
        list->setProperty("keepAtTop", false);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QVERIFY(waitSettled());
        // The oldest record of the month is among the rows made at the end.
        const QString oldest =
            text(QStringLiteral("SELECT record_id FROM record WHERE record_time >= %1 "
                                "ORDER BY record_time, create_date, record_id LIMIT 1")
                     .arg(QDate(today.year(), today.month(), 1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch()));
        QTRY_VERIFY(item(qPrintable(QStringLiteral("record-") + oldest)));
        const int atEnd = recordDelegates();
        QVERIFY2(atEnd > 0 && atEnd <= 300, qPrintable(QString::number(atEnd)));
    }

private:
    // The record rows the window holds now, shown or not.
    int recordDelegates()
    {
        return screens::madeItems(m_window,
                                  [](const QString& name) { return name.startsWith(QLatin1String("record-")); });
    }

    // A shown text item other than `except` whose text is `text` (a
    // tooltip's, in the window's overlay).
    bool visibleTextOtherThan(QQuickItem* except, const QString& text)
    {
        std::function<bool(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                if (!child->isVisible() || child->opacity() <= 0)
                    continue;
                if (child != except && child->inherits("QQuickText") && child->property("text").toString() == text)
                    return true;
                if (walk(child))
                    return true;
            }
            return false;
        };
        return walk(m_window->contentItem());
    }

    // The view model declared inside the page named `pageName`.
    template <typename T>
    T* findNotifier(const char* pageName)
    {
        QQuickItem* page = item(pageName);
        return page ? page->findChild<T*>() : nullptr;
    }

    // The item `name` after scrolling the list `listName` to its end.
    QQuickItem* scrolledTo(const char* listName, const char* name)
    {
        if (QQuickItem* list = item(listName))
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
        return item(name);
    }

    // The labels `names`, left to right, each draw their text within their own
    // box, and the texts keep at least 8 pixels apart and inside the window.
    void expectSideBySide(const QStringList& names)
    {
        QQuickTest::qWaitForPolish(m_window);
        qreal lastRight = -1;
        for (const QString& name : names) {
            QQuickItem* label = findItem(m_window, name, true);
            QVERIFY2(label, qPrintable(name));
            const qreal painted = label->property("paintedWidth").toReal();
            QVERIFY2(painted <= label->width() + 0.5, qPrintable(name + QStringLiteral(" draws past its box")));
            // The texts are left-aligned in their boxes.
            const QRectF text = label->mapRectToScene(QRectF(0, 0, painted, label->height()));
            QVERIFY2(lastRight < 0 || text.left() >= lastRight + 8,
                     qPrintable(name + QStringLiteral(" touches its left neighbour")));
            QVERIFY2(text.right() <= m_window->width(), qPrintable(name));
            lastRight = text.right();
        }
    }

    // The text of the snack bar showing now; empty when none shows.
    QString snackText()
    {
        QQuickItem* label = item("snack-bar-text");
        return label ? label->property("text").toString() : QString();
    }

    void awaitWrite(std::function<void(db::Connection&)> fn)
    {
        screens::awaitTask(database()->write([fn](db::Connection& c) {
            fn(c);
            return 0;
        }));
    }

    void insertRecords(const std::vector<SeedRecord>& records)
    {
        awaitWrite([records](db::Connection& c) {
            qint64 category = -1;
            c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                        "ORDER BY sort, id LIMIT 1"),
                         {}, [&category](const db::RowCursor& row) { category = row.integer(0); });
            for (const SeedRecord& r : records) {
                c.execute(QStringLiteral("INSERT INTO record (record_id, type, money_minor, remark, record_time, "
                                         "record_cat_id, account_book_id, installment, create_date) "
                                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?5)"),
                          {db::SqlValue(r.id), db::SqlValue(ledger::recordTypeCode(r.type)), db::SqlValue(r.moneyMinor),
                           db::SqlValue(r.remark), db::SqlValue(r.time), db::SqlValue(category),
                           r.installment ? db::SqlValue(*r.installment) : db::SqlValue()});
            }
        });
    }

    QStringList idsWhere(const QString& condition)
    {
        return screens::awaitTask(database()->read([condition](db::Connection& c) {
            QStringList ids;
            c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE %1 ORDER BY record_id").arg(condition), {},
                         [&ids](const db::RowCursor& row) { ids.append(row.text(0)); });
            return ids;
        }));
    }
    QStringList recordIds() { return idsWhere(QStringLiteral("1")); }
    QStringList excludedFromBudget() { return idsWhere(QStringLiteral("exclude_budget = 1")); }
};

ZM_SCREEN_TEST_MAIN(RecordListsScreenTest)
#include "record_lists_screen_test.moc"
