// The budget summary card: its figures for a usage, and when it starts the
// carry-over of a new period (offset, book, mode, the first start-up sync).
#include "features/budget/budget_card_model.h"

#include "data/budget/budget_service.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::budget;
namespace {

// Checks the pure text function for a usage on its own, then runs a card model against a provider
// container and a temporary ledger file. The fixture opens the file and injects it, and a test
// sets properties before attach() hands the model its container. After that, ledger writes and
// provider state changes are what move the card. Carry-over is judged in two places that must
// agree: the keys the model remembers as tried and the command rows stored in the database.
TEST(BudgetCardTexts, FiguresOfAUsage)
{
    struct Case {
        qint64 amount;
        qint64 used;
        const char* percent;
        const char* usedText;
        const char* right;
        bool overspent;
        double fraction;
    };
    // Amounts are in hundredths of a yuan. 15000 used of 10000 reads 150.0%, but the fraction
    // stops at 1.0. A negative usage counts as zero, so -3000 leaves ¥100.00 and not ¥130.00. An
    // amount of zero gives 100.0% once something is used, which avoids a division by zero.
    const Case cases[] = {
        {10000, 15000, "150.0%", "已用: ¥150.00", "超支: ¥50.00", true, 1.0},
        {10000, -3000, "0.0%", "已用: ¥0.00", "剩余: ¥100.00", false, 0.0},
        {0, 100, "100.0%", "已用: ¥1.00", "超支: ¥1.00", true, 1.0},
        {10000, 2500, "25.0%", "已用: ¥25.00", "剩余: ¥75.00", false, 0.25},
    };
    for (const Case& c : cases) {
        BudgetUsage usage;
        usage.amountMinor = c.amount;
        usage.usedMinor = c.used;
        const BudgetUsageTexts t = budgetUsageTexts(usage);
        EXPECT_EQ(t.percentText, QString::fromUtf8(c.percent)) << c.amount << " " << c.used;
        EXPECT_EQ(t.usedText, QString::fromUtf8(c.usedText));
        EXPECT_EQ(t.rightText, QString::fromUtf8(c.right));
        EXPECT_EQ(t.overspent, c.overspent);
        EXPECT_DOUBLE_EQ(t.fraction, c.fraction);
    }
}

class BudgetCardCarryoverTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the file is already open when it is
    // injected.
    BudgetCardCarryoverTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    // The order matters: the card goes first so that it asks for nothing new, then pending
    // provider work drains, and the file is closed last, before the directory member goes.
    ~BudgetCardCarryoverTest() override
    {
        card.reset();
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // No QML engine creates the card here, so its completion hook is called by hand. Properties
    // set earlier are in place by then.
    void attach()
    {
        card->setContainer(&container);
        card->componentComplete();
    }
    // Carry-over journal rows by command id.
    QStringList carryoverIds()
    {
        return await(database->read([](db::Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT command_id FROM zm_write_command WHERE command_id LIKE "
                                        "'auto-carryover-%' ORDER BY command_id"),
                         {}, [&out](const db::RowCursor& row) { out << row.text(0); });
            return out;
        }));
    }
    // Builds the expected key from the real clock and start day 1, since this database is opened
    // without a fixed clock. A yearly key differs from a monthly one in both the mode value and
    // the section.
    QString key(qint64 book, ledger::BudgetMode mode)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const ledger::BillingPeriod p = mode == ledger::BudgetMode::yearly
            ? ledger::BillingPeriod::containingYear(now, 1)
            : ledger::BillingPeriod::containing(now, 1);
        return QStringLiteral("%1-%2-%3")
            .arg(book)
            .arg(ledger::budgetModeValue(mode))
            .arg(ledger::budgetSectionFor(mode, p));
    }
    // Compares the whole set, so an unexpected extra key fails as well as a missing one.
    bool tried(const QSet<QString>& keys)
    {
        return waitUntil([&] { return card->triedCarryoverKeys() == keys && container.isIdle(); });
    }

    TempDir dir;
    // Must stay below dir, whose path its initialiser uses.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("card.sqlite")));
    fw::ProviderContainer container;
    std::unique_ptr<BudgetSummaryCardModel> card = std::make_unique<BudgetSummaryCardModel>();
};

TEST_F(BudgetCardCarryoverTest, RunsOnlyForTheCurrentPeriodOncePerBookAndMode)
{
    const qint64 second = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("第二本")); });
    card->setFixedOffset(1);
    card->setHideWhenEmpty(true);
    attach();
    ASSERT_TRUE(waitUntil([&] { return card->state() == QStringLiteral("hidden") && container.isIdle(); }));
    // A condition that is never true makes this a plain pause, giving an unwanted carry-over time
    // to show itself.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(card->triedCarryoverKeys().isEmpty());

    card->setFixedOffset(0);
    ASSERT_TRUE(tried({key(1, ledger::BudgetMode::monthly)}));

    // Another book and back: each key once.
    buildLedger(database, [=](LedgerBuilder& b) { b.makeCurrent(second); });
    ASSERT_TRUE(tried({key(1, ledger::BudgetMode::monthly), key(second, ledger::BudgetMode::monthly)}));
    buildLedger(database, [](LedgerBuilder& b) { b.makeCurrent(1); });
    waitUntil([] { return false; }, 200);
    ASSERT_TRUE(tried({key(1, ledger::BudgetMode::monthly), key(second, ledger::BudgetMode::monthly)}));

    // Another mode is another key.
    buildLedger(database, [](LedgerBuilder& b) { b.budgetMode(1, ledger::BudgetMode::yearly); });
    ASSERT_TRUE(tried({key(1, ledger::BudgetMode::monthly), key(second, ledger::BudgetMode::monthly),
                       key(1, ledger::BudgetMode::yearly)}));
    // Waits at most 50 times 100 ms, about five seconds; the comparison below then reports
    // whatever rows are missing.
    for (int i = 0; i < 50 && carryoverIds().size() < 3; ++i) // the last run may still be writing
        waitUntil([] { return false; }, 100);
    EXPECT_EQ(carryoverIds(),
              (QStringList{"auto-carryover-" + key(1, ledger::BudgetMode::monthly),
                           "auto-carryover-" + key(1, ledger::BudgetMode::yearly),
                           "auto-carryover-" + key(second, ledger::BudgetMode::monthly)}));
}

TEST_F(BudgetCardCarryoverTest, WaitsForTheFirstStartupSync)
{
    // Set before attach() so that the card never sees the sync as finished too early.
    container.setState(initialStartupSyncPendingProvider, true);
    card->setFixedOffset(0);
    attach();
    ASSERT_TRUE(waitUntil([&] { return card->state() == QStringLiteral("empty") && container.isIdle(); }));
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(card->triedCarryoverKeys().isEmpty());
    // The card is not attached again: it has to react to this change by itself.
    container.setState(initialStartupSyncPendingProvider, false);
    ASSERT_TRUE(tried({key(1, ledger::BudgetMode::monthly)}));
}

} // namespace
} // namespace zm::test
