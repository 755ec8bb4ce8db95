// The fixed-deposit state over a ledger file: the holders per filter, the
// list's totals, masking and card texts, settlement and deletes from the
// list (two same-date deposits deleted one after the other), and the
// editor's derived values, input filters, refusals, accounts and ids.
#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "data/deposit/fixed_deposit_service.h"
#include "features/deposit/deposit_providers.h"
#include "features/deposit/fixed_deposit_editor_notifier.h"
#include "features/deposit/fixed_deposit_list_notifier.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::deposit;
namespace {

// Drives the fixed-deposit list and editor notifiers against a ledger file, with a clock the tests
// can move. A test seeds accounts and deposits through LedgerBuilder, attaches a notifier to the
// container, waits until it has loaded, and then compares its texts with the rows read back
// through items and balance. Changes travel from the database through the providers to the
// notifier with a delay, so a check that follows a write waits for the new state first.
// DepositEditorTest adds the step that opens an editor.
class DepositNotifiersTest : public ::testing::Test {
protected:
    DepositNotifiersTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // Set before any notifier is attached, so they all start in the state that follows the
        // startup sync.
        container.setState(initialStartupSyncPendingProvider, false);
    }
    ~DepositNotifiersTest() override
    {
        // Provider reads may still be running at the end of a test, so the database closes only
        // once the container is idle.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Makes a deposit at 2.4 % without a source, so the host's balance grows by the principal.
    // With principalMinor 100000 (1000.00) the expected income is 100000 × 24 / 1000 = 2400, that
    // is 24.00. Unit, count and due date are left to the defaults.
    static FixedDepositDraft draft(qint64 host, qint64 principalMinor, std::optional<QString> currency = std::nullopt)
    {
        FixedDepositDraft d;
        d.hostAssetId = host;
        // The money falls back to CNY, while the draft's own currency stays empty unless one was
        // given.
        d.principal = Money::minor(principalMinor, currency.value_or(QStringLiteral("CNY")));
        // 24 with three decimals is 0.024, the fraction behind 2.4 %.
        d.annualRate = DecimalValue(24, 3);
        d.depositDate = localMs(2026, 1, 5, 10, 0);
        d.expectedIncomeMinor = principalMinor * 24 / 1000;
        d.currency = currency;
        d.updateAssetBalance = true;
        d.recordAdjust = true;
        return d;
    }
    static void create(LedgerBuilder& b, const FixedDepositDraft& d)
    {
        // Each call gets a new command id, so two equal drafts run as two commands and leave two
        // deposits.
        runCommandIn(b.connection(), b.now(), QUuid::createUuid().toString(QUuid::WithoutBraces),
                     FixedDepositService::createDepositCommand(d));
    }
    // Stores the display preference with these accounts' amounts hidden. It writes the whole
    // preference, so a second call replaces the first one's ids.
    void hideAmountsOf(QList<qint64> ids)
    {
        buildLedger(database, [ids](LedgerBuilder& b) {
            account::AssetListDisplayPrefs prefs(std::nullopt, {}, ids, false, false);
            db::writePreference(b.connection(), db::prefs::assetListDisplay, prefs.encode());
        });
    }
    static FixedDepositCard entryOf(const FixedDepositListNotifier& vm, const QString& key)
    {
        for (const FixedDepositCard& card : vm.entries()) {
            if (card.key == key)
                return card;
        }
        // An unknown key gives a default card, so a test waits for the expected number of entries
        // before it trusts a false or empty field.
        return {};
    }
    // Reads the stored list straight from the account row and not through a notifier, so it shows
    // what was really written. The account must exist, because front() is taken without a check.
    QList<FixedDepositItem> items(qint64 host)
    {
        return await(database->read([host](db::Connection& c) {
            return decodeFixedDepositList(
                c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {host}).front().fixedDepositInfo);
        }));
    }
    qint64 balance(qint64 host)
    {
        return await(database->read([host](db::Connection& c) {
            return qint64(
                c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {host}).front().balanceMinor);
        }));
    }

    // Order matters: the database needs the zone, the directory and the clock before it opens. The
    // container is declared last and so is destroyed first.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    qint64 now = kBuilderNow; // 2026-01-01 08:00 in Shanghai
    // The clock reads the member at every call, so a test moves time just by assigning to now.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("deposits.sqlite")),
                                                                     db::DatabaseOptions{[this] { return now; }, {}});
    fw::ProviderContainer container;
};

