// Batch edit and batch delete of records: balances, usage, categories copied
// across books, dependents, tags, refusals, the journal and the awaited form.
#include "data/db/database.h"
#include "data/db/tables/record_category_table.h"
#include "data/ledger/ledger_fixture.h"
#include "data/ledger/ledger_records.h"
#include "data/batch/batch_record_service.h"
#include "support/local_time.h"

#include <QDateTime>
#include <QTimeZone>

namespace zm::test {
using namespace zm::batch;
namespace {

// Sends batch commands through the journalled runner and decodes the JSON map it returns. First
// runs and replays therefore pass through the same fromJson step, and their results can be
// compared directly.
class BatchRecordServiceTest : public LedgerFixture {
protected:
    // Without a commandId the call gets a fresh edit-N and counts as a new submission. Replay
    // tests must pass the id themselves.
    BatchEditResult edit(const QStringList& ids, const BatchEditPatch& patch, const QString& commandId = QString())
    {
        const QString id = commandId.isEmpty() ? QStringLiteral("edit-%1").arg(++commandSeq) : commandId;
        return BatchEditResult::fromJson(
            mapResultOf(runCommandIn(conn, kNow, id, BatchRecordService::batchEditCommand(ids, patch))));
    }
    // Draws on the same commandSeq as edit, so the numbers may have gaps within one prefix but the
    // generated ids do not collide.
    BatchDeleteResult erase(const QStringList& ids, const QString& commandId = QString())
    {
        const QString id = commandId.isEmpty() ? QStringLiteral("del-%1").arg(++commandSeq) : commandId;
        return BatchDeleteResult::fromJson(
            mapResultOf(runCommandIn(conn, kNow, id, BatchRecordService::batchDeleteCommand(ids))));
    }
    // A parent of -1 makes a top-level category. The icon is built from the name, which lets a
    // test recognise a copy in another book by its icon as well.
    qint64 category(const QString& name, qint64 type, qint64 book, qint64 parent = -1, qint64 sort = 0)
    {
        return conn.insert(db::RecordCategoriesTable(),
                           db::RecordCategoriesCompanion{.name = name,
                                                         .icon = QStringLiteral("icon-") + name,
                                                         .type = type,
                                                         .sort = sort,
                                                         .parentCatId = parent,
                                                         .accountBookId = book});
    }
    // Ascending id stands for the order of creation, so tests can address freshly copied
    // categories by index.
    std::vector<db::RecordCategory> categoriesOf(qint64 book)
    {
        return conn.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = ?1 ORDER BY id"),
                               {book});
    }
    // Counts the journalled commands, which shows whether a call was recorded as new work or
    // answered as a replay.
    int journalRows() { return count(QStringLiteral("zm_write_command")); }
};

TEST_F(BatchRecordServiceTest, MovingTenExpensesToAnotherAccountMovesTheirBalanceAndCountsOneUse)
{
    const qint64 x = addAccount(QStringLiteral("X"), 100000);
    const qint64 y = addAccount(QStringLiteral("Y"), 100000);
    QStringList ids;
    for (int i = 0; i < 10; ++i)
        ids << save(expense(5000, x));
    // Ten expenses of 5000 take 50000 from the opening 100000. The edit must give that whole sum
    // back to X and charge it to Y.
    ASSERT_EQ(balance(x), 50000);
    const qint64 usedBefore = usedTimes(y);

    BatchEditPatch patch;
    patch.assetId = y;
    const BatchEditResult result = edit(ids, patch, QStringLiteral("move"));
    EXPECT_EQ(result, (BatchEditResult{10, 0, 0}));
    EXPECT_EQ(balance(x), 100000);
    EXPECT_EQ(balance(y), 50000);
    // The batch counts as one use of Y, not one per record: the counter rises by 1 although ten
    // records moved.
    EXPECT_EQ(usedTimes(y), usedBefore + 1);
    for (const QString& id : ids)
        EXPECT_EQ(record(id)->assetId, y);
    // Compares the balances kept on the accounts with those worked out afresh, which would expose
    // a record moved without its balance or the reverse.
    EXPECT_EQ(recomputedBalances(), storedBalances());

    // A replay returns the same counts and writes nothing; another patch
    // under the same id is refused.
    const int journal = journalRows();
    EXPECT_EQ(edit(ids, patch, QStringLiteral("move")), result);
    EXPECT_EQ(balance(y), 50000);
    EXPECT_EQ(usedTimes(y), usedBefore + 1);
    EXPECT_EQ(journalRows(), journal);
    BatchEditPatch other;
    other.assetId = x;
    EXPECT_FAILURE(edit(ids, other, QStringLiteral("move")), conflict, "同一提交标识的内容发生变化");

    // Choosing the account a record already has counts no use.
    edit(ids, patch);
    // The edit just above had no explicit id, so it ran as a new command. The count stays because
    // the account did not change, not because a replay was answered.
    EXPECT_EQ(usedTimes(y), usedBefore + 1);
}

TEST_F(BatchRecordServiceTest, IdsAreTrimmedAndDeduplicatedBeforeThePayload)
{
    // Trimming comes before the comparison, so " a" and "a" become one entry, and the empty and
    // blank strings drop out.
    EXPECT_EQ(BatchRecordService::dedupeRecordIds(
                  {QStringLiteral(" a"), QStringLiteral("a"), QString(), QStringLiteral("  "), QStringLiteral("b")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    BatchEditPatch patch;
    patch.addTagIds = {QStringLiteral(" t2"), QStringLiteral("t1"), QStringLiteral(" ")};
    // A year below 1000 shows that the payload pads it to four digits, giving 0987-03-04.
    patch.date = QDate(987, 3, 4);
    const Json payload =
        BatchRecordService::batchEditPayload({QStringLiteral("a"), QStringLiteral("b")}, patch.normalized());
    // The text is pinned exactly because a repeated command id is judged by its payload. Unset
    // fields appear as null instead of being left out, autoCat is true by default, and the tags "
    // t2", "t1" and " " come out as t1, t2. A change in key order or form would make an old
    // submission look like different content.
    EXPECT_EQ(commandPayloadText(payload),
              QStringLiteral(R"(["batch-edit-records-v1",["a","b"],{"cat":null,"asset":null,"book":null,)"
                             R"("date":"0987-03-04","addTags":["t1","t2"],"rmTags":[],"exBudget":null,)"
                             R"("exExIn":null,"autoCat":true}])"));

    const qint64 x = addAccount(QStringLiteral("X"), 0);
    const QString a = save(expense(100, x));
    BatchEditPatch flags;
    flags.excludeBudget = true;
    // Three entries name one record or nothing, so the count is 1. It counts distinct records, not
    // entries in the selection.
    EXPECT_EQ(edit({QStringLiteral(" ") + a, a, QString()}, flags).updatedRecordCount, 1);
    EXPECT_TRUE(record(a)->excludeBudget);
}

TEST_F(BatchRecordServiceTest, EmptySelectionsAndPatchesAreRefused)
{
    const qint64 x = addAccount(QStringLiteral("X"), 0);
    const QString a = save(expense(100, x));
    // A default patch carries autoCat as true, but that flag alone does not count as a change.
    BatchEditPatch onlyAutoCat;
    EXPECT_FALSE(onlyAutoCat.hasChanges());
    BatchEditPatch blankTags;
    blankTags.addTagIds = {QStringLiteral("  ")};
    EXPECT_FALSE(blankTags.hasChanges());
    EXPECT_FAILURE(edit({a}, onlyAutoCat), validation, "请至少选择一项要修改的内容");
    EXPECT_FAILURE(edit({a}, blankTags), validation, "请至少选择一项要修改的内容");
    BatchEditPatch patch;
    patch.excludeExIn = true;
    // The patch is valid here, so the refusal comes from the selection, which is empty once its
    // blank ids are dropped.
    EXPECT_FAILURE(edit({QStringLiteral(" "), QString()}, patch), validation, "请至少选择一笔账单");
    EXPECT_FAILURE(erase({}), validation, "请至少选择一笔账单");
    // One missing id refuses the whole batch. The checks below show that the existing record was
    // neither flagged nor deleted.
    EXPECT_FAILURE(edit({a, QStringLiteral("gone")}, patch), conflict, "部分选中账单不存在或已被删除");
    EXPECT_FAILURE(erase({a, QStringLiteral("gone")}), conflict, "部分选中账单不存在或已被删除");
    EXPECT_FALSE(record(a)->excludeExIn);
    EXPECT_TRUE(record(a).has_value());
    EXPECT_EQ(journalRows(), 1); // only the save
}

TEST_F(BatchRecordServiceTest, TargetsAndRecordsThatMayNotBeChangedAreRefusedWithoutWriting)
{
    const qint64 x = addAccount(QStringLiteral("X"), 0);
    // The fifth argument is the status, 1 for hidden and 2 for settled; the fourth, used for the
    // loan account, is the kind of account.
    const qint64 hidden = addAccount(QStringLiteral("隐藏"), 0, std::nullopt, 0, 1);
    const qint64 settled = addAccount(QStringLiteral("结清"), 0, std::nullopt, 0, 2);
    const qint64 loan = addAccount(QStringLiteral("借贷"), 0, std::nullopt, 4);
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    const qint64 otherBook = addBook();
    const qint64 bound = addAccount(QStringLiteral("副账本账户"), 0);
    // Binding this account to the second book alone makes it unusable for records of book 1, which
    // is where the test's records live.
    bindAccountToBook(bound, otherBook);
    const QString a = save(expense(100, x));
    const qint64 z = addAccount(QStringLiteral("Z"), 0);
    const QString b = save(transfer(100, x, z));
    addTag(QStringLiteral("group"), true);

    // One row per refusal. The message is compared as well as the code, since most rules share the
    // validation code and only the text tells which of them answered.
    struct Case {
        const char* what;
        BatchEditPatch patch;
        QStringList ids;
        FailureCode code;
        const char* message;
    };
    auto withAsset = [](qint64 id) {
        BatchEditPatch p;
        p.assetId = id;
        return p;
    };
    auto withCategory = [](qint64 id) {
        BatchEditPatch p;
        p.categoryId = id;
        return p;
    };
    BatchEditPatch noBook;
    noBook.bookId = 99;
    BatchEditPatch groupTag;
    groupTag.addTagIds = {QStringLiteral("group")};
    BatchEditPatch missingTag;
    missingTag.addTagIds = {QStringLiteral("nope")};
    // An expense category matches the direction of record a, so the book is the only thing wrong
    // with it.
    BatchEditPatch otherBookCategory = withCategory(category(QStringLiteral("外"), 0, otherBook));
    // In the transfer account row, a already sits on x and would pass; the transfer b causes the
    // refusal, and one such record is enough to stop the batch.
    const std::vector<Case> cases{
        {"missing account", withAsset(999), {a}, FailureCode::validation, "目标账户不存在"},
        {"loan account", withAsset(loan), {a}, FailureCode::validation, "不能选择借贷账户作为普通资金账户"},
        {"settled", withAsset(settled), {a}, FailureCode::validation, "目标账户已结清，请更换账户"},
        {"hidden", withAsset(hidden), {a}, FailureCode::validation, "目标账户已隐藏，请更换账户"},
        {"transfer account", withAsset(x), {a, b}, FailureCode::validation, "转账、借贷或特殊记录不支持批量修改账户"},
        {"unbound", withAsset(bound), {a}, FailureCode::validation, "目标账户未绑定到目标账本"},
        {"currency",
         withAsset(usd),
         {a},
         FailureCode::validation,
         "目标账户币种（USD）与账单原入账币种（CNY）不一致，无法批量修改账户"},
        {"missing book", noBook, {a}, FailureCode::validation, "目标账本不存在"},
        {"missing category", withCategory(999), {a}, FailureCode::validation, "目标分类不存在"},
        {"transfer category",
         withCategory(expenseCat),
         {b},
         FailureCode::validation,
         "转账、借贷、手续费或平账记录不支持修改分类"},
        {"income category",
         withCategory(incomeCat),
         {a},
         FailureCode::validation,
         "所选账单收支方向与目标分类类型不匹配"},
        {"other book category", otherBookCategory, {a}, FailureCode::validation, "目标分类不属于账单所在的目标账本"},
        {"tag group", groupTag, {a}, FailureCode::validation, "不能直接绑定标签组，请选择具体标签"},
        {"missing tag", missingTag, {a}, FailureCode::validation, "部分待添加的标签不存在"},
    };
    const int journal = journalRows();
    for (const Case& c : cases) {
        // The edit runs inside failureOf so that the failure can be inspected as a value, and
        // c.what then names the row if a check does not hold.
        const Failure f = failureOf([&] { edit(c.ids, c.patch); });
        EXPECT_EQ(f.code(), c.code) << c.what;
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.what;
    }
    // Refused commands leave no journal row, so the count is the same after the whole table has
    // run.
    EXPECT_EQ(journalRows(), journal);
    EXPECT_EQ(record(a)->assetId, x);

    // A refund child may not be edited on its own.
    insertRecord(QStringLiteral("child"), ledger::recordTypeCode(ledger::RecordType::expense), -10, x,
                 QStringLiteral(R"({"lrefundi":{"rfobid":"%1"}})").arg(a));
    BatchEditPatch flags;
    flags.excludeBudget = true;
    // Record a could take this flag on its own. With the refund child in the selection the batch
    // fails as a whole, so a stays unflagged.
    const Failure f = failureOf([&] { edit({a, QStringLiteral("child")}, flags); });
    EXPECT_EQ(f.code(), FailureCode::validation);
    EXPECT_FALSE(record(a)->excludeBudget);
}

TEST_F(BatchRecordServiceTest, MovingToAnotherBookCopiesTheCategoryPathOnce)
{
    const qint64 x = addAccount(QStringLiteral("X"), 0);
    const qint64 bookB = addBook();
    const qint64 food = category(QStringLiteral("伙食"), 0, 1);
    const qint64 breakfast = category(QStringLiteral("早餐"), 0, 1, food);
    // The spaces in this name are deliberate: the copy is stored trimmed, and on the way back the
    // original must still be matched.
    const qint64 lunch = category(QStringLiteral(" 午餐 "), 0, 1, food);
    category(QStringLiteral("旧"), 0, bookB, -1, 7); // the next top-level sort in B is 8
    ledger::RecordDraft d = expense(100, x);
    d.categoryId = breakfast;
    const QString r1 = save(d);
    // r1 and r2 share a category, so the move must reuse the copy made for the first of them
    // instead of creating a second one.
    const QString r2 = save(d);
    d.categoryId = lunch;
    const QString r3 = save(d);
    const QString noCategory = save(expense(100, x));
    // The two odd cases are -1 for no category and 9999 for a category row that does not exist.
    // The move leaves both records with -1 instead of failing.
    conn.execute(QStringLiteral("UPDATE record SET record_cat_id = -1 WHERE record_id = ?1"), {noCategory});
    const QString goneCategory = save(expense(100, x));
    conn.execute(QStringLiteral("UPDATE record SET record_cat_id = 9999 WHERE record_id = ?1"), {goneCategory});

    BatchEditPatch patch;
    patch.bookId = bookB;
    const BatchEditResult result = edit({r1, r2, r3, noCategory, goneCategory}, patch);
    // Three copies serve five records. The parent is copied although no record uses it directly,
    // because both children need it in the target book.
    EXPECT_EQ(result.createdTargetCategoryCount, 3); // 伙食, 早餐, 午餐
    const auto inB = categoriesOf(bookB);
    ASSERT_EQ(inB.size(), 4u);
    // Index 0 is the category that book B had before the move. The copies follow, parent first,
    // since a child needs the id of its copied parent.
    const db::RecordCategory& foodB = inB[1];
    EXPECT_EQ(foodB.name, QStringLiteral("伙食"));
    EXPECT_EQ(foodB.parentCatId, -1);
    EXPECT_EQ(foodB.sort, 8);
    EXPECT_EQ(foodB.icon, QStringLiteral("icon-伙食"));
    EXPECT_EQ(inB[2].name, QStringLiteral("早餐"));
    EXPECT_EQ(inB[2].parentCatId, foodB.id);
    // Sort values count separately under each parent. The copied parent starts without children,
    // so its first child gets 0 and the next 1, whatever the top level holds.
    EXPECT_EQ(inB[2].sort, 0);
    EXPECT_EQ(inB[3].name, QStringLiteral("午餐"));
    EXPECT_EQ(inB[3].sort, 1);
    EXPECT_EQ(record(r1)->recordCatId, inB[2].id);
    EXPECT_EQ(record(r2)->recordCatId, inB[2].id);
    EXPECT_EQ(record(r3)->recordCatId, inB[3].id);
    EXPECT_EQ(record(r1)->accountBookId, bookB);
    EXPECT_EQ(record(noCategory)->recordCatId, -1);
    EXPECT_EQ(record(goneCategory)->recordCatId, -1);

    // Back to book 1, where the names match the originals (spaces aside).
    BatchEditPatch back;
    back.bookId = 1;
    EXPECT_EQ(edit({r1, r3}, back).createdTargetCategoryCount, 0);
    // The records return to the original category ids. Matching by path and trimmed name is what
    // prevents duplicates when records travel back and forth.
    EXPECT_EQ(record(r1)->recordCatId, breakfast);
    EXPECT_EQ(record(r3)->recordCatId, lunch);
}

TEST_F(BatchRecordServiceTest, ReimbursableExpenseAccountLandsInTheChargedColumn)
{
    const qint64 x = addAccount(QStringLiteral("X"), 10000);
    const qint64 y = addAccount(QStringLiteral("Y"), 10000);
    // This record holds the charged account in its from column, with -1 as its asset; the next one
    // holds it in the asset column. Both forms charge X: 10000 - 1000 - 2000 = 7000.
    insertRecord(QStringLiteral("new"), ledger::recordTypeCode(ledger::RecordType::reimbursableExpense), 1000, -1,
                 std::nullopt, std::nullopt, std::nullopt, kNow, x);
    insertRecord(QStringLiteral("old"), ledger::recordTypeCode(ledger::RecordType::reimbursableExpense), 2000, x);
    ASSERT_EQ(balance(x), 7000);
    BatchEditPatch patch;
    patch.assetId = y;
    edit({QStringLiteral("new"), QStringLiteral("old")}, patch);
    for (const char* id : {"new", "old"}) {
        // The edit brings both forms to one layout, with the account in fromAssetId and -1 in
        // assetId, so the older form is converted along the way.
        EXPECT_EQ(record(QString::fromLatin1(id))->fromAssetId, y) << id;
        EXPECT_EQ(record(QString::fromLatin1(id))->assetId, -1) << id;
    }
    EXPECT_EQ(balance(x), 10000);
    EXPECT_EQ(balance(y), 7000);
}

TEST_F(BatchRecordServiceTest, NewDateMovesTransferAndFeeAndTagsReachTheFee)
{
    // The expected 08:00 is a local wall-clock time, so the zone is fixed to keep the result
    // independent of the machine running the test.
    test::ScopedTimeZone zone("Asia/Shanghai");
    const qint64 a = addAccount(QStringLiteral("A"), 10000);
    const qint64 b = addAccount(QStringLiteral("B"), 0);
    const QString t = save(transfer(1000, a, b, 100));
    // Saving a transfer with a charge of 100 also creates a separate fee record. It is looked up
    // by type, since save returns only the id of the transfer.
    const QString fee = recordsOfType(ledger::recordTypeCode(ledger::RecordType::fee)).at(0).recordId;
    addTag(QStringLiteral("t1"));
    addTag(QStringLiteral("t2"));
    // Gives the transfer a tag that its fee lacks. The fee must end with both t1 and t2, so it
    // takes over the parent's full set, not just the tag being added.
    conn.execute(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES ('t2', ?1)"), {t});

    BatchEditPatch patch;
    patch.date = QDate(2026, 2, 3);
    patch.addTagIds = {QStringLiteral("t1")};
    const BatchEditResult result = edit({t}, patch);
    EXPECT_EQ(result.updatedChildCount, 1);
    const qint64 expected = QDateTime(QDate(2026, 2, 3), QTime(8, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
    EXPECT_EQ(record(t)->recordTime, expected);
    // The fee is placed one millisecond after its transfer, so the two keep a definite order when
    // sorted by time.
    EXPECT_EQ(record(fee)->recordTime, expected + 1);
    EXPECT_EQ(tagsOf(t), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    EXPECT_EQ(tagsOf(fee), tagsOf(t));
    // A new date must not touch money: the account still carries the 1000 transferred plus the fee
    // of 100.
    EXPECT_EQ(balance(a), 10000 - 1100);
}

TEST_F(BatchRecordServiceTest, ChildrenFollowTheBookAndCategoryAndReceiptsStayAfterTheirParent)
{
    const qint64 x = addAccount(QStringLiteral("X"), 10000);
    const qint64 otherExpense = addCategory(ledger::recordTypeCode(ledger::RecordType::expense));
    insertRecord(QStringLiteral("p"), ledger::recordTypeCode(ledger::RecordType::reimbursableExpense), 1000, -1,
                 std::nullopt, std::nullopt, std::nullopt, kNow, x);
    insertRecord(QStringLiteral("rf"), ledger::recordTypeCode(ledger::RecordType::expense), -100, x,
                 QStringLiteral(R"({"lrefundi":{"rfobid":"p"}})"), std::nullopt, std::nullopt, kNow + 5);
    insertRecord(QStringLiteral("early"), ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt), 100, x,
                 QStringLiteral(R"({"lreimbursei":{"riobid":"p"}})"), std::nullopt, std::nullopt, kNow + 10);
    insertRecord(QStringLiteral("late"), ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt), 100, x,
                 QStringLiteral(R"({"lreimbursei":{"riobid":"p"}})"), std::nullopt, std::nullopt,
                 kNow + 100LL * 86400000);
    // Links are kept on both sides: a child names its parent, and the parent lists its children.
    // The list also names "gone", which has no row; it is passed over, so three children are
    // counted, not four.
    conn.execute(
        QStringLiteral("UPDATE record SET rel_info = ?1 WHERE record_id = 'p'"),
        {QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"rf","lbm":"100"},{"lbid":"gone","lbm":"1"}]},)"
                        R"("lreimbursei":{"ribinfo":[{"lbid":"early","lbm":"100"},{"lbid":"late","lbm":"100"}]}})")});
    BatchEditPatch patch;
    patch.categoryId = otherExpense;
    patch.date = QDate(2026, 1, 20);
    const BatchEditResult result = edit({QStringLiteral("p")}, patch);
    const qint64 newTime = record(QStringLiteral("p"))->recordTime;
    // The count covers rf, early and late. The last one is included although its time does not
    // change.
    EXPECT_EQ(result.updatedChildCount, 3);
    EXPECT_EQ(record(QStringLiteral("rf"))->recordCatId, otherExpense);
    // The refund takes the new category but keeps its own time. Only receipts are pushed behind
    // the parent.
    EXPECT_EQ(record(QStringLiteral("rf"))->recordTime, kNow + 5);
    // This receipt would now precede its parent, so it moves to one millisecond after it. The one
    // dated 100 days after kNow is already later and stays where it is.
    EXPECT_EQ(record(QStringLiteral("early"))->recordTime, newTime + 1);
    EXPECT_EQ(record(QStringLiteral("late"))->recordTime, kNow + 100LL * 86400000);
}

TEST_F(BatchRecordServiceTest, DeletingATransferTakesItsFeeAndAFeeAloneUnlinksItsTransfer)
{
    const qint64 a = addAccount(QStringLiteral("A"), 10000);
    const qint64 b = addAccount(QStringLiteral("B"), 0);
    const QString t1 = save(transfer(1000, a, b, 100));
    const QString e = save(expense(500, a));
    // Two records were selected and three rows deleted, because the transfer takes its fee with
    // it. Both balances return to their opening values.
    EXPECT_EQ(erase({t1, e}), (BatchDeleteResult{2, 3}));
    EXPECT_EQ(balance(a), 10000);
    EXPECT_EQ(balance(b), 0);
    EXPECT_EQ(count(QStringLiteral("record")), 0);

    const QString t2 = save(transfer(1000, a, b, 100));
    const QString fee = recordsOfType(ledger::recordTypeCode(ledger::RecordType::fee)).at(0).recordId;
    EXPECT_EQ(erase({fee}, QStringLiteral("fee")), (BatchDeleteResult{1, 1}));
    // The fee link was all that the transfer's relation data held, so the column goes back to
    // null. The transfer itself stays, and A recovers only the fee: 10000 - 1000 = 9000.
    EXPECT_FALSE(record(t2)->relInfo.has_value());
    EXPECT_EQ(balance(a), 9000);
    // A replay deletes nothing more and returns the same counts.
    EXPECT_EQ(erase({fee}, QStringLiteral("fee")), (BatchDeleteResult{1, 1}));
    // Record t2 exists and could be deleted, but the id already belongs to a command with another
    // selection.
    EXPECT_FAILURE(erase({t2}, QStringLiteral("fee")), conflict, "同一提交标识的内容发生变化");
}

TEST_F(BatchRecordServiceTest, DeletingARefundAloneShortensItsParentsList)
{
    const qint64 x = addAccount(QStringLiteral("X"), 10000);
    const QString p = save(expense(1000, x));
    // Refunds are stored as expenses with negative amounts, so they raise the balance. Each names
    // its parent through rfobid.
    insertRecord(QStringLiteral("rf1"), ledger::recordTypeCode(ledger::RecordType::expense), -100, x,
                 QStringLiteral(R"({"lrefundi":{"rfobid":"%1"}})").arg(p));
    insertRecord(QStringLiteral("rf2"), ledger::recordTypeCode(ledger::RecordType::expense), -200, x,
                 QStringLiteral(R"({"lrefundi":{"rfobid":"%1"}})").arg(p));
    // The parent was saved as a plain expense, so its list of refunds is written by hand to agree
    // with the two children.
    conn.execute(
        QStringLiteral("UPDATE record SET rel_info = ?1 WHERE record_id = ?2"),
        {QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"rf1","lbm":"100"},{"lbid":"rf2","lbm":"200"}]}})"), p});
    erase({QStringLiteral("rf1")});
    const ledger::RecordRelations relations = ledger::RecordRelations::parse(record(p)->relInfo);
    ASSERT_TRUE(relations.refunds().has_value());
    ASSERT_EQ(relations.refunds()->links.size(), 1u);
    EXPECT_EQ(relations.refunds()->links[0].childId, QStringLiteral("rf2"));
    // Deleting rf1 takes back its 100, while the refund of 200 still counts: 10000 - 1000 + 200 =
    // 9200.
    EXPECT_EQ(balance(x), 10000 - 1000 + 200);
}

