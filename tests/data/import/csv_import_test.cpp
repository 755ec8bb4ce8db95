// The import on real ledger files built through the services: preview,
// commit (books, categories, tags, accounts, currencies, pictures, the
// door's refusals), replays, and the batch undo with the links, balances
// and pictures it repairs or keeps.
#include "data/import/csv_excel_service.h"

#include "data/attachment/bill_attachment_service.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_posting.h"
#include "core/json_text.h"
#include "domain/import/import_amounts.h"
#include "domain/import/sheet_recognition.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;
namespace {

// Fixture for the import tests: a fresh ledger file in a temporary directory, the service on top
// of it, and short wrappers that wait for each asynchronous call. The member order matters. The
// zone comes first because `now` is computed from local time; `dir` and `now` come before
// `database`, whose initializer calls open(), and the service needs the open database.
class CsvImportTest : public ::testing::Test {
public:
    // Dates in the CSV text carry no zone, so they equal the localMs() values of the expectations
    // only when both are read in one fixed zone. This also keeps the results the same on every
    // machine.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // The database clock returns this member, so a commit stamps its batch with exactly this time.
    // The clock reads it at each call, so changing it in a test moves the clock.
    qint64 now = localMs(2026, 4, 1, 9, 0, 0);
    // Read each time the service asks for the picture directory, so a test can let a commit store
    // its pictures first and make the directory fail afterwards.
    bool directoryFails = false;
    std::shared_ptr<db::AppDatabase> database = open();
    // The directory is handed over as a function, not as a path, which lets the lookup itself fail
    // with storageUnavailable in the middle of a test.
    CsvExcelService service{database, [this] {
                                if (directoryFails)
                                    throw Failure(FailureCode::storageUnavailable,
                                                  QStringLiteral("无法访问应用数据目录"));
                                return attachments();
                            }};
    int commandCount = 0;

    // The destructor body runs before the members are destroyed, so the database is closed while
    // its temporary directory still exists.
    ~CsvImportTest() override { await(database->close()); }

    std::shared_ptr<db::AppDatabase> open()
    {
        // The lambda keeps a pointer to the fixture, so the database may not use its clock after
        // the fixture is gone; the close in the destructor ensures that.
        db::DatabaseOptions options;
        options.clock = [this] { return now; };
        return db::openDatabaseFile(dir.file(QStringLiteral("import.db")), options);
    }

    QString attachments() const { return dir.file(QStringLiteral("attachments")); }

    // Gives cmd-1, cmd-2 and so on. Every call without an explicit id counts as a new command; a
    // repeated id would be answered as a replay of the first one.
    QString nextId() { return QStringLiteral("cmd-%1").arg(++commandCount); }

    // The text goes in as UTF-8 bytes under the given file name, whose extension the service
    // checks. Binary or GBK input can't pass through here, as it wouldn't survive the QString.
    CsvImportPreview preview(const QString& csv, bool autoCreate = false, std::optional<qint64> book = std::nullopt,
                             const QString& name = QStringLiteral("bills.csv"))
    {
        return await(service.previewImport(autoCreate, csv.toUtf8(), name, book));
    }

    // `restore` decides whether the book column of the file is followed; with false every row goes
    // to `book`. A test that previews with autoCreate passes it here too, since such a preview
    // accepts rows whose accounts are still to be made.
    CsvImportCommitResult commit(const CsvImportPreview& p, bool autoCreate = false, bool restore = true,
                                 qint64 book = ledger::kDefaultBookId, std::optional<QString> id = std::nullopt)
    {
        return await(service.commitImport(autoCreate, id.value_or(nextId()), p, restore, book));
    }

    // Waits for the undo, so a refusal surfaces here as the failure that EXPECT_FAILURE catches.
    // Pass an id to test a replay.
    void undo(qint64 batch, std::optional<QString> id = std::nullopt)
    {
        await(service.undoBatch(batch, id.value_or(nextId())));
    }

    // The SQL and its arguments are captured by value, so the callback does not depend on the
    // caller's references while the read is pending.
    std::vector<db::ResultRow> rows(const QString& sql, db::SqlArgs args = {})
    {
        return await(database->read([sql, args](db::Connection& c) { return c.select(sql, args); }));
    }

    // The query must name its column v. The two odd defaults tell failures apart: -999 means no
    // row came back, -998 means a row without an integer in v, such as NULL.
    qint64 number(const QString& sql, db::SqlArgs args = {})
    {
        const auto r = rows(sql, args);
        return r.empty() ? -999 : r.front().intValue(u"v").value_or(-998);
    }

    QString text(const QString& sql, db::SqlArgs args = {})
    {
        const auto r = rows(sql, args);
        return r.empty() ? QStringLiteral("<none>") : r.front().textValue(u"v").value_or(QStringLiteral("<null>"));
    }

    // Accounts are looked up by name and the first match counts, so names must be unique within a
    // test. A missing account gives -999, not 0.
    qint64 balance(const QString& name)
    {
        return number(QStringLiteral("SELECT balance_minor AS v FROM asset WHERE name = ?1"), {name});
    }

    // Writes straight to the tables, past the services, for states a test needs to start from,
    // such as negative sorts or a recurring bill that refers to a picture.
    void exec(const QString& sql, db::SqlArgs args = {})
    {
        await(database->write([sql, args](db::Connection& c) {
            c.execute(sql, args);
            return 0;
        }));
    }

    // A table count, for "nothing written".
    QString counts()
    {
        // Builds one line such as "record=4 asset=2 ...", so a single comparison before and after
        // a refused call covers all these tables. SQL can't bind a table name as a parameter,
        // hence the names are spliced in from the fixed list.
        QStringList out;
        for (const char* table :
             {"record", "asset", "account_book", "record_category", "tag", "tag_record", "import_platform"})
            out << QStringLiteral("%1=%2").arg(table).arg(
                number(QStringLiteral("SELECT COUNT(*) AS v FROM %1").arg(QLatin1String(table))));
        out << QStringLiteral("balances=%1").arg(number(QStringLiteral("SELECT TOTAL(balance_minor) AS v FROM asset")));
        return out.join(QLatin1Char(' '));
    }

    // Leaves out the first three bytes of the generated template and decodes the rest, because
    // preview() takes text and encodes it again itself.
    QString templateCsv() const { return QString::fromUtf8(generateOfficialTemplateV3Bytes().mid(3)); }
};

// Seven columns: date, type, category, amount, account, second account, remark. Test rows are
// positional, so "2026-03-01,支出,餐饮,1,,," needs its six commas to line up.
const QString kV1 = QStringLiteral("日期,类型,分类,金额,账户,账户2,备注\n");
// This header and the next come from the code under test, while the rows below are typed by hand.
// Adding or moving a column there shifts the cells of those rows, which then have to be adapted.
const QString kV3 = templateV3Header().join(QLatin1Char(',')) + QLatin1Char('\n');
// Fifteen columns by the rows below: time, type, book, category, subcategory, amount, currency,
// two accounts, remark, tags, fee, discount and two exclusion flags. It is the layout used here to
// test books, currencies and fees.
const QString kOwn = ownExportHeader().join(QLatin1Char(',')) + QLatin1Char('\n');

// Gives a previewed row these pictures beside the names its images cell had.
void giveRowPictures(ValidImportRow& row, QList<QByteArray> images)
{
    // setPictures() takes names and images together, so the row's own names are passed back in to
    // keep them.
    row.setPictures(row.imageNames(), std::move(images));
}

} // namespace

