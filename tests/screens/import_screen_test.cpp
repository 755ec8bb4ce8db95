// The bill import and export page on screen: the tab each route opens; the
// template saved and picked again, its preview with the unmatched accounts,
// the automatic accounts re-running the preview, the commit, the batch's
// detail with its undo, and the same file imported again as a new batch;
// the failed-row list cut at 50 and the page without books; the export's
// range form, its save and a cancelled panel; the batch list's empty
// states, hiding, showing and undoing a batch. Files come from a fake file
// chooser; every write is read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "domain/import/sheet_recognition.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "features/framework/shell_messages.h"
#include "features/import/csv_export_notifier.h"
#include "features/import/csv_import_notifier.h"
#include "features/import/import_batches_notifier.h"
#include "main.h"
#include "support/ledger_builder.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;

namespace {

// Answers the open and save panels with one path, or dismisses them.
class ImportFileChooser final : public files::FileChooser {
public:
    // The path is fixed at construction, so a test that wants another answer builds a new chooser
    // through filesAt() and hands it to the view model.
    explicit ImportFileChooser(std::optional<QString> path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        // Answers with a copy and leaves m_path as it was, so the same chooser can be asked again
        // and for either panel: the template test saves to a path and later opens the same one.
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
    std::optional<QString> m_path;
};

// Wraps the answer for setFileAccess(). An empty optional stands for a panel the user dismissed,
// while an empty string would still count as an answer.
std::shared_ptr<files::FileAccess> filesAt(std::optional<QString> path)
{
    return std::make_shared<files::FileAccess>(std::make_shared<ImportFileChooser>(std::move(path)));
}

// Drives the page by clicks on named items and checks it from three sides: the text on screen, the
// view model's state and the database rows. Each test gets a fresh ledger from init() and starts
// the application itself, since the window size differs. m_dir, however, lives as long as the test
// object, so files written by one test or data row are still there for the next.
class ImportScreenTest : public screens::ScreenTest {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Keeps the screenshots of the two window sizes apart: 600 and 900 give "-600x900".
    QString suffix(int width, int height) const { return QStringLiteral("-%1x%2").arg(width).arg(height); }
    // Searches below the page roots for an object that matches both the type T and the object
    // name. The detail page is tried before the import page, and null comes back when neither
    // holds a match, so callers check the result first. The pointer belongs to the page's object
    // tree and must not be used once that page is gone.
    template <typename T>
    T* viewModel(const char* name)
    {
        for (const char* page : {"import_batch_detail_page", "csv_import_page"}) {
            if (QQuickItem* root = item(page)) {
                if (T* found = root->findChild<T*>(QString::fromUtf8(name)))
                    return found;
            }
        }
        return nullptr;
    }
    QString lastMessage() { return m_parts.root->messages()->text(); }
    // Pushes on top of the current page instead of replacing it, which is what lets a later pop()
    // return to the page below.
    void openRoute(const QString& location) { m_parts.scope->router()->push(location); }
    // Runs one statement on the application's database, as an outside tool
    // would change the file.
    void execSql(const QString& sql)
    {
        DatabasePtr db = database();
        // The statement is captured by value, so the task does not lean on the caller's string.
        // run() gets the write's result before the helper returns, so a scalar() that follows
        // reads the changed data.
        run(db->write([sql](db::Connection& c) { return c.execute(sql); }));
    }
    void openPage(const QString& location)
    {
        openRoute(location);
        QTRY_VERIFY_WITH_TIMEOUT(item("csv_import_page"), 10000);
        QVERIFY(waitSettled());
    }
    // Picks `path` on the import tab and waits for the preview.
    void pickFile(imports::CsvImportNotifier* vm, const QString& path)
    {
        // The click opens the panel, so the file access has to be in place before it. Swapping it
        // here also lets one test pick several files in turn.
        vm->setFileAccess(filesAt(path));
        click("pick_import_file_button");
        QVERIFY(waitSettled());
    }
    // Balances are in minor units: 96500 stands for 965.00.
    qint64 balanceOf(const QString& name)
    {
        return scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE name = '%1'").arg(name));
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The bytes go out unchanged, with no text mode, so "\r\n" in a CSV stays as written. A
        // file of the same name is overwritten, and the QFile closes as the helper returns, before
        // the page opens the path. An empty path means the file could not be opened for writing.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return path;
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        // The empty callback adds no accounts. The template test relies on this: its 现金 and 储蓄卡
        // must be unknown at the first preview.
        screens::seedApplicationDatabase([](test::LedgerBuilder&) {});
    }
    // QtTest calls this after a failed test too, so the next init() does not clear the data under
    // a running application.
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // Shared by the tests that run at both sizes. A slot whose name ends in _data is not run as a
    // test, so it can sit among the private slots.
    void sizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("desktop") << 1280 << 800;
        QTest::newRow("narrow") << 600 << 900;
    }

