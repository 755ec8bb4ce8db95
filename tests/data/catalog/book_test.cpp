/*
 * Runs the book commands of the service against a seeded database that starts with one book, id 1,
 * and checks the rows they leave behind. Writes go through the service with a command id from
 * nextId(), while the surrounding data is set up and read back with plain SQL. The delete tests
 * cover both sides: the refusals while a book still holds data, and the clean-up of rows tied to
 * the book once it may go. Expected failures are matched by kind and exact message, so the order
 * of the checks inside a command is part of what is tested.
 */
#include "data/catalog/catalog_fixture.h"

namespace zm::test {
using namespace zm::catalog;
namespace {

class BookTest : public CatalogFixture {};

TEST_F(BookTest, CreateBookTakesNextIdAndSortAndGetsTheSixteenDefaultCategories)
{
    exec(QStringLiteral("UPDATE account_book SET sort = 1 WHERE id = 1"));
    // Book 5 with sort 7 holds the highest id and the highest sort, so the new book must get id 5
    // + 1 = 6 and sort 7 + 1 = 8. A count of books would give other numbers.
    addBookRow(5, 7);
    const qint64 id = await(service.createBook(nextId(), QStringLiteral("旅行"), 5));
    EXPECT_EQ(id, 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT sort FROM account_book WHERE id = 6")), 8);
    EXPECT_EQ(scalar(QStringLiteral("SELECT start_day FROM account_book WHERE id = 6")), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT create_date FROM account_book WHERE id = 6")), kCatalogNow);
    // The seeded book 1 serves as the reference, so the default names are not repeated here.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM record_category WHERE account_book_id = 6 ORDER BY sort")),
              column(QStringLiteral("SELECT name FROM record_category WHERE account_book_id = 1 ORDER BY sort")));
    // The four sorts are the edges of the two groups: type 0 runs from 0 to 11 and type 1 from 12
    // to 15. All four rows have parent -1, which marks a top-level category.
    EXPECT_EQ(column(QStringLiteral("SELECT sort || ':' || type || ':' || parent_cat_id FROM record_category WHERE "
                                    "account_book_id = 6 AND sort IN (0, 11, 12, 15) ORDER BY sort")),
              (QStringList{"0:0:-1", "11:0:-1", "12:1:-1", "15:1:-1"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM record_category WHERE account_book_id = 6")), 16);
}

TEST_F(BookTest, CreateBookTrimsTheNameSoTheTrimmedResubmissionIsAReplay)
{
    // One command id is kept for all three calls; a fresh nextId() would make each call a new
    // command and create another book.
    const QString cmd = nextId();
    const qint64 id = await(service.createBook(cmd, QStringLiteral("  旅行 "), 1));
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM account_book WHERE id = ?1"), {id}), QStringList{"旅行"});
    // The name differs from the first call only in its blanks, so this counts as the same content:
    // the first id comes back and no row is added. The count of 2 below is the seeded book plus
    // this one.
    EXPECT_EQ(await(service.createBook(cmd, QStringLiteral("旅行"), 1)), id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM account_book")), 2);
    // Here the start day differs, 2 against 1, so the same command id now stands for other content
    // and is a conflict.
    EXPECT_FAILURE(await(service.createBook(cmd, QStringLiteral("旅行"), 2)), conflict, "同一提交标识的内容发生变化");
}

TEST_F(BookTest, CreateAndUpdateRefuseBadInputInOrderAndWriteNothing)
{
    struct Case {
        QString name;
        int startDay;
        const char* message;
    };
    // 29 and 0 lie just outside the range 1 to 28. The last case breaks two rules at once, a blank
    // name and day 0, and expects the name message, which fixes the name check as the first one.
    const Case cases[] = {{QStringLiteral("旅行"), 29, "月起始日须在 1 到 28 之间"},
                          {QStringLiteral("旅行"), 0, "月起始日须在 1 到 28 之间"},
                          {QStringLiteral("  "), 0, "账本名称不能为空"}};
    for (const Case& c : cases) {
        expectFailure([&] { await(service.createBook(nextId(), c.name, c.startDay)); }, FailureCode::validation,
                      QString::fromUtf8(c.message));
        expectFailure([&] { await(service.updateBook(nextId(), 1, c.name, c.startDay)); }, FailureCode::validation,
                      QString::fromUtf8(c.message));
    }
    // Six refused calls leave one book and no stored command, so a refusal does not use up its
    // command id.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM account_book")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 0);
    EXPECT_FAILURE(await(service.updateBook(nextId(), 9, QStringLiteral("x"), 1)), validation, "账本不存在");

    EXPECT_EQ(await(service.updateBook(nextId(), 1, QStringLiteral(" 家庭 "), 10)), 1);
    // The update trims the name and sets the start day but leaves the sort at 1. The query needs
    // no WHERE because there is still a single book.
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || start_day || ':' || sort FROM account_book")),
              QStringList{"家庭:10:1"});
}

TEST_F(BookTest, ReorderAndCurrentBook)
{
    addBookRow(5, 7);
    // Each book gets its position in the list as its sort: 5 gets 0 and 1 gets 1. Id 42 has no
    // book and is passed over without a failure.
    await(service.reorderBooks(nextId(), {5, 1, 42}));
    EXPECT_EQ(column(QStringLiteral("SELECT id || ':' || sort FROM account_book ORDER BY id")),
              (QStringList{"1:1", "5:0"}));
    // For a repeated id the last position counts: book 1 is at 0 and again at 2 and ends with 2,
    // while book 5 gets 1.
    await(service.reorderBooks(nextId(), {1, 5, 1}));
    EXPECT_EQ(column(QStringLiteral("SELECT id || ':' || sort FROM account_book ORDER BY id")),
              (QStringList{"1:2", "5:1"}));

    EXPECT_FAILURE(await(service.setCurrentBook(nextId(), 9)), validation, "账本不存在");
    await(service.setCurrentBook(nextId(), 5));
    EXPECT_EQ(column(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'current_book_id'")),
              QStringList{"5"});
}

TEST_F(BookTest, DeleteBookRefusesInOrderWhileTheBookHoldsData)
{
    // This must run while book 1 is the only one; the books added next lift this refusal and let
    // the later checks show.
    EXPECT_FAILURE(await(service.deleteBook(nextId(), 1)), validation, "至少保留一个账本");
    addBookRow(2, 2);
    addBookRow(3, 3);
    // Each step adds data that an earlier refusal covers, so the message moves up.
    struct Step {
        QString sql;
        const char* message;
    };
    // Rows of earlier steps stay in place, so each new message proves that its check runs before
    // those already seen. Read from the bottom, the order is records, installments, periodic
    // rules, saving plans, loans, bound accounts. The first two steps differ in the account type:
    // 0 gives the bound account message and 4 the loan message.
    const Step steps[] = {
        {QStringLiteral("INSERT INTO asset (id, name, balance_minor, type, create_date, init_money_minor) VALUES (10, "
                        "'卡', 0, 0, 0, 0); INSERT INTO asset_book (asset_id, book_id) VALUES (10, 2)"),
         "账本下有专属绑定账户，请先修改账户所属账本或删除对应账户后再删除账本"},
        {QStringLiteral("INSERT INTO asset (id, name, balance_minor, type, create_date, init_money_minor) VALUES (11, "
                        "'借', 0, 4, 0, 0); INSERT INTO asset_book (asset_id, book_id) VALUES (11, 2)"),
         "账本下有关联借贷项目，请先迁移或删除对应借贷后再删除账本"},
        {QStringLiteral("INSERT INTO money_save_plan (id, name, plan_type, cycle_type, start_date, end_date, "
                        "plan_money_minor, saved_money_minor, start_money_minor, incremental_minor, create_date, "
                        "next_save_date, book_id) VALUES (1, 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2)"),
         "账本下有关联存钱计划，请先修改或删除对应存钱计划后再删除账本"},
        {QStringLiteral("INSERT INTO record_period (record_type, money_minor, book_id, period_type, period_type_date, "
                        "period_start_date, period_end_date, create_time) VALUES (0, 0, 2, 0, '', 0, 0, 0)"),
         "账本下有关联周期记账规则，请先迁移或删除对应规则后再删除账本"},
        {QStringLiteral("INSERT INTO installment (name, principal_minor, periods, charge_minor, charge_way, "
                        "remainder_in, cal_way, start_date, asset_id, next_period, next_period_date, book_id, "
                        "create_date) VALUES ('i', 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0)"),
         "账本下有关联分期计划，请先删除分期后再删除账本"},
        {QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id) VALUES "
                        "('r', 0, 1, 0, 2)"),
         "账本下有账单，无法删除"},
    };
    for (const Step& step : steps) {
        // Some steps hold two statements joined by a semicolon, which are run one at a time. A
        // plain split works as long as no text value in the SQL contains a semicolon.
        for (const QString& sql : step.sql.split(QLatin1Char(';')))
            exec(sql);
        expectFailure([&] { await(service.deleteBook(nextId(), 2)); }, FailureCode::validation,
                      QString::fromUtf8(step.message));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM account_book")), 3);
    // Book 3 holds none of it.
    await(service.deleteBook(nextId(), 3));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM account_book")), 2);
}

TEST_F(BookTest, UnboundLoanAccountsBelongToTheFirstBookOnly)
{
    // With a second book present, the rule that one book must remain cannot be what stops the
    // deletion of book 1.
    addBookRow(2, 2);
    // No asset_book row is added, so the loan account is bound to no book. It blocks book 1 but
    // not book 2.
    exec(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, init_money_minor) VALUES ('借', 0, "
                        "4, 0, 0)"));
    EXPECT_FAILURE(await(service.deleteBook(nextId(), 1)), validation,
                   "账本下有关联借贷项目，请先迁移或删除对应借贷后再删除账本");
    await(service.deleteBook(nextId(), 2));
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM account_book")), QStringList{"1"});
}

TEST_F(BookTest, DeleteBookRemovesItsCatalogRowsAndMovesTheCurrentBook)
{
    // Books 3 and 4 share sort 0 and book 2 has 5. Once book 3 is gone the current book becomes 4,
    // so the successor is not simply the lowest id, which would be 1.
    addBookRow(2, 5);
    addBookRow(3, 0);
    addBookRow(4, 0);
    const qint64 cat = addCategory(QStringLiteral("书"), 0, -1, 3);
    const qint64 otherCat = addCategory(QStringLiteral("别的"), 0, -1, 2);
    // Books 2 and 3 get the same set of rows, with the book number as the row id where one is
    // given. The rows of book 2 are the control: a delete that is too wide would take them as
    // well.
    for (qint64 book : {2, 3}) {
        const qint64 c = book == 3 ? cat : otherCat;
        exec(QStringLiteral("INSERT INTO budget (id, budget_type, record_cat_id, amount_minor, book_id, section, "
                            "create_date) VALUES (?1, 1, ?2, 100, ?1, '2026-01', 0)"),
             {book, c});
        exec(QStringLiteral("INSERT INTO record_template (id, type, money_minor, book_id, create_date) VALUES (?1, 0, "
                            "0, ?1, 0)"),
             {book});
        exec(QStringLiteral("INSERT INTO stat_story (id, story, book_id, sdate, edate) VALUES (?1, 's', ?2, 0, 0)"),
             {QString::number(book), book});
        // The remark is tied to a category and not to a book, so it can be found only through the
        // categories of the deleted book.
        exec(QStringLiteral("INSERT INTO remark (content, record_cat_id) VALUES ('午饭', ?1)"), {c});
        exec(QStringLiteral("INSERT INTO zm_preference (key, value) VALUES (?1, '1')"),
             {QStringLiteral("budget_mode_%1").arg(book)});
    }
    // An account bound to books 2 and 3 loses only the binding to book 3.
    exec(QStringLiteral("INSERT INTO asset (id, name, balance_minor, type, create_date, init_money_minor) VALUES (7, "
                        "'卡', 0, 0, 0, 0)"));
    exec(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (7, 2), (7, 3)"));
    const QString otherRule = QStringLiteral(R"({"bookId": 2, "mapCategoryId": 40})");
    // The first rule points at book 3 and must lose its book and category but keep mapAssetId. The
    // second belongs to book 2, and KEY_CONFIG is left alone although its text names book 3.
    exec(QStringLiteral("INSERT INTO auto_map (key, map_info) VALUES ('咖啡', ?1), ('奶茶', ?2), ('KEY_CONFIG', ?3)"),
         {QStringLiteral(R"({"bookId": 3, "mapCategoryId": %1, "mapAssetId": 2})").arg(cat), otherRule,
          QStringLiteral(R"({"bookId": 3})")});
    // The draft holds the book id as text, "3", where the rules hold a number; both forms have to
    // be recognised.
    exec(QStringLiteral("INSERT INTO auto_map (key, draft) VALUES ('KEY_DRAFT', ?1)"),
         {QStringLiteral(R"({"bookId":"3","cate":%1,"money":"1.00"})").arg(cat)});
    // Book 3 is made current before it is deleted, so the preference has to move.
    await(service.setCurrentBook(nextId(), 3));

    await(service.deleteBook(nextId(), 3));

    EXPECT_EQ(column(QStringLiteral("SELECT id FROM account_book ORDER BY id")), (QStringList{"1", "2", "4"}));
    EXPECT_EQ(column(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'current_book_id'")),
              QStringList{"4"});
    for (const char* table : {"budget", "record_template", "stat_story"})
        EXPECT_EQ(column(QStringLiteral("SELECT book_id FROM %1").arg(QLatin1String(table))), QStringList{"2"})
            << table;
    EXPECT_EQ(column(QStringLiteral("SELECT record_cat_id FROM remark")), QStringList{QString::number(otherCat)});
    EXPECT_EQ(column(QStringLiteral("SELECT key FROM zm_preference WHERE key LIKE 'budget_mode_%'")),
              QStringList{"budget_mode_2"});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM record_category WHERE account_book_id = 3")), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT book_id FROM asset_book")), QStringList{"2"});
    // Untouched rows keep the blanks after their colons while rewritten ones come out compact, so
    // a needless rewrite would show here. The draft loses only bookId; cate and money stay.
    EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(map_info, draft) FROM auto_map ORDER BY id")),
              (QStringList{R"({"mapAssetId":2})", otherRule, R"({"bookId": 3})",
                           QStringLiteral(R"({"cate":%1,"money":"1.00"})").arg(cat)}));
}

TEST_F(BookTest, DeletingABookThatIsNotCurrentLeavesThePreference)
{
    addBookRow(2, 0);
    // Book 1 is the current one here, so the delete has no reason to write the preference.
    await(service.deleteBook(nextId(), 2));
    EXPECT_EQ(column(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'current_book_id'")),
              QStringList{"1"});
}

} // namespace
} // namespace zm::test
