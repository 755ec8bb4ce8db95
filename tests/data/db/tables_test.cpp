// The 22 data tables on a real file: required columns, defaults, CHECK and
// NOT NULL constraints, money at the ends of the 64-bit range, the three kinds
// of ids and the row-level helpers that need stored rows.
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/db/errors.h"
#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/db/tables/row_rules.h"
#include "data/db/tables/schema.h"
#include "data/db/tables/service_ids.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <type_traits>

namespace zm::db {
namespace {

// The limits of a money column. They are turned into BigInt before 1 is added or subtracted, as
// the same step in qint64 would overflow.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// ---- one minimal insert per table: its required columns only ---------------
// `n` makes text keys unique so that several rows can be inserted.

AccountBooksCompanion minimal(const AccountBooksTable&, int)
{
    // The overload is chosen by the type of the table descriptor, which lets generic tests call
    // minimal(table, n) for any data table. The number is ignored where the key is an integer,
    // since the database or the caller gives the id and other columns may repeat.
    return {.name = QString("旅行账本"), .createDate = 1000};
}
AssetsCompanion minimal(const AssetsTable&, int)
{
    return {.name = QString("现金"), .balanceMinor = 0, .type = 0, .createDate = 1000, .initMoneyMinor = 0};
}
BankCardsCompanion minimal(const BankCardsTable&, int)
{
    return {.cardType = 0,
            .cardName = QString("工资卡"),
            .cardNo = QString("6222020200112233"),
            .cardOwner = QString(""),
            .createDate = 1000};
}
BudgetsCompanion minimal(const BudgetsTable&, int)
{
    return {.budgetType = 0,
            .recordCatId = -1,
            .amountMinor = 500000,
            .bookId = 1,
            .section = QString("2026-11"),
            .createDate = 1000};
}
ImportPlatformsCompanion minimal(const ImportPlatformsTable&, int)
{
    return {.platform = QString("支付宝账单"), .importRecordCount = 3, .importCategoryCount = 1, .importTime = 1000};
}
// The record id is the key, so n goes into it: 1 gives rec-1. Calling twice with the same number
// deliberately produces the same key, which the duplicate test uses.
RecordsCompanion minimal(const RecordsTable&, int n)
{
    return {
        .recordId = QString("rec-%1").arg(n), .type = 0, .moneyMinor = 1234, .recordTime = 2000, .accountBookId = 1};
}
RecordCategoriesCompanion minimal(const RecordCategoriesTable&, int)
{
    return {.name = QString("书籍"), .type = 0, .accountBookId = 1};
}
RemarksCompanion minimal(const RemarksTable&, int) { return {.content = QString("午饭"), .recordCatId = 1}; }
RecordTemplatesCompanion minimal(const RecordTemplatesTable&, int)
{
    return {.type = 0, .moneyMinor = 0, .bookId = 1, .createDate = 1000};
}
WishesCompanion minimal(const WishesTable&, int n)
{
    return {.id = QString("wish-%1").arg(n), .content = QString("相机"), .valueMinor = 500000, .createDate = 1000};
}
RecordPeriodsCompanion minimal(const RecordPeriodsTable&, int)
{
    return {.recordType = 0,
            .moneyMinor = 100,
            .bookId = 1,
            .periodType = 2,
            .periodTypeDate = QString(R"(["1"])"),
            .periodStartDate = 1000,
            .periodEndDate = -1,
            .createTime = 1000};
}
ReminderEventsCompanion minimal(const ReminderEventsTable&, int) { return {.reminderTime = 450}; }
InstallmentsCompanion minimal(const InstallmentsTable&, int)
{
    return {.name = QString("手机"),
            .principalMinor = 600000,
            .periods = 12,
            .chargeMinor = 0,
            .chargeWay = 0,
            .remainderIn = 0,
            .calWay = 0,
            .startDate = 1000,
            .assetId = 1,
            .nextPeriod = 1,
            .nextPeriodDate = 1000,
            .bookId = 1,
            .createDate = 1000};
}
NotesCompanion minimal(const NotesTable&, int)
{
    return {.content = QString("便签"), .createTime = 1000, .updateTime = 1000};
}
TagsCompanion minimal(const TagsTable&, int n) { return {.tagId = QString("tag-%1").arg(n), .name = QString("出差")}; }
// The key is the pair of both columns. Changing the tag alone is enough to make it unique, so the
// record stays rec-1.
TagRecordsCompanion minimal(const TagRecordsTable&, int n)
{
    return {.tagId = QString("tag-%1").arg(n), .recordId = QString("rec-1")};
}
MoneySavePlansCompanion minimal(const MoneySavePlansTable&, int)
{
    return {.name = QString("存钱"),
            .planType = 2,
            .cycleType = 3,
            .startDate = 1000,
            .endDate = 2000,
            .planMoneyMinor = 120000,
            .savedMoneyMinor = 0,
            .startMoneyMinor = 10000,
            .incrementalMinor = 0,
            .createDate = 1000,
            .nextSaveDate = -1};
}
MoneySavePlanRecordsCompanion minimal(const MoneySavePlanRecordsTable&, int)
{
    return {.planId = 1, .recordDate = 1000, .recordMoneyMinor = 10000};
}
AssetBooksCompanion minimal(const AssetBooksTable&, int n) { return {.assetId = n, .bookId = 1}; }
StatStoriesCompanion minimal(const StatStoriesTable&, int n)
{
    return {.id = QString("story-%1").arg(n), .story = QString("本月"), .bookId = 1, .sdate = 1, .edate = 2};
}
AutoMapsCompanion minimal(const AutoMapsTable&, int) { return {.key = QString("星巴克")}; }
// The codes are C1, C2 and so on, which cannot collide with the seeded CNY.
CurrenciesCompanion minimal(const CurrenciesTable&, int n)
{
    return {.code = QString("C%1").arg(n),
            .name = QString("测试币"),
            .symbol = QString("$"),
            .rateToAnchor = QString("0.14"),
            .anchorCode = QString("CNY")};
}

// True for a table that has a minimal() overload. The schema list also names tables without one,
// and this is how forEachDataTable tells them apart.
template <typename T>
concept HasMinimal = requires(const T& t)
{
    minimal(t, 0);
};

// Calls f(descriptor) for each of the 22 data tables, in schema order.
template <typename F>
int forEachDataTable(F&& f)
{
    // The count is returned because a data table without a minimal() overload would be passed over
    // silently. The test of required columns compares it with 22.
    int visited = 0;
// Expands to one block per schema table. The constexpr condition keeps the callback from being
// instantiated for a table without minimal(), where its body would not compile.
#define ZM_TEST_X(member, Descriptor)       \
    if constexpr (HasMinimal<Descriptor>) { \
        f(Descriptor());                    \
        ++visited;                          \
    }
    ZM_SCHEMA_TABLES(ZM_TEST_X)
#undef ZM_TEST_X
    return visited;
}

// ---- generic edits of a companion or row by column index -------------------
// (the companion is a local copy, so writing through the visitor is sound)

template <typename C>
C withoutValue(C c, int index)
{
    // The visitor passes each value with its column index, the same index that
    // TableInfo::columns() uses, so a column found there can be edited here.
    c.forEachValue([&](int i, const auto& v) {
        if (i == index) {
            using V = std::remove_cvref_t<decltype(v)>;
            // A default-constructed Value is absent, so this removes the column from the companion
            // and does not set it to NULL.
            const_cast<V&>(v) = V();
        }
    });
    return c;
}

template <typename C>
C withInteger(C c, int index, qint64 value)
{
    // The type is tested at compile time because V(value) has to compile for each field it is
    // applied to. An index that names a column of another type, a nullable integer included,
    // leaves the companion unchanged without an error.
    c.forEachValue([&](int i, const auto& v) {
        using V = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Value<qint64>>) {
            if (i == index)
                const_cast<V&>(v) = V(value);
        }
    });
    return c;
}

template <typename C>
C withMoney(C c, int index, const BigInt& value)
{
    c.forEachValue([&](int i, const auto& v) {
        using V = std::remove_cvref_t<decltype(v)>;
        // Money is held as BigInt in NOT NULL columns and as an optional in nullable ones, and
        // both have to be reached to cover every money column.
        if constexpr (std::is_same_v<V, Value<BigInt>> || std::is_same_v<V, Value<std::optional<BigInt>>>) {
            if (i == index)
                const_cast<V&>(v) = V(value);
        }
    });
    return c;
}

// Returns nothing for a NULL amount and also for an index that is not a money field, so callers
// must pass the index of a money column.
template <typename Row>
std::optional<BigInt> moneyField(const Row& row, int index)
{
    std::optional<BigInt> out;
    row.forEachField([&](int i, const auto& f) {
        using F = std::remove_cvref_t<decltype(f)>;
        if constexpr (std::is_same_v<F, BigInt>) {
            if (i == index)
                out = f;
        } else if constexpr (std::is_same_v<F, std::optional<BigInt>>) {
            if (i == index)
                out = f;
        }
    });
    return out;
}

// The role is set on the key column, so one such column makes it an AUTOINCREMENT table.
bool isAutoincrementTable(const TableInfo& t)
{
    for (const ColumnInfo& c : t.columns())
        if (c.spec->key == KeyRole::autoIncrement)
            return true;
    return false;
}

// What remains are tables with a plain INTEGER key: the key is the row id itself, but SQLite does
// not remember ids that were deleted. account_book is one; currency, keyed by text, is not.
bool isServiceIdTable(const TableInfo& t) { return !isAutoincrementTable(t) && !t.hasRowid(); }

// Each test gets a new file with the whole schema and the seeded rows. The seed explains the first
// ids seen below: a new account book gets 2, after the one seeded book, and a new category gets
// 17, after the sixteen. Tables that are not seeded start at 1.
class Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_conn =
            std::make_unique<Connection>(m_dir.file(QStringLiteral("zorvelmoor.sqlite")), m_tracker, [](Connection& c) {
                checkSchema(
                    c, [] { return qint64(1765843200000); }, seedDefaults);
            });
        m_conn->ensureOpen();
    }

    Connection& db() { return *m_conn; }

    qint64 count(const QString& table)
    {
        // The table name is put into the text because SQL parameters can stand for values but not
        // for names.
        return std::get<qint64>(db().select(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).front().at(0));
    }

    // The only row of `table` inserted after the seed (the one with the largest rowid).
    template <typename Table>
    typename Table::Row lastRow(const Table& table)
    {
        // The newest row has the largest row id as long as SQLite chose the id. A row inserted
        // with an explicit id below the largest would not be found this way.
        const auto rows = db().selectRows(table, QStringLiteral("ORDER BY rowid DESC LIMIT 1"));
        // An ASSERT needs a function that returns void, so this only records the failure, and the
        // next line gives an empty row to return.
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? typename Table::Row{} : rows.front();
    }

    test::TempDir m_dir;
    std::shared_ptr<WriteGenerationTracker> m_tracker = std::make_shared<WriteGenerationTracker>();
    std::unique_ptr<Connection> m_conn;
};