    void routesOpenTheirTabs_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("tab");
        // A number outside the tabs goes to the nearest one, 7 to 2 and -3 to 0, and text that is
        // no number falls back to 0.
        QTest::newRow("tab 7") << QStringLiteral("/import/csv?tab=7") << 2;
        QTest::newRow("tab -3") << QStringLiteral("/import/csv?tab=-3") << 0;
        QTest::newRow("tab x") << QStringLiteral("/import/csv?tab=x") << 0;
        QTest::newRow("tab 1") << QStringLiteral("/import/csv?tab=1") << 1;
        QTest::newRow("export") << QStringLiteral("/export/csv") << 1;
        QTest::newRow("batches") << QStringLiteral("/import/batches") << 2;
    }
    void routesOpenTheirTabs()
    {
        QFETCH(QString, location);
        QFETCH(int, tab);
        QVERIFY(start(1280, 800));
        openPage(location);
        imports::CsvImportNotifier* vm = viewModel<imports::CsvImportNotifier>("csv_import_vm");
        QVERIFY(vm);
        QCOMPARE(int(vm->tab()), tab);
        // Indexed by tab number, so the order must stay import, export, batches. Each entry is an
        // item that belongs to its tab, which proves that the tab's content is on screen and not
        // just that the view model holds the right number.
        const char* shown[] = {"pick_import_file_button", "confirm_csv_export_button",
                               "import_batches_filter_segmented"};
        QVERIFY(screens::shownOnScreen(item(shown[tab])));
    }

    // The template saved, picked, previewed without and with automatic
    // accounts, committed, opened as a batch and undone from its detail;
    // then the same file imported again as a new batch of its own.
    void templateImportsUndoesAndImportsAgain_data() { sizes_data(); }
    void templateImportsUndoesAndImportsAgain()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        openPage(QStringLiteral("/import/csv"));
        imports::CsvImportNotifier* vm = viewModel<imports::CsvImportNotifier>("csv_import_vm");
        QVERIFY(vm);
        const QString path = m_dir.filePath(QStringLiteral("template3.csv"));
        // m_dir outlasts a data row, so the second window size would find the first one's template
        // here. Without the removal, the byte comparison below could pass on that old file.
        QFile::remove(path);

        // The chooser answers the save panel with the path that pickFile() opens further down.
        vm->setFileAccess(filesAt(path));
        click("export_template_v3_button");
        QTRY_COMPARE(lastMessage(), QStringLiteral("导入模板 template3.csv 已保存"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), imports::generateOfficialTemplateV3Bytes());
        // Saving the template must not load it: a preview appears after a pick.
        QVERIFY(!item("import_preview_card"));

        pickFile(vm, path);
        QTRY_VERIFY(item("import_preview_card"));
        QCOMPARE(vm->preview().title, QStringLiteral("解析预览：模板 v3"));
        QCOMPARE(textOf("import_valid_chip"), QStringLiteral("有效账单 2 条"));
        QCOMPARE(textOf("import_failed_chip"), QStringLiteral("失败行 1 条"));
        QVERIFY(screens::shownOnScreen(item("unknown_assets_banner")));
        QVERIFY(textOf("unknown_assets_text").startsWith(QStringLiteral("未匹配账户：现金、储蓄卡\n")));
        // Row 4 is a transfer without usable accounts. It fails while the other two bills pass,
        // which is where 2 valid and 1 failed come from.
        QVERIFY(textOf("import_fail_row_0").startsWith(QStringLiteral("第 4 行：转账账单账户不完整")));
        saveShot(QStringLiteral("import-preview") + suffix(width, height));

        // The switch and the buttons after it can lie below the visible part of the page, above
        // all in the narrow window, so clicks scroll to their item first from here on.
        m_scrollBeforeClick = true;
        click("auto_create_accounts_switch");
        // The switch re-runs the preview without another pick. With the accounts to be created,
        // the failed transfer becomes valid: 2 + 1 = 3.
        QTRY_COMPARE(textOf("import_valid_chip"), QStringLiteral("有效账单 3 条"));
        QVERIFY(vm->preview().autoCreateAccounts);
        QCOMPARE(textOf("confirm_import_button"), QStringLiteral("确认导入 3 笔有效账单"));

