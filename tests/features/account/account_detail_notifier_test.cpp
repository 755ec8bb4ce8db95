// The account detail's view model over a ledger file: the balance
// adjustment of a card, the status and delete commands, a loan's menu
// through the loan service, the header's converted line, the folded fund
// months, the flow of a loan and a masked account, and the list summary of
// a card with one unreadable record.
#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "data/debt/debt_service.h"
#include "features/account/account_detail_notifier.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::account;
namespace {

// Seeds a real SQLite file through the ledger builder, opens the account detail's notifier on one
// account, runs its commands and compares what it exposes with what the tables hold. The
// container, database and temporary folder belong to the fixture, so two notifiers in one test
// share the same providers. Reads arrive asynchronously: view state that depends on a new read is
// polled with waitUntil, while the tables can be queried as soon as a command has been awaited. A
// few tests need no database and call free functions on values built in memory.
class AccountDetailTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so the container and the database both exist
    // here although they are declared at the bottom of the class.
    AccountDetailTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~AccountDetailTest() override
    {
        // Reads still in flight use the database, so the container has to settle before the close;
        // the members are destroyed after this body.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Returns the first column of the last row, or 0 when the query yields none. It therefore
    // suits single-row queries, and a missing id reads the same as a stored 0.
    qint64 count(const QString& sql)
    {
        return await(database->write([sql](db::Connection& c) {
            qint64 n = 0;
            c.forEachRow(sql, {}, [&](const db::RowCursor& row) { n = row.integer(0); });
            return n;
        }));
    }
    // The stored value in minor units with its sign: a card that owes 1000.00 reads -100000.
    qint64 balanceOf(qint64 id)
    {
        return count(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(id));
    }
    qint64 statusOf(qint64 id) { return count(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(id)); }
    // Tests compare this count before and after a command, so rows that are already in the journal
    // do not matter.
    qint64 journalRows() { return count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")); }

    static QStringList factsOf(const AccountDetailHeader& header)
    {
        QStringList out;
        for (const AccountFact& f : header.facts)
            out << f.text;
        return out;
    }
    // Keeps the menu's order, so a test can compare a whole menu and not just look for one entry.
    static QStringList actionsOf(const QList<AccountMenuEntry>& entries)
    {
        QStringList out;
        for (const AccountMenuEntry& e : entries)
            out << e.action;
        return out;
    }
    // The id is set before the container, so the notifier knows its account by the time it can
    // reach the providers. It returns void because ASSERT_TRUE needs that; a failed wait leaves
    // this helper, but the calling test goes on.
    void open(AccountDetailNotifier& vm, qint64 id)
    {
        vm.setAccountId(int(id));
        vm.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.header().valid; }));
    }

    // First member, hence built first and destroyed last: the time zone holds while the database
    // is opened and closed.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // Must stay below `dir`, whose path its initialiser uses. The first option is a callable that
    // returns the fixed kBuilderNow instead of reading the system clock.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("accounts.sqlite")), db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    // Declared after the database so that it is destroyed before the fixture's own handle to the
    // database goes.
    fw::ProviderContainer container;
};

