// Every writer of records refuses a remark alike: the editor's save, a loan
// repayment, a periodic rule (whose records carry its remark) and a fixed
// deposit refuse a remark past the record's limit, one holding half a
// character and one holding a control or bidirectional-formatting character
// with the same message, and write nothing (no record, no journal row). The table of every writer (the savings check-in, the instalment plan
// and the account commands too) over every bad row (a long remark, half a
// character, an account of another book, a missing category, an amount past
// 64 bits) gives each area's refusal, or the ledger's where the area asks
// nothing first.
#include "data/debt/debt_service.h"
#include "data/deposit/fixed_deposit_service.h"
#include "data/installment/installment_service.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_posting.h"
#include "data/periodic/periodic_service.h"
#include "data/savings/savings_service.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_text_limits.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace zm::test {
namespace {

// GoogleTest builds a new fixture object per test, so each test has a ledger file of its own. A
// test takes a writer, hands it a remark, passes the command to run() and compares count() before
// and after.
class RecordRefusalsTest : public ::testing::Test {
public:
    // The members depend on this order: the directory must exist before a file is opened in it,
    // the builder needs the connection, and the accounts need the builder. Destruction runs
    // backwards, so the connection closes before the directory goes.
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    qint64 cash = b.account(QStringLiteral("现金"), 100000);
    // The lambda runs at once while the fixture is being built, so it may use b but nothing
    // declared below it. A principal of 5000 leaves room for the repayments of 100 made by the
    // tests.
    qint64 loan = [this] {
        debt::DebtDraft d;
        d.name = QStringLiteral("小王");
        d.principal = Money::minor(5000);
        d.startDateMs = kBuilderNow;
        return b.debt(d);
    }();
    // run() raises this before use, so the keys are refusal-1, refusal-2 and so on, and a refused
    // command uses up its number too.
    int seq = 0;

    // The table name is put into the SQL text because SQLite binds values and not identifiers, so
    // pass literals here. A result without a number gives -1, which cannot be mistaken for an
    // empty table.
    qint64 count(const char* table)
    {
        return conn->select(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)))
            .front()
            .intValue(u"n")
            .value_or(-1);
    }
    QString run(const Command& command)
    {
        return runCommandIn(*conn, kBuilderNow, QStringLiteral("refusal-%1").arg(++seq), command);
    }

    // The writers, each with the remark it is given.
    std::vector<std::pair<const char*, std::function<Command(const QString&)>>> writers()
    {
        // Each lambda fills a fresh draft when called, and its fields are good apart from the
        // remark handed in. The lambdas hold the fixture's this pointer and must not outlive it.
        return {
            {"editor save",
             [this](const QString& remark) {
                 ledger::RecordDraft d;
                 d.type = ledger::RecordType::expense;
                 d.money = Money::minor(1200);
                 d.bookId = ledger::kDefaultBookId;
                 d.recordTime = kBuilderNow;
                 d.categoryId = b.firstCategory();
                 d.assetId = cash;
                 d.remark = remark;
                 return ledger::LedgerService::createRecordCommand(d);
             }},
            {"loan repayment",
             [this](const QString& remark) {
                 debt::DebtRepayment r;
                 r.debtId = loan;
                 r.principal = Money::minor(100);
                 r.fundingAccountId = cash;
                 r.recordTimeMs = kBuilderNow;
                 r.remark = remark;
                 return debt::DebtService::recordRepaymentCommand(r);
             }},
            {"periodic rule",
             [this](const QString& remark) {
                 periodic::PeriodicDraft d;
                 d.amount = Money::minor(1200);
                 d.remark = remark;
                 d.catId = b.firstCategory();
                 d.assetId = cash;
                 d.periodType = int(periodic::PeriodType::daily);
                 d.periodStartDate = kBuilderNow;
                 return periodic::PeriodicService::saveCommand(d, std::nullopt);
             }},
            {"fixed deposit",
             [this](const QString& remark) {
                 deposit::FixedDepositDraft d;
                 d.hostAssetId = cash;
                 d.principal = Money::minor(10000);
                 d.depositDate = kBuilderNow;
                 d.remark = remark;
                 return deposit::FixedDepositService::createDepositCommand(d);
             }},
        };
    }
};

