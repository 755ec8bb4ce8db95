// The auto-bill page at 1280 x 800 and 600 x 900 (the narrow layout with the
// desktop override off): the tab each route opens on and the drafts label,
// the drafts inbox with its cards and writes ("确认", "忽略", "批量确认全部",
// "清空全部" behind its question), the empty state, and the confirm panel
// opened from a card: an account picked, the learn box ticked, the record
// booked with its rule. Every write read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/recognition/ocr_service.h"
#include "embedding/channels.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_scope.h"
#include "data/automation/app_widget_bridge.h"
#include "features/capture/auto_bill_page_notifier.h"
#include "data/db/preferences.h"
#include "domain/settings/app_lock_rules.h"
#include "features/backup/backup_public.h"
#include "features/security/app_lock_providers.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/framework/router.h"
#include "features/framework/shell_messages.h"

#include "features/quick_entry/edited_candidate.h"
#include "features/capture/pending_automation_inputs.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QtTest>

using namespace zm;

namespace {

// Drives the whole application in a window: items are found by name, clicked or typed into, and
// the outcome is read from both the screen and the database. The helpers at the top start the app,
// add drafts, open and close the page and lock the session. The methods ending in At hold one
// scenario each, and the slots near the end run them at the two window sizes. The ledger is seeded
// before the start, a page is opened before its items are asked for, and cleanup closes the app
// before it frees the host channel that the app may use.
class AutoBillScreenTest : public screens::ScreenTest {
    Q_OBJECT

    QString suffix() const { return QStringLiteral("-%1x%2").arg(m_window->width()).arg(m_window->height()); }
    // Returns the text the shell shows now, whichever action caused it. A test that waits for just
    // a non-empty message must therefore call clearAll first, or an older message would satisfy
    // the wait.
    QString lastMessage() { return m_parts.root->messages()->text(); }
    // The id is looked up by name rather than assumed. It needs a ledger seeded with this account,
    // which startAt and the two app lock tests do before starting.
    qint64 account() { return scalar(QStringLiteral("SELECT id FROM asset WHERE name = '招商银行'")); }
    // Drafts and learned rules are rows of the same auto_map table. Drafts carry the fixed key
    // KEY_DRAFT, a rule carries its own keyword, so the filter on the key is what keeps rules out
    // of this count.
    qint64 draftsLeft() { return scalar(QStringLiteral("SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'")); }
    qint64 records() { return scalar(QStringLiteral("SELECT count(*) FROM record")); }

