// The record editor as a person uses it on a desktop-sized window, driven
// with real key events through the whole application: Ctrl+N opens it as a
// centred dialog; typing "12.5", choosing a category and pressing Enter
// saves one expense of 1250 minor units (read back from the database file);
// Escape closes without saving; Ctrl+Enter saves and stays open with a fresh
// form; Enter while an input method composes in the remark is left to it; a
// remark holding a bidirectional override shows the ledger's refusal at the
// field, and Enter saves nothing;
// the templates, category and preference managers, the account manager and
// the smart fill dialog open above the editor and Escape returns to it.
// Enter with no amount asks the zero-amount question, whose "取消" and Escape
// return to the editor and whose "确定" saves a record of 0.00; a remark cut
// at its 200-unit limit keeps whole characters.
//
// With ZM_SCREENSHOT_DIR set, the test also saves light and dark
// screenshots there (run it under Xvfb with QT_QPA_PLATFORM=xcb).
#include "screens/screen_app.h"
#include "support/scripted_chooser.h"
#include "features/backup/backup_public.h"
#include "app/app_root.h"
#include "app/app_setup.h"
#include "data/settings/settings_service.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_scope.h"
#include "features/record_editor/editor_state.h"
#include "features/record_editor/screen/frequent_remarks_notifier.h"
#include "features/framework/app_scope.h"
#include "domain/ledger/billing_period.h"
#include "domain/entry/entry_preferences.h"
#include "main.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <sqlite3.h>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

// One row per record of the database file: (type, money_minor, remark).
struct StoredRecord {
    // Starts at -1, which differs from the 0 that the cases expect of an expense, so a row that
    // was never filled in cannot pass for one.
    int type = -1;
    // Whole minor units, two decimals of the shown amount: 12.5 typed in the editor is read back
    // as 1250.
    qint64 moneyMinor = 0;
    QString remark;
};

// Reads the file through SQLite's C interface on a connection of its own, so a case sees what the
// application has committed and not what it holds in memory. Each call opens the file again, which
// lets QTRY_COMPARE poll it until a save arrives. A file that cannot be opened and a query that
// cannot be prepared both give an empty list.
QList<StoredRecord> storedRecords()
{
    // AppDataLocation depends on the organisation and application names set in this process, so
    // the path matches the application's once those are set.
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("data/zorvelmoor.sqlite"));
    QList<StoredRecord> out;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here; reading never leaves an empty
    // database behind.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        return out;
    }
    // The application's connections may hold the file's locks for a moment
    // (a checkpoint): wait for them rather than read nothing.
    sqlite3_busy_timeout(db, 2000);
    // Stays null when preparing fails, and sqlite3_finalize() accepts null, so both outcomes share
    // the clean-up below.
    sqlite3_stmt* st = nullptr;
    // Ordered by record time, not by insertion: the cases take constLast() as the record just
    // saved, which holds as long as no stored record has a later time.
    if (sqlite3_prepare_v2(db, "SELECT type, money_minor, remark FROM record ORDER BY record_time", -1, &st, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            StoredRecord r;
            r.type = sqlite3_column_int(st, 0);
            r.moneyMinor = sqlite3_column_int64(st, 1);
            // The text belongs to SQLite and lasts until the next step, so it is copied here. A
            // NULL remark arrives as a null pointer and becomes an empty QString.
            r.remark = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            out.append(r);
        }
    }
    // The statement goes before its connection: sqlite3_close() refuses to close while a statement
    // is still open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Runs one statement on the application's database file from a connection
// of its own (before the editor opens, so it reads the row when it loads).
bool execOnFile(const QString& sql, const QStringList& args = {})
{
    // Has to name the same file as storedRecords(), or the rows put in here would never reach the
    // editor under test.
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("data/zorvelmoor.sqlite"));
    sqlite3* db = nullptr;
    // Opened for writing but not created: when the application has not made its database yet, this
    // returns false instead of making an empty one.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // The running application has connections to the same file, so a write may have to wait up to
    // two seconds for its lock.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    // No tail pointer is asked for, so just the first statement in `sql` is compiled; text after
    // its semicolon would be ignored.
    bool ok = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK;
    QList<QByteArray> texts;
    for (int i = 0; ok && i < args.size(); ++i) {
        texts.append(args[i].toUtf8());
        // SQLite counts parameters from 1, so args[0] fills ?1. Every value is bound as text,
        // numbers as well ("500000" for a budget), and the column's affinity decides how it is
        // stored. SQLITE_TRANSIENT makes SQLite copy the bytes at once.
        ok = sqlite3_bind_text(st, i + 1, texts.last().constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
    }
    // A failed bind skips the step, so nothing is written with a parameter left out. Success means
    // SQLITE_DONE: a statement that returns a row would count as failed, which suits the INSERT
    // and DELETE statements passed here.
    ok = ok && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

} // namespace

