// The rows of a new file, with their exact column values.
#include "data/db/connection.h"
#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/db/tables/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zm::db {
namespace {

// The value is not a multiple of 1000, so a seed that rounded it to whole thousands would fail the
// createDate comparison in the first test.
constexpr qint64 kSeedCreatedAt = 1765843200123;

// Gives each test a new directory and a connection whose open callback runs checkSchema with
// seedDefaults. The test bodies then look at what that first open wrote, so none of them seeds
// anything itself.
class Seed : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_conn = std::make_unique<Connection>(
            m_dir.file(QStringLiteral("zorvelmoor.sqlite")), nullptr, [this](Connection& c) {
                // Each read of the clock gives a later value: 1765843200123 on the first read,
                // 1765843201123 on the second. A seed that read it again would show up both in
                // m_clockReads and in the stored time.
                checkSchema(
                    c, [this] { return kSeedCreatedAt + 1000 * m_clockReads++; }, seedDefaults);
            });
        // Opens the file here so that the clock count is settled before a test body starts; the
        // first test compares it before running a query.
        m_conn->ensureOpen();
    }

    // Members are destroyed in reverse order, so the connection goes before the directory that
    // holds its file and before the counter its callback uses.
    test::TempDir m_dir;
    int m_clockReads = 0;
    std::unique_ptr<Connection> m_conn;
};

TEST_F(Seed, OneBookWithEveryOtherColumnAtItsDefault)
{
    EXPECT_EQ(m_clockReads, 1); // read once for the whole seed
    const auto books = m_conn->selectRows(AccountBooksTable());
    ASSERT_EQ(books.size(), 1u);
    const AccountBook expected{.id = 1,
                               .type = 1,
                               .name = QStringLiteral("日常账本"),
                               .cover = QString(""),
                               .sort = 1,
                               .status = 0,
                               .startDay = 1,
                               .createDate = kSeedCreatedAt,
                               .displayWay = 0,
                               .extraInfo = std::nullopt};
    EXPECT_EQ(books[0], expected) << books[0].toString().toStdString();
    // typeof asks SQLite for the stored class, which the comparison of mapped values does not
    // show: cover must be text while extra_info must be a real NULL.
    const auto raw = m_conn->select(QStringLiteral("SELECT typeof(cover), typeof(extra_info) FROM account_book"));
    EXPECT_EQ(std::get<QString>(raw[0].at(0)), QStringLiteral("text"));
    EXPECT_EQ(std::get<QString>(raw[0].at(1)), QStringLiteral("null"));
}

TEST_F(Seed, SixteenCategoriesNumberedInOrderWithOneRunningSort)
{
    // The position in this array is part of the check. Index i must have id i + 1 and sort i, so
    // 工资 at index 12 is id 13 with sort 12, and it is the first one of type 1.
    const char16_t* names[] = {u"餐饮", u"购物", u"交通",   u"娱乐", u"零食", u"日用品", u"生活居家", u"话费",
                               u"运动", u"医疗", u"发红包", u"捐款", u"工资", u"零花钱", u"奖金",     u"收红包"};
    // The rows are compared by position, and SQL promises no order without ORDER BY.
    const auto cats = m_conn->selectRows(RecordCategoriesTable(), QStringLiteral("ORDER BY id"));
    ASSERT_EQ(cats.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        const RecordCategory expected{.id = i + 1,
                                      .name = QString::fromUtf16(names[i]),
                                      .icon = QString(""),
                                      .type = i < 12 ? 0 : 1,
                                      .sort = i,
                                      .parentCatId = -1,
                                      .colorFill = std::nullopt,
                                      .platformId = -1,
                                      .accountBookId = 1,
                                      .isHide = false,
                                      .extraInfo = std::nullopt};
        EXPECT_EQ(cats[size_t(i)], expected) << cats[size_t(i)].toString().toStdString();
    }
    // SQLite keeps the largest id given so far for an AUTOINCREMENT table in sqlite_sequence. It
    // must stand at 16 for the insert below to receive 17.
    const auto seq = m_conn->select(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'record_category'"));
    ASSERT_EQ(seq.size(), 1u);
    EXPECT_EQ(std::get<qint64>(seq[0].at(0)), 16);
    // The next category continues after the sixteen.
    const qint64 id =
        m_conn->insert(RecordCategoriesTable(),
                       RecordCategoriesCompanion{.name = QStringLiteral("书籍"), .type = 0, .accountBookId = 1});
    EXPECT_EQ(id, 17);
}

TEST_F(Seed, AnchorCurrencyAndCurrentBookPreference)
{
    const auto currencies = m_conn->selectRows(CurrenciesTable());
    ASSERT_EQ(currencies.size(), 1u);
    const Currency cny{.code = QStringLiteral("CNY"),
                       .name = QStringLiteral("人民币"),
                       .symbol = QStringLiteral("¥"),
                       .type = 0,
                       .rateToAnchor = QStringLiteral("1"),
                       .anchorCode = QStringLiteral("CNY"),
                       .rateRefreshTime = 0,
                       .icon = std::nullopt,
                       .enable = true};
    EXPECT_EQ(currencies[0], cny) << currencies[0].toString().toStdString();
    // The rate must stay text, since a column with numeric affinity would turn '1' into a number.
    // The flag is read as the raw integer because the mapped row shows it as a bool.
    const auto rateType = m_conn->select(QStringLiteral("SELECT typeof(rate_to_anchor), enable FROM currency"));
    EXPECT_EQ(std::get<QString>(rateType[0].at(0)), QStringLiteral("text"));
    EXPECT_EQ(std::get<qint64>(rateType[0].at(1)), 1);

    const auto prefs = m_conn->select(QStringLiteral("SELECT key, value, typeof(value) FROM zm_preference"));
    ASSERT_EQ(prefs.size(), 1u);
    EXPECT_EQ(std::get<QString>(prefs[0].at(0)), QStringLiteral("current_book_id"));
    // This text has to match the id of the seeded account book, which is 1.
    EXPECT_EQ(std::get<QString>(prefs[0].at(1)), QStringLiteral("1"));
    EXPECT_EQ(std::get<QString>(prefs[0].at(2)), QStringLiteral("text"));
}

TEST_F(Seed, NothingElseIsWritten)
{
    QStringList nonEmpty;
    for (const SchemaEntity& e : allSchemaEntities()) {
        if (!e.isTable)
            continue;
        const auto n = m_conn->select(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(e.name));
        if (std::get<qint64>(n[0].at(0)) > 0)
            nonEmpty << e.name;
    }
    // The names come in the order of allSchemaEntities(), so moving one of these tables in the
    // schema changes this list too.
    EXPECT_EQ(nonEmpty, (QStringList{"account_book", "record_category", "currency", "zm_preference"}));
}

} // namespace
} // namespace zm::db