// ---- holders -------------------------------------------------------------------------

TEST_F(DepositNotifiersTest, OverviewWatchersOfOneFilterShareAMember)
{
    // The all-accounts constant, the key made from no filter and a plain -1 all lead to the same
    // member, while an account id has its own.
    const auto all = fixedDepositOverviewProvider(kAllDepositHosts);
    EXPECT_EQ(all.id(), fixedDepositOverviewProvider(depositFilterKey(std::nullopt)).id());
    EXPECT_NE(all.id(), fixedDepositOverviewProvider(3).id());
    const quint64 a = container.listen(all.def, [] {});
    const quint64 b = container.listen(fixedDepositOverviewProvider(-1).def, [] {});
    container.snapshot(all, true);
    EXPECT_TRUE(container.exists(all.id()));
    EXPECT_FALSE(container.exists(fixedDepositOverviewProvider(3).id()));
    // Asking for the snapshot this way creates the member even though nobody listens to it.
    container.snapshot(fixedDepositOverviewProvider(3), true);
    EXPECT_TRUE(container.exists(fixedDepositOverviewProvider(3).id()));
    // Both handles sit on the same member, and each has to be released on its own.
    container.unlisten(a);
    container.unlisten(b);
}

// ---- the list -------------------------------------------------------------------------

TEST_F(DepositNotifiersTest, ListWithoutEligibleAccountsShowsZerosAndNoFilter)
{
    FixedDepositListNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    // With no eligible account even the entry for all accounts is missing.
    EXPECT_TRUE(vm.filterOptions().isEmpty());
    EXPECT_EQ(vm.principalText(), QStringLiteral("¥0.00"));
    EXPECT_EQ(vm.pendingIncomeText(), QStringLiteral("¥0.00"));
    EXPECT_EQ(vm.settledIncomeText(), QStringLiteral("¥0.00"));
    EXPECT_TRUE(vm.entries().isEmpty());
}

TEST_F(DepositNotifiersTest, CardTextsFollowCurrencyRemarkAndSource)
{
    struct Ids {
        qint64 cny, usd, source;
    };
    const Ids ids = buildLedger(database, [](LedgerBuilder& b) {
        b.currency(QStringLiteral("USD"), QStringLiteral("0.125"));
        // Braced initialisers run from left to right, so the accounts are created in the order of
        // the fields and each id lands in its own.
        Ids out{b.account(QStringLiteral("人民币卡")),
                b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")}),
                b.account(QStringLiteral("活期"), 10000000)};
        FixedDepositDraft blanks = draft(out.cny, 100000);
        // A remark of blanks only counts as none and gives no line on the card.
        blanks.remark = QStringLiteral("   ");
        create(b, blanks);
        FixedDepositDraft spaced = draft(out.usd, 100000, QStringLiteral("USD"));
        spaced.remark = QStringLiteral(" 美元 ");
        create(b, spaced);
        // The second deposit of the same account, so its card key ends in _1. It is paid from
        // another account and runs six months instead of the default year.
        FixedDepositDraft moved = draft(out.cny, 50000);
        moved.fromAssetId = out.source;
        moved.periodUnit = 1;
        moved.periodCount = 6;
        create(b, moved);
        return out;
    });
    FixedDepositListNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.entries().size() == 3; }));
    // A card's key is the account id and the deposit's index in that account's list, so the index
    // starts again at 0 for each account.
    const FixedDepositCard cny = entryOf(vm, QStringLiteral("%1_0").arg(ids.cny));
    EXPECT_EQ(cny.principalText, QStringLiteral("本金 ¥1000.00"));
    EXPECT_EQ(cny.remarkLine, QString());
    // The draft gave no due date. One year from 2026-01-05 makes it 2027-01-05.
    EXPECT_EQ(cny.rateLine, QStringLiteral("年化 2.4% · 存期 1年 · 2026-01-05 至 2027-01-05"));
    const FixedDepositCard usd = entryOf(vm, QStringLiteral("%1_0").arg(ids.usd));
    // CNY amounts carry the ¥ sign, others their currency code and a space.
    EXPECT_EQ(usd.principalText, QStringLiteral("本金 USD 1000.00"));
    // The blanks around the remark are shown as stored, because this deposit did not pass through
    // the editor's form.
    EXPECT_EQ(usd.remarkLine, QStringLiteral("备注： 美元 "));
    const FixedDepositCard moved = entryOf(vm, QStringLiteral("%1_1").arg(ids.cny));
    EXPECT_EQ(moved.sourceLine, QStringLiteral("转出账户：活期"));
    EXPECT_TRUE(moved.rateLine.contains(QStringLiteral("存期 6个月")));
    // The clock stands at 2026-01-01, long before the due date, so the deposit is still running.
    EXPECT_EQ(moved.statusText, QStringLiteral("进行中"));
}

