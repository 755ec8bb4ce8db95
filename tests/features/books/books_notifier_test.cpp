// The account books page's view model over a real database file: the rows
// and the current mark, the start-day rule, the service's refusals as
// messages, the delete of the current book, the drop order, a tap after an
// outside switch, and the switcher's choice of a book deleted meanwhile.
#include "data/catalog/catalog_service.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/db/preferences.h"
#include "data/settings/settings_service.h"
#include "features/books/book_switcher.h"
#include "features/books/books_notifier.h"
#include "features/framework/app_providers.h"
#include "features/budget/budget_public.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::books;
namespace {

// The constructor hands the container the database that the tests also read and write directly, so
// a test can check what was stored and act from outside the view model.
class BooksNotifierTest : public ::testing::Test {
protected:
    BooksNotifierTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    // Idle first, then close: a write or reload still running in the container would otherwise
    // meet a closed database.
    ~BooksNotifierTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Joins name and mark into one text per row, so a single comparison checks the order, the
    // names and which book is current.
    QStringList names(const BooksNotifier& vm) const
    {
        QStringList out;
        for (const BookRow& r : vm.rows())
            out << r.name + (r.current ? QStringLiteral("*") : QString());
        return out;
    }
    // Reads the stored value rather than the view model's. A missing preference gives "-", which
    // no book id can equal.
    QString currentPreference()
    {
        return await(database->read([](db::Connection& c) {
            return db::readPreference(c, db::prefs::currentBookId).value_or(QStringLiteral("-"));
        }));
    }
    // Ties in `sort` are broken by id, which keeps the result definite even when books share a
    // sort value.
    QList<qint64> sortedIds()
    {
        return await(database->read([](db::Connection& c) {
            QList<qint64> out;
            for (const db::ResultRow& r : c.select(QStringLiteral("SELECT id FROM account_book ORDER BY sort, id"), {}))
                out << r.intValue(u"id").value_or(0);
            return out;
        }));
    }
    // Runs `act` and waits for the view model to end its write; the last
    // message, empty when none came.
    template <typename F>
    QString messageOf(BooksNotifier& vm, F act)
    {
        // The connection is made before `act` runs, so a message sent during the call itself is
        // caught. The slot writes to this local by reference, which is why it is disconnected
        // before the return.
        QString last;
        auto c = QObject::connect(&vm, &BooksNotifier::message, [&](const QString& m) { last = m; });
        act();
        waitUntil([&] { return !vm.busy(); });
        waitUntil([&] { return container.isIdle(); });
        QObject::disconnect(c);
        return last;
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("books.sqlite")));
    fw::ProviderContainer container;
};

TEST(BookStartDayTest, EmptyMeansOneAndOtherTextIsNotTurnedIntoOne)
{
    // Blank text is the default, day 1. Numbers such as 29 and 99 pass through unchanged, and text
    // that cannot be used gives 0. Both kinds lie outside 1 to 28, so the service can refuse them
    // instead of a wrong entry quietly becoming 1.
    const std::pair<const char*, int> cases[] = {
        {"", 1},    {"  ", 1},  {"5", 5},   {"28", 28}, {"0", 0},
        {"29", 29}, {"99", 99}, {"100", 0}, {"1a", 0},  {"12345678901234567890123", 0},
    };
    for (const auto& [text, day] : cases)
        EXPECT_EQ(bookStartDayOf(QString::fromUtf8(text)), day) << text;
}

TEST_F(BooksNotifierTest, RowsMarkTheCurrentBookAndTheEditorsValuesReachTheServiceChecks)
{
    BooksNotifier vm;
    vm.setContainer(&container);
    // A new database already holds one book, which is the current one, so the page starts with one
    // row and not empty.
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.rows().size() == 1; }));
    EXPECT_EQ(names(vm), QStringList{QStringLiteral("日常账本*")});
    EXPECT_EQ(vm.rows().front().subtitle, QStringLiteral("每月 1 日起始"));

    struct Case {
        const char* name;
        const char* day;
        QString message;
    };
    // Each case has one bad value and one good one, so the message shows which check refused it.
    const Case refused[] = {
        {"旅行", "0", QStringLiteral("月起始日须在 1 到 28 之间")},
        {"旅行", "29", QStringLiteral("月起始日须在 1 到 28 之间")},
        {"   ", "5", QStringLiteral("账本名称不能为空")},
    };
    for (const Case& c : refused)
        EXPECT_EQ(messageOf(vm, [&] { vm.addBook(QString::fromUtf8(c.name), QString::fromUtf8(c.day)); }), c.message)
            << c.name << c.day;
    EXPECT_EQ(vm.rows().size(), 1);

    // The name is stored without its outer spaces and the empty day becomes 1. An empty result
    // from messageOf means the write went through without a message.
    EXPECT_EQ(messageOf(vm, [&] { vm.addBook(QStringLiteral(" 旅行 "), QString()); }), QString());
    ASSERT_TRUE(waitUntil([&] { return vm.rows().size() == 2; }));
    EXPECT_EQ(vm.rows()[1].name, QStringLiteral("旅行"));
    EXPECT_EQ(vm.rows()[1].startDay, 1);
    // Adding a book does not switch to it.
    EXPECT_FALSE(vm.rows()[1].current);

    EXPECT_EQ(messageOf(vm, [&] { vm.editBook(vm.rows()[1].id, QStringLiteral("出差"), QStringLiteral("10")); }),
              QString());
    ASSERT_TRUE(waitUntil([&] { return vm.rows()[1].name == QStringLiteral("出差"); }));
    EXPECT_EQ(vm.rows()[1].subtitle, QStringLiteral("每月 10 日起始"));
}

