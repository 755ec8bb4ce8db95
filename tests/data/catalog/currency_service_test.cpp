/*
 * Drives CurrencyService against the fixture's database and checks both what a call returns or
 * throws and what it leaves in the tables. Calls go in through await, and much of the outcome is
 * read back with plain SQL, so a mistake in the service's reading cannot hide one in its writing.
 * Three tables matter: currency holds the rates, zm_preference the online rate settings as text,
 * and zm_write_command the journal of command ids. Steps within a test build on each other, so
 * later expectations depend on rows left by earlier saves or exec calls.
 */
#include "data/catalog/catalog_fixture.h"
#include "data/catalog/currency_service.h"
#include "data/db/preference_keys.h"

namespace zm::test {
using namespace zm::catalog;
namespace {

class CurrencyServiceTest : public CatalogFixture {
public:
    // Built from the base class's database, which is constructed before this member and destroyed
    // after it.
    CurrencyService currencies{database};

    // Joins the columns with '|' so one string comparison covers the whole row; the list is empty
    // when no currency has that code. In SQL, || with a NULL operand gives NULL, so a column left
    // NULL would spoil the whole string rather than one field. The code is matched as given,
    // without trimming or upper-casing.
    QStringList row(const QString& code)
    {
        return column(QStringLiteral("SELECT code || '|' || symbol || '|' || rate_to_anchor || '|' || anchor_code || "
                                     "'|' || name || '|' || rate_refresh_time FROM currency WHERE code = ?1"),
                      {code});
    }
    // Returns a null string when the row is absent, which lets a test tell "not written" from a
    // stored text.
    QString settingsText()
    {
        const QStringList v = column(QStringLiteral("SELECT value FROM zm_preference WHERE key = ?1"),
                                     {db::prefs::onlineRateSettings.name()});
        return v.isEmpty() ? QString() : v.front();
    }
};

TEST_F(CurrencyServiceTest, SaveNormalisesTheCodeAndStoresTheInverseOfThePrice)
{
    // No symbol and no rate are given, so the code stands in as symbol and the rate is derived
    // from the price: 1 / 7.1 = 0.14084507042253..., kept as 0.140845070423. The code " usd " is
    // trimmed and upper-cased before it becomes the key.
    await(currencies.saveCurrency(nextId(), QStringLiteral(" usd "),
                                  CurrencyDraft{.name = QStringLiteral("美元"), .price = QStringLiteral("7.1")}));
    EXPECT_EQ(row(QStringLiteral("USD")),
              QStringList{QStringLiteral("USD|USD|0.140845070423|CNY|美元|%1").arg(kCatalogNow)});

    // Saving again replaces the editable columns and keeps type, icon and enable.
    exec(QStringLiteral("UPDATE currency SET type = 3, icon = 'i', enable = 0 WHERE code = 'USD'"));
    // An explicit rateToAnchor wins over the price: price 1 would give rate 1, yet 0.0015 is
    // stored. The exponent form 1.5e-3 is written out as a plain decimal, and name and symbol are
    // trimmed.
    await(currencies.saveCurrency(nextId(), QStringLiteral("USD"),
                                  CurrencyDraft{.name = QStringLiteral(" 美金 "),
                                                .symbol = QStringLiteral(" $ "),
                                                .price = QStringLiteral("1"),
                                                .rateToAnchor = QStringLiteral("1.5e-3")}));
    EXPECT_EQ(column(QStringLiteral("SELECT symbol || '|' || rate_to_anchor || '|' || name || '|' || type || '|' || "
                                    "icon || '|' || enable FROM currency WHERE code = 'USD'")),
              QStringList{"$|0.0015|美金|3|i|0"});
    // No rate source: the settings document is not written.
    EXPECT_TRUE(settingsText().isNull());
}

TEST_F(CurrencyServiceTest, SaveRefusesBadInputAndWritesNothing)
{
    // Exactly the longest accepted name; one more character makes the 31 that the table below
    // expects to be refused.
    const QString thirty(30, QChar(u'币'));
    struct Case {
        QString code;
        QString name;
        QString price;
        // Without a value the rate comes from the price; with one, the rate itself must be
        // positive even when the price is valid.
        std::optional<QString> rate;
        const char* message;
    };
    // Each row breaks one rule and keeps the other fields acceptable, so the message shows which
    // check fired. The anchor is refused even at price 1, after its code has been trimmed and
    // upper-cased.
    const Case cases[] = {
        {QStringLiteral(" cny "), QStringLiteral("人民币"), QStringLiteral("1"), std::nullopt,
         "人民币是本位币，汇率固定为 1"},
        {QStringLiteral("US"), QStringLiteral("x"), QStringLiteral("1"), std::nullopt, "币种代码须为 3–8 位英文字母"},
        {QStringLiteral("USD1"), QStringLiteral("x"), QStringLiteral("1"), std::nullopt, "币种代码须为 3–8 位英文字母"},
        {QString(), QStringLiteral("x"), QStringLiteral("1"), std::nullopt, "币种代码须为 3–8 位英文字母"},
        {QStringLiteral("USD"), thirty + QChar(u'币'), QStringLiteral("1"), std::nullopt, "币种名称须为 1–30 字"},
        {QStringLiteral("USD"), QStringLiteral("   "), QStringLiteral("1"), std::nullopt, "币种名称须为 1–30 字"},
        {QStringLiteral("USD"), QStringLiteral("x"), QStringLiteral("0"), std::nullopt, "汇率须为正数"},
        {QStringLiteral("USD"), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("0"), "汇率须为正数"},
    };
    for (const Case& c : cases)
        expectFailure(
            [&] {
                await(currencies.saveCurrency(nextId(), c.code,
                                              CurrencyDraft{.name = c.name, .price = c.price, .rateToAnchor = c.rate}));
            },
            FailureCode::validation, QString::fromUtf8(c.message));
    // The one remaining row is the fixture's CNY. The empty journal shows that a refused command
    // leaves no record of its id either.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM currency")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 0);

    // The upper limits are inclusive: eight letters pass, and the name is 32 characters as typed
    // but 30 once trimmed.
    await(currencies.saveCurrency(nextId(), QStringLiteral("abcdefgh"),
                                  CurrencyDraft{.name = QString(" %1 ").arg(thirty), .price = QStringLiteral("2")}));
    EXPECT_EQ(row(QStringLiteral("ABCDEFGH")).size(), 1);
}

TEST_F(CurrencyServiceTest, RateSourceIsNotedInTheSettingsWithinTheSameCommand)
{
    // Damaged settings must not block a save that has to update them: they are read as the
    // defaults, and the new time and source are set on top.
    exec(QStringLiteral("INSERT INTO zm_preference (key, value) VALUES (?1, '{broken')"),
         {db::prefs::onlineRateSettings.name()});
    await(currencies.saveCurrency(nextId(), QStringLiteral("JPY"),
                                  CurrencyDraft{.name = QStringLiteral("日元"),
                                                .price = QStringLiteral("0.05"),
                                                .rateSource = QStringLiteral("  手动  ")}));
    EXPECT_EQ(
        OnlineRateSettings::parse(settingsText()),
        OnlineRateSettings().copyWith(std::nullopt, std::nullopt, std::nullopt, kCatalogNow, QStringLiteral("手动")));
    // Field 2 is rate_to_anchor: 1 / 0.05 = 20, stored without trailing zeros.
    EXPECT_EQ(row(QStringLiteral("JPY")).front().section(QLatin1Char('|'), 2, 2), QStringLiteral("20"));

    // The currency row and the settings note stand or fall together. The source is one character
    // over the limit of 200, and neither the EUR row nor the settings text may change.
    const QString before = settingsText();
    EXPECT_FAILURE(await(currencies.saveCurrency(nextId(), QStringLiteral("EUR"),
                                                 CurrencyDraft{.name = QStringLiteral("欧元"),
                                                               .price = QStringLiteral("8"),
                                                               .rateSource = QString(201, QLatin1Char('s'))})),
                   validation, "汇率来源标识过长");
    EXPECT_TRUE(row(QStringLiteral("EUR")).isEmpty());
    EXPECT_EQ(settingsText(), before);
}

TEST_F(CurrencyServiceTest, ReplayWritesOnceAndAChangedPayloadConflicts)
{
    await(currencies.saveCurrency(QStringLiteral("s1"), QStringLiteral("USD"),
                                  CurrencyDraft{.name = QStringLiteral("美元"), .price = QStringLiteral("7.1")}));
    // A marker the service would not produce from price 7.1. If the repeated command wrote again,
    // the 9 would be replaced by 0.140845070423.
    exec(QStringLiteral("UPDATE currency SET rate_to_anchor = '9' WHERE code = 'USD'"));
    await(currencies.saveCurrency(QStringLiteral("s1"), QStringLiteral("USD"),
                                  CurrencyDraft{.name = QStringLiteral("美元"), .price = QStringLiteral("7.1")}));
    EXPECT_EQ(column(QStringLiteral("SELECT rate_to_anchor FROM currency WHERE code = 'USD'")), QStringList{"9"});
    // The same id with price 7.2 instead of 7.1 is a different request, so it is reported as a
    // conflict rather than answered from the journal.
    EXPECT_FAILURE(
        await(currencies.saveCurrency(QStringLiteral("s1"), QStringLiteral("USD"),
                                      CurrencyDraft{.name = QStringLiteral("美元"), .price = QStringLiteral("7.2")})),
        conflict, "同一提交标识的内容发生变化");
}

TEST_F(CurrencyServiceTest, DeleteRefusesTheAnchorAndCurrenciesInUse)
{
    await(currencies.saveCurrency(nextId(), QStringLiteral("USD"),
                                  CurrencyDraft{.name = QStringLiteral("美元"), .price = QStringLiteral("7")}));
    EXPECT_FAILURE(await(currencies.deleteCurrency(nextId(), QStringLiteral(" cny"))), validation, "本位币不能删除");
    // A blank code gets the same refusal as the anchor itself.
    EXPECT_FAILURE(await(currencies.deleteCurrency(nextId(), QStringLiteral(" "))), validation, "本位币不能删除");

    // The account's currency is stored in lower case with spaces, and still counts as a use of
    // USD.
    const qint64 account = exec(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, "
                                               "init_money_minor, currency) VALUES ('a', 0, 0, 0, 0, ' usd ')"));
    EXPECT_FAILURE(await(currencies.deleteCurrency(nextId(), QStringLiteral("USD"))), validation,
                   "已有账户或账单使用该币种，不能删除");
    // Removed so that the next refusal can come from the bills alone.
    exec(QStringLiteral("DELETE FROM asset WHERE id = ?1"), {account});