TEST_F(DepositNotifiersTest, HiddenHostMasksTheSummaryAndOnlyItsCard)
{
    struct Ids {
        qint64 shown, hidden;
    };
    const Ids ids = buildLedger(database, [](LedgerBuilder& b) {
        Ids out{b.account(QStringLiteral("甲")), b.account(QStringLiteral("乙"))};
        create(b, draft(out.shown, 100000));
        create(b, draft(out.hidden, 200000));
        return out;
    });
    // Written before the notifier is attached, so there is no unmasked state it would have to
    // leave.
    hideAmountsOf({ids.hidden});
    FixedDepositListNotifier vm;
    vm.setContainer(&container);
    // The cards and the preference may arrive separately, so the wait asks for both.
    ASSERT_TRUE(waitUntil([&] { return vm.entries().size() == 2 && vm.principalText() == QStringLiteral("***"); }));
    // One hidden account masks the totals as a whole. A total of 3000.00 beside the visible
    // 1000.00 would give away the hidden 2000.00.
    EXPECT_EQ(vm.pendingIncomeText(), QStringLiteral("***"));
    EXPECT_TRUE(entryOf(vm, QStringLiteral("%1_0").arg(ids.hidden)).masked);
    EXPECT_FALSE(entryOf(vm, QStringLiteral("%1_0").arg(ids.shown)).masked);
    EXPECT_EQ(entryOf(vm, QStringLiteral("%1_0").arg(ids.hidden)).principalText, QStringLiteral("本金 ***"));
}

TEST_F(DepositNotifiersTest, FilterOnAHiddenAccountReadsAllAndListsNothing)
{
    const qint64 host = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.account(QStringLiteral("甲"));
        create(b, draft(id, 100000));
        // Keeps one eligible account in the ledger, otherwise there would be no filter options to
        // look at.
        b.account(QStringLiteral("乙"));
        b.accountStatus(id, ledger::kAccountHidden);
        return id;
    });
    FixedDepositListNotifier vm;
    // Set before the container is attached, so the first load already runs with this filter.
    vm.setFilter(int(host));
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    // The hidden account is not among the options, so the selector shows -1, the entry for all
    // accounts.
    EXPECT_EQ(vm.shownFilter(), -1);
    EXPECT_EQ(vm.filterOptions().front().label, QStringLiteral("全部合格账户"));
    // Nothing is listed: 乙 has no deposit, and the deposit of the hidden 甲 does not appear.
    EXPECT_TRUE(vm.entries().isEmpty());
}

