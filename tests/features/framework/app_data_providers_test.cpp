// The app-wide data providers over a ledger file: each one's value, which
// writes make them emit again (and which do not), the accounts a book shows
// and their overview, the period's records and the calendar's days.
#include "data/catalog/catalog_service.h"
#include "data/command/command.h"
#include "data/db/connection.h"
#include "data/db/tables/asset_book_table.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_service.h"
#include "data/settings/settings_service.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// The fixture hands this fixed instant to the database as its clock, so whatever the database
// stamps through that clock is the same on each run. Record times in the tests are given
// separately through localMs.
constexpr qint64 kNow = 1709600000000; // 2024-03-05 09:33 in Shanghai

// Gives each test its own ledger file and its own provider container, joined before the first
// read. The tests write to the file through the builder, the services or plain SQL, and then read
// the providers, so a changed value reaches them by way of the database and not by a direct call
// into the container. Only the date, the month offsets and the injected database are set on the
// container itself.
class DataProvidersTest : public ::testing::Test {
protected:
    DataProvidersTest()
    {
        // Has to come before any provider is read, because the data providers are meant to resolve
        // to this very handle, which the first test checks by pointer.
        fw::ScreenInputs::injectDatabase(&container, database);
        // Pins "today" to a day in March 2024. The period and calendar providers take their month
        // from this date, so without it the expected records would depend on the day the tests are
        // run.
        container.setState(localDateProvider, QDate(2024, 3, 5));
    }
    ~DataProvidersTest() override
    {
        // The container is a member and still exists while this body runs. Letting it come to rest
        // first keeps a re-run that is under way from querying a database that is being closed.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // The value `p` settles to (after every pending re-run).
    template <typename T>
    T valueOf(const fw::Provider<T>& p)
    {
        T out = await(container.read(p));
        return out;
    }

    // Binds an account to books (no service writes these rows yet).
    void bind(qint64 assetId, std::initializer_list<qint64> books)
    {
        // An initializer_list only refers to its elements and does not own them. The write
        // callback therefore captures a vector copy, which stays valid wherever and whenever the
        // callback runs.
        std::vector<qint64> ids(books);
        // All rows go in with one write, and await returns once it is done, so the bindings are in
        // the file when bind returns. The 0 only gives the callback a result to return.
        await(database->write([assetId, ids](db::Connection& c) {
            for (qint64 book : ids)
                c.insert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = assetId, .bookId = book});
            return 0;
        }));
    }

    // Waits until a write to `table` has been announced to the watchers and
    // the container has settled, so that a watcher it concerns has re-run.
    void settleAfterWriteTo(const QString& table, const std::function<void()>& write)
    {
        // Counts the runs of the probe below: the first comes from starting the watch, the second
        // from the announced write.
        int seen = 0;
        // The probe's query returns the same 0 every time, so its callback reports that the table
        // was announced, not that a value changed. It watches this one table only; a write that
        // misses the table leaves the count at 1 and the wait for 2 fails.
        auto probe =
            database->watch([](db::Connection&) { return 0; }, [&seen](int) { ++seen; }, nullptr, QSet<QString>{table});
        // The first run must be over before the write starts. Otherwise the write could fall into
        // the initial run, and the second count would no longer stand for the announcement.
        ASSERT_TRUE(waitUntil([&] { return seen == 1; }));
        write();
        ASSERT_TRUE(waitUntil([&] { return seen == 2; }));
        // Checked only after the announcement was seen. Before that, the container may look idle
        // simply because it has not heard of the write yet.
        ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
        // Delivers events that are still queued, so listener callbacks have run before the caller
        // looks at its counters. A failed ASSERT above leaves only this helper; the calling test
        // goes on.
        QCoreApplication::processEvents();
    }

    // Declared first because the database's initializer asks it for a path. Members are destroyed
    // in reverse order, so the directory also outlives the database handle and the container.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("providers.sqlite")),
                                                                     db::DatabaseOptions{[] { return kNow; }, {}});
    // Declared last and so destroyed first, while the database handle it was given still exists.
    fw::ProviderContainer container;
};

