/*
 * Runs budget writes through BudgetService and reads the stored rows back with plain SQL, so the
 * checks rest on what was saved as well as on what was returned. Each write carries a command id,
 * and a journal table ties that id to its payload and result, which makes repeats and refusals
 * visible. The first fixture covers saving, deleting and mode switching; the second builds on it
 * and seeds an earlier period before asking for the carry-over into a new one. Amounts are
 * integers in minor units, and a stored budget also keeps two flags and a base amount that
 * carry-over starts from.
 */
#include "data/budget/budget_service.h"

#include "data/catalog/catalog_fixture.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::budget;
namespace {

// The largest signed 64-bit value, held as BigInt so that a test can add 1 to it and get a real
// out-of-range amount instead of an overflow.
const BigInt kMaxAmount("9223372036854775807");

// Shared base for the save tests and the carry-over tests. Its helpers turn rows into short
// strings, so one comparison covers type, category, amount and flags together.
class BudgetServiceTest : public CatalogFixture {
public:
    // Fixes the local time zone for the length of a test, because billing periods and the seeded
    // record times are both built from local dates. As a member declared before the service, it is
    // constructed first and destroyed last of the two.
    ScopedTimeZone zone{QByteArrayLiteral("Asia/Shanghai")};
    BudgetService budgets{database};

