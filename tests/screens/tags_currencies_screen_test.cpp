// The tags page at 1280 x 800 and 600 x 900 on tags seeded through the
// catalog's commands: the sections and badges, hiding, folding, a sub-tag
// added to a folded group, drops, the group deletion with its links, and the
// empty page with its first tag; read back from the database file.
//
// The currencies page at 1280 x 800 and 600 x 900 against a rate source on
// 127.0.0.1 (the application's rate clients are kept on the loopback
// address): online rates switched on, the custom source set through its
// dialog (a refused address first), USD and IDR added with fetched rates,
// IDR renamed without touching its price, a manual synchronisation, a
// delete after its confirmation and the online rates switched off again;
// every write read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "data/catalog/catalog_service.h"
#include "features/currencies/online_rate_providers.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "support/loopback_rate_source.h"
#include "support/steady_click.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace zm;

namespace {

class TagsCurrenciesScreenTest : public screens::ScreenTest {
    Q_OBJECT

    std::unique_ptr<test::LoopbackRateSource> m_source;

    bool shown(const char* name)
    {
        QQuickItem* it = item(name);
        return it && it->isVisible();
    }
    QString settingsText()
    {
        return text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'online_rate_settings'"));
    }
    QString rateOf(const char* code)
    {
        return text(QStringLiteral("SELECT rate_to_anchor FROM currency WHERE code = '%1'").arg(QLatin1String(code)));
    }
    // The tag ids of the seeded ledger.
    struct TagIds {
        QString group, a, b, s1, s2, s3, stray;
        qint64 home = 0, trip = 0;
    } m_tags;