    // A damaged extra_info elsewhere never blocks the count.
    exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id, extra_info) "
                        "VALUES ('bad', 0, 1, 0, 1, '{not json'), ('lower', 0, 1, 0, 1, ?1)"),
         {QStringLiteral(R"({"curr":{"sc":"usd","ac":"CNY"}})")});
    // This is the bill that blocks the delete. The 'lower' bill does not count: once 'upper' is
    // gone, the delete succeeds although 'lower' and 'bad' are still in the table.
    exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id, extra_info) "
                        "VALUES ('upper', 0, 1, 0, 1, ?1)"),
         {QStringLiteral(R"({"curr":{"sc":"USD","ac":"CNY"}})")});
    EXPECT_FAILURE(await(currencies.deleteCurrency(nextId(), QStringLiteral("usd"))), validation,
                   "已有账户或账单使用该币种，不能删除");
    exec(QStringLiteral("DELETE FROM record WHERE record_id = 'upper'"));

    await(currencies.deleteCurrency(nextId(), QStringLiteral(" usd ")));
    EXPECT_TRUE(row(QStringLiteral("USD")).isEmpty());
    // Deleting a currency that does not exist succeeds and is journalled, with the normalised code
    // as its result.
    await(currencies.deleteCurrency(QStringLiteral("gone"), QStringLiteral("eur")));
    EXPECT_EQ(column(QStringLiteral("SELECT result_id FROM zm_write_command WHERE command_id = 'gone'")),
              QStringList{"EUR"});
}