TEST_F(DepositNotifiersTest, SettlementFromTheListAndTheMissingIncomeRecord)
{
    const qint64 host = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.account(QStringLiteral("甲"));
        create(b, draft(id, 100000));
        return id;
    });
    FixedDepositListNotifier vm;
    vm.setContainer(&container);
    // Connected before the first settlement, so no message from it can be missed.
    QSignalSpy messages(&vm, &FixedDepositListNotifier::message);
    ASSERT_TRUE(waitUntil([&] { return vm.entries().size() == 1; }));
    // Nothing due: no settlement effect on the list.
    await(vm.triggerSettleAsync());
    // The flag has to be down again even when the run found nothing to settle.
    EXPECT_FALSE(vm.settling());
    EXPECT_EQ(entryOf(vm, QStringLiteral("%1_0").arg(host)).settled, false);

    // The deposit falls due on 2027-01-05, so this date is past it. The same call as above now has
    // something to settle.
    now = localMs(2027, 2, 1);
    await(vm.triggerSettleAsync());
    // The command is done when the await returns, but the list learns of the write through its
    // providers, so the card is waited for.
    ASSERT_TRUE(waitUntil([&] { return entryOf(vm, QStringLiteral("%1_0").arg(host)).settled; }));
    const FixedDepositCard settled = entryOf(vm, QStringLiteral("%1_0").arg(host));
    // The expected 2400 minor units were paid out as 24.00, and the card's text changes to settled
    // income.
    EXPECT_EQ(settled.incomeText, QStringLiteral("已结收益 ¥24.00"));
    EXPECT_EQ(vm.settledIncomeText(), QStringLiteral("¥24.00"));

    const QString incomeId = *items(host).front().incomeRecordId;
    // Removes only the record. The deposit keeps its id, which now points to nothing, and opening
    // it must end in a message.
    buildLedger(database, [incomeId](LedgerBuilder& b) {
        b.connection().execute(QStringLiteral("DELETE FROM record WHERE record_id = ?1"), {incomeId});
    });
    await(vm.openIncomeAsync(host, 0));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("账单已不存在"));
}

// A stored deposit whose income no record can hold (written by an import or
// a sync) does not hold the others back: the list settles them and says
// which deposit it could not settle.
TEST_F(DepositNotifiersTest, SettlementFromTheListNamesTheDepositItCouldNotSettle)
{
    const qint64 host = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.account(QStringLiteral("甲"));
        create(b, draft(id, 100000));
        create(b, draft(id, 200000));
        // The stored list is decoded, changed and written back with plain SQL, because the value
        // has to get past the service's own checks.
        QList<FixedDepositItem> list =
            decodeFixedDepositList(b.connection()
                                       .selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id})
                                       .front()
                                       .fixedDepositInfo);
        // 10 to the power of 20 exceeds the largest qint64, about 9.2 × 10 to the power of 18. It
        // is given as text because no integer literal can hold it.
        list[1].expectedIncomeMinor = BigInt("100000000000000000000");
        b.connection().execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = ?1 WHERE id = ?2"),
                               {*encodeFixedDepositList(list), id});
        return id;
    });
    FixedDepositListNotifier vm;
    vm.setContainer(&container);
    QSignalSpy messages(&vm, &FixedDepositListNotifier::message);
    ASSERT_TRUE(waitUntil([&] { return vm.entries().size() == 2; }));

    now = localMs(2027, 2, 1);
    await(vm.triggerSettleAsync());
    // The first deposit settles although the second one fails in the same run.
    ASSERT_TRUE(waitUntil([&] { return entryOf(vm, QStringLiteral("%1_0").arg(host)).settled; }));
    EXPECT_FALSE(entryOf(vm, QStringLiteral("%1_1").arg(host)).settled);
    ASSERT_FALSE(messages.isEmpty());
    // The message counts from 1, so the deposit at index 1 is called 第 2 笔.
    EXPECT_TRUE(messages.last().at(0).toString().startsWith(QStringLiteral("定期存款未能到期结算（甲 第 2 笔）：")));
    // In the stored list, 1 is settled and 0 still open.
    EXPECT_EQ(items(host)[0].status, 1);
    EXPECT_EQ(items(host)[1].status, 0);
}