TEST_F(AccountDetailTest, AdjustingACardBooksTheDifferenceOnceAndTheHeaderFollows)
{
    // The balance of -123450 is a debt, which the header and the adjust dialog show as a positive
    // 1234.50. The two days of -1 stand for days not set, which is what the header's fact reports
    // below.
    const qint64 card = buildLedger(database, [](LedgerBuilder& b) {
        return b.creditCard(QStringLiteral("招行卡"), {.billDay = -1, .repaymentDay = -1, .limitMinor = 1000000},
                            -123450);
    });
    AccountDetailNotifier vm;
    open(vm, card);
    EXPECT_EQ(vm.header().leftLabel, QStringLiteral("当前欠款"));
    EXPECT_EQ(vm.header().leftValue, QStringLiteral("1234.50"));
    EXPECT_TRUE(factsOf(vm.header()).contains(QStringLiteral("尚未设置账单日与还款日")));
    EXPECT_EQ(vm.adjustSetup().initialText, QStringLiteral("1234.50"));
    EXPECT_EQ(vm.adjustSetup().title, QStringLiteral("调整“招行卡”欠款"));

    // The text is the new debt, not a change to it: "1000" on a card means a balance of -100000.
    EXPECT_TRUE(await(vm.submitAdjustAsync(QStringLiteral("1000"))));
    EXPECT_EQ(balanceOf(card), -100000);
    // The booked record holds the difference: -100000 - (-123450) = 23450. The amount is part of
    // the query, so a record over the full 1000.00 would count as 0 here.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 4 AND money_minor = 23450")), 1);
    // The awaited command has already written the row, but the header changes with the read that
    // follows it, so it is polled.
    ASSERT_TRUE(waitUntil([&] { return vm.header().leftValue == QStringLiteral("1000.00"); }));
    EXPECT_EQ(vm.header().leftLabel, QStringLiteral("当前欠款"));

    // The unchanged text writes nothing; bad texts show the parser's message.
    const QString initial = vm.adjustSetup().initialText;
    // The initial text is now "1000.00", the debt as stored, so the difference is zero. The call
    // still reports success, and the count of type 4 records stays at 1.
    EXPECT_TRUE(await(vm.submitAdjustAsync(initial)));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 4")), 1);
    QString failure;
    // Connected after the successful submits, so the text can come just from the submit below.
    QObject::connect(&vm, &AccountDetailNotifier::failed, [&](const QString& t) { failure = t; });
    // Three decimals do not fit an amount kept in hundredths. The text is refused and not rounded,
    // and the balance stays as it was.
    EXPECT_FALSE(await(vm.submitAdjustAsync(QStringLiteral("1.234"))));
    EXPECT_EQ(failure, QStringLiteral("金额超出指定小数位，请显式指定舍入"));
    EXPECT_EQ(balanceOf(card), -100000);
}

TEST_F(AccountDetailTest, StatusChangesAreNewCommandsAndDeletesShareOneId)
{
    struct Seed {
        qint64 cash, empty;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        Seed out{b.account(QStringLiteral("现金"), 1000), b.account(QStringLiteral("空账户"))};
        // This one expense is what makes the cash account referenced, so its delete is refused
        // further down; the empty account has no record and can go.
        b.expense(out.cash, 100, kBuilderNow - 1000);
        return out;
    });
    AccountDetailNotifier vm;
    open(vm, s.cash);
    // The full menu of an active account that is neither a card nor a loan, in its order; the loan
    // test relies on the same entry names.
    EXPECT_EQ(actionsOf(vm.menuEntries()),
              (QStringList{"trend", "edit", "customizeIcon", "adjust", "hide", "settle", "delete"}));
    const qint64 before = journalRows();
    EXPECT_TRUE(await(vm.runActionAsync(AccountDetailNotifier::Action::hide)));
    EXPECT_TRUE(await(vm.runActionAsync(AccountDetailNotifier::Action::hide)));
    // The second hide finds the account hidden already and still adds a journal row: a status
    // change gets a new command each time it is run, unlike the delete.
    EXPECT_EQ(journalRows(), before + 2);
    EXPECT_EQ(statusOf(s.cash), ledger::kAccountHidden);
    ASSERT_TRUE(waitUntil([&] { return actionsOf(vm.menuEntries()).contains(QStringLiteral("unhide")); }));
    // Hidden: the balance is masked everywhere on the screen.
    EXPECT_EQ(vm.header().balance, QStringLiteral("***"));
    EXPECT_EQ(vm.collapsedPill(), QStringLiteral("余额 ***"));

    // A referenced account refuses the delete; the second try replays the
    // same command id, and the refusal reaches the screen both times.
    QStringList failures;
    QObject::connect(&vm, &AccountDetailNotifier::failed, [&](const QString& t) { failures << t; });
    EXPECT_FALSE(await(vm.runActionAsync(AccountDetailNotifier::Action::remove)));
    EXPECT_FALSE(await(vm.runActionAsync(AccountDetailNotifier::Action::remove)));
    // Fatal on purpose, since the next line indexes both entries.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0], failures[1]);

    // A second notifier on the same container, opened on the account without records.
    AccountDetailNotifier other;
    open(other, s.empty);
    bool deleted = false;
    QObject::connect(&other, &AccountDetailNotifier::deleted, [&] { deleted = true; });
    // Counted afresh, because the commands on the cash account have added rows since `before` was
    // taken.
    const qint64 beforeDelete = journalRows();
    EXPECT_TRUE(await(other.runActionAsync(AccountDetailNotifier::Action::remove)));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(journalRows(), beforeDelete + 1);
    // `deleted` has been signalled by the time the command returns, whereas `missing` waits for
    // the read that no longer finds the row. From then on the title is the generic one and the
    // menu is empty.
    ASSERT_TRUE(waitUntil([&] { return other.missing(); }));
    EXPECT_EQ(other.title(), QStringLiteral("账户详情"));
    EXPECT_TRUE(other.menuEntries().isEmpty());
}