// Expects `action` to fail in SQLite with a constraint violation (primary code 19).
template <typename F>
void expectConstraint(F&& action, const std::string& what)
{
    // Primary code 19 covers every kind of constraint, so this does not tell a CHECK from a NOT
    // NULL or a duplicate key; the caller arranges that only one of them can fail. An accepted
    // write is reported with `what`, and the test goes on.
    try {
        action();
        ADD_FAILURE() << what << ": accepted";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.primaryCode(), 19) << what << ": " << e.message().toStdString();
    }
}

// ---- required columns ------------------------------------------------------------

TEST_F(Tables, RequiredColumnsAreThoseOfEachTable)
{
    // The keys are SQL table names and the lists hold field names in column order, which the
    // comparison depends on. A column that is not listed is nullable, has a default or is an
    // integer key that the database can fill in.
    const std::map<QString, QStringList> expected = {
        {"record", {"recordId", "type", "moneyMinor", "recordTime", "accountBookId"}},
        {"tag", {"tagId", "name"}},
        {"tag_record", {"tagId", "recordId"}},
        {"asset", {"name", "balanceMinor", "type", "createDate", "initMoneyMinor"}},
        {"account_book", {"name", "createDate"}},
        {"asset_book", {"assetId", "bookId"}},
        {"record_category", {"name", "type", "accountBookId"}},
        {"currency", {"code", "name", "symbol", "rateToAnchor", "anchorCode"}},
        {"remark", {"content", "recordCatId"}},
        {"record_period",
         {"recordType", "moneyMinor", "bookId", "periodType", "periodTypeDate", "periodStartDate", "periodEndDate",
          "createTime"}},
        {"record_template", {"type", "moneyMinor", "bookId", "createDate"}},
        {"installment",
         {"name", "principalMinor", "periods", "chargeMinor", "chargeWay", "remainderIn", "calWay", "startDate",
          "assetId", "nextPeriod", "nextPeriodDate", "bookId", "createDate"}},
        {"budget", {"budgetType", "recordCatId", "amountMinor", "bookId", "section", "createDate"}},
        {"reminder_event", {"reminderTime"}},
        {"money_save_plan",
         {"name", "planType", "cycleType", "startDate", "endDate", "planMoneyMinor", "savedMoneyMinor",
          "startMoneyMinor", "incrementalMinor", "createDate", "nextSaveDate"}},
        {"money_save_plan_record", {"planId", "recordDate", "recordMoneyMinor"}},
        {"auto_map", {"key"}},
        {"bank_card", {"cardType", "cardName", "cardNo", "cardOwner", "createDate"}},
        {"wish", {"id", "content", "valueMinor", "createDate"}},
        {"note", {"content", "createTime", "updateTime"}},
        {"import_platform", {"platform", "importRecordCount", "importCategoryCount", "importTime"}},
        {"stat_story", {"id", "story", "bookId", "sdate", "edate"}},
    };
    const int visited = forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        QStringList required;
        for (const ColumnInfo& c : t.columns())
            if (c.requiredOnInsert)
                required << c.field;
        // Returns from the callback, not from the test, so a table missing from the map is
        // reported, and at() below does not throw for it.
        ASSERT_TRUE(expected.count(t.sqlName())) << t.sqlName().toStdString();
        EXPECT_EQ(required, expected.at(t.sqlName())) << t.sqlName().toStdString();
        EXPECT_FALSE(t.isInternal());
    });
    // Without this a table that forEachDataTable skipped would go unnoticed.
    EXPECT_EQ(visited, 22);
}