// ---- values on a seeded file ------------------------------------------------------

TEST_F(DataProvidersTest, ServiceAndQueryProvidersWrapTheOneDatabase)
{
    const DatabasePtr db = valueOf(databaseProvider);
    // Compares shared pointers, so it demands the same object and not just another connection to
    // the same file.
    EXPECT_EQ(db, database);
    EXPECT_EQ(valueOf(queriesProvider)->database(), database);
    EXPECT_NE(valueOf(appSettingsServiceProvider), nullptr);
    EXPECT_NE(valueOf(ledgerServiceProvider), nullptr);
    EXPECT_NE(valueOf(catalogQueriesProvider), nullptr);
    EXPECT_NE(valueOf(catalogServiceProvider), nullptr);
    EXPECT_NE(valueOf(currencyServiceProvider), nullptr);
    EXPECT_NE(valueOf(searchQueriesProvider), nullptr);
    // The same object on every read until the database is recreated.
    EXPECT_EQ(valueOf(queriesProvider), valueOf(queriesProvider));
}

TEST_F(DataProvidersTest, CatalogProvidersListTheSeededAndBuiltRows)
{
    // Carries the generated ids out of the build callback, since the checks below address rows by
    // id.
    struct Built {
        qint64 book2, travel, cash, dollars;
        QString tag, hiddenTag, lunch;
    };
    const Built b = buildLedger(database, [](LedgerBuilder& l) {
        Built out;
        out.book2 = l.book(QStringLiteral("旅行"), 10);
        out.travel = l.category(out.book2, QStringLiteral("机票"));
        out.cash = l.account(QStringLiteral("现金"), 50000);
        l.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        out.dollars = l.account(QStringLiteral("美元"), 1000, {.currency = QStringLiteral("USD")});
        out.tag = l.tag(QStringLiteral("出差"));
        out.hiddenTag = l.tag(QStringLiteral("旧"));
        // Hides the tag with plain SQL on the builder's own connection, inside the same build
        // step. It makes the two tag providers differ: tagsProvider lists both tags,
        // activeTagsProvider only the other one.
        l.connection().execute(QStringLiteral("UPDATE tag SET hidden = 1 WHERE tag_id = ?1"), {out.hiddenTag});
        out.lunch = l.expense(out.cash, 3500, localMs(2024, 3, 5, 12), {.tagIds = {out.tag}});
        return out;
    });

    // Book 1, which a new file already holds, plus the one built above. Making a second book does
    // not switch to it, so the current book is still 1.
    EXPECT_EQ(valueOf(booksProvider).size(), 2u);
    EXPECT_EQ(valueOf(currentBookIdProvider), 1);
    EXPECT_EQ(valueOf(currentBookProvider)->id, 1);
    EXPECT_EQ(valueOf(categoriesProvider(b.book2)), valueOf(allCategoriesProvider(b.book2)));
    EXPECT_FALSE(valueOf(categoriesProvider(b.book2)).empty());
    EXPECT_EQ(valueOf(tagsProvider).size(), 2u);
    // An ASSERT, because the next line calls front(), which is undefined on an empty list.
    ASSERT_EQ(valueOf(activeTagsProvider).size(), 1u);
    EXPECT_EQ(valueOf(activeTagsProvider).front().tagId, b.tag);
    ASSERT_EQ(valueOf(recordTagsProvider(b.lunch)).size(), 1u);
    EXPECT_EQ(valueOf(recordProvider(b.lunch))->moneyMinor, 3500);
    // An unknown id settles to an empty optional and not to an error, so a reader has to test for
    // a value before using it. The same holds for an unknown account below.
    EXPECT_FALSE(valueOf(recordProvider(QStringLiteral("none"))).has_value());
    EXPECT_EQ(valueOf(assetsProvider).size(), 2u);
    EXPECT_EQ(valueOf(assetProvider(b.cash))->name, QStringLiteral("现金"));
    EXPECT_FALSE(valueOf(assetProvider(999)).has_value());
    EXPECT_TRUE(valueOf(assetBooksProvider).empty());
    // Looks only for the presence of USD and assumes nothing about how many currencies the file
    // lists.
    bool anyUsd = false;
    for (const db::Currency& c : valueOf(currenciesProvider))
        anyUsd = anyUsd || c.code == QStringLiteral("USD");
    EXPECT_TRUE(anyUsd);
    EXPECT_TRUE(valueOf(rateTableProvider).rateOf(QStringLiteral("USD")).has_value());
    // Nothing in this test has written settings, so the provider has to yield the defaults.
    EXPECT_EQ(valueOf(appSettingsProvider), settings::AppSettings::defaults());
}