TEST_F(AccountDetailTest, ALoanSettlesAndReopensThroughTheLoanService)
{
    // A lent loan with a principal of 500.00 that started one day (86400000 ms) before the
    // builder's time, made through the debt draft and not as a plain account.
    const qint64 loan = buildLedger(database, [](LedgerBuilder& b) {
        debt::DebtDraft d;
        d.subType = ledger::kLoanSubTypeLent;
        d.name = QStringLiteral("借给小王");
        d.principal = Money::minor(50000);
        d.startDateMs = kBuilderNow - 86400000;
        return b.debt(d);
    });
    AccountDetailNotifier vm;
    open(vm, loan);
    EXPECT_EQ(vm.kind(), QStringLiteral("loan"));
    EXPECT_FALSE(actionsOf(vm.menuEntries()).contains(QStringLiteral("adjust")));
    // Six entries, against seven in the cash account's menu, which has "adjust".
    EXPECT_EQ(vm.menuEntries().size(), 6);
    EXPECT_TRUE(await(vm.runActionAsync(AccountDetailNotifier::Action::settle)));
    EXPECT_EQ(statusOf(loan), ledger::kAccountSettled);
    // The status is in the table already; the wait lets the notifier see it before the opposite
    // command is run from the same menu.
    ASSERT_TRUE(waitUntil([&] { return actionsOf(vm.menuEntries()).contains(QStringLiteral("unsettle")); }));
    EXPECT_TRUE(await(vm.runActionAsync(AccountDetailNotifier::Action::unsettle)));
    EXPECT_EQ(statusOf(loan), ledger::kAccountActive);
    // The loan's flow: month headers in principal words.
    ASSERT_TRUE(waitUntil([&] { return !vm.section().cards.isEmpty(); }));
    // The wait above guarantees a first card. Just the wording is checked, so the amounts may
    // change without breaking this test.
    const QString summary = vm.section().cards.front().summary;
    EXPECT_TRUE(summary.startsWith(QStringLiteral("本金增加 "))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("  本金归还 ")));
}

TEST_F(AccountDetailTest, ForeignAccountShowsTheConvertedLineOnlyWithARate)
{
    struct Seed {
        qint64 usd, eur;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        // The EUR account gets a rate here and the USD account gets none, which is the difference
        // the test is about.
        b.currency(QStringLiteral("EUR"), QStringLiteral("0.125"));
        return Seed{b.account(QStringLiteral("美元户"), 1000, {.currency = QStringLiteral("USD")}),
                    b.account(QStringLiteral("欧元户"), 1000, {.currency = QStringLiteral("EUR")})};
    });
    AccountDetailNotifier usd;
    open(usd, s.usd);
    for (const QString& f : factsOf(usd.header()))
        EXPECT_FALSE(f.startsWith(QStringLiteral("折合"))) << f.toStdString();
    AccountDetailNotifier eur;
    open(eur, s.eur);
    // 1000 minor units are 10.00 EUR, and 10.00 / 0.125 = 80.00: the rate counts euros per yuan,
    // so the conversion divides. The line may come after the header is first valid, hence the
    // wait; a failure prints the facts found.
    ASSERT_TRUE(waitUntil([&] { return factsOf(eur.header()).contains(QStringLiteral("折合 CNY 80.00")); }))
        << factsOf(eur.header()).join(QLatin1Char('|')).toStdString();
}