TEST_F(Tables, EveryMissingRequiredColumnIsNamedBeforeAnySqlRuns)
{
    forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        const qint64 before = count(t.sqlName());
        // Starts from a companion that is known to be complete and takes away one column at a
        // time, so the missing column is the only reason for a refusal.
        const auto full = minimal(table, 1);
        for (int i = 0; i < t.columnCount(); ++i) {
            const ColumnInfo& col = t.columns()[size_t(i)];
            if (!col.requiredOnInsert)
                continue;
            try {
                db().insert(table, withoutValue(full, i));
                ADD_FAILURE() << t.sqlName().toStdString() << "." << col.field.toStdString() << " not required";
            } catch (const InvalidDataError& e) {
                // The message has to name the field that was removed, not just refuse the row.
                EXPECT_TRUE(e.message().contains(col.field)) << e.message().toStdString();
            }
        }
        // The count is unchanged after all the refused inserts, so none of them stored a row.
        EXPECT_EQ(count(t.sqlName()), before) << t.sqlName().toStdString();
        // With every required column the insert passes (also without an id).
        db().insert(table, full);
        // The counter-check: the complete companion is accepted, so the refusals above came from
        // the missing column and from nothing else in the row.
        EXPECT_EQ(count(t.sqlName()), before + 1) << t.sqlName().toStdString();
    });
}

// ---- defaults: a row inserted with its required columns only ------------------------

TEST_F(Tables, CoreTablesStoreTheirDefaults)
{
    db().insert(RecordsTable(), minimal(RecordsTable(), 1));
    // The nullable fields that are not named here, such as installment and createDate, start out
    // empty, so the comparison also requires them to be NULL.
    EXPECT_EQ(lastRow(RecordsTable()),
              (LedgerRecord{.recordId = "rec-1",
                            .type = 0,
                            .subType = -1,
                            .moneyMinor = 1234,
                            .remark = "",
                            .recordTime = 2000,
                            .recordCatId = -1,
                            .assetId = -1,
                            .fromAssetId = -1,
                            .toAssetId = -1,
                            .accountBookId = 1,
                            .excludeBudget = false,
                            .excludeExIn = false,
                            .platformId = -1,
                            .periodId = -1}));

    db().insert(TagsTable(), minimal(TagsTable(), 1));
    EXPECT_EQ(lastRow(TagsTable()), (Tag{.tagId = "tag-1", .name = "出差", .sort = 0, .hidden = false, .parent = 0}));

    db().insert(TagRecordsTable(), minimal(TagRecordsTable(), 1));
    EXPECT_EQ(lastRow(TagRecordsTable()), (TagRecord{.tagId = "tag-1", .recordId = "rec-1"}));

    const qint64 assetId = db().insert(AssetsTable(), minimal(AssetsTable(), 1));
    // No asset is seeded, so the first one gets id 1.
    EXPECT_EQ(assetId, 1);
    EXPECT_EQ(lastRow(AssetsTable()),
              (Asset{.id = 1,
                     .name = "现金",
                     .balanceMinor = 0,
                     .type = 0,
                     .subType = -1,
                     .createDate = 1000,
                     .sort = 0,
                     .icon = "",
                     .initMoneyMinor = 0,
                     .isDefault = false,
                     .isEffectiveAsset = 1,
                     .usedTimes = 0,
                     .status = 0}));

    const qint64 bookId = db().insert(AccountBooksTable(), minimal(AccountBooksTable(), 1));
    EXPECT_EQ(bookId, 2); // the database gives one more than the seeded book
    EXPECT_EQ(lastRow(AccountBooksTable()),
              (AccountBook{.id = 2,
                           .type = 1,
                           .name = "旅行账本",
                           .cover = "",
                           .sort = 1,
                           .status = 0,
                           .startDay = 1,
                           .createDate = 1000,
                           .displayWay = 0}));

    // The number 5 becomes the asset id, although only asset 1 exists in this test. The link is
    // stored all the same, so the table does not check that the account exists.
    db().insert(AssetBooksTable(), minimal(AssetBooksTable(), 5));
    EXPECT_EQ(lastRow(AssetBooksTable()), (AssetBook{.assetId = 5, .bookId = 1}));

    // The sort default is 0 and does not continue the running sort of the seeded categories, which
    // ends at 15.
    EXPECT_EQ(db().insert(RecordCategoriesTable(), minimal(RecordCategoriesTable(), 1)), 17);
    EXPECT_EQ(lastRow(RecordCategoriesTable()),
              (RecordCategory{.id = 17,
                              .name = "书籍",
                              .icon = "",
                              .type = 0,
                              .sort = 0,
                              .parentCatId = -1,
                              .platformId = -1,
                              .accountBookId = 1,
                              .isHide = false}));

    // type, rateRefreshTime and enable are left out and must come back as 0, 0 and true.
    db().insert(
        CurrenciesTable(),
        CurrenciesCompanion{.code = "USD", .name = "美元", .symbol = "$", .rateToAnchor = "0.14", .anchorCode = "CNY"});
    EXPECT_EQ(lastRow(CurrenciesTable()),
              (Currency{.code = "USD",
                        .name = "美元",
                        .symbol = "$",
                        .type = 0,
                        .rateToAnchor = "0.14",
                        .anchorCode = "CNY",
                        .rateRefreshTime = 0,
                        .enable = true}));

    EXPECT_EQ(db().insert(RemarksTable(), minimal(RemarksTable(), 1)), 1);
    EXPECT_EQ(lastRow(RemarksTable()), (Remark{.id = 1, .content = "午饭", .recordCatId = 1, .usedTimes = 0}));
}

