// The books, categories and category transfer pages on screen: a book made
// with the editor (the start day takes two digits at most), a tap that makes
// it current, the current book's menu, a drag by the handle and a drag on
// the row body; the categories page's fold, hide and the deletion with its
// migration dialog; the transfer page opened on the migration tab and a
// migration run; the data health page healthy, with a drifted balance shown
// plain and masked, the repair's confirmation and the repair, and its list
// of failures dropped since start counting a damaged record; each write
// read back from the database file, at 1280×800 and 600×900.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "core/dropped.h"
#include "data/catalog/catalog_service.h"
#include "data/db/connection.h"
#include "data/settings/data_health_service.h"
#include "data/settings/settings_service.h"
#include "domain/health/data_health_display.h"
#include "features/category_transfer/category_transfer_notifier.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "main.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;

namespace {

// Answers the transfer page's save and open dialogs with one path.
class OnePathChooser final : public files::FileChooser {
public:
    explicit OnePathChooser(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        std::optional<QString> out = m_path;
        co_return out;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        std::optional<QString> out = m_path;
        co_return out;
    }

private:
    QString m_path;
};

class CatalogHealthScreenTest : public screens::ScreenTest {
    Q_OBJECT

    struct Seeded {
        qint64 cash = 0;
        qint64 food = 0;
        qint64 breakfast = 0;
        qint64 shopping = 0;
    };
    Seeded m_ids;