TEST_F(AccountDetailTest, APastYearWithoutRecordsFoldsItsTwelveMonths)
{
    const qint64 cash = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金"), 5000); });
    AccountDetailNotifier vm;
    open(vm, cash);
    vm.setSelectedYear(2020);
    // Waits for the text with the count of folded months, since the section may still show the
    // year selected before.
    ASSERT_TRUE(waitUntil([&] { return vm.section().emptyText.contains(QStringLiteral("12")); }));
    EXPECT_EQ(vm.section().emptyText, QStringLiteral("本年度暂无流水记录（已收起 12 个空白月）"));
    EXPECT_EQ(vm.section().toggleText, QStringLiteral("展开全年 12 个月（已收起 12 个空白月）"));
    // Unfolding works on data already loaded, so the cards are read right after it without a wait.
    vm.toggleShowAll();
    const QList<AccountStatementCard> cards = vm.section().cards;
    ASSERT_EQ(cards.size(), 12);
    for (const AccountStatementCard& c : cards) {
        EXPECT_EQ(c.count, QStringLiteral("0 笔"));
        EXPECT_EQ(c.chip, QStringLiteral("0.00"));
    }
    EXPECT_EQ(vm.section().toggleText, QStringLiteral("收起无流水月份"));
    // Opening a card shows the month-end balance; switching the account back
    // to the present year resets the fold.
    vm.toggleCard(3);
    const AccountStatementCard march = vm.section().cards[9];
    const QList<AccountMetric> metrics = march.metrics;
    ASSERT_EQ(metrics.size(), 3);
    EXPECT_EQ(metrics[2].label, QStringLiteral("月末余额"));
    // With no records at all, the month-end balance of March 2020 equals the account's 5000 minor
    // units.
    EXPECT_EQ(metrics[2].value, QStringLiteral("50.00"));
}

TEST(DefaultEntryAccount, OnlyAnActiveNonLoanAccountPickedByThePreferences)
{
    // The flag switches the default account on and 5 is its id; both have to match for an account
    // to be marked.
    const entry::DiyToolbarConfig picks5 = entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(true, 5);
    struct Case {
        const char* name;
        qint64 id, status, type;
        std::optional<entry::DiyToolbarConfig> config;
        bool shown;
    };
    // The first row is the plain match, and each row that expects false departs from it in one
    // point: the id, the status, the type, the flag or the preferences being absent.
    const Case cases[] = {
        {"picked", 5, ledger::kAccountActive, 0, picks5, true},
        {"a card picked", 5, ledger::kAccountActive, ledger::kCreditAccountType, picks5, true},
        {"another account", 6, ledger::kAccountActive, 0, picks5, false},
        {"hidden", 5, ledger::kAccountHidden, 0, picks5, false},
        {"settled", 5, ledger::kAccountSettled, 0, picks5, false},
        {"a loan", 5, ledger::kAccountActive, ledger::kLoanAccountType, picks5, false},
        {"not picked by itself", 5, ledger::kAccountActive, 0,
         entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(false, 5), false},
        {"no preferences", 5, ledger::kAccountActive, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        db::Asset a;
        a.id = c.id;
        a.status = c.status;
        a.type = c.type;
        EXPECT_EQ(isDefaultEntryAccount(a, c.config), c.shown) << c.name;
    }
}

TEST_F(AccountDetailTest, TheHeaderMarksTheDefaultAccountAndFollowsThePreferences)
{
    struct Seed {
        qint64 cash, bank;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        return Seed{b.account(QStringLiteral("现金"), 5000), b.account(QStringLiteral("银行卡"), 5000)};
    });
    // Stores the choice the way the preference holds it, as the encoded toolbar configuration,
    // through an ordinary database write.
    const auto pick = [&](qint64 id) {
        const QString text = entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(true, id).encode();
        await(database->write([text](db::Connection& c) {
            db::writePreference(c, db::PreferenceKey::unregistered(QStringLiteral("record_diy_toolbar")), text);
            return 0;
        }));
    };
    pick(s.cash);
    AccountDetailNotifier vm;
    open(vm, s.cash);
    ASSERT_TRUE(waitUntil([&] { return vm.header().isDefault; }));
    pick(s.bank);
    // Nothing is called on the notifier between the two picks, so the mark can go away just by the
    // notifier following the stored preference.
    EXPECT_TRUE(waitUntil([&] { return !vm.header().isDefault; }));
}