TEST_F(Tables, FeatureTablesStoreTheirDefaults)
{
    // None of the tables in this test is seeded, so each first insert into one with an integer key
    // returns 1.
    EXPECT_EQ(db().insert(RecordPeriodsTable(), minimal(RecordPeriodsTable(), 1)), 1);
    EXPECT_EQ(lastRow(RecordPeriodsTable()),
              (RecordPeriod{.id = 1,
                            .recordType = 0,
                            .moneyMinor = 100,
                            .feeMinor = 0,
                            .remark = "",
                            .catId = -1,
                            .assetId = -1,
                            .assetId2 = -1,
                            .bookId = 1,
                            .state = 0,
                            .excludeBudget = false,
                            .excludeExIn = false,
                            .periodType = 2,
                            .periodTypeDate = R"(["1"])",
                            .periodStartDate = 1000,
                            .periodEndDate = -1,
                            .frequency = 1,
                            .lastAddDate = -1,
                            .periodAddTimes = 0,
                            .createTime = 1000}));

    EXPECT_EQ(db().insert(RecordTemplatesTable(), minimal(RecordTemplatesTable(), 1)), 1);
    EXPECT_EQ(lastRow(RecordTemplatesTable()),
              (RecordTemplate{.id = 1,
                              .type = 0,
                              .moneyMinor = 0,
                              .feeMinor = 0,
                              .assetId = -1,
                              .assetId2 = -1,
                              .sort = 0,
                              .autoSave = false,
                              .bookId = 1,
                              .excludeBudget = false,
                              .excludeExIn = false,
                              .createDate = 1000}));

    EXPECT_EQ(db().insert(InstallmentsTable(), minimal(InstallmentsTable(), 1)), 1);
    EXPECT_EQ(lastRow(InstallmentsTable()),
              (Installment{.id = 1,
                           .name = "手机",
                           .catId = -1,
                           .principalMinor = 600000,
                           .periods = 12,
                           .chargeMinor = 0,
                           .chargeWay = 0,
                           .remainderIn = 0,
                           .calWay = 0,
                           .startDate = 1000,
                           .assetId = 1,
                           .nextPeriod = 1,
                           .nextPeriodDate = 1000,
                           .bookId = 1,
                           .excludeBudget = false,
                           .excludeExIn = false,
                           .createDate = 1000}));

    EXPECT_EQ(db().insert(BudgetsTable(), minimal(BudgetsTable(), 1)), 1);
    EXPECT_EQ(lastRow(BudgetsTable()),
              (Budget{.id = 1,
                      .budgetType = 0,
                      .recordCatId = -1,
                      .amountMinor = 500000,
                      .bookId = 1,
                      .section = "2026-11",
                      .sort = 0,
                      .createDate = 1000}));

    EXPECT_EQ(db().insert(ReminderEventsTable(), minimal(ReminderEventsTable(), 1)), 1);
    const ReminderEvent reminder = lastRow(ReminderEventsTable());
    EXPECT_EQ(reminder, (ReminderEvent{.id = 1, .reminderTime = 450}));
    // The stored number is minutes since midnight: 450 = 7 * 60 + 30, which reads as 7:30.
    EXPECT_EQ(readReminderTime(reminder.reminderTime), (ReminderClock{7, 30}));

    EXPECT_EQ(db().insert(MoneySavePlansTable(), minimal(MoneySavePlansTable(), 1)), 1);
    EXPECT_EQ(lastRow(MoneySavePlansTable()),
              (MoneySavePlan{.id = 1,
                             .name = "存钱",
                             .remark = "",
                             .planType = 2,
                             .cycleType = 3,
                             .startDate = 1000,
                             .endDate = 2000,
                             .planMoneyMinor = 120000,
                             .savedMoneyMinor = 0,
                             .autoPlan = false,
                             .fromAssetId = -1,
                             .toAssetId = -1,
                             .bookId = -1,
                             .startMoneyMinor = 10000,
                             .incrementalMinor = 0,
                             .status = 0,
                             .createDate = 1000,
                             .sort = 0,
                             .nextSaveDate = -1,
                             .bbzDailyTimes = 0}));

    EXPECT_EQ(db().insert(MoneySavePlanRecordsTable(), minimal(MoneySavePlanRecordsTable(), 1)), 1);
    EXPECT_EQ(lastRow(MoneySavePlanRecordsTable()),
              (MoneySavePlanRecord{.id = 1,
                                   .planId = 1,
                                   .remark = "",
                                   .fromAssetId = -1,
                                   .toAssetId = -1,
                                   .recordDate = 1000,
                                   .recordMoneyMinor = 10000}));

    EXPECT_EQ(db().insert(AutoMapsTable(), minimal(AutoMapsTable(), 1)), 1);
    EXPECT_EQ(lastRow(AutoMapsTable()), (AutoMap{.id = 1, .key = "星巴克"}));

    EXPECT_EQ(db().insert(BankCardsTable(), minimal(BankCardsTable(), 1)), 1);
    // The default of sort differs between tables: -1 here, 0 in asset and 1 in account_book. Code
    // that fills in a missing sort cannot use one value for all of them.
    EXPECT_EQ(lastRow(BankCardsTable()),
              (BankCard{.id = 1,
                        .cardType = 0,
                        .cardName = "工资卡",
                        .cardNo = "6222020200112233",
                        .cardOwner = "",
                        .remark = "",
                        .sort = -1,
                        .createDate = 1000,
                        .cardAssetId = -1}));

    db().insert(WishesTable(), minimal(WishesTable(), 1));
    EXPECT_EQ(lastRow(WishesTable()),
              (Wish{.id = "wish-1",
                    .content = "相机",
                    .valueMinor = 500000,
                    .createDate = 1000,
                    .isRealized = false,
                    .realizedDate = 0,
                    .sort = 0,
                    .targetDate = 0}));

    EXPECT_EQ(db().insert(NotesTable(), minimal(NotesTable(), 1)), 1);
    const Note note = lastRow(NotesTable());
    EXPECT_EQ(note, (Note{.id = 1, .content = "便签", .createTime = 1000, .updateTime = 1000, .trashTime = 0}));
    // A trash time of 0, the column's default, means that the note is not in the trash, so a new
    // note is active without setting anything.
    EXPECT_TRUE(isNoteActive(note.trashTime));

    EXPECT_EQ(db().insert(ImportPlatformsTable(), minimal(ImportPlatformsTable(), 1)), 1);
    EXPECT_EQ(lastRow(ImportPlatformsTable()),
              (ImportPlatform{.id = 1,
                              .platform = "支付宝账单",
                              .importRecordCount = 3,
                              .importCategoryCount = 1,
                              .importTime = 1000,
                              .hidden = false}));

    db().insert(StatStoriesTable(), minimal(StatStoriesTable(), 1));
    EXPECT_EQ(lastRow(StatStoriesTable()),
              (StatStory{.id = "story-1", .story = "本月", .bookId = 1, .sdate = 1, .edate = 2}));
}