    // The rows of a book section as "type:category:amount:extra", by id.
    QStringList section(const QString& key, qint64 book = 1)
    {
        // Joining text with NULL gives NULL in SQLite, so the COALESCE keeps a row without extra
        // data readable. Ordering by id shows the order in which rows were inserted, which several
        // tests rely on.
        return column(QStringLiteral("SELECT budget_type || ':' || record_cat_id || ':' || amount_minor || ':' || "
                                     "COALESCE(extra_info, 'NULL') FROM budget WHERE book_id = ?1 AND section = ?2 "
                                     "ORDER BY id"),
                      {book, key});
    }
    QString totalOf(const QString& key)
    {
        // Looks at book 1 and the total's type, 0. When the section has no total the list is empty
        // and value(0) yields an empty string, so a comparison fails cleanly instead of reading
        // past the end.
        return column(QStringLiteral("SELECT budget_type || ':' || record_cat_id || ':' || amount_minor || ':' || "
                                     "extra_info FROM budget WHERE book_id = 1 AND section = ?1 AND budget_type = 0"),
                      {key})
            .value(0);
    }
    // Counts journalled commands. Comparing it before and after a call tells a new write from a
    // replay or a refusal, even when the budget rows look the same.
    qint64 journalRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")); }
    // Direction 0 is expense and parent -1 means top level. Income categories are added in the
    // tests directly with direction 1.
    qint64 expenseCategory(qint64 book = 1) { return addCategory(QStringLiteral("支出%1").arg(m_cats++), 0, -1, book); }
    qint64 childOf(qint64 parent, qint64 book = 1)
    {
        return addCategory(QStringLiteral("子类%1").arg(m_cats++), 0, parent, book);
    }

private:
    // One counter serves parents and children, so the category names generated within a test
    // differ.
    int m_cats = 0;
};

// Builds the expected extra data with BudgetExtra's own serialiser, so the tests compare flags and
// base without depending on how the JSON is laid out.
QString extra(bool acopy, bool forward, qint64 base)
{
    return BudgetExtra{acopy, forward, BigInt(base)}.toJsonString();
}

TEST_F(BudgetServiceTest, FirstBudgetGetsIdOneAndARepeatedCommandWritesOnce)
{
    const QString cmd = nextId();
    // The second call sends the same id and payload and must answer 1 from the journal. The single
    // row checked below shows that it did not insert again.
    EXPECT_EQ(await(budgets.upsertTotalBudget(1, QStringLiteral("2025-3"), BigInt(1000), true, false, cmd)), 1);
    EXPECT_EQ(await(budgets.upsertTotalBudget(1, QStringLiteral("2025-3"), BigInt(1000), true, false, cmd)), 1);
    EXPECT_EQ(section(QStringLiteral("2025-3")), QStringList{"0:-1:1000:" + extra(true, false, 1000)});
    EXPECT_EQ(scalar(QStringLiteral("SELECT create_date FROM budget WHERE id = 1")), kCatalogNow);
    // The result id is stored beside the command id, which is what lets a repeat return the first
    // answer.
    EXPECT_EQ(column(QStringLiteral("SELECT result_id FROM zm_write_command WHERE command_id = ?1"), {cmd}),
              QStringList{"1"});
    // Same id, but the amount goes from 1000 to 2000. An id is bound to its first payload, so this
    // is a conflict, and the row must still hold 1000.
    EXPECT_FAILURE(await(budgets.upsertTotalBudget(1, QStringLiteral("2025-3"), BigInt(2000), true, false, cmd)),
                   conflict, "同一提交标识的内容发生变化");
    EXPECT_EQ(section(QStringLiteral("2025-3")), QStringList{"0:-1:1000:" + extra(true, false, 1000)});
}

TEST_F(BudgetServiceTest, AmountBoundsAreCheckedBeforeTheCommandId)
{
    // Both the amount and the empty command id are invalid here. Getting the amount's message
    // proves which check runs first.
    EXPECT_FAILURE(await(budgets.upsertTotalBudget(1, QStringLiteral("2025-3"), BigInt(-1), false, false, QString())),
                   validation, "预算金额不能为负");
    EXPECT_FAILURE(await(budgets.upsertCategoryBudget(1, QStringLiteral("2025-3"), 1, BudgetType::expenseCategory,
                                                      BigInt(-1), false, false, QString())),
                   validation, "预算金额不能为负");
    // The limit itself is accepted, so the range is inclusive. Id 1 also shows that the two
    // refused calls above left no row behind.
    EXPECT_EQ(await(budgets.upsertTotalBudget(1, QStringLiteral("2025-3"), kMaxAmount, false, false, nextId())), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT amount_minor FROM budget")), QStringList{"9223372036854775807"});
    // Even a journalled id does not replay an amount out of range.
    const QString cmd = nextId();
    await(budgets.upsertTotalBudget(1, QStringLiteral("2025-4"), BigInt(5), false, false, cmd));
    // This id was journalled with amount 5, so a journal lookup made first would report a
    // conflict. The range message shows that the amount is judged before the journal is consulted.
    EXPECT_FAILURE(await(budgets.upsertTotalBudget(1, QStringLiteral("2025-4"), kMaxAmount + 1, false, false, cmd)),
                   validation, "预算金额超出系统上限");
    // With a valid amount the empty id is finally reached and refused.
    EXPECT_FAILURE(await(budgets.upsertTotalBudget(1, QStringLiteral("2025-4"), BigInt(5), false, false, QString())),
                   validation, "提交标识无效");
}

TEST_F(BudgetServiceTest, CategoryBudgetRefusalsInOrderWriteNothing)
{
    const qint64 otherBook = addBookRow(2, 2);
    const qint64 foreign = expenseCategory(otherBook);
    const qint64 expense = expenseCategory();
    const qint64 income = addCategory(QStringLiteral("工资"), 1);
    // The type is a plain integer so that the table can hold 3, a value the service has to reject;
    // it is cast to BudgetType at the call.
    struct Case {
        qint64 book;
        qint64 category;
        qint64 type;
        const char* message;
    };
    // The rows follow the order of the checks: type, book, category existence, category ownership,
    // then direction. For instance, book 9 is paired with a category of book 1, yet the missing
    // book is reported and not the mismatch.
    const Case cases[] = {
        {1, expense, 3, "分类预算类型无效"},
        {1, expense, 0, "分类预算类型无效"},
        {9, expense, 1, "账本不存在"},
        {1, 999, 1, "分类不存在"},
        {1, foreign, 1, "所选分类不属于当前账本"},
        {1, income, 1, "分类收支方向与预算类型不匹配"},
        {1, expense, 2, "分类收支方向与预算类型不匹配"},
    };
    // Every case uses a new command id, so no refusal can be mistaken for a replay or a conflict
    // with an earlier one.
    for (const Case& c : cases) {
        const Failure f = failureOf([&] {
            await(budgets.upsertCategoryBudget(c.book, QStringLiteral("2025-3"), c.category,
                                               static_cast<BudgetType>(c.type), BigInt(100), false, false, nextId()));
        });
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.message;
        EXPECT_EQ(f.code(), FailureCode::validation);
    }
    EXPECT_FAILURE(await(budgets.upsertTotalBudget(9, QStringLiteral("2025-3"), BigInt(100), false, false, nextId())),
                   validation, "账本不存在");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM budget")), 0);
    // A refused command is not journalled either, so its id is not used up by the failure.
    EXPECT_EQ(journalRows(), 0);
}

TEST_F(BudgetServiceTest, ExpenseCategoryBudgetsKeepTheTotalAsLargeAsTheTreeNeeds)
{
    const QString s = QStringLiteral("2025-3");
    const qint64 food = expenseCategory();
    const qint64 lunch = childOf(food);
    const qint64 travel = expenseCategory();
    // Every call gets a fresh command id, so saving the same category twice is a real update and
    // not a replay. The returned value is the id of the category's row, not of the total.
    auto save = [&](qint64 category, qint64 amount) {
        return await(budgets.upsertCategoryBudget(1, s, category, BudgetType::expenseCategory, BigInt(amount), false,
                                                  false, nextId()));
    };
    // A section without a total gets one of the tree's sum, flags off.
    EXPECT_EQ(save(food, 600), 1);
    // The category row comes first because the total is created after it, taking id 2. Its base
    // equals its amount, 600.
    EXPECT_EQ(section(s),
              (QStringList{"1:" + QString::number(food) + ":600:" + extra(false, false, 600),
                           "0:-1:600:" + extra(false, false, 600)}));
    // A child larger than its parent's budget raises the need to its own sum.
    save(lunch, 200);
    // The need is the sum over top-level categories, each counted as the larger of its own budget
    // and its children's sum. Food needs max(600, 200) = 600 and travel 300, which makes 900;
    // adding lunch separately would give 1100.
    save(travel, 300);
    EXPECT_EQ(totalOf(s), "0:-1:900:" + extra(false, false, 900));
    // Lowering never lowers the total.
    EXPECT_EQ(save(travel, 100), 4);
    EXPECT_EQ(totalOf(s), "0:-1:900:" + extra(false, false, 900));

    // A total set below the tree stays until the next expense save.
    const QString t = QStringLiteral("2025-4");
    await(budgets.upsertCategoryBudget(1, t, food, BudgetType::expenseCategory, BigInt(1200), false, false, nextId()));
    // The save of 1200 above already created a total, so this call replaces its amount and flags.
    // 1000 is below the tree's 1200 and is accepted as it is.
    const qint64 total = await(budgets.upsertTotalBudget(1, t, BigInt(1000), true, true, nextId()));
    EXPECT_EQ(column(QStringLiteral("SELECT amount_minor || ':' || extra_info FROM budget WHERE id = ?1"), {total}),
              QStringList{"1000:" + extra(true, true, 1000)});
    await(budgets.upsertCategoryBudget(1, t, lunch, BudgetType::expenseCategory, BigInt(50), false, false, nextId()));
    // Lunch's 50 fits inside food's 1200, so the need is still 1200 and any expense save is enough
    // to apply it. Raising here moves the base along with the amount and leaves both flags on,
    // unlike the raise during carry-over.
    EXPECT_EQ(column(QStringLiteral("SELECT amount_minor || ':' || extra_info FROM budget WHERE id = ?1"), {total}),
              QStringList{"1200:" + extra(true, true, 1200)});
}

TEST_F(BudgetServiceTest, SavingsBudgetsNeverTouchTheTotal)
{
    const qint64 salary = addCategory(QStringLiteral("工资"), 1);
    const qint64 food = expenseCategory();
    // Food is an expense category, and savings budgets take income categories, so this pairing is
    // refused before anything is stored.
    EXPECT_FAILURE(await(budgets.upsertCategoryBudget(1, QStringLiteral("2025-3"), food, BudgetType::savingsCategory,
                                                      BigInt(500), false, false, nextId())),
                   validation, "分类收支方向与预算类型不匹配");
    await(budgets.upsertTotalBudget(1, QStringLiteral("2025-3"), BigInt(100), false, false, nextId()));
    await(budgets.upsertCategoryBudget(1, QStringLiteral("2025-3"), salary, BudgetType::savingsCategory, BigInt(500),
                                       true, false, nextId()));
    // The savings budget of 500 exceeds the total of 100, yet the total stays at 100 with its base
    // and flags unchanged.
    EXPECT_EQ(section(QStringLiteral("2025-3")),
              (QStringList{"0:-1:100:" + extra(false, false, 100),
                           "2:" + QString::number(salary) + ":500:" + extra(true, false, 500)}));
}

TEST_F(BudgetServiceTest, TreeSumsAboveTheLimitRollTheSaveBack)
{
    const qint64 a = expenseCategory();
    const qint64 b = expenseCategory();
    await(budgets.upsertCategoryBudget(1, QStringLiteral("2025-3"), a, BudgetType::expenseCategory, kMaxAmount, false,
                                       false, nextId()));
    // The amount 1 is valid by itself; it is the tree's sum, 9223372036854775807 + 1, that passes
    // the limit. The count below proves that the row for b does not survive a failure found while
    // adjusting the total.
    EXPECT_FAILURE(await(budgets.upsertCategoryBudget(1, QStringLiteral("2025-3"), b, BudgetType::expenseCategory,
                                                      BigInt(1), false, false, nextId())),
                   validation, "分类预算累计总额超出系统上限");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM budget WHERE record_cat_id = ?1"), {b}), 0);
}

TEST_F(BudgetServiceTest, DeleteRemovesOnlyThatRowAndModeKeepsEachModesBudgets)
{
    const qint64 food = expenseCategory();
    const qint64 category = await(budgets.upsertCategoryBudget(
        1, QStringLiteral("2025-3"), food, BudgetType::expenseCategory, BigInt(600), false, false, nextId()));
    // The total of 600 was created by the category save, and deleting that category's budget
    // neither removes nor lowers it.
    await(budgets.deleteBudget(category, nextId()));
    EXPECT_EQ(section(QStringLiteral("2025-3")), QStringList{"0:-1:600:" + extra(false, false, 600)});
    // An id without a row is accepted quietly, so deleting a budget that is already gone is not an
    // error.
    await(budgets.deleteBudget(77, nextId()));

    await(budgets.upsertTotalBudget(1, QStringLiteral("2025"), BigInt(9000), false, false, nextId()));
    const QString mode = QStringLiteral("SELECT value FROM zm_preference WHERE key = 'budget_mode_1'");
    // The mode is stored as a preference, 1 for yearly and 0 for monthly. Switching changes that
    // value alone: the sections 2025-3 and 2025 live side by side and each keeps its row.
    await(budgets.setBudgetMode(1, nextId(), ledger::BudgetMode::yearly));
    EXPECT_EQ(column(mode), QStringList{"1"});
    await(budgets.setBudgetMode(1, nextId(), ledger::BudgetMode::monthly));
    EXPECT_EQ(column(mode), QStringList{"0"});
    EXPECT_EQ(section(QStringLiteral("2025-3")).size(), 1);
    EXPECT_EQ(section(QStringLiteral("2025")).size(), 1);
}

// ---- carry-over ------------------------------------------------------------------

class BudgetCarryoverTest : public BudgetServiceTest {
public:
    const ledger::BillingPeriod march = ledger::BillingPeriod::starting(2025, 3, 1);

    // A book of its own with a cash account; returns the book id.
    qint64 freshBook()
    {
        return buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("账本")); });
    }
    void spendInFebruary(qint64 book, qint64 minor, std::optional<qint64> category = std::nullopt)
    {
        // Noon on 14 February lies well inside the source month, away from both period edges. The
        // account is created here, with the book id in its name.
        buildLedger(database, [=](LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金%1").arg(book));
            b.expense(cash, minor, localMs(2025, 2, 14, 12), {.bookId = book, .categoryId = category});
        });
    }
    int carry(qint64 book, const QString& cmd)
    {
        // The number returned is how many budgets were copied, which can be smaller than the
        // number of rows that appear in the section.
        return await(budgets.ensureAutoCarryoverIfNeeded(book, cmd, march, ledger::BudgetMode::monthly, 1));
    }
};