    QString suffix(int width, int height) const { return QStringLiteral("-%1x%2").arg(width).arg(height); }
    // Drags item `name` vertically by `dy` pixels with small moves.
    void dragBy(const char* name, int dy)
    {
        QQuickItem* from = item(name);
        QVERIFY(from);
        const QPoint start = from->mapToScene(QPointF(from->width() / 2, from->height() / 2)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window, start + QPoint(0, dy * i / steps));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(0, dy));
    }
    QString bookOrder()
    {
        return text(
            QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM account_book ORDER BY sort, id)"));
    }
    void openRoute(const QString& location) { m_parts.scope->router()->push(location); }
    // Runs one statement on the application's database, as an outside tool
    // would change the file.
    void execSql(const QString& sql)
    {
        DatabasePtr db = database();
        run(db->write([sql](db::Connection& c) { return c.execute(sql); }));
    }
    // Writes the hide-amounts switch through the settings command.
    void setHideAmounts(bool hide)
    {
        settings::SettingsService settings(database());
        const settings::AppSettings before = run(settings.getSettings());
        settings::AppSettingsChanges changes;
        changes.hideAssetMoney = hide;
        run(settings.changeSettings(QStringLiteral("hide-amounts-%1").arg(hide), before, before.copyWith(changes)));
    }
    // The kinds of the findings of a fresh check, by their names.
    QStringList findingKinds()
    {
        settings::DataHealthService service(database(), nullptr);
        QStringList kinds;
        for (const auto& issue : run(service.checkHealth()).issues)
            kinds << health::dataHealthIssueKindName(issue.kind);
        return kinds;
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        // The current book "测试" holds only the categories below (its
        // default ones deleted through the catalog's command).
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            const qint64 book = b.book(QStringLiteral("测试"));
            b.makeCurrent(book);
            QList<qint64> defaults;
            b.connection().forEachRow(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = %1 AND "
                                                     "parent_cat_id = -1")
                                          .arg(book),
                                      {}, [&](const db::RowCursor& row) { defaults << row.integer(0); });
            for (qint64 id : defaults)
                runCommandIn(b.connection(), b.now(), QStringLiteral("seed-del-%1").arg(id),
                             catalog::CatalogService::deleteCategoryCommand(id, std::nullopt));
            m_ids.cash = b.account(QStringLiteral("现金"), 50000);
            m_ids.food = b.category(book, QStringLiteral("餐饮测试"));
            m_ids.breakfast = b.category(book, QStringLiteral("早餐"), catalog::CategoryType::expense, m_ids.food);
            m_ids.shopping = b.category(book, QStringLiteral("购物测试"));
            for (qint64 cat : {m_ids.food, m_ids.food, m_ids.breakfast})
                b.expense(m_ids.cash, 1000, b.now(), {.bookId = book, .categoryId = cat});
        });
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void sizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }

    void booksCreateSwitchMenuAndDrag_data() { sizes_data(); }
    void booksCreateSwitchMenuAndDrag()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        openRoute(QStringLiteral("/books"));
        QTRY_VERIFY_WITH_TIMEOUT(item("book-row-2"), 10000);
        QVERIFY(item("book-current-badge"));
        saveShot(QStringLiteral("books") + suffix(width, height));

        // The editor: 25 digits leave two in the start-day field.
        click("add-book");
        QTRY_VERIFY_WITH_TIMEOUT(item("book-name"), 5000);
        typeInto("book-name", QStringLiteral("旅行"));
        replaceText("book-start-day", QStringLiteral("1234567890123456789012345"));
        QCOMPARE(textOf("book-start-day"), QStringLiteral("12"));
        replaceText("book-start-day", QStringLiteral("5"));
        saveShot(QStringLiteral("books-editor") + suffix(width, height));
        click("book-save");
        QTRY_VERIFY_WITH_TIMEOUT(item("book-row-3"), 10000);
        QCOMPARE(text(QStringLiteral("SELECT name || ',' || start_day FROM account_book WHERE id = 3")),
                 QStringLiteral("旅行,5"));

        // The current book's menu has no "切到此本"; a tap on the other book
        // makes it current.
        click("book-menu-2");
        QTRY_VERIFY_WITH_TIMEOUT(item("book-edit"), 5000);
        QVERIFY(!item("book-set-current-2"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("book-edit"));
        click("book-row-3");
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'current_book_id'")),
                                  QStringLiteral("3"), 10000);

        // A drag on the row body moves nothing; one by the handle does.
        dragBy("book-row-3", -80);
        QVERIFY(waitSettled());
        QCOMPARE(bookOrder(), QStringLiteral("日常账本,测试,旅行"));
        dragBy("book-drag-handle-3", -80);
        QTRY_COMPARE_WITH_TIMEOUT(bookOrder(), QStringLiteral("日常账本,旅行,测试"), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT sort FROM account_book WHERE id = 3")), 1);
    }

    void categoriesFoldHideAndDeleteWithMigration_data() { sizes_data(); }
    void categoriesFoldHideAndDeleteWithMigration()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        openRoute(QStringLiteral("/categories"));
        const QByteArray sub = "cat-sub-item-" + QByteArray::number(m_ids.breakfast);
        QTRY_VERIFY_WITH_TIMEOUT(item(sub.constData()), 10000);
        saveShot(QStringLiteral("categories-expense") + suffix(width, height));

        // A tap on the parent folds its sub-categories.
        scrollTo("category-餐饮测试");
        click("category-餐饮测试");
        QTRY_VERIFY(!item(sub.constData()));
        saveShot(QStringLiteral("categories-folded") + suffix(width, height));
        click("category-餐饮测试");
        QTRY_VERIFY(item(sub.constData()));

        // The income tab.
        click("categories-tab-1");
        QTRY_VERIFY(item("categories-list-1"));
        saveShot(QStringLiteral("categories-income") + suffix(width, height));
        click("categories-tab-0");

        // Hiding the parent leaves the sub-category unhidden.
        const QByteArray menu = "cat-menu-" + QByteArray::number(m_ids.food);
        const QByteArray hide = "hide-cat-" + QByteArray::number(m_ids.food);
        scrollTo(menu.constData());
        click(menu.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item(hide.constData()), 5000);
        click(hide.constData());
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(QStringLiteral("SELECT is_hide FROM record_category WHERE id = %1").arg(m_ids.food)), 1, 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT is_hide FROM record_category WHERE id = %1").arg(m_ids.breakfast)), 0);

        // Deleting it asks for a target and moves the three records there.
        scrollTo(menu.constData());
        click(menu.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("category-delete"), 5000);
        click("category-delete");
        QTRY_VERIFY_WITH_TIMEOUT(item("category-migration-first-line"), 10000);
        QCOMPARE(textOf("category-migration-first-line"), QStringLiteral("“餐饮测试”下有 3 笔历史账单。"));
        pickOption("target-category-dropdown", QStringLiteral("target-category-%1").arg(m_ids.shopping));
        saveShot(QStringLiteral("categories-migration-dialog") + suffix(width, height));
        click("confirm-migrate-delete");
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(QStringLiteral("SELECT count(*) FROM record WHERE record_cat_id = %1").arg(m_ids.shopping)), 3,
            10000);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record_category WHERE id IN (%1, %2)")
                            .arg(m_ids.food)
                            .arg(m_ids.breakfast)),
                 0);

        // Both halves agree: after the migration and the deletion of an
        // empty book nothing refers to a missing category or book.
        const qint64 empty = run(
            catalog::CatalogService(database()).createBook(QStringLiteral("add-empty"), QStringLiteral("空账本"), 1));
        runVoid(catalog::CatalogService(database()).deleteBook(QStringLiteral("delete-empty"), empty));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM account_book WHERE id = %1").arg(empty)), 0);
        const QStringList kinds = findingKinds();
        QVERIFY2(!kinds.contains(QStringLiteral("missingCategoryRef")), qPrintable(kinds.join(u',')));
        QVERIFY2(!kinds.contains(QStringLiteral("missingBookRef")), qPrintable(kinds.join(u',')));
    }

    void dataHealthFindsMasksAndRepairsADrift_data() { sizes_data(); }
    void dataHealthFindsMasksAndRepairsADrift()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        openRoute(QStringLiteral("/settings/data-health"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("data_health_headline"), QStringLiteral("账本数据健康"), 10000);
        QVERIFY(!item("data_health_repair_button"));
        saveShot(QStringLiteral("data-health-healthy") + suffix(width, height));

        // A balance moved by an outside tool: one warning, shown plainly.
        execSql(QStringLiteral("UPDATE asset SET balance_minor = balance_minor + 1000 WHERE id = %1").arg(m_ids.cash));
        click("data_health_recheck_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("data_health_headline"), QStringLiteral("发现 0 项错误 · 1 项警告"), 10000);
        QTRY_VERIFY(item("data_health_issue_0"));
        const QString detail = item("data_health_issue_0")->property("detail").toString();
        QVERIFY2(detail.contains(QStringLiteral("理论余额 CNY 470.00")), qPrintable(detail));
        QCOMPARE(item("data_health_issue_0")->property("title").toString(), QStringLiteral("账户「现金」缓存余额漂移"));
        saveShot(QStringLiteral("data-health-findings") + suffix(width, height));

        // Hide-all masks every amount and keeps the rest.
        setHideAmounts(true);
        QTRY_VERIFY_WITH_TIMEOUT(!item("data_health_issue_0")->property("detail").toString().contains(u'.'), 10000);
        QCOMPARE(item("data_health_issue_0")->property("detail").toString(),
                 QStringLiteral("期初金额 *** + 流水净变动 *** = 理论余额 ***；当前缓存余额为 ***（差额 ***）。"));
        saveShot(QStringLiteral("data-health-findings-masked") + suffix(width, height));
        setHideAmounts(false);
        QTRY_VERIFY_WITH_TIMEOUT(item("data_health_issue_0")->property("detail").toString().contains(u'.'), 10000);

        // The tiles stand in one row from 460 pixels.
        QQuickItem* metrics = item("data_health_metrics");
        QVERIFY(metrics);
        metrics->setWidth(459);
        QCOMPARE(metrics->property("columns").toInt(), 2);
        metrics->setWidth(460);
        QCOMPARE(metrics->property("columns").toInt(), 4);

        // Cancelling the confirmation changes nothing; confirming repairs.
        click("data_health_repair_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("data_health_confirm_repair_button"), 5000);
        QCOMPARE(textOf("data_health_confirm_line"), QStringLiteral("• 普通/储蓄/投资账户缓存余额校准：1 项"));
        click("data_health_cancel_repair_button");
        QTRY_VERIFY(!item("data_health_confirm_repair_button"));
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_ids.cash)), 48000);
        click("data_health_repair_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("data_health_confirm_repair_button"), 5000);
        saveShot(QStringLiteral("data-health-confirm") + suffix(width, height));
        click("data_health_confirm_repair_button");
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_ids.cash)), 47000, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"),
                                  QStringLiteral("已完成安全修复 1 项（余额 1 / 借贷 0 / 孤立标签 0）"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("data_health_headline"), QStringLiteral("账本数据健康"), 10000);
        QCOMPARE(text(QStringLiteral("SELECT result_id FROM zm_write_command WHERE payload_hash = "
                                     "'2f55c65fbf8e80d8e5dcc980405230d943512af242753a72f55e34cda13296b7'")),
                 QStringLiteral(R"({"repairedOrdinaryCount":1,"repairedDebtCount":0,"removedOrphanTagCount":0,)"
                                R"("remainingManualIssueCount":0,"repairedSavingsCount":0,)"
                                R"("repairedCreditInstallmentCount":0,"removedOrphanAttachmentCount":0})"));
    }

    // A record whose fee link does not read is passed over by the check
    // (counted as damaged data); the page lists every reason with the count
    // since start, read again with each report.
    void dataHealthListsTheFailuresDroppedSinceStart_data() { sizes_data(); }
    void dataHealthListsTheFailuresDroppedSinceStart()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        const std::uint64_t before = droppedCount(DropReason::damagedData);
        execSql(QStringLiteral(R"(UPDATE record SET rel_info = '{"ltfeei":"x"}' WHERE rowid = )"
                               R"((SELECT min(rowid) FROM record))"));
        openRoute(QStringLiteral("/settings/data-health"));
        QTRY_VERIFY_WITH_TIMEOUT(item("data_health_drop_count_1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(droppedCount(DropReason::damagedData) > before, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("data_health_drop_count_1"),
                                  QString::number(droppedCount(DropReason::damagedData)), 10000);
        QCOMPARE(textOf("data_health_drop_label_1"), QStringLiteral("损坏数据已跳过"));
        for (int i = 0; i < kDropReasonCount; ++i) {
            const QByteArray name = "data_health_drop_label_" + QByteArray::number(i);
            QCOMPARE(textOf(name.constData()), health::dropReasonLabel(DropReason(i)));
        }

        // A recheck reads the counts again: the check passes the record over
        // once more.
        const std::uint64_t shown = droppedCount(DropReason::damagedData);
        click("data_health_recheck_button");
        QTRY_VERIFY_WITH_TIMEOUT(droppedCount(DropReason::damagedData) > shown, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("data_health_drop_count_1"),
                                  QString::number(droppedCount(DropReason::damagedData)), 10000);
        saveShot(QStringLiteral("data-health-drop-counts") + suffix(width, height));
    }

    void transferOpensOnTheMigrationTabAndMigrates_data() { sizes_data(); }
    void transferOpensOnTheMigrationTabAndMigrates()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        openRoute(QStringLiteral("/categories/transfer?bookId=99&tab=7"));
        QTRY_VERIFY_WITH_TIMEOUT(item("cat-migrate-source"), 10000);
        saveShot(QStringLiteral("transfer-migrate") + suffix(width, height));

        pickOption("cat-migrate-source", QStringLiteral("cat-migrate-option-%1").arg(m_ids.food));
        pickOption("cat-migrate-target", QStringLiteral("cat-migrate-option-%1").arg(m_ids.shopping));
        click("cat-migrate-submit-btn");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-message"), 5000);
        QVERIFY(textOf("zorvel-confirm-message").contains(QStringLiteral("（含其二级子分类）")));
        confirmAsk();
        QTRY_VERIFY_WITH_TIMEOUT(item("cat-transfer-status-banner"), 10000);
        QCOMPARE(textOf("cat-transfer-status-text"),
                 QStringLiteral("迁移完成：账单 3 笔、预算 0 项、周期 0 条、模板 0 个、分期 0 笔、备注 0 条"));
        saveShot(QStringLiteral("transfer-banner") + suffix(width, height));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record WHERE record_cat_id = %1").arg(m_ids.shopping)), 3);

        click("cat-transfer-tab-copy");
        QTRY_VERIFY(item("cat-copy-submit-btn"));
        saveShot(QStringLiteral("transfer-copy") + suffix(width, height));
        click("cat-transfer-tab-json");
        QTRY_VERIFY(item("cat-json-overview-title"));
        saveShot(QStringLiteral("transfer-json") + suffix(width, height));
        click("cat-transfer-status-dismiss");
        QTRY_VERIFY(!item("cat-transfer-status-banner"));
    }

    // The transfer page's file buttons: the export saved where the chooser
    // answers, then imported back into the same book after the confirmation.
    void transferExportsAndImportsAPackFile_data() { sizes_data(); }
    void transferExportsAndImportsAPackFile()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        openRoute(QStringLiteral("/categories/transfer"));
        QTRY_VERIFY_WITH_TIMEOUT(item("cat-export-save-btn"), 10000);
        category_transfer::CategoryTransferNotifier* vm = nullptr;
        for (QObject* child : item("category_transfer_page")->children()) {
            if (child->inherits("zm::category_transfer::CategoryTransferNotifier"))
                vm = qobject_cast<category_transfer::CategoryTransferNotifier*>(child);
        }
        QVERIFY(vm);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pack.json"));
        vm->setFileAccess(std::make_shared<files::FileAccess>(std::make_shared<OnePathChooser>(path)));
        saveShot(QStringLiteral("transfer-json-files") + suffix(width, height));

        click("cat-export-save-btn");
        QTRY_VERIFY_WITH_TIMEOUT(item("cat-transfer-status-banner"), 10000);
        QVERIFY(
            textOf("cat-transfer-status-text").startsWith(QStringLiteral("分类方案已导出：Zorvelmoor_categories_")));
        QVERIFY(QFileInfo(path).size() > 0);

        click("cat-import-pick-btn");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-message"), 5000);
        QVERIFY(textOf("zorvel-confirm-message").startsWith(QStringLiteral("文件：pack.json\n来源账本：测试")));
        saveShot(QStringLiteral("transfer-import-confirm") + suffix(width, height));
        confirmAsk();
        const qint64 nodes = scalar(
            QStringLiteral("SELECT count(*) FROM record_category WHERE account_book_id = (SELECT account_book_id FROM "
                           "record_category WHERE id = %1)")
                .arg(m_ids.food));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("cat-transfer-status-text"),
                                  QStringLiteral("导入完成：新增一级 0 个、二级 0 个，跳过同名 %1 个").arg(nodes),
                                  10000);
        QVERIFY(item("cat-import-pick-btn")->isEnabled());
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(CatalogHealthScreenTest)
#include "catalog_health_screen_test.moc"