TEST_F(DepositNotifiersTest, TwoSameDateDepositsDeletedOneAfterTheOtherAreBothGone)
{
    const qint64 host = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.account(QStringLiteral("甲"), 500000);
        create(b, draft(id, 100000));
        create(b, draft(id, 100000));
        return id;
    });
    // Both deposits were added to the balance: 500000 + 2 × 100000 = 700000.
    EXPECT_EQ(balance(host), 700000);
    FixedDepositListNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.entries().size() == 2; }));
    EXPECT_TRUE(await(vm.deleteDepositAsync(host, 0)));
    // Deleting index 0 moves the other deposit to index 0. The wait makes sure the list shows this
    // before the same index is deleted again.
    ASSERT_TRUE(waitUntil([&] { return vm.entries().size() == 1; }));
    EXPECT_TRUE(await(vm.deleteDepositAsync(host, 0)));
    ASSERT_TRUE(waitUntil([&] { return vm.entries().isEmpty(); }));
    EXPECT_TRUE(items(host).isEmpty());
    // Each delete takes its 100000 back out, which returns the balance to its start.
    EXPECT_EQ(balance(host), 500000);
}

// ---- the editor ----------------------------------------------------------------------

class DepositEditorTest : public DepositNotifiersTest {
protected:
    // Whatever decides how the editor opens, such as the preselected host or the deposit to edit,
    // must be set before this call, because attaching the container starts the load. The method
    // returns void because ASSERT_TRUE needs that.
    void open(FixedDepositEditorNotifier& vm)
    {
        vm.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    }
};

TEST_F(DepositEditorTest, DerivedIncomeAndMaturityFollowTheTerms)
{
    FixedDepositEditorNotifier vm;
    open(vm);
    EXPECT_EQ(vm.incomeText(), QStringLiteral("0.00"));
    vm.setPrincipalText(QStringLiteral("10000"));
    // Rate and term were not touched, so the defaults give it: 10000 × 2.4 % × 1 year = 240.00.
    EXPECT_EQ(vm.incomeText(), QStringLiteral("240.00"));
    vm.setPeriodUnit(1);
    vm.setCountText(QStringLiteral("12"));
    // Twelve months earn the same as one year.
    EXPECT_EQ(vm.incomeText(), QStringLiteral("240.00"));
    vm.pickDepositDay(2026, 3, 10);
    vm.setCountText(QStringLiteral("0"));
    EXPECT_EQ(vm.incomeText(), QStringLiteral("0.00"));
    // A count of 0 earns nothing, but the due date is still worked out as for one month:
    // 2026-03-10 becomes 2026-04-10.
    EXPECT_EQ(vm.dueDateText(), QStringLiteral("2026-04-10"));
    // The new deposit's date carries the time of day of the load.
    EXPECT_EQ(qint64(vm.depositDate()), localMs(2026, 3, 10, 8, 0));
    vm.setCountText(QStringLiteral("007"));
    // 007 is read as 7, and seven months after 2026-03-10 is 2026-10-10.
    EXPECT_EQ(vm.dueDateText(), QStringLiteral("2026-10-10"));
    // A due date picked by hand replaces the derived one, but only until the terms change again.
    vm.pickDueDay(2026, 12, 31);
    const QString income = vm.incomeText();
    EXPECT_EQ(vm.dueDateText(), QStringLiteral("2026-12-31"));
    vm.setPrincipalText(QStringLiteral("20000"));
    // Changing the principal derives the due date anew from the seven months, so the picked
    // 2026-12-31 is gone.
    EXPECT_EQ(vm.dueDateText(), QStringLiteral("2026-10-10"));
    EXPECT_NE(vm.incomeText(), income);
}

