// The templates screens at 1280 x 800 and 600 x 900 (the narrow layout with
// the desktop override off): the empty templates tab, a template made
// through the editor (type, name, amount, category, account, instant saving)
// and read back, "记一笔", the instant-save switch, the book filter, a drag
// (the handle on desktop, a long press on narrow windows), the deletion
// after its question; the remarks tab with a remark added through its
// dialog; and the quick bar of the record editor posting the template and
// closing the editor. Every write read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/command/command.h"
#include "data/template/template_remark_service.h"
#include "features/framework/app_scope.h"
#include "features/framework/shell_messages.h"
#include "features/framework/router.h"
#include "support/steady_click.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QUuid>
#include <QtTest>

using namespace zm;

namespace {

// Drives the template and remark screens in a running application window with simulated clicks,
// typing and drags, then compares item texts and database rows with expected values. Data is
// seeded before the window starts, because the screens read that database from then on. The long
// walk is one chain: the rows a step writes, and the filters and pages it leaves behind, are what
// the next step starts from, so its order matters. The two shorter tests cover route arguments and
// the filters, texts and quick bar over seeded data. Helpers take object names, many of which end
// in a row id read back by SQL.
class TemplatesScreenTest : public screens::ScreenTest {
    Q_OBJECT

    bool shown(const QString& name)
    {
        // The byte array made by toUtf8() is a temporary that lives until the end of this
        // statement, so the pointer is valid for the lookup but must not be kept in a variable.
        QQuickItem* it = item(name.toUtf8().constData());
        // A missing item and a hidden one both count as not shown. QQuickItem's visibility
        // includes its ancestors, so an item inside a hidden tab gives false too, while one merely
        // scrolled out of view still gives true.
        return it && it->isVisible();
    }
    void clickNamed(const QString& name) { click(name.toUtf8().constData()); }
    // Supplies the failure message when a save does not close the editor. The error line goes away
    // with the page, hence the null check: without a line the message is empty.
    QString editorError()
    {
        QQuickItem* line = item("template_form_error");
        return line ? line->property("text").toString() : QString();
    }
    // Built from the live window, for example "-1280x800", so the desktop and narrow walks do not
    // overwrite each other's screenshots. The window must have been started.
    QString suffix() const { return QStringLiteral("-%1x%2").arg(m_window->width()).arg(m_window->height()); }
    // Pushes onto the route stack, so a caller that opens another page afterwards pops this one
    // first. The return type stays void because the QVERIFY macros leave the function with a plain
    // return.
    void openTemplates(const QString& location = QStringLiteral("/templates"))
    {
        m_parts.scope->router()->push(location);
        QTRY_VERIFY_WITH_TIMEOUT(item("templates_page"), 10000);
        QVERIFY(waitSettled());
    }
    qint64 food()
    {
        // Categories belong to a book, so a name alone need not be unique; the book condition pins
        // the row to book 1, the one the templates here are stored in.
        return scalar(QStringLiteral("SELECT id FROM record_category WHERE name = '餐饮' AND account_book_id = 1"));
    }
    qint64 cash() { return scalar(QStringLiteral("SELECT id FROM asset WHERE name = '现金'")); }
    void startAt(int width, int height)
    {
        // The travel book gets no template during the walk, which is what makes it useful later as
        // a filter with an empty result.
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            b.account(QStringLiteral("现金"));
            b.account(QStringLiteral("招行"));
            b.book(QStringLiteral("旅行"));
        });
        QVERIFY(start(width, height));
        // The limit only has to separate the two widths in use, 600 and 1280. The override is
        // switched off after the start because the adaptive object belongs to the running
        // application, and the wait lets the new layout finish before items are looked up.
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
    }
    // "新建模板" through the editor: an instant expense 早餐 12.50 under 餐饮
    // paid from 现金.
    void createBreakfast()
    {
        click("add_template_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("template_editor_page"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("template_amount_prefix"), QStringLiteral("CNY "));
        typeInto("template_name_input", QStringLiteral("早餐"));
        // Typing 12.345 leaves 12.34: the field does not take a third decimal. The text is then
        // replaced, not appended to, so the amount saved is 12.5, or 1250 minor units.
        typeInto("template_amount_input", QStringLiteral("12.345"));
        QCOMPARE(textOf("template_amount_input"), QStringLiteral("12.34"));
        replaceText("template_amount_input", QStringLiteral("12.5"));
        // The form can be taller than the window, and a simulated click lands at a window
        // position, so the field is brought into view before it is used.
        scrollTo("template_category_picker");
        pickOption("template_category_picker", QStringLiteral("template_cat_餐饮"));
        scrollTo("template_asset_dropdown");
        pickOption("template_asset_dropdown", QStringLiteral("picker-account-row-%1").arg(cash()));
        scrollTo("template_autosave_switch");
        click("template_autosave_switch");
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("template-editor-expense") + suffix());
        click("save_template_button");
        QTRY_VERIFY2_WITH_TIMEOUT(!item("template_editor_page"), qPrintable(editorError()), 10000);
        QVERIFY(waitSettled());
        // Reads the new row as one string: type 0, 1250 minor units, category, account, instant
        // saving 1, book 1, name. In SQL a NULL operand makes the whole || expression NULL, so an
        // unset column fails the comparison as well. There is no WHERE clause, so this template
        // must be the first one in the table.
        QCOMPARE(text(QStringLiteral("SELECT type || '|' || money_minor || '|' || record_cat_id || '|' || asset_id "
                                     "|| '|' || auto_save || '|' || book_id || '|' || json_extract(exi, '$.name') "
                                     "FROM record_template")),
                 QStringLiteral("0|1250|%1|%2|1|1|早餐").arg(food()).arg(cash()));
    }
    // A transfer through the editor: 现金 → 招行, fee 1.
    void createTransfer()
    {
        click("add_template_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("template_editor_page"), 10000);
        QVERIFY(waitSettled());
        click("template_type_2");
        QVERIFY(waitSettled());
        // A transfer has neither a category nor remark suggestions. The wait after the type click
        // comes first, so that these checks see the rebuilt form and not the expense form.
        QVERIFY(!shown(QStringLiteral("frequent_remark_chips")));
        QVERIFY(!shown(QStringLiteral("template_category_picker")));
        scrollTo("template_from_asset_dropdown");
        pickOption("template_from_asset_dropdown", QStringLiteral("picker-account-row-%1").arg(cash()));
        const qint64 bank = scalar(QStringLiteral("SELECT id FROM asset WHERE name = '招行'"));
        scrollTo("template_to_asset_dropdown");
        pickOption("template_to_asset_dropdown", QStringLiteral("picker-account-row-%1").arg(bank));
        scrollTo("template_amount_input");
        typeInto("template_amount_input", QStringLiteral("100"));
        scrollTo("template_fee_input");
        typeInto("template_fee_input", QStringLiteral("1"));
        saveShot(QStringLiteral("template-editor-transfer") + suffix());
        click("save_template_button");
        QTRY_VERIFY2_WITH_TIMEOUT(!item("template_editor_page"), qPrintable(editorError()), 10000);
        QVERIFY(waitSettled());
        // The breakfast template is already in the table, so the type picks the row. The fee typed
        // as 1 is stored as 100 minor units.
        QCOMPARE(text(QStringLiteral("SELECT asset_id || '|' || asset_id2 || '|' || fee_minor FROM record_template "
                                     "WHERE type = 2")),
                 QStringLiteral("%1|%2|100").arg(cash()).arg(bank));
    }
    // Presses at the item's horizontal centre, 12 pixels below its top, and moves the pointer
    // vertically by dy; a negative dy goes up. With hold the pointer rests first, as a long press
    // needs; without it the move starts at once, which suits a drag handle.
    void drag(const QString& name, int dy, bool hold)
    {
        QQuickItem* from = item(name.toUtf8().constData());
        QVERIFY(from);
        // The mouse functions of QTest take window coordinates, so the point is mapped from the
        // item to the scene. It is computed once, before the press, because the item itself moves
        // during the drag.
        const QPoint start = from->mapToScene(QPointF(from->width() / 2, 12)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        if (hold) // the press-and-hold interval of the platform starts the drag
            QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
        // The path is split so that the drag receives intermediate positions and not a single
        // jump. Multiplying before dividing keeps the integer steps exact at the end: for dy =
        // -160 they are -20, -40 and so on to -160.
        const int steps = 8;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window, start + QPoint(0, dy * i / steps));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(0, dy));
    }

    // Running totals tie the parts together: templates go from 0 to 2 and back to 1, records from
    // 0 to 2, and the cash balance from 0 to -1250 and then -2500. A step added in between that
    // posts a record or leaves a filter set changes what the later checks find.
    void walkThrough(int width, int height)
    {
        startAt(width, height);
        const bool narrow = width < 1000;
        openTemplates();
        QVERIFY(shown(QStringLiteral("templates_empty_state")));
        saveShot(QStringLiteral("templates-empty") + suffix());

        createBreakfast();
        // Read while the breakfast template is the only row; after createTransfer() the same query
        // would match two.
        const qint64 id = scalar(QStringLiteral("SELECT id FROM record_template"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("template_card_%1").arg(id)), 10000);
        QCOMPARE(textOf(QStringLiteral("template_amount_%1").arg(id).toUtf8().constData()), QStringLiteral("¥ 12.50"));
        createTransfer();
        const qint64 transfer = scalar(QStringLiteral("SELECT id FROM record_template WHERE type = 2"));
        // The book pill and the soft button beside it share one centre line
        // and keep apart.
        {
            QQuickItem* pill = item("templates_book_filter");
            QQuickItem* add = item("add_template_fab");
            QVERIFY(pill && add);
            // On a phone-sized page the add button is the floating one.
            const bool inBar =
                add->parentItem() && add->parentItem()->objectName() == QStringLiteral("zorvel-app-bar-actions");
            // The two items have different parents, so their rectangles are compared in scene
            // coordinates.
            const QRectF p = pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height()));
            const QRectF a = add->mapRectToScene(QRectF(0, 0, add->width(), add->height()));
            // A floating add button skips both geometry checks through the !inBar alternative.
            // Otherwise the centres may differ by less than one pixel, and the gap must be 8 with
            // half a pixel allowed for rounding, so 7.5 still passes.
            QVERIFY2(!inBar || qAbs(p.center().y() - a.center().y()) < 1,
                     qPrintable(QStringLiteral("%1 / %2").arg(p.center().y()).arg(a.center().y())));
            QVERIFY2(!inBar || a.left() - p.right() >= 8 - 0.5, qPrintable(QString::number(a.left() - p.right())));
        }
        saveShot(QStringLiteral("templates-filled") + suffix());

        // "记一笔" posts one record.
        clickNamed(QStringLiteral("template_apply_button_%1").arg(id));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT count(*) FROM record")), qint64(1), 10000);
        // The expected text ends with a bar because the template has no remark: the record stores
        // an empty string, not NULL, which would have made the whole expression NULL.
        QCOMPARE(text(QStringLiteral("SELECT type || '|' || money_minor || '|' || record_cat_id || '|' || asset_id "
                                     "|| '|' || account_book_id || '|' || remark FROM record")),
                 QStringLiteral("0|1250|%1|%2|1|").arg(food()).arg(cash()));
        // The cash account is seeded without a balance, so one expense of 12.50 takes it from 0 to
        // -1250 minor units.
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE name = '现金'")), qint64(-1250));

        // The instant-save switch.
        clickNamed(QStringLiteral("template_autosave_switch_%1").arg(id));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT auto_save FROM record_template WHERE id = %1").arg(id)),
                                  qint64(0), 10000);
        // The second click puts the template back to instant saving, as the editor stored it, for
        // the steps that follow.
        clickNamed(QStringLiteral("template_autosave_switch_%1").arg(id));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT auto_save FROM record_template WHERE id = %1").arg(id)),
                                  qint64(1), 10000);

        // The type filter and the book filter.
        click("template_filter_2");
        QVERIFY(waitSettled());
        QVERIFY(!shown(QStringLiteral("template_card_%1").arg(id)));
        QVERIFY(shown(QStringLiteral("template_card_%1").arg(transfer)));
        // The type filter is reset before the book filter is tried; otherwise the empty list below
        // could come from either of them.
        click("template_filter_all");
        QVERIFY(waitSettled());
        const qint64 travel = scalar(QStringLiteral("SELECT id FROM account_book WHERE name = '旅行'"));
        pickOption("templates_book_filter", QStringLiteral("templates_book_option_%1").arg(travel));
        QVERIFY(waitSettled());
        QTRY_VERIFY(shown(QStringLiteral("templates_empty_state")));
        QCOMPARE(item("templates_book_filter")->property("label").toString(), QStringLiteral("旅行"));
        // Back to all books, since both cards must be in the list again for the drag.
        pickOption("templates_book_filter", QStringLiteral("templates_book_option_all"));
        QVERIFY(waitSettled());
        QTRY_VERIFY(shown(QStringLiteral("template_card_%1").arg(id)));

        // A drag puts the transfer first.
        if (narrow) {
            QVERIFY(!shown(QStringLiteral("template-drag-handle-%1").arg(id)));
            drag(QStringLiteral("template_card_%1").arg(transfer), -160, true);
        } else {
            drag(QStringLiteral("template-drag-handle-%1").arg(transfer), -160, false);
        }
        // A sort value of 1 marks the first place. The value is polled from the database, so the
        // check covers the stored order and not just the position on the screen.
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(QStringLiteral("SELECT sort FROM record_template WHERE id = %1").arg(transfer)), qint64(1), 10000);
        QVERIFY(waitSettled());

        // The remarks tab: a remark through the dialog.
        click("templates_tab_remarks");
        QVERIFY(waitSettled());
        QTRY_VERIFY(shown(QStringLiteral("remarks_empty_state")));
        saveShot(QStringLiteral("remarks-empty") + suffix());
        click("add_remark_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("remark_dialog_content_input"), 5000);
        QVERIFY(waitSettled());
        // Saving with no content must leave the dialog open with its error, and the same dialog is
        // then filled in and saved. The single remark row read below shows that the refused
        // attempt stored nothing.
        click("remark_dialog_save");
        QTRY_COMPARE(textOf("remark_dialog_error"), QStringLiteral("备注内容不能为空"));
        typeInto("remark_dialog_content_input", QStringLiteral("公司楼下"));
        pickOption("remark_dialog_category_dropdown", QStringLiteral("remark_dialog_cat_%1").arg(food()));
        saveShot(QStringLiteral("remark-dialog") + suffix());
        click("remark_dialog_save");
        QTRY_VERIFY_WITH_TIMEOUT(!item("remark_dialog_content_input"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(text(QStringLiteral("SELECT content || '|' || record_cat_id || '|' || used_times FROM remark")),
                 QStringLiteral("公司楼下|%1|0").arg(food()));
        const qint64 remark = scalar(QStringLiteral("SELECT id FROM remark"));
        QTRY_VERIFY(shown(QStringLiteral("remark_item_%1").arg(remark)));
        saveShot(QStringLiteral("remarks-filled") + suffix());

        // Deleting the transfer asks first (the remark's message gone, so it
        // does not cover the question's buttons on narrow windows).
        m_parts.root->messages()->clearAll();
        click("templates_tab_templates");
        QVERIFY(waitSettled());
        clickNamed(QStringLiteral("template_delete_button_%1").arg(transfer));
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
        saveShot(QStringLiteral("template-delete") + suffix());
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT count(*) FROM record_template")), qint64(1), 10000);
        // The templates page is closed before the record editor is pushed, so the editor's closing
        // is judged without that page beneath it.
        m_parts.scope->router()->pop();
        QVERIFY(waitSettled());

        // The quick bar of a new record posts the template and closes.
        m_parts.scope->router()->push(QStringLiteral("/record/new"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("quick_template_%1").arg(id)), 10000);
        QVERIFY(waitSettled());
        // The chip joins name and amount without a space after the currency sign, unlike the
        // card's "¥ 12.50".
        QCOMPARE(item(QStringLiteral("quick_template_%1").arg(id).toUtf8().constData())->property("text").toString(),
                 QStringLiteral("早餐 ¥12.50"));
        QVERIFY(shown(QStringLiteral("quick_template_manage")));
        saveShot(QStringLiteral("record-editor-quick-bar") + suffix());
        clickNamed(QStringLiteral("quick_template_%1").arg(id));
        QTRY_VERIFY_WITH_TIMEOUT(!item("record-editor-page"), 10000);
        QVERIFY(waitSettled());
        // One record came from the card's button and one from the chip; at 1250 each the balance
        // below is -2500.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record")), qint64(2));
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE name = '现金'")), qint64(-2500));
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    // Runs before each test function, so both walks find empty tables and can expect the same
    // fixed counts. cleanup() has closed the application by then, and Qt Test calls it after a
    // failed test too.
    void init() { screens::clearApplicationData(); }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void walkThroughAtDesktopSize() { walkThrough(1280, 800); }
    void walkThroughAtNarrowSize() { walkThrough(600, 900); }

    // The routes' arguments: the tab clamped, the remarks filter.
    void routeArguments()
    {
        startAt(1280, 800);
        // Tab 5 is clamped to the last tab, index 1, and -3 to index 0; text that is not a number
        // also gives 0. The remarks route opens the same page on index 1.
        for (const auto& [location, remarks] :
             std::vector<std::pair<QString, bool>>{{QStringLiteral("/templates?tab=5"), true},
                                                   {QStringLiteral("/templates?tab=-3"), false},
                                                   {QStringLiteral("/templates?tab=x"), false},
                                                   {QStringLiteral("/remarks?categoryId=12"), true}}) {
            openTemplates(location);
            QCOMPARE(item("templates_tabs")->property("value").toInt(), remarks ? 1 : 0);
            // Without the pop, the next round's wait for the page would be met at once by the page
            // of this round.
            m_parts.scope->router()->pop();
            QVERIFY(waitSettled());
        }
        // An unknown type does not stop the editor from opening; it is refused on saving, with the
        // number in the message.
        m_parts.scope->router()->push(QStringLiteral("/templates/new?type=7"));
        QTRY_VERIFY_WITH_TIMEOUT(item("template_editor_page"), 10000);
        QVERIFY(waitSettled());
        click("save_template_button");
        QTRY_COMPARE(textOf("template_form_error"), QStringLiteral("不支持的模板类型 7"));
        m_parts.scope->router()->pop();
        QVERIFY(waitSettled());
        // This test seeds no templates, so id 99 does not exist. Here the error stands in the form
        // as soon as it opens, without a save.
        m_parts.scope->router()->push(QStringLiteral("/templates/99/edit"));
        QTRY_VERIFY_WITH_TIMEOUT(item("template_editor_page"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("template_form_error"), QStringLiteral("账单模板不存在或已删除"));
    }

    // The lists' texts, the remarks filter of the route, a remark of another
    // book's category, the deletion's question, and where the quick bar
    // stays away: a record type without templates, a record being edited.
    void textsFiltersAndWhereTheQuickBarStaysAway()
    {
        struct Seeded {
            qint64 food = 0, travelFood = 0, foodRemark = 0, travelRemark = 0, templateId = 0;
            QString record;
        };
        // Filled inside the seeding callback through the reference capture and read after the
        // start, when the ids are needed for object names and expected rows.
        Seeded ids;
        screens::seedApplicationDatabase([&ids](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"));
            const qint64 travel = b.book(QStringLiteral("旅行"));
            ids.food = b.firstCategory();
            ids.travelFood = b.firstCategory(travel);
            ids.record = b.expense(cash, 800, b.now() - 60000);
            // Runs the service's own command on the builder's connection and returns the new
            // remark's id. A fresh UUID per call keeps the two remarks from sharing one, while the
            // single template below can use a fixed text. The final argument, 3, is the use count
            // read back near the end.
            const auto remark = [&b](const QString& text, qint64 category) {
                return runCommandIn(b.connection(), b.now(), QUuid::createUuid().toString(QUuid::WithoutBraces),
                                    templates::TemplateRemarkService::createRemarkCommand(text, category, 3))
                    .toLongLong();
            };
            ids.foodRemark = remark(QStringLiteral("公司楼下"), ids.food);
            ids.travelRemark = remark(QStringLiteral("机场快线"), ids.travelFood);
            templates::TemplateDraft d;
            d.money = Money::minor(1250);
            d.bookId = 1;
            d.name = QStringLiteral("早餐");
            d.categoryId = ids.food;
            d.assetId = cash;
            // Passing nullopt in place of an id creates a template; the command's result is the
            // new id.
            ids.templateId = runCommandIn(b.connection(), b.now(), QStringLiteral("tpl"),
                                          templates::TemplateRemarkService::saveTemplateCommand(std::nullopt, d))
                                 .toLongLong();
        });
        QVERIFY(start(1280, 800));

        openTemplates();
        click("template_filter_1");
        QTRY_VERIFY(shown(QStringLiteral("templates_empty_state")));
        QCOMPARE(item("templates_empty_state")->property("title").toString(), QStringLiteral("暂无账单模板"));
        click("template_filter_all");
        QTRY_VERIFY(shown(QStringLiteral("template_card_%1").arg(ids.templateId)));
        clickNamed(QStringLiteral("template_delete_button_%1").arg(ids.templateId));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-message"),
                                  QStringLiteral("删除模板不会影响此前已生成的账单。"), 5000);
        click("zorvel-confirm-cancel");
        // The count is read after the question has gone, so it reflects the cancelled deletion:
        // the row is still there.
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record_template")), qint64(1));
        m_parts.scope->router()->pop();
        QVERIFY(waitSettled());

        // The route's category filter, then a search that finds nothing.
        openTemplates(QStringLiteral("/remarks?categoryId=%1").arg(ids.food));
        QCOMPARE(item("remarks_category_filter")->property("value").toLongLong(), ids.food);
        QTRY_VERIFY(shown(QStringLiteral("remark_item_%1").arg(ids.foodRemark)));
        // The preceding wait for the matching remark shows that the list has loaded, so the
        // absence of the other one is the filter's doing.
        QVERIFY(!shown(QStringLiteral("remark_item_%1").arg(ids.travelRemark)));
        typeInto("remarks_search_input", QStringLiteral("无此备注"));
        QTRY_VERIFY(shown(QStringLiteral("remarks_empty_state")));
        QCOMPARE(item("remarks_empty_state")->property("title").toString(), QStringLiteral("未找到匹配的常用备注"));
        // Both the search text and the category filter must go, as either one alone would keep the
        // travel remark hidden.
        click("remarks_search_clear");
        pickOption("remarks_category_filter", QStringLiteral("remarks_filter_all"));
        QVERIFY(waitSettled());

        // Another book's category reads as the generic one; an untouched
        // save keeps the stored category.
        QTRY_VERIFY(shown(QStringLiteral("remark_item_%1").arg(ids.travelRemark)));
        clickNamed(QStringLiteral("edit_remark_%1").arg(ids.travelRemark));
        QTRY_VERIFY_WITH_TIMEOUT(item("remark_dialog_content_input"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(item("remark_dialog_category_dropdown")->property("valueText").toString(),
                 QStringLiteral("通用备注（全部分类可用）"));
        click("remark_dialog_save");
        QTRY_VERIFY_WITH_TIMEOUT(!item("remark_dialog_content_input"), 5000);
        QVERIFY(waitSettled());
        // The dropdown showed the generic text, yet the row must still hold the travel book's
        // category and its use count of 3: what is displayed for a foreign category is not written
        // back.
        QCOMPARE(text(QStringLiteral("SELECT record_cat_id || '|' || used_times FROM remark WHERE id = %1")
                          .arg(ids.travelRemark)),
                 QStringLiteral("%1|3").arg(ids.travelFood));
        m_parts.scope->router()->pop();
        QVERIFY(waitSettled());

        // The quick bar: shown for a new expense, not for an income without
        // templates, nor while a record is edited.
        const QString chip = QStringLiteral("quick_template_%1").arg(ids.templateId);
        m_parts.scope->router()->push(QStringLiteral("/record/new"));
        // Seeing the chip here first proves that the template can appear in the bar, which gives
        // the two absence checks below their meaning.
        QTRY_VERIFY_WITH_TIMEOUT(shown(chip), 10000);
        m_parts.scope->router()->pop();
        QVERIFY(waitSettled());
        m_parts.scope->router()->push(QStringLiteral("/record/new?type=1"));
        QTRY_VERIFY_WITH_TIMEOUT(item("record-editor-page"), 10000);
        // Absence is checked after the page has settled; earlier, a bar that had not been created
        // yet would pass as hidden.
        QVERIFY(waitSettled());
        QVERIFY(!shown(QStringLiteral("record-template-quick-bar")));
        QVERIFY(!shown(QStringLiteral("quick_template_manage")));
        m_parts.scope->router()->pop();
        QVERIFY(waitSettled());
        m_parts.scope->router()->push(QStringLiteral("/record/%1/edit").arg(ids.record));
        QTRY_VERIFY_WITH_TIMEOUT(item("record-editor-page"), 10000);
        QVERIFY(waitSettled());
        QVERIFY(!shown(QStringLiteral("record-template-quick-bar")));
        QVERIFY(!shown(chip));
    }
};

} // namespace

// The class carries Q_OBJECT and is defined in this source file inside an unnamed namespace, so
// its moc file has to be included here, after the definition.
ZM_SCREEN_TEST_MAIN(TemplatesScreenTest)
#include "templates_screen_test.moc"