TEST_F(BatchRecordServiceTest, HalfAnInstalmentPeriodIsRefusedAndBothHalvesGoTogether)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 0, std::nullopt, 6);
    // The shared key ties principal and charge together as the two halves of one instalment
    // period. The delete uses it to notice that half is missing from the selection.
    const QString key = QStringLiteral("7_1");
    insertRecord(QStringLiteral("principal"), ledger::recordTypeCode(ledger::RecordType::installmentPrincipal), 10000,
                 card, std::nullopt, std::nullopt, key);
    insertRecord(QStringLiteral("charge"), ledger::recordTypeCode(ledger::RecordType::fee), 100, card, std::nullopt,
                 std::nullopt, key);
    EXPECT_FAILURE(erase({QStringLiteral("principal")}), validation,
                   "该期分期包含本金与手续费两笔关联账单，不能只删除半边；请前往分期详情统一管理，或整期一并删除");
    EXPECT_EQ(count(QStringLiteral("record")), 2);
    // With both halves selected the same rule is satisfied, and the card's balance returns to 0.
    EXPECT_EQ(erase({QStringLiteral("principal"), QStringLiteral("charge")}), (BatchDeleteResult{2, 2}));
    EXPECT_EQ(balance(card), 0);
}

TEST_F(BatchRecordServiceTest, DeletingARepaymentRecomputesItsLoan)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 100000);
    // The loan starts with status 2, settled, so the test can show that losing its repayment opens
    // it again.
    const qint64 loan = addAccount(QStringLiteral("借款"), 100000, std::nullopt, 4, 2, 100);
    conn.execute(QStringLiteral("UPDATE asset SET loan_info = '{\"sv\":2}' WHERE id = ?1"), {loan});
    insertRecord(QStringLiteral("borrow"), ledger::recordTypeCode(ledger::RecordType::borrowing), 100000, -1,
                 std::nullopt, std::nullopt, std::nullopt, kNow, loan, cash);
    insertRecord(QStringLiteral("repay"), ledger::recordTypeCode(ledger::RecordType::repayment), 100000, -1,
                 std::nullopt, std::nullopt, std::nullopt, kNow + 1, cash, loan);
    // Sets the balance to that of a repaid loan directly, so the state before the delete does not
    // depend on how the inserted rows changed it.
    conn.execute(QStringLiteral("UPDATE asset SET balance_minor = 0 WHERE id = ?1"), {loan});
    erase({QStringLiteral("repay")});
    const db::Asset after = ledger::requireAsset(conn, loan);
    // With the repayment gone, only the borrowing of 100000 remains, so the full sum is owed again
    // and the status returns to 0. Cash also regains the 100000 it had paid out.
    EXPECT_EQ(after.balanceMinor, 100000);
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(balance(cash), 200000);
}