        click("confirm_import_button");
        QTRY_VERIFY(item("import_success_text"));
        QCOMPARE(textOf("import_success_text"), QStringLiteral("成功导入 3 笔账单（新建账户 2 个）"));
        QVERIFY(!item("import_preview_card"));
        const qint64 batch = vm->successBatchId();
        QVERIFY(batch > 0);
        // Records and bills are counted apart: the batch writes 4 records for 3 bills. The detail
        // shows the same split, with 4 rows but 3 live bills.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record WHERE platform_id = %1").arg(batch)), 4);
        QCOMPARE(balanceOf(QStringLiteral("现金")), 96500);
        QCOMPARE(balanceOf(QStringLiteral("储蓄卡")), 699850);

        click("open_import_batch_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("import_batch_detail_page"), 10000);
        QVERIFY(waitSettled());
        imports::ImportBatchDetailNotifier* detail =
            viewModel<imports::ImportBatchDetailNotifier>("import_batch_detail_vm");
        QVERIFY(detail);
        QCOMPARE(detail->title(), QStringLiteral("模板 v3 明细"));
        QCOMPARE(detail->records()->count(), 4);
        QCOMPARE(detail->liveBillCount(), 3);
        const QString expense =
            text(QStringLiteral("SELECT record_id FROM record WHERE platform_id = %1 AND type = 0").arg(batch));
        // The detail's rows are looked up by record id, so the check does not depend on the order
        // of the list.
        QCOMPARE(detail->records()->valueOf(expense, "amountText").toString(), QStringLiteral("-35.00"));
        const QString transfer =
            text(QStringLiteral("SELECT record_id FROM record WHERE platform_id = %1 AND type = 2").arg(batch));
        QCOMPARE(detail->records()->valueOf(transfer, "title").toString(), QStringLiteral("转账"));
        QVERIFY(detail->records()->valueOf(transfer, "subtitle").toString().contains(QStringLiteral("储蓄卡 -> 现金")));
        saveShot(QStringLiteral("import-batch-detail") + suffix(width, height));

        click("detail_undo_batch_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-message"), 5000);
        QVERIFY(textOf("zorvel-confirm-message").contains(QStringLiteral("「模板 v3」批次现存的 3 笔账单")));
        confirmAsk();
        // An undo from the detail also closes that page, so `detail` must not be used after this.
        // `vm` belongs to the import page underneath and is still valid.
        QTRY_VERIFY_WITH_TIMEOUT(!item("import_batch_detail_page"), 10000);
        QTRY_COMPARE(lastMessage(), QStringLiteral("已撤销导入批次并回退账户余额"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record WHERE platform_id = %1").arg(batch)), 0);
        QCOMPARE(balanceOf(QStringLiteral("现金")), 0);
        QCOMPARE(balanceOf(QStringLiteral("储蓄卡")), 0);

        // The same file again: a new preview, so a new batch.
        vm->dismissSuccess();
        pickFile(vm, path);
        // The undo took back the records and balances but left the two accounts. They match now,
        // so 3 bills are valid with the switch off, and the success line names no new accounts.
        QTRY_COMPARE(textOf("import_valid_chip"), QStringLiteral("有效账单 3 条"));
        QVERIFY(!vm->preview().autoCreateAccounts);
        click("confirm_import_button");
        QTRY_VERIFY(item("import_success_text"));
        QCOMPARE(textOf("import_success_text"), QStringLiteral("成功导入 3 笔账单"));
        const qint64 second = vm->successBatchId();
        QVERIFY(second != batch);
        QCOMPARE(
            scalar(QStringLiteral("SELECT count(*) FROM record WHERE platform_id = %1 AND type <> 12").arg(second)), 3);
        // The same balance as after the first import. Had the undo left the first batch's amounts
        // in place, this would read 193000.
        QCOMPARE(balanceOf(QStringLiteral("现金")), 96500);
    }

    // 120 failed rows list 50 and the line for the rest; without any book
    // there is no book choice and nothing to confirm.
    void failedRowsAreCutAndNoBookDisablesTheCommit()
    {
        QVERIFY(start(1280, 800));
        QByteArray bytes = imports::generateOfficialTemplateV3Bytes();
        // Takes the template's header up to and including its line end, so the file is recognised
        // as a template while its rows are the test's own.
        const qsizetype headerEnd = bytes.indexOf('\n');
        QByteArray csv = bytes.left(headerEnd + 1);
        for (int i = 0; i < 120; ++i)
            csv += "不是日期,支出,餐饮,1.00,,,,,,,,\r\n";
        const QString path = writeFile(QStringLiteral("bad.csv"), csv);
        openPage(QStringLiteral("/import/csv"));
        imports::CsvImportNotifier* vm = viewModel<imports::CsvImportNotifier>("csv_import_vm");
        QVERIFY(vm);
        pickFile(vm, path);
        QTRY_VERIFY(item("import_preview_card"));
        QCOMPARE(vm->preview().failedCount, 120);
        // 50 failed rows plus one closing line make 51. The closing line carries 120 - 50 = 70,
        // while failedCount above still gives the full 120.
        QCOMPARE(vm->failedRows()->count(), 51);
        QCOMPARE(vm->failedRows()->rows().last().values.first().toString(),
                 QStringLiteral("其余 70 条失败记录已省略…"));
        QVERIFY(!item("confirm_import_button")->isEnabled());

        // Removes the books under the running application. The file is then picked again, so the
        // checks below look at a preview built without any book.
        execSql(QStringLiteral("DELETE FROM account_book"));
        QVERIFY(waitSettled());
        pickFile(vm, m_dir.filePath(QStringLiteral("bad.csv")));
        QTRY_VERIFY(item("import_preview_card"));
        QVERIFY(!vm->preview().showBookChoice);
        QVERIFY(!item("import_target_book_dropdown"));
        QVERIFY(!item("confirm_import_button")->isEnabled());

        // A refused file clears the preview and shows in the error card.
        pickFile(vm, writeFile(QStringLiteral("empty.csv"), QByteArray()));
        // An empty file is refused as a whole, which differs from bad.csv, where the rows failed
        // but a preview still came up.
        QTRY_VERIFY(item("import_error_banner"));
        QVERIFY(!textOf("import_error_text").isEmpty());
        QVERIFY(!item("import_preview_card"));
    }

    // A file in dollars and yen on a ledger without their rates: the
    // preview names both and the confirmation says why it waits; the card
    // opens the currency screen, and back on the page the same preview,
    // now with its rates, goes in. A commit the ledger then refuses shows
    // its reason in the preview's own error card, not as a brief message.
    void aPreviewWaitsForItsRatesAndKeepsCommitRefusals_data() { sizes_data(); }
    void aPreviewWaitsForItsRatesAndKeepsCommitRefusals()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        // The file's two accounts are added up front, so that missing rates are the one thing that
        // can hold this preview back.
        run(database()->write([](db::Connection& c) {
            test::LedgerBuilder b(c);
            b.account(QStringLiteral("现金"));
            b.account(QStringLiteral("储蓄卡"));
            return 0;
        }));
        // The rows follow the application's own export header by position, with 15 fields in each.
        // A change of columns there needs the same change in these rows.
        const QString path =
            writeFile(QStringLiteral("foreign.csv"),
                      (imports::ownExportHeader().join(QLatin1Char(','))
                       + QStringLiteral("\r\n2026-03-01 10:00:00,支出,,餐饮,,12.50,USD,现金,,咖啡,,,,,\r\n"
                                        "2026-03-02 10:00:00,支出,,餐饮,,900.00,JPY,现金,,拉面,,,,,\r\n"
                                        "2026-03-03 10:00:00,转账,,,,100.00,CNY,现金,储蓄卡,存钱,,,,,\r\n"
                                        "2026-03-04 10:00:00,收入,,工资,,1000.00,CNY,储蓄卡,,,,,,,\r\n"))
                          .toUtf8());
        openPage(QStringLiteral("/import/csv"));
        imports::CsvImportNotifier* vm = viewModel<imports::CsvImportNotifier>("csv_import_vm");
        QVERIFY(vm);
        pickFile(vm, path);
        QTRY_VERIFY(item("import_preview_card"));
        QCOMPARE(textOf("import_valid_chip"), QStringLiteral("有效账单 4 条"));
        QVERIFY(!item("unknown_assets_banner")); // every account is known
        QTRY_VERIFY(item("missing_rates_banner"));
        QVERIFY(textOf("missing_rates_text").startsWith(QStringLiteral("以下币种还没有汇率：USD、JPY。")));
        // All 4 bills count as valid, yet the two missing rates hold back the whole file, the CNY
        // rows included.
        QCOMPARE(textOf("confirm_import_button"), QStringLiteral("缺少 USD、JPY 汇率，暂不能导入"));
        QVERIFY(!item("confirm_import_button")->isEnabled());
        saveShot(QStringLiteral("import-missing-rates") + suffix(width, height));

        m_scrollBeforeClick = true;
        click("open_currencies_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("currencies_page"), 10000);
        QVERIFY(waitSettled());
        // The rates are written straight to the database while the currency page is open. The
        // import page below it has to notice the change without a click or a new pick.
        run(database()->write([](db::Connection& c) {
            test::LedgerBuilder b(c);
            b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
            b.currency(QStringLiteral("JPY"), QStringLiteral("20"));
            return 0;
        }));
        QVERIFY(waitSettled());
        m_parts.scope->router()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!item("currencies_page"), 10000);
        QVERIFY(waitSettled());
        // Leaving for the currency page must not drop the preview. `vm` is still the object found
        // before, as the import page stayed alive under the pushed one.
        QVERIFY(vm->currentPreview());
        QCOMPARE(vm->currentPreview()->fileName, QStringLiteral("foreign.csv"));
        QTRY_VERIFY(!item("missing_rates_banner"));
        QCOMPARE(textOf("confirm_import_button"), QStringLiteral("确认导入 4 笔有效账单"));
        QVERIFY(item("confirm_import_button")->isEnabled());

        // The transfer's target goes before the commit: refused, on the page.
        execSql(QStringLiteral("DELETE FROM asset WHERE name = '储蓄卡'"));
        QVERIFY(waitSettled());
        // Clears earlier messages, so that shown() below speaks for the commit alone.
        m_parts.root->messages()->clearAll();
        click("confirm_import_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(item("import_commit_error_card"));
        QCOMPARE(textOf("import_commit_error_text"), QStringLiteral("转账账户不存在或不能同名：「现金 -> 储蓄卡」"));
        QVERIFY(item("import_preview_card"));
        QVERIFY(!m_parts.root->messages()->shown());
        // A refused commit leaves no batch row behind.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM import_platform")), 0);
        saveShot(QStringLiteral("import-commit-refused") + suffix(width, height));
    }

    // The range form, the export saved, and a cancelled panel.
    void exportSavesTheChosenRange_data() { sizes_data(); }
    void exportSavesTheChosenRange()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        waitForStartupPass();
        openPage(QStringLiteral("/export/csv"));
        imports::CsvExportNotifier* vm = viewModel<imports::CsvExportNotifier>("csv_export_vm");
        QVERIFY(vm);
        QVERIFY(!vm->draft().bookId);
        QVERIFY(!vm->draft().startMs);
        QVERIFY(!vm->draft().endMs);
        QVERIFY(!item("export_start_date_button"));

        click("export_date_filter_switch");
        QTRY_VERIFY(item("export_start_date_button"));
        const QDate start = vm->form().start;
        // An end before the start pulls the start back to the same day instead of being refused:
        // with a start on the 10th and an end on the 7th, both become the 7th.
        vm->setEnd(start.addDays(-3));
        QVERIFY(waitSettled());
        QCOMPARE(vm->form().start, start.addDays(-3));
        QCOMPARE(textOf("export_start_date_button"), QStringLiteral("起：") + start.addDays(-3).toString(Qt::ISODate));
        QVERIFY(vm->draft().startMs.has_value());
        saveShot(QStringLiteral("export-tab") + suffix(width, height));
        click("export_date_filter_switch");
        // Switching the filter off takes the limit out of the draft at once, so the export covers
        // all dates again.
        QVERIFY(!vm->draft().startMs.has_value());

        // Nothing the CSV leaves out: no banner; a reimbursable expense
        // then shows in the card before anything is saved.
        QVERIFY(!item("export_unexported_banner"));
        // 5000 minor units, 50.00, dated now. The open page must pick the new record up by itself,
        // as nothing is clicked before the banner is checked.
        run(database()->write([](db::Connection& c) {
            test::LedgerBuilder b(c);
            b.reimbursable(b.account(QStringLiteral("现金")), 5000, QDateTime::currentMSecsSinceEpoch());
            return 0;
        }));
        QTRY_VERIFY(item("export_unexported_banner"));
        QVERIFY(textOf("export_unexported_text")
                    .startsWith(QStringLiteral("所选范围内另有 1 条账单不会导出（报销 1 条）")));
        saveShot(QStringLiteral("export-unexported") + suffix(width, height));

        const QString path = m_dir.filePath(QStringLiteral("export-%1.csv").arg(width));
        vm->setFileAccess(filesAt(path));
        click("confirm_csv_export_button");
        // The reimbursable expense is the one bill in the ledger and the CSV leaves it out. An
        // export of 0 bills still counts as saved and writes a file.
        QTRY_COMPARE(lastMessage(), QStringLiteral("已导出 0 条账单"));
        QVERIFY(QFileInfo(path).size() > 3);

        // The message of the export above has to go first, or the silence after a dismissed panel
        // could not be told from it.
        m_parts.root->messages()->clearAll();
        vm->setFileAccess(filesAt(std::nullopt));
        click("confirm_csv_export_button");
        QVERIFY(waitSettled());
        QVERIFY(!m_parts.root->messages()->shown());
    }