// Each case gets a freshly started application, but the database file is cleared just before the
// first case and after the last one. Records, categories and settings therefore carry over from
// case to case, which is why counts are compared with a `before` taken at the start and why a
// setting or budget that would disturb later cases is put back. The cases act through key events
// and clicks, and check the items on screen, the router's stack and the database file.
class RecordEditorScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init(), so rows left by an earlier run are gone before the
    // application opens its database.
    void initTestCase()
    {
        screens::clearApplicationData();
        // Left empty when the variable is not set, which turns saveShot() into a no-op.
        m_shots = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    }

    // Runs before every case, and again before every data row of a case, so the rows of one case
    // do not share a window either.
    void init()
    {
        // Sets the owner, engine and parts that cleanup() later hands back for closing.
        m_window = screens::startApplication(m_owner, m_engine, m_parts, [] {});
        QVERIFY(m_window);
        m_window->resize(1280, 800);
        QVERIFY(screens::showExposed(m_window));
        // Resizing a window takes effect later, so the new width is awaited; the cases compare
        // frame sizes that belong to this window size.
        QTRY_COMPARE(m_window->contentItem()->width(), 1280.0);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        QVERIFY(screens::waitForAppLockDecided(m_window));
    }

    // Qt Test calls this after a failed case too, so an editor or question left open does not
    // reach the next case.
    void cleanup() { screens::closeApplication(m_parts, m_engine, m_owner); }

    void cleanupTestCase() { screens::clearApplicationData(); }

    void ctrlNOpensTheDialogAndEnterSavesTheTypedExpense()
    {
        // Earlier cases have left records in the same file, so the result is checked as a
        // difference.
        const qsizetype before = storedRecords().size();
        openEditor();
        QQuickItem* frame = item("desktop-modal-dialog-surface");
        QVERIFY(shownOnScreen(frame));
        // The expected size belongs to the 1280 x 800 window from init(): the height of 752 is the
        // window's 800 less 48.
        QCOMPARE(frame->width(), 600.0);
        QCOMPARE(frame->height(), 752.0);
        QCOMPARE(titleOf("editor-title"), QStringLiteral("记一笔"));

        // The keys are sent to the window, not to the field. They arrive in the amount because
        // openEditor() has waited for it to have the focus.
        typeKeys({Qt::Key_1, Qt::Key_2, Qt::Key_Period, Qt::Key_5});
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("12.5"));
        // Taken from the editor's model rather than written out here, so the case does not depend
        // on the names of the seeded categories.
        const QString category = firstCategoryName();
        QVERIFY(!category.isEmpty());
        click(QStringLiteral("cat-") + category);
        // The summary naming the category shows that the click has been taken in before Enter
        // tries to save.
        QTRY_COMPARE(titleOf("editor-summary").contains(category), true);
        saveShot(QStringLiteral("record-editor-light"));

        QTest::keyClick(m_window, Qt::Key_Return);
        // The editor is one entry on the root stack, so a count of 0 means that it has closed and
        // nothing else is open over the home.
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
        // The file is read again until the row is there, as the saved record is checked through
        // another connection than the one that wrote it.
        QTRY_COMPARE(storedRecords().size(), before + 1);
        const StoredRecord saved = storedRecords().constLast();
        QCOMPARE(saved.type, 0);
        QCOMPARE(saved.moneyMinor, qint64(1250));
    }

    // The subcategory strip follows the chosen category through type
    // switches without a QML warning: it shows for a category with
    // subcategories, goes for a transfer (no category) and for an income
    // category without any, and comes back with the expense category.
    void subcategoryStripFollowsTypeSwitchesWithoutQmlWarnings()
    {
        // Written through the application's own database and before the editor opens, so the new
        // categories are there when it loads its list.
        DatabasePtr database = screens::awaitTask(m_parts.scope->container()->read(databaseProvider));
        screens::awaitTask(database->write([](db::Connection& c) {
            test::LedgerBuilder b(c);
            const qint64 top = b.category(ledger::kDefaultBookId, QStringLiteral("出行"));
            b.category(ledger::kDefaultBookId, QStringLiteral("地铁"), catalog::CategoryType::expense, top);
            b.category(ledger::kDefaultBookId, QStringLiteral("打车"), catalog::CategoryType::expense, top);
            return 0;
        }));
        // Starts after the application is up, so problems logged during start-up do not count
        // against this case.
        screens::QmlProblemLog log;
        openEditor();
        click(QStringLiteral("cat-出行"));
        QTRY_VERIFY(shownOnScreen(item("subcat-all")));
        click(QStringLiteral("cat-地铁"));
        QTRY_VERIFY(titleOf("editor-summary").contains(QStringLiteral("地铁")));
        // Starting from expense, the steps are 0 to 2, 2 to 1, 1 to 0, 0 to 2 and 2 to 0. The last
        // pair adds the direct return from 2 to 0, which the first round does not make. Ending on
        // 0 brings the category grid back for the checks that follow.
        for (const int type : {2, 1, 0, 2, 0}) {
            click(QStringLiteral("type-%1").arg(type));
            // Lets the layout and the application come to rest after each switch, so every step is
            // gone through in full rather than overtaken by the next click.
            QQuickTest::qWaitForPolish(m_window, 2000);
            QVERIFY(waitSettled());
        }
        QTRY_VERIFY(shownOnScreen(item("editor-category-grid")));
        click(QStringLiteral("cat-出行"));
        QTRY_VERIFY(shownOnScreen(item("subcat-all")));
        // Popping the route closes the editor directly, with no discard question to answer.
        m_parts.scope->router()->pop();
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
        // Taken after the editor has closed, so warnings raised while its items are torn down are
        // counted as well.
        const QStringList problems = log.take();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Escape on an untouched form closes at once; on a changed one it asks
    // first: "取消" (or Escape) keeps the form as it was, "放弃" closes
    // without saving. At both window sizes.
    void escapeAsksBeforeDiscardingAChangedForm_data()
    {
        // The column's name and type have to match the QFETCH in the case itself; Qt Test looks
        // the value up by both.
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void escapeAsksBeforeDiscardingAChangedForm()
    {
        QFETCH(QSize, window);
        // init() has already made the window 1280 wide, so the first row needs no resize.
        if (window.width() != 1280) {
            m_window->resize(window);
            QTRY_COMPARE(m_window->contentItem()->width(), qreal(window.width()));
        }
        const qsizetype before = storedRecords().size();
        openEditor();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
        // Checked once the editor has gone: an untouched form must not leave a question behind.
        QVERIFY(!item("zorvel-confirm-ok"));

        openEditor();
        typeKeys({Qt::Key_7});
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("7"));
        // With an amount and a category the form could be saved. The unchanged count at the end
        // therefore comes from discarding it, not from a field that was missing.
        click(QStringLiteral("cat-") + firstCategoryName());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(shownOnScreen(item("zorvel-confirm-ok")));
        QCOMPARE(titleOf("zorvel-confirm-title"), QStringLiteral("放弃本次编辑？"));
        // The window size is part of the name, so the second data row does not overwrite the first
        // one's picture.
        saveShot(QStringLiteral("record-editor-discard-question-%1x%2").arg(window.width()).arg(window.height()));
        // Escape answers no: the editor stays with its amount.
        QTest::keyClick(m_window, Qt::Key_Escape);
        // Waits until the question's item no longer exists, not just until it is hidden; the next
        // step opens the question anew.
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
        QCOMPARE(m_parts.scope->router()->rootStack()->rowCount(), 1);
        QCOMPARE(item("amount")->property("text").toString(), QStringLiteral("7"));
        // The close button asks too; "放弃" closes without saving.
        click(QStringLiteral("desktop-editor-close-btn"));
        QTRY_VERIFY(shownOnScreen(item("zorvel-confirm-ok")));
        click(QStringLiteral("zorvel-confirm-ok"));
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
        // A count that must stay the same would pass at once if it were polled, even with a save
        // still under way. The application is left to settle first and the count is compared once.
        QVERIFY(waitSettled());
        QCOMPARE(storedRecords().size(), before);
    }

    // The "图片" pill shows the attachment strip and runs its add tile: the
    // open dialog offers pictures; dismissed, it leaves nothing behind.
    void imagesPillShowsTheStripAndRunsItsAddTile()
    {
        // The scripted chooser takes the place of the system's open dialog and records what it is
        // asked. It is put into the container before the editor opens, so the editor finds it
        // there.
        auto chooser = std::make_shared<test::ScriptedOpenChooser>();
        m_parts.scope->container()->setState(backupFileAccessProvider, std::make_shared<files::FileAccess>(chooser));
        openEditor();
        QVERIFY(!shownOnScreen(item("record-attachment-strip")));
        click(QStringLiteral("editor-images-pill"));
        QTRY_VERIFY(shownOnScreen(item("record-attachment-strip")));
        // One click on the pill both shows the strip and asks for files, and it asks exactly once.
        QTRY_COMPARE(chooser->asked.size(), 1);
        // Checked first because the next line reads through the optional.
        QVERIFY(chooser->asked.front().has_value());
        QVERIFY(chooser->asked.front()->extensions.contains(QStringLiteral("heic")));
        // The busy mark goes once the dismissed dialog has been dealt with; the header then still
        // counts 0 of 9.
        QTRY_VERIFY(!item("att-strip-busy")->isVisible());
        QCOMPARE(titleOf("att-strip-header"), QStringLiteral("图片附件（0/9）"));
        QVERIFY(shownOnScreen(item("att-strip-add-btn")));
        // No question comes up here: showing the strip without adding a picture does not count as
        // a change.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
    }

    void primaryEnterSavesAndStaysWithAFreshForm()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        typeKeys({Qt::Key_3, Qt::Key_0});
        click(QStringLiteral("cat-") + firstCategoryName());
        // Ctrl makes the difference: the record is saved as with plain Enter, but the route stays
        // on the stack, which the count of 1 below confirms.
        QTest::keyClick(m_window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(storedRecords().size(), before + 1);
        // "30" was typed, so 30.00 is stored as 3000 minor units.
        QCOMPARE(storedRecords().constLast().moneyMinor, qint64(3000));
        QTRY_VERIFY(shownOnScreen(item("save-and-new-banner")));
        QCOMPARE(m_parts.scope->router()->rootStack()->rowCount(), 1);
        // The amount emptied by itself; together with the banner this tells a fresh form from the
        // old one still standing there.
        QTRY_COMPARE(item("amount")->property("text").toString(), QString());
        // The fresh form takes keys at once.
        typeKeys({Qt::Key_4});
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("4"));

        // The dark theme serves the picture alone, so it is switched on when there is a folder for
        // it and off again for the rest of the case.
        if (!m_shots.isEmpty()) {
            ui::UiScope* kit = ui::UiScope::ofEngine(m_engine);
            if (kit) {
                kit->theme()->setDark(true);
                QVERIFY(waitSettled());
                saveShot(QStringLiteral("record-editor-dark"));
                kit->theme()->setDark(false);
            }
        }
        // The "4" typed above makes the new form a changed one, so Escape asks here and the
        // question has to be answered.
        escapeAndDiscard();
    }

    void enterWhileAnInputMethodComposesIsLeftToIt()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        typeKeys({Qt::Key_9});
        click(QStringLiteral("cat-") + firstCategoryName());
        QQuickItem* remark = item("remark");
        remark->forceActiveFocus();
        QTRY_VERIFY(remark->hasActiveFocus());
        // Sent straight to the field, since simulated key presses do not start a composition. "wu"
        // is preedit text: it shows in the field but is not yet part of its text.
        QInputMethodEvent composing(QStringLiteral("wu"), {});
        QCoreApplication::sendEvent(remark, &composing);
        QTRY_VERIFY(remark->property("inputMethodComposing").toBool());
        QTest::keyClick(m_window, Qt::Key_Return);
        // The check that follows expects nothing to happen, so a save set off by mistake is given
        // the time to finish and be noticed.
        QVERIFY(waitSettled());
        QCOMPARE(storedRecords().size(), before);
        QCOMPARE(m_parts.scope->router()->rootStack()->rowCount(), 1);

        // The composition ends with its text committed; Enter then saves.
        QInputMethodEvent commit;
        // The event carries committed text and an empty preedit, which ends the composition: "wu"
        // goes and the committed word takes its place.
        commit.setCommitString(QStringLiteral("午饭"));
        QCoreApplication::sendEvent(remark, &commit);
        QTRY_VERIFY(!remark->property("inputMethodComposing").toBool());
        // The same key as before, now with no composition going on, so it saves. The two presses
        // differ in that state alone.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(storedRecords().size(), before + 1);
        QCOMPARE(storedRecords().constLast().remark, QStringLiteral("午饭"));
    }

    void enterWithoutAnAmountAsksTheZeroQuestion()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        click(QStringLiteral("cat-") + firstCategoryName());
        // Belongs to the open editor page, so it is read just while that page stays on the stack;
        // its last use comes before the save that closes the editor.
        QObject* model = editorModel();

        // Enter with no amount asks; Escape answers no and the editor is usable.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(shownOnScreen(item("zorvel-confirm-dialog")));
        QCOMPARE(titleOf("zorvel-confirm-title"), QStringLiteral("金额为 0"));
        QCOMPARE(titleOf("zorvel-confirm-message"), QStringLiteral("确定保存一笔 0.00 的账单吗？"));
        // No save has begun while the question waits. After "取消" the flag is checked again, as a
        // refused save must not leave the editor marked as saving.
        QVERIFY(!model->property("saving").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("zorvel-confirm-dialog")));
        QCOMPARE(m_parts.scope->router()->rootStack()->rowCount(), 1);
        // The focus comes back without a click, so typing can go on straight after the question.
        QTRY_VERIFY(item("amount")->hasActiveFocus());
        typeKeys({Qt::Key_5});
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("5"));
        // The 5 has to go again: with an amount in the field the next Enter would save 5.00
        // instead of asking.
        typeKeys({Qt::Key_Backspace});
        QTRY_COMPARE(item("amount")->property("text").toString(), QString());

        // "取消" answers no as well.
        QTest::keyClick(m_window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(shownOnScreen(item("zorvel-confirm-dialog")));
        click(QStringLiteral("zorvel-confirm-cancel"));
        QTRY_VERIFY(!shownOnScreen(item("zorvel-confirm-dialog")));
        QVERIFY(!model->property("saving").toBool());
        // Covers both refusals at once, the one by Escape and the one by the button.
        QCOMPARE(storedRecords().size(), before);

        // "确定" saves the record of 0.00 and closes the editor.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(shownOnScreen(item("zorvel-confirm-dialog")));
        click(QStringLiteral("zorvel-confirm-ok"));
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
        QTRY_COMPARE(storedRecords().size(), before + 1);
        QCOMPARE(storedRecords().constLast().type, 0);
        // The amount is stored as 0 and still makes a full record of the expense type, one more
        // than before.
        QCOMPARE(storedRecords().constLast().moneyMinor, qint64(0));
    }

    void aRemarkCutAtItsLimitKeepsWholeCharacters()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        typeKeys({Qt::Key_2});
        click(QStringLiteral("cat-") + firstCategoryName());
        QQuickItem* remark = item("remark");
        remark->forceActiveFocus();
        QTRY_VERIFY(remark->hasActiveFocus());
        // 199 letters, then an emoji of two UTF-16 units: the 200-unit limit
        // has room for its first half only, so the emoji is left out whole.
        const QString letters(199, QLatin1Char('a'));
        // Two commits, so the emoji arrives when the field already holds 199 units: 199 + 2 = 201
        // is over the limit of 200. Cutting at 200 would keep a lone surrogate, which is no valid
        // character.
        for (const QString& text : {letters, QString::fromUtf8("\xF0\x9F\x8D\x9C")}) {
            QInputMethodEvent typed;
            typed.setCommitString(text);
            QCoreApplication::sendEvent(remark, &typed);
        }
        QTRY_COMPARE(remark->property("text").toString(), letters);
        // The model has to hold the same text as the field, since the remark stored below is
        // compared with these letters as well.
        QCOMPARE(editorModel()->property("remark").toString(), letters);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(storedRecords().size(), before + 1);
        QCOMPARE(storedRecords().constLast().remark, letters);
    }

    // Follows one refusal through its three stages: shown at the field while typing, repeated as
    // the form's error on Enter, and gone once the remark is cleared. The case ends with the
    // editor still open; cleanup() closes it along with the application.
    void aRemarkWithAnOverrideShowsItsErrorAtTheFieldAndSavesNothing()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        typeKeys({Qt::Key_3});
        click(QStringLiteral("cat-") + firstCategoryName());
        QQuickItem* remark = item("remark");
        remark->forceActiveFocus();
        QTRY_VERIFY(remark->hasActiveFocus());
        QVERIFY(!shownOnScreen(item("editor-remark-error")));
        QInputMethodEvent typed;
        // U+202E turns the display order of what follows from right to left, so "gpj.exe" reads as
        // "exe.jpg" on screen while the stored characters stay as they are.
        typed.setCommitString(QStringLiteral("发票") + QChar(0x202E) + QStringLiteral("gpj.exe"));
        QCoreApplication::sendEvent(remark, &typed);
        QQuickItem* error = item("editor-remark-error");
        QTRY_VERIFY(shownOnScreen(error));
        QCOMPARE(error->property("text").toString(), QStringLiteral("备注包含不允许的控制字符或双向排版字符"));
        saveShot(QStringLiteral("record-editor-remark-error"));
        // The form is otherwise complete, with an amount of 3 and a category, so the remark is the
        // one thing that can stop this save.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(item("form-error")->property("text").toString(),
                     QStringLiteral("备注包含不允许的控制字符或双向排版字符"));
        QVERIFY(waitSettled());
        QCOMPARE(storedRecords().size(), before);
        // Clearing the remark clears the error.
        click(QStringLiteral("editor-remark-clear-btn"));
        QTRY_VERIFY(!shownOnScreen(error));
    }

    void chosenRemarkChipFillsTheRemarkAndReturnsToTheAmount()
    {
        // Frequent remarks switched on, and one stored remark for no category.
        const entry::DiyToolbarConfig config =
            entry::DiyToolbarConfig::defaults().setEnabled(entry::DiyToolbarAction::frequentRemarks, true);
        // REPLACE because the preference may already have a row under this key. Both rows are
        // written before the editor opens, so it loads with the remarks switched on.
        QVERIFY(execOnFile(QStringLiteral("INSERT OR REPLACE INTO zm_preference (key, value) VALUES (?1, ?2)"),
                           {QStringLiteral("record_diy_toolbar"), config.encode()}));
        QVERIFY(execOnFile(QStringLiteral("INSERT INTO remark (content, record_cat_id, used_times) VALUES (?1, -1, 4)"),
                           {QStringLiteral("地铁通勤")}));
        openEditor();
        click(QStringLiteral("desktop-toggle-remarks"));
        QQuickItem* panel = item("editor-frequent-remarks-panel");
        QTRY_VERIFY(shownOnScreen(panel));
        QQuickItem* chips = item("frequent_remark_chips");
        QTRY_VERIFY(chips && shownOnScreen(chips));
        QQuickItem* chip = nullptr;
        // The chips appear after the panel does, so the lookup is repeated until it finds one; the
        // assignment inside the check keeps that result for the click.
        QTRY_VERIFY((chip = chipWithText(QStringLiteral("地铁通勤"))) != nullptr);
        saveShot(QStringLiteral("record-editor-remarks"));
        // One click has three effects, checked in turn: the remark is filled, the panel closes and
        // the amount has the focus again.
        clickItem(chip);
        QTRY_COMPARE(item("remark")->property("text").toString(), QStringLiteral("地铁通勤"));
        QTRY_VERIFY(!shownOnScreen(item("editor-frequent-remarks-panel")));
        QTRY_VERIFY(item("amount")->hasActiveFocus());
        escapeAndDiscard();
    }

    void budgetHintBarShowsTheMonthsTotalBudget()
    {
        // Worked out from the current time, so the budget row falls into the period the editor
        // looks at on whatever day the test runs.
        const ledger::BillingPeriod period = ledger::BillingPeriod::containing(QDateTime::currentMSecsSinceEpoch(), 1);
        // 500000 minor units are a budget of 5000.00. The fixed id lets the DELETE at the end find
        // exactly this row.
        QVERIFY(execOnFile(QStringLiteral("INSERT INTO budget (id, budget_type, record_cat_id, amount_minor, book_id, "
                                          "section, sort, create_date) VALUES (9001, 0, -1, ?1, 1, ?2, 0, 0)"),
                           {QStringLiteral("500000"), ledger::budgetSectionFor(ledger::BudgetMode::monthly, period)}));
        openEditor();
        QQuickItem* bar = item("record_budget_hint_bar");
        QVERIFY(bar);
        QTRY_VERIFY(shownOnScreen(bar));
        // Just the start of the text is compared: expenses saved by other cases are in the same
        // database and may change the figures after it.
        QVERIFY(titleOf("record_budget_hint_text").startsWith(QStringLiteral("月总预算: ")));
        // Excluding the record from budgets takes the bar away.
        click(QStringLiteral("editor-exclude-budget-pill"));
        QTRY_VERIFY(!shownOnScreen(item("record_budget_hint_bar")));
        // Excluding the record from budgets counts as a change to the form, so closing goes
        // through the question.
        escapeAndDiscard();
        // The file outlives this case; with the row left in place, later cases would open the
        // editor with a budget bar.
        QVERIFY(execOnFile(QStringLiteral("DELETE FROM budget WHERE id = 9001")));
    }

    void currencyPillOpensThePickerAndSetsTheBillCurrency()
    {
        // A second currency besides the seeded one.
        QVERIFY(execOnFile(QStringLiteral("INSERT OR IGNORE INTO currency (code, name, symbol, type, rate_to_anchor, "
                                          "anchor_code, rate_refresh_time, enable) "
                                          "VALUES ('USD', '美元', '$', 0, '7.1', 'CNY', 0, 1)")));
        openEditor();
        QObject* model = editorModel();
        QVERIFY(model);
        // The currencies load after the page is shown. With fewer than two the search below might
        // find none that differs from the target.
        QTRY_VERIFY(model->property("currencies").toList().size() >= 2);
        click(QStringLiteral("editor-currency-pill"));
        QTRY_VERIFY(shownOnScreen(item("desktop-currency-picker-dialog")));
        QString other;
        // Takes the first currency other than the target, so the choice makes a visible difference
        // whichever currency the target is.
        for (const editor::EditorCurrency& c : model->property("currencies").value<QList<editor::EditorCurrency>>()) {
            const QString code = c.code;
            if (code != model->property("targetCurrency").toString()) {
                other = code;
                break;
            }
        }
        QVERIFY(!other.isEmpty());
        QTRY_VERIFY(shownOnScreen(item("currency-option-follow-account")));
        click(QStringLiteral("currency-option-") + other);
        QTRY_VERIFY(!shownOnScreen(item("desktop-currency-picker-dialog")));
        // The choice is checked in the model and then on the pill, whose text is the code itself.
        QTRY_COMPARE(model->property("sourceCurrency").toString(), other);
        QTRY_COMPARE(titleOf("editor-currency-pill"), other);
        // Following the account again clears it.
        click(QStringLiteral("editor-currency-pill"));
        QTRY_VERIFY(shownOnScreen(item("currency-option-follow-account")));
        click(QStringLiteral("currency-option-follow-account"));
        // An empty bill currency stands for following the account. The form is then back in its
        // first state, so the Escape below closes it without a question.
        QTRY_COMPARE(model->property("billCurrency").toString(), QString());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
    }

    void managersAndSheetsOpenAboveTheEditorAndEscapeReturns_data()
    {
        QTest::addColumn<QString>("button");
        // An empty location marks the dialog that is not a route of its own; the case takes
        // another branch for it and does not look at its frame size.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("templates") << QStringLiteral("editor-templates-btn") << QStringLiteral("/templates")
                                   << QSize(820, 720);
        QTest::newRow("categories") << QStringLiteral("cat-grid-manage") << QStringLiteral("/categories")
                                    << QSize(820, 720);
        QTest::newRow("preferences") << QStringLiteral("editor-diy-toolbar-btn")
                                     << QStringLiteral("/settings/diy-toolbar") << QSize(760, 700);
        QTest::newRow("accounts") << QStringLiteral("manage-assets-sheet-btn") << QStringLiteral("/assets/manage")
                                  << QSize(860, 740);
        QTest::newRow("smart prefill") << QStringLiteral("record_editor_smart_fill_button") << QString() << QSize();
    }

    void managersAndSheetsOpenAboveTheEditorAndEscapeReturns()
    {
        QFETCH(QString, button);
        QFETCH(QString, location);
        QFETCH(QSize, frame);
        fw::Router* router = m_parts.scope->router();
        openEditor();
        // This button sits inside the account picker, so the picker has to be opened before it can
        // be clicked.
        if (button == QStringLiteral("manage-assets-sheet-btn")) {
            click(QStringLiteral("asset"));
            // The transfer card has a picker of its own, closed.
            QTRY_VERIFY(shownOnScreen(findItem(m_window, QStringLiteral("desktop-account-picker-dialog"), true)));
        }
        click(button);
        if (location.isEmpty()) {
            // The smart fill dialog shows the panel under its title.
            QQuickItem* panel = nullptr;
            QTRY_VERIFY((panel = item("smart_quick_content")) && shownOnScreen(panel));
            QCOMPARE(item("smart_quick_dialog_title")->property("text").toString(), QStringLiteral("智能识账速填"));
            QVERIFY(waitSettled());
            // Closes the dialog alone; the checks after the branches make sure that the editor
            // below is still there.
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_VERIFY(!shownOnScreen(item("smart_quick_content")));
        } else {
            QTRY_COMPARE(router->location(), location);
            QQuickItem* layer = nullptr;
            QTRY_VERIFY((layer = item(QStringLiteral("route-layer-") + location)) && shownOnScreen(layer));
            // The editor underneath has a surface of the same name, so the search starts at the
            // manager's own layer; from the window it could find the editor's frame.
            QQuickItem* surface = findItem(layer, QStringLiteral("desktop-modal-dialog-surface"));
            QTRY_VERIFY(shownOnScreen(surface));
            QCOMPARE(surface->size().toSize(), frame);
            // The frame can be there before its content, so the page is awaited as well; the
            // picture would otherwise show an empty dialog.
            QTRY_VERIFY(layer->property("page").value<QQuickItem*>());
            saveShot(QStringLiteral("record-editor-opens-")
                     + QString(location).replace(QLatin1Char('/'), QLatin1Char('-')));
            // One Escape takes away just the upper route, and the location falls back to the
            // editor's.
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_COMPARE(router->location(), QStringLiteral("/record/new"));
        }
        // Back in the editor, which still takes keys.
        QCOMPARE(router->rootStack()->rowCount(), 1);
        // Common to both branches: the amount has the focus again and the next key lands in it.
        // The "6" also makes the form a changed one, as escapeAndDiscard() needs.
        QTRY_VERIFY(item("amount")->hasActiveFocus());
        typeKeys({Qt::Key_6});
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("6"));
        escapeAndDiscard();
    }

    // The account picker of the editor shows each account's balance in its
    // currency (it read 0.00 for every account), at both window sizes.
    void accountPickerShowsEachBalanceInItsCurrency_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void accountPickerShowsEachBalanceInItsCurrency()
    {
        QFETCH(QSize, window);
        // Both rows write to the same file, so the width in the name gives each its own account:
        // "零钱1280" and "零钱600".
        const QString name = QStringLiteral("零钱%1").arg(window.width());
        DatabasePtr database = screens::awaitTask(m_parts.scope->container()->read(databaseProvider));
        // The returned id names the account's row in the picker, so the check finds this account
        // among those left by other cases. 47500 minor units are the 475.00 expected below.
        const qint64 pocket = screens::awaitTask(database->write([name](db::Connection& c) {
            test::LedgerBuilder b(c);
            return b.account(name, 47500);
        }));
        if (window.width() != 1280) {
            m_window->resize(window);
            QTRY_COMPARE(m_window->contentItem()->width(), qreal(window.width()));
        }
        openEditor();
        click(QStringLiteral("asset"));
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (row = item(QStringLiteral("picker-account-row-%1").arg(pocket))) && shownOnScreen(row), 10000);
        QCOMPARE(row->property("subtitle").toString(), QStringLiteral("CNY · 475.00"));
        saveShot(QStringLiteral("record-editor-account-picker-%1x%2").arg(window.width()).arg(window.height()));
        // The first Escape closes the picker and the second the editor, which goes without a
        // question because no account was chosen.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(findItem(m_window, QStringLiteral("desktop-account-picker-dialog"), true)));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
    }

    // While amounts are hidden (the hide-amounts setting) the editor's
    // account picker shows "***" for the balance; shown again, the amount.
    void accountPickerMasksBalancesWhileAmountsAreHidden()
    {
        DatabasePtr database = screens::awaitTask(m_parts.scope->container()->read(databaseProvider));
        const qint64 pocket = screens::awaitTask(database->write([](db::Connection& c) {
            test::LedgerBuilder b(c);
            return b.account(QStringLiteral("零钱隐藏"), 47500);
        }));
        // Hidden first and shown second: the second round proves that the mask goes away again,
        // and it leaves the stored setting at shown for the cases that follow.
        for (const bool hide : {true, false}) {
            settings::SettingsService settings(database);
            // Read afresh in each round, because the first round has changed the stored settings
            // and the change is made from these to a copy that differs in one field.
            const settings::AppSettings before = screens::awaitTask(settings.getSettings());
            settings::AppSettingsChanges changes;
            changes.hideAssetMoney = hide;
            screens::awaitTask(settings.changeSettings(QStringLiteral("editor-hide-amounts-%1").arg(hide), before,
                                                       before.copyWith(changes)));
            // Opened after the setting is stored and closed at the end of the round, so each round
            // sees a newly opened editor.
            openEditor();
            click(QStringLiteral("asset"));
            QQuickItem* row = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (row = item(QStringLiteral("picker-account-row-%1").arg(pocket))) && shownOnScreen(row), 10000);
            QCOMPARE(row->property("subtitle").toString(),
                     hide ? QStringLiteral("CNY · ***") : QStringLiteral("CNY · 475.00"));
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_VERIFY(!shownOnScreen(findItem(m_window, QStringLiteral("desktop-account-picker-dialog"), true)));
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
        }
    }

    void narrowWindowStillCentresTheEditorOnTheDesktop()
    {
        // Every desktop window uses centred modals, a narrow one too.
        m_window->resize(600, 900);
        QTRY_COMPARE(m_window->contentItem()->width(), 600.0);
        openEditor();
        QQuickItem* frame = item("desktop-modal-dialog-surface");
        QTRY_VERIFY(shownOnScreen(frame));
        // 48 less than the window's 600, the same difference as between the frame's height of 752
        // and the 800 of the larger window.
        QCOMPARE(frame->width(), 552.0);
        saveShot(QStringLiteral("record-editor-narrow"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
    }

    void narrowLayoutSwitchesTheBottomPanelWithTheFocus()
    {
        ui::UiScope* kit = ui::UiScope::ofEngine(m_engine);
        QVERIFY(kit);
        m_window->resize(600, 900);
        QTRY_COMPARE(m_window->contentItem()->width(), 600.0);
        // Width alone is not enough, as a narrow desktop window still gets the centred dialog. The
        // override switches the desktop layout off, and it does so before the page is pushed.
        kit->adaptive()->setDesktopOverride(false);
        m_parts.scope->router()->push(QStringLiteral("/record/new"));
        QTRY_VERIFY(shownOnScreen(item("record-editor-page")));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("editor-category-grid")), 10000);
        // A full page with the keypad in the bottom panel and no desktop bar.
        QVERIFY(!shownOnScreen(item("desktop-modal-dialog-surface")));
        // The page fills all 600 of the window, where the dialog takes 552.
        QCOMPARE(item("record-editor-page")->width(), 600.0);
        QQuickItem* keypad = item("record-custom-keypad");
        QTRY_VERIFY(keypad && shownOnScreen(keypad));
        QVERIFY(!shownOnScreen(item("desktop-editor-action-bar")));
        // Typed by clicking the keypad on screen rather than with a key event, which shows that
        // its keys reach the amount.
        click(QStringLiteral("keypad-8"));
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("8"));

        // The remark's focus gives the panel to the system keyboard; back to
        // the keypad brings it again with the amount focused.
        QObject* model = editorModel();
        item("remark")->forceActiveFocus();
        // Of the panel modes, 2 belongs to the system keyboard and 0 to the keypad, as the items
        // shown and hidden next to each check confirm.
        QTRY_COMPARE(model->property("bottomPanelMode").toInt(), 2);
        QTRY_VERIFY(!shownOnScreen(item("record-custom-keypad")));
        // Calls the page's own function by name, so the case does not depend on a button that may
        // be out of sight in this layout.
        QMetaObject::invokeMethod(item("record-editor-page"), "activateCustomKeypad");
        QTRY_COMPARE(model->property("bottomPanelMode").toInt(), 0);
        QTRY_VERIFY(item("amount")->hasActiveFocus());
        QTRY_VERIFY(shownOnScreen(item("record-custom-keypad")));

        // The remarks toggle swaps the keypad for the remarks panel and back.
        QMetaObject::invokeMethod(item("record-editor-page"), "toggleFrequentRemarksPanel");
        QTRY_VERIFY(shownOnScreen(item("editor-frequent-remarks-panel")));
        QVERIFY(!shownOnScreen(item("record-custom-keypad")));
        click(QStringLiteral("editor-remarks-back-keypad-btn"));
        QTRY_VERIFY(shownOnScreen(item("record-custom-keypad")));
        QCOMPARE(model->property("bottomPanelMode").toInt(), 0);
        // An invalid QVariant removes the override, whereas false would keep the desktop layout
        // switched off.
        kit->adaptive()->setDesktopOverride(QVariant());
    }