TEST_F(AccountDetailTest, RecordRowsCarryTheirAvatarCategoryUnderItsParent)
{
    struct Seed {
        qint64 cash, lunch;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 food = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
        const qint64 lunch =
            b.category(ledger::kDefaultBookId, QStringLiteral("午饭"), catalog::CategoryType::expense, food);
        const qint64 cash = b.account(QStringLiteral("现金"), 5000);
        // Dated by the real clock and not by kBuilderNow, because the notifier opens on the
        // present year.
        b.expense(cash, 1200, QDateTime::currentMSecsSinceEpoch() - 60000, {.categoryId = lunch});
        return Seed{cash, lunch};
    });
    AccountDetailNotifier vm;
    open(vm, s.cash);
    // The row once the categories of all books have arrived too.
    AccountRecordRow row;
    ASSERT_TRUE(waitUntil([&] {
        for (const AccountStatementCard& card : vm.section().cards) {
            const QList<AccountRecordRow> records = card.records;
            if (!records.isEmpty())
                row = records.front();
        }
        return !row.category.isEmpty();
    })) << row.title.toStdString();
    // Parent first, then the record's own category, joined by a dot.
    EXPECT_EQ(row.category, QStringLiteral("餐饮 · 午饭"));
    EXPECT_EQ(row.type, int(ledger::RecordType::expense));
    EXPECT_FALSE(row.negative);
}

TEST_F(AccountDetailTest, SwitchingToAnotherAccountResetsTheSwitchAndBothYears)
{
    struct Seed {
        qint64 cash, card;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        return Seed{b.account(QStringLiteral("现金"), 5000),
                    b.creditCard(QStringLiteral("卡"), {.billDay = 5, .repaymentDay = 25, .limitMinor = 100000}, 0)};
    });
    AccountDetailNotifier vm;
    open(vm, s.card);
    int switched = 0;
    // Connected after the first account is open, so the counter covers just the switch made below.
    QObject::connect(&vm, &AccountDetailNotifier::accountSwitched, [&] { ++switched; });
    vm.setReconciliationMode(true);
    vm.setSelectedYear(2020);
    ASSERT_TRUE(waitUntil([&] { return vm.selectedYear() == 2020; }));
    // 2020 goes in through the notifier while it shows the card, 2019 straight into the container.
    // The two years thus hold different old values, and resetting one of them would not satisfy
    // both checks at the end.
    StatementYears::setFundYear(container, 2019);
    vm.setAccountId(int(s.cash));
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.kind() == QStringLiteral("fund"); }));
    const int year = QDate::currentDate().year();
    EXPECT_FALSE(vm.reconciliationMode());
    EXPECT_EQ(vm.selectedYear(), year);
    EXPECT_EQ(container.snapshot(creditSelectedYearProvider, false).value.toInt(), year);
    EXPECT_EQ(switched, 1);
}

TEST_F(AccountDetailTest, RepayRouteCarriesTheAmountOnlyWhenAboveZero)
{
    // Whole strings are compared, so the order of the parameters counts. Without a source account
    // there is no `from`, and an amount of 0 leaves out `amount` and `toAmount`.
    EXPECT_EQ(accountRepayRoute(7, std::nullopt, 0),
              QStringLiteral("/record/new?type=2&to=7&remark=%E4%BF%A1%E7%94%A8%E8%B4%A6%E6%88%B7%E8%BF%98%E6%AC%BE"));
    EXPECT_EQ(
        accountRepayRoute(7, 3, 123450),
        QStringLiteral(
            "/record/new?type=2&to=7&from=3&amount=1234.50&toAmount=1234.50&remark=%E4%BF%A1%E7%94%A8%E8%B4%A6%E6%88%B7%E8%BF%98%E6%AC%BE"));
}

