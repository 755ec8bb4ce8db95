// The batch edit screen's view model over a ledger file: its snapshot is a
// member of the batch provider family, released when the screen goes or
// shows another book; each group of the page and of the patch sheet has its
// own signal, emitted only when a value of the group changed.
#include "features/batch/batch_edit_notifier.h"
#include "features/batch/batch_providers.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace zm::test {
using namespace zm::batch;
namespace {

// The constructor body runs after the member initialisers, so `database` is already open when it
// is injected. Members go in reverse order of declaration: the container first, then this
// reference to the database, and the directory with the file last.
class BatchEditNotifierTest : public ::testing::Test {
protected:
    BatchEditNotifierTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    // The body runs before any member is destroyed. Work still under way in the container may use
    // the database, so the container has to be idle before the file is closed.
    ~BatchEditNotifierTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // An idle container is not enough for counting signals: events may still be queued for this
    // thread. One pass of the event loop delivers them before a test reads a zero count.
    void settle()
    {
        waitUntil([&] { return container.isIdle(); });
        QCoreApplication::processEvents();
    }

    // Returns once the first snapshot is there. A failed ASSERT leaves only this helper, so the
    // calling test would still run on.
    void open(BatchEditNotifier& vm)
    {
        vm.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.snapshot(); }));
        ASSERT_TRUE(vm.errorMessage().isEmpty());
    }

    // Counts every group signal of `vm`.
    struct PageSpies {
        // Counting starts at construction. Make the spies after open(), or the signals of the
        // first load are counted too.
        explicit PageSpies(BatchEditNotifier* vm)
            : search(vm, &BatchEditNotifier::searchChanged), status(vm, &BatchEditNotifier::statusChanged),
              book(vm, &BatchEditNotifier::bookChanged), rows(vm, &BatchEditNotifier::rowsChanged),
              selection(vm, &BatchEditNotifier::selectionChanged), busy(vm, &BatchEditNotifier::busyChanged)
        {}
        void clear()
        {
            for (QSignalSpy* s : {&search, &status, &book, &rows, &selection, &busy})
                s->clear();
        }
        QSignalSpy search, status, book, rows, selection, busy;
    };

    TempDir dir;
    // The callback in the options returns the constant that the test records count their times
    // back from, so nothing here depends on the real clock.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("batch.sqlite")), db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(BatchEditNotifierTest, TheSnapshotMemberFollowsTheShownBookAndGoesWithTheScreen)
{
    // buildLedger hands back what the lambda returns, here the id of the travel book. The lunch
    // names no book and lands in the one shown first; the ticket goes to the travel book. Each
    // book therefore shows one row.
    const qint64 travel = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 travelBook = b.book(QStringLiteral("旅行"));
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        b.expense(cash, 1200, kBuilderNow - 3600000, {.remark = QStringLiteral("午餐")});
        b.expense(cash, 8800, kBuilderNow - 7200000, {.bookId = travelBook, .remark = QStringLiteral("车票")});
        return travelBook;
    });
    QString firstMember, secondMember;
    {
        // The inner scope ends the screen's life before the last check of this part, which waits
        // for its member to go.
        BatchEditNotifier vm;
        open(vm);
        EXPECT_EQ(vm.rowCount(), 1);
        // The member's id follows from the query, so building the provider again from vm.query()
        // names the member the screen holds. It must be read before the book changes, as the query
        // changes with it.
        firstMember = batchSnapshotProvider(vm.query()).id();
        EXPECT_TRUE(container.exists(firstMember));

        vm.chooseBook(travel);
        ASSERT_TRUE(waitUntil([&] { return vm.bookId() == QVariant(travel); }));
        EXPECT_EQ(vm.bookName(), QStringLiteral("旅行"));
        EXPECT_EQ(vm.rowCount(), 1);
        secondMember = batchSnapshotProvider(vm.query()).id();
        EXPECT_NE(secondMember, firstMember);
        // The member of the book no longer shown is released.
        EXPECT_TRUE(waitUntil([&] { return container.isIdle() && !container.exists(firstMember); }));
        EXPECT_TRUE(container.exists(secondMember));
    }
    EXPECT_TRUE(waitUntil([&] { return container.isIdle() && !container.exists(secondMember); }));

    // Two screens on the same books share one member; it lives while either does.
    auto a = std::make_unique<BatchEditNotifier>();
    // `a` is held by pointer so that it can be ended while `b` still holds the shared member.
    BatchEditNotifier b;
    open(*a);
    open(b);
    const QString shared = batchSnapshotProvider(b.query()).id();
    EXPECT_EQ(batchSnapshotProvider(a->query()).id(), shared);
    a.reset();
    // Without this wait the check below could pass merely because a release had not run yet.
    waitUntil([&] { return container.isIdle(); });
    EXPECT_TRUE(container.exists(shared));
}