TEST_F(BudgetCarryoverTest, CopiesAutoCopyBudgetsWithTheirRemainder)
{
    // Setup and expectation are functions of the book because category ids are known only once the
    // rows exist. The expectation is evaluated after the carry-over has run.
    struct Case {
        const char* name;
        std::function<void(qint64 book)> setUp;
        int copied;
        std::function<QStringList(qint64 book)> expected;
    };
    auto total = [](qint64 amount, bool acopy, bool forward, qint64 base) {
        return "0:-1:" + QString::number(amount) + ":" + extra(acopy, forward, base);
    };
    const Case cases[] = {
        {"a section holding any budget is left alone",
         [&](qint64 book) {
             buildLedger(database, [=](LedgerBuilder& b) {
                 b.totalBudget(book, QStringLiteral("2025-2"), 3000, true, true);
                 b.categoryBudget(book, QStringLiteral("2025-3"), b.firstCategory(book, catalog::CategoryType::income),
                                  BudgetType::savingsCategory, 100);
             });
         },
         0,
         [&](qint64 book) {
             // The category was picked inside the builder, so its id is read back from the one row
             // that the section should still hold.
             return QStringList{"2:"
                                + QString::number(scalar(QStringLiteral("SELECT record_cat_id FROM budget WHERE "
                                                                        "book_id = ?1 AND section = '2025-3'"),
                                                         {book}))
                                + ":100:" + extra(false, false, 100)};
         }},
        {"forward total with 2000 used",
         [&](qint64 book) {
             buildLedger(database,
                         [=](LedgerBuilder& b) { b.totalBudget(book, QStringLiteral("2025-2"), 3000, true, true); });
             // 3000 - 2000 leaves 1000, which is added to the base: 3000 + 1000 = 4000. The base
             // stays 3000, so later periods do not build on an amount that already includes a
             // remainder.
             spendInFebruary(book, 2000);
         },
         1, [&](qint64) { return QStringList{total(4000, true, true, 3000)}; }},
        {"forward total overspent falls back to the previous amount",
         [&](qint64 book) {
             buildLedger(database,
                         [=](LedgerBuilder& b) { b.totalBudget(book, QStringLiteral("2025-2"), 3000, true, true); });
             // The remainder would be 3000 - 8000 = -5000. A negative remainder is not carried, so
             // the new amount is the plain 3000.
             spendInFebruary(book, 8000);
         },
         1, [&](qint64) { return QStringList{total(3000, true, true, 3000)}; }},
        {"non-forward copies the base, not a raised amount",
         [&](qint64 book) {
             const qint64 id = buildLedger(database, [=](LedgerBuilder& b) {
                 return b.totalBudget(book, QStringLiteral("2025-2"), 3000, true, false);
             });
             // Moves the amount away from its base, as a raise would, without touching the extra
             // data. The copy must come out as 3000 and not 3500.
             exec(QStringLiteral("UPDATE budget SET amount_minor = 3500 WHERE id = ?1"), {id});
         },
         1, [&](qint64) { return QStringList{total(3000, true, false, 3000)}; }},
        {"budgets without auto-copy stay behind",
         [&](qint64 book) {
             // Forward is on but auto-copy is off, so forwarding alone does not cause a copy.
             buildLedger(database,
                         [=](LedgerBuilder& b) { b.totalBudget(book, QStringLiteral("2025-2"), 3000, false, true); });
         },
         0, [&](qint64) { return QStringList{}; }},
        {"a budget of a deleted category is still copied, its tree makes a total",
         [&](qint64 book) {
             const qint64 category = addCategory(QStringLiteral("旧分类"), 0, -1, book);
             buildLedger(database, [=](LedgerBuilder& b) {
                 b.categoryBudget(book, QStringLiteral("2025-2"), category, BudgetType::expenseCategory, 600, true,
                                  true);
             });
             // The spending is recorded before the category goes away, and it still counts: 600 -
             // 100 leaves 500, so the copy is 600 + 500 = 1100 with base 600.
             spendInFebruary(book, 100, category);
             exec(QStringLiteral("DELETE FROM record_category WHERE id = ?1"), {category});
         },
         1,
         [&](qint64 book) {
             const qint64 category = scalar(QStringLiteral("SELECT record_cat_id FROM budget WHERE book_id = ?1 AND "
                                                           "budget_type = 1"),
                                            {book});
             // The source section had no total, so one is made from the copied tree with its flags
             // off. Its amount is 1100 but its base is 600, and it is not included in the copied
             // count of 1.
             return QStringList{"1:" + QString::number(category) + ":1100:" + extra(true, true, 600),
                                total(1100, false, false, 600)};
         }},
        {"a copied tree larger than the copied total raises it, its base kept",
         [&](qint64 book) {
             buildLedger(database, [=](LedgerBuilder& b) {
                 const qint64 food = b.firstCategory(book);
                 const qint64 other = b.category(book, QStringLiteral("另一类"));
                 b.categoryBudget(book, QStringLiteral("2025-2"), food, BudgetType::expenseCategory, 600, true);
                 b.categoryBudget(book, QStringLiteral("2025-2"), other, BudgetType::expenseCategory, 600, true);
                 b.totalBudget(book, QStringLiteral("2025-2"), 1000, true);
             });
         },
         3,
         [&](qint64 book) {
             // Sorting by id puts the February rows first, as they were inserted before any
             // copies, so offsets 0 and 1 give the two source categories.
             auto category = [&](int n) {
                 return QString::number(scalar(QStringLiteral("SELECT record_cat_id FROM budget WHERE book_id = ?1 AND "
                                                              "budget_type = 1 ORDER BY id LIMIT 1 OFFSET ?2"),
                                               {book, n}));
             };
             // The copies need 600 + 600 = 1200, more than the total's 1000. The amount is raised
             // while the base stays 1000, so the raise is not carried into the next copy. All
             // three rows came from February, hence the count of 3.
             return QStringList{"1:" + category(0) + ":600:" + extra(true, false, 600), total(1200, true, false, 1000),
                                "1:" + category(1) + ":600:" + extra(true, false, 600)};
         }},
    };
    // A new book for each case keeps sections apart, and its id makes the command id unique. One
    // journal row is expected even when nothing was copied, so an empty run also counts as done.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 book = freshBook();
        c.setUp(book);
        const qint64 before = journalRows();
        EXPECT_EQ(carry(book, QStringLiteral("auto-carryover-%1-0-2025-3").arg(book)), c.copied);
        EXPECT_EQ(section(QStringLiteral("2025-3"), book), c.expected(book));
        EXPECT_EQ(journalRows(), before + 1);
    }
}