TEST_F(Tables, NullableColumnsDefaultToNullAndNothingElse)
{
    // Every nullable column of every table holds NULL after a minimal insert,
    // and every NOT NULL column holds a value.
    forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        // Inserts the row and returns its row id. MAX(rowid) works for the tables with text or
        // pair keys too, as they have a hidden row id.
        const qint64 rowid = [&] {
            db().insert(table, minimal(table, 7));
            return std::get<qint64>(
                db().select(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(t.quotedName())).front().at(0));
        }();
        for (const ColumnInfo& c : t.columns()) {
            // IS NULL gives 1 or 0, and the result must equal the declared nullability. This
            // checks both directions: a nullable column that got some other default fails, and so
            // does a NOT NULL column left empty.
            const auto v = db().select(
                QStringLiteral("SELECT %1 IS NULL FROM %2 WHERE rowid = ?1").arg(c.quotedName, t.quotedName()),
                {rowid});
            EXPECT_EQ(std::get<qint64>(v.front().at(0)) == 1, c.spec->nullable)
                << t.sqlName().toStdString() << "." << c.sqlName.toStdString();
        }
    });
}

// ---- constraints ---------------------------------------------------------------------

TEST_F(Tables, BooleanColumnsRefuseEverythingButZeroAndOne)
{
    int booleans = 0;
    forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        db().insert(table, minimal(table, 3));
        // Picks the newest row, so the updates below leave the seeded rows alone.
        const QString where = QStringLiteral(" WHERE rowid = (SELECT MAX(rowid) FROM %1)").arg(t.quotedName());
        for (const ColumnInfo& c : t.columns()) {
            if (c.spec->type != StorageType::boolean)
                continue;
            ++booleans;
            const QString set = QStringLiteral("UPDATE %1 SET %2 = ?1").arg(t.quotedName(), c.quotedName) + where;
            const std::string name = (t.sqlName() + u'.' + c.sqlName).toStdString();
            // The raw statement is needed because it can carry an integer that a bool field of a
            // companion could not. The values lie above, below and well outside the allowed pair.
            for (qint64 bad : {2, -1, 10})
                expectConstraint([&] { db().execute(set, {bad}); }, name + "=" + std::to_string(bad));
            // One changed row proves that the condition matches. If it matched none, SQLite would
            // not evaluate the CHECK, and the bad values would seem to be accepted.
            EXPECT_EQ(db().execute(set, {qint64(1)}), 1) << name;
            EXPECT_EQ(db().execute(set, {qint64(0)}), 1) << name;
        }
    });
    // A column declared with another type would be skipped by the loop, and only this total would
    // show it.
    EXPECT_EQ(booleans, 16); // every boolean column of the 22 tables

    // The issue's example: a record with exclude_budget 2 is refused on insert too.
    expectConstraint(
        [&] {
            // Written as SQL because excludeBudget in the companion is a bool and cannot hold 2.
            // All required columns are given, so the CHECK is the only constraint that can fail.
            db().execute(
                QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id, "
                               "exclude_budget) VALUES ('r-x', 0, 1, 1, 1, 2)"));
        },
        "record.exclude_budget=2");
    // The one record is the row inserted by the loop above; the refused one left nothing behind.
    EXPECT_EQ(count("record"), 1);

    // is_effective_asset is an integer without CHECK: any value is kept.
    const qint64 asset =
        db().insert(AssetsTable(), withInteger(minimal(AssetsTable(), 1), AssetsTable::k_isEffectiveAsset, 7));
    // A column read as a boolean would have turned 7 into true, so the field has to be an integer
    // from the table to the row.
    EXPECT_EQ(db().selectRows(AssetsTable(), "WHERE id = ?1", {asset}).front().isEffectiveAsset, 7);
}

TEST_F(Tables, NotNullColumnsRefuseNull)
{
    forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        db().insert(table, minimal(table, 4));
        const QString where = QStringLiteral(" WHERE rowid = (SELECT MAX(rowid) FROM %1)").arg(t.quotedName());
        for (const ColumnInfo& c : t.columns()) {
            // Written as SQL to get past the layer's own check, which refuses a NULL before any
            // statement runs. Here the constraint in the table itself is tested.
            const QString set = QStringLiteral("UPDATE %1 SET %2 = NULL").arg(t.quotedName(), c.quotedName) + where;
            const std::string name = (t.sqlName() + u'.' + c.sqlName).toStdString();
            if (c.spec->nullable) {
                // A nullable column must take the NULL, and the count of 1 shows that the
                // condition matched a row.
                EXPECT_EQ(db().execute(set), 1) << name;
                continue;
            }
            try {
                db().execute(set);
                ADD_FAILURE() << name << " took NULL";
            } catch (const SqliteError& e) {
                // NOT NULL (19), or a datatype mismatch (20) for a row id key.
                EXPECT_TRUE(e.primaryCode() == 19 || e.primaryCode() == 20)
                    << name << ": " << e.message().toStdString();
            }
        }
    });
}

TEST_F(Tables, TextAndPairKeysRefuseASecondRowWithTheSameKey)
{
    QStringList checked;
    forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        // With an integer key a second minimal row would simply get the next id, so only tables
        // with a text or pair key can collide here.
        if (!t.hasRowid())
            return;
        checked << t.sqlName();
        db().insert(table, minimal(table, 9));
        const qint64 before = count(t.sqlName());
        expectConstraint([&] { db().insert(table, minimal(table, 9)); }, t.sqlName().toStdString());
        // The same row again, now with the mode that skips a duplicate key: no exception, and the
        // count stays where it was.
        db().insert(table, minimal(table, 9), InsertMode::insertOrIgnore);
        EXPECT_EQ(count(t.sqlName()), before) << t.sqlName().toStdString();
    });
    checked.sort();
    // Sorted first, so the list does not depend on the order of tables in the schema.
    EXPECT_EQ(checked, (QStringList{"asset_book", "currency", "record", "stat_story", "tag", "tag_record", "wish"}));
}

// ---- money columns ---------------------------------------------------------------------