TEST_F(CurrencyServiceTest, LookupFetchedRateSuggestsAPriceWithEnoughDigits)
{
    const FetchedExchangeRates fetched{{{QStringLiteral("JPY"), QStringLiteral("20.5")},
                                        {QStringLiteral("KRW"), QStringLiteral("150000")},
                                        {QStringLiteral("XXX"), QStringLiteral("1000000000")},
                                        {QStringLiteral("BAD"), QStringLiteral("abc")}},
                                       QStringLiteral("源")};
    // The suggested price is the inverse of the fetched rate, shortened to three significant
    // digits: 1 / 20.5 = 0.04878... becomes 0.0488. The rate itself is passed on unshortened.
    EXPECT_EQ(CurrencyService::lookupFetchedRate(fetched, QStringLiteral(" jpy")),
              (FetchedRateSuggestion{QStringLiteral("0.0488"), QStringLiteral("20.5"), QStringLiteral("源")}));
    // Three significant digits need eight decimals here: 1 / 150000 = 0.00000666..., rounded up at
    // the end. A fixed four decimals would have given zero.
    EXPECT_EQ(CurrencyService::lookupFetchedRate(fetched, QStringLiteral("KRW"))->price, QStringLiteral("0.00000667"));
    // The inverse, 0.000000001, is too small to be offered as a price, so there is no suggestion.
    // An unreadable rate, the anchor and a code absent from the fetched rates give none either.
    EXPECT_FALSE(CurrencyService::lookupFetchedRate(fetched, QStringLiteral("XXX")));
    EXPECT_FALSE(CurrencyService::lookupFetchedRate(fetched, QStringLiteral("BAD")));
    EXPECT_FALSE(CurrencyService::lookupFetchedRate(fetched, QStringLiteral("CNY")));
    EXPECT_FALSE(CurrencyService::lookupFetchedRate(fetched, QStringLiteral("EUR")));
}