TEST_F(CsvImportTest, PreviewReadsTheTemplateAndHintsAtDuplicates)
{
    // Without autoCreate the expense and the income stay valid although their accounts are
    // unknown. The transfer fails because it needs both accounts, and its message names them.
    CsvImportPreview off = preview(templateCsv());
    EXPECT_EQ(off.analysis.formatLabel, QStringLiteral("模板 v3"));
    EXPECT_EQ(off.analysis.validRows.size(), 2);
    ASSERT_EQ(off.analysis.failItems.size(), 1);
    EXPECT_EQ(off.analysis.failItems[0].message,
              QStringLiteral("转账账单账户不完整，建议导入前先在App内创建账户「储蓄卡, 现金」即可识别此转账"));
    EXPECT_EQ(off.analysis.missingAccountNames, (QStringList{QStringLiteral("现金"), QStringLiteral("储蓄卡")}));
    // Failed rows are part of the total: 2 valid and 1 failed make 3.
    EXPECT_EQ(off.totalRecordCount(), 3);
    EXPECT_EQ(off.duplicateCount, 0);
    // The same file with autoCreate: the missing accounts can be made at commit, so the transfer
    // is valid too and all three rows pass.
    EXPECT_EQ(preview(templateCsv(), true).analysis.validRows.size(), 3);

    // Two rows alike in time, type and amount match one stored record.
    const qint64 cash = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.account(QStringLiteral("现金"));
        b.expense(id, 1250, localMs(2026, 3, 1, 10, 0));
        return id;
    });
    (void)cash;
    // Only the first two rows can match the stored expense of 1250 at 10:00. The third differs in
    // type and the fourth in date. The rows name no account while the stored record has one, so
    // the account plays no part in the match.
    const QString csv = kV1
        + "2026-03-01 10:00,支出,餐饮,12.50,,,\n2026-03-01 10:00,支出,餐饮,12.50,,,\n"
          "2026-03-01 10:00,收入,餐饮,12.50,,,\n2026-03-02 10:00,支出,餐饮,12.50,,,\n";
    EXPECT_EQ(preview(csv).duplicateCount, 2);
    EXPECT_EQ(preview(csv, false, 2).duplicateCount, 0); // another book

    // 5 valid, 2 failed and 3 blank rows.
    const CsvImportPreview mixed =
        preview(kV1
                + "2026-03-01,支出,餐饮,1,,,\n,,\n2026-03-02,支出,餐饮,2,,,\n2026-03-03,支出,餐饮,3,,,\n,,,\n"
                  "2026-03-04,支出,餐饮,x,,,\n2026-03-05,支出,餐饮,5,,,\n , \n2026-03-06,收入,工资,6,,,\n"
                  "2026-03-07,借出,,7,,,\n");
    // The two failures are the row with amount x and the 借出 row. The blank rows ",,", ",,," and "
    // , " are counted apart and stay out of the total of 7.
    EXPECT_EQ(mixed.totalRecordCount(), 7);
    EXPECT_EQ(mixed.analysis.blankRowCount, 3);

    // The bytes are the ones previewed successfully above, so the refusal comes from the file name
    // alone.
    EXPECT_FAILURE(preview(csv, false, std::nullopt, QStringLiteral("bills.txt")), validation,
                   "不支持的文件格式，仅支持 .csv、.xlsx、.xls、.zip");
    EXPECT_FAILURE(preview(QString(), false), validation, "文件内容为空");
}

TEST_F(CsvImportTest, CommitWritesTheTemplateAsOneBatch)
{
    // autoCreate is on because the ledger has neither 现金 nor 储蓄卡; the template's transfer would
    // otherwise not be among the valid rows.
    const CsvImportPreview p = preview(templateCsv(), true);
    const QString id = QStringLiteral("template-commit");
    const CsvImportCommitResult r = commit(p, true, true, ledger::kDefaultBookId, id);
    EXPECT_EQ(r.importedBillCount, 3);
    EXPECT_EQ(r.createdCategoryCount, 0); // 餐饮 and 工资 exist in the seed book
    EXPECT_EQ(r.createdAccountCount, 2);
    EXPECT_EQ(r.createdBookCount, 0);

    // Three bills give four records, because the fee of the transfer is stored as a record of its
    // own, of type 12, in the same batch.
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record WHERE platform_id = ?1", {r.batchId}), 4);
    EXPECT_EQ(text("SELECT file_name AS v FROM import_platform WHERE id = ?1", {r.batchId}),
              QStringLiteral("bills.csv"));
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM tag WHERE name IN ('日常', '午餐') AND parent = 0"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM tag_record"), 2);
    const auto lunch = rows("SELECT money_minor, discount_minor, remark FROM record WHERE type = 0");
    ASSERT_EQ(lunch.size(), 1u);
    // The amount is stored as written, 35.00, with the discount of 2.00 beside it. The cash
    // balance below moves by 3500, so the discount is not taken off a second time.
    EXPECT_EQ(lunch[0].intValue(u"money_minor"), 3500);
    EXPECT_EQ(lunch[0].intValue(u"discount_minor"), 200);
    EXPECT_EQ(number("SELECT money_minor AS v FROM record WHERE type = 1"), 800000);
    EXPECT_EQ(number("SELECT money_minor AS v FROM record WHERE type = 2"), 100000);
    const auto fee = rows("SELECT f.sub_type, f.money_minor, f.asset_id, f.rel_info AS frel, t.rel_info AS trel, "
                          "t.record_id AS tid, f.record_id AS fid, f.record_time - t.record_time AS gap "
                          "FROM record f JOIN record t ON t.type = 2 WHERE f.type = 12");
    ASSERT_EQ(fee.size(), 1u);
    EXPECT_EQ(fee[0].intValue(u"sub_type"), 0);
    EXPECT_EQ(fee[0].intValue(u"money_minor"), 150);
    // The fee is charged to the account that pays the transfer, not to the one that receives it.
    EXPECT_EQ(fee[0].intValue(u"asset_id"), number("SELECT id AS v FROM asset WHERE name = '储蓄卡'"));
    // The fee is dated one millisecond after its transfer, which gives the two a fixed order when
    // records are sorted by time.
    EXPECT_EQ(fee[0].intValue(u"gap"), 1);
    // The link runs both ways: the fee holds the transfer's record id, and the transfer holds a
    // "ltfeei" entry. The undo tests below rely on such pairs being found from either end.
    EXPECT_TRUE(fee[0].textValue(u"frel")->contains(*fee[0].textValue(u"tid")));
    EXPECT_TRUE(fee[0].textValue(u"trel")->contains(QStringLiteral("ltfeei")));
    // From zero: +100000 from the transfer and -3500 for lunch give 96500.
    EXPECT_EQ(balance(QStringLiteral("现金")), 96500);
    // From zero: +800000 income, -100000 transfer and -150 fee give 699850.
    EXPECT_EQ(balance(QStringLiteral("储蓄卡")), 699850);
    EXPECT_EQ(text("SELECT icon AS v FROM asset WHERE name = '现金'"), QStringLiteral("builtin:type.cash"));
    // Use is counted per record: cash has lunch and the transfer, so 2. The card has the income,
    // the transfer and the fee, so 3.
    EXPECT_EQ(number("SELECT used_times AS v FROM asset WHERE name = '现金'"), 2);
    EXPECT_EQ(number("SELECT used_times AS v FROM asset WHERE name = '储蓄卡'"), 3);
    const auto batch = rows("SELECT platform, import_record_count, import_category_count, import_time, hidden "
                            "FROM import_platform");
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].textValue(u"platform"), QStringLiteral("模板 v3"));
    // The batch counts the rows of the file, so 3 here against the 4 records it owns.
    EXPECT_EQ(batch[0].intValue(u"import_record_count"), 3);
    EXPECT_EQ(batch[0].intValue(u"import_time"), now);
    EXPECT_EQ(batch[0].intValue(u"hidden"), 0);

    // The same id again replays the first result and writes nothing.
    const QString before = counts();
    // The result is compared whole, batch id included, so a second batch with equal counts would
    // not pass.
    EXPECT_EQ(commit(p, true, true, ledger::kDefaultBookId, id), r);
    EXPECT_EQ(counts(), before);
    // The same id with another choice is a conflict.
    EXPECT_FAILURE(commit(p, true, false, ledger::kDefaultBookId, id), conflict, "同一提交标识的内容发生变化");
    // commit() draws a new id here, so this is refused for the missing book 999 and not as a
    // conflict with the earlier command.
    EXPECT_FAILURE(commit(p, true, true, 999), validation, "目标账本不存在");
    // "x" is no date, so the only row fails in the preview and the commit is left with nothing to
    // import.
    EXPECT_FAILURE(commit(preview(kV1 + "x,支出,餐饮,1,,,\n")), validation, "没有可导入的有效账单记录");
    EXPECT_EQ(counts(), before);
}

