// What the automatic saving writes, row by row: the transfers (every column
// but the random id), the deposit rows, the plans' state and the accounts'
// balances and use counters after a run, for a table of ledgers that walk
// every rule of a slot's transfer (same and foreign currencies, accounts that
// cannot take part, the book fallback, a refused quote, a balance leaving the
// 64-bit range, pause markers, two plans over the same accounts). The
// expected texts were taken from the writer that read the accounts, the book
// and the rates again for every slot, so they pin down that reading them once
// per plan writes the same rows. Dates are read in a zone with a
// daylight-saving change inside the first case.
#include "data/savings/savings_service.h"

#include "data/db/tables/money_save_plan_table.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/account_codes.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace zm::test {
using namespace zm::savings;
namespace {

// One ledger with two CNY accounts and a USD account, on its own file.
class AutoSaveLedger {
public:
    // Declaration order matters here. The file is opened inside the directory and the three
    // accounts are added through the open connection, so each member needs the ones above it.
    // Destruction runs the other way, so the connection goes before its directory.
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    // Counts the commands sent through run(). plan() also takes its name from it before sending,
    // so a ledger's first plan is 计划1 and one made right after it is 计划2. autoSave() does not
    // advance it.
    int seq = 0;
    // The clock handed to commands, which shows up as the created time of the transfers they
    // write. It stays at 1 March 08:00 until autoSave() or a case moves it.
    qint64 now = localMs(2024, 3, 1, 8, 0);
    qint64 cash = b.account(QStringLiteral("现金"), 100000);
    qint64 bank = b.account(QStringLiteral("银行卡"), 0);
    qint64 usd = b.account(QStringLiteral("美元户"), 0, {.currency = QStringLiteral("USD")});