TEST_F(DataProvidersTest, PeriodRecordsFollowTheBookPeriodAndTheBalanceChangeSetting)
{
    struct Built {
        qint64 cash;
        QString march, february, adjustment;
    };
    const Built b = buildLedger(database, [](LedgerBuilder& l) {
        Built out;
        out.cash = l.account(QStringLiteral("现金"), 100000);
        out.march = l.expense(out.cash, 2000, localMs(2024, 3, 5, 12));
        l.income(out.cash, 9000, localMs(2024, 3, 1, 9));
        out.february = l.expense(out.cash, 700, localMs(2024, 2, 20, 9));
        // Runs the adjustment on the builder's connection, so it belongs to the same build step as
        // the records around it. It lies on 2 March, inside the period, so only the setting can
        // keep it out of the list.
        const QString adj =
            runCommandIn(l.connection(), l.now(), QStringLiteral("adjust"),
                         ledger::adjustBalanceCommand(out.cash, 1, localMs(2024, 3, 2, 9), Money::minor(150000)));
        out.adjustment = adj;
        return out;
    });

    LedgerRecords records = valueOf(periodRecordsProvider);
    ASSERT_EQ(records.size(), 2u); // no balance adjustment while the setting is off
    // The list runs from newest to oldest: the expense of 5 March comes before the income of 1
    // March. The February expense of 700 is outside the period.
    EXPECT_EQ(records.front().recordId, b.march);
    ledger::IncomeExpense summary = valueOf(periodSummaryProvider);
    EXPECT_EQ(summary.expenseSumMinor, BigInt(2000));
    EXPECT_EQ(summary.incomeSumMinor, BigInt(9000));

    // Turning the setting on recomputes the list with the adjustment.
    settings::SettingsService settings(database);
    // The change is built on the settings as they are stored now: changeSettings receives both
    // this base and a copy in which only the one field differs.
    const settings::AppSettings base = await(settings.getSettings());
    settings::AppSettingsChanges on;
    on.showBalanceChangeRecordOnHome = true;
    await(settings.changeSettings(QStringLiteral("show-adjustments"), base, base.copyWith(on)));
    // The service writes to the database and does not touch the container, so the new list arrives
    // some time later and has to be waited for. Three records are the earlier two plus the
    // adjustment.
    ASSERT_TRUE(
        waitUntil([&] { return container.snapshot(periodRecordsProvider).value.value<LedgerRecords>().size() == 3; }));

    // The previous period holds February's record only.
    MonthOffset::previous(container, periodOffsetProvider);
    // Until the re-run is through, the snapshot can still show March's three records. The wait
    // therefore asks for the data status and also for the content that only February has.
    ASSERT_TRUE(waitUntil([&] {
        const auto s = container.snapshot(periodRecordsProvider);
        const auto list = s.value.value<LedgerRecords>();
        return s.status == fw::ProviderStatus::data && list.size() == 1 && list.front().recordId == b.february;
    }));
    EXPECT_EQ(valueOf(periodSummaryProvider).expenseSumMinor, BigInt(700));
}

