// Smart quick entry on the real application at 1280 x 800 and 600 x 900 (the
// desktop override off, so dialogs show as bottom sheets): the smart-bill
// page opened as the first screen parses a typed sentence, books it from
// the review card and goes home; a bill list becomes candidate cards whose
// edit panel corrects one before the batch books both (Escape closes the
// page only as a centred modal); the record editor's smart fill hands a reviewed bill to the editor, which saves it, and a
// close by hand fills nothing. Every write is read back from the database
// file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace zm;

namespace {

class SmartQuickPageScreenTest : public screens::ScreenTest {
    Q_OBJECT

    QString suffix() const { return QStringLiteral("-%1x%2").arg(m_window->width()).arg(m_window->height()); }
    qint64 records() { return scalar(QStringLiteral("SELECT count(*) FROM record")); }
    fw::Router* router() { return m_parts.scope->router(); }
    // The amount a candidate card shows.
    QString amountOf(const char* card)
    {
        QQuickItem* c = item(card);
        return c ? c->property("amountText").toString() : QString();
    }
    bool shown(const char* name) { return item(name) && screens::shownOnScreen(item(name)); }

    void startAt(int width, int height)
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
            b.category(ledger::kDefaultBookId, QStringLiteral("工资"), catalog::CategoryType::income);
            b.account(QStringLiteral("微信"), 100000);
        });
        QVERIFY(start(width, height));
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
    }
    // Types `lines` into the panel's input, a new line between them.
    void typeLines(const QStringList& lines)
    {
        focusField("smart_quick_text_input");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(m_window, Qt::Key_Return, Qt::ShiftModifier);
            typeKeys(lines[i]);
        }
        QVERIFY(waitSettled());
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void cleanup() { close(); }

    void thePageBooksATypedSentenceAndGoesHome_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void thePageBooksATypedSentenceAndGoesHome()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height);
        router()->go(QStringLiteral("/automation/smart-bill"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("smart_quick_bill_page"), 10000);
        QVERIFY(waitSettled());
        QVERIFY(shown("smart_quick_ocr_settings_button"));
        QVERIFY(!shown("smart_quick_single_card"));
        QVERIFY(!shown("smart_quick_voice_button")); // the default engine on this desktop
        saveShot(QStringLiteral("smart-bill-empty") + suffix());

        // A parse without text shows its message.
        click("smart_quick_parse_button");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("smart_quick_error_banner").isEmpty(), true);
        QVERIFY(shown("smart_quick_error_banner"));

        typeLines({QStringLiteral("午饭花了三十五块")});
        click("smart_quick_parse_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(shown("smart_quick_single_card"));
        QVERIFY(!shown("smart_quick_error_banner"));
        QCOMPARE(textOf("smart_quick_amount_input"), QStringLiteral("35.00"));
        QCOMPARE(textOf("smart_quick_remark_input"), QStringLiteral("午饭"));
        QCOMPARE(textOf("smart_quick_confirm_button"), QStringLiteral("确认入账"));
        saveShot(QStringLiteral("smart-bill-review") + suffix());

        if (width >= 1000)
            scrollTo("smart_quick_confirm_button");
        click("smart_quick_confirm_button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(records(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record")), 3500);
        QCOMPARE(text(QStringLiteral("SELECT remark FROM record")), QStringLiteral("午饭"));
        QCOMPARE(text(QStringLiteral("SELECT c.name FROM record r JOIN record_category c ON c.id = r.record_cat_id")),
                 QStringLiteral("餐饮"));
        QCOMPARE(scalar(QStringLiteral("SELECT length(command_id) FROM zm_write_command "
                                       "WHERE command_id LIKE 'smart-q:%'")),
                 56);
        // Opened first, the page goes home.
        QTRY_VERIFY(!shown("smart_quick_bill_page"));
        QCOMPARE(router()->location(), QStringLiteral("/"));
    }

    void candidatesAreCorrectedAndBookedTogether_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void candidatesAreCorrectedAndBookedTogether()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height);
        router()->push(QStringLiteral("/automation/smart-bill"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("smart_quick_bill_page"), 10000);
        // Escape closes the page only where it is a centred modal.
        focusField("smart_quick_text_input");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(waitSettled());
        QCOMPARE(shown("smart_quick_bill_page"), width < 1000);
        if (width >= 1000) {
            router()->push(QStringLiteral("/automation/smart-bill"));
            QTRY_VERIFY_WITH_TIMEOUT(shown("smart_quick_bill_page"), 10000);
        }
        typeLines({QStringLiteral("2026年3月"), QStringLiteral("美团外卖"), QStringLiteral("-25.50"),
                   QStringLiteral("03-02 12:10"), QStringLiteral("工资"), QStringLiteral("+8000.00")});
        click("smart_quick_parse_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(shown("smart_quick_multi_section"));
        QCOMPARE(textOf("smart_quick_confirm_batch_button"), QStringLiteral("批量入账 (2)"));
        QCOMPARE(amountOf("smart_quick_candidate_0"), QStringLiteral("¥25.50"));
        scrollTo("smart_quick_multi_section");
        saveShot(QStringLiteral("smart-bill-candidates") + suffix());

        // The edit panel corrects the first one's amount and remark.
        scrollTo("smart_quick_candidate_0");
        click("smart_quick_candidate_edit_0");
        QTRY_VERIFY_WITH_TIMEOUT(shown("ocr_edit_amount_input"), 5000);
        QCOMPARE(textOf("ocr_edit_amount_input"), QStringLiteral("25.50"));
        replaceText("ocr_edit_amount_input", QStringLiteral("26"));
        replaceText("ocr_edit_remark_input", QStringLiteral("外卖午饭"));
        saveShot(QStringLiteral("smart-bill-edit") + suffix());
        click("ocr_edit_save_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(!shown("ocr_edit_amount_input"));
        QCOMPARE(amountOf("smart_quick_candidate_0"), QStringLiteral("¥26.00"));

        scrollTo("smart_quick_multi_section");
        click("smart_quick_confirm_batch_button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(records(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record WHERE remark = '外卖午饭'")), 2600);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record WHERE type = 1")), 800000);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM zm_write_command WHERE command_id LIKE 'ocr-rec:%'")), 2);
        // Pushed over the home, the page pops.
        QTRY_VERIFY(!shown("smart_quick_bill_page"));
    }

    void theEditorsSmartFillHandsTheBillOver_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void theEditorsSmartFillHandsTheBillOver()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height);
        const bool desktop = width >= 1000;
        router()->push(QStringLiteral("/record/new"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("record-editor-page"), 10000);
        QVERIFY(waitSettled());

        // Closed by hand: nothing is filled.
        click("record_editor_smart_fill_button");
        QTRY_VERIFY_WITH_TIMEOUT(shown("smart_quick_content"), 5000);
        QCOMPARE(shown("smart_quick_dialog_close_button"), desktop);
        QVERIFY(desktop ? shown("smart_quick_dialog") : shown("smart_quick_sheet"));
        saveShot(QStringLiteral("smart-bill-prefill") + suffix());
        if (desktop)
            click("smart_quick_dialog_close_button");
        else
            QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(waitSettled());
        QTRY_VERIFY(!shown("smart_quick_content"));
        QCOMPARE(records(), 0);

        click("record_editor_smart_fill_button");
        QTRY_VERIFY_WITH_TIMEOUT(shown("smart_quick_content"), 5000);
        typeLines({QStringLiteral("午饭花了三十五块")});
        click("smart_quick_parse_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(shown("smart_quick_single_card"));
        QCOMPARE(textOf("smart_quick_confirm_button"), QStringLiteral("填入记账单"));
        scrollTo("smart_quick_confirm_button");
        saveShot(QStringLiteral("smart-bill-prefill-review") + suffix());
        click("smart_quick_confirm_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(!shown("smart_quick_content"));
        QCOMPARE(records(), 0);
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("35.00"));

        // Saved as the editor saves: Enter on the desktop, its keypad's key
        // in the narrow layout.
        QVERIFY(waitSettled());
        if (desktop) {
            item("amount")->forceActiveFocus();
            QTest::keyClick(m_window, Qt::Key_Return);
        } else {
            click("editor-save-btn");
        }
        QVERIFY(waitSettled());
        QTRY_COMPARE(records(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record")), 3500);
        QCOMPARE(text(QStringLiteral("SELECT c.name FROM record r JOIN record_category c ON c.id = r.record_cat_id")),
                 QStringLiteral("餐饮"));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(SmartQuickPageScreenTest)
#include "smart_quick_page_screen_test.moc"
