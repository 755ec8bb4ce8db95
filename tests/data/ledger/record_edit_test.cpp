// The ledger's edit door: every area that edits stored records (the batch
// edit, the category transfer, a fixed deposit's remark, a loan record's
// amount, a record's images) is refused alike for a bad row and writes
// nothing (no record column, balance, journal row or tag link); the door
// itself refuses what no area asks first; and good edits leave every
// balance equal to one rebuilt from the records.
#include "data/attachment/bill_attachment_service.h"
#include "data/batch/batch_record_service.h"
#include "data/category_transfer/category_transfer_service.h"
#include "data/debt/debt_service.h"
#include "data/deposit/fixed_deposit_service.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_edit.h"
#include "data/savings/savings_service.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_text_limits.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

namespace zm::test {
namespace {

// The bad rows of the door.
enum class BadEdit { otherBookAccount, deletedCategory, lockedRecord, pastRange, invalidRemark };

// Each test gets a new ledger file with the same starting rows. Members are built in declaration
// order, so dir must stand before conn and conn before the builder b, and the rows come after them
// because their initialisers write through b and conn. Destruction runs the other way, so the
// connection goes before the directory that holds its file.
class RecordEditTest : public ::testing::Test {
public:
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    qint64 otherBook = b.book(QStringLiteral("副账本"));
    qint64 cash = b.account(QStringLiteral("现金"), 100000);
    qint64 bank = b.account(QStringLiteral("银行卡"), 0);
    // Bound to the other book only.
    qint64 elsewhere = [this] {
        const qint64 id = b.account(QStringLiteral("副账本现金"), 100000);
        conn->execute(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, ?2)"), {id, otherBook});
        return id;
    }();
    // An expense of more than 50 more overflows it.
    qint64 full = b.account(QStringLiteral("透支满额"), std::numeric_limits<qint64>::min() + 50);
    qint64 depositHost = b.account(QStringLiteral("定存"), 0);
    // Saving a loan of 5000 funded by cash also stores a ledger record. loanRecord finds that
    // record further down by this account id, so the loan has to be built first.
    qint64 loan = [this] {
        debt::DebtDraft d;
        d.name = QStringLiteral("小王");
        d.principal = Money::minor(5000);
        d.startDateMs = kBuilderNow;
        d.fundingAccountId = cash;
        return b.debt(d);
    }();
    // This must be the category the builder files lunch under: the good transfer moves this
    // category's records and then expects lunch in dinnerCategory.
    qint64 lunchCategory = b.firstCategory();
    qint64 dinnerCategory = b.category(ledger::kDefaultBookId, QStringLiteral("晚餐"));
    // Adding the category and then deleting its row gives an id that once was real but now names
    // nothing.
    qint64 goneCategory = [this] {
        const qint64 id = b.category(ledger::kDefaultBookId, QStringLiteral("已删除"));
        conn->execute(QStringLiteral("DELETE FROM record_category WHERE id = ?1"), {id});
        return id;
    }();
    QString tag = b.tag(QStringLiteral("出差"));
    // The good row that many cases edit: 1200 from cash, one hour (3600000 ms) before kBuilderNow.
    // Its remark shows that a patch leaves fields it does not name alone, and its tag link gives
    // an edit something to remove.
    QString lunch = b.expense(cash, 1200, kBuilderNow - 3600000, {.remark = QStringLiteral("午餐"), .tagIds = {tag}});
    // The check-in of 100 makes the savings service store a record that its plan locks. The plan
    // has this one check-in, so the first row of money_save_plan_record is the wanted one.
    QString savingsRecord = [this] {
        savings::SavingsPlanDraft d;
        d.name = QStringLiteral("自由");
        d.planType = 3;
        d.cycleType = -1;
        d.customPlanMoneyMinor = 100000;
        d.fromAssetId = cash;
        d.toAssetId = bank;
        const qint64 plan = run(savings::SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
        run(savings::SavingsService::checkInCommand(plan, kBuilderNow, QString(), BigInt(100), std::nullopt));
        return conn->select(QStringLiteral("SELECT record_id FROM money_save_plan_record"))
            .front()
            .textValue(u"record_id")
            .value_or(QString());
    }();
    // A deposit is addressed by its host account and its position there. depositHost is new and
    // takes this one deposit, so the position is the constant 0 and nothing is read back.
    qint64 depositIndex = [this] {
        deposit::FixedDepositDraft d;
        d.hostAssetId = depositHost;
        d.principal = Money::minor(10000);
        d.depositDate = kBuilderNow;
        d.remark = QStringLiteral("一年期");
        d.fromAssetId = cash;
        d.bookId = ledger::kDefaultBookId;
        run(deposit::FixedDepositService::createDepositCommand(d));
        return qint64(0);
    }();
    // The loan may stand on either side of a record, so both columns are matched against the same
    // bound id; ordering by time with a limit of one picks the earliest.
    QString loanRecord = conn->select(QStringLiteral("SELECT record_id FROM record WHERE to_asset_id = ?1 OR "
                                                     "from_asset_id = ?1 ORDER BY record_time LIMIT 1"),
                                      {loan})
                             .front()
                             .textValue(u"record_id")
                             .value_or(QString());
    int seq = 0;

    // Commands run at the fixed time kBuilderNow, so results do not hang on the clock. The
    // returned text is the command's result, such as the id of a saved plan.
    QString run(const Command& command)
    {
        return runCommandIn(*conn, kBuilderNow, QStringLiteral("edit-%1").arg(++seq), command);
    }
    qint64 count(const char* table)
    {
        // A table name cannot be bound as an SQL parameter, so it is put into the text; callers
        // pass literals. A null count becomes -1, which no real count can equal.
        return conn->select(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)))
            .front()
            .intValue(u"n")
            .value_or(-1);
    }
    // Everything an edit may touch, as one text: the records' columns, the
    // balances, the journal and the tag links.
    QString state()
    {
        QString out;
        // Joining text with a null gives null in SQLite, and group_concat skips nulls, so without
        // IFNULL a record that has no images or extra info would vanish from the text. The sorted
        // subqueries keep records and tag links in a steady order between two calls. The journal
        // is compared by its row count alone.
        for (const char* sql :
             {"SELECT group_concat(record_id || type || money_minor || remark || record_time || record_cat_id || "
              "asset_id || from_asset_id || to_asset_id || account_book_id || IFNULL(images, '') || "
              "IFNULL(extra_info, ''), ';') AS t FROM (SELECT * FROM record ORDER BY record_id)",
              "SELECT group_concat(id || ':' || balance_minor || ':' || used_times, ';') AS t FROM asset",
              "SELECT COUNT(*) || '' AS t FROM zm_write_command",
              "SELECT group_concat(tag_id || record_id, ';') AS t FROM (SELECT * FROM tag_record ORDER BY 1, 2)"})
            out += conn->select(QString::fromLatin1(sql)).front().textValue(u"t").value_or(QString()) + u'|';
        return out;
    }
    // Per ordinary account: its cached balance less the effects of every
    // stored record (its opening), which no edit may change.
    std::map<qint64, BigInt> openings()
    {
        std::vector<ledger::LedgerEntry> facts;
        for (const db::LedgerRecord& r : conn->selectRows(db::RecordsTable(), QString()))
            facts.push_back(ledger::factsOf(r));
        // Going from no records to all stored ones gives each account's total effect. Example: an
        // expense of 800 on an account opened at 0 leaves the balance at -800 and the net at -800,
        // so the opening comes out as 0 again.
        const ledger::NetEffects net = ledger::netEffects({}, facts);
        std::map<qint64, BigInt> out;
        for (const db::Asset& a : conn->selectRows(db::AssetsTable(), QString())) {
            // Loan accounts are left out here, so an edit that changes a loan must have its
            // balance checked by the case itself, as the debt edit does.
            if (a.type != ledger::kLoanAccountType)
                out[a.id] = a.balanceMinor - net.value(a.id);
        }
        return out;
    }
    // Reads the record anew at each call, so a check made after an edit sees what was stored and
    // not an earlier copy.
    db::LedgerRecord stored(const QString& id) { return ledger::liveRecord(*conn, id); }
};

// Crosses each bad row with each updater. A refusal must carry the validation code and the area's
// own message, and must leave state() as it was.
TEST_F(RecordEditTest, EveryUpdaterRefusesABadRowAndWritesNothing)
{
    // Ten times the largest 64-bit value can be held by BigInt but by no 64-bit column.
    const BigInt past64Bits = BigInt(std::numeric_limits<qint64>::max()) * 10;
    // 0xD83D is the first half of a surrogate pair; with no second half after it the text is not
    // valid UTF-16.
    const QString halfCharacter = QStringLiteral("午餐") + QChar(0xD83D);
    // Each updater's command for a bad row; none where it takes no such input.
    using Updater = std::function<std::optional<Command>(BadEdit)>;
    const std::vector<std::pair<std::string, Updater>> updaters = {
        {"batch edit",
         [&](BadEdit row) -> std::optional<Command> {
             // The patch starts empty and each case sets one field, so a refusal can have just one
             // cause.
             batch::BatchEditPatch patch;
             QStringList ids{lunch};
             switch (row) {
             case BadEdit::otherBookAccount: patch.assetId = elsewhere; break;
             case BadEdit::deletedCategory: patch.categoryId = goneCategory; break;
             case BadEdit::lockedRecord:
                 // The lock belongs to the savings record, so the ids are swapped. The patch still
                 // needs some change, and excluding the budget is one that brings in no account or
                 // category to be refused for.
                 ids = {savingsRecord};
                 patch.excludeBudget = true;
                 break;
             // Moving lunch to this account would take 1200 from a balance only 50 above the
             // 64-bit minimum, ending 1150 below it.
             case BadEdit::pastRange: patch.assetId = full; break;
             case BadEdit::invalidRemark: return std::nullopt;
             }
             return batch::BatchRecordService::batchEditCommand(ids, patch);
         }},
        {"category transfer",
         [&](BadEdit row) -> std::optional<Command> {
             if (row != BadEdit::deletedCategory)
                 return std::nullopt;
             return category_transfer::CategoryTransferService::migrateCategoryBillsCommand(lunchCategory, goneCategory,
                                                                                            false, false);
         }},
        {"deposit remark",
         [&](BadEdit row) -> std::optional<Command> {
             if (row != BadEdit::invalidRemark)
                 return std::nullopt;
             return deposit::FixedDepositService::updateDepositRemarkCommand(depositHost, depositIndex, halfCharacter);
         }},
        {"debt edit",
         [&](BadEdit row) -> std::optional<Command> {
             // The edit starts with the values the loan was made with, 5000 from cash, and each
             // case then spoils one of them or the remark.
             debt::DebtRecordEdit e;
             e.recordId = loanRecord;
             e.amount = Money::minor(5000);
             e.fundingAccountId = cash;
             switch (row) {
             case BadEdit::otherBookAccount: e.fundingAccountId = elsewhere; break;
             case BadEdit::pastRange: e.amount = Money::minor(past64Bits); break;
             case BadEdit::invalidRemark: e.remark = halfCharacter; break;
             // A debt edit takes no category, and the table expects no locked-record case from it,
             // so both give no command.
             default: return std::nullopt;
             }
             return debt::DebtService::updateDebtRecordCommand(e);
         }},
        {"record images",
         [&](BadEdit row) -> std::optional<Command> {
             // Images are guarded by no lock: a locked record takes them.
             if (row != BadEdit::lockedRecord)
                 return std::nullopt;
             return attachment::BillAttachmentService::setRecordImagesCommand(savingsRecord,
                                                                              {QStringLiteral("bill_1.jpg")});
         }},
    };
    // The batch edit must answer with the lock text of its own action, so the expected message is
    // asked for with batchEdit; the door test below asks for save instead.
    const QString savingsLock = *ledger::lockMessage(ledger::RecordLock::savingsPlan, ledger::RecordAction::batchEdit);
    // Empty: the edit is taken.
    const struct {
        BadEdit row;
        const char* name;
        // Keyed by updater name. A name that is absent means the updater takes no such input, an
        // empty text means it accepts the row, and other text is the exact refusal. The names must
        // match those in updaters, or the lookup finds nothing.
        std::map<std::string, QString> messages;
    } table[] = {
        {BadEdit::otherBookAccount,
         "an account of another book",
         {{"batch edit", QStringLiteral("目标账户未绑定到目标账本")},
          {"debt edit", QStringLiteral("所选资金账户未绑定到当前账本")}}},
        {BadEdit::deletedCategory,
         "a deleted category",
         {{"batch edit", QStringLiteral("目标分类不存在")}, {"category transfer", QStringLiteral("目标分类不存在")}}},
        {BadEdit::lockedRecord, "a locked record", {{"batch edit", savingsLock}, {"record images", QString()}}},
        {BadEdit::pastRange,
         "an amount past the range",
         {{"batch edit", ledger::kBalanceOutOfRangeMessage},
          {"debt edit", QStringLiteral("金额不能超过 88888888888.00")}}},
        {BadEdit::invalidRemark,
         "an invalid remark",
         {{"deposit remark", ledger::kRemarkInvalidCharactersMessage},
          {"debt edit", ledger::kRemarkInvalidCharactersMessage}}},
    };
    for (const auto& entry : table) {
        for (const auto& [name, updater] : updaters) {
            SCOPED_TRACE(std::string(entry.name) + " / " + name);
            const std::optional<Command> command = updater(entry.row);
            const auto expected = entry.messages.find(name);
            // Checks both directions: a command without an expected message fails the test, and so
            // does a message whose updater gives no command. A new updater or row therefore cannot
            // be passed over silently.
            ASSERT_EQ(command.has_value(), expected != entry.messages.end());
            if (!command)
                continue;
            if (expected->second.isEmpty()) {
                // This command really writes, here the images of the savings record, so the cases
                // that follow run on a changed database.
                EXPECT_NO_THROW(run(*command));
                continue;
            }
            // Taken anew before each refused command, because an accepted edit earlier in the loop
            // may have changed the state.
            const QString before = state();
            // The command was built outside failureOf, so the refusal has to come while it runs;
            // an exception from building it would not be counted as the expected failure.
            const Failure f = failureOf([&] { run(*command); });
            EXPECT_EQ(f.code(), FailureCode::validation);
            EXPECT_EQ(f.message().toStdString(), expected->second.toStdString());
            EXPECT_EQ(state(), before);
        }
    }
}

// Calls editRecords directly, with no service in front, so each refusal here is the door's own.
// The wording can differ from an area's: a deleted category gives a shorter text here than in the
// batch edit.
TEST_F(RecordEditTest, TheDoorRefusesWhatNoAreaAsksFirst)
{
    const struct {
        const char* name;
        // A function and not a ready value, so the record is read from the database when its case
        // runs.
        std::function<ledger::EditedRecord()> edit;
        QString message;
    } cases[] = {
        {"an account of another book",
         [&] {
             return ledger::EditedRecord{stored(lunch), ledger::RecordEdit{.assetId = elsewhere}, std::nullopt};
         },
         QStringLiteral("所选账户未绑定到当前账本")},
        {"a missing account",
         [&] {
             return ledger::EditedRecord{stored(lunch), ledger::RecordEdit{.assetId = 99999}, std::nullopt};
         },
         ledger::kAccountMissingMessage},
        {"a deleted category",
         [&] {
             return ledger::EditedRecord{stored(lunch), ledger::RecordEdit{.categoryId = goneCategory}, std::nullopt};
         },
         QStringLiteral("分类不存在")},
        {"a missing book",
         [&] {
             return ledger::EditedRecord{stored(lunch), ledger::RecordEdit{.bookId = 4242}, std::nullopt};
         },
         QStringLiteral("账本不存在")},
        {"a locked record",
         [&] {
             // One millisecond before kBuilderNow is a harmless change in itself, which leaves the
             // lock as the reason to refuse. The action handed over is save, and the expected text
             // is the lock message for that same action.
             return ledger::EditedRecord{stored(savingsRecord), ledger::RecordEdit{.recordTime = kBuilderNow - 1},
                                         ledger::RecordAction::save};
         },
         *ledger::lockMessage(ledger::RecordLock::savingsPlan, ledger::RecordAction::save)},
        {"an amount past 64 bits",
         [&] {
             // The largest 64-bit value plus one is the first amount that no longer fits; the sum
             // is done in BigInt, since in qint64 it would overflow.
             return ledger::EditedRecord{
                 stored(lunch), ledger::RecordEdit{.moneyMinor = BigInt(std::numeric_limits<qint64>::max()) + 1},
                 std::nullopt};
         },
         ledger::kBalanceOutOfRangeMessage},
        {"a balance past 64 bits",
         [&] {
             // The amount itself fits here, but the new account's balance would not: the minimum
             // plus 50, less 1200.
             return ledger::EditedRecord{stored(lunch), ledger::RecordEdit{.assetId = full}, std::nullopt};
         },
         ledger::kBalanceOutOfRangeMessage},
        {"a remark past the limit",
         [&] {
             ledger::RecordEdit e;
             // One character over the limit, the shortest remark that must be refused for its
             // length.
             e.remark = QString(ledger::kRecordRemarkLimit + 1, u'x');
             return ledger::EditedRecord{stored(lunch), e, std::nullopt};
         },
         ledger::kRemarkTooLongMessage},
        {"a remark with half a character",
         [&] {
             ledger::RecordEdit e;
             // The second half of a surrogate pair standing alone, where the updater test uses a
             // lone first half.
             e.remark = QString(QChar(0xDC00));
             return ledger::EditedRecord{stored(lunch), e, std::nullopt};
         },
         ledger::kRemarkInvalidCharactersMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = state();
        // A good edit of another record in the same call is not written either.
        const std::vector<ledger::EditedRecord> edits{
            ledger::EditedRecord{stored(loanRecord), ledger::RecordEdit{.tagIds = QStringList{tag}}, std::nullopt},
            c.edit()};
        // The good edit stands first, so writing the edits one by one would have added the loan
        // record's tag link before the bad one was reached. The state is compared once the
        // transaction has ended, so the check covers the door and the rollback together.
        const Failure f = failureOf([&] { conn->transaction([&] { ledger::editRecords(*conn, edits); }); });
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message().toStdString(), c.message.toStdString());
        EXPECT_EQ(state(), before);
    }
}

// The edits run in order on one database and build on each other: the last one changes a lunch
// record that already sits on the bank card in the dinner category. Reordering them changes the
// balances each starts from.
TEST_F(RecordEditTest, GoodEditsKeepEveryBalanceEqualToTheRecords)
{
    // Taken before otherExpense is added, which is sound because a new record moves the balance
    // and the net effect by the same 800 and leaves the opening alone.
    const std::map<qint64, BigInt> before = openings();
    const auto otherExpense = b.expense(bank, 800, kBuilderNow - 7200000);
    // An account of any book, a category of the record's book, and a tag list.
    const struct {
        const char* name;
        std::function<void()> edit;
        std::function<void()> check;
    } edits[] = {
        {"batch edit: two records move to the bank card, a day earlier",
         [&] {
             batch::BatchEditPatch patch;
             patch.assetId = bank;
             patch.date = QDateTime::fromMSecsSinceEpoch(kBuilderNow).date().addDays(-1);
             // Lunch leaves cash, which regains 1200, and the bank card goes down by 1200.
             // otherExpense is already on the bank card, so for that record only the date changes.
             run(batch::BatchRecordService::batchEditCommand({lunch, otherExpense}, patch));
         },
         [&] {
             EXPECT_EQ(stored(lunch).assetId, bank);
             EXPECT_EQ(stored(lunch).remark, QStringLiteral("午餐"));
         }},
        {"category transfer of the lunch category",
         [&] {
             run(category_transfer::CategoryTransferService::migrateCategoryBillsCommand(lunchCategory, dinnerCategory,
                                                                                         false, false));
         },
         [&] { EXPECT_EQ(stored(lunch).recordCatId, dinnerCategory); }},
        {"deposit remark",
         [&] {
             run(deposit::FixedDepositService::updateDepositRemarkCommand(depositHost, depositIndex,
                                                                          QStringLiteral("两年期")));
         },
         [&] {
             // The deposit's remark is also kept on a ledger record, and exactly one record may
             // take the new text.
             EXPECT_EQ(conn->select(QStringLiteral("SELECT COUNT(*) AS n FROM record WHERE remark = '两年期'"))
                           .front()
                           .intValue(u"n"),
                       1);
         }},
        {"debt edit of the loan's amount and funding account",
         [&] {
             debt::DebtRecordEdit e;
             e.recordId = loanRecord;
             // Amount and account change together: the old effect of 5000 has to leave cash and
             // the new one of 7000 has to land on the bank card. Reversing cash by 7000 would
             // shift its opening by 2000.
             e.amount = Money::minor(7000);
             e.fundingAccountId = bank;
             e.remark = QStringLiteral("改为银行卡");
             run(debt::DebtService::updateDebtRecordCommand(e));
         },
         [&] {
             EXPECT_EQ(stored(loanRecord).moneyMinor, 7000);
             EXPECT_EQ(stored(loanRecord).remark, QStringLiteral("改为银行卡"));
             // openings() skips loan accounts, so the loan's balance is compared here with the new
             // amount.
             EXPECT_EQ(ledger::requireAsset(*conn, loan).balanceMinor, BigInt(7000));
         }},
        {"record images",
         [&] { run(attachment::BillAttachmentService::setRecordImagesCommand(lunch, {QStringLiteral("a.jpg")})); },
         [&] { EXPECT_TRUE(stored(lunch).images.has_value()); }},
        {"door: tags, flags and the amount of one record",
         [&] {
             ledger::RecordEdit e;
             e.moneyMinor = BigInt(2500);
             e.excludeBudget = true;
             // An empty list takes all tags away, while a tag list left unset, as in the edits
             // above, asks for no change to them.
             e.tagIds = QStringList{};
             const ledger::EditedRecord edit{stored(lunch), e, ledger::RecordAction::save};
             conn->transaction([&] { ledger::editRecords(*conn, std::span(&edit, 1)); });
         },
         [&] {
             EXPECT_EQ(stored(lunch).moneyMinor, 2500);
             EXPECT_TRUE(stored(lunch).excludeBudget);
             // Lunch held the only tag link of this test, so the whole table must now be empty.
             EXPECT_EQ(count("tag_record"), 0);
         }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        e.edit();
        e.check();
        // Compared after each edit and not once at the end, so a drift is reported under the name
        // of the edit that caused it.
        EXPECT_EQ(openings(), before);
    }
}

} // namespace
} // namespace zm::test