TEST_F(Tables, MoneyColumnsKeepBothEndsOfTheSigned64BitRange)
{
    int moneyColumns = 0;
    forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        for (int i = 0; i < t.columnCount(); ++i) {
            const ColumnInfo& c = t.columns()[size_t(i)];
            if (c.spec->type != StorageType::money)
                continue;
            ++moneyColumns;
            const std::string name = (t.sqlName() + u'.' + c.sqlName).toStdString();
            // The row number is 100 plus the running count of money columns, which gives each
            // column its own text key. Zero is tried along with the two ends.
            for (const BigInt& v : {BigInt(kMin), BigInt(kMax), BigInt(0)}) {
                // Inserted through the companion...
                const auto c1 = withMoney(minimal(table, 100 + moneyColumns), i, v);
                db().insert(table, c1);
                const auto row = db().selectRows(table, QStringLiteral("ORDER BY rowid DESC LIMIT 1")).front();
                // Reads the amount back through the mapped row; the query that follows looks at
                // the stored value itself, so an error in writing cannot be hidden by the same
                // error in reading.
                EXPECT_EQ(moneyField(row, i), std::optional<BigInt>(v)) << name;
                const auto stored =
                    db().select(QStringLiteral("SELECT %1, typeof(%1) FROM %2 ORDER BY rowid DESC LIMIT 1")
                                    .arg(c.quotedName, t.quotedName()));
                // The conversion to qint64 loses nothing, because each value in this loop lies
                // within the range.
                EXPECT_EQ(std::get<qint64>(stored.front().at(0)), qint64(v)) << name;
                // A value stored as a real could not keep all digits near the upper end, so the
                // class must be integer.
                EXPECT_EQ(std::get<QString>(stored.front().at(1)), QStringLiteral("integer")) << name;
                // Removes the row so that the next value can use the same text key.
                db().deleteWhere(table, QStringLiteral("rowid = (SELECT MAX(rowid) FROM %1)").arg(t.quotedName()));
            }
            // ...and one past either end is refused before SQL, naming the field.
            for (const BigInt& v : {BigInt(kMin) - 1, BigInt(kMax) + 1}) {
                try {
                    // The number 200 can be used again for each column because nothing is stored.
                    // The numbers above stay below it, with 117 as the largest.
                    db().insert(table, withMoney(minimal(table, 200), i, v));
                    ADD_FAILURE() << name << " took " << v.str();
                } catch (const InvalidDataError& e) {
                    EXPECT_TRUE(e.message().contains(c.field)) << e.message().toStdString();
                }
            }
        }
    });
    // record 2, asset 2, budget 1, template 2, wish 1, period 2, instalment 2, plan 4, deposit 1
    EXPECT_EQ(moneyColumns, 17);
}

// ---- the three kinds of ids --------------------------------------------------------------

TEST_F(Tables, AutoincrementIdsAreNeverGivenAgain)
{
    QStringList tables;
    forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        if (!isAutoincrementTable(t))
            return;
        tables << t.sqlName();
        const qint64 first = db().insert(table, minimal(table, 1));
        const qint64 newest = db().insert(table, minimal(table, 2));
        // In asset the ids are 1 and 2, in record_category 17 and 18, so only the distance is
        // compared.
        EXPECT_EQ(newest, first + 1);
        db().deleteWhere(table, QStringLiteral("id = ?"), {newest});
        // With ids 1 and 2 and 2 deleted, the next one must be 3. AUTOINCREMENT remembers the
        // largest id ever given, so a reference to a deleted row can never come to point at a new
        // one.
        EXPECT_EQ(db().insert(table, minimal(table, 3)), newest + 1) << t.sqlName().toStdString();
    });
    tables.sort();
    EXPECT_EQ(tables,
              (QStringList{"asset", "auto_map", "bank_card", "import_platform", "installment", "note",
                           "record_category", "record_period", "remark", "reminder_event"}));
}

TEST_F(Tables, ServiceAssignedIdsGiveTheDeletedNewestIdAgain)
{
    QStringList tables;
    forEachDataTable([&](const auto& table) {
        const TableInfo& t = table.tableInfo();
        if (!isServiceIdTable(t))
            return;
        tables << t.sqlName();
        const std::string name = t.sqlName().toStdString();
        // The condition 1 holds for every row. It also removes the seeded account book, so all
        // five tables start out empty.
        db().deleteWhere(table, QStringLiteral("1"));
        EXPECT_EQ(nextServiceAssignedId(db(), table), 1) << name; // empty table
        for (int n = 1; n <= 3; ++n) {
            // Asks for the id right before each insert and writes it into column 0, the id. The
            // rows 1, 2 and 3 stored so far decide the next answer.
            const qint64 id = nextServiceAssignedId(db(), table);
            EXPECT_EQ(db().insert(table, withInteger(minimal(table, n), 0, id)), id) << name;
        }
        EXPECT_EQ(nextServiceAssignedId(db(), table), 4) << name;
        db().deleteWhere(table, QStringLiteral("id = ?"), {qint64(3)});
        // The next id is the largest stored one plus 1, so once 3 is deleted it is given again.
        // This is the opposite of the AUTOINCREMENT tables, and anything that still refers to the
        // old 3 would then mean the new row.
        EXPECT_EQ(nextServiceAssignedId(db(), table), 3) << name;
        // Without an id SQLite gives the row id, also the largest + 1.
        EXPECT_EQ(db().insert(table, minimal(table, 4)), 3) << name;
        // An explicit id of a gap is accepted.
        db().deleteWhere(table, QStringLiteral("id = ?"), {qint64(2)});
        // Id 2 lies below the largest stored id, 3. The insert must keep the given id and not
        // choose one itself.
        EXPECT_EQ(db().insert(table, withInteger(minimal(table, 5), 0, 2)), 2) << name;
    });
    tables.sort();
    EXPECT_EQ(tables,
              (QStringList{"account_book", "budget", "money_save_plan", "money_save_plan_record", "record_template"}));
}

// ---- row-level helpers over stored rows ----------------------------------------------------

