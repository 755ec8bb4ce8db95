// The currency dialog's view model over a real database file and a rate
// source on 127.0.0.1 that counts its requests: the catalogue fill, the
// joined and forced fetches, the generation that drops stale automatic
// lookups, the refusals, the rate a save carries (the source's exact rate,
// the reciprocal of a typed price, the stored rate of an untouched edit),
// and switching the online rates on from the empty-price prompt.
#include "domain/catalog/currency_catalog.h"
#include "features/currencies/currency_dialog_notifier.h"
#include "features/currencies/currency_rows.h"
#include "features/currencies/currencies_fixture.h"

#include <QSignalSpy>

namespace zm::test {
using namespace zm::currencies;
namespace {

// Helpers open the view model for adding or editing and save through it. The inherited container,
// source and storage readers let a test compare the form with the request count and the stored
// row.
class CurrencyDialogTest : public CurrenciesFixture {
protected:
    // The container is set before beginAdd starts the dialog. The caller owns the view model, so a
    // test can destroy it while a fetch is still running.
    std::unique_ptr<CurrencyDialogNotifier> openAdd(const QStringList& codes = {QStringLiteral("CNY")})
    {
        auto vm = std::make_unique<CurrencyDialogNotifier>();
        vm->setContainer(&container);
        vm->beginAdd(codes);
        return vm;
    }
    // Builds the entry from the stored row, so the currency must have been added first: the
    // results of column and rateOf are dereferenced without a check.
    std::unique_ptr<CurrencyDialogNotifier> openEdit(const QString& code)
    {
        auto vm = std::make_unique<CurrencyDialogNotifier>();
        vm->setContainer(&container);
        CurrencyEntry entry{code, *column(code, QStringLiteral("name")), *column(code, QStringLiteral("symbol")),
                            *rateOf(code)};
        vm->beginEdit(entry, {QStringLiteral("CNY"), code});
        return vm;
    }
    // Saves and waits for the outcome: true when the dialog would close.
    bool saveAndWait(CurrencyDialogNotifier& vm)
    {
        // The spy is attached before save, so a signal emitted inside that call is counted too.
        QSignalSpy saved(&vm, &CurrencyDialogNotifier::saved);
        vm.save();
        // A refused save emits nothing, so the wait also ends once the view model, the container
        // and the lookup are all at rest.
        waitUntil([&] { return saved.count() > 0 || (!vm.busy() && container.isIdle() && !vm.form().fetching); });
        // Gives a signal that arrives just after that rest a short extra chance. On a refusal this
        // wait runs out and the result is false.
        waitUntil([&] { return saved.count() > 0; }, 300);
        return saved.count() > 0;
    }
    static bool lookupsSettled(CurrencyDialogNotifier& vm) { return !vm.form().fetching; }
};

TEST_F(CurrencyDialogTest, TypingACatalogueCodeFillsTheFormAndFetchesOnce)
{
    onlineRates(true);
    auto vm = openAdd();
    // Typed in lower case; the prefix and the preset value checked below carry the upper-case USD.
    vm->editCode(QStringLiteral("usd"));
    EXPECT_EQ(vm->form().name, QStringLiteral("美元"));
    EXPECT_EQ(vm->form().symbol, QStringLiteral("$"));
    EXPECT_EQ(vm->form().pricePrefix, QStringLiteral("1 USD = "));
    // The source's rate is 0.14 USD per yuan, so the price is 1 / 0.14 = 7.142857, shown as
    // 7.1429.
    ASSERT_TRUE(waitUntil([&] { return vm->form().price == QStringLiteral("7.1429"); }));
    EXPECT_EQ(source.requests(), 1);
    EXPECT_EQ(vm->form().helpText, QStringLiteral("实时汇率来源：自定义源 (127.0.0.1)"));
    EXPECT_EQ(vm->form().presetValue, QVariant(QStringLiteral("USD")));

    // The fetched price saved unchanged keeps the source's rate and notes the sync.
    ASSERT_TRUE(saveAndWait(*vm));
    // Taking the reciprocal of the shown text would give about 0.1399992. Getting 0.14 back proves
    // that the save used the source's own rate and not the rounded price.
    EXPECT_EQ(rateOf(QStringLiteral("USD")), QStringLiteral("0.14"));
    EXPECT_EQ(storedSettings().lastSyncSource(), QStringLiteral("自定义源 (127.0.0.1)"));
    EXPECT_EQ(storedSettings().lastSyncedAtMs(), kCurrencyNow);
    // The save reuses the lookup that filled the price, so the count stays at one.
    EXPECT_EQ(source.requests(), 1);
}

TEST_F(CurrencyDialogTest, CodesOutsideTheCatalogueAndTypedFieldsKeepTheUsersText)
{
    onlineRates(false);
    auto vm = openAdd();
    vm->editCode(QStringLiteral("XY"));
    EXPECT_EQ(vm->form().name, QString());
    vm->editCode(QStringLiteral("EUR"));
    EXPECT_EQ(vm->form().name, QStringLiteral("欧元"));
    // The name and symbol of EUR were filled in by the catalogue, so they are cleared again when
    // the code stops matching an entry.
    vm->editCode(QStringLiteral("EURX"));
    EXPECT_EQ(vm->form().name, QString());
    EXPECT_EQ(vm->form().symbol, QString());
    // A name typed by hand belongs to the user: the next match fills the symbol and leaves this
    // name alone.
    vm->editName(QStringLiteral("我的币"));
    vm->editCode(QStringLiteral("EUR"));
    EXPECT_EQ(vm->form().name, QStringLiteral("我的币"));
    EXPECT_EQ(vm->form().symbol, QStringLiteral("€"));
    // Lets background work finish before the count is read, so that a request sent by mistake
    // would show up in it.
    waitUntil([&] { return container.isIdle(); });
    EXPECT_EQ(source.requests(), 0); // online rates are off
}

TEST_F(CurrencyDialogTest, ACodeTypedAfterAHandTypedPriceNeitherClearsItNorFetches)
{
    onlineRates(true);
    auto vm = openAdd();
    // The price comes before the code here. Once it is typed by hand, a matching catalogue code
    // must not start an automatic lookup that could overwrite it.
    vm->editPrice(QStringLiteral("7.2"));
    vm->editCode(QStringLiteral("USD"));
    waitUntil([&] { return container.isIdle(); }, 500);
    EXPECT_EQ(vm->form().price, QStringLiteral("7.2"));
    EXPECT_EQ(source.requests(), 0);
}

TEST_F(CurrencyDialogTest, TheAnchorIsNeverLookedUpOrSaved)
{
    onlineRates(true);
    auto vm = openAdd();
    // The lower-case spelling must be recognised as the anchor too, before any lookup starts.
    vm->editCode(QStringLiteral("cny"));
    waitUntil([&] { return container.isIdle(); }, 500);
    EXPECT_EQ(source.requests(), 0);
    // The explicit fetch is refused with a message and sends no request, while the automatic one
    // above was skipped.
    vm->fetchOnline();
    EXPECT_EQ(vm->form().errorText, QStringLiteral("人民币是本位币，汇率固定为 1"));
    // Even the correct value 1 is refused on save: the anchor's rate is fixed, so there is nothing
    // to store.
    vm->editPrice(QStringLiteral("1"));
    EXPECT_FALSE(saveAndWait(*vm));
    EXPECT_EQ(vm->form().errorText, QStringLiteral("人民币是本位币，汇率固定为 1"));
    EXPECT_EQ(source.requests(), 0);
}

TEST_F(CurrencyDialogTest, RefusalsShowUnderTheRateAndStoreNothing)
{
    onlineRates(false);
    struct Case {
        QString code;
        QString name;
        QString price;
        QString message;
    };
    const QString bad = QStringLiteral("汇率须为正数");
    // Each case breaks one rule and keeps the other fields valid, so the message identifies the
    // check: two letters are under the minimum of three, U5D has a valid length but holds a digit,
    // and 31 characters are one over the name limit.
    const std::vector<Case> cases{
        {QStringLiteral("US"), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("币种代码须为 3–8 位英文字母")},
        {QStringLiteral("U5D"), QStringLiteral("x"), QStringLiteral("1"),
         QStringLiteral("币种代码须为 3–8 位英文字母")},
        {QStringLiteral("ABC"), QString(31, QLatin1Char('n')), QStringLiteral("1"),
         QStringLiteral("币种名称须为 1–30 字")},
        {QStringLiteral("ABC"), QStringLiteral("x"), QStringLiteral("0"), bad},
        {QStringLiteral("ABC"), QStringLiteral("x"), QStringLiteral("-1"), bad},
        {QStringLiteral("ABC"), QStringLiteral("x"), QStringLiteral("abc"), bad},
    };
    // A new dialog for each case keeps an error text left by the previous one from satisfying the
    // check.
    for (const Case& c : cases) {
        auto vm = openAdd();
        vm->editCode(c.code);
        vm->editName(c.name);
        vm->editPrice(c.price);
        EXPECT_FALSE(saveAndWait(*vm)) << c.code.toStdString() << c.price.toStdString();
        EXPECT_EQ(vm->form().errorText, c.message) << c.code.toStdString() << c.price.toStdString();
        EXPECT_EQ(rateOf(QStringLiteral("ABC")), std::nullopt);
    }
    // A name of 30 UTF-16 units is accepted; a typed price is stored as its reciprocal.
    auto vm = openAdd();
    vm->editCode(QStringLiteral("ABC"));
    vm->editName(QString(30, QLatin1Char('n')));
    vm->editPrice(QStringLiteral("7.1"));
    ASSERT_TRUE(saveAndWait(*vm));
    // 1 / 7.1 = 0.1408450704225..., rounded to twelve decimals.
    EXPECT_EQ(rateOf(QStringLiteral("ABC")), QStringLiteral("0.140845070423"));
    // A price typed by hand is not a sync, so the time of the last sync stays 0.
    EXPECT_EQ(storedSettings().lastSyncedAtMs(), 0);
}

TEST_F(CurrencyDialogTest, AChangedFetchedPriceIsStoredAsItsReciprocal)
{
    onlineRates(true);
    auto vm = openAdd();
    vm->editCode(QStringLiteral("USD"));
    ASSERT_TRUE(waitUntil([&] { return vm->form().price == QStringLiteral("7.1429"); }));
    // One step in the last digit is enough to make the price the user's own. Its reciprocal is
    // about 0.1400011, so the source's 0.14 must no longer be stored.
    vm->editPrice(QStringLiteral("7.1428"));
    EXPECT_EQ(vm->form().helpText, QString()); // typed by hand: the status line, which is empty
    ASSERT_TRUE(saveAndWait(*vm));
    EXPECT_EQ(rateOf(QStringLiteral("USD")), catalog::rateToAnchorFromPrice(QStringLiteral("7.1428")));
}

TEST_F(CurrencyDialogTest, AnEmptyPriceWithOnlineRatesOffAsksBeforeFetching)
{
    onlineRates(false);
    auto vm = openAdd();
    QSignalSpy asked(vm.get(), &CurrencyDialogNotifier::askOnlineFetch);
    vm->editCode(QStringLiteral("USD"));
    // A known code with an empty price raises the question instead of a refusal, because online
    // rates are off and a lookup could still supply the price.
    vm->save();
    ASSERT_TRUE(waitUntil([&] { return asked.count() == 1; }));
    EXPECT_EQ(asked.front().front().toString(),
              QStringLiteral("尚未填写汇率，是否开启联网汇率并自动获取 USD 的最新人民币汇率后保存？"));
    // "手动填写": back to the dialog, nothing changed.
    const CurrencyDialogForm before = vm->form();
    vm->answerOnlineFetch(false);
    // Compares the whole form with the copy taken before the answer, so an error text or a
    // fetching flag left behind would fail here.
    EXPECT_EQ(vm->form(), before);
    EXPECT_FALSE(storedSettings().enabled());

    // "联网获取并保存": switched on, fetched, saved.
    vm->save();
    // Declining is not remembered: the next save with an empty price asks again.
    ASSERT_TRUE(waitUntil([&] { return asked.count() == 2; }));
    QSignalSpy saved(vm.get(), &CurrencyDialogNotifier::saved);
    vm->answerOnlineFetch(true);
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_TRUE(storedSettings().enabled());
    EXPECT_EQ(rateOf(QStringLiteral("USD")), QStringLiteral("0.14"));
    // One request serves both the lookup and the save that follows it.
    EXPECT_EQ(source.requests(), 1);
}

TEST_F(CurrencyDialogTest, ASwitchOnWhoseSourceLacksTheCodeStaysOnAndKeepsTheDialogOpen)
{
    onlineRates(false);
    auto vm = openAdd();
    QSignalSpy asked(vm.get(), &CurrencyDialogNotifier::askOnlineFetch);
    QSignalSpy saved(vm.get(), &CurrencyDialogNotifier::saved);
    vm->editCode(QStringLiteral("JPY"));
    vm->save();
    ASSERT_TRUE(waitUntil([&] { return asked.count() == 1; }));
    vm->answerOnlineFetch(true);
    // Waits for the error text, since a lookup without a rate for the code ends without the saved
    // signal.
    ASSERT_TRUE(waitUntil([&] { return vm->form().errorText != QString(); }));
    EXPECT_EQ(vm->form().errorText, QStringLiteral("未查询到 JPY 的在线汇率，请手动填写汇率"));
    EXPECT_EQ(saved.count(), 0);
    // The switch is stored independently of the lookup's result, so the failure does not turn it
    // off again.
    EXPECT_TRUE(storedSettings().enabled());
    EXPECT_EQ(rateOf(QStringLiteral("JPY")), std::nullopt);
}

TEST_F(CurrencyDialogTest, FetchesAreReusedUnlessTheUserAsksAgainForTheShownRate)
{
    onlineRates(true);
    auto vm = openAdd();
    vm->editCode(QStringLiteral("USD"));
    ASSERT_TRUE(waitUntil([&] { return vm->form().price == QStringLiteral("7.1429"); }));
    EXPECT_EQ(source.requests(), 1);

    // Again over the fetched price: a new request.
    vm->fetchOnline();
    // Both conditions are needed: the source can count a request before the view model has handled
    // its reply.
    ASSERT_TRUE(waitUntil([&] { return source.requests() == 2 && lookupsSettled(*vm); }));
    // After a price typed by hand the held rates answer.
    vm->editPrice(QStringLiteral("8"));
    // The shown price is now 8 and not the fetched one, so the request means "give me the online
    // price back", and the rates already held can answer that.
    vm->fetchOnline();
    ASSERT_TRUE(waitUntil([&] { return vm->form().price == QStringLiteral("7.1429"); }));
    EXPECT_EQ(source.requests(), 2);

    // Twenty catalogue entries after one fetch: no further request.
    int picked = 0;
    for (const CurrencyPresetOption& option : vm->presets()) {
        // The post-increment lets options 0 to 19 through and stops at the next one, so at most
        // twenty are picked.
        if (picked++ == 20)
            break;
        vm->pickPreset(option.value.toString());
    }
    waitUntil([&] { return container.isIdle(); }, 300);
    EXPECT_EQ(source.requests(), 2);
    // Counted in the view model as well, so a fetch that was started but did not reach the source
    // would still be noticed.
    EXPECT_EQ(vm->fetchesStarted(), 2);
}

TEST_F(CurrencyDialogTest, AnAutomaticLookupEndingAfterATypedPriceChangesNothing)
{
    onlineRates(true);
    // The source holds its reply, which keeps the lookup in flight while the price is typed.
    source.hold();
    auto vm = openAdd();
    vm->editCode(QStringLiteral("USD"));
    // The request must have arrived before the edit; otherwise the typed price could prevent the
    // lookup instead of outdating it.
    ASSERT_TRUE(waitUntil([&] { return source.requests() == 1; }));
    vm->editPrice(QStringLiteral("7"));
    QSignalSpy ended(vm.get(), &CurrencyDialogNotifier::lookupEnded);
    source.release();
    // The stale result leaves no trace in the form, so lookupEnded is the sign that the reply was
    // handled before the price is checked.
    ASSERT_TRUE(waitUntil([&] { return ended.count() == 1 && lookupsSettled(*vm); }));
    EXPECT_EQ(vm->form().price, QStringLiteral("7"));
    EXPECT_EQ(vm->form().errorText, QString());
}

TEST_F(CurrencyDialogTest, ADialogClosedWhileItsFetchRunsTouchesNothingAfterwards)
{
    onlineRates(true);
    source.hold();
    auto vm = openAdd();
    vm->editCode(QStringLiteral("USD"));
    ASSERT_TRUE(waitUntil([&] { return source.requests() == 1; }));
    // Destroys the view model with its request still open. The reply then arrives with no dialog
    // left, and the container has to finish the work without it.
    vm.reset();
    source.release();
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    EXPECT_EQ(rateOf(QStringLiteral("USD")), std::nullopt);
}

TEST_F(CurrencyDialogTest, EditModeHasNoPickerAndAReadOnlyCode)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"), QStringLiteral("美元"));
    auto vm = openEdit(QStringLiteral("USD"));
    EXPECT_TRUE(vm->form().editMode);
    EXPECT_EQ(vm->form().title, QStringLiteral("修改汇率"));
    EXPECT_EQ(vm->form().rateLabel, QStringLiteral("汇率"));
    EXPECT_TRUE(vm->presets().isEmpty());
    // The code is fixed in edit mode, so the call is ignored and neither the code nor the price
    // changes.
    vm->editCode(QStringLiteral("EUR"));
    EXPECT_EQ(vm->form().code, QStringLiteral("USD"));
    EXPECT_EQ(vm->form().price, QStringLiteral("7.1429"));
}

TEST_F(CurrencyDialogTest, AddingACodeAlreadyStoredReplacesItsRow)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"), QStringLiteral("美元"));
    auto vm = openAdd();
    vm->editCode(QStringLiteral("USD"));
    vm->editName(QStringLiteral("美金"));
    vm->editPrice(QStringLiteral("5"));
    ASSERT_TRUE(saveAndWait(*vm));
    EXPECT_EQ(column(QStringLiteral("USD"), QStringLiteral("name")), QStringLiteral("美金"));
    // The price of 5 gives 1 / 5 = 0.2, replacing the 0.14 stored before.
    EXPECT_EQ(rateOf(QStringLiteral("USD")), QStringLiteral("0.2"));
}