TEST(BatchRecordServiceAwaited, ResultsReachTheCallerAlikeOnReplay)
{
    TempDir dir;
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("batch.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    // Both services work on the same database, so the record created through the ledger is the one
    // the batch service edits and deletes.
    ledger::LedgerService ledgerService(database);
    BatchRecordService service(database);
    ledger::NewAsset cash;
    cash.fields.name = QStringLiteral("现金");
    cash.openingBalance = Money::minor(1000);
    const qint64 x = await(ledgerService.createAsset(QStringLiteral("c1"), cash));
    ledger::RecordDraft draft;
    draft.type = ledger::RecordType::expense;
    draft.money = Money::minor(300);
    draft.bookId = 1;
    draft.recordTime = kNow;
    draft.categoryId = 1;
    draft.assetId = x;
    const QString r = await(ledgerService.createRecord(QStringLiteral("s1"), draft));
    BatchEditPatch patch;
    patch.excludeExIn = true;
    EXPECT_EQ(await(service.batchEdit(QStringLiteral("e1"), {r}, patch)), (BatchEditResult{1, 0, 0}));
    // The second call under e1 must decode to the same counts as the first, although the journal
    // answers it.
    EXPECT_EQ(await(service.batchEdit(QStringLiteral("e1"), {r}, patch)), (BatchEditResult{1, 0, 0}));
    EXPECT_EQ(await(service.batchDelete(QStringLiteral("d1"), {r, r})), (BatchDeleteResult{1, 1}));
    // The first call sent the id twice and this one sends it once. Both reduce to the same
    // payload, so this is a replay that returns the old counts although the record is gone.
    EXPECT_EQ(await(service.batchDelete(QStringLiteral("d1"), {r})), (BatchDeleteResult{1, 1}));
    // An empty command id is refused as invalid input, since it could not tell one submission from
    // another.
    EXPECT_FAILURE(await(service.batchDelete(QStringLiteral(""), {r})), validation, "提交标识无效");
    await(database->close());
}

} // namespace
} // namespace zm::test
