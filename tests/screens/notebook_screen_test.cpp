// Notes and wishes on screen: a note written, moved to the trash from its
// card, restored and emptied from the trash; the search with its clear
// button; a wish written with an amount, an icon from the picker and a date
// from the date picker, realized, reopened and deleted; the hub's tabs and
// trash entry; the narrow window with its floating buttons; new workspace
// arguments moving to the wishes tab with the same bodies. Every write is
// checked in the database.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/command/tool_commands.h"
#include "data/db/connection.h"
#include "data/notebook/note_service.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "features/framework/shell_messages.h"
#include "main.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

class NotebookScreenTest : public screens::ScreenTest {
    Q_OBJECT

private:
    void openHub(const QString& location)
    {
        m_parts.scope->router()->push(location);
        QTRY_VERIFY_WITH_TIMEOUT(item("notes_wishes_hub_page"), 10000);
        QVERIFY(waitSettled());
    }
    qint64 noteId() { return scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM note")); }
    QString wishId()
    {
        return run(database()->read([](db::Connection& c) {
            const auto rows = c.select(QStringLiteral("SELECT id FROM wish LIMIT 1"));
            return rows.empty() ? QString() : rows.front().textValue(u"id").value_or(QString());
        }));
    }
    QByteArray named(const char* prefix, const QString& id) { return (QLatin1String(prefix) + id).toUtf8(); }

    // Writes a note through the editor from the current hub.
    void writeNote(const QString& title, const QString& body, const QString& shot)
    {
        click("add_note_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("note_content_input"), 10000);
        typeInto("note_title_input", title);
        typeInto("note_content_input", body);
        saveShot(shot);
        click("save_note_button");
        QTRY_VERIFY2_WITH_TIMEOUT(!item("note_content_input"), qPrintable(textOf("note_editor_error")), 10000);
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([](test::LedgerBuilder&) {});
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // A note written, searched, trashed from its card, restored, trashed
    // again and the trash emptied after its question.
    void notesTrashAndSearch()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        openHub(QStringLiteral("/notes"));
        QTRY_VERIFY(item("notes_empty_state"));
        QCOMPARE(textOf("open_note_trash_button"), QStringLiteral("回收站"));
        saveShot(QStringLiteral("notes-hub-empty-1280x800"));

        click("add_note_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("note_content_input"), 10000);
        saveShot(QStringLiteral("note-editor-1280x800"));
        // An empty body is refused inside the editor, which stays open.
        click("save_note_button");
        QTRY_COMPARE(textOf("note_editor_error"), QStringLiteral("请输入便签内容"));
        typeInto("note_title_input", QStringLiteral("买菜"));
        typeInto("note_content_input", QStringLiteral("西红柿 鸡蛋"));
        click("save_note_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("note_content_input"), 10000);
        const qint64 id = noteId();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM note WHERE title = '买菜' AND trash_time = 0")), 1);
        const QByteArray card = "note_card_" + QByteArray::number(id);
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 10000);
        const qint64 updated = scalar(QStringLiteral("SELECT update_time FROM note"));
        saveShot(QStringLiteral("notes-hub-1280x800"));

        // The search keeps the spaces, finds nothing for another word and
        // the clear button brings the note back.
        typeInto("note_search_input", QStringLiteral("zzz"));
        QTRY_VERIFY(item("notes_search_empty_state"));
        click("clear_note_search_button");
        QTRY_VERIFY(item(card.constData()));
        QCOMPARE(textOf("note_search_input"), QString());

        click(("trash_note_" + QByteArray::number(id)).constData());
        QTRY_VERIFY(!item(card.constData()));
        QTRY_COMPARE(textOf("open_note_trash_button"), QStringLiteral("回收站 (1)"));
        QVERIFY(scalar(QStringLiteral("SELECT trash_time FROM note")) > 0);

        click("open_note_trash_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("note_trash_page"), 10000);
        QTRY_VERIFY(item(("trash_note_card_" + QByteArray::number(id)).constData()));
        saveShot(QStringLiteral("note-trash-1280x800"));
        click(("restore_note_" + QByteArray::number(id)).constData());
        QTRY_VERIFY(item("note_trash_empty_state"));
        QVERIFY(!item("empty_note_trash_button")->isEnabled());
        QCOMPARE(scalar(QStringLiteral("SELECT trash_time FROM note")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT update_time FROM note")), updated);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("note_trash_page"));
        QTRY_VERIFY(item(card.constData()));

        // Trash and empty: cancelling the question changes nothing.
        click(("trash_note_" + QByteArray::number(id)).constData());
        QTRY_COMPARE(textOf("open_note_trash_button"), QStringLiteral("回收站 (1)"));
        click("open_note_trash_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("note_trash_page"), 10000);
        click("empty_note_trash_button");
        QTRY_COMPARE(textOf("zorvel-confirm-message"), QStringLiteral("回收站内的 1 条便签将被永久删除，无法恢复。"));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
        QVERIFY(waitSettled());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM note")), 1);
        click("empty_note_trash_button");
        confirmAsk();
        QTRY_VERIFY(item("note_trash_empty_state"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM note")), 0);
        click("zorvel-modal-app-bar-close");
        QTRY_VERIFY(!item("note_trash_page"));
        QTRY_COMPARE(textOf("open_note_trash_button"), QStringLiteral("回收站"));
    }

    // A wish with an amount, an icon and a target date, realized (the
    // banner follows), reopened and deleted after its question.
    void wishesEditRealizeAndDelete()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        openHub(QStringLiteral("/wishes"));
        QTRY_VERIFY(item("wish_unrealized_empty"));
        QVERIFY(!item("open_note_trash_button"));
        QCOMPARE(textOf("add_wish_fab"), QStringLiteral("新建心愿"));
        QCOMPARE(textOf("wish_summary_unrealized_count"), QStringLiteral("待实现（0 项）"));
        QCOMPARE(textOf("wish_summary_realized_total"), QStringLiteral("¥0.00"));
        saveShot(QStringLiteral("wishes-hub-empty-1280x800"));

        click("add_wish_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("wish_content_input"), 10000);
        typeInto("wish_content_input", QStringLiteral("降噪耳机"));
        typeInto("wish_amount_input", QStringLiteral("1299.5"));
        click("wish_icon_picker_trigger");
        QTRY_VERIFY_WITH_TIMEOUT(item("wish_icon_chip_travel"), 5000);
        saveShot(QStringLiteral("wish-icon-picker-1280x800"));
        click("wish_icon_chip_travel");
        QTRY_VERIFY(!item("wish_icon_chip_travel"));
        QCOMPARE(textOf("wish_icon_label"), QStringLiteral("旅行"));
        // The icon's name starts beside the icon (12 after its 36 and its
        // margin), not in the middle of the tile.
        {
            QQuickItem* tile = item("wish_icon_picker_trigger");
            QQuickItem* label = item("wish_icon_label");
            QVERIFY(tile && label);
            const qreal spare = label->width() - label->property("contentWidth").toReal();
            const int align = label->property("horizontalAlignment").toInt();
            const qreal drawnLeft = label->mapToItem(tile, QPointF(0, 0)).x()
                + (align == Qt::AlignHCenter     ? spare / 2
                       : align == Qt::AlignRight ? spare
                                                 : 0);
            QVERIFY2(drawnLeft <= 12 + 36 + 12 + 1, qPrintable(QString::number(drawnLeft)));
        }
        click("wish_pick_target_date");
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        click("dt-confirm-btn");
        QTRY_VERIFY(!item("dt-confirm-btn"));
        QTRY_VERIFY(item("wish_clear_target_date"));
        saveShot(QStringLiteral("wish-editor-1280x800"));
        click("save_wish_button");
        QTRY_VERIFY2_WITH_TIMEOUT(!item("wish_content_input"), qPrintable(textOf("wish_editor_error")), 10000);
        const QString id = wishId();
        QCOMPARE(scalar(QStringLiteral("SELECT value_minor FROM wish")), 129950);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM wish WHERE icon = 'travel' AND target_date > 0")), 1);
        QTRY_COMPARE(textOf(named("wish_deadline_", id).constData()), QStringLiteral("今天到期"));
        QCOMPARE(textOf("wish_summary_unrealized_total"), QStringLiteral("¥1299.50"));
        saveShot(QStringLiteral("wishes-hub-1280x800"));

        click(named("realize_wish_", id).constData());
        QTRY_COMPARE(textOf("wish_summary_realized_count"), QStringLiteral("已实现（1 项）"));
        QCOMPARE(scalar(QStringLiteral("SELECT is_realized FROM wish")), 1);
        click("wish_tab_realized");
        QTRY_VERIFY(item(named("reopen_wish_", id).constData()));
        QVERIFY(!item(named("wish_deadline_", id).constData()));
        click(named("reopen_wish_", id).constData());
        QTRY_VERIFY(item("wish_realized_empty"));
        QCOMPARE(scalar(QStringLiteral("SELECT is_realized FROM wish")), 0);

        click("wish_tab_unrealized");
        QTRY_VERIFY(item(named("delete_wish_", id).constData()));
        click(named("delete_wish_", id).constData());
        QTRY_COMPARE(textOf("zorvel-confirm-message"), QStringLiteral("删除「降噪耳机」后不可恢复。"));
        confirmAsk();
        QTRY_VERIFY(item("wish_unrealized_empty"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM wish")), 0);
    }

    // The amount field starts empty under its placeholder, so typing after
    // a click gives what was typed; it keeps only an amount (two decimals,
    // no second point, no sign); a save without one asks for it.
    void theWishAmountFieldStartsEmptyAndKeepsOnlyAnAmount_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theWishAmountFieldStartsEmptyAndKeepsOnlyAnAmount()
    {
        QFETCH(QSize, size);
        QVERIFY(start(size.width(), size.height()));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/wishes/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("wish_amount_input"), 10000);
        QCOMPARE(textOf("wish_amount_input"), QString());
        QCOMPARE(item("wish_amount_input")->property("placeholderText").toString(), QStringLiteral("0.00"));
        typeInto("wish_content_input", QStringLiteral("海岛旅行"));
        click("save_wish_button");
        QTRY_COMPARE(textOf("wish_editor_error"), QStringLiteral("请输入目标金额"));

        typeInto("wish_amount_input", QStringLiteral("1299.555"));
        QCOMPARE(textOf("wish_amount_input"), QStringLiteral("1299.55"));
        typeKeys(QStringLiteral("\b-.9"));
        QCOMPARE(textOf("wish_amount_input"), QStringLiteral("1299.59"));
        saveShot(QStringLiteral("wish-editor-amount-%1x%2").arg(size.width()).arg(size.height()));
        click("save_wish_button");
        QTRY_VERIFY2_WITH_TIMEOUT(!item("wish_amount_input"), qPrintable(textOf("wish_editor_error")), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT value_minor FROM wish")), 129959);
    }

    // The tab follows the route's argument, clamped; switching tabs swaps
    // the app-bar actions.
    void hubTabsFollowTheRoute()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        fw::Router* router = m_parts.scope->router();
        const std::pair<const char*, bool> routes[] = {
            {"/notes", false},      {"/notes?tab=1", true},   {"/notes?tab=x", false},
            {"/notes?tab=7", true}, {"/notes?tab=-2", false}, {"/wishes", true},
        };
        for (const auto& [location, wishes] : routes) {
            openHub(QString::fromLatin1(location));
            QTRY_COMPARE(item("notes_wishes_hub_page")->property("currentTab").toInt(), wishes ? 1 : 0);
            QCOMPARE(item("add_note_fab") != nullptr, !wishes);
            QCOMPARE(item("open_note_trash_button") != nullptr, !wishes);
            router->pop();
            QTRY_VERIFY_WITH_TIMEOUT(!item("notes_wishes_hub_page"), 10000);
        }
        openHub(QStringLiteral("/notes"));
        click("notes_hub_tab_wishes");
        QTRY_VERIFY(item("add_wish_fab"));
        QVERIFY(!item("open_note_trash_button"));
        click("notes_hub_tab_notes");
        QTRY_VERIFY(item("open_note_trash_button"));
    }

    // New workspace arguments move the embedded hub to the wishes tab with
    // the same two bodies.
    void newArgumentsKeepTheBodies()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        fw::Router* router = m_parts.scope->router();
        router->go(QStringLiteral("/workspace?target=%2Fnotes"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("notes_body_view")), 10000);
        QQuickItem* notes = item("notes_body_view");
        QQuickItem* wishes = item("wishes_body_view");
        QVERIFY(notes && wishes);
        router->go(QStringLiteral("/workspace?target=%2Fwishes"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("wishes_body_view")), 10000);
        QCOMPARE(item("notes_body_view"), notes);
        QCOMPARE(item("wishes_body_view"), wishes);
    }

    // A desktop window under 480 wide: the trash entry is an icon button
    // whose badge shows the count and hides at 0.
    void narrowDesktopTrashEntryCarriesABadge()
    {
        QVERIFY(start(460, 800));
        waitForStartupPass();
        run(database()->write([](db::Connection& c) {
            for (int i = 0; i < 3; ++i) {
                const QString id =
                    runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("n%1").arg(i),
                                 notebook::NoteService::createNoteCommand(QStringLiteral("便签"), std::nullopt));
                runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("t%1").arg(i),
                             notebook::NoteService::moveToTrashCommand(resultAsId(id)));
            }
            return 3;
        }));
        openHub(QStringLiteral("/notes"));
        QTRY_VERIFY(item("note_trash_badge"));
        QCOMPARE(item("open_note_trash_button")->property("tip").toString(), QStringLiteral("回收站 (3)"));
        click("open_note_trash_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("note_trash_page"), 10000);
        click("empty_note_trash_button");
        QTRY_COMPARE(textOf("zorvel-confirm-message"), QStringLiteral("回收站内的 3 条便签将被永久删除，无法恢复。"));
        confirmAsk();
        QTRY_VERIFY(item("note_trash_empty_state"));
        QTRY_COMPARE(m_parts.root->messages()->text(), QStringLiteral("已清空回收站（共删除 3 条）"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        if (item("note_trash_page"))
            click("zorvel-app-bar-back");
        QTRY_VERIFY(!item("note_trash_page"));
        QTRY_VERIFY(!item("note_trash_badge"));
        QCOMPARE(item("open_note_trash_button")->property("tip").toString(), QStringLiteral("回收站"));
    }

    // At 600 x 900 outside the desktop layout: floating add buttons, the
    // editor as a pushed page with its icon and date pickers, the trash entry
    // as a soft button.
    void narrowWindowUsesFloatingButtons()
    {
        QVERIFY(start(600, 900));
        waitForStartupPass();
        m_parts.adaptive->setDesktopOverride(false);
        openHub(QStringLiteral("/notes"));
        QTRY_VERIFY(shownOnScreen(item("add_note_fab")));
        saveShot(QStringLiteral("notes-hub-empty-600x900"));
        writeNote(QStringLiteral("清单"), QStringLiteral("牛奶"), QStringLiteral("note-editor-600x900"));
        QTRY_VERIFY(item(("note_card_" + QByteArray::number(noteId())).constData()));
        saveShot(QStringLiteral("notes-hub-600x900"));
        // The trash as a pushed page with its back arrow.
        click(("trash_note_" + QByteArray::number(noteId())).constData());
        QTRY_COMPARE(textOf("open_note_trash_button"), QStringLiteral("回收站 (1)"));
        click("open_note_trash_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("note_trash_page"), 10000);
        saveShot(QStringLiteral("note-trash-600x900"));
        click("zorvel-app-bar-back");
        QTRY_VERIFY(!item("note_trash_page"));
        click("notes_hub_tab_wishes");
        QTRY_COMPARE(textOf("add_wish_fab"), QStringLiteral("新建心愿"));
        QTRY_VERIFY(item("wish_unrealized_empty"));
        saveShot(QStringLiteral("wishes-hub-empty-600x900"));
        click("add_wish_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("wish_content_input"), 10000);
        saveShot(QStringLiteral("wish-editor-600x900"));
        typeInto("wish_content_input", QStringLiteral("海岛旅行"));
        // The icon and date pickers over the pushed editor.
        click("wish_icon_picker_trigger");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("wish_icon_chip_travel")), 5000);
        saveShot(QStringLiteral("wish-icon-picker-600x900"));
        click("wish_icon_chip_travel");
        QTRY_VERIFY(!item("wish_icon_chip_travel"));
        QCOMPARE(textOf("wish_icon_label"), QStringLiteral("旅行"));
        click("wish_pick_target_date");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("dt-confirm-btn")), 5000);
        saveShot(QStringLiteral("wish-date-picker-600x900"));
        click("dt-confirm-btn");
        QTRY_VERIFY(!item("dt-confirm-btn"));
        QTRY_VERIFY(item("wish_clear_target_date"));
        typeInto("wish_amount_input", QStringLiteral("8000"));
        click("save_wish_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("wish_content_input"), 10000);
        QTRY_VERIFY(item(named("wish_card_", wishId()).constData()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM wish WHERE content = '海岛旅行' AND icon = 'travel' "
                                       "AND target_date > 0")),
                 1);
        saveShot(QStringLiteral("wishes-hub-600x900"));
        m_parts.adaptive->setDesktopOverride(QVariant());
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(NotebookScreenTest)
#include "notebook_screen_test.moc"
