// How a view model takes the changes of what it follows: at once by
// default; folded into one build while the container defers its deliveries
// (the refresh after a database replacement), the waiting build counted as
// the container's pending work until it ran; once per turn for a view model
// that coalesces every change. The first build after attaching is never
// delayed by the folding.
#include "features/framework/screen_inputs.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zm::test {
namespace {

std::vector<fw::Provider<int>> foldingStates()
{
    std::vector<fw::Provider<int>> out;
    for (int i = 0; i < 12; ++i)
        out.push_back(fw::stateProvider<int>(QStringLiteral("t.folding.%1").arg(i), 1));
    return out;
}
const std::vector<fw::Provider<int>> g_foldingStates = foldingStates();

enum class FoldingMode { none, whileDeferred, everyTurn };

// Follows every state of g_foldingStates and keeps the sum each build saw.
class SummingModel : public fw::ScreenViewModel {
public:
    explicit SummingModel(FoldingMode mode)
    {
        if (mode == FoldingMode::whileDeferred)
            foldDeferredInputChanges();
        else if (mode == FoldingMode::everyTurn)
            coalesceInputChanges();
    }
    std::vector<int> sums;

protected:
    void followInputs() override
    {
        for (const fw::Provider<int>& p : g_foldingStates)
            inputs().follow(p);
    }
    void inputsChanged() override
    {
        int sum = 0;
        for (const fw::Provider<int>& p : g_foldingStates)
            sum += inputs().valueOf(p).value_or(0);
        sums.push_back(sum);
    }
};

class ScreenInputFoldingTest : public ::testing::Test {
protected:
    ScreenInputFoldingTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~ScreenInputFoldingTest() override
    {
        model.reset();
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }
    void attach(FoldingMode mode)
    {
        model = std::make_unique<SummingModel>(mode);
        model->setContainer(&container);
    }
    bool settled()
    {
        return waitUntil([&] { return container.isIdle(); });
    }
    // Sets every state to `value` inside one deferred delivery.
    void setAllDeferred(int value)
    {
        container.beginDeferredDelivery();
        for (const fw::Provider<int>& p : g_foldingStates)
            container.setState(p, value);
        container.endDeferredDelivery();
    }

    // The sums the builds since the `from`th saw (the database's own values
    // may emit again after a wait and build once more with what they had).
    std::vector<int> sumsSince(size_t from) const
    {
        return std::vector<int>(model->sums.begin() + qsizetype(std::min(from, model->sums.size())), model->sums.end());
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("folding.sqlite")));
    fw::ProviderContainer container;
    std::unique_ptr<SummingModel> model;
};

TEST_F(ScreenInputFoldingTest, FoldingModelBuildsAtOnceWhenAttachedAndOnEveryChangeOutsideADeferredDelivery)
{
    attach(FoldingMode::whileDeferred);
    ASSERT_EQ(model->sums.size(), 1u);
    EXPECT_EQ(model->sums.back(), 12);
    ASSERT_TRUE(settled());
    const size_t before = model->sums.size();
    container.setState(g_foldingStates[3], 5);
    ASSERT_EQ(model->sums.size(), before + 1);
    EXPECT_EQ(model->sums.back(), 16);
}

TEST_F(ScreenInputFoldingTest, DeferredChangesFoldIntoOneBuildThatCountsAsPendingUntilItRan)
{
    for (FoldingMode mode : {FoldingMode::whileDeferred, FoldingMode::everyTurn}) {
        SCOPED_TRACE(int(mode));
        attach(mode);
        ASSERT_TRUE(settled());
        ASSERT_FALSE(model->sums.empty());
        const size_t before = model->sums.size();
        setAllDeferred(int(mode) * 10);
        // Delivered a slice per turn: until the folded build has run the
        // container is not idle, and a test waiting for it sees the end state.
        int turns = 0;
        while (model->sums.size() == before && turns < 1000) {
            EXPECT_FALSE(container.isIdle());
            EXPECT_GT(container.pendingWork()->count(), 0);
            QCoreApplication::processEvents();
            ++turns;
        }
        ASSERT_TRUE(settled());
        // One build for the twelve changes (and at most one more for the
        // database's own values), with the end state.
        const int end = 12 * int(mode) * 10;
        const std::vector<int> seen = sumsSince(before);
        ASSERT_FALSE(seen.empty());
        EXPECT_LE(seen.size(), 2u);
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [end](int sum) { return sum == end; }));
        EXPECT_EQ(container.pendingWork()->count(), 0);
    }
}

TEST_F(ScreenInputFoldingTest, ModelWithoutFoldingBuildsOnceForEveryDeliveredChange)
{
    attach(FoldingMode::none);
    ASSERT_TRUE(settled());
    const size_t before = model->sums.size();
    setAllDeferred(2);
    ASSERT_TRUE(settled());
    // A build per delivered listener call, each with the end state (the
    // states moved at once, their listeners were called later).
    const std::vector<int> seen = sumsSince(before);
    EXPECT_GE(seen.size(), g_foldingStates.size());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int sum) { return sum == 24; }));
}

TEST_F(ScreenInputFoldingTest, CoalescingModelCountsItsQueuedBuildAsPendingWork)
{
    attach(FoldingMode::everyTurn);
    ASSERT_TRUE(settled());
    const size_t before = model->sums.size();
    container.setState(g_foldingStates[0], 3);
    container.setState(g_foldingStates[1], 3);
    EXPECT_EQ(model->sums.size(), before);
    EXPECT_FALSE(container.isIdle());
    ASSERT_TRUE(settled());
    const std::vector<int> seen = sumsSince(before);
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), 2u);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int sum) { return sum == 16; }));
}

TEST_F(ScreenInputFoldingTest, ModelGoneBeforeItsFoldedBuildLeavesNothingPending)
{
    attach(FoldingMode::whileDeferred);
    ASSERT_TRUE(settled());
    setAllDeferred(4);
    // Let the first deliveries reach the model, so that its build is queued.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    model.reset();
    ASSERT_TRUE(settled());
    EXPECT_EQ(container.pendingWork()->count(), 0);
}

} // namespace
} // namespace zm::test
