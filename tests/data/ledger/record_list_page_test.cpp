// The one-unit reads behind the record lists and the pickers: the picker
// catalog, a record list page of a book's window and a book's records page,
// on a ledger file, and which writes make their watches run again.
#include "data/db/database.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/wish_table.h"
#include "data/ledger/ledger_queries.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::ledger;
namespace {

// Seeds a ledger file of its own for each test through buildLedger, then awaits a one-shot read on
// the database and checks the page or catalog that comes back. The middle test also subscribes to
// a live page and counts its runs across later writes. Book 1 is there before a test adds
// anything, so a book built here is the second. The members depend on their order: the database
// opens a file inside dir, and the destructor waits for it to close while the directory still
// exists.
class RecordListPageTest : public ::testing::Test {
protected:
    ~RecordListPageTest() override { await(database->close()); }

    TempDir dir;
    // Declared after dir because its initializer asks dir for the path; members are also destroyed
    // in reverse, so the directory goes last.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("lists.sqlite")));
};

TEST_F(RecordListPageTest, ThePickerCatalogHoldsEveryBooksRowsInPickerOrder)
{
    struct Built {
        qint64 book2, cash, card;
        QString tagB, tagA;
    };
    const Built b = buildLedger(database, [](LedgerBuilder& l) {
        Built out;
        out.book2 = l.book(QStringLiteral("旅行"));
        out.cash = l.account(QStringLiteral("现金"));
        out.card = l.account(QStringLiteral("卡"));
        out.tagB = l.tag(QStringLiteral("乙"));
        out.tagA = l.tag(QStringLiteral("甲"));
        // Only the card is linked to a book, so bookSets must map it to exactly book2 and have no
        // key at all for the cash account.
        l.connection().insert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = out.card, .bookId = out.book2});
        return out;
    });
    const catalog::PickerCatalog catalog = await(catalog::CatalogQueries(database).getPickerCatalog());
    ASSERT_EQ(catalog.books.size(), 2u);
    EXPECT_EQ(catalog.accounts.size(), 2u);
    EXPECT_EQ(catalog.tags.size(), 2u);
    for (const db::RecordCategory& c : catalog.categoriesOf(b.book2))
        EXPECT_EQ(c.accountBookId, b.book2);
    // Together the two books account for the whole category list, so no row belongs to a third
    // book or is missing from its own book's share.
    EXPECT_EQ(catalog.categoriesOf(1).size() + catalog.categoriesOf(b.book2).size(), catalog.categories.size());
    EXPECT_EQ(catalog.bookSets().value(b.card), QSet<qint64>{b.book2});
    EXPECT_FALSE(catalog.bookSets().contains(b.cash));
    // Neighbours must rise by sort, with id breaking ties. The comparison is strict, so a row
    // listed twice fails too.
    for (size_t i = 1; i < catalog.categories.size(); ++i) {
        const auto& p = catalog.categories[i - 1];
        const auto& c = catalog.categories[i];
        EXPECT_TRUE(p.sort < c.sort || (p.sort == c.sort && p.id < c.id)) << i;
    }
}