TEST_F(Tables, RecordInsertOrUpdateReplacesEveryColumnButKeepsCreateDate)
{
    // Every column is given a value or an explicit NULL, so the second save has a known starting
    // point in all of them.
    const RecordsCompanion first{.recordId = "r-1",
                                 .type = 0,
                                 .subType = -1,
                                 .moneyMinor = 1000,
                                 .remark = "午饭",
                                 .recordTime = 5000,
                                 .recordCatId = 1,
                                 .assetId = 3,
                                 .fromAssetId = -1,
                                 .toAssetId = -1,
                                 .accountBookId = 1,
                                 .excludeBudget = false,
                                 .excludeExIn = false,
                                 .platformId = -1,
                                 .periodId = -1,
                                 .installment = std::nullopt,
                                 .images = std::nullopt,
                                 .relInfo = std::nullopt,
                                 .discountMinor = std::nullopt,
                                 .extraInfo = std::nullopt,
                                 .createDate = qint64(7000)};
    upsertRecordKeepingCreateDate(db(), first);
    // The row id is kept to show later that the row was updated in place; a delete followed by a
    // new insert could give it another one.
    const qint64 rowid =
        std::get<qint64>(db().select("SELECT rowid FROM record WHERE record_id = 'r-1'").front().at(0));

    // Each column except the key differs from the first save, so a column missing from the update
    // would keep its old value and fail the comparison. The creation date differs too, but it must
    // be ignored: 7000 stays and 9999 is dropped.
    const RecordsCompanion second{.recordId = "r-1",
                                  .type = 2,
                                  .subType = 0,
                                  .moneyMinor = kMin,
                                  .remark = "转账",
                                  .recordTime = 6000,
                                  .recordCatId = -1,
                                  .assetId = -1,
                                  .fromAssetId = 3,
                                  .toAssetId = 4,
                                  .accountBookId = 2,
                                  .excludeBudget = true,
                                  .excludeExIn = true,
                                  .platformId = 9,
                                  .periodId = 8,
                                  .installment = QString("7-1"),
                                  .images = QString("a.jpg"),
                                  .relInfo = QString("{}"),
                                  .discountMinor = BigInt(kMax),
                                  .extraInfo = QString(R"({"curr":{}})"),
                                  .createDate = qint64(9999)};
    const qint64 generation = m_tracker->value();
    upsertRecordKeepingCreateDate(db(), second);
    // The helper has to count as a write, or readers that watch the generation would not notice
    // the change.
    EXPECT_NE(m_tracker->value(), generation); // a business write
    const auto rows = db().selectRows(RecordsTable());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0],
              (LedgerRecord{.recordId = "r-1",
                            .type = 2,
                            .subType = 0,
                            .moneyMinor = kMin,
                            .remark = "转账",
                            .recordTime = 6000,
                            .recordCatId = -1,
                            .assetId = -1,
                            .fromAssetId = 3,
                            .toAssetId = 4,
                            .accountBookId = 2,
                            .excludeBudget = true,
                            .excludeExIn = true,
                            .platformId = 9,
                            .periodId = 8,
                            .installment = "7-1",
                            .images = "a.jpg",
                            .relInfo = "{}",
                            .discountMinor = BigInt(kMax),
                            .extraInfo = R"({"curr":{}})",
                            .createDate = 7000}))
        << rows[0].toString().toStdString();
    // The installment value "7-1" written by the second save marks the record as generated by an
    // instalment plan.
    EXPECT_TRUE(isInstallmentGenerated(rows[0].installment));
    EXPECT_EQ(std::get<qint64>(db().select("SELECT rowid FROM record WHERE record_id = 'r-1'").front().at(0)), rowid);

    // A stored row without create_date takes the time of its next save.
    db().execute("UPDATE record SET create_date = NULL");
    // The stored date is NULL at this point, so the 7000 of the companion is taken. The rule is
    // therefore to keep a date that exists and to fill in one that is missing.
    upsertRecordKeepingCreateDate(db(), first);
    EXPECT_EQ(db().selectRows(RecordsTable()).front().createDate, std::optional<qint64>(7000));

    // The insert check still applies, and a CHECK violation leaves the row alone.
    EXPECT_THROW(upsertRecordKeepingCreateDate(db(), RecordsCompanion{.recordId = "r-2", .type = 0}), InvalidDataError);
    // This update is refused as a whole; the remark checked below is still the one from the last
    // successful save.
    expectConstraint([&] { db().execute("UPDATE record SET exclude_budget = 2 WHERE record_id = 'r-1'"); },
                     "exclude_budget");
    EXPECT_EQ(db().selectRows(RecordsTable()).front().remark, QString("午饭"));
}

TEST_F(Tables, AssetCopyWithChangesOnlyTheGivenFields)
{
    db().insert(AssetsTable(),
                AssetsCompanion{.name = "信用卡",
                                .balanceMinor = -5000,
                                .type = 6,
                                .createDate = 1,
                                .remark = QString("备注"),
                                .initMoneyMinor = 100000,
                                .isEffectiveAsset = 1,
                                .currency = QString("USD")});
    const Asset asset = lastRow(AssetsTable());
    // The second argument works like a companion: the name is present and replaces the old one,
    // while absent fields keep the asset's values.
    const Asset renamed = copyWith(asset, {.name = asset.name + " (已停用)"});
    EXPECT_EQ(renamed.name, QString("信用卡 (已停用)"));
    // The expected row is the original with one field changed, so comparing whole rows shows that
    // no other field moved.
    Asset expected = asset;
    expected.name = renamed.name;
    EXPECT_EQ(renamed, expected);
    EXPECT_NE(renamed, asset);
    EXPECT_EQ(asset.name, QString("信用卡")); // the original is untouched

    // A present NULL clears a nullable field; absent values keep theirs.
    const Asset cleared = copyWith(asset, {.remark = std::nullopt, .currency = std::nullopt});
    EXPECT_EQ(cleared.remark, std::nullopt);
    // An account without a currency counts as CNY. The stored value stays empty, and only the
    // helper gives the code.
    EXPECT_EQ(assetCurrencyCode(cleared.currency), QString("CNY"));
    EXPECT_EQ(cleared.balanceMinor, asset.balanceMinor);
    EXPECT_TRUE(assetCountsInTotals(asset.type, asset.isEffectiveAsset));
}

TEST_F(Tables, NotesSplitIntoActiveAndTrashByTrashTime)
{
    db().insert(NotesTable(), NotesCompanion{.title = std::nullopt, .content = "甲", .createTime = 1, .updateTime = 1});
    // Any trash time other than the default puts a note in the trash; 1 is the smallest such value
    // above 0.
    db().insert(NotesTable(), NotesCompanion{.content = "乙", .createTime = 1, .updateTime = 1, .trashTime = 1});
    const auto notes = db().selectRows(NotesTable(), "ORDER BY id");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(isNoteActive(notes[0].trashTime));
    EXPECT_FALSE(isNoteInTrash(notes[0].trashTime));
    EXPECT_TRUE(isNoteInTrash(notes[1].trashTime));
    EXPECT_FALSE(isNoteActive(notes[1].trashTime));
    // A NULL title reads as nothing and writes back as NULL.
    EXPECT_EQ(notes[0].title, std::nullopt);
    // Passing false turns the empty title into a present NULL, so the update writes the column.
    // With the default it would be left out, and this test would not show that NULL is written
    // back.
    db().update(NotesTable(), notes[0].toCompanion(false), "id = ?", {notes[0].id});
    EXPECT_EQ(std::get<QString>(db().select("SELECT typeof(title) FROM note WHERE id = 1").front().at(0)),
              QString("null"));
}

TEST_F(Tables, TemplateTagsAndAutoMapKeysReadFromStoredRows)
{
    db().insert(RecordTemplatesTable(),
                RecordTemplatesCompanion{
                    .type = 0, .moneyMinor = 0, .bookId = 1, .createDate = 1, .tags = QString(R"(["t2","t1","t2"])")});
    // Duplicates are dropped and the first appearance decides the order: t2, t1, t2 becomes t2,
    // t1, without sorting.
    EXPECT_EQ(readTemplateTags(lastRow(RecordTemplatesTable()).tags), (QStringList{"t2", "t1"}));

    // The table holds other entries beside the rules. Keys beginning with KEY_ or key_ are not
    // rules, so just the last of the three remains.
    for (const char* key : {"KEY_DRAFT", "key_config", "美团"})
        db().insert(AutoMapsTable(), AutoMapsCompanion{.key = QString(key)});
    QStringList rules;
    for (const AutoMap& row : db().selectRows(AutoMapsTable(), "ORDER BY id"))
        if (auto_bill::isAutoMapRuleKey(row.key))
            rules << row.key;
    EXPECT_EQ(rules, QStringList{"美团"});
}