TEST_F(BooksNotifierTest, DeletingTheCurrentBookMovesTheMarkAndTheLastBookStays)
{
    // The travel book is made current before the page opens, so the delete below hits the current
    // book and the mark has to move.
    const qint64 travel = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.book(QStringLiteral("旅行"));
        b.makeCurrent(id);
        return id;
    });
    BooksNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] {
        return names(vm) == QStringList({QStringLiteral("日常账本"), QStringLiteral("旅行*")});
    }));
    EXPECT_EQ(vm.deleteQuestion(travel), QStringLiteral("确定删除账本“旅行”吗？若该账本下已有账单，将无法删除。"));

    EXPECT_EQ(messageOf(vm, [&] { vm.deleteBook(travel); }), QStringLiteral("账本“旅行”已删除"));
    ASSERT_TRUE(waitUntil([&] { return names(vm) == QStringList{QStringLiteral("日常账本*")}; }));
    // The stored preference has moved to book 1 too, not just the mark on the page.
    EXPECT_EQ(currentPreference(), QStringLiteral("1"));

    // Book 1 is now the last one, and the delete is refused with a message while the row stays.
    EXPECT_EQ(messageOf(vm, [&] { vm.deleteBook(1); }), QStringLiteral("至少保留一个账本"));
    EXPECT_EQ(vm.rows().size(), 1);
}

TEST_F(BooksNotifierTest, ADropShowsAtOnceAndWritesEachPositionAsSort)
{
    // The first book has id 1, so B gets 2 and C gets 3; the id lists below rely on that.
    buildLedger(database, [](LedgerBuilder& b) {
        b.book(QStringLiteral("B"));
        b.book(QStringLiteral("C"));
    });
    BooksNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.rows().size() == 3; }));
    // Takes the row at index 2 to index 0: 1, 2, 3 becomes 3, 1, 2.
    vm.moveBook(2, 0);
    // The new order shows before the write lands.
    EXPECT_EQ(names(vm), (QStringList{QStringLiteral("C"), QStringLiteral("日常账本*"), QStringLiteral("B")}));
    // The write ends later than the call, so the stored order is waited for, unlike the names
    // above.
    EXPECT_TRUE(waitUntil([&] { return sortedIds() == QList<qint64>{3, 1, 2}; }));
    // The books are numbered anew from 0 without gaps, so the stored sort equals the position on
    // the page.
    EXPECT_EQ(await(database->read([](db::Connection& c) {
                  QList<qint64> sorts;
                  for (const db::ResultRow& r :
                       c.select(QStringLiteral("SELECT sort FROM account_book ORDER BY sort"), {}))
                      sorts << r.intValue(u"sort").value_or(-1);
                  return sorts;
              })),
              (QList<qint64>{0, 1, 2}));
    // A drop in place writes nothing.
    vm.moveBook(1, 1);
    EXPECT_EQ(names(vm), (QStringList{QStringLiteral("C"), QStringLiteral("日常账本*"), QStringLiteral("B")}));
}

TEST_F(BooksNotifierTest, ATapAfterAnOutsideSwitchWritesAgain)
{
    const qint64 travel = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("旅行")); });
    BooksNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.rows().size() == 2; }));
    EXPECT_EQ(messageOf(vm, [&] { vm.setCurrentBook(travel); }), QString());
    ASSERT_TRUE(waitUntil([&] { return vm.currentBookId() == travel; }));

    // The sidebar's switcher makes book 1 current again.
    await(settings::SettingsService(database).setExistingCurrentBookId(1));
    // This switch did not go through the view model. Waiting for it here matters: until the page
    // knows that book 1 is current, a tap on the travel book would still count as a tap on the
    // current row.
    ASSERT_TRUE(waitUntil([&] { return vm.currentBookId() == 1; }));
    // The same tap again is a new command, not a replay.
    EXPECT_EQ(messageOf(vm, [&] { vm.setCurrentBook(travel); }), QString());
    ASSERT_TRUE(waitUntil([&] { return vm.currentBookId() == travel; }));
    EXPECT_EQ(currentPreference(), QString::number(travel));
    // The current book's row ignores the tap.
    vm.setCurrentBook(travel);
    // Read right after the call with no wait, since a write that had started would show as busy
    // here.
    EXPECT_FALSE(vm.busy());
}

TEST_F(BooksNotifierTest, TheSwitchersChoiceOfABookDeletedMeanwhileIsRefusedAndResetsNothing)
{
    const qint64 travel = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("旅行")); });
    // Both offsets start away from zero, so a reset by the refused choice would be seen at the
    // end.
    container.setState(periodOffsetProvider, qint64(-3));
    container.setState(budget::budgetOffsetProvider, qint64(-2));
    BookSwitcherModel switcher;
    switcher.setContainer(&container);
    // The spy is in place before load(), so the signal cannot be missed.
    QSignalSpy loaded(&switcher, &BookSwitcherModel::loaded);
    switcher.load();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));

    // The switcher has loaded its list by now and the book is deleted behind its back, so the
    // choice below names a book that no longer exists.
    await(catalog::CatalogService(database).deleteBook(QStringLiteral("gone"), travel));
    QSignalSpy failed(&switcher, &BookSwitcherModel::failed);
    switcher.choose(travel);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    // The first front() is the first signal caught, the second its first argument, the message.
    EXPECT_EQ(failed.front().front().toString(), QStringLiteral("账本不存在"));
    EXPECT_FALSE(switcher.busy());
    // The refused choice has stored nothing: book 1 is still current.
    EXPECT_EQ(currentPreference(), QStringLiteral("1"));
    EXPECT_EQ(container.snapshot(periodOffsetProvider).value.toLongLong(), -3);
    EXPECT_EQ(container.snapshot(budget::budgetOffsetProvider).value.toLongLong(), -2);
}

} // namespace
} // namespace zm::test