TEST_F(BatchEditNotifierTest, ASearchOrAWriteEmitsOnlyTheGroupsItChanges)
{
    const qint64 cash = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 account = b.account(QStringLiteral("现金"), 100000);
        b.expense(account, 1200, kBuilderNow - 3600000, {.remark = QStringLiteral("午餐")});
        b.expense(account, 3000, kBuilderNow - 7200000, {.remark = QStringLiteral("晚餐")});
        return account;
    });
    BatchEditNotifier vm;
    open(vm);
    ASSERT_EQ(vm.rowCount(), 2);
    PageSpies spies(&vm);

    // The filter works on the loaded snapshot: the row count is read straight after the call, with
    // no wait. Two rows become one, so the search and the rows each signal once.
    vm.setSearchText(QStringLiteral("午餐"));
    EXPECT_EQ(vm.rowCount(), 1);
    EXPECT_EQ(spies.search.count(), 1);
    EXPECT_EQ(spies.rows.count(), 1);
    EXPECT_EQ(spies.book.count() + spies.status.count() + spies.selection.count() + spies.busy.count(), 0);

    // The same text again changes nothing.
    spies.clear();
    vm.setSearchText(QStringLiteral("午餐"));
    EXPECT_EQ(spies.search.count() + spies.rows.count(), 0);

    // A new record: a new snapshot and its row; the book, the status and
    // the (empty) ticks stay as they were.
    vm.setSearchText(QString());
    // Dropping the filter signals as well, so the spies are cleared after it and count the write
    // alone. The filter has to go first, since with it the dinner row stays hidden and the count
    // could not reach 3.
    spies.clear();
    buildLedger(database, [cash](LedgerBuilder& b) { return b.expense(cash, 500, kBuilderNow, {}); });
    ASSERT_TRUE(waitUntil([&] { return vm.rowCount() == 3; }));
    // The row count may reach 3 before the last signals are out. Settling first gives the zero
    // counts below their meaning.
    settle();
    // A lower bound, because one write may refresh the rows more than once.
    EXPECT_GE(spies.rows.count(), 1);
    EXPECT_EQ(spies.book.count(), 0);
    EXPECT_EQ(spies.status.count(), 0);
    EXPECT_EQ(spies.selection.count(), 0);

    // Ticking emits the ticks alone.
    spies.clear();
    // Three rows are ticked by one call and give one signal, not three.
    vm.tickAll();
    EXPECT_EQ(vm.selectedCount(), 3);
    EXPECT_EQ(spies.selection.count(), 1);
    EXPECT_EQ(spies.rows.count() + spies.book.count() + spies.search.count(), 0);
}

TEST_F(BatchEditNotifierTest, EachSheetChoiceEmitsItsOwnGroup)
{
    // The second book gives the sheet a place to move records to, and the tag gives it an option
    // to add. Without the tag the ASSERT on addTagOptions() below stops the test.
    buildLedger(database, [](LedgerBuilder& b) {
        b.book(QStringLiteral("旅行"));
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        b.tag(QStringLiteral("出差"));
        b.expense(cash, 1200, kBuilderNow - 3600000, {.remark = QStringLiteral("午餐")});
        return 0;
    });
    BatchEditNotifier vm;
    open(vm);
    vm.tickAll();
    BatchEditSheetNotifier* sheet = vm.openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_FALSE(sheet->addTagOptions().isEmpty());

    QSignalSpy category(sheet, &BatchEditSheetNotifier::categoryChanged);
    QSignalSpy account(sheet, &BatchEditSheetNotifier::accountChanged);
    QSignalSpy book(sheet, &BatchEditSheetNotifier::bookChanged);
    QSignalSpy date(sheet, &BatchEditSheetNotifier::dateChanged);
    QSignalSpy tags(sheet, &BatchEditSheetNotifier::tagsChanged);
    QSignalSpy exclusions(sheet, &BatchEditSheetNotifier::exclusionsChanged);
    // The order of this list is the order of Step::expected; a signal added to one has to be added
    // at the same place in the other.
    const auto counts = [&] {
        return QList<int>{int(category.count()), int(account.count()), int(book.count()),
                          int(date.count()),     int(tags.count()),    int(exclusions.count())};
    };
    const auto clear = [&] {
        for (QSignalSpy* s : {&category, &account, &book, &date, &tags, &exclusions})
            s->clear();
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        QList<int> expected; // category, account, book, date, tags, exclusions
    };
    // front() needs a non-empty list, which the ASSERT above has made sure of.
    const QString tagId = sheet->addTagOptions().front().value.toString();
    // The steps share one sheet and build on each other, so their order matters: "date on again"
    // expects no signal because the step before it already turned the date on.
    const Step steps[] = {
        {"date on", [&] { sheet->setDateOn(true); }, {0, 0, 0, 1, 0, 0}},
        {"date on again", [&] { sheet->setDateOn(true); }, {0, 0, 0, 0, 0, 0}},
        {"add a tag", [&] { sheet->chooseAddTags({tagId}); }, {0, 0, 0, 0, 1, 0}},
        {"exclude from budget", [&] { sheet->setExcludeBudget(true); }, {0, 0, 0, 0, 0, 1}},
        {"account on", [&] { sheet->setAccountOn(true); }, {0, 1, 0, 0, 0, 0}},
        {"category on", [&] { sheet->setCategoryOn(true); }, {1, 0, 0, 0, 0, 0}},
        // Moving the book offers the other book's categories.
        {"book on", [&] { sheet->setBookOn(true); }, {1, 0, 1, 0, 0, 0}},
    };
    for (const Step& step : steps) {
        // Clearing before each step makes the counts those of one call, not a running sum.
        clear();
        step.act();
        EXPECT_EQ(counts(), step.expected) << step.what;
    }
    // The choices add up over the steps: after the last one the earlier ones still hold.
    EXPECT_TRUE(sheet->dateOn());
    EXPECT_EQ(sheet->addTags(), QStringList{tagId});
    EXPECT_EQ(sheet->excludeBudget(), QVariant(true));
    EXPECT_TRUE(sheet->bookOn());
    EXPECT_TRUE(sheet->hasChanges());
    vm.closeSheet(sheet);
}

} // namespace
} // namespace zm::test