TEST_F(CsvImportTest, TheFileBookColumnSendsRowsToTheirBooks)
{
    const qint64 travel = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("旅行")); });
    // One row for an existing book, one for an unknown book and one without a book. The amounts
    // 1.00, 2.00 and 3.00 identify the records afterwards.
    const QString csv = kOwn
        + "2026-03-01 10:00:00,支出,旅行,餐饮,,1.00,CNY,,,,,,,,\n"
          "2026-03-01 11:00:00,支出,装修,餐饮,,2.00,CNY,,,,,,,,\n"
          "2026-03-01 12:00:00,支出,,餐饮,,3.00,CNY,,,,,,,,\n";
    const qint64 categoriesBefore = number("SELECT COUNT(*) AS v FROM record_category");
    // Books are made although autoCreate is off; following the book column depends on `restore`,
    // which is on by default here.
    const CsvImportCommitResult on = commit(preview(csv));
    EXPECT_EQ(on.createdBookCount, 1);
    // The new book 装修 arrives with its 16 starting categories. These are not reported as created
    // by the import, and the row's 餐饮 is found among them.
    EXPECT_EQ(on.createdCategoryCount, 0);
    const qint64 decor = number("SELECT id AS v FROM account_book WHERE name = '装修'");
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record_category WHERE account_book_id = ?1", {decor}), 16);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record_category") - categoriesBefore, 16);
    EXPECT_EQ(number("SELECT account_book_id AS v FROM record WHERE money_minor = 100"), travel);
    EXPECT_EQ(number("SELECT account_book_id AS v FROM record WHERE money_minor = 200"), decor);
    EXPECT_EQ(number("SELECT account_book_id AS v FROM record WHERE money_minor = 300"), ledger::kDefaultBookId);

    // The first batch has to go before the second commit, so that the queries below see just the
    // three new records.
    undo(on.batchId);
    commit(preview(csv), false, false);
    // With `restore` off the column is ignored, for the known book as well as the unknown one. One
    // distinct book id over all records makes the LIMIT 1 query below sufficient to name it.
    EXPECT_EQ(number("SELECT COUNT(DISTINCT account_book_id) AS v FROM record"), 1);
    EXPECT_EQ(number("SELECT account_book_id AS v FROM record LIMIT 1"), ledger::kDefaultBookId);
}

TEST_F(CsvImportTest, CategoriesAndTagsAreFoundOrMade)
{
    const qint64 book = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.book(QStringLiteral("空账本"));
        b.tagGroup(QStringLiteral("出行"));
        return id;
    });
    // Empties the book of categories, so whatever the rows find in it afterwards was made by this
    // commit.
    exec(QStringLiteral("DELETE FROM record_category WHERE account_book_id = ?1"), {book});
    // 餐饮/午餐 and 餐饮/晚餐 in a book without 餐饮: three new categories.
    const QString header =
        QStringLiteral("日期,类型,账本,一级分类,二级分类,金额,账户,账户2,备注,标签,手续费,优惠,不计预算,不计收支\n");
    CsvImportCommitResult r = commit(preview(header
                                             + "2026-03-01 10:00:00,支出,,餐饮,午餐,1.00,,,,出行,,,,\n"
                                               "2026-03-01 11:00:00,支出,,餐饮,晚餐,2.00,,,,,,,,\n"
                                               "2026-03-01 12:00:00,支出,,午餐,,3.00,,,,,,,,\n"
                                               "2026-03-01 13:00:00,收入,,餐饮,,4.00,,,,,,,,\n"),
                                     false, true, book);
    // Expense and income categories are kept apart, so 餐饮 is made once for each type. 晚餐 reuses
    // the parent that 午餐 brought in, and the third row makes nothing.
    EXPECT_EQ(r.createdCategoryCount, 4); // 餐饮 > 午餐, 晚餐; and an income 餐饮
    EXPECT_EQ(number("SELECT import_category_count AS v FROM import_platform WHERE id = ?1", {r.batchId}), 4);
    const qint64 lunch =
        number("SELECT id AS v FROM record_category WHERE name = '午餐' AND account_book_id = ?1", {book});
    // "午餐" alone is booked on the existing child.
    EXPECT_EQ(number("SELECT record_cat_id AS v FROM record WHERE money_minor = 300"), lunch);
    // The two are the expense and the income category of the same name, not a duplicate from the
    // two expense rows.
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record_category WHERE name = '餐饮' AND account_book_id = ?1", {book}),
              2);
    // A name that exists only as a tag group is a new tag.
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM tag WHERE name = '出行'"), 2);
    // The row's tag link leads to a tag with parent 0, so the row was tagged with the new
    // top-level tag.
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM tag_record JOIN tag USING (tag_id) WHERE tag.parent = 0"), 1);
}

// The categories a commit makes are listed in the order of their names,
// whatever order the rows name them in (an export writes the newest first),
// after the siblings that were there.
TEST_F(CsvImportTest, CategoriesMadeKeepTheOrderOfTheirNames)
{
    const QString header =
        QStringLiteral("日期,类型,账本,一级分类,二级分类,金额,账户,账户2,备注,标签,手续费,优惠,不计预算,不计收支\n");
    // The rows name the children of 餐饮 as 2, 10, 1, which is neither number order nor plain text
    // order. A commit that kept the row order or compared character by character would fail below.
    commit(preview(header + "2026-03-05 10:00:00,支出,,餐饮,餐饮·2,1.00,,,,,,,,\n"
                   + "2026-03-04 10:00:00,支出,,餐饮,餐饮·10,1.00,,,,,,,,\n"
                   + "2026-03-03 10:00:00,支出,,餐饮,餐饮·1,1.00,,,,,,,,\n"
                   + "2026-03-02 10:00:00,支出,,购物,购物·2,1.00,,,,,,,,\n"
                   + "2026-03-01 10:00:00,支出,,购物,购物·1,1.00,,,,,,,,\n"));
    // Lists children by sort and then id, limited to the default book because other books may have
    // a parent of the same name.
    const auto childrenOf = [this](const QString& parent) {
        QStringList names;
        for (const db::ResultRow& r :
             rows(QStringLiteral("SELECT c.name AS v FROM record_category c JOIN record_category p "
                                 "ON c.parent_cat_id = p.id WHERE p.name = ?1 AND p.account_book_id = ?2 "
                                 "ORDER BY c.sort, c.id"),
                  {parent, ledger::kDefaultBookId}))
            names << r.textValue(u"v").value_or(QString());
        return names;
    };
    // Digits are compared as numbers: 10 comes after 2, where a plain text comparison would give
    // 1, 10, 2.
    EXPECT_EQ(childrenOf(QStringLiteral("餐饮")),
              (QStringList{QStringLiteral("餐饮·1"), QStringLiteral("餐饮·2"), QStringLiteral("餐饮·10")}));
    EXPECT_EQ(childrenOf(QStringLiteral("购物")), (QStringList{QStringLiteral("购物·1"), QStringLiteral("购物·2")}));
    // A later import puts its new ones after those that are there.
    commit(preview(header + "2026-03-06 10:00:00,支出,,餐饮,餐饮·0,1.00,,,,,,,,\n"
                   + "2026-03-06 11:00:00,支出,,餐饮,早餐,1.00,,,,,,,,\n"));
    // Sorting covers just the categories of one commit, so 餐饮·0 does not move ahead of the
    // existing 餐饮·1. Between the two new names 早餐 comes first, in line with its first character
    // having the lower code point, U+65E9 against U+9910.
    EXPECT_EQ(childrenOf(QStringLiteral("餐饮")),
              (QStringList{QStringLiteral("餐饮·1"), QStringLiteral("餐饮·2"), QStringLiteral("餐饮·10"),
                           QStringLiteral("早餐"), QStringLiteral("餐饮·0")}));
}