TEST_F(BudgetCarryoverTest, CopiedRowsKeepSortAndRemarkAndARepeatWritesNothing)
{
    const qint64 book = freshBook();
    const qint64 id = buildLedger(
        database, [=](LedgerBuilder& b) { return b.totalBudget(book, QStringLiteral("2025-2"), 3000, true, false); });
    exec(QStringLiteral("UPDATE budget SET sort = 4, remark = '备注' WHERE id = ?1"), {id});
    const QString cmd = QStringLiteral("auto-carryover-%1-0-2025-3").arg(book);
    EXPECT_EQ(carry(book, cmd), 1);
    // Sort and remark come from the source row, while the creation date is the fixture's current
    // time.
    EXPECT_EQ(column(QStringLiteral("SELECT sort || ':' || remark || ':' || create_date FROM budget WHERE section = "
                                    "'2025-3'")),
              QStringList{"4:备注:" + QString::number(kCatalogNow)});
    // The user empties the section; the same id replays the first count.
    exec(QStringLiteral("DELETE FROM budget WHERE section = '2025-3'"));
    const qint64 rows = journalRows();
    // The section is empty again, so a fresh run would copy the total a second time. The replay
    // returns 1 from the journal and respects the deletion.
    EXPECT_EQ(carry(book, cmd), 1);
    EXPECT_TRUE(section(QStringLiteral("2025-3"), book).isEmpty());
    EXPECT_EQ(journalRows(), rows);
    const QStringList payload =
        column(QStringLiteral("SELECT payload_hash FROM zm_write_command WHERE command_id = ?1"), {cmd});
    // The journal must hold the hash of the payload that autoCarryoverCommand builds for the same
    // arguments, which ties that function to what the service really stores.
    EXPECT_EQ(payload,
              QStringList{commandPayloadHash(
                  BudgetService::autoCarryoverCommand(book, march, ledger::BudgetMode::monthly, 1).payload)});
}