TEST_F(CurrencyDialogTest, AnUntouchedPriceKeepsTheStoredRateOfAnEditedCurrency)
{
    struct Case {
        const char* rate;
        const char* shown;
    };
    // The shown prices are rounded, so reading them back would change the rate: 1 / 2200 = 0.00045
    // shows as 0.0005, whose reciprocal is 2000, and 12000 would become 10000. At four decimals
    // 25000 would show as zero, so more digits appear: 0.00004.
    for (const Case& c :
         {Case{"2200", "0.0005"}, Case{"12000", "0.0001"}, Case{"25000", "0.00004"}, Case{"0.140845070423", "7.1"}}) {
        addCurrency(QStringLiteral("IDR"), QString::fromLatin1(c.rate), QStringLiteral("印尼盾"));
        auto vm = openEdit(QStringLiteral("IDR"));
        EXPECT_EQ(vm->form().price, QString::fromLatin1(c.shown)) << c.rate;
        // Changes the name alone, so the row proves that the save took place while the rate had to
        // stay as it was.
        vm->editName(QStringLiteral("印度尼西亚盾"));
        ASSERT_TRUE(saveAndWait(*vm)) << c.rate << vm->form().errorText.toStdString();
        EXPECT_EQ(rateOf(QStringLiteral("IDR")), QString::fromLatin1(c.rate));
        EXPECT_EQ(column(QStringLiteral("IDR"), QStringLiteral("name")), QStringLiteral("印度尼西亚盾"));
        EXPECT_EQ(storedSettings().lastSyncedAtMs(), 0); // no source: the settings stay untouched
    }
    // A changed price is the reciprocal.
    auto vm = openEdit(QStringLiteral("IDR"));
    // The reciprocal of 0.0004 is 2500, unlike the rate of 0.140845070423 left by the last pass of
    // the loop.
    vm->editPrice(QStringLiteral("0.0004"));
    ASSERT_TRUE(saveAndWait(*vm));
    EXPECT_EQ(rateOf(QStringLiteral("IDR")), QStringLiteral("2500"));
}

} // namespace
} // namespace zm::test
