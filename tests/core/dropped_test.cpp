/*
 * Counts drops from four threads and checks that each reason's total grows by exactly its own
 * share. The loops cast 0 to kDropReasonCount - 1 to DropReason, so the enum values must stay
 * contiguous from zero.
 */
#include "core/dropped.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace zm;

// Drops counted from several threads at once all arrive, each under its own
// reason only; every reason has a name of its own.
TEST(DroppedTest, CountsEachReasonApartAcrossThreads)
{
    // Totals may already be above zero, so only the growth since this snapshot is compared.
    std::vector<std::uint64_t> before;
    for (int r = 0; r < kDropReasonCount; ++r)
        before.push_back(droppedCount(DropReason(r)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                countDropped(DropReason::damagedData);
                // True for i = 0, 10, ... 990, so 100 times per thread and 400 in all.
                if (i % 10 == 0)
                    countDropped(DropReason::teardown);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::set<QString> names;
    for (int r = 0; r < kDropReasonCount; ++r) {
        const auto reason = DropReason(r);
        const std::uint64_t wanted = reason == DropReason::damagedData ? 4000
            : reason == DropReason::teardown                           ? 400
                                                                       : 0;
        EXPECT_EQ(droppedCount(reason) - before[r], wanted) << dropReasonName(reason).toStdString();
        EXPECT_FALSE(dropReasonName(reason).isEmpty());
        names.insert(dropReasonName(reason));
    }
    // The set drops duplicates, so a shared name makes it smaller.
    EXPECT_EQ(names.size(), size_t(kDropReasonCount));
}