    QString tagOrder()
    {
        return text(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM tag ORDER BY sort, name)"));
    }
    QString tagItemName(const char* prefix, const QString& id) { return QString::fromLatin1(prefix) + id; }
    bool shownTagItem(const char* prefix, const QString& id)
    {
        return shown(tagItemName(prefix, id).toUtf8().constData());
    }
    QString badge(const QString& id) { return textOf(tagItemName("tag-count-", id).toUtf8().constData()); }
    void clickTag(const char* prefix, const QString& id) { click(tagItemName(prefix, id).toUtf8().constData()); }
    // Holds the drag handle of tag `id`, moves the pointer by `dy` in small
    // steps and lets go: the drop a user makes.
    void dragHandle(const QString& id, int dy)
    {
        QQuickItem* handle = item(tagItemName("tag-drag-handle-", id).toUtf8().constData());
        QVERIFY(handle);
        QVERIFY(waitSettled());
        const QPoint start = test::centreOf(handle).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window, start + QPoint(0, dy * i / steps));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(0, dy));
    }
    // The first visible item `name` inside the route layer at `location`.
    QQuickItem* inRoute(const QString& location, const char* name)
    {
        return screens::findItem(item(("route-layer-" + location).toUtf8().constData()), QString::fromUtf8(name), true);
    }
    // The dialog frame of the route at `location`; null while it is a full page.
    QQuickItem* modalFrame(const QString& location) { return inRoute(location, "desktop-modal-dialog-surface"); }
    // Group 项目 {装修, 软装} and 出差, 聚餐, 打车 standalone, plus 旧子标签 whose
    // parent is the plain tag 打车; one record of the current book tagged with
    // both sub-tags, one of the other book tagged 聚餐.
    void seedTags()
    {
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_tags.home = b.book(QStringLiteral("家庭"));
            m_tags.trip = b.book(QStringLiteral("旅行"));
            b.makeCurrent(m_tags.home);
            const qint64 cash = b.account(QStringLiteral("现金"), 50000);
            m_tags.group =
                runCommandIn(b.connection(), b.now(), QStringLiteral("seed-tag-group"),
                             catalog::CatalogService::createTagCommand(catalog::TagDraft{
                                 .name = QStringLiteral("项目"), .isGroup = true, .color = QStringLiteral("#1E88E5")}));
            m_tags.a = b.tag(QStringLiteral("装修"), m_tags.group);
            m_tags.b = b.tag(QStringLiteral("软装"), m_tags.group);
            m_tags.s1 = b.tag(QStringLiteral("出差"));
            m_tags.s2 = b.tag(QStringLiteral("聚餐"));
            m_tags.s3 = b.tag(QStringLiteral("打车"));
            m_tags.stray = b.tag(QStringLiteral("旧子标签"));
            b.connection().execute(
                QStringLiteral("UPDATE tag SET parent_tag_id = '%1' WHERE tag_id = '%2'").arg(m_tags.s3, m_tags.stray));
            const qint64 food = b.category(m_tags.home, QStringLiteral("家装"));
            b.expense(cash, 1000, b.now(), {.bookId = m_tags.home, .categoryId = food, .tagIds = {m_tags.a, m_tags.b}});
            const qint64 fun = b.category(m_tags.trip, QStringLiteral("玩乐"));
            b.expense(cash, 2000, b.now(), {.bookId = m_tags.trip, .categoryId = fun, .tagIds = {m_tags.s2}});
        });
    }
    void openTags()
    {
        m_parts.scope->router()->push(QStringLiteral("/tags"));
        QTRY_VERIFY_WITH_TIMEOUT(item("tags_page"), 10000);
    }

    void openCurrencies()
    {
        m_parts.scope->container()->setState(currencies::onlineRateHttpClientFactoryProvider,
                                             test::loopbackOnlyClients());
        m_parts.scope->router()->push(QStringLiteral("/currencies"));
        QTRY_VERIFY_WITH_TIMEOUT(item("currency-CNY"), 10000);
    }
    // Adds `code` through the dialog, waiting for the fetched price.
    void addFetched(const char* code, const QString& price)
    {
        click("add-currency");
        QTRY_VERIFY_WITH_TIMEOUT(item("currency-code"), 5000);
        typeInto("currency-code", QString::fromLatin1(code).toLower());
        QTRY_COMPARE_WITH_TIMEOUT(textOf("currency-price"), price, 10000);
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        m_source = std::make_unique<test::LoopbackRateSource>(QMap<QString, QString>{
            {QStringLiteral("USD"), QStringLiteral("0.1385")}, {QStringLiteral("IDR"), QStringLiteral("2200")}});
    }
    void cleanup()
    {
        close();
        m_source.reset();
    }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // Sections, badges, hiding, folding, a sub-tag added to a folded group,
    // drops and the deletion of a group with its sub-tags and links.
    void tagsPageSectionsWritesAndDrops()
    {
        seedTags();
        QVERIFY(start(1280, 800));
        openTags();
        QTRY_VERIFY_WITH_TIMEOUT(shownTagItem("tag-group-block-", m_tags.group), 10000);
        QVERIFY(shown("tags-standalone-heading"));
        QVERIFY(shownTagItem("tag-child-item-", m_tags.a));
        // A sub-tag whose parent is a plain tag is standalone.
        QVERIFY(shownTagItem("tag-solo-item-", m_tags.stray));
        QVERIFY(!item(tagItemName("tag-child-item-", m_tags.stray).toUtf8().constData()));
        // The current book's counts; the group counts its record once.
        QTRY_COMPARE_WITH_TIMEOUT(badge(m_tags.group), QStringLiteral("1 笔"), 10000);
        QCOMPARE(badge(m_tags.a), QStringLiteral("1 笔"));
        QCOMPARE(badge(m_tags.s2), QStringLiteral("0 笔"));
        QVERIFY(shownTagItem("tag-dot-", m_tags.group));

        // Another book made current elsewhere: the badges change, the list stays.
        runVoid([](std::shared_ptr<catalog::CatalogService> s, qint64 book) -> QCoro::Task<> {
            co_await s->setCurrentBook(QStringLiteral("test-switch-book"), book);
        }(run(m_parts.scope->container()->read(catalogServiceProvider)), m_tags.trip));
        QTRY_COMPARE_WITH_TIMEOUT(badge(m_tags.s2), QStringLiteral("1 笔"), 10000);
        QCOMPARE(badge(m_tags.group), QStringLiteral("0 笔"));
        QVERIFY(shownTagItem("tag-solo-item-", m_tags.s1));

        // Hiding the group: no colour dot, "取消隐藏" in its menu.
        clickTag("tag-menu-", m_tags.group);
        clickTag("hide-tag-", m_tags.group);
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(QStringLiteral("SELECT hidden FROM tag WHERE tag_id = '%1'").arg(m_tags.group)), 1, 10000);
        QTRY_VERIFY(!shownTagItem("tag-dot-", m_tags.group));
        QCOMPARE(scalar(QStringLiteral("SELECT SUM(hidden) FROM tag")), 1); // the sub-tags keep their flags
        saveShot(QStringLiteral("tags-page-1280x800"));

        // Folded, then a sub-tag added through the form: the group opens again.
        clickTag("toggle-expand-tag-", m_tags.group);
        QTRY_VERIFY(!shownTagItem("tag-child-item-", m_tags.a));
        clickTag("add-subtag-", m_tags.group);
        QTRY_VERIFY_WITH_TIMEOUT(item("tag-name"), 5000);
        QVERIFY(!shown("tag-as-group"));
        QCOMPARE(textOf("zorvel-modal-title"), QStringLiteral("新建二级标签"));
        typeInto("tag-name", QStringLiteral("灯具"));
        click("tag-save");
        QTRY_VERIFY_WITH_TIMEOUT(shownTagItem("tag-child-item-", m_tags.a), 10000);
        QCOMPARE(text(QStringLiteral("SELECT parent_tag_id FROM tag WHERE name = '灯具'")), m_tags.group);

        // A drop on its own place sends nothing; the first standalone tag
        // dragged by its handle to the end writes the canonical order, sorts
        // from 0.
        const qint64 commands = scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command"));
        dragHandle(m_tags.s2, 12);
        QVERIFY(waitSettled());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), commands);
        QQuickItem* soloRow = item(tagItemName("tag-solo-item-", m_tags.s1).toUtf8().constData());
        QVERIFY(soloRow);
        dragHandle(m_tags.s1, int(soloRow->height() * 3.6));
        QTRY_COMPARE_WITH_TIMEOUT(tagOrder(), QStringLiteral("项目,装修,软装,灯具,聚餐,打车,旧子标签,出差"), 10000);
        QCOMPARE(text(QStringLiteral("SELECT group_concat(sort, ',') FROM (SELECT sort FROM tag ORDER BY sort)")),
                 QStringLiteral("0,1,2,3,4,5,6,7"));
        // A sub-tag moves within its group only: the third one dragged above the first.
        QQuickItem* childRow = item(tagItemName("tag-child-item-", m_tags.a).toUtf8().constData());
        QVERIFY(childRow);
        const QString lamp = text(QStringLiteral("SELECT tag_id FROM tag WHERE name = '灯具'"));
        QTRY_VERIFY(shownTagItem("tag-drag-handle-", lamp));
        dragHandle(lamp, -int(childRow->height() * 2.4));
        QTRY_COMPARE_WITH_TIMEOUT(tagOrder(), QStringLiteral("项目,灯具,装修,软装,聚餐,打车,旧子标签,出差"), 10000);

        // Deleting the group after its prompt: its sub-tags and their links go.
        clickTag("tag-menu-", m_tags.group);
        click("tag-delete");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-message"),
                                  QStringLiteral("确定删除标签组“项目”吗？其下的子标签以及所有账单关联将一并清除。"),
                                  5000);
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(tagOrder(), QStringLiteral("聚餐,打车,旧子标签,出差"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"), QStringLiteral("标签“项目”已删除"), 10000);
        QTRY_VERIFY(!shownTagItem("tag-group-block-", m_tags.group));
        QCOMPARE(
            scalar(
                QStringLiteral("SELECT COUNT(*) FROM tag_record WHERE tag_id IN ('%1', '%2')").arg(m_tags.a, m_tags.b)),
            0);
        // Only standalone tags left: one card without the heading.
        QVERIFY(!shown("tags-standalone-heading"));
        QVERIFY(shown("tags-standalone-card"));
    }

    // Opened from the record editor's tag picker on a desktop window, the
    // page is a centred modal of at most 780 x 700 with a close button and
    // no back arrow; a tag and the rankings open their statistics as modals
    // of at most 860 x 720 above it; Escape closes the top one, the close
    // button the page.
    void tagsPageAsAModalOverTheEditor()
    {
        seedTags();
        QVERIFY(start(1280, 800));
        const QString tags = QStringLiteral("/tags");
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(screens::shownOnScreen(item("editor-tags-pill")), 10000);
        click("editor-tags-pill");
        QTRY_VERIFY_WITH_TIMEOUT(item("manage-tags-sheet-btn"), 5000);
        click("manage-tags-sheet-btn");
        QTRY_VERIFY_WITH_TIMEOUT(modalFrame(tags), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(inRoute(tags, "tag-group-block-" + m_tags.group.toUtf8()), 10000);
        QCOMPARE(modalFrame(tags)->width(), 780.0);
        QCOMPARE(modalFrame(tags)->height(), 700.0);
        QVERIFY(!inRoute(tags, "zorvel-app-bar-back"));
        QVERIFY(inRoute(tags, "zorvel-modal-app-bar-close"));
        saveShot(QStringLiteral("tags-page-modal-1280x800"));

        // A tag's statistics above the page, then Escape back to the page.
        const QString detail = QStringLiteral("/stats/tag/") + m_tags.s1;
        clickTag("tag-solo-item-", m_tags.s1);
        QTRY_VERIFY_WITH_TIMEOUT(modalFrame(detail), 10000);
        QVERIFY(modalFrame(detail)->width() <= 860.0);
        QVERIFY(modalFrame(detail)->height() <= 720.0);
        QTRY_VERIFY_WITH_TIMEOUT(inRoute(detail, "tag-detail-stats-page"), 10000);
        QCOMPARE(m_parts.scope->router()->location(), detail);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item(("route-layer-" + detail).toUtf8().constData()));
        QVERIFY(modalFrame(tags));

        // A sub-tag's statistics the same way; the rankings from the bar.
        const QString child = QStringLiteral("/stats/tag/") + m_tags.a;
        clickTag("tag-child-item-", m_tags.a);
        QTRY_VERIFY_WITH_TIMEOUT(modalFrame(child), 10000);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item(("route-layer-" + child).toUtf8().constData()));
        const QString rankings = QStringLiteral("/stats/tags");
        clickItem(inRoute(tags, "tags-stats-btn"));
        QTRY_VERIFY_WITH_TIMEOUT(modalFrame(rankings), 10000);
        QVERIFY(modalFrame(rankings)->width() <= 860.0);
        QVERIFY(modalFrame(rankings)->height() <= 720.0);
        QTRY_VERIFY_WITH_TIMEOUT(inRoute(rankings, "tag-rankings-page"), 10000);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item(("route-layer-" + rankings).toUtf8().constData()));

        // Escape closes the page itself, back to the editor.
        QTRY_VERIFY(modalFrame(tags));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("tags_page"));
        QTRY_VERIFY(screens::shownOnScreen(item("record-editor-page")));

        // Opened again, its close button closes it.
        click("editor-tags-pill");
        QTRY_VERIFY_WITH_TIMEOUT(item("manage-tags-sheet-btn"), 5000);
        click("manage-tags-sheet-btn");
        QTRY_VERIFY_WITH_TIMEOUT(inRoute(tags, "zorvel-modal-app-bar-close"), 10000);
        clickItem(inRoute(tags, "zorvel-modal-app-bar-close"));
        QTRY_VERIFY(!item("tags_page"));
        QVERIFY(screens::shownOnScreen(item("record-editor-page")));
    }

    // At 600 x 900 with no tag: the empty state, then the first tag through
    // the floating button and the form.
    void narrowEmptyPageAddsTheFirstTag()
    {
        QVERIFY(start(600, 900));
        openTags();
        QTRY_VERIFY_WITH_TIMEOUT(shown("tags-empty"), 10000);
        click("add-tag");
        QTRY_VERIFY_WITH_TIMEOUT(item("tag-name"), 5000);
        QVERIFY(shown("tag-as-group"));
        typeInto("tag-name", QStringLiteral("出差"));
        saveShot(QStringLiteral("tag-form-600x900"));
        click("tag-save");
        QTRY_VERIFY_WITH_TIMEOUT(!shown("tags-empty"), 10000);
        QVERIFY(shown("tags-standalone-card"));
        QVERIFY(!shown("tags-standalone-heading"));
        QCOMPARE(tagOrder(), QStringLiteral("出差"));
        saveShot(QStringLiteral("tags-page-600x900"));
    }

    void onlineSourceAddEditSyncAndDelete()
    {
        QVERIFY(start(1280, 800));
        openCurrencies();
        QVERIFY(shown("online-rate-offline-note"));
        QVERIFY(!shown("online-rate-auto-switch"));
        QVERIFY(!shown("online-rate-sync-now"));
        QVERIFY(!shown("currency-delete-CNY"));
        saveShot(QStringLiteral("currencies-offline-1280x800"));

        // Online rates on: the automatic-sync switch, the lines and the buttons appear.
        click("online-rate-enable-switch");
        QTRY_VERIFY_WITH_TIMEOUT(shown("online-rate-sync-now"), 10000);
        QVERIFY(shown("online-rate-auto-switch"));
        QVERIFY(!shown("online-rate-offline-note"));
        QCOMPARE(textOf("online-rate-last-sync-status"), QStringLiteral("上次同步：尚未执行在线同步"));
        QVERIFY(settingsText().contains(QStringLiteral("\"enabled\":true")));

        // The custom source: a refused address stays with its message, then the loopback one.
        click("online-rate-source-btn");
        QTRY_VERIFY_WITH_TIMEOUT(item("online-rate-custom-url-input"), 5000);
        QVERIFY(!shown("online-rate-reset-source"));
        typeInto("online-rate-custom-url-input", QStringLiteral("ftp://x"));
        click("online-rate-save-source");
        QTRY_COMPARE(textOf("online-rate-custom-url-error"),
                     QStringLiteral("自定义汇率源须为有效的 https:// 或 http:// 地址"));
        replaceText("online-rate-custom-url-input", m_source->url());
        saveShot(QStringLiteral("custom-rate-source-1280x800"));
        click("online-rate-save-source");
        QTRY_VERIFY_WITH_TIMEOUT(!item("online-rate-custom-url-input"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("snack-bar-text"), QStringLiteral("已保存自定义汇率源"), 10000);
        QVERIFY(settingsText().contains(m_source->url()));

        // USD: name, symbol and price come from the catalogue and the source.
        addFetched("USD", QStringLiteral("7.2202"));
        QCOMPARE(textOf("currency-name"), QStringLiteral("美元"));
        QCOMPARE(textOf("currency-symbol"), QStringLiteral("$"));
        QCOMPARE(textOf("currency-help"), QStringLiteral("实时汇率来源：自定义源 (127.0.0.1)"));
        saveShot(QStringLiteral("currency-dialog-add-1280x800"));
        click("currency-save");
        QTRY_VERIFY_WITH_TIMEOUT(item("currency-USD"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!item("currency-code"), 5000);
        QCOMPARE(rateOf("USD"), QStringLiteral("0.1385"));
        QVERIFY(settingsText().contains(QStringLiteral("\"lastSyncSource\":\"自定义源 (127.0.0.1)\"")));
        QCOMPARE(m_source->requests(), 1);

        // IDR, then renamed with its price untouched: the rate stays 2200.
        addFetched("IDR", QStringLiteral("0.0005"));
        click("currency-save");
        QTRY_VERIFY_WITH_TIMEOUT(item("currency-IDR"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!item("currency-code"), 5000); // the add dialog has gone
        QCOMPARE(rateOf("IDR"), QStringLiteral("2200"));
        click("currency-IDR");
        QTRY_VERIFY_WITH_TIMEOUT(item("currency-name"), 10000);
        QVERIFY(item("currency-code")->property("readOnly").toBool());
        QVERIFY(!shown("currency-preset"));
        QCOMPARE(textOf("currency-price-label"), QStringLiteral("汇率"));
        QCOMPARE(textOf("currency-price"), QStringLiteral("0.0005"));
        replaceText("currency-name", QStringLiteral("印尼卢比"));
        saveShot(QStringLiteral("currency-dialog-edit-1280x800"));
        click("currency-save");
        QTRY_VERIFY_WITH_TIMEOUT(!item("currency-name"), 10000);
        QCOMPARE(text(QStringLiteral("SELECT name FROM currency WHERE code = 'IDR'")), QStringLiteral("印尼卢比"));
        QCOMPARE(rateOf("IDR"), QStringLiteral("2200"));

        // A manual synchronisation with nothing changed names the source.
        click("online-rate-sync-now");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("snack-bar-text"),
                                  QStringLiteral("已更新 0 个外币汇率（来源：自定义源 (127.0.0.1)）"), 10000);
        QTRY_VERIFY(item("online-rate-sync-now")->isEnabled());
        QTRY_VERIFY(textOf("online-rate-last-sync-status").contains(QStringLiteral("来源：自定义源 (127.0.0.1)")));
        saveShot(QStringLiteral("currencies-online-1280x800"));

        // Delete IDR after the confirmation.
        click("currency-delete-IDR");
        confirmAsk();
        QTRY_VERIFY_WITH_TIMEOUT(!item("currency-IDR"), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM currency WHERE code = 'IDR'")), 0);

        // Online rates off again: the note is back, the stored address kept.
        click("online-rate-enable-switch");
        QTRY_VERIFY_WITH_TIMEOUT(shown("online-rate-offline-note"), 10000);
        QVERIFY(!shown("online-rate-sync-now"));
        QVERIFY(settingsText().contains(QStringLiteral("\"enabled\":false")));
    }

    // At 600 x 900 the add button floats over the list and the dialogs open
    // as bottom sheets or narrow dialogs; a typed price is stored as its
    // reciprocal.
    void narrowWindowAddsWithATypedPrice()
    {
        QVERIFY(start(600, 900));
        openCurrencies();
        saveShot(QStringLiteral("currencies-offline-600x900"));
        click("add-currency");
        QTRY_VERIFY_WITH_TIMEOUT(item("currency-code"), 5000);
        typeInto("currency-code", QStringLiteral("eur"));
        QTRY_COMPARE(textOf("currency-name"), QStringLiteral("欧元"));
        typeInto("currency-price", QStringLiteral("7.8"));
        saveShot(QStringLiteral("currency-dialog-add-600x900"));
        click("currency-save");
        QTRY_VERIFY_WITH_TIMEOUT(item("currency-EUR"), 10000);
        QCOMPARE(rateOf("EUR"), QStringLiteral("0.128205128205"));
        // The edit dialog keeps the code and shows the stored rate's price.
        click("currency-EUR");
        QTRY_VERIFY_WITH_TIMEOUT(item("currency-name"), 10000);
        QVERIFY(item("currency-code")->property("readOnly").toBool());
        QCOMPARE(textOf("currency-price-label"), QStringLiteral("汇率"));
        saveShot(QStringLiteral("currency-dialog-edit-600x900"));
        click("currency-save");
        QTRY_VERIFY_WITH_TIMEOUT(!item("currency-name"), 10000);
        QCOMPARE(rateOf("EUR"), QStringLiteral("0.128205128205"));
        QCOMPARE(m_source->requests(), 0); // online rates are off
        click("online-rate-enable-switch");
        QTRY_VERIFY_WITH_TIMEOUT(shown("online-rate-source-btn"), 10000);
        saveShot(QStringLiteral("currencies-online-600x900"));
        click("online-rate-source-btn");
        QTRY_VERIFY_WITH_TIMEOUT(item("online-rate-custom-url-input"), 5000);
        saveShot(QStringLiteral("custom-rate-source-600x900"));
        click("online-rate-cancel-source");
        QTRY_VERIFY_WITH_TIMEOUT(!item("online-rate-custom-url-input"), 5000);
        QVERIFY(!settingsText().contains(QStringLiteral("127.0.0.1")));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(TagsCurrenciesScreenTest)
#include "tags_currencies_screen_test.moc"
