// The currencies page's view model and the online-rate providers over a real
// database file and a rate source on 127.0.0.1: the row order and texts,
// the card, deleting (refused, retried, counted), saving the settings and
// the custom source, the manual synchronisation's three messages and its
// single flight, and the automatic synchronisation on opening.
#include "domain/settings/capability.h"
#include "features/currencies/currencies_notifier.h"
#include "features/currencies/currency_rows.h"
#include "features/currencies/custom_rate_source_check.h"
#include "features/framework/app_providers.h"
#include "features/currencies/currencies_fixture.h"

#include <QSignalSpy>

namespace zm::test {
using namespace zm::currencies;
namespace {

class CurrenciesPageTest : public CurrenciesFixture {
protected:
    std::unique_ptr<CurrenciesNotifier> openPage()
    {
        auto vm = std::make_unique<CurrenciesNotifier>();
        messages = std::make_unique<QStringList>();
        QObject::connect(vm.get(), &CurrenciesNotifier::message, [this](const QString& m) { messages->append(m); });
        vm->setContainer(&container);
        waitUntil([&] { return !vm->list().loading; });
        return vm;
    }
    QStringList codesOf(const CurrenciesNotifier& vm) { return vm.list().codes; }

    std::unique_ptr<QStringList> messages;
};

TEST_F(CurrenciesPageTest, RowsPutTheAnchorFirstAndShowPriceAndRefreshDate)
{
    db::Currency cny{.code = QStringLiteral("CNY"),
                     .name = QStringLiteral("人民币"),
                     .symbol = QStringLiteral("¥"),
                     .rateToAnchor = QStringLiteral("1")};
    db::Currency usd{.code = QStringLiteral("USD"),
                     .name = QStringLiteral("美元"),
                     .symbol = QStringLiteral("$"),
                     .rateToAnchor = QStringLiteral("0.14"),
                     .rateRefreshTime = kCurrencyNow};
    db::Currency aud{.code = QStringLiteral("AUD"),
                     .name = QStringLiteral("澳元"),
                     .symbol = QString(),
                     .rateToAnchor = QStringLiteral("0"),
                     .rateRefreshTime = 0};
    db::Currency idr{.code = QStringLiteral("IDR"),
                     .name = QStringLiteral("印尼盾"),
                     .symbol = QStringLiteral("\U0001F1EE\U0001F1E9Rp"),
                     .rateToAnchor = QStringLiteral("25000")};
    const std::vector<CurrencyRow> rows = currencyRowsOf({usd, idr, cny, aud});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("本位币"));
    EXPECT_TRUE(rows[0].anchor);
    EXPECT_EQ(rows[1].code, QStringLiteral("AUD"));
    EXPECT_EQ(rows[1].subtitle, QStringLiteral("1 AUD = 0 CNY")); // a rate of 0, never refreshed
    EXPECT_EQ(rows[1].avatarText, QString()); // no symbol: an empty avatar
    EXPECT_EQ(rows[2].code, QStringLiteral("IDR"));
    EXPECT_EQ(rows[2].subtitle, QStringLiteral("1 IDR = 0.00004 CNY"));
    EXPECT_EQ(rows[2].avatarText, QStringLiteral("\U0001F1EE\U0001F1E9")); // one flag: one character
    EXPECT_EQ(rows[3].title, QStringLiteral("美元（USD）"));
    EXPECT_EQ(rows[3].subtitle, QStringLiteral("1 USD = 7.1429 CNY · 更新于 2024-03-05"));
}

TEST_F(CurrenciesPageTest, OnlyTheAnchorGivesOneRowAndASyncWithNothingToDo)
{
    onlineRates(true);
    auto vm = openPage();
    EXPECT_EQ(codesOf(*vm), QStringList{QStringLiteral("CNY")});
    EXPECT_TRUE(vm->list().hasRows);
    vm->deleteCurrency(QStringLiteral("CNY")); // the anchor ignores it
    vm->syncNow();
    ASSERT_TRUE(waitUntil([&] { return !vm->card().syncing; }));
    EXPECT_EQ(*messages, QStringList{QStringLiteral("当前暂无已添加的外币币种，请先添加外币后再同步。")});
    EXPECT_EQ(source.requests(), 0);

    // No currency at all: the card alone.
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("DELETE FROM currency"));
        return 0;
    }));
    ASSERT_TRUE(waitUntil([&] { return !vm->list().hasRows; }));
}