    // Seeds the database first and starts the app on it afterwards. Below 1000 wide the desktop
    // override is turned off to get the narrow layout, so 600 x 900 takes this branch and 1280 x
    // 800 does not. A QVERIFY that fails here returns from this helper only; the caller goes on.
    void startAt(int width, int height)
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("招商银行"), 100000); });
        QVERIFY(start(width, height));
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
    }
    // Pending drafts made by the capture service, newest last.
    QList<qint64> addDrafts(const QList<std::pair<const char*, qint64>>& drafts)
    {
        QList<qint64> ids;
        // Taken from the running app's own container, so an open page learns of a draft saved
        // here. The draft-open test depends on that: it adds a draft while the page is showing.
        const capture::AutoBillServicePtr service =
            run(m_parts.scope->container()->read(capture::autoBillServiceProvider));
        for (const auto& [remark, minor] : drafts) {
            auto_bill::AutoBillDraft d;
            d.money = Money::minor(minor);
            d.date = QDateTime::currentMSecsSinceEpoch();
            d.app = QStringLiteral("com.tencent.mm");
            d.remark = QStringList{QString::fromUtf8(remark)};
            // The counter gives each save an id of its own across calls: three drafts use seed-1
            // to seed-3 and the next call begins at seed-4. The returned ids keep the order of the
            // argument, so ids[0] is the first draft listed.
            ids << run(service->drafts().saveDraft(QStringLiteral("seed-%1").arg(++m_seeds), d));
        }
        // On failure QVERIFY executes a bare return, which does not compile in a function that
        // returns a value. The lambda gives it a void function to leave; the failure is recorded
        // and the ids are still returned.
        [&] { QVERIFY(waitSettled()); }();
        return ids;
    }
    void openPage(const QString& location)
    {
        m_parts.scope->router()->push(location);
        // The page item may appear some time after the push, so it is polled for. Only when it
        // exists does waiting for the window to settle say anything about this page.
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_page"), 10000);
        QVERIFY(waitSettled());
    }
    // Undoes one openPage. Tests that open several locations in turn call it between them, so the
    // next lookup of auto_bill_page cannot find the page of the previous location.
    void closePage()
    {
        m_parts.scope->router()->pop();
        QVERIFY(waitSettled());
    }
    // Tab 1 is the drafts inbox and tab 2 the rules; 0 is the one that /automation/ocr opens. The
    // item is used without a null check, so the page must be open.
    int shownTab() { return item("auto_bill_tabs")->property("value").toInt(); }
    // Finds the notifier among the descendants of the page object. The result is null while no
    // page is shown, and the pointer is good only as long as that page lives, so it is fetched
    // again after a page has been closed and another opened.
    capture::AutoBillPageNotifier* pageVm()
    {
        QQuickItem* page = item("auto_bill_page");
        return page ? page->findChild<capture::AutoBillPageNotifier*>() : nullptr;
    }
    // The submit button stands for the whole panel: it is found only while the panel is open.
    bool confirmShown() { return item("confirm_draft_submit_button") != nullptr; }
    // A plain page pushed outside the route table as a dialog: the location
    // stays, the page beneath stays visible, its layer is no longer on top.
    QCoro::Task<QVariant> pushDialogAbove()
    {
        // The page is pushed by its QML address and not by a route, which is why the router's
        // location does not change. Callers keep the returned task in a block and pop the page
        // before the block ends.
        QCoro::Task<QVariant> pushed = m_parts.scope->router()->pushPageForResult(
            QUrl(QStringLiteral("qrc:/Zorvelmoor/PlaceholderPage.qml")), QVariantMap(), QSize(480, 400), true);
        // Wrapped for the same reason as in addDrafts: this function returns a value, which the
        // bare return inside QVERIFY does not allow.
        [&] { QVERIFY(waitSettled()); }();
        return pushed;
    }
    QString draftsLabel() { return textOf("auto_bill_tab_drafts"); }

    // ---- the widget snapshot and the app lock ----
    security::AppLockSessionController* session() { return security::appLockSession(m_parts.scope->container()); }
    // Counts the pushes recorded so far, including those made during startup. Tests therefore
    // compare two readings, as in before and before + 1, and never an absolute number.
    size_t widgetPushes()
    {
        const auto bridge = run(m_parts.scope->container()->read(appWidgetBridgeProvider));
        // The cast is to a reference, so a bridge of another type throws std::bad_cast instead of
        // giving a null pointer to read from.
        return dynamic_cast<automation::InMemoryAppWidgetBridge&>(*bridge).pushedPayloads().size();
    }
    // Reads the last recorded payload, so at least one push must have happened. Callers check
    // widgetPushes first.
    automation::WidgetSnapshotPayload lastPush()
    {
        const auto bridge = run(m_parts.scope->container()->read(appWidgetBridgeProvider));
        return dynamic_cast<automation::InMemoryAppWidgetBridge&>(*bridge).pushedPayloads().back();
    }
    // A push as every screen asks for one after its write.
    void pushWidgets()
    {
        // While the app is locked this request is held back, so the call may return without the
        // bridge having received anything. The wait after it lets queued work finish before a test
        // reads the count.
        runVoid(capture::syncDesktopWidgetsBestEffort(m_parts.scope->container()));
        QVERIFY(waitSettled());
    }
    void lock()
    {
        // The lock state is checked after the event loop has settled, so listeners that react to
        // the lock have run by the time a test goes on.
        session()->lockNow();
        QVERIFY(waitSettled());
        QVERIFY(session()->state().isLocked);
    }
    // Unlocks; with `lockAgain` the app locks again before the unlock's
    // listeners run (they are queued on the event loop).
    void unlock(bool lockAgain = false)
    {
        // The PIN must be the one the test wrote into the lock configuration before the start;
        // both lock tests store 1234.
        security::AppLockSessionController* s = session();
        // The coroutine gets its state as parameters because these are copied into its frame,
        // while captures would live in the lambda object. The second lock follows the awaited
        // unlock directly, with no return to the event loop between them, so queued listeners
        // first run when the app is locked again.
        runVoid([](security::AppLockSessionController* s, bool again) -> QCoro::Task<> {
            co_await s->unlockWithPin(QStringLiteral("1234"));
            if (again)
                s->lockNow();
        }(s, lockAgain));
        QVERIFY(waitSettled());
        // After unlock() the state must be unlocked; after unlock(true) it must be locked. The
        // check comes after settling, so it also shows that the queued listeners did not change
        // the state back.
        QCOMPARE(s->state().isLocked, lockAgain);
    }

    // The shown texts (Text and Label items) whose text holds `marker`, each
    // with its format; a visual child reached twice counts once.
    QList<std::pair<QString, int>> shownTextsWith(const QString& marker)
    {
        QList<std::pair<QString, int>> out;
        QSet<QObject*> seen;
        // Follows both the QObject children and the visual children, since an item's visual parent
        // need not be its QObject parent. An object is often reached both ways; the seen set
        // counts it once and also stops the recursion from going round.
        std::function<void(QObject*)> walk = [&](QObject* o) {
            if (!o || seen.contains(o))
                return;
            seen.insert(o);
            auto* it = qobject_cast<QQuickItem*>(o);
            // Leaving here skips everything below an invisible item. In Qt Quick isVisible is
            // already false for an item whose parent is hidden, so only texts that are really
            // shown are collected.
            if (it && !it->isVisible())
                return;
            // A Label derives from the Text item, so testing for the base class QQuickText finds
            // both kinds.
            if (o->inherits("QQuickText") && o->property("text").toString().contains(marker))
                out.append({o->property("text").toString(), o->property("textFormat").toInt()});
            for (QObject* child : o->children())
                walk(child);
            if (it)
                for (QQuickItem* child : it->childItems())
                    walk(child);
        };
        // Starts one level above the content item if it has a parent, so that siblings of the
        // content item are searched too.
        walk(m_window->contentItem()->parentItem() ? m_window->contentItem()->parentItem() : m_window->contentItem());
        return out;
    }

    // Follows three drafts to their ends: the first is booked through the panel, the second from
    // its card, the third is cleared. The draft count goes 3, 2, 1, 0, and the two booked ones
    // leave two records.
    void inboxAndPanelAt(int width, int height)
    {
        startAt(width, height);
        const QList<qint64> ids = addDrafts({{"瑞幸咖啡", 1850}, {"午饭", 3500}, {"打车", 2600}});
        openPage(QStringLiteral("/automation/auto-bill"));
        // The location names no tab. Because drafts are waiting the page opens on the inbox;
        // without drafts the same location opens tab 0.
        QCOMPARE(shownTab(), 1);
        QCOMPARE(textOf("auto_bill_drafts_title"), QStringLiteral("待确认账单（3）"));
        saveShot(QStringLiteral("auto-bill-drafts") + suffix());

        // The 瑞幸 card opens the panel; 招商银行 and the learn box.
        clickItem(item(QStringLiteral("auto_bill_draft_card_%1").arg(ids[0]).toUtf8().constData()));
        QTRY_VERIFY_WITH_TIMEOUT(item("confirm_draft_submit_button"), 5000);
        QVERIFY(waitSettled());
        QVERIFY(item("auto_bill_confirm_draft_dialog"));
        // The draft was saved as 1850 minor units, and the field shows them with two decimals.
        QCOMPARE(textOf("confirm_draft_amount_input"), QStringLiteral("18.50"));
        pickOption("confirm_draft_account", QStringLiteral("picker-account-row-%1").arg(account()));
        click("confirm_draft_learn_rule_checkbox");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("confirm_draft_learn_rule_checkbox"), QStringLiteral("记住「瑞幸咖啡」下次自动匹配"));
        saveShot(QStringLiteral("auto-bill-confirm") + suffix());
        click("confirm_draft_submit_button");
        // The panel closes after the booking, so its disappearance is awaited before the database
        // is read. Reading right after the click could come before the write.
        QTRY_VERIFY_WITH_TIMEOUT(!item("confirm_draft_submit_button"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(lastMessage(), QStringLiteral("账单已确认入账"));
        // Joins four columns into one string so that a single comparison checks the row. In SQL a
        // NULL in any of them makes the whole result NULL, which fails the comparison too. There
        // is no WHERE because this is the only record at this point.
        QCOMPARE(
            text(QStringLiteral("SELECT money_minor || '|' || type || '|' || asset_id || '|' || remark FROM record")),
            QStringLiteral("1850|0|%1|瑞幸咖啡").arg(account()));
        // Ticking the learn box stored a rule under the draft's remark, in the same table as the
        // drafts. The booked draft itself is gone, which the next check shows.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM auto_map WHERE key = '瑞幸咖啡'")), qint64(1));
        QCOMPARE(draftsLeft(), qint64(2));

        // "确认" on 午饭 books at once.
        click(QStringLiteral("auto_bill_confirm_%1").arg(ids[1]).toUtf8().constData());
        // This button opens no panel whose closing could be awaited, so the number of drafts in
        // the database is polled instead.
        QTRY_COMPARE_WITH_TIMEOUT(draftsLeft(), qint64(1), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(lastMessage(), QStringLiteral("账单已确认入账"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record WHERE money_minor = 3500")), qint64(1));

        // "清空全部" declined writes nothing; confirmed empties the inbox and
        // keeps the rule.
        m_parts.root->messages()->clearAll();
        click("auto_bill_clear_all_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-cancel"), 5000);
        click("zorvel-confirm-cancel");
        QVERIFY(waitSettled());
        // A refusal changes nothing that could be polled for, so the window settles first and the
        // count is read once. Without the wait a late deletion could go unnoticed.
        QCOMPARE(draftsLeft(), qint64(1));
        click("auto_bill_clear_all_button");
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(draftsLeft(), qint64(0), 10000);
        QVERIFY(waitSettled());
        // Clearing deletes the draft rows only. The rule learned above lies in the same table and
        // has to survive.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM auto_map WHERE key = '瑞幸咖啡'")), qint64(1));
        QTRY_VERIFY(item("auto_bill_drafts_empty"));
        QCOMPARE(item("auto_bill_drafts_empty")->property("title").toString(), QStringLiteral("暂无待确认账单"));
        // With the last draft the batch button disappears and the tab label loses its count, as in
        // 自动记账 instead of 自动记账 (2).
        QVERIFY(!item("auto_bill_confirm_all_button"));
        QCOMPARE(draftsLabel(), QStringLiteral("自动记账"));
        saveShot(QStringLiteral("auto-bill-empty") + suffix());
        // 18.50 and 35.00 were booked. The draft of 26.00 was cleared and must not have left a
        // record.
        QCOMPARE(records(), qint64(2));
    }

    // ---- the rules tab and both editors ----
    qint64 categoryNamed(const char* name)
    {
        // The search is limited to book 1, the same book the saved rule is later expected to name,
        // because another book may have a category with the same name.
        return scalar(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND name = '%1'")
                          .arg(QString::fromUtf8(name)));
    }
    QString customRules()
    {
        // SQLite's json_extract raises an error on malformed JSON. The json_valid test turns that
        // case into NULL, so a comparison fails plainly instead of the query. An array comes back
        // as its JSON text, which callers search for an id or a name.
        return text(QStringLiteral("SELECT CASE WHEN json_valid(value) THEN json_extract(value, '$.customRegexRules') "
                                   "END FROM zm_preference WHERE key = 'auto_bill_settings'"));
    }

    // Goes from the empty rules list through a keyword rule and a custom regex rule and back to
    // the empty list. The ids created on the way are read from the database, because the names of
    // the buttons on each card contain them.
    void rulesAndEditorsAt(int width, int height)
    {
        startAt(width, height);
        openPage(QStringLiteral("/automation/auto-bill?tab=rules"));
        QCOMPARE(shownTab(), 2);
        QVERIFY(item("auto_bill_rules_empty"));
        QCOMPARE(item("auto_bill_rules_empty")->property("title").toString(), QStringLiteral("暂无映射规则"));
        QCOMPARE(textOf("auto_bill_custom_regex_button"), QStringLiteral("自定义正则提取规则"));
        // Side by side from 460 wide.
        QQuickItem* add = item("auto_bill_add_rule_button");
        QQuickItem* custom = item("auto_bill_custom_regex_button");
        // Compares two truths: the buttons share a top edge exactly when their row is at least 460
        // wide. One line thus checks either arrangement, whatever width the window leaves for the
        // row.
        QCOMPARE(add->mapToScene({}).y() == custom->mapToScene({}).y(), add->parentItem()->width() >= 460);
        saveShot(QStringLiteral("auto-bill-rules-empty") + suffix());

        // A new rule: 星巴克 → 餐饮 and 招商银行.
        click("auto_bill_add_rule_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_rule_save_button"), 5000);
        QVERIFY(waitSettled());
        QVERIFY(item("auto_bill_rule_dialog"));
        typeInto("auto_bill_rule_key_input", QStringLiteral("星巴克"));
        const qint64 dining = categoryNamed("餐饮");
        pickOption("auto_bill_rule_category_dropdown", QStringLiteral("auto_bill_rule_category_%1").arg(dining));
        // The account picker offers no account first ("不指定账户").
        click("auto_bill_rule_asset_dropdown");
        QTRY_VERIFY_WITH_TIMEOUT(item("picker-account-row-none"), 5000);
        // That the row exists does not show that the user can see it, hence the separate check of
        // its place on the screen.
        QVERIFY(screens::shownOnScreen(item("picker-account-row-none")));
        QCOMPARE(item("picker-account-row-none")->property("title").toString(), QStringLiteral("不指定账户"));
        saveShot(QStringLiteral("auto-bill-rule-account-picker") + suffix());
        // The byte array made by toUtf8 lives until the end of the full expression, so the pointer
        // is valid for the duration of the click. It must not be stored for use in a later
        // statement.
        click(QStringLiteral("picker-account-row-%1").arg(account()).toUtf8().constData());
        QTRY_VERIFY(!item("picker-account-row-none"));
        saveShot(QStringLiteral("auto-bill-rule-editor") + suffix());
        click("auto_bill_rule_save_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("auto_bill_rule_save_button"), 10000);
        QVERIFY(waitSettled());
        const qint64 ruleId = scalar(QStringLiteral("SELECT id FROM auto_map WHERE key = '星巴克'"));
        QVERIFY(ruleId > 0);
        const auto_bill::AutoMapInfo info =
            auto_bill::AutoMapInfo::parse(text(QStringLiteral("SELECT map_info FROM auto_map WHERE key = '星巴克'")));
        QCOMPARE(info.mapCategoryId(), std::optional<qint64>(dining));
        QCOMPARE(info.mapAssetId(), std::optional<qint64>(account()));
        // Neither the book, the record type nor the automatic booking was touched in the editor.
        // These checks fix what a new rule gets by default: book 1, type 0 and automatic booking
        // allowed.
        QCOMPARE(info.bookId(), std::optional<qint64>(1));
        QCOMPARE(info.recordType(), std::optional<int>(0));
        QVERIFY(info.allowAutoConfirm());
        // Kept in a named array because several statements below take its constData pointer, which
        // would dangle if it came from a temporary.
        const QByteArray badge = QStringLiteral("auto_bill_rule_auto_badge_%1").arg(ruleId).toUtf8();
        QTRY_VERIFY(item(badge.constData()));
        QCOMPARE(item(badge.constData())->property("text").toString(), QStringLiteral("自动入账"));
        saveShot(QStringLiteral("auto-bill-rules") + suffix());

        // The card reopens it as "编辑映射规则"; "取消" keeps it.
        click(QStringLiteral("auto_bill_edit_rule_%1").arg(ruleId).toUtf8().constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_rule_cancel_button"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("auto_bill_rule_key_input"), QStringLiteral("星巴克"));
        click("auto_bill_rule_cancel_button");
        QTRY_VERIFY(!item("auto_bill_rule_cancel_button"));

        // The custom rules: the chip 跨行转账短信 opens the editor on 转账 with
        // its sample, the sandbox shows the transfer, and the save lists it.
        click("auto_bill_custom_regex_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("custom_regex_add_button"), 5000);
        QVERIFY(waitSettled());
        QVERIFY(item("custom_regex_rules_sheet"));
        QVERIFY(item("custom_regex_empty_state"));
        saveShot(QStringLiteral("custom-regex-list-empty") + suffix());
        click("custom_regex_template_2");
        QTRY_VERIFY_WITH_TIMEOUT(item("custom_regex_save_button"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("zorvel-inline-title"), QStringLiteral("新增自定义正则规则"));
        QCOMPARE(item("custom_regex_type_segment")->property("value").toString(), QStringLiteral("transfer"));
        QCOMPARE(textOf("custom_regex_sample_input"),
                 QStringLiteral("【城商银行】您尾号6612向招行储蓄卡3309转出2000.00元，交易成功。"));
        QVERIFY(item("custom_regex_sandbox_result"));
        QCOMPARE(textOf("custom_regex_sandbox_line_0"), QStringLiteral("试跑匹配成功"));
        // The sample reads 尾号6612 向 招行储蓄卡3309 转出, so 6612 is the source account and 招行储蓄卡3309 the
        // target. It names no merchant, hence 未提取.
        QCOMPARE(textOf("custom_regex_sandbox_line_2"), QStringLiteral("商户：未提取 · 账户：6612 → 招行储蓄卡3309"));
        // Turned on because the controls from here on can lie outside the visible part of the
        // panel. It stays on for the list's switch and delete button and is turned off before the
        // panel is closed.
        m_scrollBeforeClick = true;
        click("custom_regex_toggle_groups_button");
        QVERIFY(item("custom_regex_currency_input"));
        saveShot(QStringLiteral("custom-regex-editor") + suffix());
        click("custom_regex_save_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("custom_regex_save_button"), 10000);
        QVERIFY(waitSettled());
        // The stored name is longer than the chip's caption: the chip says 跨行转账短信, the rule is
        // saved as 跨行转账动账短信.
        QVERIFY(customRules().contains(QStringLiteral("跨行转账动账短信")));
        // The id is made when the rule is saved, so the test can know only its prefix beforehand.
        // The items of the list row are named after it, which is why it is read back here.
        const QString id = text(QStringLiteral("SELECT json_extract(value, '$.customRegexRules[0].id') FROM "
                                               "zm_preference WHERE key = 'auto_bill_settings'"));
        QVERIFY(id.startsWith(QStringLiteral("regex_")));
        QTRY_VERIFY(item(QStringLiteral("custom_regex_rule_%1").arg(id).toUtf8().constData()));
        saveShot(QStringLiteral("custom-regex-list") + suffix());

        // The switch stores the rule off; a declined deletion keeps it.
        click(QStringLiteral("custom_regex_toggle_%1").arg(id).toUtf8().constData());
        // SQLite gives a JSON false as the integer 0, so a disabled rule reads as the text 0.
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("SELECT json_extract(value, '$.customRegexRules[0].enabled') "
                                                      "FROM zm_preference WHERE key = 'auto_bill_settings'")),
                                  QStringLiteral("0"), 10000);
        click(QStringLiteral("custom_regex_delete_%1").arg(id).toUtf8().constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-cancel"), 5000);
        click("zorvel-confirm-cancel");
        QVERIFY(waitSettled());
        QVERIFY(customRules().contains(id));
        m_scrollBeforeClick = false;
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!item("custom_regex_add_button"), 5000);
        QVERIFY(waitSettled());
        // The only custom rule was switched off above and the button still shows (1): the number
        // counts stored rules, not enabled ones.
        QCOMPARE(textOf("auto_bill_custom_regex_button"), QStringLiteral("自定义正则提取规则 (1)"));

        // Deleting the keyword rule: declined keeps it, confirmed removes it.
        click(QStringLiteral("auto_bill_delete_rule_%1").arg(ruleId).toUtf8().constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-cancel"), 5000);
        click("zorvel-confirm-cancel");
        QVERIFY(waitSettled());
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM auto_map WHERE key = '星巴克'")), qint64(1));
        click(QStringLiteral("auto_bill_delete_rule_%1").arg(ruleId).toUtf8().constData());
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT count(*) FROM auto_map WHERE key = '星巴克'")),
                                  qint64(0), 10000);
        QVERIFY(waitSettled());
        QTRY_VERIFY(item("auto_bill_rules_empty"));
    }

    // The recognised-bill panel over a candidate of `currency`: what the
    // promise gives for each way it closes.
    void candidatePanelAt(int width, int height)
    {
        startAt(width, height);
        QQmlComponent component(m_engine);
        // A small QML host turns the promise into a property the test can read. An undefined
        // answer becomes the text none, so a panel closed without a result differs from one that
        // has not answered yet, which reads pending.
        component.setData("import QtQuick\nimport Zorvelmoor.Features\n"
                          "Item {\n"
                          "    property var result: \"pending\"\n"
                          "    CandidateEditSheetOrDialog { id: presenter }\n"
                          "    function open(c) {\n"
                          "        result = \"pending\"\n"
                          "        presenter.showCandidateEditSheetOrDialog(c).then(v => result = v === undefined "
                          "? \"none\" : v)\n"
                          "    }\n"
                          "}\n",
                          QUrl());
        QObject* made = component.create();
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* host = qobject_cast<QQuickItem*>(made);
        // Gives the host a visual parent in the window. An item without one belongs to no window,
        // and the panel has to open in this one.
        host->setParentItem(m_window->contentItem());
        // Opens the panel and waits until it can be used. The QML function sets the result back to
        // pending first, so an answer seen later belongs to this opening.
        const auto open = [&](const recognition::OcrBillCandidate& c) {
            // A QML function with untyped parameters takes QVariant arguments, so the candidate is
            // wrapped in its value type and then in a QVariant.
            QMetaObject::invokeMethod(host, "open",
                                      Q_ARG(QVariant, QVariant::fromValue(quick_entry::OcrCandidateValue(c))));
            QTRY_VERIFY_WITH_TIMEOUT(item("ocr_edit_save_button"), 5000);
            QVERIFY(waitSettled());
        };
        recognition::OcrBillCandidate candidate;
        // The panel has no field for the index or the currency that this test edits. Giving both a
        // distinct value shows at the end that they come back unchanged.
        candidate.index = 3;
        candidate.money = Money::minor(999);
        candidate.remark = QStringLiteral("午饭");
        candidate.currency = QStringLiteral("USD");

        struct Case {
            const char* amount;
            const char* error; // empty: accepted
        };
        open(candidate);
        QVERIFY(item("ocr_edit_candidate_dialog"));
        QCOMPARE(textOf("ocr_edit_amount_input"), QStringLiteral("9.99"));
        saveShot(QStringLiteral("ocr-edit-candidate") + suffix());
        // Each refused amount must show its own message and leave the panel open with the promise
        // unanswered. The next amount is then typed into the same panel, without opening it again.
        for (const Case& c : {Case{"0", "金额须大于 0"}, Case{"abc", "金额格式无效：abc"}, Case{"", "金额不能为空"}}) {
            replaceText("ocr_edit_amount_input", QString::fromUtf8(c.amount));
            click("ocr_edit_save_button");
            QCOMPARE(textOf("ocr_edit_error"), QString::fromUtf8(c.error));
            QCOMPARE(host->property("result").toString(), QStringLiteral("pending"));
        }
        // Accepted in spite of the symbol, the comma and the single decimal: ¥1,234.5 becomes
        // 1234.50, which is 123450 minor units. The remark of three spaces comes back empty.
        replaceText("ocr_edit_amount_input", QStringLiteral("¥1,234.5"));
        replaceText("ocr_edit_remark_input", QStringLiteral("   "));
        click("ocr_edit_save_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("ocr_edit_save_button"), 5000);
        QVERIFY(waitSettled());
        const quick_entry::OcrCandidateValue edited = host->property("result").value<quick_entry::OcrCandidateValue>();
        QCOMPARE(edited.candidate().money, Money::minor(123450));
        QCOMPARE(edited.candidate().remark, QString());
        // The typed ¥ does not change the currency; the candidate keeps the USD it came with.
        QCOMPARE(edited.candidate().currency, std::optional<QString>(QStringLiteral("USD")));
        QCOMPARE(edited.index(), 3);

        // "取消" and Escape give nothing.
        open(candidate);
        click("ocr_edit_cancel_button");
        QTRY_COMPARE_WITH_TIMEOUT(host->property("result").toString(), QStringLiteral("none"), 5000);
        // Opening resets the result to pending, so the none awaited after Escape cannot be the one
        // left by the cancel button.
        open(candidate);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(host->property("result").toString(), QStringLiteral("none"), 5000);
        QVERIFY(waitSettled());
        // An object made by QQmlComponent::create belongs to the caller, and a visual parent does
        // not take over its ownership.
        delete made;
    }

    // ---- the platform header, the status card and the strategy sheet ----
    // The host's answers: the three permission statuses and the three
    // settings pages, which it cannot open.
    struct HostStatus {
        // With supported false the page reports the platform as unsupported, whatever enabled
        // says. With supported true, enabled decides between 已开启 and 未开启.
        bool supported = false;
        bool enabled = false;
    };
    // The handler reads these at the time of each call, so a test changes an answer by assigning
    // here and having the page ask again. The defaults mean that nothing is supported.
    HostStatus m_accessibility, m_notification, m_overlay;
    QStringList m_hostOpens;
    // Declared before the channel, which holds a plain pointer to it. Members are destroyed in
    // reverse order, so the channel goes first; cleanup resets them in the same order.
    std::unique_ptr<embedding::Messenger> m_messenger;
    std::unique_ptr<embedding::MethodChannel> m_hostChannel;

    // Plays the host's side of the automation channel. The handler must be in place before
    // startAt, so that it can answer what the app asks while it starts.
    void startWithHost(int width, int height)
    {
        m_messenger = std::make_unique<embedding::Messenger>();
        m_hostChannel = std::make_unique<embedding::MethodChannel>(
            m_messenger.get(), embedding::automationChannelName(), embedding::ChannelSide::host);
        m_hostChannel->setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
            // Holds the reply by reference, which works because it is only called inside the
            // handler, before the handler returns.
            const auto status = [&](const HostStatus& st) {
                embedding::EncodableMap map{{embedding::EncodableValue(QStringLiteral("supported")), st.supported},
                                            {embedding::EncodableValue(QStringLiteral("enabled")), st.enabled}};
                reply(embedding::MethodResult::success(embedding::EncodableValue(std::move(map))));
            };
            if (call.method == QLatin1String("getAccessibilityStatus"))
                return status(m_accessibility);
            if (call.method == QLatin1String("getNotificationListenerStatus"))
                return status(m_notification);
            if (call.method == QLatin1String("getOverlayPermissionStatus"))
                return status(m_overlay);
            // The call is noted and answered with success carrying false: the host understood the
            // request but opened nothing. The page then shows its message that the platform does
            // not support opening that settings page.
            if (call.method.startsWith(QLatin1String("open")) && call.method.endsWith(QLatin1String("Settings"))) {
                m_hostOpens << call.method;
                reply(embedding::MethodResult::success(false));
                return;
            }
            // An empty list tells the app that the host has nothing waiting to be collected.
            if (call.method.startsWith(QLatin1String("consume"))) {
                reply(embedding::MethodResult::success(embedding::EncodableValue(embedding::EncodableList{})));
                return;
            }
            reply(embedding::MethodResult::notImplemented());
        });
        m_hostMessenger = m_messenger.get();
        startAt(width, height);
    }
    // The statuses read again, as after a pull.
    void rereadStatuses()
    {
        // Changing the status fields tells the app nothing by itself. Only this press makes the
        // page ask the host again.
        click("auto_bill_refresh_status_button");
        QVERIFY(waitSettled());
    }
    // With desktopOverrideOff false the override is left as it is, not turned on. The later calls
    // for ios and ohos rely on this: they keep the layout that the android call has set.
    void setLayout(bool desktopOverrideOff, const char* platform)
    {
        if (desktopOverrideOff)
            m_parts.adaptive->setDesktopOverride(false);
        m_parts.adaptive->setPlatform(QString::fromLatin1(platform));
        QVERIFY(waitSettled());
    }
    // A missing item gives an invalid colour, which equals no theme colour, so the comparison
    // fails instead of reading through a null pointer.
    QColor fillOf(const char* name)
    {
        QQuickItem* it = item(name);
        return it ? it->property("fill").value<QColor>() : QColor();
    }
    // Reads one key of the settings, which are stored together as a single JSON value. Booleans
    // come back as 0 or 1, arrays as JSON text, and a key that is absent or null as an empty text,
    // which is not the same as the text [].
    QString storedSettings(const char* path)
    {
        return text(QStringLiteral("SELECT CASE WHEN json_valid(value) THEN json_extract(value, '$.%1') END "
                                   "FROM zm_preference WHERE key = 'auto_bill_settings'")
                        .arg(QString::fromLatin1(path)));
    }
    void openStrategySheet(const char* button = "auto_bill_open_strategy_sheet_button")
    {
        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_strategy_sheet_body"), 5000);
        QVERIFY(waitSettled());
    }
    void closeSheet()
    {
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!item("auto_bill_strategy_sheet_body"), 5000);
        QVERIFY(waitSettled());
    }
    // The sheet shows its sub-pages inline under one title item, so the title tells which of them
    // is in front.
    QString sheetTitle() { return textOf("zorvel-inline-title"); }
    void back()
    {
        click("zorvel_inline_back_button");
        QVERIFY(waitSettled());
    }

    // Runs through one app session: desktop, Android, iOS, HarmonyOS, then a refused save. The
    // host's answers and the platform are changed between the stages, so the order matters; the
    // refusing triggers come last because settings can no longer be saved after them.
    void platformHeaderAt(int width, int height)
    {
        startWithHost(width, height);
        // As the window is: desktop-sized on Linux whatever its width.
        m_parts.adaptive->setDesktopOverride(QVariant());
        QVERIFY(waitSettled());
        openPage(QStringLiteral("/automation/auto-bill?tab=drafts"));
        // All three host statuses are still at their defaults, so the page has no capture to
        // report and shows neither platform card.
        QVERIFY(!item("auto_bill_status_card"));
        QVERIFY(!item("auto_bill_ios_shortcuts_card"));
        QCOMPARE(item("auto_bill_drafts_empty")->property("description").toString(),
                 QStringLiteral("外部快捷指令、系统分享或智能识账暂存的账单会汇总到这里等待确认"));
        openStrategySheet();
        QCOMPARE(sheetTitle(), QStringLiteral("自动记账策略设置"));
        QVERIFY(!item("auto_bill_open_notif_settings_button"));
        QVERIFY(!item("auto_bill_prompt_mode_segment"));
        QVERIFY(!item("auto_bill_voice_long_press_switch"));
        QVERIFY(item("auto_bill_strictness_segment"));
        closeSheet();
        // The page is closed before the platform changes, so the Android stage begins with a page
        // built for Android.
        closePage();

        // Android: accessibility on, notification listening off.
        m_accessibility = {true, true};
        m_notification = {true, false};
        setLayout(true, "android");
        openPage(QStringLiteral("/automation/auto-bill?tab=drafts"));
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_status_card"), 5000);
        QCOMPARE(textOf("auto_bill_status_badge"), QStringLiteral("已开启"));
        QCOMPARE(textOf("auto_bill_notif_status_badge"), QStringLiteral("未开启"));
        ui::Theme* theme = m_parts.ui->theme();
        QCOMPARE(fillOf("auto_bill_status_badge"), theme->primaryContainer());
        QCOMPARE(fillOf("auto_bill_notif_status_badge"), theme->tertiaryContainer());
        QCOMPARE(item("auto_bill_drafts_empty")->property("description").toString(),
                 QStringLiteral("开启通知监听或无障碍识别后，捕获到的支付账单会汇总到这里等待确认"));
        // The overlay permission is missing here too, but there is no warning: it appears only
        // when prompts are set to use the overlay, and the default is notification.
        QVERIFY(!item("auto_bill_overlay_warning"));
        saveShot(QStringLiteral("auto-bill-android-header") + suffix());

        // The sheet with the Android options: the permission rows and their
        // links, which the host cannot open.
        openStrategySheet();
        QCOMPARE(sheetTitle(), QStringLiteral("策略与权限设置"));
        QCOMPARE(item("auto_bill_open_settings_button")->property("valueText").toString(), QStringLiteral("已开启"));
        QCOMPARE(item("auto_bill_open_notif_settings_button")->property("valueText").toString(),
                 QStringLiteral("去开启"));
        QCOMPARE(item("auto_bill_open_notif_settings_button")->property("tone").toString(), QStringLiteral("warning"));
        QVERIFY(item("auto_bill_voice_long_press_switch"));
        // Cleared so that the messages awaited next come from the two links. The second link needs
        // no clearing, because its text differs from the first.
        m_parts.root->messages()->clearAll();
        click("auto_bill_open_notif_settings_button");
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(), QStringLiteral("当前平台不支持打开系统通知使用权设置"), 5000);
        click("auto_bill_open_settings_button");
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(), QStringLiteral("当前平台不支持打开系统无障碍设置"), 5000);

        // Overlay prompts without the permission: the strips; a save of
        // notification mode takes them away.
        click("auto_bill_prompt_mode_segment");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_prompt_mode_overlay"), 5000);
        click("auto_bill_prompt_mode_overlay");
        // A choice is saved as soon as it is pressed, without a save button, so the stored value
        // is the thing to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(storedSettings("androidPromptMode"), QStringLiteral("overlay"), 5000);
        QVERIFY(waitSettled());
        // The options were a sub-page with a way back; after the choice the sheet shows its main
        // page again.
        QCOMPARE(sheetTitle(), QStringLiteral("策略与权限设置"));
        QVERIFY(item("auto_bill_sheet_overlay_warning"));
        click("auto_bill_sheet_open_overlay_settings_button");
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(), QStringLiteral("当前平台不支持打开系统悬浮窗设置"), 5000);
        saveShot(QStringLiteral("auto-bill-strategy-android") + suffix());
        closeSheet();
        QVERIFY(item("auto_bill_overlay_warning"));
        openStrategySheet();
        click("auto_bill_prompt_mode_segment");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_prompt_mode_notification"), 5000);
        click("auto_bill_prompt_mode_notification");
        QTRY_COMPARE_WITH_TIMEOUT(storedSettings("androidPromptMode"), QStringLiteral("notification"), 5000);
        QVERIFY(waitSettled());
        QVERIFY(!item("auto_bill_sheet_overlay_warning"));
        closeSheet();
        QVERIFY(!item("auto_bill_overlay_warning"));
        // The message alone could come from the page itself. The count shows that the request
        // reached the host, and only once.
        QCOMPARE(m_hostOpens.count(QStringLiteral("openOverlaySettings")), 1);

        // iOS with neither capture: the Shortcuts card and its guide; with
        // accessibility supported: the Android card.
        m_accessibility = {};
        m_notification = {};
        setLayout(false, "ios");
        rereadStatuses();
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_ios_shortcuts_card"), 5000);
        QVERIFY(!item("auto_bill_status_card"));
        QCOMPARE(textOf("auto_bill_status_badge"), QStringLiteral("当前平台不支持"));
        // Third of the badge's three fills: primaryContainer means on, tertiaryContainer off, and
        // this neutral one not supported.
        QCOMPARE(fillOf("auto_bill_status_badge"), theme->surfaceContainerHighest());
        click("auto_bill_ios_guide_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_ios_guide_done_button"), 5000);
        QVERIFY(item("auto_bill_ios_guide_dialog"));
        saveShot(QStringLiteral("auto-bill-ios-guide") + suffix());
        click("auto_bill_ios_guide_done_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("auto_bill_ios_guide_dialog"), 5000);
        // Being supported is enough to change the card; the permission is still off.
        m_accessibility = {true, false};
        rereadStatuses();
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_status_card"), 5000);
        QVERIFY(!item("auto_bill_ios_shortcuts_card"));

        // HarmonyOS: its card and guide strip.
        setLayout(false, "ohos");
        // No status is read again here: the change of platform alone has to redraw the header.
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_ohos_guide_strip"), 5000);
        QVERIFY(item("auto_bill_status_card"));
        QVERIFY(!item("auto_bill_notif_status_badge"));
        saveShot(QStringLiteral("auto-bill-harmony-header") + suffix());

        // A failing save shows its message; the stored settings stay.
        runVoid(database()->write([](db::Connection& c) {
            // A save may insert the row or update it, so both get a trigger. The WHEN clause
            // limits the refusal to the settings row, and RAISE(ABORT) makes the statement fail
            // and undoes it.
            for (const char* when : {"INSERT", "UPDATE"})
                c.execute(QStringLiteral("CREATE TRIGGER refuse_settings_%1 BEFORE %1 ON zm_preference WHEN "
                                         "NEW.key = 'auto_bill_settings' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(QLatin1String(when)));
        }));
        openStrategySheet();
        m_parts.root->messages()->clearAll();
        click("auto_bill_auto_confirm_switch");
        QTRY_VERIFY_WITH_TIMEOUT(!lastMessage().isEmpty(), 5000);
        QVERIFY(waitSettled());
        // The switch was pressed but the save failed, so it must show the stored value again and
        // not the one the user asked for.
        QCOMPARE(item("auto_bill_auto_confirm_switch")->property("checked").toBool(), false);
        QCOMPARE(storedSettings("autoConfirmMatchedRules"), QStringLiteral("0"));
        closeSheet();
    }

    void statusCardAt(int width, int height)
    {
        startAt(width, height);
        openPage(QStringLiteral("/automation/auto-bill?tab=smart"));
        // Nothing configured on this desktop: the placeholder.
        QTRY_VERIFY_WITH_TIMEOUT(item("ocr_provider_status_card"), 5000);
        QCOMPARE(textOf("ocr_provider_status_title"), QStringLiteral("识图与解析"));
        QCOMPARE(textOf("ocr_provider_status_badge"), QStringLiteral("未配置"));
        QCOMPARE(fillOf("ocr_provider_status_badge"), m_parts.ui->theme()->tertiaryContainer());
        QVERIFY(!item("ocr_provider_ai_badge"));
        QCOMPARE(textOf("ocr_config_button"), QStringLiteral("配置接口"));
        saveShot(QStringLiteral("auto-bill-smart-tab") + suffix());

        // An HTTP engine and the AI reader configured: "HTTP 识图" with "AI 增强".
        fw::ProviderContainer* c = m_parts.scope->container();
        recognition::OcrEndpointConfig ocr;
        ocr.mode = recognition::OcrModePreference::customHttp;
        ocr.endpointUrl = QStringLiteral("http://127.0.0.1:9/ocr");
        const capture::OcrServicePtr ocrService = run(c->read(capture::ocrServiceProvider));
        // Saved through the app's own services while the page is open. The card has to change by
        // itself, without the page being opened again.
        run(ocrService->saveConfig(QStringLiteral("seed-ocr"), ocr));
        auto_bill::AiBillParserConfig ai;
        ai.enabled = true;
        ai.baseUrl = QStringLiteral("http://127.0.0.1:11434");
        ai.protocol = auto_bill::AiApiProtocol::ollamaChat;
        ai.model = QStringLiteral("m1");
        const capture::AutoBillServicePtr capture = run(c->read(capture::autoBillServiceProvider));
        run(capture->configuration().saveAiParserConfig(QStringLiteral("seed-ai"), ai));
        // Polls for the title only. The badge, its fill and the button are compared once after
        // settling, since they are drawn from the same new configuration.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("ocr_provider_status_title"), QStringLiteral("HTTP 识图"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("ocr_provider_status_badge"), QStringLiteral("已配置"));
        QCOMPARE(fillOf("ocr_provider_status_badge"), m_parts.ui->theme()->primaryContainer());
        QVERIFY(item("ocr_provider_ai_badge"));
        QCOMPARE(textOf("ocr_config_button"), QStringLiteral("识别设置"));
        saveShot(QStringLiteral("auto-bill-smart-tab-http") + suffix());

        // The button opens the engine settings with the current image settings.
        click("ocr_config_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("ocr_config_dialog"), 5000);
        QVERIFY(waitSettled());
        // This dialog is a route, so the location changes, unlike the page pushed by
        // pushDialogAbove.
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/automation/ocr-settings"));
        QCOMPARE(textOf("ocr_endpoint_input"), QStringLiteral("http://127.0.0.1:9/ocr"));
    }

    void strategySheetAt(int width, int height)
    {
        startAt(width, height);
        // Takes back the override startAt sets for the narrow window, so the sheet has the desktop
        // form at both sizes.
        m_parts.adaptive->setDesktopOverride(QVariant());
        QVERIFY(waitSettled());
        openPage(QStringLiteral("/automation/auto-bill?tab=drafts"));
        openStrategySheet();
        // This desktop captures no notifications: the row says what the host
        // answers, not a count of monitored apps.
        QCOMPARE(item("auto_bill_monitored_apps_section")->property("valueText").toString(),
                 QStringLiteral("当前平台不支持"));
        QCOMPARE(item("auto_bill_excluded_keywords_row")->property("valueText").toString(), QStringLiteral("未设置"));
        QCOMPARE(item("auto_bill_strategy_custom_regex_button")->property("valueText").toString(),
                 QStringLiteral("0 条"));
        QCOMPARE(item("auto_bill_strategy_custom_regex_button")->property("tone").toString(),
                 QStringLiteral("neutral"));
        saveShot(QStringLiteral("auto-bill-strategy") + suffix());

        // "标准均衡" stored, every other key kept.
        click("auto_bill_strictness_segment");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_strictness_balanced"), 5000);
        click("auto_bill_strictness_balanced");
        QTRY_COMPARE_WITH_TIMEOUT(storedSettings("captureStrictness"), QStringLiteral("balanced"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(sheetTitle(), QStringLiteral("自动记账策略设置"));
        QCOMPARE(item("auto_bill_strictness_segment")->property("valueText").toString(), QStringLiteral("标准均衡"));
        // The prompt mode is not offered in this sheet, yet it must be stored. The settings share
        // one JSON value, so saving one key has to carry along those the sheet does not show.
        QCOMPARE(storedSettings("androidPromptMode"), QStringLiteral("notification"));

        // Monitored apps: no stored list, no "恢复默认"; one chip off stores the
        // list and shows it; pressing it stores no list.
        click("auto_bill_monitored_apps_section");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_app_category_payment"), 5000);
        QVERIFY(!item("auto_bill_monitored_apps_reset_button"));
        // Without a stored list the page shows the default choice: all four payment apps and none
        // of the five shopping apps.
        QCOMPARE(textOf("auto_bill_app_category_badge_payment"), QStringLiteral("4/4"));
        QCOMPARE(textOf("auto_bill_app_category_badge_ecommerce"), QStringLiteral("0/5"));
        click("auto_bill_app_category_payment");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_app_toggle_com.tencent.mm"), 5000);
        saveShot(QStringLiteral("auto-bill-monitored-apps") + suffix());
        click("auto_bill_app_toggle_com.tencent.mm");
        QTRY_VERIFY_WITH_TIMEOUT(!storedSettings("monitoredPackages").isEmpty(), 5000);
        QVERIFY(waitSettled());
        QVERIFY(!storedSettings("monitoredPackages").contains(QStringLiteral("com.tencent.mm")));
        // Switching one app off writes out the whole remaining default list, not just the
        // difference. The badge goes from 4/4 to 3/4 accordingly.
        QVERIFY(storedSettings("monitoredPackages").startsWith(QStringLiteral("[\"com.eg.android.AlipayGphone\"")));
        QCOMPARE(textOf("auto_bill_app_category_badge_payment"), QStringLiteral("3/4"));
        QVERIFY(item("auto_bill_monitored_apps_reset_button"));
        click("auto_bill_monitored_apps_reset_button");
        // An empty text means that no list is stored and the defaults apply again. It differs from
        // [], a stored list that monitors no app.
        QTRY_VERIFY_WITH_TIMEOUT(storedSettings("monitoredPackages").isEmpty(), 5000);
        QVERIFY(waitSettled());
        QVERIFY(!item("auto_bill_monitored_apps_reset_button"));
        // Every category off: an empty list and no app.
        for (const char* id : {"payment", "bank", "sms"})
            click(QStringLiteral("auto_bill_app_category_switch_%1").arg(QLatin1String(id)).toUtf8().constData());
        // Three switches are enough to reach an empty list, so these categories hold all the apps
        // that are on by default; shopping was already at 0/5.
        QTRY_COMPARE_WITH_TIMEOUT(storedSettings("monitoredPackages"), QStringLiteral("[]"), 5000);
        QVERIFY(waitSettled());
        back();
        QCOMPARE(item("auto_bill_monitored_apps_section")->property("valueText").toString(),
                 QStringLiteral("当前平台不支持"));

        // Excluded keywords: added, a case variant clears the field and
        // changes nothing.
        click("auto_bill_excluded_keywords_row");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_exclude_keyword_input"), 5000);
        typeInto("auto_bill_exclude_keyword_input", QStringLiteral("abc"));
        click("auto_bill_add_exclude_keyword_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_exclude_chip_abc"), 5000);
        QVERIFY(waitSettled());
        QTRY_COMPARE(textOf("auto_bill_exclude_keyword_input"), QString());
        typeInto("auto_bill_exclude_keyword_input", QStringLiteral("ABC"));
        // The Return key does the same as the add button. ABC counts as a repeat of abc because
        // case is ignored, so the field is emptied but the list stays as it was.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("auto_bill_exclude_keyword_input"), QString(), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(storedSettings("excludedKeywords"), QStringLiteral("[\"abc\"]"));
        saveShot(QStringLiteral("auto-bill-excluded-keywords") + suffix());
        click("auto_bill_exclude_chip_remove_abc");
        QTRY_COMPARE_WITH_TIMEOUT(storedSettings("excludedKeywords"), QStringLiteral("[]"), 5000);
        QVERIFY(waitSettled());
        back();
        QCOMPARE(item("auto_bill_excluded_keywords_row")->property("valueText").toString(), QStringLiteral("未设置"));

        // The custom-regex row counts in the primary tone from one rule; its
        // sub-page is the rules' list.
        auto_bill::CustomRegexExtractRule rule;
        rule.id = QStringLiteral("r1");
        rule.name = QStringLiteral("餐卡");
        rule.pattern = QStringLiteral("消费(?<amount>\\d+\\.\\d{2})元");
        // A copy that differs only in its id still counts as a second rule, so the row reads 2 条.
        auto_bill::CustomRegexExtractRule rule2 = rule;
        rule2.id = QStringLiteral("r2");
        const capture::AutoBillServicePtr capture =
            run(m_parts.scope->container()->read(capture::autoBillServiceProvider));
        run(capture->configuration().saveCustomRegexRules(QStringLiteral("seed-rules"), {rule, rule2}));
        QTRY_COMPARE_WITH_TIMEOUT(item("auto_bill_strategy_custom_regex_button")->property("valueText").toString(),
                                  QStringLiteral("2 条"), 5000);
        // The tone was neutral with no rule and changes to primary once there is one.
        QCOMPARE(item("auto_bill_strategy_custom_regex_button")->property("tone").toString(),
                 QStringLiteral("primary"));
        click("auto_bill_strategy_custom_regex_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("custom_regex_list_body"), 5000);
        QVERIFY(waitSettled());
        back();
        closeSheet();
    }

private slots:
    // Removes what an earlier run may have left, so the first test starts from an empty data
    // folder like the others.
    void initTestCase() { screens::clearApplicationData(); }
    void cleanup()
    {
        // The order matters: the app is closed while the messenger it was given still exists, and
        // the database files are removed only when the app no longer uses them.
        close();
        // The base class keeps this as a plain pointer. It is cleared before the messenger is
        // freed, so a later start without a host does not pick up a dead address.
        m_hostMessenger = nullptr;
        m_hostChannel.reset();
        m_messenger.reset();
        m_accessibility = m_notification = m_overlay = {};
        m_hostOpens.clear();
        screens::clearApplicationData();
    }

    void routesOpenOnTheirTabs()
    {
        startAt(1280, 800);
        openPage(QStringLiteral("/automation/auto-bill"));
        QCOMPARE(shownTab(), 0);
        QCOMPARE(draftsLabel(), QStringLiteral("自动记账"));
        closePage();
        // Two drafts change both things checked before: the plain location now opens tab 1 instead
        // of 0, and the label gains its count.
        addDrafts({{"瑞幸", 1850}, {"午饭", 3500}});
        // The first value decodes to Rules with spaces around it, so the name is trimmed and
        // compared without case. An unknown tab falls back to the default, here the inbox. A
        // draftId wins over tab=rules, even if it is not a number or names no draft.
        const std::pair<const char*, int> cases[] = {
            {"/automation/auto-bill?tab=%20Rules%20", 2},
            {"/automation/auto-bill?tab=foo", 1},
            {"/automation/auto-bill?draftId=abc", 1},
            {"/automation/auto-bill?draftId=12&tab=rules", 1},
            {"/automation/auto-bill", 1},
            {"/automation/ocr", 0},
        };
        for (const auto& [location, tab] : cases) {
            openPage(QString::fromUtf8(location));
            QCOMPARE(shownTab(), tab);
            QCOMPARE(draftsLabel(), QStringLiteral("自动记账 (2)"));
            closePage();
        }
        // A tab tapped stays.
        openPage(QStringLiteral("/automation/auto-bill"));
        click("auto_bill_tab_rules");
        QVERIFY(waitSettled());
        // Drafts are still waiting, which made the page open on tab 1; they must not pull the user
        // back from the tab just chosen.
        QCOMPARE(shownTab(), 2);
        QVERIFY(item("auto_bill_rules_empty"));
    }

    // What the page tells the draft-open rule of its place, read off the
    // running shell: its layer below a page pushed above it (the route's
    // draft that arrives meanwhile opens once that page is gone), its own
    // confirm dialog open, the workspace branch it is embedded in, a route
    // pushed above that branch, and the branch left for another.
    void thePageTellsTheDraftOpenRuleWhereItIs()
    {
        startAt(1280, 800);
        fw::Router* router = m_parts.scope->router();
        // Foretells the id of a draft that is not saved yet, so that the page can be opened with a
        // request it cannot meet. It relies on no other auto_map row being added in between, and
        // the id is checked when the draft is saved below.
        const qint64 next = addDrafts({{"瑞幸", 1850}}).constFirst() + 1;
        const QString location = QStringLiteral("/automation/auto-bill?draftId=%1").arg(next);
        openPage(location);
        capture::AutoBillPageNotifier* vm = pageVm();
        QVERIFY(vm);
        capture::AutoBillHostFacts facts = vm->hostFacts();
        QVERIFY(facts.routeIsCurrent && !facts.hiddenInTree && !facts.branchInactive);
        QVERIFY(!facts.embeddedUnderPushedRoute && !facts.ownConfirmDialogOpen);
        // The argument says whether a request to open a draft is still pending. With the page in
        // front the answer does not depend on it.
        QVERIFY(vm->isForegroundHost(false));

        // Route not current: only a live pending request still finds the host.
        {
            QCoro::Task<QVariant> above = pushDialogAbove();
            QCOMPARE(router->location(), location);
            facts = vm->hostFacts();
            QVERIFY(!facts.routeIsCurrent);
            QVERIFY(!facts.hiddenInTree);
            QVERIFY(!vm->isForegroundHost(false));
            QVERIFY(vm->isForegroundHost(true));
            // The awaited draft arrives while the page is covered, under the id foretold above.
            // The panel stays closed until the covering page has been popped.
            QCOMPARE(addDrafts({{"午饭", 3500}}).constFirst(), next);
            QVERIFY(!confirmShown());
            QVERIFY(router->pop());
            QVERIFY(waitSettled());
        }
        QTRY_VERIFY_WITH_TIMEOUT(confirmShown(), 5000);
        QCOMPARE(vm->openDraftId(), next);
        QVERIFY(vm->hostFacts().ownConfirmDialogOpen);

        // Its own confirm dialog open: a page above keeps it the host.
        {
            QCoro::Task<QVariant> above = pushDialogAbove();
            facts = vm->hostFacts();
            QVERIFY(!facts.routeIsCurrent);
            QVERIFY(facts.ownConfirmDialogOpen);
            // The page is covered just as before, but the answer is now true without a pending
            // request, because its own confirm dialog is open.
            QVERIFY(vm->isForegroundHost(false));
            QVERIFY(router->pop());
            QVERIFY(waitSettled());
        }
        click("confirm_draft_cancel_button");
        QTRY_VERIFY(!confirmShown());
        QVERIFY(waitSettled());
        QVERIFY(!vm->hostFacts().ownConfirmDialogOpen);
        closePage();

        // Embedded in the workspace branch, which is current.
        router->go(QStringLiteral("/workspace?target=%2Fautomation%2Fauto-bill"));
        QTRY_VERIFY_WITH_TIMEOUT(pageVm(), 10000);
        QVERIFY(waitSettled());
        // The earlier notifier belonged to the page that was closed, so the pointer is fetched
        // anew from the embedded page.
        vm = pageVm();
        facts = vm->hostFacts();
        QVERIFY(facts.routeIsCurrent && !facts.branchInactive && !facts.embeddedUnderPushedRoute);
        QVERIFY(vm->isForegroundHost(false));
        // A route pushed above the branch: not the host, even for a pending
        // request.
        {
            QCoro::Task<QVariant> above = pushDialogAbove();
            facts = vm->hostFacts();
            QVERIFY(facts.embeddedUnderPushedRoute);
            // Stricter than the case above: when it was opened as a route, a covered page was
            // still the host for a pending request; as an embedded page it is not.
            QVERIFY(!vm->isForegroundHost(true));
            QVERIFY(router->pop());
            QVERIFY(waitSettled());
        }
        QVERIFY(!vm->hostFacts().embeddedUnderPushedRoute);
        // Another branch in front: the workspace keeps the page, inactive.
        QPointer<capture::AutoBillPageNotifier> kept = vm;
        router->goBranch(fw::ShellBranch::home);
        QVERIFY(waitSettled());
        // A QPointer becomes null when its object is destroyed, so this shows that the workspace
        // really kept the page when another branch came to the front.
        QVERIFY(kept);
        facts = kept->hostFacts();
        QVERIFY(facts.branchInactive);
        QVERIFY(!kept->isForegroundHost(true));
    }

    void batchConfirmBooksEveryDraft()
    {
        startAt(1280, 800);
        const QList<qint64> ids = addDrafts({{"一", 100}, {"二", 200}, {"三", 300}});
        openPage(QStringLiteral("/automation/auto-bill?tab=drafts"));
        click(QStringLiteral("auto_bill_ignore_%1").arg(ids[2]).toUtf8().constData());
        // One of the three is ignored first, so the batch has two drafts left. The message and the
        // record count must both say 2, which shows that ignoring books nothing.
        QTRY_COMPARE_WITH_TIMEOUT(draftsLeft(), qint64(2), 10000);
        click("auto_bill_confirm_all_button");
        QTRY_COMPARE_WITH_TIMEOUT(draftsLeft(), qint64(0), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(lastMessage(), QStringLiteral("已批量确认入账 2 笔账单"));
        QCOMPARE(records(), qint64(2));
    }

    // The desktop widget's snapshot is never pushed while the app is
    // locked: the unlock pushes once what is true after it; a lock that is
    // back before the unlock's listener runs keeps the push waiting; an
    // unlock with nothing waiting pushes nothing; a rebuilt snapshot service
    // forgets what the previous one held back.
    void widgetPushesWaitForTheUnlock()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("招商银行"), 100000); });
        {
            // The connection lives only in this block, so the file is closed before the app opens
            // it. With the lock configuration already stored, the app comes up locked.
            std::unique_ptr<db::Connection> conn = test::openLedgerFile(screens::applicationDatabasePath());
            db::writePreference(*conn, db::prefs::appLockConfig,
                                settings::createConfiguredAppLock(QStringLiteral("1234"), 0, false, 1).encode());
        }
        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(session()->state().isLocked, 10000);
        QVERIFY(waitSettled());

        // Locked: a draft saved (its write's push) and pushes asked for
        // reach no bridge; the unlock pushes once, with the draft.
        size_t before = widgetPushes();
        addDrafts({{"瑞幸", 1850}});
        pushWidgets();
        pushWidgets();
        QCOMPARE(widgetPushes(), before);
        unlock();
        // Three requests were held back, one from saving the draft and two from pushWidgets, and
        // the unlock makes one push of them. Its draft count is 1, so the payload contains what
        // was saved during the lock.
        QCOMPARE(widgetPushes(), before + 1);
        QCOMPARE(lastPush().pendingDraftCount, qint64(1));

        // Nothing held back: an unlock pushes nothing.
        lock();
        before = widgetPushes();
        unlock();
        QCOMPARE(widgetPushes(), before);

        // Locked again before the listener ran: still nothing, and the
        // next unlock pushes.
        lock();
        pushWidgets();
        unlock(true);
        // The number taken before is still the right one, since the unlock in between pushed
        // nothing. The app is locked again here, so the waiting push must not have gone out.
        QCOMPARE(widgetPushes(), before);
        unlock();
        QCOMPARE(widgetPushes(), before + 1);

        // A push held back by a snapshot service that was then built again
        // is not carried over.
        lock();
        before = widgetPushes();
        pushWidgets();
        // The held back push is remembered by the snapshot service itself. Rebuilding the service
        // drops that memory, so the next unlock has nothing to send.
        m_parts.scope->container()->invalidate(widgetSnapshotServiceProvider);
        QVERIFY(waitSettled());
        unlock();
        QCOMPARE(widgetPushes(), before);
    }

    // What a self-hosting page held back while locked and handed to the
    // shell as it went (the page's side: auto_bill_capture_host_test) is
    // ingested by the shell's drain after the unlock, not before.
    void heldBackPaymentsAreIngestedByTheShellAfterTheUnlock()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("招商银行"), 100000); });
        {
            std::unique_ptr<db::Connection> conn = test::openLedgerFile(screens::applicationDatabasePath());
            db::writePreference(*conn, db::prefs::appLockConfig,
                                settings::createConfiguredAppLock(QStringLiteral("1234"), 0, false, 1).encode());
        }
        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(session()->state().isLocked, 10000);
        QVERIFY(waitSettled());
        QList<auto_bill::CapturedPaymentEvent> events;
        // Two payments that differ in merchant, amount, minute and capture time, so that they
        // count as two. The first text reads 10:10在星巴克消费人民币35.00元.
        for (const auto& [merchant, amount, minute] :
             {std::tuple{"星巴克", "35.00", 10}, std::tuple{"瑞幸", "18.50", 20}}) {
            auto_bill::CapturedPaymentEvent e;
            e.packageName = QStringLiteral("com.android.mms");
            e.rawText = QStringLiteral("【招商银行】您账户1234于12月25日10:%1在%2消费人民币%3元，余额1,000.00元。")
                            .arg(minute)
                            .arg(QString::fromUtf8(merchant), QString::fromUtf8(amount));
            e.capturedAtMs = QDateTime::currentMSecsSinceEpoch() - 60000 + minute;
            events << e;
        }
        // The return value is the number of events taken into the queue. No draft may exist after
        // settling, because the app is still locked.
        QCOMPARE(capture::pendingCapturedEvents(m_parts.scope->container())->push(events), 2);
        QVERIFY(waitSettled());
        QCOMPARE(draftsLeft(), qint64(0));
        unlock();
        // The shell reacts to the unlock on its own, so the drafts are polled for. The empty queue
        // afterwards shows that the events were taken out and not just read.
        QTRY_COMPARE_WITH_TIMEOUT(draftsLeft(), qint64(2), 10000);
        QCOMPARE(capture::pendingCapturedEvents(m_parts.scope->container())->size(), 0);
    }

    // Remarks come from outside (notifications, shared texts, links):
    // markup in them is shown as typed, never rendered or fetched.
    void outsideTextShowsAsPlainText()
    {
        startAt(1280, 800);
        const char* remark = "<img src=\"file:///zm-missing.png\"><b>瑞幸</b>";
        const QList<qint64> ids = addDrafts({{remark, 1850}});
        openPage(QStringLiteral("/automation/auto-bill?tab=drafts"));
        const QString marker = QStringLiteral("<img");
        // Checks two things in this order: the remark is shown somewhere, and each text showing it
        // uses the plain format. Without the first check an empty result would pass unnoticed.
        const auto plainOnly = [&](const char* where) {
            const QList<std::pair<QString, int>> shown = shownTextsWith(marker);
            QVERIFY2(!shown.isEmpty(), where);
            // Format 0 is plain text. A Text item left at its automatic format would recognise the
            // tags and render them, including the image.
            for (const auto& [text, format] : shown)
                QVERIFY2(
                    format == 0,
                    qPrintable(QStringLiteral("%1: %2 (format %3)").arg(QString::fromUtf8(where), text).arg(format)));
        };
        plainOnly("the inbox");
        clickItem(item(QStringLiteral("auto_bill_draft_card_%1").arg(ids[0]).toUtf8().constData()));
        QTRY_VERIFY_WITH_TIMEOUT(item("confirm_draft_submit_button"), 5000);
        QVERIFY(waitSettled());
        plainOnly("the confirm panel");
        // The learn box quotes the remark inside its own caption, so the markup must appear there
        // literally as well.
        QVERIFY(textOf("confirm_draft_learn_rule_checkbox").contains(marker));
    }

    // One slot for each size instead of a loop, so that cleanup runs between them and the second
    // size starts on fresh data.
    void rulesAndEditorsOnADesktopWindow() { rulesAndEditorsAt(1280, 800); }
    void rulesAndEditorsOnANarrowWindow() { rulesAndEditorsAt(600, 900); }
    void candidatePanelOnADesktopWindow() { candidatePanelAt(1280, 800); }
    void candidatePanelOnANarrowWindow() { candidatePanelAt(600, 900); }
    void inboxAndPanelOnADesktopWindow() { inboxAndPanelAt(1280, 800); }
    void inboxAndPanelOnANarrowWindow() { inboxAndPanelAt(600, 900); }
    void platformHeaderOnADesktopWindow() { platformHeaderAt(1280, 800); }
    void platformHeaderOnANarrowWindow() { platformHeaderAt(600, 900); }
    void statusCardOnADesktopWindow() { statusCardAt(1280, 800); }
    void statusCardOnANarrowWindow() { statusCardAt(600, 900); }
    void strategySheetOnADesktopWindow() { strategySheetAt(1280, 800); }
    void strategySheetOnANarrowWindow() { strategySheetAt(600, 900); }

private:
    // Not reset between tests, so the ids given to saveDraft do not repeat within a run.
    int m_seeds = 0;
};

} // namespace

ZM_SCREEN_TEST_MAIN(AutoBillScreenTest)
#include "auto_bill_screen_test.moc"
