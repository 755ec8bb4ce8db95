// The optimistic order of reorderable lists: the move of a drop and when a
// stored order is kept or dropped.
#include "features/framework/optimistic_order.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::fw;
namespace {

using Ids = QList<qint64>;

TEST(OptimisticOrderTest, ADropMovesTheItemToTheIndexCountedWithoutIt)
{
    struct Case {
        int from;
        int to;
        std::optional<Ids> expected;
    };
    const Ids ids{1, 2, 3, 4};
    const Case cases[] = {
        {0, 2, Ids{2, 3, 1, 4}}, {3, 0, Ids{4, 1, 2, 3}}, {1, 3, Ids{1, 3, 4, 2}},
        {2, 2, std::nullopt},    {-1, 0, std::nullopt},   {0, 4, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reorderedIds(ids, c.from, c.to), c.expected) << c.from << "->" << c.to;
}

TEST(OptimisticOrderTest, AStoredOrderShowsUntilTheProviderCatchesUpOrTheListChanges)
{
    OptimisticOrder<qint64> order;
    EXPECT_EQ(order.shown(QStringLiteral("a"), Ids{1, 2, 3}), (Ids{1, 2, 3}));
    order.set(QStringLiteral("a"), Ids{3, 1, 2});
    EXPECT_EQ(order.shown(QStringLiteral("a"), Ids{1, 2, 3}), (Ids{3, 1, 2}));
    // Another scope is not touched.
    EXPECT_EQ(order.shown(QStringLiteral("b"), Ids{1, 2, 3}), (Ids{1, 2, 3}));

    // Same length, other order: the database has not caught up, kept.
    EXPECT_FALSE(order.reconcile(QStringLiteral("a"), Ids{1, 2, 3}));
    EXPECT_TRUE(order.has(QStringLiteral("a")));
    // Equal: dropped.
    EXPECT_TRUE(order.reconcile(QStringLiteral("a"), Ids{3, 1, 2}));
    EXPECT_FALSE(order.has(QStringLiteral("a")));

    // Another length: dropped; and an order naming an id the provider no
    // longer has shows the provider's order meanwhile.
    order.set(QStringLiteral("a"), Ids{3, 1, 2});
    EXPECT_EQ(order.shown(QStringLiteral("a"), Ids{1, 2, 4}), (Ids{1, 2, 4}));
    EXPECT_TRUE(order.reconcile(QStringLiteral("a"), Ids{1, 2}));
    EXPECT_TRUE(order.isEmpty());
}

TEST(OptimisticOrderTest, AFailedWriteDropsItsOrderButNotALaterDrop)
{
    OptimisticOrder<QString> order;
    const QList<QString> first{QStringLiteral("y"), QStringLiteral("x")};
    const QList<QString> second{QStringLiteral("x"), QStringLiteral("y")};
    order.set(QStringLiteral("tags"), first);
    order.set(QStringLiteral("tags"), second);
    EXPECT_FALSE(order.dropFailed(QStringLiteral("tags"), first));
    EXPECT_TRUE(order.has(QStringLiteral("tags")));
    EXPECT_TRUE(order.dropFailed(QStringLiteral("tags"), second));
    EXPECT_FALSE(order.has(QStringLiteral("tags")));
}

TEST(OptimisticOrderTest, ASubsetDropPermutesOnlyTheSlotsItsItemsHold)
{
    // Savings cards s1, s2 and credit cards c1, c2, c3.
    constexpr qint64 s1 = 1, c1 = 2, s2 = 3, c2 = 4, c3 = 5;
    const Ids all{s1, c1, s2, c2, c3};
    struct Case {
        Ids visible, expected;
    };
    const Case cases[] = {
        // The credit page reordered: only the credit slots change.
        {{c3, c1, c2}, {s1, c3, s2, c1, c2}},
        // The savings page reordered.
        {{s2, s1}, {s2, c1, s1, c2, c3}},
        // The whole list: the new order itself.
        {{c3, s1, c1, s2, c2}, {c3, s1, c1, s2, c2}},
        // Nothing shown: nothing moves.
        {{}, all},
    };
    for (const Case& c : cases)
        EXPECT_EQ(permuteSubsetSlots(all, c.visible), c.expected) << c.visible.size();
}

} // namespace
} // namespace zm::test