TEST_F(DepositEditorTest, InputFiltersRefuseWhatTheFieldsCannotHold)
{
    struct Case {
        // The filters are static, so plain function pointers do and no notifier is needed.
        bool (*accepts)(const QString&);
        const char* text;
        bool expected;
    };
    // The pairs mark the limits: a rate may have eight decimals but not nine, an amount two but
    // not three, and a count none. The line break cases matter because a pattern that ends in $
    // can match just before a final line break.
    const Case cases[] = {
        {&FixedDepositEditorNotifier::acceptsRateText, "2.12345678", true},
        {&FixedDepositEditorNotifier::acceptsRateText, "2.123456789", false},
        {&FixedDepositEditorNotifier::acceptsRateText, "-1", false},
        {&FixedDepositEditorNotifier::acceptsAmountText, "100.25", true},
        {&FixedDepositEditorNotifier::acceptsAmountText, "100.255", false},
        {&FixedDepositEditorNotifier::acceptsCountText, "007", true},
        {&FixedDepositEditorNotifier::acceptsCountText, "1.5", false},
        // A final line break is not a digit either.
        {&FixedDepositEditorNotifier::acceptsRateText, "2.5\n", false},
        {&FixedDepositEditorNotifier::acceptsAmountText, "100\n", false},
        {&FixedDepositEditorNotifier::acceptsCountText, "7\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepts(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(DepositEditorTest, SaveRefusalsComeInFormOrder)
{
    const qint64 host = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("甲")); });
    struct Case {
        const char* expected;
        std::function<void(FixedDepositEditorNotifier&)> setUp;
    };
    // Later cases fill in more of the form, so each gets past the checks before it and stops at
    // the next one.
    const std::vector<Case> cases = {
        {"请选择定存宿主账户", [](FixedDepositEditorNotifier&) {}},
        {"定存本金须大于 0", [&](FixedDepositEditorNotifier& vm) { vm.setHostId(int(host)); }},
        {"请输入年化利率",
         [&](FixedDepositEditorNotifier& vm) {
             vm.setHostId(int(host));
             vm.setPrincipalText(QStringLiteral("100"));
             // The editor starts with a rate, so it has to be cleared to reach this refusal.
             vm.setRateText(QString());
         }},
        {"存期须为正整数",
         [&](FixedDepositEditorNotifier& vm) {
             vm.setHostId(int(host));
             vm.setPrincipalText(QStringLiteral("100"));
             vm.setCountText(QStringLiteral("0"));
         }},
        {"请选择存入日期",
         [&](FixedDepositEditorNotifier& vm) {
             // Rate and count have defaults but the deposit date has none, so host and principal
             // alone stop at the date.
             vm.setHostId(int(host));
             vm.setPrincipalText(QStringLiteral("100"));
         }},
        {"预期收益不能为负数",
         [&](FixedDepositEditorNotifier& vm) {
             vm.setHostId(int(host));
             vm.setPrincipalText(QStringLiteral("100"));
             // With a date set, the income is the only thing left to refuse.
             vm.pickDepositDay(2026, 1, 2);
             vm.setIncomeText(QStringLiteral("-1"));
         }},
    };
    for (const Case& c : cases) {
        // A new editor per case, so no field or error is carried over.
        FixedDepositEditorNotifier vm;
        open(vm);
        c.setUp(vm);
        EXPECT_FALSE(await(vm.saveAsync()));
        EXPECT_EQ(vm.error(), QString::fromUtf8(c.expected));
    }
}

TEST_F(DepositEditorTest, SourceAccountRulesAndTheUnknownSource)
{
    struct Ids {
        qint64 host, source, gone;
    };
    const Ids ids = buildLedger(database, [](LedgerBuilder& b) {
        Ids out{b.account(QStringLiteral("宿主")), b.account(QStringLiteral("活期"), 1000000),
                b.account(QStringLiteral("旧卡"), 1000000)};
        FixedDepositDraft d = draft(out.host, 100000);
        // This account pays for the deposit and is removed later, while the deposit keeps its id
        // as the source.
        d.fromAssetId = out.gone;
        create(b, d);
        return out;
    });
    {
        FixedDepositEditorNotifier vm;
        vm.setPreselectedHostId(int(ids.host));
        open(vm);
        EXPECT_EQ(vm.hostId(), ids.host);
        vm.setAddToBalance(true);
        // Choosing a source turns the balance switch off, since the money then comes from another
        // account.
        vm.setSourceId(int(ids.source));
        EXPECT_FALSE(vm.addToBalance());
        EXPECT_EQ(vm.shownSourceId(), ids.source);
        // The host becomes the account that was the source. An account cannot pay itself, so the
        // source is cleared to -1.
        vm.setHostId(int(ids.source));
        EXPECT_EQ(vm.sourceId(), -1);
    }
    // The source account of a stored deposit was deleted since.
    buildLedger(database, [&](LedgerBuilder& b) {
        // The records that name the account go first, then the account. Plain SQL leaves the
        // stored deposit as it was, with the id of an account that no longer exists.
        b.connection().execute(QStringLiteral("DELETE FROM record WHERE from_asset_id = ?1"), {ids.gone});
        b.connection().execute(QStringLiteral("DELETE FROM asset WHERE id = ?1"), {ids.gone});
    });
    FixedDepositEditorNotifier vm;
    vm.setEditHostId(int(ids.host));
    vm.setEditIndex(0);
    open(vm);
    EXPECT_EQ(vm.shownSourceId(), ids.gone);
    // The missing account is added as the last option, labelled by its id, so the selector can
    // still show the stored source.
    EXPECT_EQ(vm.sourceOptions().last().label, QStringLiteral("账户#%1").arg(ids.gone));
}