TEST_F(CurrencyServiceTest, SettingsAreSavedReplayedAndWatched)
{
    EXPECT_EQ(await(currencies.getOnlineRateSettings()), OnlineRateSettings());
    // Declared before the subscription, so it outlives the handle whose callback holds a reference
    // to it.
    std::vector<OnlineRateSettings> seen;
    auto sub = currencies.watchOnlineRateSettings([&](OnlineRateSettings s) { seen.push_back(s); });
    // Waits for the initial value first, so that the later waits concern changes made by this
    // test.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));

    const OnlineRateSettings wanted =
        OnlineRateSettings().copyWith(true, false, QStringLiteral(" https://r.example/x "));
    const OnlineRateSettings stored = await(currencies.saveOnlineRateSettings(QStringLiteral("o1"), wanted));
    EXPECT_EQ(stored.customEndpointUrl(), QStringLiteral("https://r.example/x"));
    EXPECT_EQ(await(currencies.getOnlineRateSettings()), stored);
    // The replay is given the untrimmed address again and returns the stored, trimmed settings.
    EXPECT_EQ(await(currencies.saveOnlineRateSettings(QStringLiteral("o1"), wanted)), stored);
    // Compares the latest value instead of a count, so the number of notifications per write does
    // not matter.
    ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back() == stored; }));

    EXPECT_FAILURE(
        await(currencies.saveOnlineRateSettings(
            nextId(),
            wanted.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString(201, QLatin1Char('s'))))),
        validation, "汇率来源标识过长");

    // A row deleted by plain SQL also reaches the watcher, which then sees the defaults.
    exec(QStringLiteral("DELETE FROM zm_preference WHERE key = ?1"), {db::prefs::onlineRateSettings.name()});
    ASSERT_TRUE(waitUntil([&] { return seen.back() == OnlineRateSettings(); }));
}

} // namespace
} // namespace zm::test