TEST_F(CsvImportTest, AFailingRowLeavesNothingBehind)
{
    // Both pictures begin with the eight-byte PNG signature. The different text behind it gives
    // them different contents and so different file names.
    const QByteArray red = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("red-image-bytes");
    const QByteArray blue = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("blue-image-bytes");
    // Stored before the import and put on an existing record below. The failing commit is given
    // the same picture again, so its cleanup must tell files it added from files that were there.
    const QString kept = attachment::BillAttachmentService::saveImageBytesIn(attachments(), blue, std::nullopt);
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        const QString id = b.expense(cash, 100, localMs(2026, 1, 1));
        b.connection().execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = ?2"), {kept, id});
    });
    const QString before = counts();
    // Row 1 makes a book, categories, a tag, an account and stores two
    // pictures; row 2 has no rate.
    CsvImportPreview p = preview(kOwn
                                     + "2026-03-01 10:00:00,支出,新账本,新分类,,1.00,CNY,新账户,,,新标签,,,,\n"
                                       "2026-03-01 11:00:00,支出,,餐饮,,2.00,XYZ,现金,,,,,,,\n",
                                 true);
    // `red` is new to the directory and `blue` is already in it. Only the first may disappear when
    // the commit fails.
    giveRowPictures(p.analysis.validRows[0], {red, blue});
    // The first row is complete and does its work before the second one fails on the rate of XYZ,
    // so there is something to roll back in the tables and on disk.
    EXPECT_FAILURE(commit(p, true), validation, "缺少外币账单折算汇率（XYZ），请先维护汇率后再导入");
    EXPECT_EQ(counts(), before);
    // The file name follows from the picture's content, so the test can compute where it would lie
    // without the commit reporting it.
    EXPECT_FALSE(QFile::exists(
        QDir(attachments()).filePath(attachment::BillAttachmentService::attachmentFileNameFor(red, std::nullopt))));
    // Removing this file would break the picture of the older record, which still refers to it.
    EXPECT_TRUE(QFile::exists(QDir(attachments()).filePath(kept)));
}

TEST_F(CsvImportTest, TheDoorRefusesRowsItWouldRefuseAnywhere)
{
    // Binding 旅行卡 to another book restricts it: the default book, where the rows below go, may not
    // use it.
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 other = b.book(QStringLiteral("别的账本"));
        const qint64 card = b.account(QStringLiteral("旅行卡"));
        b.connection().execute(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, ?2)"),
                               {card, other});
    });
    const QString before = counts();
    EXPECT_FAILURE(commit(preview(kV1 + "2026-03-01,支出,餐饮,1,旅行卡,,\n")), validation, "所选账户未绑定到当前账本");
    CsvImportPreview lone = preview(kV1 + "2026-03-01,支出,餐饮,1,,,备注\n");
    // Half a surrogate pair can't be sent through the CSV text, because encoding to UTF-8 replaces
    // it. It is therefore planted in the previewed row, which also shows that the commit checks
    // the rows again.
    lone.analysis.validRows[0].remark = QStringLiteral("坏") + QChar(0xD800);
    EXPECT_FAILURE(commit(lone), validation, "备注包含无效字符");
    // The transfer names an account that would have to be made, 新卡, beside the one that is
    // refused. The counts below show that 新卡 isn't left behind.
    EXPECT_FAILURE(commit(preview(kV1 + "2026-03-01,转账,,1,旅行卡,新卡,\n", true), true), validation,
                   "所选账户未绑定到当前账本");
    EXPECT_EQ(counts(), before);
}

TEST_F(CsvImportTest, AccountsAndCurrenciesOfTheRows)
{
    buildLedger(database, [](LedgerBuilder& b) {
        // Rates are units of the currency for one yuan, so converting to yuan divides: 1.00 USD at
        // 0.14 is 7.14 yuan.
        b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        b.currency(QStringLiteral("EUR"), QStringLiteral("0.13"));
        b.account(QStringLiteral("人民币卡"));
        LedgerBuilder::AccountOptions yen;
        yen.currency = QStringLiteral("JPY");
        b.account(QStringLiteral("日元卡"), 0, yen);
    });
    const QString own = kOwn;
    // A USD expense on a CNY account.
    commit(preview(own + "2026-03-01 10:00:00,支出,,餐饮,,100.00,USD,人民币卡,,,,,1.00,,\n"));
    const auto usd = rows("SELECT money_minor, discount_minor, extra_info FROM record");
    ASSERT_EQ(usd.size(), 1u);
    // 10000 / 0.14 = 71428.57, rounded to 71429 in the account's currency.
    EXPECT_EQ(usd[0].intValue(u"money_minor"), 71429);
    // The discount keeps the number from the file, 1.00, and is not converted.
    EXPECT_EQ(usd[0].intValue(u"discount_minor"), 100);
    const QString extra = *usd[0].textValue(u"extra_info");
    // The snapshot keeps the amounts as strings. "sm" is the source side, 10000 plus the discount
    // of 100, while "am" and "bm" hold the converted 71429.
    for (const char* part :
         {"\"sc\":\"USD\"", "\"sm\":\"10100\"", "\"ac\":\"CNY\"", "\"am\":\"71429\"", "\"bm\":\"71429\""})
        EXPECT_TRUE(extra.contains(QLatin1String(part))) << part << " in " << extra.toStdString();
    EXPECT_EQ(balance(QStringLiteral("人民币卡")), -71429);

    // A JPY account without currency column keeps JPY; without a JPY rate the commit fails.
    EXPECT_FAILURE(commit(preview(kV1 + "2026-03-01,支出,餐饮,100.00,日元卡,,\n")), validation,
                   "缺少外币账单折算汇率（JPY），请先维护汇率后再导入");
    // Transfers: a missing rate; CNY to CNY without snapshot.
    EXPECT_FAILURE(commit(preview(own + "2026-03-01 10:00:00,转账,,,,1.00,USD,人民币卡,日元卡,,,,,,\n")), validation,
                   "缺少跨币种转账所需汇率（JPY），请先维护汇率后再导入");
    // The two long names have 60 and 56 characters and differ only after the 50th. Both are cut to
    // 50, so they mean one account, and three accounts are made instead of four.
    const CsvImportCommitResult made =
        commit(preview(kV1 + "2026-03-02,转账,,1.00,人民币卡,新卡,\n2026-03-03,转账,,1.00,人民币卡,"
                           + QString(60, QChar(u'长')) + ",\n2026-03-04,支出,餐饮,1.00," + QString(55, QChar(u'长'))
                           + "x,,\n2026-03-05,支出,餐饮,1.00,招商银行信用卡,,\n",
                       true),
               true);
    EXPECT_EQ(made.createdAccountCount, 3);
    // Amounts in yuan between yuan accounts need no conversion, so no currency snapshot is
    // written.
    EXPECT_EQ(
        number("SELECT COUNT(*) AS v FROM record WHERE platform_id = ?1 AND extra_info IS NOT NULL", {made.batchId}),
        0);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM asset WHERE name = ?1", {QString(50, QChar(u'长'))}), 1);
    // The transfer puts 1.00 in under the one long name and the expense takes 1.00 out under the
    // other, which again shows that they are one account.
    EXPECT_EQ(balance(QString(50, QChar(u'长'))), 100 - 100);
    // The type of a new account is taken from its name, as the file says nothing else about it.
    EXPECT_EQ(number("SELECT type AS v FROM asset WHERE name = '招商银行信用卡'"), 6);

    // New accounts take the single currency they pay in.
    const CsvImportCommitResult currencies =
        commit(preview(own
                           + "2026-03-06 10:00:00,支出,,餐饮,,1.00,USD,美元钱包,,,,,,,\n"
                             "2026-03-06 11:00:00,支出,,餐饮,,1.00,USD,混合钱包,,,,,,,\n"
                             "2026-03-06 12:00:00,支出,,餐饮,,1.00,EUR,混合钱包,,,,,,,\n",
                       true),
               true);
    (void)currencies;
    EXPECT_EQ(text("SELECT currency AS v FROM asset WHERE name = '美元钱包'"), QStringLiteral("USD"));
    EXPECT_EQ(text("SELECT currency AS v FROM asset WHERE name = '混合钱包'"), QStringLiteral("<null>"));
}

