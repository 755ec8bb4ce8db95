// Account creation, editing, status, order, balance adjustment and deletion
// on a real ledger file, with the default-account and display preferences
// they keep in step and the references deletion clears.
#include "data/db/preferences.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_fixture.h"
#include "domain/account/account_overview.h"
#include "domain/ledger/asset_extra.h"
#include "domain/entry/entry_preferences.h"
#include "support/unpickable_inputs.h"

namespace zm::test {
using namespace zm::ledger;
namespace {

using ledger::AssetChanges;
using ledger::AssetFields;
using ledger::NewAsset;

// Each test sends real commands through run() to a ledger connection, then reads rows and
// preferences back with the small query helpers, so expectations rest on what was stored and not
// on what a command returned. Names typed by a user are in Chinese, as are the refusal messages,
// which are compared word for word.
class AccountCommandsTest : public LedgerFixture {
public:
    // Without an explicit id each call gets a new one from the counter. That matters because a
    // repeated id is taken as a replay of the earlier command, as the deletion test shows with
    // "del", and would not carry out the second command.
    QString run(const Command& command, std::optional<QString> commandId = std::nullopt)
    {
        return runCommandIn(conn, kNow, commandId.value_or(QStringLiteral("cmd-%1").arg(++commandSeq)), command);
    }
    // The create command answers with the new account's id as text, which is turned back into a
    // number here. A limit is set only when one is given, so plain accounts keep the field's own
    // default.
    qint64 create(const QString& name, qint64 opening = 0, qint64 kind = 0, std::optional<qint64> limit = std::nullopt,
                  std::optional<bool> setAsDefault = std::nullopt, bool counted = true)
    {
        NewAsset asset;
        asset.fields.name = name;
        asset.fields.countedInTotals = counted;
        if (limit)
            asset.fields.limit = Money::minor(*limit);
        asset.fields.setAsDefaultAccount = setAsDefault;
        asset.openingBalance = Money::minor(opening);
        asset.kind = kind;
        return run(ledger::createAssetCommand(asset)).toLongLong();
    }
    // Starts an update from the stored values, so a test alters just the field it is about. The
    // limit, the subtype, the totals flag and the default-account flag are not copied and stay at
    // the defaults of AssetChanges unless the test sets them.
    AssetChanges changesOf(qint64 id)
    {
        const db::Asset a = ledger::requireAsset(conn, id);
        AssetChanges c;
        c.fields.name = a.name;
        c.fields.icon = a.icon;
        c.fields.color = a.color;
        c.fields.currency = a.currency;
        c.fields.remark = a.remark;
        c.fields.creditInfo = a.creditInfo;
        c.fields.extraInfo = a.extraInfo;
        c.groupName = a.groupName;
        return c;
    }
    void update(qint64 id, const AssetChanges& changes) { run(ledger::updateAssetCommand(id, changes)); }
    // Decodes the stored preference afresh on each call, so a value read before a command must not
    // be reused after it.
    entry::DiyToolbarConfig entryPrefs()
    {
        return entry::DiyToolbarConfig::decode(db::readPreference(conn, db::prefs::entryPreferences));
    }
    // Writes the preference directly, past the account commands. This lets a test point the
    // default at an account the commands would not accept, such as a hidden one.
    void setEntryDefault(qint64 id)
    {
        db::writePreference(conn, db::prefs::entryPreferences,
                            entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(true, id).encode());
    }
    // Ascending sort is the display order, and equal sort values fall back to the id, so the
    // result is the same from run to run.
    std::vector<qint64> listedIds()
    {
        std::vector<qint64> out;
        for (const auto& r : conn.select(QStringLiteral("SELECT id FROM asset ORDER BY sort, id")))
            out.push_back(r.intValue(u"id").value());
        return out;
    }
    // The query has to name its result column v. No row gives nullopt, so callers can use it to
    // check that something is gone.
    std::optional<QString> text(const QString& sql)
    {
        const auto rows = conn.select(sql);
        return rows.empty() ? std::nullopt : rows.front().textValue(u"v");
    }
    // Takes the first row unchecked, so the query must yield one with a non-null v. COUNT(*)
    // always does.
    qint64 integer(const QString& sql) { return conn.select(sql).front().intValue(u"v").value(); }
};

// ---- creation, update, status ----------------------------------------------------------

TEST_F(AccountCommandsTest, newAccountsEnterAtTheTopWithTheirAmountsAndFlags)
{
    // The surrounding spaces are part of the test: the name is stored trimmed. The first account
    // gets sort -1 and the next -2, so ascending order puts the newest at the top without
    // renumbering older rows.
    const qint64 first = create(QStringLiteral("  现金  "), 1234);
    const qint64 second = create(QStringLiteral("银行卡"));
    EXPECT_EQ(ledger::requireAsset(conn, first).sort, -1);
    EXPECT_EQ(ledger::requireAsset(conn, second).sort, -2);
    EXPECT_EQ(listedIds(), (std::vector<qint64>{second, first}));
    const db::Asset cash = ledger::requireAsset(conn, first);
    EXPECT_EQ(cash.name, QStringLiteral("现金"));
    EXPECT_EQ(cash.balanceMinor, BigInt(1234));
    EXPECT_EQ(cash.initMoneyMinor, BigInt(1234));
    EXPECT_EQ(cash.currency, std::nullopt);
    EXPECT_EQ(count(QStringLiteral("record")), 0);

    // For a credit account initMoneyMinor holds the limit, 500000, while the opening amount of
    // -20000 shows only in the balance. For the cash account above, both columns held the opening
    // 1234.
    const qint64 credit = create(QStringLiteral("信用卡"), -20000, zm::ledger::kCreditAccountType, 500000);
    EXPECT_EQ(ledger::requireAsset(conn, credit).initMoneyMinor, BigInt(500000));
    EXPECT_EQ(ledger::requireAsset(conn, credit).balanceMinor, BigInt(-20000));
    // A loan account stays out of the totals even though create() asks for it to be counted. The
    // plain account after it is left out because its flag says so.
    EXPECT_EQ(
        ledger::requireAsset(conn, create(QStringLiteral("借出"), 0, zm::ledger::kLoanAccountType)).isEffectiveAsset,
        0);
    EXPECT_EQ(ledger::requireAsset(conn, create(QStringLiteral("不计"), 0, 0, {}, {}, false)).isEffectiveAsset, 0);

    // Counted here so the end of the test can show that just the one valid name below added a row.
    const int accounts = count(QStringLiteral("asset"));
    // Both sides of the length rule: 51 characters is one too many, and three spaces trim down to
    // no name at all. The 50-character name that follows must pass.
    for (const QString& name : {QString(51, QLatin1Char('x')), QStringLiteral("   ")})
        expectFailure([&] { create(name); }, FailureCode::validation, QStringLiteral("账户名称须为 1–50 字"));
    EXPECT_NO_THROW(create(QString(50, QLatin1Char('x'))));
    EXPECT_FAILURE(create(QStringLiteral("负额度"), 0, zm::ledger::kCreditAccountType, -1), validation,
                   "额度不能为负数");
    EXPECT_EQ(count(QStringLiteral("asset")), accounts + 1);
}

// Runs one table of bad field values through creation and, for credit cases, through an update of
// an existing card too. Both paths must give the same message, and the counts and fields compared
// afterwards show that no refused command left a trace.
TEST_F(AccountCommandsTest, createAndUpdateRefuseRemarksAndCardDaysNoFormProducesAndWriteNothing)
{
    const qint64 card = create(QStringLiteral("信用卡"), 0, zm::ledger::kCreditAccountType, 500000);
    const auto creditInfo = [](const char* json) { return std::optional<QString>(QString::fromUtf8(json)); };
    // The change works on AssetFields, which NewAsset and AssetChanges both contain, so one lambda
    // serves creation and update. The kind sets the type of the new account and also decides
    // whether the update is tried.
    struct Case {
        const char* name;
        qint64 kind;
        std::function<void(AssetFields&)> change;
        QString message;
    };
    const std::vector<Case> cases{
        {"remark of 10000 characters", 0, [](auto& f) { f.remark = QString(10000, QLatin1Char('x')); },
         QStringLiteral("备注过长")},
        {"remark of 2001 characters", 0, [](auto& f) { f.remark = QString(2001, QLatin1Char('x')); },
         QStringLiteral("备注过长")},
        {"remark ends in half an emoji", 0, [](auto& f) { f.remark = withHalfEmoji(QStringLiteral("工资卡")); },
         QStringLiteral("备注包含无效字符")},
        {"name ends in half an emoji", 0, [](auto& f) { f.name = withHalfEmoji(QStringLiteral("现金")); },
         QStringLiteral("账户名称包含无效字符")},
        {"bill day 0", zm::ledger::kCreditAccountType, [&](auto& f) { f.creditInfo = creditInfo(R"({"bill_day":0})"); },
         QStringLiteral("账单日须为每月 1–30 日或月底")},
        {"bill day 32", zm::ledger::kCreditAccountType,
         [&](auto& f) { f.creditInfo = creditInfo(R"({"bill_day":32})"); },
         QStringLiteral("账单日须为每月 1–30 日或月底")},
        {"repayment day 31", zm::ledger::kCreditAccountType,
         [&](auto& f) { f.creditInfo = creditInfo(R"({"bill_day":5,"repayment_day":31})"); },
         QStringLiteral("还款日须为每月 1–30 日或月底")},
        {"after-bill count 61", zm::ledger::kCreditAccountType,
         [&](auto& f) {
             // With repayment_day_after_bd set, repayment_day is a number of days after the bill
             // day, not a day of the month. Its range is then 0 to 60, so 61 is the first value
             // past the end, whereas the case above already fails at 31.
             f.creditInfo = creditInfo(R"({"bill_day":5,"repayment_day":61,"repayment_day_after_bd":true})");
         },
         QStringLiteral("“账单日后天数”须为 0–60")},
        {"settings that are no object", zm::ledger::kCreditAccountType,
         [&](auto& f) { f.creditInfo = creditInfo("[1]"); }, QStringLiteral("账单与还款设置格式无效")},
    };
    const db::Asset before = ledger::requireAsset(conn, card);
    const int accounts = count(QStringLiteral("asset"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewAsset asset;
        asset.fields.name = QStringLiteral("新账户");
        asset.kind = c.kind;
        c.change(asset.fields);
        expectFailure([&] { run(ledger::createAssetCommand(asset)); }, FailureCode::validation, c.message);
        // Credit cases are repeated on the existing card. The changes start from its stored
        // fields, so the case's own edit is the only reason for a refusal. Cases of kind 0 go
        // through creation alone.
        if (c.kind == zm::ledger::kCreditAccountType) {
            AssetChanges changes = changesOf(card);
            c.change(changes.fields);
            expectFailure([&] { update(card, changes); }, FailureCode::validation, c.message);
        }
    }
    EXPECT_EQ(count(QStringLiteral("asset")), accounts);
    EXPECT_EQ(ledger::requireAsset(conn, card).creditInfo, before.creditInfo);
    EXPECT_EQ(ledger::requireAsset(conn, card).name, before.name);

    // What the forms can give is kept: 2000 characters, a whole emoji, the
    // last settable day and month end, an after-bill count of 0.
    AssetChanges edge = changesOf(card);
    // An emoji outside the basic plane takes two UTF-16 units in a QString, so 1998 letters plus
    // one emoji come to exactly 2000, the longest remark allowed.
    edge.fields.remark = QString(1998, QLatin1Char('x')) + withWholeEmoji(QString());
    edge.fields.creditInfo = creditInfo(R"({"bill_day":30,"repayment_day":-2,"repayment_day_end":3})");
    update(card, edge);
    EXPECT_EQ(ledger::requireAsset(conn, card).remark, edge.fields.remark);
    // Bill day 0 was refused above, but as a count of days after the bill 0 is valid. Reading it
    // back through CreditInfo shows that it is kept as a real value and not taken for a missing
    // one.
    edge.fields.creditInfo = creditInfo(R"({"bill_day":-2,"repayment_day":0,"repayment_day_after_bd":true})");
    update(card, edge);
    EXPECT_EQ(CreditInfo::parse(ledger::requireAsset(conn, card).creditInfo).repaymentDay(), 0);
}

// The refusal depends on two things together: the currency really changes, and something already
// refers to the account. The three parts cover use without a change, use with a change, and a
// change without use.
TEST_F(AccountCommandsTest, currencyChangeIsRefusedOnlyForAnAccountInUse)
{
    const qint64 cny = create(QStringLiteral("人民币"));
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    save(expense(100, cny));
    insertRecord(QStringLiteral("u"), recordTypeCode(RecordType::expense), 100, usd);

    // A currency of blanks counts as none, which is what this account already has. Nothing
    // changes, so the update passes although the account has a record, and the new name is stored
    // trimmed.
    AssetChanges blank = changesOf(cny);
    blank.fields.currency = QStringLiteral("  ");
    blank.fields.name = QStringLiteral(" 改名 ");
    EXPECT_NO_THROW(update(cny, blank));
    EXPECT_EQ(ledger::requireAsset(conn, cny).name, QStringLiteral("改名"));
    EXPECT_EQ(ledger::requireAsset(conn, cny).currency, std::nullopt);

    AssetChanges euro = changesOf(usd);
    euro.fields.currency = QStringLiteral("EUR");
    EXPECT_FAILURE(update(usd, euro), validation, "该账户已有流水或计划关联，不能修改币种");
    EXPECT_EQ(ledger::requireAsset(conn, usd).currency, QStringLiteral("USD"));

    // No record refers to this account, so its currency may change. The code is trimmed and put in
    // upper case, " jpy " becoming "JPY".
    const qint64 unused = create(QStringLiteral("空"));
    AssetChanges yen = changesOf(unused);
    yen.fields.currency = QStringLiteral(" jpy ");
    yen.subType = 7;
    // The limit is written to initMoneyMinor, and the balance must not move with it: 9900 in the
    // one, still 0 in the other.
    yen.fields.limit = Money::minor(9900);
    update(unused, yen);
    const db::Asset changed = ledger::requireAsset(conn, unused);
    EXPECT_EQ(changed.currency, QStringLiteral("JPY"));
    EXPECT_EQ(changed.subType, 7);
    EXPECT_EQ(changed.initMoneyMinor, BigInt(9900));
    EXPECT_EQ(changed.balanceMinor, BigInt(0));
    EXPECT_FAILURE(update(999, yen), validation, "账户不存在");
}

// The default account lives in the entry preferences, apart from the account row, so the update
// and status commands both have to keep it in step. An id of -1 with automatic selection off means
// that no default is set.
TEST_F(AccountCommandsTest, defaultAccountFollowsTheFlagAndTheStatus)
{
    const qint64 a = create(QStringLiteral("甲"), 0, 0, {}, true);
    EXPECT_TRUE(entryPrefs().autoSelectDefaultAccount());
    EXPECT_EQ(entryPrefs().defaultAccountId(), a);

    // A hidden account cannot become the default; the setting pointing
    // elsewhere is left alone, one pointing to it is cleared.
    const qint64 hidden = create(QStringLiteral("乙"));
    run(ledger::setAssetStatusCommand(hidden, zm::ledger::kAccountHidden));
    AssetChanges asDefault = changesOf(hidden);
    asDefault.fields.setAsDefaultAccount = true;
    update(hidden, asDefault);
    EXPECT_EQ(entryPrefs().defaultAccountId(), a);
    // The preference is set by hand because no command would leave a hidden account as the
    // default. The same update that changed nothing a moment ago must now clear it.
    setEntryDefault(hidden);
    update(hidden, asDefault);
    EXPECT_FALSE(entryPrefs().autoSelectDefaultAccount());
    EXPECT_EQ(entryPrefs().defaultAccountId(), -1);

    // Hiding or settling the default account clears the setting.
    setEntryDefault(a);
    run(ledger::setAssetStatusCommand(a, zm::ledger::kAccountSettled));
    EXPECT_FALSE(entryPrefs().autoSelectDefaultAccount());
    EXPECT_EQ(entryPrefs().defaultAccountId(), -1);
    EXPECT_EQ(ledger::requireAsset(conn, a).status, zm::ledger::kAccountSettled);
    run(ledger::setAssetStatusCommand(a, 0));
    EXPECT_EQ(ledger::requireAsset(conn, a).status, 0);

    // Status 3 is outside the accepted values and is refused for an existing account. The next
    // line uses a valid status, so there the unknown id is the only thing wrong.
    EXPECT_FAILURE(run(ledger::setAssetStatusCommand(a, 3)), validation, "账户状态无效");
    EXPECT_FAILURE(run(ledger::setAssetStatusCommand(999, 1)), validation, "账户不存在");
}

// ---- order ---------------------------------------------------------------------------------

TEST_F(AccountCommandsTest, reorderPutsListedAccountsIntoTheirOwnPlaces)
{
    // The listed accounts share out the places they already hold, and the others keep theirs. From
    // 3, 7, 5 the order {5, 3} fills the first and last place, giving 5, 7, 3 with 7 unmoved. The
    // second list names 5 twice and must give the same result, so a repeated id counts once.
    for (const QList<qint64>& order : {QList<qint64>{5, 3}, QList<qint64>{5, 5, 3}}) {
        // Each round needs the same starting rows, since the command rewrites every sort value to
        // 0, 1, 2.
        conn.execute(QStringLiteral("DELETE FROM asset"));
        for (const auto& [id, sort] : std::initializer_list<std::pair<qint64, qint64>>{{3, 10}, {7, 11}, {5, 12}})
            conn.execute(QStringLiteral("INSERT INTO asset (id, name, balance_minor, type, create_date, sort, "
                                        "init_money_minor) VALUES (?1, 'a', 0, 0, 0, ?2, 0)"),
                         {id, sort});
        run(ledger::reorderAssetsCommand(order));
        EXPECT_EQ(listedIds(), (std::vector<qint64>{5, 7, 3}));
        EXPECT_EQ(text(QStringLiteral("SELECT group_concat(sort, ',') AS v FROM (SELECT sort FROM asset ORDER BY "
                                      "sort)")),
                  QStringLiteral("0,1,2"));
    }
    // One unknown id refuses the whole command, and the order stays as the last round left it.
    EXPECT_FAILURE(run(ledger::reorderAssetsCommand({7, 42})), validation, "账户不存在");
    EXPECT_EQ(listedIds(), (std::vector<qint64>{5, 7, 3}));
}

// ---- balance adjustment ------------------------------------------------------------------------

TEST_F(AccountCommandsTest, adjustBalanceWritesTheDifferenceAsOneRecord)
{
    const qint64 cash = create(QStringLiteral("现金"), 50000);
    // The target equals the current balance, so there is no difference to record. The command
    // succeeds with an empty result instead of a record id.
    EXPECT_EQ(run(ledger::adjustBalanceCommand(cash, 1, kNow, Money::minor(50000))), QString());
    EXPECT_EQ(count(QStringLiteral("record")), 0);

    // The caller gives the wanted balance and the record stores the signed difference, 40000 -
    // 50000 = -10000. The time is 9 past the kNow that run() passes, which shows that the record
    // takes the time it is given and not that of the command.
    const QString id = run(ledger::adjustBalanceCommand(cash, 1, kNow + 9, Money::minor(40000)));
    const auto row = record(id);
    EXPECT_EQ(recordTypeOf(row->type), RecordType::balanceAdjustment);
    EXPECT_EQ(row->moneyMinor, BigInt(-10000));
    // An adjustment names its account in fromAssetId and leaves assetId empty, so code looking for
    // an account's records must check both columns.
    EXPECT_EQ(row->fromAssetId, cash);
    EXPECT_EQ(row->assetId, kNoAccount);
    EXPECT_EQ(row->recordTime, kNow + 9);
    EXPECT_EQ(row->remark, QString());
    EXPECT_EQ(row->extraInfo, std::nullopt);
    EXPECT_EQ(balance(cash), 40000);
    // An adjustment is not counted as a use of the account. The next check confirms that the
    // stored balances still match those recomputed from the records.
    EXPECT_EQ(usedTimes(cash), 0);
    EXPECT_EQ(recomputedBalances(), storedBalances());

    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    const QString usdId = run(ledger::adjustBalanceCommand(usd, 1, kNow, Money::minor(1400)));
    // The rate is foreign units for one CNY, so 1400 / 0.14 = 10000 in the base currency. The
    // record keeps both amounts in its extra info, where the CNY adjustment above stored none.
    EXPECT_EQ(RecordExtra::parse(record(usdId)->extraInfo).currency(),
              (CurrencySnapshot{QStringLiteral("USD"), BigInt(1400), QStringLiteral("USD"), BigInt(1400),
                                QStringLiteral("CNY"), BigInt(10000), std::nullopt, std::nullopt}));

    const qint64 loan = addAccount(QStringLiteral("借出"), 0, std::nullopt, zm::ledger::kLoanAccountType);
    EXPECT_FAILURE(run(ledger::adjustBalanceCommand(loan, 1, kNow, Money::minor(1))), validation,
                   "借贷账户不支持直接余额变更");
}

TEST_F(AccountCommandsTest, adjustBalanceRefusesADifferenceBeyondStorage)
{
    // Both balances fit in 64 bits, but going from -5e18 to 5e18 takes a difference of 1e19, more
    // than the signed maximum of about 9.22e18. The check must therefore be made on the difference
    // and not only on the target.
    const qint64 low = addAccount(QStringLiteral("低"), -5000000000000000000);
    EXPECT_FAILURE(run(ledger::adjustBalanceCommand(low, 1, kNow, Money(BigInt("5000000000000000000")))), validation,
                   "金额超出可存储范围");
    EXPECT_EQ(count(QStringLiteral("record")), 0);
    EXPECT_EQ(balance(low), -5000000000000000000);
}

// ---- deletion ------------------------------------------------------------------------------------

TEST_F(AccountCommandsTest, deletionIsRefusedByTheFirstReferenceFound)
{
    const QString recordUse = QStringLiteral("该账户已有账单，不能删除；可以改为“隐藏”或“已结清”");
    const QString periodUse =
        QStringLiteral("该账户已关联周期记账规则，不能删除；请先修改或删除对应周期规则，或改为“隐藏”");
    const QString installmentUse = QStringLiteral("该账户已关联分期计划，不能删除；请先删除对应分期计划，或改为“隐藏”");
    const QString planUse = QStringLiteral("该账户已关联存钱计划，不能删除；请先修改或删除对应存钱计划，或改为“隐藏”");
    const QString depositUse = QStringLiteral("该账户下存在定期存款记录，不能删除；请先删除对应定期存款，或改为“隐藏”");
    const QString sourceUse =
        QStringLiteral("该账户已被定期存款关联为转出账户，不能删除；请先删除对应定期存款，或改为“隐藏”");

    const qint64 other = addAccount(QStringLiteral("他"), 0);
    // Inserts a recurring rule that names the account in either of its two columns. -1 stands for
    // no account, so each case can fill just one side.
    auto period = [&](qint64 a1, qint64 a2) {
        conn.execute(QStringLiteral("INSERT INTO record_period (record_type, money_minor, book_id, period_type, "
                                    "period_type_date, period_start_date, period_end_date, create_time, asset_id, "
                                    "asset_id2) VALUES (0, 100, 1, 0, '', 0, 0, 0, ?1, ?2)"),
                     {a1, a2});
    };
    const struct {
        const char* label;
        std::function<void(qint64)> use;
        QString message;
    } cases[] = {
        {"record account", [&](qint64 a) { insertRecord(QStringLiteral("r"), 0, 100, a); }, recordUse},
        {"record source, with a rule too",
         [&](qint64 a) {
             // This case has both a record and a rule on the account. Expecting the record message
             // fixes the order of the checks: records come before rules.
             insertRecord(QStringLiteral("r"), 2, 100, kNoAccount, {}, {}, {}, kNow, a, other);
             period(a, -1);
         },
         recordUse},
        {"record target",
         [&](qint64 a) { insertRecord(QStringLiteral("r"), 2, 100, kNoAccount, {}, {}, {}, kNow, other, a); },
         recordUse},
        {"second account of a rule", [&](qint64 a) { period(-1, a); }, periodUse},
        {"instalment plan",
         [&](qint64 a) {
             conn.execute(QStringLiteral("INSERT INTO installment (name, principal_minor, periods, charge_minor, "
                                         "charge_way, remainder_in, cal_way, start_date, asset_id, next_period, "
                                         "next_period_date, book_id, create_date) VALUES ('p', 100, 3, 0, 0, 0, 0, 0, "
                                         "?1, 1, 0, 1, 0)"),
                          {a});
         },
         installmentUse},
        {"savings check-in",
         [&](qint64 a) {
             conn.execute(QStringLiteral("INSERT INTO money_save_plan_record (id, plan_id, record_date, "
                                         "record_money_minor, to_asset_id) VALUES (1, 1, 0, 100, ?1)"),
                          {a});
         },
         planUse},
        {"damaged own deposits",
         [&](qint64 a) {
             // Deposit data that cannot be parsed still blocks the deletion. It is handled as if
             // deposits were there, so nothing is lost because it could not be read.
             conn.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = '{broken' WHERE id = ?1"), {a});
         },
         depositUse},
        {"transfer-out account of a deposit",
         [&](qint64 a) {
             // Here the deposit belongs to the other account and only names this one as its
             // source, so the check has to look through the deposit data of other accounts as
             // well.
             conn.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = ?1 WHERE id = ?2"),
                          {QStringLiteral(R"([{"money":"100","from_asset_id":%1}])").arg(a), other});
         },
         sourceUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Accounts from earlier cases stay in the table, so what refers to them is cleared first.
        // Each case then starts with its own reference alone, and the message seen can come from
        // nothing else.
        for (const QString& table : {QStringLiteral("record"), QStringLiteral("record_period"),
                                     QStringLiteral("installment"), QStringLiteral("money_save_plan_record")})
            conn.execute(QStringLiteral("DELETE FROM ") + table);
        conn.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = NULL"));
        const qint64 account = addAccount(QStringLiteral("用"), 0);
        c.use(account);
        expectFailure([&] { run(ledger::deleteAssetCommand(account)); }, FailureCode::validation, c.message);
        EXPECT_TRUE(ledger::findAsset(conn, account).has_value());
    }
}

// Builds one account to delete and surrounds it with references of each kind the deletion cleans
// up, next to similar ones naming a kept account that must survive. The setup runs in the
// constructor, so the connection of LedgerFixture has to be usable as soon as the base is
// constructed, before any SetUp.
class AccountDeletionCleanup : public AccountCommandsTest {
public:
    AccountDeletionCleanup()
    {
        gone = addAccount(QStringLiteral("将删"), 0);
        card = addAccount(QStringLiteral("信用卡"), 0, std::nullopt, zm::ledger::kCreditAccountType);
        shared = addAccount(QStringLiteral("共享"), 0, std::nullopt, zm::ledger::kCreditAccountType);
        kept = addAccount(QStringLiteral("保留"), 0);
        // The link to the deleted account is the only key here, so removing it leaves an empty
        // object. The test expects NULL in the column then, not "{}".
        conn.execute(QStringLiteral("UPDATE asset SET extra_info = ?1 WHERE id = ?2"),
                     {QStringLiteral(R"({"repay_asset":%1})").arg(gone), card});
        // A mixed case: the repayment account is the kept one and must stay, while share_amt_asset
        // names the deleted one and must go without disturbing bill_day beside it.
        conn.execute(QStringLiteral("UPDATE asset SET extra_info = ?1, credit_info = ?2 WHERE id = ?3"),
                     {QStringLiteral(R"({"repay_asset":%1,"temp_amt":[]})").arg(kept),
                      QStringLiteral(R"({"bill_day":5,"share_amt_asset":%1})").arg(gone), shared});
        conn.execute(QStringLiteral("INSERT INTO bank_card (card_type, card_name, card_no, card_owner, create_date, "
                                    "card_asset_id) VALUES (0, 'c', '1', 'o', 0, ?1), (0, 'd', '2', 'o', 0, ?2)"),
                     {gone, kept});
        // Template 1 names the deleted account on both sides and has readable extra data. Template
        // 2 names it on one side and has damaged extra data. Template 3 names only the kept
        // account and must come through unchanged.
        conn.execute(
            QStringLiteral("INSERT INTO record_template (id, type, money_minor, asset_id, asset_id2, auto_save, "
                           "book_id, create_date, exi) VALUES (1, 2, 100, ?1, ?1, 1, 1, 0, '{\"name\":\"t\"}'), "
                           "(2, 2, 100, ?1, ?2, 0, 1, 0, '{broken'), (3, 0, 100, ?2, -1, 1, 1, 0, NULL)"),
            {gone, kept});
        // Absent arguments are stored as SQL NULL, so a row can carry its data in map_info or in
        // draft alone.
        auto map = [&](const QString& key, std::optional<QString> info, std::optional<QString> draft) {
            conn.execute(
                QStringLiteral("INSERT INTO auto_map (key, map_info, draft) VALUES (?1, ?2, ?3)"),
                {key, info ? db::SqlValue(*info) : db::SqlValue(), draft ? db::SqlValue(*draft) : db::SqlValue()});
        };
        const QString g = QString::number(gone);
        map(QStringLiteral("咖啡"), QStringLiteral(R"({"mapAssetId":%1})").arg(g), std::nullopt);
        map(QStringLiteral("超市"), QStringLiteral(R"({"mapAssetId":%1,"mapCategoryId":3})").arg(g), std::nullopt);
        // The id is text with spaces around it here, and it must still be recognised as the
        // account.
        map(QStringLiteral("地铁"), QStringLiteral(R"({"assetId":" %1 ","remark":"通勤"})").arg(g), std::nullopt);
        // This row names the deleted account just like the first one, yet the test expects it back
        // unchanged: the key_config entry is exempt from the cleanup.
        map(QStringLiteral("key_config"), QStringLiteral(R"({"mapAssetId":%1})").arg(g), std::nullopt);
        // Only the draft column is filled, so the cleanup has to cover that column as well as
        // map_info.
        map(QStringLiteral("KEY_DRAFT"), std::nullopt, QStringLiteral(R"({"toAssetId":%1})").arg(g));
        map(QStringLiteral("其他"), QStringLiteral(R"({"mapAssetId":%1})").arg(kept), std::nullopt);
        bindAccountToBook(gone, 1);
        bindAccountToBook(kept, 1);
        setEntryDefault(gone);
        db::writePreference(conn, db::prefs::assetListDisplay,
                            account::AssetListDisplayPrefs(std::nullopt, {}, {kept, gone}, false, false).encode());
    }

    // Reads map_info and falls back to draft when that is NULL, so one helper serves both kinds of
    // row.
    std::optional<QString> mapInfo(const QString& key)
    {
        return text(QStringLiteral("SELECT COALESCE(map_info, draft) AS v FROM auto_map WHERE key = '%1'").arg(key));
    }

    qint64 gone = 0;
    qint64 card = 0;
    qint64 shared = 0;
    qint64 kept = 0;
};

TEST_F(AccountDeletionCleanup, removesOrRewritesEveryReference)
{
    // The fixed id lets the end of the test send the very same command again.
    run(ledger::deleteAssetCommand(gone), QStringLiteral("del"));

    EXPECT_FALSE(ledger::findAsset(conn, gone).has_value());
    EXPECT_EQ(ledger::requireAsset(conn, card).extraInfo, std::nullopt);
    EXPECT_EQ(ledger::requireAsset(conn, shared).extraInfo,
              QStringLiteral(R"({"repay_asset":%1,"temp_amt":[]})").arg(kept));
    EXPECT_EQ(ledger::requireAsset(conn, shared).creditInfo, QStringLiteral(R"({"bill_day":5})"));
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(card_asset_id) AS v FROM bank_card")),
              QStringLiteral("-1,%1").arg(kept));

    // Both sides become -1, automatic saving is switched off, and unbound_asset is added to the
    // extra data beside the existing name.
    EXPECT_EQ(text(QStringLiteral("SELECT asset_id || ' ' || asset_id2 || ' ' || auto_save || ' ' || exi AS v FROM "
                                  "record_template WHERE id = 1")),
              QStringLiteral(R"(-1 -1 0 {"name":"t","unbound_asset":1})"));
    // Extra data that cannot be parsed is left as it was, without the marker, but the account is
    // still unbound and automatic saving still stops. The kept account on the other side stays.
    EXPECT_EQ(text(QStringLiteral("SELECT asset_id || ' ' || asset_id2 || ' ' || auto_save || ' ' || exi AS v FROM "
                                  "record_template WHERE id = 2")),
              QStringLiteral("-1 %1 0 {broken").arg(kept));
    EXPECT_EQ(text(QStringLiteral("SELECT asset_id || ' ' || auto_save || ' ' || COALESCE(exi, '-') AS v FROM "
                                  "record_template WHERE id = 3")),
              QStringLiteral("%1 1 -").arg(kept));

    // An entry that held nothing but the account has nothing left to read, while the next two keep
    // their other keys. KEY_DRAFT differs: it remains as an empty object.
    EXPECT_EQ(mapInfo(QStringLiteral("咖啡")), std::nullopt);
    EXPECT_EQ(mapInfo(QStringLiteral("超市")), QStringLiteral(R"({"mapCategoryId":3})"));
    EXPECT_EQ(mapInfo(QStringLiteral("地铁")), QStringLiteral(R"({"remark":"通勤"})"));
    EXPECT_EQ(mapInfo(QStringLiteral("key_config")), QStringLiteral(R"({"mapAssetId":%1})").arg(gone));
    EXPECT_EQ(mapInfo(QStringLiteral("KEY_DRAFT")), QStringLiteral("{}"));
    EXPECT_EQ(mapInfo(QStringLiteral("其他")), QStringLiteral(R"({"mapAssetId":%1})").arg(kept));

    EXPECT_EQ(integer(QStringLiteral("SELECT COUNT(*) AS v FROM asset_book WHERE asset_id = %1").arg(gone)), 0);
    EXPECT_EQ(integer(QStringLiteral("SELECT COUNT(*) AS v FROM asset_book")), 1);
    EXPECT_FALSE(entryPrefs().autoSelectDefaultAccount());
    EXPECT_EQ(entryPrefs().defaultAccountId(), -1);
    EXPECT_EQ(account::AssetListDisplayPrefs::parse(db::readPreference(conn, db::prefs::assetListDisplay))
                  .hiddenAmountAssetIds(),
              (QList<qint64>{kept}));

    // A replay succeeds without touching anything; a new command finds no account.
    EXPECT_EQ(run(ledger::deleteAssetCommand(gone), QStringLiteral("del")), QString::number(gone));
    EXPECT_FAILURE(run(ledger::deleteAssetCommand(gone)), validation, "账户不存在");
}

// The account row is deleted in the same unit of work as the cleanup of its references. When that
// step fails, all of them have to be back as they were.
TEST_F(AccountDeletionCleanup, aFailureLateInTheDeletionKeepsEveryReference)
{
    // In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction open.
    // Earlier cleanup is therefore undone only if the command itself rolls back, which is what the
    // checks below rely on.
    conn.execute(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON asset BEGIN SELECT RAISE(ABORT, "
                                "'refused'); END"));
    EXPECT_ANY_THROW(run(ledger::deleteAssetCommand(gone)));
    conn.execute(QStringLiteral("DROP TRIGGER refuse_delete"));

    EXPECT_TRUE(ledger::findAsset(conn, gone).has_value());
    EXPECT_EQ(ledger::requireAsset(conn, card).extraInfo, QStringLiteral(R"({"repay_asset":%1})").arg(gone));
    EXPECT_EQ(integer(QStringLiteral("SELECT card_asset_id AS v FROM bank_card WHERE card_name = 'c'")), gone);
    EXPECT_EQ(integer(QStringLiteral("SELECT auto_save AS v FROM record_template WHERE id = 1")), 1);
    EXPECT_EQ(integer(QStringLiteral("SELECT COUNT(*) AS v FROM auto_map")), 6);
    EXPECT_EQ(integer(QStringLiteral("SELECT COUNT(*) AS v FROM asset_book")), 2);
    EXPECT_EQ(entryPrefs().defaultAccountId(), gone);
    // The failed command leaves no entry either, so its id is not taken for one already carried
    // out.
    EXPECT_EQ(integer(QStringLiteral("SELECT COUNT(*) AS v FROM zm_write_command")), 0);
}

TEST(CleanAssetJson, removesOnlyTheKeysNamingTheAccount)
{
    // The id matches both as the number 7 and as the text "7". The other keys keep their order,
    // and mapAssetId2 stays with its value of 8.
    EXPECT_EQ(ledger::cleanAssetJson(QStringLiteral(R"({"a":1,"mapAssetId":"7","toAssetId":7,"mapAssetId2":8})"), 7),
              QStringLiteral(R"({"a":1,"mapAssetId2":8})"));
    // nullopt means there is nothing to rewrite: the text is no JSON object, or no value matches.
    // The match is strict, so neither 7.0 nor "7a" counts as account 7.
    for (const QString& t : {QStringLiteral(""), QStringLiteral("  "), QStringLiteral("[7]"), QStringLiteral("{x"),
                             QStringLiteral(R"({"assetId":7.0})"), QStringLiteral(R"({"assetId":"7a"})")})
        EXPECT_EQ(ledger::cleanAssetJson(t, 7), std::nullopt) << t.toStdString();
    EXPECT_EQ(ledger::cleanAssetJson(std::nullopt, 7), std::nullopt);
}

} // namespace
} // namespace zm::test