    // The batch list: both empty states, hiding and showing a batch, and an
    // undo from the list that leaves the page open.
    void batchListHidesShowsAndUndoes()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        openPage(QStringLiteral("/import/batches"));
        QTRY_COMPARE(textOf("zorvel-empty-title"), QStringLiteral("暂无导入批次记录"));
        click("hidden_batches_tab");
        QTRY_COMPARE(textOf("zorvel-empty-title"), QStringLiteral("暂无已隐藏的导入批次"));
        click("visible_batches_tab");

        // Changes the tab inside the open page, without a new route.
        click("csv_tab_import");
        imports::CsvImportNotifier* vm = viewModel<imports::CsvImportNotifier>("csv_import_vm");
        QVERIFY(vm);
        pickFile(vm, writeFile(QStringLiteral("t.csv"), imports::generateOfficialTemplateV3Bytes()));
        QTRY_VERIFY(item("confirm_import_button"));
        click("confirm_import_button");
        QTRY_VERIFY(item("import_success_text"));
        const int batch = vm->successBatchId();
        // Item names end in the batch id, so batch 1 has the card import_batch_card_1. The byte
        // arrays are kept as locals because constData() points into them.
        const QByteArray card = "import_batch_card_" + QByteArray::number(batch);
        const QByteArray hide = "toggle_hide_batch_" + QByteArray::number(batch);
        const QByteArray undo = "undo_batch_button_" + QByteArray::number(batch);

