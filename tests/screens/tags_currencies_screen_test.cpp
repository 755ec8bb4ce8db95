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

#include "features/currencies/online_rate_providers.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "support/loopback_rate_source.h"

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