// The accounts a commit makes go after every account, in the order the rows
// first name them, from sort 1 when the others sit below it (new accounts of
// the editor go first, with negative sorts).
TEST_F(CsvImportTest, AccountsTheCommitMakesGoAfterTheOthersInTheOrderOfTheRows)
{
    buildLedger(database, [](LedgerBuilder& b) {
        b.account(QStringLiteral("老账户"));
        b.account(QStringLiteral("次账户"));
    });
    // With sorts -3 and -2 the highest one is below zero. Counting on from it would give -1, while
    // the expected first sort is 1.
    exec(QStringLiteral("UPDATE asset SET sort = -3 WHERE name = '老账户'"));
    exec(QStringLiteral("UPDATE asset SET sort = -2 WHERE name = '次账户'"));
    // 乙钱包 is named first and again in the second row, so it comes before 甲钱包 and is made once. 老账户
    // exists already and keeps its place.
    const CsvImportCommitResult made = commit(preview(kV1
                                                          + "2026-03-02,支出,餐饮,1.00,乙钱包,,\n"
                                                            "2026-03-03,转账,,1.00,甲钱包,乙钱包,\n"
                                                            "2026-03-04,支出,餐饮,1.00,老账户,,\n",
                                                      true),
                                              true);
    EXPECT_EQ(made.createdAccountCount, 2);
    QStringList order;
    for (const db::ResultRow& r : rows(QStringLiteral("SELECT name, sort FROM asset ORDER BY sort, id")))
        order << QStringLiteral("%1:%2").arg(*r.textValue(u"name")).arg(*r.intValue(u"sort"));
    // The sorts are compared along with the names, so a right order reached with other numbers, or
    // a renumbering of the old accounts, would fail.
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("老账户:-3"), QStringLiteral("次账户:-2"), QStringLiteral("乙钱包:1"),
                           QStringLiteral("甲钱包:2")}));
}

TEST_F(CsvImportTest, AFeeInTheRowsCurrencyIsConvertedWithItsSnapshot)
{
    buildLedger(database, [](LedgerBuilder& b) {
        b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        b.account(QStringLiteral("人民币卡"), 1000000);
        b.account(QStringLiteral("零钱"));
    });
    commit(preview(kOwn + "2026-03-01 10:00:00,转账,,,,100.00,USD,人民币卡,零钱,,,2.00,,,\n"));
    const auto fee = rows("SELECT money_minor, extra_info FROM record WHERE type = 12");
    ASSERT_EQ(fee.size(), 1u);
    // The fee of 2.00 is in dollars like the row: 200 / 0.14 = 1428.57, rounded to 1429.
    EXPECT_EQ(fee[0].intValue(u"money_minor"), 1429);
    EXPECT_TRUE(fee[0].textValue(u"extra_info")->contains(QStringLiteral("\"sc\":\"USD\"")));
    // The transfer and the fee are converted and rounded separately, 71429 and 1429, and both
    // leave the paying account. The receiving one gets the full 71429.
    EXPECT_EQ(balance(QStringLiteral("人民币卡")), 1000000 - 71429 - 1429);
    EXPECT_EQ(balance(QStringLiteral("零钱")), 71429);
}

TEST_F(CsvImportTest, PayloadsAreVersionedLists)
{
    const CsvImportPreview p = preview(templateCsv(), true);
    // Builds the command without running it. The last argument is a list for picture names, empty
    // here.
    const Command commit = CsvExcelService::commitImportCommand(true, p, false, 1, {}, std::make_shared<QStringList>());
    // The text is compared exactly, order included. The payload carries the book, then `restore`,
    // then autoCreate, the reverse of the call above, followed by time and amount of the 3500 and
    // the 100000 row. Changing a choice changes the payload, and the commit test above expects a
    // conflict when that happens under the same id.
    EXPECT_EQ(jsontext::dump(commit.payload),
              QStringLiteral(R"(["csv-commit-import-v2","bills.csv","模板 v3",3,3,1,false,true,%1,"3500",%2,"100000"])")
                  .arg(localMs(2026, 3, 15, 12, 30))
                  .arg(localMs(2026, 3, 16, 9, 0)));
    EXPECT_EQ(jsontext::dump(CsvExcelService::undoBatchCommand(7, std::make_shared<QStringList>()).payload),
              QStringLiteral(R"(["csv-undo-batch-v1",7])"));
    EXPECT_EQ(jsontext::dump(CsvExcelService::setBatchHiddenCommand(7, true).payload),
              QStringLiteral(R"(["csv-set-batch-hidden-v1",7,true])"));
    // An account count that is missing from the stored result reads as 0, the fifth value here.
    // The line below shows that this leniency doesn't extend to a result that has just the batch
    // id.
    EXPECT_EQ(CsvImportCommitResult::fromJson(
                  Json::parse(R"({"batchId":3,"importedBillCount":2,"createdCategoryCount":1,"createdBookCount":0})")),
              (CsvImportCommitResult{3, 2, 1, 0, 0}));
    EXPECT_FAILURE(CsvImportCommitResult::fromJson(Json::parse(R"({"batchId":3})")), corruptData, "提交结果格式损坏");
}