TEST_F(RecordListPageTest, AListPageReadsTheWindowItsLabelsTagsAndLocks)
{
    struct Built {
        qint64 cash;
        QString lunch, dinner, outside, tag1, tag2;
    };
    const Built b = buildLedger(database, [](LedgerBuilder& l) {
        Built out;
        out.cash = l.account(QStringLiteral("现金"), 10000);
        out.tag2 = l.tag(QStringLiteral("二"));
        out.tag1 = l.tag(QStringLiteral("一"));
        out.lunch = l.expense(out.cash, 100, localMs(2024, 3, 5, 12), {.tagIds = {out.tag1, out.tag2}});
        out.dinner = l.expense(out.cash, 200, localMs(2024, 3, 5, 19));
        out.outside = l.expense(out.cash, 300, localMs(2024, 4, 1, 0));
        return out;
    });
    // The window ends one millisecond before April begins; the expense stamped at midnight on
    // April 1 lies just past it, which leaves lunch and dinner.
    RecordListQuery q{1, localMs(2024, 3, 1), localMs(2024, 4, 1) - 1, false};
    const RecordListPage page = await(database->read([q](db::Connection& c) { return readRecordListPage(c, q); }));
    ASSERT_EQ(page.records.size(), 2u);
    EXPECT_EQ(page.records[0].recordId, b.dinner); // newest first
    EXPECT_EQ(page.records[1].recordId, b.lunch);
    EXPECT_EQ(page.tagNames.value(b.lunch).size(), 2);
    EXPECT_TRUE(page.tagNames.value(b.dinner).isEmpty());
    EXPECT_FALSE(page.categories.empty());
    for (const db::RecordCategory& c : page.categories)
        EXPECT_EQ(c.accountBookId, 1);
    EXPECT_EQ(page.accounts.size(), 1u);

    // The live page runs again after a write to a table it reads, through
    // the caller's shape, and not after one to a table it does not read.
    int runs = 0;
    size_t lastCount = 0;
    auto sub = LedgerQueries(database).watchRecordListPage<size_t>(
        q, [](RecordListPage p) { return p.records.size(); },
        [&](size_t n) {
            ++runs;
            lastCount = n;
        });
    // The first delivery has to arrive before anything is written, or it could not be told apart
    // from the run that the write causes.
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    // March 9 lies inside the window, so the second run must deliver 2 + 1 = 3 records.
    buildLedger(database, [&](LedgerBuilder& l) { l.expense(b.cash, 50, localMs(2024, 3, 9, 9)); });
    ASSERT_TRUE(waitUntil([&] { return runs == 2 && lastCount == 3; }));
    await(database->write([](db::Connection& c) {
        c.insert(db::WishesTable(),
                 db::WishesCompanion{
                     .id = QStringLiteral("w1"), .content = QStringLiteral("x"), .valueMinor = 1, .createDate = 0});
        return 0;
    }));
    // The tag write acts as a marker behind the wish. Waiting for its run gives a run caused by
    // the wish time to show up, which would push the count to 4.
    buildLedger(database, [](LedgerBuilder& l) { l.tag(QStringLiteral("三")); });
    ASSERT_TRUE(waitUntil([&] { return runs == 3; }));
    // Lets a delivery that is still queued come in before the final count.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 3); // the wish did not count
}

TEST_F(RecordListPageTest, ABookRecordsPageUsesTheCallersBookChoice)
{
    const qint64 book2 = buildLedger(database, [](LedgerBuilder& l) {
        const qint64 book = l.book(QStringLiteral("旅行"));
        const qint64 cash = l.account(QStringLiteral("现金"), 10000);
        l.expense(cash, 100, localMs(2024, 3, 5, 12), {.bookId = book});
        l.expense(cash, 100, localMs(2024, 3, 6, 12));
        l.expense(cash, 100, localMs(2024, 3, 7, 12));
        return book;
    });
    // The choice ignores the list of books it is offered and names book2, so the page must follow
    // the caller and not fall back to book 1.
    const BookChoice second = [book2](const std::vector<db::AccountBook>&) { return std::optional<qint64>(book2); };
    const BookRecordsPage page =
        await(database->read([second](db::Connection& c) { return readBookRecordsPage(c, second); }));
    EXPECT_EQ(page.bookId, book2);
    // One of the three expenses was put in book2; the other two name no book and must not appear
    // here, while the catalog still holds both books.
    EXPECT_EQ(page.records.size(), 1u);
    EXPECT_EQ(page.catalog.books.size(), 2u);
    // Choosing no book is a valid answer: the read succeeds, with no book id and no records.
    const BookChoice none = [](const std::vector<db::AccountBook>&) { return std::optional<qint64>(); };
    const BookRecordsPage empty =
        await(database->read([none](db::Connection& c) { return readBookRecordsPage(c, none); }));
    EXPECT_FALSE(empty.bookId.has_value());
    EXPECT_TRUE(empty.records.empty());
}

} // namespace
} // namespace zm::test