private:
    // Null while no editor page exists. The model is reached through the page's property, so the
    // cases read it by property name.
    QObject* editorModel() const
    {
        QObject* page = item("record-editor-page");
        return page ? page->property("editorModel").value<QObject*>() : nullptr;
    }

    // Returns null until the chip is there, so callers can poll it. The chips container may have
    // children that are no chips, hence the check of the object name before the text is compared.
    QQuickItem* chipWithText(const QString& text) const
    {
        QQuickItem* chips = item("frequent_remark_chips");
        if (!chips)
            return nullptr;
        for (QQuickItem* child : chips->childItems()) {
            if (child->objectName().startsWith(QStringLiteral("remark_chip_"))
                && child->property("modelData").value<editor::RemarkChip>().content == text)
                return child;
        }
        return nullptr;
    }

    QQuickItem* item(const char* name) const { return findItem(m_window, QString::fromUtf8(name)); }
    QQuickItem* item(const QString& name) const { return findItem(m_window, name); }

    // A missing item gives an empty string instead of a crash, so a comparison with the expected
    // text simply fails.
    QString titleOf(const char* name) const
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }

    // Escape on a changed form, then "放弃" in the question it asks.
    void escapeAndDiscard()
    {
        // Needs a form that has been changed: an untouched one closes on Escape and the wait for
        // the question would time out.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(shownOnScreen(item("zorvel-confirm-ok")));
        click(QStringLiteral("zorvel-confirm-ok"));
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
    }

    // Each wait builds on the one before: the route, then the page, then the grid, then the focus.
    // Typed keys go to whatever has the focus, so a case may start typing once this has returned.
    // The grid gets ten seconds, more than the default of five.
    void openEditor()
    {
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/record/new"));
        QTRY_VERIFY(shownOnScreen(item("record-editor-page")));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("editor-category-grid")), 10000);
        QTRY_VERIFY(item("amount")->hasActiveFocus());
    }

    // A parent id of -1 marks a top-level category. Subcategories are passed over because their
    // tiles appear after their parent is chosen, so they could not be clicked right away. Empty
    // when no editor is open.
    QString firstCategoryName() const
    {
        QObject* page = item("record-editor-page");
        auto* model = page ? page->property("editorModel").value<QObject*>() : nullptr;
        if (!model)
            return {};
        for (const editor::EditorCategory& c : model->property("categories").value<QList<editor::EditorCategory>>()) {
            if (c.parentCatId == -1)
                return c.name;
        }
        return {};
    }

    void typeKeys(std::initializer_list<Qt::Key> keys)
    {
        for (Qt::Key k : keys)
            QTest::keyClick(m_window, k);
    }

    // Waits for the item to be on screen, but it has to exist already; an unknown name fails at
    // once with that name in the message. A failed check in a helper returns from the helper
    // alone, and the case goes on with its next statement, marked as failed.
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTRY_VERIFY(shownOnScreen(target));
        clickItem(target);
    }

    // Without a folder it returns before waiting for anything, so a case must not count on it to
    // let the application settle.
    void saveShot(const QString& name)
    {
        if (m_shots.isEmpty())
            return;
        // Transitions have to end before the window is grabbed, or the picture would catch them
        // half way.
        QVERIFY(waitSettled());
        QDir().mkpath(m_shots);
        m_window->grabWindow().save(QDir(m_shots).filePath(name + QStringLiteral(".png")));
    }

    QObject* m_owner = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    // Waits until the application says it is settled (screens::waitSettled).
    bool waitSettled(int timeoutMs = 30000)
    {
        // Asks the scope of the running application, so it can be used between init() and
        // cleanup().
        return screens::waitSettled(m_window, m_parts.scope->settledness(), timeoutMs);
    }
    // Clicks `target` once at its centre when the application is settled.
    void clickItem(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(target);
        // The settle check is passed along as a function, so the helper can call it itself when it
        // needs to, before it clicks.
        test::clickWhenSteady(m_window, target, button, [this] { return waitSettled(); });
    }

    // Its scope leads to the router, the provider container and the settledness used throughout
    // the cases, all of them belonging to the current application.
    AppParts m_parts;
    QQuickWindow* m_window = nullptr;
    QString m_shots;
};

// Supplies the program's main(). The .moc file has to be included after the class because a
// Q_OBJECT class defined in a .cpp file has its meta-object code compiled in here.
ZM_SCREEN_TEST_MAIN(RecordEditorScreenTest)
#include "record_editor_screen_test.moc"