TEST_F(CurrenciesPageTest, DeletingAUsedCurrencyIsRefusedAndARetryAfterASuccessIsNew)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"));
    addCurrency(QStringLiteral("EUR"), QStringLiteral("0.128"));
    const qint64 account = buildLedger(database, [](LedgerBuilder& b) {
        return b.account(QStringLiteral("美元卡"), 0, LedgerAccountOptions{.currency = QStringLiteral("USD")});
    });
    Q_UNUSED(account);
    auto vm = openPage();
    vm->deleteCurrency(QStringLiteral("USD"));
    ASSERT_TRUE(waitUntil([&] { return !messages->isEmpty(); }));
    EXPECT_EQ(messages->front(), QStringLiteral("已有账户或账单使用该币种，不能删除"));
    EXPECT_EQ(vm->writeCounter(), 0);
    EXPECT_TRUE(rateOf(QStringLiteral("USD")));

    vm->deleteCurrency(QStringLiteral("EUR"));
    ASSERT_TRUE(waitUntil([&] { return vm->writeCounter() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !codesOf(*vm).contains(QStringLiteral("EUR")); }));
    EXPECT_EQ(messages->size(), 1);
}

TEST_F(CurrenciesPageTest, TheCardFollowsTheStoredSettings)
{
    auto vm = openPage();
    EXPECT_FALSE(vm->card().enabled);
    vm->setOnlineEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return vm->card().enabled; }));
    EXPECT_EQ(vm->card().sourceLine, QStringLiteral("当前汇率源：默认公共汇率源"));
    EXPECT_EQ(vm->card().lastSyncLine, QStringLiteral("上次同步：尚未执行在线同步"));
    EXPECT_TRUE(storedSettings().enabled());
    vm->setAutoSync(false);
    ASSERT_TRUE(waitUntil([&] { return !vm->card().autoSync; }));

    vm->saveCustomSource(source.url());
    ASSERT_TRUE(waitUntil([&] { return messages->size() == 1; }));
    EXPECT_EQ(messages->back(), QStringLiteral("已保存自定义汇率源"));
    ASSERT_TRUE(waitUntil([&] { return vm->card().sourceLine.contains(source.url()); }));
    EXPECT_EQ(vm->card().sourceLine, QStringLiteral("当前汇率源：自定义（") + source.url() + QStringLiteral("）"));
    vm->saveCustomSource(QString());
    ASSERT_TRUE(waitUntil([&] { return messages->size() == 2; }));
    EXPECT_EQ(messages->back(), QStringLiteral("已恢复使用默认公共汇率源"));
    EXPECT_EQ(storedSettings().customEndpointUrl(), QString());
    EXPECT_EQ(vm->writeCounter(), 4);
}

TEST_F(CurrenciesPageTest, TheCustomSourceCheckGivesTheDialogItsVerdict)
{
    const CustomRateSourceCheck check;
    struct Case {
        QString text;
        bool accepted;
        QString result; // the address, or the message
    };
    const std::vector<Case> cases{
        {QStringLiteral("  http://127.0.0.1:9/r  "), true, QStringLiteral("http://127.0.0.1:9/r")},
        {QStringLiteral("   "), true, QString()},
        {QStringLiteral("ftp://x"), false, QStringLiteral("自定义汇率源须为有效的 https:// 或 http:// 地址")},
        {QStringLiteral("https://h.example/") + QString(495, QLatin1Char('a')), false,
         QStringLiteral("自定义汇率源地址长度不能超过 512 字符")},
        {QStringLiteral("https://user:secret@h.example/latest"), false,
         QStringLiteral("自定义汇率源地址不能包含用户名或密码")},
    };
    for (const Case& c : cases) {
        const CustomRateSourceVerdict v = check.validate(c.text);
        EXPECT_EQ(v.accepted, c.accepted) << c.text.toStdString();
        EXPECT_EQ(c.accepted ? v.url : v.errorMessage, c.result) << c.text.toStdString();
    }
}