TEST_F(DataProvidersTest, CalendarDaysCoverTheWholeMonthWithTheirRecords)
{
    // Replaces the fixture's date before any calendar provider is read, so the month starts out as
    // February 2024 with its 29 days.
    container.setState(localDateProvider, QDate(2024, 2, 10)); // February of a leap year
    buildLedger(database, [](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        // Two expenses on the last day, 1200 and 300, so that day 29 must hold two records and a
        // total of 1500. A month cut off at 28 days would lose both.
        l.expense(cash, 1200, localMs(2024, 2, 29, 20));
        l.expense(cash, 300, localMs(2024, 2, 29, 8));
        l.income(cash, 5000, localMs(2024, 2, 1, 9));
        // Midnight on 1 March is the first moment after the month. If the upper bound were
        // inclusive, this 999 would raise February's expenses from 1500 to 2499.
        l.expense(cash, 999, localMs(2024, 3, 1, 0)); // the next month
        runCommandIn(l.connection(), l.now(), QStringLiteral("adjust"),
                     ledger::adjustBalanceCommand(cash, 1, localMs(2024, 2, 3, 9), Money::minor(1)));
    });

    const CalendarDailySummaries days = valueOf(calendarDailySummariesProvider);
    // Every day of the month has an entry, with or without records. The ASSERT guards the lookups
    // below, which need their days to be present.
    ASSERT_EQ(days.size(), 29u);
    // The keys are days of the month counted from 1 and are kept in ascending order, so the two
    // ends of the map are the first and the last day.
    EXPECT_EQ(days.begin()->first, 1);
    EXPECT_EQ(days.rbegin()->first, 29);
    EXPECT_EQ(days.at(29).records.size(), 2u);
    EXPECT_EQ(days.at(29).totals.expenseSumMinor, BigInt(1500));
    EXPECT_EQ(days.at(1).totals.incomeSumMinor, BigInt(5000));
    EXPECT_TRUE(days.at(3).records.empty()); // adjustments never appear in the calendar
    // Nothing was booked on the 15th. The lookup still succeeds, because an empty day has an entry
    // with no records instead of being left out.
    EXPECT_TRUE(days.at(15).records.empty());

    const ledger::IncomeExpense month = valueOf(calendarMonthSummaryProvider);
    EXPECT_EQ(month.expenseSumMinor, BigInt(1500));
    EXPECT_EQ(month.incomeSumMinor, BigInt(5000));
    // Two expenses and one income. The adjustment of 3 February and the expense at midnight on 1
    // March are not among them.
    EXPECT_EQ(valueOf(calendarRecordsProvider).size(), 3u);

    // Moves the calendar from February to March, where the 999 is the only expense. That sum tells
    // the new month from the old one while the providers are still re-running.
    MonthOffset::next(container, calendarMonthOffsetProvider);
    ASSERT_TRUE(waitUntil([&] {
        const auto s = container.snapshot(calendarMonthSummaryProvider);
        return s.status == fw::ProviderStatus::data
            && s.value.value<ledger::IncomeExpense>().expenseSumMinor == BigInt(999);
    }));
    EXPECT_EQ(valueOf(calendarDailySummariesProvider).size(), 31u);
}