TEST_F(DepositEditorTest, IneligiblePreselectedHostStaysUnset)
{
    const qint64 card = buildLedger(database, [](LedgerBuilder& b) { return b.creditCard(QStringLiteral("信用卡")); });
    FixedDepositEditorNotifier vm;
    // A credit card cannot hold deposits, so the preselection is dropped without an error and the
    // editor opens as for a new deposit.
    vm.setPreselectedHostId(int(card));
    open(vm);
    EXPECT_EQ(vm.hostId(), -1);
    EXPECT_EQ(vm.title(), QStringLiteral("新建定期存款"));
}

TEST_F(DepositEditorTest, SettledDepositSavesOnlyTheTrimmedRemarkUnderStableIds)
{
    const qint64 host = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.account(QStringLiteral("甲"));
        create(b, draft(id, 100000));
        // Settles through the service with a time past the due date 2027-01-05, so the test need
        // not move the clock.
        FixedDepositService::settleDueDepositsIn(b.connection(), localMs(2028, 1, 1), std::nullopt);
        return id;
    });
    FixedDepositEditorNotifier vm;
    vm.setEditHostId(int(host));
    vm.setEditIndex(0);
    open(vm);
    EXPECT_TRUE(vm.settled());
    EXPECT_EQ(vm.title(), QStringLiteral("编辑定存备注"));
    // Once settled, the terms are locked and only the remark can be changed.
    EXPECT_FALSE(vm.formEnabled());
    vm.setRemarkText(QStringLiteral("  到期转活期 "));
    ASSERT_TRUE(await(vm.saveAsync()));
    EXPECT_EQ(items(host).front().remark, QStringLiteral("到期转活期"));
    // Saving the same content again must reuse the command id, so a repeated save counts as the
    // same command. A changed remark gets a new id.
    const QString first = vm.lastCommandId();
    ASSERT_TRUE(await(vm.saveAsync()));
    EXPECT_EQ(vm.lastCommandId(), first);
    vm.setRemarkText(QStringLiteral("  到期转活期1 "));
    ASSERT_TRUE(await(vm.saveAsync()));
    EXPECT_NE(vm.lastCommandId(), first);
}

TEST_F(DepositEditorTest, NewDepositIsCreatedFromTheForm)
{
    const qint64 host = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("甲"), 1000); });
    FixedDepositEditorNotifier vm;
    vm.setPreselectedHostId(int(host));
    open(vm);
    vm.setPrincipalText(QStringLiteral("1000"));
    vm.pickDepositDay(2026, 1, 1);
    // No source is chosen, so the switch counts and the principal is added to the host's balance.
    vm.setAddToBalance(true);
    ASSERT_TRUE(await(vm.saveAsync()));
    const auto list = items(host);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.front().moneyMinor, 100000);
    // Derived by the editor from the default rate and term: 100000 × 2.4 % = 2400.
    EXPECT_EQ(list.front().expectedIncomeMinor, 2400);
    // The adjustment record is on by default, so the balance change leaves a record whose id the
    // deposit keeps.
    EXPECT_TRUE(list.front().adjustRecordId.has_value());
    // The opening 1000 plus the principal of 100000, both in minor units.
    EXPECT_EQ(balance(host), 101000);
}

} // namespace
} // namespace zm::test