TEST_F(BudgetCarryoverTest, YearlyModeFillsTheYearFromTheYearBefore)
{
    const qint64 book = freshBook();
    buildLedger(database, [=](LedgerBuilder& b) { b.totalBudget(book, QStringLiteral("2024"), 50000, true, false); });
    // The same March period is passed, but the mode selects the sections: 2024 is the source and
    // 2025 the target, and the month's section stays empty.
    EXPECT_EQ(await(budgets.ensureAutoCarryoverIfNeeded(book, nextId(), march, ledger::BudgetMode::yearly, 1)), 1);
    EXPECT_EQ(section(QStringLiteral("2025"), book), QStringList{"0:-1:50000:" + extra(true, false, 50000)});
    EXPECT_TRUE(section(QStringLiteral("2025-3"), book).isEmpty());
}

TEST_F(BudgetCarryoverTest, AmountsBeyondSixtyFourBitsFailAndCopyNothing)
{
    const qint64 book = freshBook();
    buildLedger(database, [=](LedgerBuilder& b) {
        // Nothing was spent, so forwarding gives 5e18 + 5e18 = 1e19, above the limit of about
        // 9.22e18. The savings budget of 100 could be copied by itself, and its absence afterwards
        // shows that the copy is all or nothing.
        b.totalBudget(book, QStringLiteral("2025-2"), 5000000000000000000, true, true);
        b.categoryBudget(book, QStringLiteral("2025-2"), b.firstCategory(book, catalog::CategoryType::income),
                         BudgetType::savingsCategory, 100, true);
    });
    EXPECT_FAILURE(carry(book, nextId()), validation, "预算金额超出系统上限");
    EXPECT_TRUE(section(QStringLiteral("2025-3"), book).isEmpty());

    // The tree of two copied category budgets above the limit.
    const qint64 tree = freshBook();
    buildLedger(database, [=](LedgerBuilder& b) {
        const qint64 a = b.firstCategory(tree);
        b.categoryBudget(tree, QStringLiteral("2025-2"), a, BudgetType::expenseCategory, 5000000000000000000, true);
        const qint64 c = b.category(tree, QStringLiteral("第二类"));
        b.categoryBudget(tree, QStringLiteral("2025-2"), c, BudgetType::expenseCategory, 4000000000000000000, true);
    });
    // The stored amounts add up to 9e18, which still fits. Setting the second base to 5e18 makes
    // the copies, which start from the base, add up to 1e19, so each copy is in range and only
    // their sum fails.
    exec(QStringLiteral("UPDATE budget SET extra_info = ?1 WHERE book_id = ?2 AND budget_type = 1 AND amount_minor = "
                        "4000000000000000000"),
         {extra(true, false, 5000000000000000000), tree});
    EXPECT_FAILURE(carry(tree, nextId()), validation, "分类预算累计总额超出系统上限");
    EXPECT_TRUE(section(QStringLiteral("2025-3"), tree).isEmpty());
}

} // namespace
} // namespace zm::test