TEST_F(CurrenciesPageTest, ASyncReportsKeptManualRatesOrTheSourceAndRunsOnceAtATime)
{
    onlineRates(true);
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.15"));
    addCurrency(QStringLiteral("JPY"), QStringLiteral("20"));
    auto vm = openPage();
    source.hold();
    vm->syncNow();
    EXPECT_TRUE(vm->card().syncing);
    ASSERT_TRUE(waitUntil([&] { return source.requests() == 1; }));
    vm->syncNow(); // does nothing while the first runs
    source.release();
    ASSERT_TRUE(waitUntil([&] { return !vm->card().syncing; }));
    EXPECT_EQ(source.requests(), 1);
    EXPECT_EQ(*messages, QStringList{QStringLiteral("已更新 1 个币种，1 个自定义币种保留手动汇率")});
    EXPECT_EQ(rateOf(QStringLiteral("USD")), QStringLiteral("0.14"));
    EXPECT_EQ(rateOf(QStringLiteral("JPY")), QStringLiteral("20"));

    // Nothing changed: the source is named.
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("DELETE FROM currency WHERE code = 'JPY'"));
        return 0;
    }));
    ASSERT_TRUE(waitUntil([&] { return codesOf(*vm).size() == 2; }));
    vm->syncNow();
    ASSERT_TRUE(waitUntil([&] { return messages->size() == 2 && !vm->card().syncing; }));
    EXPECT_EQ(messages->back(), QStringLiteral("已更新 0 个外币汇率（来源：自定义源 (127.0.0.1)）"));
    ASSERT_TRUE(waitUntil([&] { return vm->card().lastSyncLine.contains(QStringLiteral("自定义源 (127.0.0.1)")); }));
    EXPECT_EQ(vm->card().lastSyncLine, QStringLiteral("上次同步：2024-03-05 08:53 · 来源：自定义源 (127.0.0.1)"));
}

TEST_F(CurrenciesPageTest, TheSyncOnOpeningRunsOnlyWhenDueAndSaysNothing)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.15"));
    struct Case {
        const char* name;
        bool enabled;
        qint64 lastSync;
        int requests;
    };
    const qint64 hour = 3600 * 1000;
    for (const Case& c : {Case{"off", false, 0, 0}, Case{"within a day", true, kCurrencyNow - 2 * hour, 0},
                          Case{"due", true, kCurrencyNow - 25 * hour, 1}}) {
        // The refresh time of the currency counts as a sync: make it older than the case's.
        await(database->write([](db::Connection& c) {
            c.execute(QStringLiteral("UPDATE currency SET rate_refresh_time = 0"));
            return 0;
        }));
        onlineRates(c.enabled, c.lastSync);
        const int before = source.requests();
        auto vm = openPage();
        QSignalSpy checked(vm.get(), &CurrenciesNotifier::autoSyncChecked);
        vm->checkAutoSyncOnOpen();
        vm->checkAutoSyncOnOpen(); // once per page
        ASSERT_TRUE(waitUntil([&] { return checked.count() == 1; })) << c.name;
        EXPECT_EQ(source.requests() - before, c.requests) << c.name;
        EXPECT_TRUE(messages->isEmpty()) << c.name;
        if (c.requests == 1) {
            EXPECT_EQ(rateOf(QStringLiteral("USD")), QStringLiteral("0.14"));
            EXPECT_EQ(storedSettings().lastSyncedAtMs(), kCurrencyNow);
        }
    }
}

TEST_F(CurrenciesPageTest, TheConfiguredSourceFollowsTheSettings)
{
    const quint64 listening = container.listen(exchangeRateProviderInstanceProvider.def, [] {});
    const catalog::OnlineRateSettings first = await(container.read(onlineRateSettingsProvider));
    EXPECT_FALSE(first.enabled());
    std::shared_ptr<catalog::ExchangeRateProvider> off = await(container.read(exchangeRateProviderInstanceProvider));
    EXPECT_NE(off->capability().state(), settings::CapabilityState::available);
    EXPECT_EQ(off->capability().message(), QStringLiteral("默认离线（未开启联网汇率）"));

    // A settings write re-emits the stream, which rebuilds the source.
    onlineRates(true);
    ASSERT_TRUE(waitUntil([&] {
        const fw::ProviderSnapshot s = container.snapshot(exchangeRateProviderInstanceProvider, true);
        return s.hasValue
            && s.value.value<std::shared_ptr<catalog::ExchangeRateProvider>>()->capability().state()
            == settings::CapabilityState::available;
    }));
    EXPECT_TRUE(
        container.snapshot(onlineRateSettingsProvider, false).value.value<catalog::OnlineRateSettings>().enabled());
    container.unlisten(listening);
}

} // namespace
} // namespace zm::test