// Nine bad remarks times four writers give 36 refusals. The eight good saves at the end use the
// same drafts, so a check that refused too much would show up there.
TEST_F(RecordRefusalsTest, EveryWriterRefusesABadRemarkAlikeAndWritesNothing)
{
    const struct {
        const char* name;
        // A QString keeps its own length, so the zero in the NUL row is an ordinary unit and does
        // not end the text. The carriage return row also holds a line feed, which is accepted
        // below, so the refusal is due to the return.
        QString remark;
        // The message for control characters covers more than the ASCII ones: U+0085 lies above
        // them, and U+202E turns the display order round, so that gpj.exe reads as exe.jpg.
        QString message;
    } remarks[] = {
        {"2001 characters", QString(ledger::kRecordRemarkLimit + 1, u'x'), ledger::kRemarkTooLongMessage},
        {"a lone surrogate", QStringLiteral("午餐") + QChar(0xD83D), ledger::kRemarkInvalidCharactersMessage},
        {"a NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), ledger::kRemarkControlCharactersMessage},
        {"an escape", QStringLiteral("a\x1b[31mb"), ledger::kRemarkControlCharactersMessage},
        {"a bell", QStringLiteral("a\ab"), ledger::kRemarkControlCharactersMessage},
        {"a carriage return", QStringLiteral("a\r\nb"), ledger::kRemarkControlCharactersMessage},
        {"a C1 control", QStringLiteral("a") + QChar(0x85) + QStringLiteral("b"),
         ledger::kRemarkControlCharactersMessage},
        {"a right-to-left override", QStringLiteral("a") + QChar(0x202E) + QStringLiteral("gpj.exe"),
         ledger::kRemarkControlCharactersMessage},
        {"a first-strong isolate", QStringLiteral("a") + QChar(0x2068) + QStringLiteral("b"),
         ledger::kRemarkControlCharactersMessage},
    };
    const qint64 records = count("record"), journal = count("zm_write_command"), rules = count("record_period");
    for (const auto& r : remarks) {
        for (const auto& [writer, command] : writers()) {
            SCOPED_TRACE(std::string(r.name) + " / " + writer);
            // The command is built inside the callback too, so a refusal is caught whether the
            // writer raises it while making the command or while running it.
            const Failure f = failureOf([&] { run(command(r.remark)); });
            EXPECT_EQ(f.code(), FailureCode::validation);
            EXPECT_EQ(f.message(), r.message);
            EXPECT_EQ(count("record"), records);
            EXPECT_EQ(count("zm_write_command"), journal);
            // This is where a periodic rule has its own row; the count of records alone would miss
            // a rule that was stored.
            EXPECT_EQ(count("record_period"), rules);
        }
    }
    // The same writers take a remark of exactly the limit, and tabs, line
    // feeds and characters of every plane.
    for (const auto& [writer, command] : writers()) {
        SCOPED_TRACE(writer);
        EXPECT_NO_THROW(run(command(QString(ledger::kRecordRemarkLimit, u'y'))));
        // The emoji takes two UTF-16 units, and with both halves present it passes where the lone
        // 0xD83D failed. U+05D0 is a Hebrew letter: right-to-left text is accepted, unlike the
        // formatting characters that steer its direction.
        EXPECT_NO_THROW(run(command(QStringLiteral("午餐\t两人\n😀 ") + QChar(0x05D0))));
    }
}

// The bad rows of the table.
enum class BadRow { longRemark, loneSurrogate, otherBookAccount, missingCategory, hugeAmount };

// Adds rows that go wrong for other reasons than the remark. The base fixture is complete before
// these members are built, so their initialisers can use b, cash and run(). A BadRow spoils one
// input and leaves the rest good, which ties the message to that input.
class WriterRefusalTableTest : public RecordRefusalsTest {
public:
    // Has to stay above elsewhere, whose initialiser binds an account to this id.
    qint64 otherBook = b.book(QStringLiteral("副账本"));
    // An account bound to the other book only.
    qint64 elsewhere = [this] {
        const qint64 id = b.account(QStringLiteral("副账本现金"), 100000);
        bindToOtherBook(id);
        return id;
    }();
    qint64 bank = b.account(QStringLiteral("银行卡"), 0);
    qint64 depositHost = b.account(QStringLiteral("定存"), 0);
    // Negative on purpose: the balance adjustment of the huge row needs an account below zero.
    qint64 overdrawn = b.account(QStringLiteral("透支"), -1000);
    // Saved through run(), so it uses up refusal-1 in each test of this class. The command's
    // result is the new plan's id as text, which the check-ins refer to.
    qint64 plan = [this] {
        savings::SavingsPlanDraft d;
        d.name = QStringLiteral("自由");
        d.planType = 3;
        d.cycleType = -1;
        d.customPlanMoneyMinor = 100000;
        d.fromAssetId = cash;
        d.toAssetId = bank;
        return run(savings::SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    }();
    // Static so that a lambda without a capture in the last test can use it, while past64Bits
    // needs the fixture's this pointer.
    static constexpr qint64 kMissingCategory = 9999;
    // Converted to BigInt before the multiplication, which would overflow in qint64. The result is
    // 92233720368547758070.
    const BigInt past64Bits = BigInt(std::numeric_limits<qint64>::max()) * 10;

    // Such a row is what takes an account out of the default book in these tests. It is written
    // directly and not through run(), so it uses up no key.
    void bindToOtherBook(qint64 accountId)
    {
        conn->execute(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, ?2)"),
                      {accountId, otherBook});
    }
    QString remarkOf(BadRow row) const
    {
        if (row == BadRow::longRemark)
            return QString(ledger::kRecordRemarkLimit + 1, u'x');
        if (row == BadRow::loneSurrogate)
            return QStringLiteral("午餐") + QChar(0xD83D);
        return QStringLiteral("午餐");
    }
    // The huge row's refusal is expected from running the command, so making this Money must not
    // fail.
    Money amountOf(BadRow row, qint64 minor) const
    {
        return row == BadRow::hugeAmount ? Money::minor(past64Bits) : Money::minor(minor);
    }

    // Each writer's command for a bad row; none where the writer takes no
    // such input (a loan repayment names no category).
    using Writer = std::function<std::optional<Command>(BadRow)>;
    std::vector<std::pair<const char*, Writer>> allWriters()
    {
        // The names are the keys of the messages map in the table test, so rename them in both
        // places. An empty optional must likewise match a writer missing from that map.
        return {
            {"editor save",
             [this](BadRow row) -> std::optional<Command> {
                 ledger::RecordDraft d;
                 d.money = amountOf(row, 1200);
                 d.bookId = ledger::kDefaultBookId;
                 d.recordTime = kBuilderNow;
                 d.categoryId = row == BadRow::missingCategory ? kMissingCategory : b.firstCategory();
                 d.assetId = row == BadRow::otherBookAccount ? elsewhere : cash;
                 d.remark = remarkOf(row);
                 return ledger::LedgerService::createRecordCommand(d);
             }},
            {"loan repayment",
             [this](BadRow row) -> std::optional<Command> {
                 if (row == BadRow::missingCategory)
                     return std::nullopt;
                 debt::DebtRepayment r;
                 r.debtId = loan;
                 r.principal = amountOf(row, 100);
                 r.fundingAccountId = row == BadRow::otherBookAccount ? elsewhere : cash;
                 r.recordTimeMs = kBuilderNow;
                 r.remark = remarkOf(row);
                 return debt::DebtService::recordRepaymentCommand(r);
             }},
            {"periodic rule",
             [this](BadRow row) -> std::optional<Command> {
                 periodic::PeriodicDraft d;
                 d.amount = amountOf(row, 1200);
                 d.remark = remarkOf(row);
                 d.catId = row == BadRow::missingCategory ? kMissingCategory : b.firstCategory();
                 d.assetId = row == BadRow::otherBookAccount ? elsewhere : cash;
                 d.periodType = int(periodic::PeriodType::daily);
                 d.periodStartDate = kBuilderNow;
                 return periodic::PeriodicService::saveCommand(d, std::nullopt);
             }},
            {"fixed deposit",
             [this](BadRow row) -> std::optional<Command> {
                 if (row == BadRow::missingCategory)
                     return std::nullopt;
                 deposit::FixedDepositDraft d;
                 // The host stays good in each row and the source account is the one swapped,
                 // which is why the refusal expected below speaks of the account paid from.
                 d.hostAssetId = depositHost;
                 d.principal = amountOf(row, 10000);
                 d.depositDate = kBuilderNow;
                 d.remark = remarkOf(row);
                 d.fromAssetId = row == BadRow::otherBookAccount ? elsewhere : cash;
                 d.bookId = ledger::kDefaultBookId;
                 return deposit::FixedDepositService::createDepositCommand(d);
             }},
            {"savings check-in",
             [this](BadRow row) -> std::optional<Command> {
                 if (row == BadRow::missingCategory)
                     return std::nullopt;
                 // A check-in is given no account and works with those of the plan, so the
                 // other-book row is made by binding bank in the test and not here. The amount is
                 // a BigInt, so amountOf() does not fit.
                 return savings::SavingsService::checkInCommand(plan, kBuilderNow, remarkOf(row),
                                                                row == BadRow::hugeAmount ? past64Bits : BigInt(100),
                                                                std::nullopt);
             }},
            {"instalment plan",
             [this](BadRow row) -> std::optional<Command> {
                 // The instalment draft filled here has a name and no remark, so the two remark
                 // rows do not apply.
                 if (row == BadRow::longRemark || row == BadRow::loneSurrogate)
                     return std::nullopt;
                 installment::InstallmentDraft d;
                 d.name = QStringLiteral("手机");
                 d.catId = row == BadRow::missingCategory ? kMissingCategory : b.firstCategory();
                 d.principal = amountOf(row, 120000);
                 d.periods = 3;
                 d.startDate = kBuilderNow;
                 d.assetId = row == BadRow::otherBookAccount ? elsewhere : cash;
                 d.bookId = ledger::kDefaultBookId;
                 d.catchUpNow = true;
                 return installment::InstallmentService::createInstallmentCommand(d);
             }},
            {"balance adjustment",
             [this](BadRow row) -> std::optional<Command> {
                 // The amount is the balance wanted and not a change: elsewhere starts at 100000
                 // and is expected to stand at exactly 500 afterwards.
                 if (row == BadRow::otherBookAccount)
                     return ledger::adjustBalanceCommand(elsewhere, ledger::kDefaultBookId, kBuilderNow,
                                                         Money::minor(500));
                 // The target itself still fits in 64 bits. The account stands at -1000, so the
                 // change needed is 9223372036854775807 + 1000, and that does not fit.
                 if (row == BadRow::hugeAmount)
                     return ledger::adjustBalanceCommand(overdrawn, ledger::kDefaultBookId, kBuilderNow,
                                                         Money::minor(std::numeric_limits<qint64>::max()));
                 return std::nullopt; // an adjustment has no remark or category of its own
             }},
        };
    }
};

// Seven writers over five rows make 35 pairs: eight have no command, two are accepted and 25 must
// be refused with the message listed. A refusal is also checked for leftovers in the counted
// tables and the balances.
TEST_F(WriterRefusalTableTest, EveryWriterRefusesABadRowWithItsAreasMessageOrTheLedgers)
{
    const QString max = QStringLiteral("金额不能超过 88888888888.00");
    // The message per writer; empty: the row is taken (a savings check-in
    // whose account left the plan's book is kept as a deposit without a
    // transfer; a balance adjustment corrects its account from any book).
    const struct {
        BadRow row;
        const char* name;
        std::map<std::string, QString> messages;
    } table[] = {
        {BadRow::longRemark,
         "2001 characters",
         {{"editor save", ledger::kRemarkTooLongMessage},
          {"loan repayment", ledger::kRemarkTooLongMessage},
          {"periodic rule", ledger::kRemarkTooLongMessage},
          {"fixed deposit", ledger::kRemarkTooLongMessage},
          {"savings check-in", QStringLiteral("备注不能超过 500 字")}}},
        {BadRow::loneSurrogate,
         "a lone surrogate",
         {{"editor save", ledger::kRemarkInvalidCharactersMessage},
          {"loan repayment", ledger::kRemarkInvalidCharactersMessage},
          {"periodic rule", ledger::kRemarkInvalidCharactersMessage},
          {"fixed deposit", ledger::kRemarkInvalidCharactersMessage},
          {"savings check-in", ledger::kRemarkInvalidCharactersMessage}}},
        {BadRow::otherBookAccount,
         "an account of another book",
         {{"editor save", QStringLiteral("所选账户未绑定到当前账本")},
          {"loan repayment", QStringLiteral("所选资金账户未绑定到当前账本")},
          {"periodic rule", QStringLiteral("账户未绑定到当前账本")},
          {"fixed deposit", QStringLiteral("转出账户未绑定到目标账本")},
          {"savings check-in", QString()},
          {"instalment plan", QStringLiteral("所选扣款账户未绑定到当前账本")},
          {"balance adjustment", QString()}}},
        {BadRow::missingCategory,
         "a missing category",
         {{"editor save", QStringLiteral("请选择当前账本的分类")},
          {"periodic rule", QStringLiteral("请选择当前账本的对应分类")},
          {"instalment plan", QStringLiteral("请选择当前账本的支出分类")}}},
        // An amount past 64 bits is refused as it is read from the form
        // (Money::storageMinor), before the keypad limit is asked; a loan
        // asks its limit of the amount as given.
        {BadRow::hugeAmount,
         "an amount past 64 bits",
         {{"editor save", ledger::kBalanceOutOfRangeMessage},
          {"loan repayment", max},
          {"periodic rule", ledger::kBalanceOutOfRangeMessage},
          {"fixed deposit", ledger::kBalanceOutOfRangeMessage},
          {"savings check-in", ledger::kBalanceOutOfRangeMessage},
          {"instalment plan", ledger::kBalanceOutOfRangeMessage},
          {"balance adjustment", ledger::kBalanceOutOfRangeMessage}}},
    };
    for (const auto& entry : table) {
        // The savings check-in of an account outside the book: the plan's
        // target account leaves the default book for this row only.
        if (entry.row == BadRow::otherBookAccount)
            bindToOtherBook(bank);
        for (const auto& [writer, command] : allWriters()) {
            SCOPED_TRACE(std::string(entry.name) + " / " + writer);
            // Built outside failureOf(), unlike in the first test: here the command has to be made
            // without a failure, and the refusal must come from running it.
            const std::optional<Command> c = command(entry.row);
            const auto expected = entry.messages.find(writer);
            // Catches a command that has no message as well as a message that has no command.
            // ASSERT leaves the test at once, because expected is dereferenced below.
            ASSERT_EQ(c.has_value(), expected != entry.messages.end());
            if (!c)
                continue;
            // Counted again for each writer, because the two accepted commands do add rows.
            const qint64 records = count("record"), rules = count("record_period"), plans = count("installment"),
                         deposits = count("money_save_plan_record"), tags = count("tag_record");
            // Joins the balances of the accounts into one string, so a single comparison also
            // shows a change to an account the command did not name.
            const QString balances = conn->select(QStringLiteral("SELECT group_concat(balance_minor) AS b FROM asset"))
                                         .front()
                                         .textValue(u"b")
                                         .value_or(QString());
            // Handled ahead of the general case because an accepted adjustment writes a record and
            // changes a balance, which the checks after the branches forbid.
            if (expected->second.isEmpty() && std::string(writer) == "balance adjustment") {
                EXPECT_NO_THROW(run(*c));
                EXPECT_EQ(count("record"), records + 1);
                EXPECT_EQ(ledger::requireAsset(*conn, elsewhere).balanceMinor, BigInt(500));
                continue;
            }
            // What is left here is the check-in: its row is stored, and the shared checks below
            // confirm that no record was written and no money moved.
            if (expected->second.isEmpty()) {
                EXPECT_NO_THROW(run(*c));
                EXPECT_EQ(count("money_save_plan_record"), deposits + 1);
            } else {
                // Counted in this branch alone, as the accepted check-in is not held to an
                // unchanged journal.
                const qint64 journal = count("zm_write_command");
                const Failure f = failureOf([&] { run(*c); });
                EXPECT_EQ(f.code(), FailureCode::validation);
                EXPECT_EQ(f.message(), expected->second);
                EXPECT_EQ(count("zm_write_command"), journal);
                EXPECT_EQ(count("record_period"), rules);
                EXPECT_EQ(count("installment"), plans);
                EXPECT_EQ(count("money_save_plan_record"), deposits);
            }
            EXPECT_EQ(count("record"), records);
            EXPECT_EQ(count("tag_record"), tags);
            EXPECT_EQ(conn->select(QStringLiteral("SELECT group_concat(balance_minor) AS b FROM asset"))
                          .front()
                          .textValue(u"b")
                          .value_or(QString()),
                      balances);
        }
        // Drops the binding so that the later rows find the plan's target back in the default
        // book; the huge amount would otherwise meet a plan with two things wrong.
        if (entry.row == BadRow::otherBookAccount)
            conn->execute(QStringLiteral("DELETE FROM asset_book WHERE asset_id = ?1"), {bank});
    }
}

// Calls postRecords() with no command or area service in front of it, so the messages come from
// the posting itself.
TEST_F(WriterRefusalTableTest, TheDoorRefusesWhatNoAreaAsksFirst)
{
    // The ledger's own messages, for a writer that asks nothing before it
    // posts: nothing of the posting is written.
    const auto post = [this](const std::function<void(ledger::NewRecord&)>& change) {
        ledger::NewRecord r;
        r.moneyMinor = 100;
        r.bookId = ledger::kDefaultBookId;
        r.categoryId = b.firstCategory();
        r.assetId = cash;
        r.recordTime = kBuilderNow;
        // Runs after the good values are set, so it overrides just the field its case spoils.
        change(r);
        return conn->transaction([&] { return ledger::postRecords(*conn, std::span(&r, 1)); });
    };
    // The account message is the editor's, word for word, while the missing category gets a
    // different one. The stray half is a low one here, 0xDC00, where the tests above use a high
    // one.
    const struct {
        const char* name;
        std::function<void(ledger::NewRecord&)> change;
        QString message;
    } cases[] = {
        {"long remark", [](ledger::NewRecord& r) { r.remark = QString(ledger::kRecordRemarkLimit + 1, u'x'); },
         ledger::kRemarkTooLongMessage},
        {"lone surrogate", [](ledger::NewRecord& r) { r.remark = QString(QChar(0xDC00)); },
         ledger::kRemarkInvalidCharactersMessage},
        {"account of another book", [this](ledger::NewRecord& r) { r.assetId = elsewhere; },
         QStringLiteral("所选账户未绑定到当前账本")},
        {"missing category", [](ledger::NewRecord& r) { r.categoryId = kMissingCategory; },
         QStringLiteral("分类不存在")},
        {"amount past 64 bits", [this](ledger::NewRecord& r) { r.moneyMinor = past64Bits; },
         ledger::kBalanceOutOfRangeMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 records = count("record");
        const Failure f = failureOf([&] { post(c.change); });
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), c.message);
        EXPECT_EQ(count("record"), records);
    }
}

} // namespace
} // namespace zm::test