TEST_F(Tables, StatStoryWholeRowInsertKeepsAMissingSectionNull)
{
    // dsection is not set. toCompanion() makes it absent, the insert leaves out the column, and it
    // is read back as nothing, so the stored row equals this one.
    const StatStory story{.id = "s-1", .story = "三月", .bookId = 2, .sdate = 10, .edate = 20};
    db().insert(StatStoriesTable(), story.toCompanion());
    db().insert(
        StatStoriesTable(),
        StatStory{.id = "s-2", .story = "四月", .bookId = 1, .sdate = 1, .edate = 2, .dsection = "x"}.toCompanion());
    EXPECT_EQ(db().selectRows(StatStoriesTable(), "WHERE id = 's-1'").front(), story);
    // Deletes by book: s-1 belongs to book 2 and goes, s-2 belongs to book 1 and stays.
    db().deleteWhere(StatStoriesTable(), "book_id = ?", {qint64(2)});
    const auto left = db().selectRows(StatStoriesTable());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, QString("s-2"));
}

TEST_F(Tables, CurrencyUpsertReplacesValuesAndKeepsTheRowId)
{
    // Read before the upsert so that the check at the end can tell an update in place from a
    // delete and a new insert.
    const qint64 before = std::get<qint64>(db().select("SELECT rowid FROM currency WHERE code = 'CNY'").front().at(0));
    // The seed already stored CNY, so the insert part conflicts on the code and the given values
    // replace the old ones.
    db().upsert(CurrenciesTable(),
                CurrenciesCompanion{.code = "CNY",
                                    .name = "人民币元",
                                    .symbol = "¥",
                                    .rateToAnchor = "1",
                                    .anchorCode = "CNY",
                                    .rateRefreshTime = 5});
    const auto rows = db().selectRows(CurrenciesTable());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QString("人民币元"));
    EXPECT_EQ(rows[0].rateRefreshTime, 5);
    EXPECT_EQ(std::get<qint64>(db().select("SELECT rowid FROM currency WHERE code = 'CNY'").front().at(0)), before);
}

TEST_F(Tables, RulesKeptByTheServicesAreNotEnforcedByTheTables)
{
    // A start day outside 1..28 is stored unchanged (billing periods clamp it).
    for (qint64 day : {0, 31}) {
        // 0 and 31 lie just outside the range at the lower end and beyond it at the upper end.
        // Code that reads startDay from a row must therefore expect values the services would not
        // have chosen.
        const qint64 id =
            db().insert(AccountBooksTable(), AccountBooksCompanion{.name = "账本", .startDay = day, .createDate = 1});
        EXPECT_EQ(db().selectRows(AccountBooksTable(), "WHERE id = ?1", {id}).front().startDay, day);
    }
    // Duplicate remarks of one category and duplicate budgets of one key are
    // accepted by the tables; only the services refuse them.
    db().insert(RemarksTable(), minimal(RemarksTable(), 1));
    // The second row differs from the first only in its id, which the database assigns.
    db().insert(RemarksTable(), minimal(RemarksTable(), 1));
    EXPECT_EQ(count("remark"), 2);
    db().insert(BudgetsTable(), minimal(BudgetsTable(), 1));
    db().insert(BudgetsTable(), minimal(BudgetsTable(), 1));
    EXPECT_EQ(count("budget"), 2);
    // Linking a loan account to a book again through the upsert is no error.
    db().upsert(AssetBooksTable(), AssetBooksCompanion{.assetId = 4, .bookId = 2});
    // The pair is the whole key, so repeating it leaves the single link in place, where a plain
    // insert would fail on the duplicate.
    db().upsert(AssetBooksTable(), AssetBooksCompanion{.assetId = 4, .bookId = 2});
    EXPECT_EQ(count("asset_book"), 1);
}

TEST_F(Tables, ReplacingARecordsTagsStoresEachTagOnceAndLeavesOtherRecordsAlone)
{
    // Shares tag A with the record changed below, so a replacement that deleted by tag and not by
    // record would damage this one.
    replaceRecordTags(db(), "r-other", {"A", "C"});
    replaceRecordTags(db(), "r-1", {"X"});
    // The earlier X has to go. A appears twice in the list, and storing it twice would break the
    // pair key, so the helper has to drop the repetition.
    replaceRecordTags(db(), "r-1", {"A", "B", "A"});
    QStringList links;
    for (const TagRecord& link : db().selectRows(TagRecordsTable(), "ORDER BY record_id, tag_id"))
        links << link.recordId + u':' + link.tagId;
    EXPECT_EQ(links.join(u','), QString("r-1:A,r-1:B,r-other:A,r-other:C"));
    // An empty list removes all tags of the record, and the two links of r-other are the ones
    // left.
    replaceRecordTags(db(), "r-1", {});
    EXPECT_EQ(count("tag_record"), 2);

    // Visibility of an ordinary account by its book links.
    EXPECT_TRUE(isAssetVisibleInBook({}, 1));
    // An account without links is visible in every book. As soon as it has one, it is visible only
    // in the books it is linked to.
    EXPECT_TRUE(isAssetVisibleInBook({}, 7));
    EXPECT_TRUE(isAssetVisibleInBook({2}, 2));
    EXPECT_FALSE(isAssetVisibleInBook({2}, 1));
}

TEST(DatabaseMembers, AreTheSchemaDescriptorsBuiltOnce)
{
    test::TempDir dir;
    const std::shared_ptr<AppDatabase> database = openDatabaseFile(dir.file(QStringLiteral("m.sqlite")));
    QStringList names;
// Comparing the addresses of two calls shows that the accessor returns the same object each time
// and does not build a new descriptor. The alias of each member must equal its table name.
#define ZM_TEST_X(member, Descriptor)                                                \
    EXPECT_EQ(&database->member(), &database->member());                             \
    EXPECT_TRUE(database->member().aliasedName() == Descriptor().actualTableName()); \
    names << database->member().actualTableName();
    // This covers the full schema list: the 22 data tables and two more that have no minimal()
    // overload, which makes 24 names.
    ZM_SCHEMA_TABLES(ZM_TEST_X)
#undef ZM_TEST_X
    EXPECT_EQ(names.size(), 24);
    EXPECT_EQ(database->records().actualTableName(), QStringLiteral("record"));
    EXPECT_EQ(database->preferences().actualTableName(), QStringLiteral("zm_preference"));
}

} // namespace
} // namespace zm::db