TEST_F(DataProvidersTest, SearchProvidersShareOneMemberPerFilter)
{
    buildLedger(database, [](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        l.expense(cash, 1200, localMs(2024, 3, 2, 20), {.remark = QStringLiteral("午餐 100%")});
        l.expense(cash, 300, localMs(2024, 3, 3, 8), {.remark = QStringLiteral("晚餐")});
    });
    search::SearchFilter filter;
    filter.keyword = QStringLiteral("100%");
    // A separate object with equal content. The provider's id has to follow from what the filter
    // contains, so that two places asking for the same search share one provider.
    search::SearchFilter same = filter;
    EXPECT_EQ(searchRecordsProvider(filter).id(), searchRecordsProvider(same).id());
    search::SearchFilter other = filter;
    other.keyword = QStringLiteral("晚");
    EXPECT_NE(searchRecordsProvider(filter).id(), searchRecordsProvider(other).id());
    search::SearchFilter tags1;
    // The same two tags inserted in opposite order. QSet promises no iteration order, so the id
    // must not depend on the order in which the tags are met.
    tags1.tagIds = QSet<QString>{QStringLiteral("a"), QStringLiteral("b")};
    search::SearchFilter tags2;
    tags2.tagIds = QSet<QString>{QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_EQ(searchSummaryProvider(tags1).id(), searchSummaryProvider(tags2).id());
    // A tag set that is present but empty is a different filter from one where no tag set was
    // given, so the two must not share a provider.
    search::SearchFilter noTags;
    noTags.tagIds = QSet<QString>{};
    EXPECT_NE(searchSummaryProvider(noTags).id(), searchSummaryProvider(search::SearchFilter()).id());

    EXPECT_EQ(valueOf(searchRecordsProvider(filter)).size(), 1u);
    // A default filter restricts nothing: 1200 + 300 = 1500.
    EXPECT_EQ(valueOf(searchSummaryProvider(search::SearchFilter())).expenseSumMinor, BigInt(1500));
}

// ---- accounts of the book and their overview ----------------------------------------------

TEST_F(DataProvidersTest, BookAccountsAndOverviewFollowBindingsStatusAndRates)
{
    struct Built {
        qint64 book2, cash, hidden, boundElsewhere, boundHereAndThere, loan, boundLoan, usd, eur;
    };
    const Built b = buildLedger(database, [](LedgerBuilder& l) {
        Built out;
        out.book2 = l.book(QStringLiteral("第二本"));
        l.currency(QStringLiteral("USD"), QStringLiteral("0.1")); // 1 CNY = 0.1 USD
        out.cash = l.account(QStringLiteral("现金"), 10000);
        out.hidden = l.account(QStringLiteral("隐藏"), 7000);
        // Hides the account through the ledger's own command after it was created with 7000. It
        // stays in the book's account list, but its balance must not reach the overview's sum.
        runCommandIn(l.connection(), l.now(), QStringLiteral("hide"),
                     ledger::setAssetStatusCommand(out.hidden, ledger::kAccountHidden));
        out.boundElsewhere = l.account(QStringLiteral("别本"), 3000);
        out.boundHereAndThere = l.account(QStringLiteral("两本"), 2000);
        // The two loan accounts differ only in balance and binding: this one stays unbound, the
        // other is bound to the second book. Together they show that an unbound loan account does
        // not appear in every book, as other unbound accounts do.
        out.loan = l.account(QStringLiteral("借出"), 500, {.kind = ledger::kLoanAccountType});
        out.boundLoan = l.account(QStringLiteral("借出二"), 400, {.kind = ledger::kLoanAccountType});
        out.usd = l.account(QStringLiteral("美元"), 100, {.currency = QStringLiteral("USD")});
        // No rate is entered for EUR in this test, so this account exercises the missing-rate path
        // of the overview.
        out.eur = l.account(QStringLiteral("欧元"), 100, {.currency = QStringLiteral("EUR")});
        return out;
    });
    // Bound to the second book alone, so book 1 must not show it. The account bound on the next
    // line belongs to both books and must appear in each.
    bind(b.boundElsewhere, {b.book2});
    bind(b.boundHereAndThere, {1, b.book2});
    bind(b.boundLoan, {b.book2});

    struct Case {
        qint64 bookId;
        std::vector<qint64> shown;
    };
    // Six accounts for book 1 and seven for the second book. The wait after the switch further
    // down relies on these sizes being different.
    const std::vector<Case> cases{
        // Unbound accounts show in every book (hidden ones too: the overview
        // skips them); an unbound loan account only in book 1.
        {1, {b.cash, b.hidden, b.boundHereAndThere, b.loan, b.usd, b.eur}},
        {b.book2, {b.cash, b.hidden, b.boundElsewhere, b.boundHereAndThere, b.boundLoan, b.usd, b.eur}},
    };
    // In the order of the account list.
    const auto inListOrder = [&](std::vector<qint64> ids) {
        std::vector<qint64> out;
        // Walks the account list and keeps the wanted ids, so the expectation takes its order from
        // the provider and the cases above need not know how accounts are sorted.
        for (const db::Asset& a : valueOf(assetsProvider)) {
            if (std::find(ids.begin(), ids.end(), a.id) != ids.end())
                out.push_back(a.id);
        }
        return out;
    };
    // Calls the filtering function directly with a book id, which covers both books without
    // changing the current one. The provider, which follows the current book, is checked
    // afterwards.
    for (const Case& c : cases) {
        std::vector<qint64> shown;
        for (const db::Asset& a : bookAssetsOf(valueOf(assetsProvider), valueOf(assetBooksProvider), c.bookId))
            shown.push_back(a.id);
        EXPECT_EQ(shown, inListOrder(c.shown)) << "book " << c.bookId;
    }

    // Book 1 through the providers: 10000 + 2000 + 100 USD (1000 CNY) +
    // 100 EUR without a rate (counted unconverted); the loan account is an
    // asset of the lender; the hidden account is left out.
    std::vector<qint64> shownInOne;
    for (const db::Asset& a : valueOf(bookAssetsProvider))
        shownInOne.push_back(a.id);
    EXPECT_EQ(shownInOne, inListOrder(cases[0].shown));
    const account::AssetOverview overview = valueOf(assetOverviewProvider);
    std::vector<account::OverviewAccount> expectedAccounts;
    for (const db::Asset& a : valueOf(bookAssetsProvider))
        expectedAccounts.push_back(overviewAccountOf(a));
    // Shows that the provider passes on the book's accounts and the current rates. The fixed
    // figures below check the calculation itself, which this comparison could not, as both sides
    // use the same function.
    EXPECT_EQ(overview, account::computeAssetOverview(expectedAccounts, valueOf(rateTableProvider)));
    EXPECT_EQ(overview.missingRateCurrencies, QStringList{QStringLiteral("EUR")});
    // The USD balance of 100 is divided by the rate 0.1 and gives 1000, while the 100 EUR are
    // added as they are. The total is 13600, without the hidden 7000.
    EXPECT_EQ(overview.assetSumMinor, BigInt(10000 + 2000 + 500 + 1000 + 100));

    // Switching the book moves both.
    buildLedger(database, [&](LedgerBuilder& l) { l.makeCurrent(b.book2); });
    ASSERT_TRUE(waitUntil([&] {
        const auto s = container.snapshot(bookAssetsProvider);
        return s.status == fw::ProviderStatus::data && s.value.value<std::vector<db::Asset>>().size() == 7;
    }));
    // Waited for separately, because the overview is computed from the account list and may settle
    // later. The new sum is 16500: the 3000 account joins, and the loan of 400 takes the place of
    // the one of 500.
    ASSERT_TRUE(waitUntil([&] {
        const auto s = container.snapshot(assetOverviewProvider);
        return s.status == fw::ProviderStatus::data
            && s.value.value<account::AssetOverview>().assetSumMinor == BigInt(10000 + 3000 + 2000 + 400 + 1000 + 100);
    }));
}

// ---- which writes re-emit which provider --------------------------------------------------

// A write to a table a provider reads re-emits it when its value changes;
// a write elsewhere, or one that leaves its value as it was, does not.
TEST_F(DataProvidersTest, AWriteToAProvidersTablesReEmitsItAndOtherWritesDoNot)
{
    const qint64 cash = buildLedger(database, [](LedgerBuilder& l) { return l.account(QStringLiteral("现金"), 100); });
    const QString record =
        buildLedger(database, [cash](LedgerBuilder& l) { return l.expense(cash, 100, localMs(2024, 3, 4, 9)); });

    using Write = std::function<void()>;
    // Every write adds a row of its own (names are unique where the services ask for it).
    int serial = 0;
    // All stems share one counter, so a result is never repeated within the test: a first call
    // might give 卡1 and a later one 标签2.
    const auto fresh = [&serial](const char* stem) {
        return QStringLiteral("%1%2").arg(QString::fromUtf8(stem)).arg(++serial);
    };
    // Dated 4 March, inside the pinned month, so it changes the period and calendar providers as
    // well as the unfiltered search. It also lowers the cash balance by 1, which the "asset" row
    // depends on.
    const Write addRecord = [&] {
        buildLedger(database, [cash](LedgerBuilder& l) { l.expense(cash, 1, localMs(2024, 3, 4, 10)); });
    };
    const Write addAccount = [&] {
        const QString name = fresh("卡");
        buildLedger(database, [name](LedgerBuilder& l) { l.account(name); });
    };
    const Write addTag = [&] {
        const QString name = fresh("标签");
        buildLedger(database, [name](LedgerBuilder& l) { l.tag(name); });
    };
    const Write addBook = [&] {
        const QString name = fresh("账本");
        buildLedger(database, [name](LedgerBuilder& l) { l.book(name); });
    };
    // The code is JPY each time, so the rate has to vary. Taking it from the counter makes each
    // call store a different value; repeating a rate could leave the providers' value as it was.
    const Write addCurrency = [&] {
        const QString rate = QString::number(++serial);
        buildLedger(database, [rate](LedgerBuilder& l) { l.currency(QStringLiteral("JPY"), rate); });
    };
    const Write addCategory = [&] {
        const QString name = fresh("分类");
        buildLedger(database, [name](LedgerBuilder& l) { l.category(1, name); });
    };
    // The current book renamed, the watched record edited, a new tag put on it.
    const Write renameCurrentBook = [&] {
        const QString name = fresh("日常");
        buildLedger(database, [name](LedgerBuilder& l) {
            // The command id is built from the fresh name, so each renaming runs under an id of
            // its own.
            runCommandIn(l.connection(), l.now(), QStringLiteral("rename-") + name,
                         catalog::CatalogService::updateBookCommand(1, name, 1));
        });
    };
    const auto editRecord = [&](const QStringList& tagIds) {
        // Serves as command id and as remark. The new remark makes the record differ after every
        // edit, although its amount, time and account are set to the same values again.
        const QString id = fresh("edit-");
        buildLedger(database, [cash, record, id, tagIds](LedgerBuilder& l) {
            ledger::RecordDraft d;
            d.money = Money::minor(100);
            d.bookId = 1;
            d.recordTime = localMs(2024, 3, 4, 9);
            d.categoryId = l.firstCategory();
            d.assetId = cash;
            d.remark = id;
            d.tagIds = tagIds;
            runCommandIn(l.connection(), l.now(), id, ledger::LedgerService::updateRecordCommand(record, d));
        });
    };
    const Write changeRecord = [&] { editRecord({}); };
    // Makes two writes. The inner build is an argument of editRecord and so finishes first, which
    // means the tag exists before the record refers to it.
    const Write tagRecord = [&] {
        const QString name = fresh("标签");
        editRecord({buildLedger(database, [name](LedgerBuilder& l) { return l.tag(name); })});
    };
    // A new account bound to book 1 (the binding is a write of its own).
    const Write addBinding = [&] {
        // The account is created first because the binding needs its id. Rows using this write
        // name asset_book as their table, which is the one bind writes to.
        const QString name = fresh("绑定");
        const qint64 id = buildLedger(database, [name](LedgerBuilder& l) { return l.account(name); });
        bind(id, {1});
    };

    // Holds the provider's untyped definition, so providers with different value types fit into
    // one table. The name is there for the failure messages.
    struct Row {
        const char* name;
        std::shared_ptr<const fw::ProviderDef> def;
        QString ownTable;
        Write own;
        QString otherTable;
        Write other;
    };
    // Each write must touch the table named beside it, or the probe in settleAfterWriteTo waits in
    // vain. The "other" write must also leave the provider's value unchanged. All rows work on the
    // same growing ledger, so the checks count emissions and do not compare values.
    const std::vector<Row> rows{
        {"books", booksProvider.def, QStringLiteral("account_book"), addBook, QStringLiteral("tag"), addTag},
        {"currentBook", currentBookProvider.def, QStringLiteral("account_book"), renameCurrentBook,
         QStringLiteral("record"), addRecord},
        {"periodRecords", periodRecordsProvider.def, QStringLiteral("record"), addRecord, QStringLiteral("tag"),
         addTag},
        {"periodSummary", periodSummaryProvider.def, QStringLiteral("record"), addRecord, QStringLiteral("currency"),
         addCurrency},
        {"record", recordProvider(record).def, QStringLiteral("record"), changeRecord, QStringLiteral("asset"),
         addAccount},
        {"recordTags", recordTagsProvider(record).def, QStringLiteral("tag"), tagRecord, QStringLiteral("asset"),
         addAccount},
        {"tags", tagsProvider.def, QStringLiteral("tag"), addTag, QStringLiteral("record"), addRecord},
        {"activeTags", activeTagsProvider.def, QStringLiteral("tag"), addTag, QStringLiteral("asset"), addAccount},
        {"categories", categoriesProvider(1).def, QStringLiteral("record_category"), addCategory,
         QStringLiteral("record"), addRecord},
        {"allCategories", allCategoriesProvider(1).def, QStringLiteral("record_category"), addCategory,
         QStringLiteral("tag"), addTag},
        {"currencies", currenciesProvider.def, QStringLiteral("currency"), addCurrency, QStringLiteral("record"),
         addRecord},
        {"rateTable", rateTableProvider.def, QStringLiteral("currency"), addCurrency, QStringLiteral("asset"),
         addAccount},
        {"assets", assetsProvider.def, QStringLiteral("asset"), addAccount, QStringLiteral("tag"), addTag},
        // Another account leaves this one's row as it was: a record from it moves its balance.
        {"asset", assetProvider(cash).def, QStringLiteral("asset"), addRecord, QStringLiteral("currency"), addCurrency},
        {"assetBooks", assetBooksProvider.def, QStringLiteral("asset_book"), addBinding, QStringLiteral("asset"),
         addAccount},
        {"bookAssets", bookAssetsProvider.def, QStringLiteral("asset_book"), addBinding, QStringLiteral("currency"),
         addCurrency},
        {"assetOverview", assetOverviewProvider.def, QStringLiteral("currency"), addCurrency, QStringLiteral("tag"),
         addTag},
        {"calendarRecords", calendarRecordsProvider.def, QStringLiteral("record"), addRecord, QStringLiteral("tag"),
         addTag},
        {"calendarDailySummaries", calendarDailySummariesProvider.def, QStringLiteral("record"), addRecord,
         QStringLiteral("asset"), addAccount},
        {"calendarMonthSummary", calendarMonthSummaryProvider.def, QStringLiteral("record"), addRecord,
         QStringLiteral("currency"), addCurrency},
        {"searchRecords", searchRecordsProvider(search::SearchFilter()).def, QStringLiteral("record"), addRecord,
         QStringLiteral("account_book"), addBook},
        {"searchSummary", searchSummaryProvider(search::SearchFilter()).def, QStringLiteral("record"), addRecord,
         QStringLiteral("tag"), addTag},
    };
    for (const Row& row : rows) {
        int changes = 0;
        // The listener holds a reference to a counter local to this pass of the loop, so it has to
        // be removed before the pass ends.
        const quint64 handle = container.listen(row.def, [&changes] { ++changes; });
        ASSERT_TRUE(waitUntil([&] { return container.snapshotOf(row.def, false).status == fw::ProviderStatus::data; }))
            << row.name;
        ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
        QCoreApplication::processEvents();

        // Loading the first value may already have called the listener. Those calls have been
        // delivered by now, and the reset leaves only the ones caused by the writes below.
        changes = 0;
        // The unrelated write goes first, while the count is still zero. That zero means something
        // only because the helper returns after the write was announced and the container came to
        // rest.
        settleAfterWriteTo(row.otherTable, row.other);
        EXPECT_EQ(changes, 0) << row.name << " re-emitted after a write to " << row.otherTable.toStdString();

        settleAfterWriteTo(row.ownTable, row.own);
        // Asks for at least one emission and not exactly one, since some of these writes consist
        // of two steps and may cause more than one re-run.
        EXPECT_TRUE(waitUntil([&] { return changes > 0; }))
            << row.name << " did not re-emit after a write to " << row.ownTable.toStdString();
        container.unlisten(handle);
    }
}

} // namespace
} // namespace zm::test