// The committed bill fixtures (tests/fixtures/import/make_bill_fixtures.py)
// give the rows, failures and pictures their expectation files list.
TEST_F(CsvImportTest, BillFixturesGiveTheirExpectedRows)
{
    auto fixture = [](const QString& name) {
        // ZM_SOURCE_DIR must point to the source tree. When it isn't set, the path starts at
        // /tests and opening the file fails.
        QFile f(qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/fixtures/import/") + name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns
        // the bytes.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    };
    for (const char* file :
         {"bill_template_v3.xlsx", "bill_template_v3.xls", "wechat_gbk.csv", "bundle_pictures.zip"}) {
        SCOPED_TRACE(file);
        const QString name = QString::fromLatin1(file);
        const Json expect = Json::parse(fixture(name + QStringLiteral(".expect.json")).toStdString());
        // Calls the service directly, since preview() would turn the bytes into text and back and
        // destroy the workbook, GBK and zip inputs.
        const CsvImportPreview p = await(service.previewImport(false, fixture(name), name, std::nullopt));
        EXPECT_EQ(p.analysis.formatLabel, jsontext::stringOf(expect["format"]));
        EXPECT_EQ(p.analysis.blankRowCount, expect["blank"].get<int>());
        // ASSERT, because the loop below indexes the list by the expected size.
        ASSERT_EQ(p.analysis.failItems.size(), qsizetype(expect["failed"].size()));
        for (size_t i = 0; i < expect["failed"].size(); ++i) {
            const Json& f = expect["failed"][i];
            EXPECT_EQ(p.analysis.failItems[qsizetype(i)].rowNumber, f["row"].get<int>());
            EXPECT_EQ(p.analysis.failItems[qsizetype(i)].message, jsontext::stringOf(f["message"]));
        }
        ASSERT_EQ(p.analysis.validRows.size(), qsizetype(expect["valid"].size()));
        for (size_t i = 0; i < expect["valid"].size(); ++i) {
            const Json& e = expect["valid"][i];
            const ValidImportRow& r = p.analysis.validRows[qsizetype(i)];
            // Adds the row number of the source file to every failure message of this pass, on top
            // of the file name from the outer trace.
            SCOPED_TRACE(e["row"].get<int>());
            EXPECT_EQ(ledger::recordTypeCode(r.type), e["type"].get<int>());
            EXPECT_EQ(r.amountMinor, BigInt(e["amount"].get<qint64>()));
            EXPECT_EQ(r.categoryName, jsontext::stringOf(e["category"]));
            EXPECT_EQ(r.accountName, jsontext::stringOf(e["account"]));
            EXPECT_EQ(r.remark, jsontext::stringOf(e["remark"]));
            // Formats in local time, which the fixture's zone fixes, so the expectation files can
            // hold plain wall-clock times.
            EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(r.recordTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      jsontext::stringOf(e["time"]));
            QStringList tags;
            // Expectation files may leave out tags, and likewise images and imageNames; a missing
            // key then means the row must have none.
            for (const Json& t : e.value("tags", Json::array()))
                tags << jsontext::stringOf(t);
            EXPECT_EQ(r.tags, tags);
            // A row without a discount must give nullopt; a discount of zero would not be equal to
            // it.
            EXPECT_EQ(r.discountMinor,
                      e.contains("discount") ? std::optional<BigInt>(e["discount"].get<qint64>()) : std::nullopt);
            QList<QByteArray> images;
            // The expectation lists fixture file names, and the pictures are compared byte for
            // byte with those files.
            for (const Json& t : e.value("images", Json::array()))
                images << fixture(jsontext::stringOf(t));
            EXPECT_EQ(r.images(), images);
            QStringList names;
            for (const Json& t : e.value("imageNames", Json::array()))
                names << jsontext::stringOf(t);
            EXPECT_EQ(r.imageNames(), names);
        }
    }
}

// ---- undo -------------------------------------------------------------------

class CsvBatchUndoTest : public CsvImportTest {
public:
    // The template imported with new accounts; the batch id.
    qint64 importTemplate() { return commit(preview(templateCsv(), true), true).batchId; }
    QString recordOfType(int type)
    {
        return text("SELECT record_id AS v FROM record WHERE type = ?1 ORDER BY record_time LIMIT 1", {type});
    }
};

TEST_F(CsvBatchUndoTest, UndoRemovesTheBatchAndReversesItsBalances)
{
    const qint64 batch = importTemplate();
    const qint64 cash = number("SELECT id AS v FROM asset WHERE name = '现金'");
    const QString id = QStringLiteral("undo-1");
    undo(batch, id);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM tag_record"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM import_platform"), 0);
    // Both accounts were made by the import and started at zero, so a full reversal must end at
    // exactly zero.
    EXPECT_EQ(balance(QStringLiteral("现金")), 0);
    EXPECT_EQ(balance(QStringLiteral("储蓄卡")), 0);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM asset"), 2); // accounts stay
    // Tags made by the import outlive the undo just as the accounts do; what goes is their links
    // to the records.
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM tag WHERE name = '日常'"), 1);
    (void)cash;

    // A replay runs nothing; a new undo of the same batch fails.
    undo(batch, id);
    // The failure shows that the replay above was answered from the id: the batch itself is
    // already gone, so a real second run would be refused like this one.
    EXPECT_FAILURE(undo(batch), validation, "导入批次不存在或已撤销");
    EXPECT_FAILURE(await(service.setBatchHidden(batch, nextId(), true)), validation, "导入批次不存在");
}

TEST_F(CsvBatchUndoTest, ABatchWithoutRecordsStillGoes)
{
    const qint64 batch = importTemplate();
    // Empties the batch before the undo, so the batch row is all that is left to remove.
    buildLedger(database, [](LedgerBuilder& b) {
        ledger::removeRecords(b.connection(), b.connection().selectRows(db::RecordsTable()));
    });
    // Read after the records were removed, so the check below covers the undo alone: with no
    // records left it may not move any balance.
    const qint64 cash = balance(QStringLiteral("现金"));
    undo(batch);
    EXPECT_EQ(balance(QStringLiteral("现金")), cash);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM import_platform"), 0);
}

TEST_F(CsvBatchUndoTest, HidingMovesTheBatchOnly)
{
    const qint64 batch = importTemplate();
    const QString before = counts();
    await(service.setBatchHidden(batch, nextId(), true));
    // A second hide under a new id is accepted, because the call sets the given state and doesn't
    // toggle it.
    await(service.setBatchHidden(batch, nextId(), true));
    EXPECT_EQ(number("SELECT hidden AS v FROM import_platform"), 1);
    await(service.setBatchHidden(batch, nextId(), false));
    EXPECT_EQ(number("SELECT hidden AS v FROM import_platform"), 0);
    // Hiding leaves the records and the balances alone; the accounts still count the hidden batch.
    EXPECT_EQ(counts(), before);
}

TEST_F(CsvBatchUndoTest, LinkedRecordsGoOrLoseTheirLinks)
{
    const qint64 batch = importTemplate();
    const QString lunch = recordOfType(0);
    const qint64 cash = number("SELECT id AS v FROM asset WHERE name = '现金'");
    const qint64 card = number("SELECT id AS v FROM asset WHERE name = '储蓄卡'");
    // A refund added later to a batch record, and the fee moved to no batch.
    buildLedger(database, [&](LedgerBuilder& b) {
        // The refund belongs to no batch, but its origin does, so it has to go along. The same
        // holds for the fee taken out of the batch on the next line, whose transfer is removed.
        b.refund(lunch, cash, 500, localMs(2026, 3, 20));
        b.connection().execute(QStringLiteral("UPDATE record SET platform_id = -1 WHERE type = 12"));
    });
    // Outside the batch: an expense with a refund that goes with the batch,
    // and a transfer whose fee record goes with the batch.
    const QString outsideOrigin = buildLedger(database, [&](LedgerBuilder& b) {
        // `kept` and `gone` refund the same expense, and only `gone` is put into the batch. The
        // undo must therefore take one link out of the expense and leave the other.
        const QString origin = b.expense(cash, 3000, localMs(2026, 3, 1));
        const QString kept = b.refund(origin, cash, 100, localMs(2026, 3, 2));
        const QString gone = b.refund(origin, cash, 200, localMs(2026, 3, 3));
        const QString transfer = b.transfer(card, cash, 1000, localMs(2026, 3, 4), 50);
        // The fee record has no id at hand, so it is found by the transfer id that its rel_info
        // contains.
        b.connection().execute(QStringLiteral("UPDATE record SET platform_id = ?1 WHERE record_id = ?2 OR "
                                              "(type = 12 AND rel_info LIKE '%' || ?3 || '%')"),
                               {batch, gone, transfer});
        (void)kept;
        return origin;
    });
    // Read after all the extra records were booked, so the difference below is the effect of the
    // undo alone.
    const qint64 cashBefore = balance(QStringLiteral("现金"));
    undo(batch);
    // Left: the outside expense with one refund, the outside transfer.
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record"), 3);
    // Two fees are gone for opposite reasons: the template's fee followed its transfer, and the
    // other was itself in the batch.
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record WHERE type = 12"), 0);
    const QString originLinks = text("SELECT rel_info AS v FROM record WHERE record_id = ?1", {outsideOrigin});
    // One link entry is left, the one to the refund that stays.
    EXPECT_EQ(originLinks.count(QStringLiteral("\"rfbinfo\"")), 1) << originLinks.toStdString();
    // The outside transfer remains. Its only link was to the removed fee, so the field becomes
    // NULL and not an empty object.
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record WHERE type = 2 AND rel_info IS NULL"), 1);
    // Reversed: the batch (-3500 + 100000) and the later refund (+500) on
    // cash; the outside refund of 200 (+200) and fee of 50 on the card.
    EXPECT_EQ(balance(QStringLiteral("现金")), cashBefore - (-3500 + 100000 + 500 + 200));
}