    // Saves a plan with automatic saving on and a slot each day, from the cash account to the bank
    // account, and returns its id. A case that needs another account, book or account state
    // changes the rows afterwards with sql(), so the plan itself is always made from an ordinary
    // ledger.
    qint64 plan(qint64 planType, qint64 startMs, qint64 endMs, qint64 amount, qint64 increment = 0,
                const QString& currency = QStringLiteral("CNY"))
    {
        SavingsPlanDraft d;
        d.name = QStringLiteral("计划%1").arg(seq + 1);
        d.planType = planType;
        d.cycleType = 1;
        d.startDate = startMs;
        d.endDate = endMs;
        d.startMoneyMinor = amount;
        d.incrementalMinor = increment;
        d.autoPlan = true;
        d.fromAssetId = cash;
        d.toAssetId = bank;
        d.currency = currency;
        // A plan in another currency than its to-account's is made unbound,
        // then pointed at the account by hand.
        const bool foreign = currency != QStringLiteral("CNY");
        if (foreign)
            d.toAssetId = -1;
        // The command answers with the new plan's id as text. A second argument of nullopt makes a
        // new plan; passing an id, as the pause case does, edits that plan instead.
        const qint64 id = run(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
        if (foreign)
            sql(QStringLiteral("UPDATE money_save_plan SET to_asset_id = ?1 WHERE id = ?2"), {bank, id});
        return id;
    }
    // Runs one command at the ledger's current clock. The counter goes up before it is used, so no
    // two commands on a ledger carry the same rows-test text, and the returned text is the
    // command's own result.
    QString run(const Command& command)
    {
        return runCommandIn(*conn, now, QStringLiteral("rows-test-%1").arg(++seq), command);
    }
    void sql(const QString& text, const db::SqlArgs& args = {}) { conn->execute(text, args); }
    // Moves the clock as well as running the saving, so a command sent afterwards happens at the
    // time of that run and not back at 1 March. The pause case relies on this. The count covers
    // this run only.
    int autoSave(qint64 at)
    {
        now = at;
        return SavingsService::runAutoSaveIn(*conn, at).savedCount;
    }

    // Every row the savings writer touches, as text: the accounts, the
    // transfers by time (linked from the deposits by position), the deposit
    // rows and the plans.
    QString written()
    {
        // Builds the text in four passes, and their order matters: the accounts fill the names and
        // the transfers fill the numbers that the deposit lines then look up. Each query has a
        // fixed order, because the result is compared as one string.
        QStringList out;
        // An id of -1 means no account and prints as a dash, so a deposit without a transfer reads
        // "->-". An id that is in no account row would print as an empty name.
        QHash<qint64, QString> names{{-1, QStringLiteral("-")}};
        for (const auto& a : conn->selectRows(db::AssetsTable(), QStringLiteral("ORDER BY id"))) {
            names.insert(a.id, a.name);
            out << QStringLiteral("account %1 balance=%2 used=%3 status=%4")
                       .arg(a.name, QString::fromStdString(a.balanceMinor.str()))
                       .arg(a.usedTimes)
                       .arg(a.status);
        }
        // Stands in for the random transfer ids: each one is mapped to its position in the sorted
        // list, counted from 1, so the text is the same on each run.
        QHash<QString, int> recordIndex;
        // The amount settles ties between transfers of one moment. With two plans on 1 March, the
        // 500 of the second plan comes before the 1000 of the first and becomes record#1,
        // whichever was written first.
        const auto records = conn->selectRows(db::RecordsTable(), QStringLiteral("ORDER BY record_time, money_minor"));
        for (const auto& r : records) {
            // The size is read before the insert takes place, so the first transfer gets 0 + 1 =
            // 1. The line printed below reads the size after the insert and shows the same number.
            recordIndex.insert(r.recordId, int(recordIndex.size()) + 1);
            // Each arg() call fills the lowest placeholders still open, and a call with several
            // strings fills that many at once. The calls must therefore keep the order of the
            // numbers: the three strings after the subtype are %5 to %7, the last three %11 to
            // %13.
            out << QStringLiteral(
                       "record#%1 %2 type=%3/%4 money=%5 %6>%7 book=%8 cat=%9 asset=%10 remark=%11 extra=%12 "
                       "created=%13")
                       .arg(recordIndex.size())
                       .arg(dayTime(r.recordTime))
                       .arg(r.type)
                       .arg(r.subType)
                       .arg(QString::fromStdString(r.moneyMinor.str()), names.value(r.fromAssetId),
                            names.value(r.toAssetId))
                       .arg(r.accountBookId)
                       .arg(r.recordCatId)
                       .arg(r.assetId)
                       .arg(r.remark, r.extraInfo.value_or(QStringLiteral("null")), dayTime(r.createDate.value_or(-1)));
        }
        // Ordering by id shows the order in which the deposits were written, which can differ from
        // their dates when a manual deposit or a second plan is involved.
        for (const auto& d : conn->selectRows(db::MoneySavePlanRecordsTable(), QStringLiteral("ORDER BY id"))) {
            // A deposit without a transfer id prints "none". One whose id matches no transfer
            // would print record#0, since a failed lookup gives 0 and real positions start at 1,
            // so a broken link cannot pass for a missing one.
            const QString link =
                d.recordId ? QStringLiteral("record#%1").arg(recordIndex.value(*d.recordId)) : QStringLiteral("none");
            out << QStringLiteral("deposit %1 plan=%2 %3 amount=%4 %5>%6 %7 remark=%8")
                       .arg(d.id)
                       .arg(d.planId)
                       .arg(dayTime(d.recordDate), QString::fromStdString(d.recordMoneyMinor.str()),
                            names.value(d.fromAssetId), names.value(d.toAssetId), link, d.remark);
        }
        for (const auto& p : conn->selectRows(db::MoneySavePlansTable(), QStringLiteral("ORDER BY id"))) {
            // A negative next date is printed as the bare number, so the -1 of a completed plan
            // does not turn into a day around 1970.
            out << QStringLiteral("plan %1 saved=%2 status=%3 auto=%4 next=%5 extra=%6")
                       .arg(p.id)
                       .arg(QString::fromStdString(p.savedMoneyMinor.str()))
                       .arg(p.status)
                       .arg(p.autoPlan ? 1 : 0)
                       .arg(p.nextSaveDate < 0 ? QString::number(p.nextSaveDate) : dayTime(p.nextSaveDate),
                            p.extraInfo.value_or(QStringLiteral("null")));
        }
        return out.join(u'\n');
    }

private:
    // Formats in the local zone, which the test sets. A slot at local midnight reads T00:00 on
    // both sides of the clock change; one reached by adding 24 hours over the short day would read
    // T01:00. Seconds are dropped.
    static QString dayTime(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
    }
};

// One row of the table: setUp prepares a fresh ledger, the saving then runs once at runAt, and its
// count and the ledger's whole text are compared with the last two fields.
struct AutoSaveRowsCase {
    const char* name;
    std::function<void(AutoSaveLedger&)> setUp;
    qint64 runAt;
    // Deposits made by the final run alone. Those written by setUp, through an earlier run or a
    // manual check-in, appear in the expected text but not in this number.
    int savedCount;
    QString expected;
};

// A fixed plan saves the same amount in each slot. An incremental one adds its increment per slot,
// so 100 with an increment of 100 gives 100, 200, 300.
constexpr qint64 kFixedPlan = 2, kIncrementalPlan = 1;

// Joins in the same way as written(), with a newline between lines and none at the end. The
// literals hold Chinese names, so they are decoded as UTF-8.
QString lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out.join(u'\n');
}

TEST(SavingsAutoSaveRowsTest, EachRuleWritesTheSameRowsAsBefore)
{
    // Has to come before the table: the localMs() calls in it are evaluated while it is built, and
    // the ledgers and their printed dates must use the same zone.
    ScopedTimeZone zone{"Europe/Berlin"};
    // The first case runs over 31 March 2024, a day of 23 hours in Berlin. The slots from 29 March
    // to 2 April make five deposits of 1000, each at local midnight, and the next one is due at
    // midnight on 3 April.
    const std::vector<AutoSaveRowsCase> cases = {
        {"same currency across the spring change",
         [](AutoSaveLedger& l) { l.plan(kFixedPlan, localMs(2024, 3, 29), localMs(2024, 4, 30), 1000); },
         localMs(2024, 4, 2, 10, 0), 5,
         lines(
             {R"(account 现金 balance=95000 used=5 status=0)", R"(account 银行卡 balance=5000 used=5 status=0)",
              R"(account 美元户 balance=0 used=0 status=0)",
              R"(record#1 2024-03-29T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-04-02T10:00)",
              R"(record#2 2024-03-30T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-04-02T10:00)",
              R"(record#3 2024-03-31T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-04-02T10:00)",
              R"(record#4 2024-04-01T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-04-02T10:00)",
              R"(record#5 2024-04-02T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-04-02T10:00)",
              R"(deposit 1 plan=1 2024-03-29T00:00 amount=1000 现金>银行卡 record#1 remark=)",
              R"(deposit 2 plan=1 2024-03-30T00:00 amount=1000 现金>银行卡 record#2 remark=)",
              R"(deposit 3 plan=1 2024-03-31T00:00 amount=1000 现金>银行卡 record#3 remark=)",
              R"(deposit 4 plan=1 2024-04-01T00:00 amount=1000 现金>银行卡 record#4 remark=)",
              R"(deposit 5 plan=1 2024-04-02T00:00 amount=1000 现金>银行卡 record#5 remark=)",
              R"(plan 1 saved=5000 status=0 auto=1 next=2024-04-03T00:00 extra={"curr":"CNY"})"})},
        {"a USD plan between CNY accounts converts each slot",
         [](AutoSaveLedger& l) {
             // The rate is USD for one CNY, so a slot's amount is divided by it: 100 / 0.14 =
             // 714.28 gives 714, 200 gives 1429 and 300 gives 2143. Together 4286 leaves the cash
             // account, while the deposits and the plan's total of 600 stay in USD.
             l.b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
             // The run is at midnight on 3 March, the very moment of the third slot, and that slot
             // is saved: a slot is due from its own time on.
             l.plan(kIncrementalPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 100, 100, QStringLiteral("USD"));
         },
         localMs(2024, 3, 3, 0, 0), 3,
         lines(
             {R"(account 现金 balance=95714 used=3 status=0)", R"(account 银行卡 balance=4286 used=3 status=0)",
              R"(account 美元户 balance=0 used=0 status=0)",
              R"(record#1 2024-03-01T00:00 type=2/-1 money=714 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-03T00:00)",
              R"(record#2 2024-03-02T00:00 type=2/-1 money=1429 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-03T00:00)",
              R"(record#3 2024-03-03T00:00 type=2/-1 money=2143 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-03T00:00)",
              R"(deposit 1 plan=1 2024-03-01T00:00 amount=100 现金>银行卡 record#1 remark=)",
              R"(deposit 2 plan=1 2024-03-02T00:00 amount=200 现金>银行卡 record#2 remark=)",
              R"(deposit 3 plan=1 2024-03-03T00:00 amount=300 现金>银行卡 record#3 remark=)",
              R"(plan 1 saved=600 status=0 auto=1 next=2024-03-04T00:00 extra={"curr":"USD"})"})},
        {"a CNY plan into a USD account carries the snapshot",
         [](AutoSaveLedger& l) {
             // Here the amount is multiplied: 10000 * 0.14 = 1400 for each transfer. The cash
             // account loses 20000 over two slots and the USD account gains 2800. The transfer's
             // money stays 10000 in the from-account's currency, and its extra text holds both
             // amounts.
             l.b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
             const qint64 id = l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 10000);
             // plan() always names the bank account for a CNY plan, so the USD account is put in
             // afterwards. The plan's own currency remains CNY.
             l.sql(QStringLiteral("UPDATE money_save_plan SET to_asset_id = ?1 WHERE id = ?2"), {l.usd, id});
         },
         localMs(2024, 3, 2, 23, 59), 2,
         lines(
             {R"(account 现金 balance=80000 used=2 status=0)", R"(account 银行卡 balance=0 used=0 status=0)",
              R"(account 美元户 balance=2800 used=2 status=0)",
              R"(record#1 2024-03-01T00:00 type=2/-1 money=10000 现金>美元户 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra={"curr":{"sc":"CNY","sm":"10000","ac":"USD","am":"1400","bc":"CNY","bm":"10000"}} created=2024-03-02T23:59)",
              R"(record#2 2024-03-02T00:00 type=2/-1 money=10000 现金>美元户 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra={"curr":{"sc":"CNY","sm":"10000","ac":"USD","am":"1400","bc":"CNY","bm":"10000"}} created=2024-03-02T23:59)",
              R"(deposit 1 plan=1 2024-03-01T00:00 amount=10000 现金>美元户 record#1 remark=)",
              R"(deposit 2 plan=1 2024-03-02T00:00 amount=10000 现金>美元户 record#2 remark=)",
              R"(plan 1 saved=20000 status=0 auto=1 next=2024-03-03T00:00 extra={"curr":"CNY"})"})},
        {"a hidden to-account: deposits without transfers",
         [](AutoSaveLedger& l) {
             l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 1000);
             // Hidden only after the plan was saved, so the plan still points at the account when
             // the run comes. Both slots are counted and the plan's total grows to 2000, but
             // balances and use counters stay put and the deposits name neither account.
             l.b.accountStatus(l.bank, 1);
         },
         localMs(2024, 3, 2, 12, 0), 2,
         lines({R"(account 现金 balance=100000 used=0 status=0)", R"(account 银行卡 balance=0 used=0 status=1)",
                R"(account 美元户 balance=0 used=0 status=0)",
                R"(deposit 1 plan=1 2024-03-01T00:00 amount=1000 ->- none remark=)",
                R"(deposit 2 plan=1 2024-03-02T00:00 amount=1000 ->- none remark=)",
                R"(plan 1 saved=2000 status=0 auto=1 next=2024-03-03T00:00 extra={"curr":"CNY"})"})},
        {"a loan from-account: deposits without transfers",
         [](AutoSaveLedger& l) {
             l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 1000);
             // Only the type changes; the status stays 0, so the type alone keeps the transfers
             // from being written. This covers the from side, where the case above covers the to
             // side.
             l.sql(QStringLiteral("UPDATE asset SET type = ?1 WHERE id = ?2"), {ledger::kLoanAccountType, l.cash});
         },
         localMs(2024, 3, 2, 12, 0), 2,
         lines({R"(account 现金 balance=100000 used=0 status=0)", R"(account 银行卡 balance=0 used=0 status=0)",
                R"(account 美元户 balance=0 used=0 status=0)",
                R"(deposit 1 plan=1 2024-03-01T00:00 amount=1000 ->- none remark=)",
                R"(deposit 2 plan=1 2024-03-02T00:00 amount=1000 ->- none remark=)",
                R"(plan 1 saved=2000 status=0 auto=1 next=2024-03-03T00:00 extra={"curr":"CNY"})"})},
        {"a to-account bound to another book: deposits without transfers",
         [](AutoSaveLedger& l) {
             const qint64 other = l.b.book(QStringLiteral("旅行账本"));
             l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 1000);
             // The plan belongs to book 1 and this row ties the bank account to the new book
             // alone. The account is otherwise ordinary, so the binding is the one thing that
             // stops the transfers.
             l.sql(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, ?2)"), {l.bank, other});
         },
         localMs(2024, 3, 2, 12, 0), 2,
         lines({R"(account 现金 balance=100000 used=0 status=0)", R"(account 银行卡 balance=0 used=0 status=0)",
                R"(account 美元户 balance=0 used=0 status=0)",
                R"(deposit 1 plan=1 2024-03-01T00:00 amount=1000 ->- none remark=)",
                R"(deposit 2 plan=1 2024-03-02T00:00 amount=1000 ->- none remark=)",
                R"(plan 1 saved=2000 status=0 auto=1 next=2024-03-03T00:00 extra={"curr":"CNY"})"})},
        {"the plan's book deleted: the current book takes the transfers",
         [](AutoSaveLedger& l) {
             const qint64 planBook = l.b.book(QStringLiteral("计划账本"));
             // The two added books get ids 2 and 3 after the existing book 1. The expected book=3
             // therefore tells a fallback to the current book from one to the first book or to the
             // deleted one.
             const qint64 current = l.b.book(QStringLiteral("当前账本"));
             const qint64 id = l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 1000);
             l.sql(QStringLiteral("UPDATE money_save_plan SET book_id = ?1 WHERE id = ?2"), {planBook, id});
             // Removes the row directly, so the plan keeps an id that no longer leads to a book.
             // The accounts are still usable, and the balances move as in an ordinary run.
             l.sql(QStringLiteral("DELETE FROM account_book WHERE id = ?1"), {planBook});
             l.b.makeCurrent(current);
         },
         localMs(2024, 3, 2, 12, 0), 2,
         lines(
             {R"(account 现金 balance=98000 used=2 status=0)", R"(account 银行卡 balance=2000 used=2 status=0)",
              R"(account 美元户 balance=0 used=0 status=0)",
              R"(record#1 2024-03-01T00:00 type=2/-1 money=1000 现金>银行卡 book=3 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-02T12:00)",
              R"(record#2 2024-03-02T00:00 type=2/-1 money=1000 现金>银行卡 book=3 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-02T12:00)",
              R"(deposit 1 plan=1 2024-03-01T00:00 amount=1000 现金>银行卡 record#1 remark=)",
              R"(deposit 2 plan=1 2024-03-02T00:00 amount=1000 现金>银行卡 record#2 remark=)",
              R"(plan 1 saved=2000 status=0 auto=1 next=2024-03-03T00:00 extra={"curr":"CNY"})"})},
        {"a missing rate stops the plan at its first slot",
         [](AutoSaveLedger& l) {
             // No USD rate is set up in this ledger, unlike the two currency cases above. Where an
             // account that cannot take part still gets its deposits, a refused quote writes
             // nothing at all: the total stays 0 and the next date stays on 1 March.
             l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 1000, 0, QStringLiteral("USD"));
         },
         localMs(2024, 3, 3, 12, 0), 0,
         lines({R"(account 现金 balance=100000 used=0 status=0)", R"(account 银行卡 balance=0 used=0 status=0)",
                R"(account 美元户 balance=0 used=0 status=0)",
                R"(plan 1 saved=0 status=0 auto=1 next=2024-03-01T00:00 extra={"curr":"USD"})"})},
        {"a balance leaving the 64-bit range stops the plan at that slot",
         [](AutoSaveLedger& l) {
             l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 1000);
             // Leaves room for 2500 below the largest 64-bit value, so two slots of 1000 fit and
             // end 500 short of it. The third would overflow: it leaves no deposit and takes
             // nothing from the cash account, and the next date stays on 3 March although the run
             // is on 5 March. The first two slots remain written.
             l.sql(QStringLiteral("UPDATE asset SET balance_minor = ?1 WHERE id = ?2"),
                   {std::numeric_limits<qint64>::max() - 2500, l.bank});
         },
         localMs(2024, 3, 5, 12, 0), 2,
         lines(
             {R"(account 现金 balance=98000 used=2 status=0)",
              R"(account 银行卡 balance=9223372036854775307 used=2 status=0)",
              R"(account 美元户 balance=0 used=0 status=0)",
              R"(record#1 2024-03-01T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-05T12:00)",
              R"(record#2 2024-03-02T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-05T12:00)",
              R"(deposit 1 plan=1 2024-03-01T00:00 amount=1000 现金>银行卡 record#1 remark=)",
              R"(deposit 2 plan=1 2024-03-02T00:00 amount=1000 现金>银行卡 record#2 remark=)",
              R"(plan 1 saved=2000 status=0 auto=1 next=2024-03-03T00:00 extra={"curr":"CNY"})"})},
        {"paused and resumed: the paused days stay unsaved",
         [](AutoSaveLedger& l) {
             const qint64 id = l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 1000);
             // Saves the slots of 1 and 2 March and leaves the clock at 2 March 10:00, which is
             // when the pause below takes effect.
             l.autoSave(localMs(2024, 3, 2, 10, 0));
             // autoPlan is not set in this draft, so saving it pauses the plan. The other fields
             // repeat what plan() used, so that only the automatic saving changes and the
             // transfers keep the remark of 计划1.
             SavingsPlanDraft d;
             d.name = QStringLiteral("计划1");
             d.planType = kFixedPlan;
             d.cycleType = 1;
             d.startDate = localMs(2024, 3, 1);
             d.endDate = localMs(2024, 3, 30);
             d.startMoneyMinor = 1000;
             d.fromAssetId = l.cash;
             d.toAssetId = l.bank;
             d.currency = QStringLiteral("CNY");
             l.run(SavingsService::savePlanCommand(d, id));
             // Moves the clock without running the saving, so that the plan is resumed on 6 March
             // with the slots of 3 to 5 March passed by.
             l.now = localMs(2024, 3, 6, 9, 0);
             d.autoPlan = true;
             // The run on 7 March saves the slots of 6 and 7 March. The one of 6 March lies at
             // midnight, before the resume at 09:00, and still counts: the day of resuming is
             // saved and the days before it are not.
             l.run(SavingsService::savePlanCommand(d, id));
         },
         localMs(2024, 3, 7, 1, 0), 2,
         lines(
             {R"(account 现金 balance=96000 used=4 status=0)", R"(account 银行卡 balance=4000 used=4 status=0)",
              R"(account 美元户 balance=0 used=0 status=0)",
              R"(record#1 2024-03-01T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-02T10:00)",
              R"(record#2 2024-03-02T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-02T10:00)",
              R"(record#3 2024-03-06T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-07T01:00)",
              R"(record#4 2024-03-07T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-07T01:00)",
              R"(deposit 1 plan=1 2024-03-01T00:00 amount=1000 现金>银行卡 record#1 remark=)",
              R"(deposit 2 plan=1 2024-03-02T00:00 amount=1000 现金>银行卡 record#2 remark=)",
              R"(deposit 3 plan=1 2024-03-06T00:00 amount=1000 现金>银行卡 record#3 remark=)",
              R"(deposit 4 plan=1 2024-03-07T00:00 amount=1000 现金>银行卡 record#4 remark=)",
              R"(plan 1 saved=4000 status=0 auto=1 next=2024-03-08T00:00 extra={"curr":"CNY"})"})},
        {"two plans over the same accounts: a checked-in day, a completed target",
         [](AutoSaveLedger& l) {
             // Has exactly three slots, so this run completes it: the total reaches 3000, the
             // status becomes 1, automatic saving goes off and the next date becomes -1.
             l.plan(kFixedPlan, localMs(2024, 3, 1), localMs(2024, 3, 3), 1000);
             // Its amounts are 500, 1000, 1500 and 2000 for 1 to 4 March. The ids of the deposits
             // show that the run writes this plan's rows before those of the first plan.
             const qint64 second = l.plan(kIncrementalPlan, localMs(2024, 3, 1), localMs(2024, 3, 30), 500, 500);
             // A manual deposit of 1 on the evening of 2 March takes that day's slot, so no 1000
             // is saved. The next slot is still 1500, as the amount follows the slot's place and
             // not the number of deposits: 500 + 1 + 1500 + 2000 = 4001. The clock has not moved,
             // so this transfer is created on 1 March.
             l.run(SavingsService::checkInCommand(second, localMs(2024, 3, 2, 20, 0), QStringLiteral("手动"), BigInt(1),
                                                  std::nullopt));
         },
         localMs(2024, 3, 4, 12, 0), 3 + 3,
         lines(
             {R"(account 现金 balance=92999 used=7 status=0)", R"(account 银行卡 balance=7001 used=7 status=0)",
              R"(account 美元户 balance=0 used=0 status=0)",
              R"(record#1 2024-03-01T00:00 type=2/-1 money=500 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划2 extra=null created=2024-03-04T12:00)",
              R"(record#2 2024-03-01T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-04T12:00)",
              R"(record#3 2024-03-02T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-04T12:00)",
              R"(record#4 2024-03-02T20:00 type=2/-1 money=1 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划2 extra=null created=2024-03-01T08:00)",
              R"(record#5 2024-03-03T00:00 type=2/-1 money=1000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划1 extra=null created=2024-03-04T12:00)",
              R"(record#6 2024-03-03T00:00 type=2/-1 money=1500 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划2 extra=null created=2024-03-04T12:00)",
              R"(record#7 2024-03-04T00:00 type=2/-1 money=2000 现金>银行卡 book=1 cat=-1 asset=-1 remark=存钱 - 计划2 extra=null created=2024-03-04T12:00)",
              R"(deposit 1 plan=2 2024-03-02T20:00 amount=1 现金>银行卡 record#4 remark=手动)",
              R"(deposit 2 plan=2 2024-03-01T00:00 amount=500 现金>银行卡 record#1 remark=)",
              R"(deposit 3 plan=2 2024-03-03T00:00 amount=1500 现金>银行卡 record#6 remark=)",
              R"(deposit 4 plan=2 2024-03-04T00:00 amount=2000 现金>银行卡 record#7 remark=)",
              R"(deposit 5 plan=1 2024-03-01T00:00 amount=1000 现金>银行卡 record#2 remark=)",
              R"(deposit 6 plan=1 2024-03-02T00:00 amount=1000 现金>银行卡 record#3 remark=)",
              R"(deposit 7 plan=1 2024-03-03T00:00 amount=1000 现金>银行卡 record#5 remark=)",
              R"(plan 1 saved=3000 status=1 auto=0 next=-1 extra={"curr":"CNY","autoBeforeArchive":true,"autoCursorBeforeArchive":1709420400000})",
              R"(plan 2 saved=4001 status=0 auto=1 next=2024-03-05T00:00 extra={"curr":"CNY"})"})},
    };
    // Each case gets a ledger file of its own, so ids start from 1 again, as the expected texts
    // assume. The trace adds the case's name to a failure.
    for (const AutoSaveRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        AutoSaveLedger ledger;
        c.setUp(ledger);
        // Does not stop the test on a wrong count, so the comparison of the rows still runs and
        // shows what was written instead.
        EXPECT_EQ(ledger.autoSave(c.runAt), c.savedCount);
        EXPECT_EQ(ledger.written().toStdString(), c.expected.toStdString());
    }
}

} // namespace
} // namespace zm::test