        click("csv_tab_batches");
        QTRY_VERIFY(item(card.constData()));
        QCOMPARE(textOf(("import_batch_label_" + QByteArray::number(batch)).constData()),
                 QStringLiteral("模板 v3 · t.csv"));
        // 2 bills and not 3: the accounts switch stays off here, so the template's transfer fails.
        QVERIFY(textOf(("import_batch_summary_" + QByteArray::number(batch)).constData())
                    .contains(QStringLiteral(" · 现存 2 笔账单 · 新建分类 0 个")));
        saveShot(QStringLiteral("import-batches-1280x800"));
        click(hide.constData());
        QTRY_COMPARE(lastMessage(), QStringLiteral("已移入隐藏记录"));
        QTRY_VERIFY(!item(card.constData()));
        // Hiding sets a flag on the batch's row and leaves the row in place, which is why the
        // batch can be brought back below.
        QCOMPARE(scalar(QStringLiteral("SELECT hidden FROM import_platform WHERE id = %1").arg(batch)), 1);
        click("hidden_batches_tab");
        QTRY_VERIFY(item(card.constData()));
        // The same button, under the same item name, now offers the reverse.
        QCOMPARE(textOf(hide.constData()), QStringLiteral("取消隐藏"));
        click(hide.constData());
        QTRY_COMPARE(lastMessage(), QStringLiteral("已恢复到导入记录"));
        click("visible_batches_tab");
        QTRY_VERIFY(item(card.constData()));

        click(undo.constData());
        confirmAsk();
        QTRY_COMPARE(lastMessage(), QStringLiteral("已撤销导入批次并回退账户余额"));
        QTRY_VERIFY(!item(card.constData()));
        // The undo deletes the batch's own row too, not just its records, so the batch turns up in
        // neither list.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM import_platform WHERE id = %1").arg(batch)), 0);
        QVERIFY(item("csv_import_page"));
        QTRY_COMPARE(textOf("zorvel-empty-title"), QStringLiteral("暂无导入批次记录"));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(ImportScreenTest)
#include "import_screen_test.moc"