TEST_F(CsvBatchUndoTest, HalfAnInstalmentPeriodIsRefused)
{
    const qint64 batch = importTemplate();
    const QString lunch = recordOfType(0);
    buildLedger(database, [&](LedgerBuilder& b) {
        const QString other = b.expense(b.account(QStringLiteral("信用卡")), 100, localMs(2026, 3, 1));
        // The shared key k1 ties a batch record to one outside the batch. Undoing the batch would
        // delete one half of the pair and leave the other.
        b.connection().execute(QStringLiteral("UPDATE record SET installment = 'k1' WHERE record_id IN (?1, ?2)"),
                               {lunch, other});
    });
    const QString before = counts();
    EXPECT_FAILURE(undo(batch), validation, "导入批次包含半边分期关联账单，不能单独撤销删除；请前往分期详情统一管理");
    // The refusal has to come before any change, so the whole batch stays in place, including the
    // records without an instalment.
    EXPECT_EQ(counts(), before);
}

TEST_F(CsvBatchUndoTest, ALoanIsRecomputedNotNetted)
{
    const qint64 batch = importTemplate();
    const qint64 loan = buildLedger(database, [&](LedgerBuilder& b) {
        debt::DebtDraft d;
        d.name = QStringLiteral("借给小王");
        d.principal = Money::minor(20000);
        d.startDateMs = localMs(2026, 3, 1);
        // Relies on the import above having made 现金; front() on an empty result would be
        // undefined.
        d.fundingAccountId = b.connection()
                                 .select(QStringLiteral("SELECT id FROM asset WHERE name = '现金'"))
                                 .front()
                                 .intValue(u"id")
                                 .value_or(-1);
        const qint64 id = b.debt(d);
        // Moves the lending record into the batch, so the undo has to deal with a record that
        // carries the principal of a loan.
        b.connection().execute(QStringLiteral("UPDATE record SET platform_id = ?1 WHERE type = 6"), {batch});
        return id;
    });
    EXPECT_EQ(number("SELECT balance_minor AS v FROM asset WHERE id = ?1", {loan}), 20000);
    undo(batch);
    // Without its lending record nothing of the 20000 is left, so the loan account returns to
    // zero.
    EXPECT_EQ(number("SELECT balance_minor AS v FROM asset WHERE id = ?1", {loan}), 0);
    // The undo gives back the 20000 lent as well as reversing the template's rows, so cash is at
    // zero again.
    EXPECT_EQ(balance(QStringLiteral("现金")), 0);
}

TEST_F(CsvBatchUndoTest, PicturesStillReferencedOrPinnedStay)
{
    auto image = [](const char* tag) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(tag); };
    // The first row names ../x.png, which from the attachment directory leads to a file beside it.
    // That file is created below, and the undo must not follow the name and delete it.
    CsvImportPreview p = preview(kV3
                                 + "2026-03-01,支出,餐饮,1,,,,../x.png,,,,,\n2026-03-02,支出,餐饮,2,,,,,,,,,\n"
                                   "2026-03-03,支出,餐饮,3,,,,,,,,,\n2026-03-04,支出,餐饮,4,,,,,,,,,\n"
                                   "2026-03-05,支出,餐饮,5,,,,,,,,,\n2026-03-06,支出,餐饮,6,,,,,,,,,\n");
    // Each of the first five rows gets a picture for one case: used by another record, by a
    // recurring bill, by an instalment plan, pinned by a draft, and used by nobody else.
    giveRowPictures(p.analysis.validRows[0], {image("shared")});
    giveRowPictures(p.analysis.validRows[1], {image("period")});
    giveRowPictures(p.analysis.validRows[2], {image("plan")});
    giveRowPictures(p.analysis.validRows[3], {image("pinned")});
    giveRowPictures(p.analysis.validRows[4], {image("gone")});
    const qint64 batch = commit(p).batchId;
    // Computes the stored name from the content, as the commit result doesn't report the names.
    auto nameOf = [&](const char* tag) {
        return attachment::BillAttachmentService::attachmentFileNameFor(image(tag), std::nullopt);
    };
    auto exists = [&](const QString& name) { return QFile::exists(QDir(attachments()).filePath(name)); };
    QFile outside(dir.file(QStringLiteral("x.png")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // A record outside the batch uses the first picture too, so deleting the file with the batch
    // would leave that record without it.
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        const QString keep = b.expense(cash, 100, localMs(2026, 3, 9));
        b.connection().execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = ?2"),
                               {nameOf("shared"), keep});
    });
    // Pictures are also referred to from outside the record table. A cleanup that searched the
    // records alone would delete this one and the plan's below.
    exec(QStringLiteral(
             "INSERT INTO record_period (record_type, money_minor, book_id, period_type, period_type_date, "
             "period_start_date, period_end_date, create_time, images) VALUES (0, 100, 1, 0, '', 0, 0, 0, ?1)"),
         {nameOf("period")});
    exec(QStringLiteral(
             "INSERT INTO installment (name, principal_minor, periods, charge_minor, charge_way, remainder_in, "
             "cal_way, start_date, asset_id, next_period, next_period_date, book_id, create_date, images) "
             "VALUES ('p', 100, 3, 0, 0, 0, 0, 0, -1, 1, 0, 1, 0, ?1)"),
         {nameOf("plan")});
    // A pinned picture stands for a draft that isn't saved yet, so no table refers to it and the
    // pin alone keeps the file. Pins are made through static calls, so this one is released again
    // after the undo.
    attachment::BillAttachmentService::pinDraftAttachment(nameOf("pinned"));
    undo(batch);
    attachment::BillAttachmentService::unpinDraftAttachment(nameOf("pinned"));
    EXPECT_TRUE(exists(nameOf("shared")));
    EXPECT_TRUE(exists(nameOf("period")));
    EXPECT_TRUE(exists(nameOf("plan")));
    EXPECT_TRUE(exists(nameOf("pinned")));
    // The counter-check: nothing else refers to this picture, so the cleanup must really have run
    // and removed it.
    EXPECT_FALSE(exists(nameOf("gone")));
    EXPECT_TRUE(outside.exists());
}

TEST_F(CsvBatchUndoTest, AnUnreadableDirectoryAfterTheUndoStillReportsSuccess)
{
    CsvImportPreview p = preview(kV3 + "2026-03-01,支出,餐饮,1,,,,,,,,,\n");
    // The row needs a picture, otherwise the undo would have no file to clean up and no reason to
    // ask for the directory.
    giveRowPictures(p.analysis.validRows[0], {QByteArray("\x89PNG\r\n\x1a\nx", 9)});
    const qint64 batch = commit(p).batchId;
    // Set after the commit, which needs the directory itself to store the picture.
    directoryFails = true;
    // A failure would be thrown here and fail the test. The picture cleanup comes second to the
    // undo, so its failure may not be reported as a failed undo.
    undo(batch);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM import_platform"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) AS v FROM record"), 0);
}

} // namespace zm::test