TEST(CreditCardListSummaryOf, OneUnreadableRecordLeavesTheCardASummary)
{
    // This test has no fixture, so it sets the zone itself; the local times built below depend on
    // it.
    ScopedTimeZone zone("Asia/Shanghai");
    db::Asset a;
    a.id = 1;
    a.type = ledger::kCreditAccountType;
    a.balanceMinor = -10000;
    a.initMoneyMinor = 500000;
    a.creditInfo = QStringLiteral(R"({"bill_day":5,"repayment_day":25})");
    // The same card under another id, so the two summaries differ by the records passed in.
    db::Asset b = a;
    b.id = 2;
    db::LedgerRecord good;
    good.recordId = QStringLiteral("g");
    good.type = 0;
    good.moneyMinor = 10000;
    good.fromAssetId = 1;
    good.assetId = 1;
    good.recordTime = localMs(2025, 2, 10, 12);
    db::LedgerRecord bad = good;
    bad.recordId = QStringLiteral("b");
    // An opening brace alone does not parse as JSON, which makes this record unreadable while its
    // other fields match the good one.
    bad.extraInfo = QStringLiteral("{");
    const ledger::RateTable rates = ledger::RateTable::usable({});
    const QDateTime now = localDt(2025, 3, 20, 9);
    const std::vector<db::Asset> cards{a, b};
    // With the bad record in the list the due text is absent and the pending amount 0, but the
    // limits do not need the records: 500000 - 10000 owed = 490000 available.
    const CreditCardListSummary broken = creditCardListSummaryOf(cards, a, {bad, good}, rates, now);
    EXPECT_FALSE(broken.dueText.has_value());
    EXPECT_EQ(broken.pendingRepaymentMinor, BigInt(0));
    EXPECT_EQ(broken.totalLimitMinor, BigInt(500000));
    EXPECT_EQ(broken.availableMinor, BigInt(490000));
    const CreditCardListSummary other = creditCardListSummaryOf(cards, b, {good}, rates, now);
    // Seen from 20 March, the repayment day 25 is five days off. The expense of 10 February lies
    // before the statement day of 5 March, so its 10000 is pending.
    EXPECT_EQ(other.dueText, QStringLiteral("03-25 还款(剩5天)"));
    EXPECT_EQ(other.pendingRepaymentMinor, BigInt(10000));
}

TEST_F(AccountDetailTest, SwitchingThroughManyAccountsKeepsOnlyTheShownAccountsReads)
{
    const std::vector<qint64> ids = buildLedger(database, [](LedgerBuilder& b) {
        std::vector<qint64> out;
        for (int i = 0; i < 50; ++i)
            out.push_back(b.account(QStringLiteral("账户%1").arg(i), 1000 + i));
        return out;
    });
    // The per-account members alive for account `id`.
    auto aliveFor = [&](qint64 id) {
        int n = 0;
        for (const QString& member :
             {assetProvider(id).id(), assetRecordsProvider(id).id(), assetFlowRecordsProvider(id).id(),
              assetMonthGroupsProvider(id).id(), fundMonthlyStatementsProvider(id).id()})
            n += container.exists(member) ? 1 : 0;
        return n;
    };
    auto accountsWithReads = [&] {
        int n = 0;
        for (qint64 id : ids)
            n += aliveFor(id) > 0 ? 1 : 0;
        return n;
    };
    AccountDetailNotifier vm;
    open(vm, ids.front());
    // Waiting inside the loop lets each account load before the next one replaces it, so its reads
    // really existed and had to be dropped.
    for (qint64 id : ids) {
        vm.setAccountId(int(id));
        ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.header().valid; }));
    }
    // Polled, because the reads of accounts left behind may go a moment after the switch.
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && accountsWithReads() == 1; }));
    EXPECT_GT(aliveFor(ids.back()), 0);

    // A write to every account's records wakes only the shown account's reads.
    buildLedger(database, [&](LedgerBuilder& b) {
        for (qint64 id : ids)
            b.expense(id, 100, kBuilderNow);
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    EXPECT_EQ(accountsWithReads(), 1);
    EXPECT_GT(aliveFor(ids.back()), 0);
}

} // namespace
} // namespace zm::test
