// The bank-card memos at 1280 x 800 and 600 x 900: the empty pages, the
// filter control sliding the pages and a swipe setting the filter, a memo
// added through the editor (the number typed with a hyphen, the logo
// recognised from the name, the icon picker confirmed unchanged), the tile
// masked and revealed one by one and all at once, the copies to the
// clipboard, the editor opened on a memo, and the deletion after its
// question; every write read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "features/bank_card/bank_card_providers.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "support/steady_click.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace zm;

namespace {

class ToolsImagesCardsScreenTest : public screens::ScreenTest {
    Q_OBJECT

    bool shown(const QString& name)
    {
        QQuickItem* it = item(name.toUtf8().constData());
        return it && it->isVisible();
    }
    void clickNamed(const QString& name) { click(name.toUtf8().constData()); }
    QString cardRow()
    {
        return text(QStringLiteral("SELECT card_type || '|' || card_name || '|' || card_no || '|' || card_owner || '|' "
                                   "|| sort || '|' || card_asset_id FROM bank_card ORDER BY id LIMIT 1"));
    }
    int pagerIndex() { return item("bank_cards_page_view")->property("currentIndex").toInt(); }
    std::optional<qint64> filter() { return bank_card::BankCardFilterNotifier::value(*m_parts.scope->container()); }
    void openCards()
    {
        m_parts.scope->router()->push(QStringLiteral("/bank-cards"));
        QTRY_VERIFY_WITH_TIMEOUT(item("bank_cards_page"), 10000);
        QVERIFY(waitSettled());
    }
    // Adds the memo of the end-to-end story through the editor.
    void addCmbCard()
    {
        click("add_bank_card_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
        typeInto("bank_card_name_input", QStringLiteral("招商银行储蓄卡"));
        QTRY_VERIFY(item("bank_card_icon_picker_trigger")
                        ->property("subtitle")
                        .toString()
                        .endsWith(QStringLiteral("（已按名称自动关联）")));
        typeInto("bank_card_no_input", QStringLiteral("6225 8802-1234 5678x"));
        QCOMPARE(textOf("bank_card_no_input"), QStringLiteral("6225 8802-1234 5678"));
        QCOMPARE(textOf("editor_grouped_preview"), QStringLiteral("6225 8802 1234 5678"));
        typeInto("bank_card_owner_input", QStringLiteral("张三"));
        saveShot(QStringLiteral("bank-card-editor-%1").arg(m_window->width()));
        click("save_bank_card_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init() { screens::clearApplicationData(); }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void memosAtDesktopSize()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        QVERIFY(start(1280, 800));
        openCards();
        QVERIFY(shown(QStringLiteral("bank_cards_empty_state")));
        saveShot(QStringLiteral("bank-cards-empty-1280x800"));

        // The control slides the pages; a swipe back sets the filter.
        click("card_filter_1");
        QTRY_COMPARE(pagerIndex(), 2);
        QCOMPARE(filter(), std::optional<qint64>(1));
        QVERIFY(shown(QStringLiteral("bank_cards_empty_state")));
        QMetaObject::invokeMethod(item("bank_cards_page_view"), "setCurrentIndex", Q_ARG(int, 1));
        QVERIFY(waitSettled());
        QCOMPARE(filter(), std::optional<qint64>(0));
        click("card_filter_all");
        QTRY_COMPARE(pagerIndex(), 0);

        addCmbCard();
        QCOMPARE(cardRow(), QStringLiteral("0|招商银行储蓄卡|6225880212345678|张三|-1|-1"));
        const QString id = text(QStringLiteral("SELECT id FROM bank_card"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("card_no_display_") + id), 10000);
        QCOMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("**** 5678"));
        saveShot(QStringLiteral("bank-cards-masked-1280x800"));

        clickNamed(QStringLiteral("copy_card_no_") + id);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("6225880212345678"));
        clickNamed(QStringLiteral("copy_card_full_") + id);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("招商银行储蓄卡（储蓄卡）\n卡号：6225 8802 1234 5678\n持卡人：张三"));

        clickNamed(QStringLiteral("toggle_card_mask_") + id);
        QTRY_COMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("6225 8802 1234 5678"));
        click("toggle_global_card_mask"); // all shown, no exceptions
        QVERIFY(waitSettled());
        QCOMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("6225 8802 1234 5678"));
        saveShot(QStringLiteral("bank-cards-revealed-1280x800"));
        click("toggle_global_card_mask");
        QTRY_COMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("**** 5678"));

        // The editor on the memo: the number in groups, the picker confirmed
        // unchanged stores the recognised look as the memo's own.
        clickNamed(QStringLiteral("edit_bank_card_") + id);
        QTRY_VERIFY_WITH_TIMEOUT(item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("bank_card_no_input"), QStringLiteral("6225 8802 1234 5678"));
        click("bank_card_icon_picker_trigger");
        QTRY_VERIFY_WITH_TIMEOUT(item("visual-picker-confirm"), 5000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bank-card-picker-1280x800"));
        click("visual-picker-confirm");
        QTRY_VERIFY(!item("visual-picker-confirm"));
        click("save_bank_card_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(text(QStringLiteral("SELECT card_no FROM bank_card")), QStringLiteral("6225880212345678"));
        QVERIFY(text(QStringLiteral("SELECT card_color FROM bank_card")).contains(QStringLiteral("|icon:")));

        clickNamed(QStringLiteral("delete_bank_card_") + id);
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bank-card-delete-1280x800"));
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT count(*) FROM bank_card")), qint64(0), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("bank_cards_empty_state")), 10000);
    }

    void memosAtNarrowSize()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        QVERIFY(start(600, 900));
        m_parts.adaptive->setDesktopOverride(false);
        QVERIFY(waitSettled());
        openCards();
        QVERIFY(shown(QStringLiteral("add_bank_card_fab")));
        addCmbCard();
        QCOMPARE(cardRow(), QStringLiteral("0|招商银行储蓄卡|6225880212345678|张三|-1|-1"));
        const QString id = text(QStringLiteral("SELECT id FROM bank_card"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("card_no_display_") + id), 10000);
        // No handle on narrow windows: a long press drags.
        QVERIFY(!shown(QStringLiteral("bank-card-drag-handle-") + id));
        saveShot(QStringLiteral("bank-cards-masked-600x900"));
        click("card_filter_1");
        QTRY_COMPARE(pagerIndex(), 2);
        QVERIFY(shown(QStringLiteral("bank_cards_empty_state")));
        click("card_filter_0");
        QTRY_COMPARE(pagerIndex(), 1);
        QTRY_VERIFY(shown(QStringLiteral("card_no_display_") + id));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(ToolsImagesCardsScreenTest)
#include "tools_images_cards_screen_test.moc"