namespace zm::test {
namespace {

// One record as a user compares it after moving: its time, type, amount
// with the currency it was written in, accounts, category, tags, remark.
QString recordLine(const db::ResultRow& r)
{
    // The result is one string, so a failed comparison prints both records in full. The column
    // names must match the aliases in the query of recordLines().
    QStringList parts;
    for (const char16_t* column : {u"record_time", u"type", u"money_minor", u"sc", u"sm", u"account", u"from_account",
                                   u"to_account", u"parent", u"category", u"tags", u"remark"}) {
        // Reads each column both as text and as integer and prefers the integer, so one loop
        // serves all columns. NULL becomes "-", which keeps the positions aligned.
        const auto text = r.textValue(QStringView(column));
        const auto number = r.intValue(QStringView(column));
        parts << (number ? QString::number(*number) : text.value_or(QStringLiteral("-")));
    }
    return parts.join(QStringLiteral(" | "));
}

QStringList recordLines(db::AppDatabase& database)
{
    // Ids are left out because they differ between two ledgers; names stand in for them.
    // json_valid() comes first because json_extract() raises an error on malformed JSON. Tags are
    // joined in name order, and records are sorted by time, type and amount, so that equal ledgers
    // give equal lists.
    return await(database.read([](db::Connection& c) {
        QStringList lines;
        for (
            const db::ResultRow& r : c.select(QStringLiteral(
                "SELECT r.record_time, r.type, r.money_minor, r.remark, "
                "CASE WHEN json_valid(r.extra_info) THEN json_extract(r.extra_info, '$.curr.sc') END AS sc, "
                "CASE WHEN json_valid(r.extra_info) THEN json_extract(r.extra_info, '$.curr.sm') END AS sm, "
                "a.name AS account, f.name AS from_account, t.name AS to_account, p.name AS parent, "
                "k.name AS category, (SELECT group_concat(name, ',') FROM (SELECT g.name FROM tag_record x JOIN tag "
                "g ON g.tag_id = x.tag_id WHERE x.record_id = r.record_id ORDER BY g.name)) AS tags "
                "FROM record r LEFT JOIN asset a ON a.id = r.asset_id LEFT JOIN asset f ON f.id = r.from_asset_id "
                "LEFT JOIN asset t ON t.id = r.to_asset_id LEFT JOIN record_category k ON k.id = r.record_cat_id "
                "LEFT JOIN record_category p ON p.id = k.parent_cat_id ORDER BY r.record_time, r.type, r.money_minor")))
            lines << recordLine(r);
        return lines;
    }));
}

std::shared_ptr<db::AppDatabase> openLedger(const QString& path)
{
    // Uses the default options, unlike the fixture, since this test doesn't check any time stamped
    // by the database clock.
    return db::openDatabaseFile(path, db::DatabaseOptions{});
}

} // namespace

// A ledger with yuan, dollar and yen records, exported, goes into a fresh
// ledger: the preview names the currencies without a rate and the commit
// refuses until they have one; then every record comes back as it was.
TEST(CsvRoundTripTest, AnExportImportedIntoAFreshLedgerGivesEveryRecordBack)
{
    ScopedTimeZone zone("Asia/Shanghai");
    TempDir dir;
    std::shared_ptr<db::AppDatabase> source = openLedger(dir.file(QStringLiteral("source.db")));
    // Shared by both ledgers so that they convert alike. The fresh one gets the rates later, after
    // the refusal has been tested.
    const auto rates = [](LedgerBuilder& b) {
        b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        b.currency(QStringLiteral("JPY"), QStringLiteral("20"));
    };
    buildLedger(source, [&](LedgerBuilder& b) {
        rates(b);
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 bank = b.account(QStringLiteral("银行卡"), 500000);
        const qint64 dollars = b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")});
        const qint64 yen = b.account(QStringLiteral("日元卡"), 0, {.currency = QStringLiteral("JPY")});
        const qint64 food = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
        const qint64 lunch =
            b.category(ledger::kDefaultBookId, QStringLiteral("午餐"), catalog::CategoryType::expense, food);
        const QString daily = b.tag(QStringLiteral("日常"));
        const QString trip = b.tag(QStringLiteral("旅行"));
        // The table of cases: one record each.
        b.expense(cash, 3580, localMs(2026, 3, 1, 12, 5),
                  {.categoryId = lunch, .remark = QStringLiteral("午饭, 加蛋"), .tagIds = {daily}});
        b.income(bank, 1200000, localMs(2026, 3, 2, 9, 0), {.remark = QStringLiteral("工资")});
        // The tags are given in another order than their names sort, and the time has seconds,
        // which the export has to carry as well.
        b.expense(dollars, 1999, localMs(2026, 3, 3, 20, 15, 30), {.categoryId = food, .tagIds = {trip, daily}});
        b.expense(yen, 120000, localMs(2026, 3, 4, 8, 0), {.remark = QStringLiteral("拉面")});
        ledger::RecordDraft abroad;
        abroad.type = ledger::RecordType::expense;
        abroad.money = Money::minor(7143); // 10.00 USD at the ledger's rate
        abroad.bookId = ledger::kDefaultBookId;
        abroad.recordTime = localMs(2026, 3, 5, 18, 30);
        abroad.categoryId = lunch;
        abroad.assetId = cash;
        abroad.remark = QStringLiteral("用现金付的美元账单");
        ledger::CurrencySnapshot s;
        // The record is booked in yuan on the cash account while its bill was in dollars: 1000 /
        // 0.14 = 7142.86, rounded to 7143. The file must carry enough for the import to rebuild
        // both amounts.
        s.sourceCurrency = QStringLiteral("USD");
        s.sourceMinor = 1000;
        s.accountCurrency = QStringLiteral("CNY");
        s.accountMinor = 7143;
        abroad.extra.setCurrency(s);
        b.record(abroad);
        // The fee of 150 becomes a record of its own but has to travel in the row of its transfer.
        b.transfer(bank, cash, 20000, localMs(2026, 3, 6, 10, 0), 150, {.remark = QStringLiteral("取现")});
    });
    const QStringList before = recordLines(*source);
    ASSERT_EQ(before.size(), 7); // six records and the transfer's fee
    CsvExcelService sourceService(source, [&dir] { return dir.file(QStringLiteral("source-pictures")); });
    const CsvExportResult exported = await(sourceService.exportCsv({}));
    // Six rows for seven records, because the fee is written into the transfer's row.
    EXPECT_EQ(exported.rowCount, 6);

    std::shared_ptr<db::AppDatabase> fresh = openLedger(dir.file(QStringLiteral("fresh.db")));
    CsvExcelService freshService(fresh, [&dir] { return dir.file(QStringLiteral("fresh-pictures")); });
    // autoCreate is needed, as the fresh ledger has none of the four accounts.
    const CsvImportPreview p =
        await(freshService.previewImport(true, exported.bytes, exported.fileName, ledger::kDefaultBookId));
    EXPECT_EQ(p.analysis.validRows.size(), 6);
    EXPECT_TRUE(p.analysis.failItems.isEmpty());
    // Yuan is absent from the list because it needs no rate.
    EXPECT_EQ(p.currencies, (QStringList{QStringLiteral("USD"), QStringLiteral("JPY")}));
    const ledger::RateTable noRates = await(fresh->read([](db::Connection& c) { return ledger::loadRates(c); }));
    EXPECT_EQ(currenciesWithoutRate(p.currencies, noRates), p.currencies);
    // The first currency without a rate stops the whole commit, so the message names USD and not
    // JPY.
    EXPECT_FAILURE(await(freshService.commitImport(true, QStringLiteral("c1"), p, true, ledger::kDefaultBookId)),
                   validation, "缺少外币账单折算汇率（USD），请先维护汇率后再导入");

    buildLedger(fresh, rates);
    const ledger::RateTable withRates = await(fresh->read([](db::Connection& c) { return ledger::loadRates(c); }));
    EXPECT_TRUE(currenciesWithoutRate(p.currencies, withRates).isEmpty());
    // The preview from before the rates were entered is used again: rates are looked up at commit,
    // so the file need not be read a second time. The new id makes this a separate command.
    const CsvImportCommitResult r =
        await(freshService.commitImport(true, QStringLiteral("c2"), p, true, ledger::kDefaultBookId));
    EXPECT_EQ(r.importedBillCount, 6);
    EXPECT_EQ(r.createdAccountCount, 4);
    // Seven lines are expected again, so the fee must have been made from the transfer's row, with
    // its time one millisecond later as in the source.
    const QStringList after = recordLines(*fresh);
    // ASSERT, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "record " << i;
    // Both databases are closed explicitly before the temporary directory that holds their files
    // is destroyed at the end of the scope.
    await(source->close());
    await(fresh->close());
}

} // namespace zm::test
