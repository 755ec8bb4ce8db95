/*
 * Tallies dropped failures in one process-wide array of atomic counters, where the numeric value
 * of a reason is its index for both counting and reading.
 */
#include "core/dropped.h"

#include <array>
#include <atomic>

namespace zm {

namespace {

// Being a function-local static, the array is zeroed before its first use, even from another
// static's initializer. The reasons must stay contiguous from 0 and below kDropReasonCount:
// teardown is 8, the last of 9 slots.
std::array<std::atomic<std::uint64_t>, kDropReasonCount>& counts() noexcept
{
    static std::array<std::atomic<std::uint64_t>, kDropReasonCount> all{};
    return all;
}

} // namespace

// Relaxed order loses no increments but orders no other memory, so a count says nothing about
// other data.
void countDropped(DropReason reason) noexcept { counts()[std::size_t(reason)].fetch_add(1, std::memory_order_relaxed); }

std::uint64_t droppedCount(DropReason reason) noexcept
{
    return counts()[std::size_t(reason)].load(std::memory_order_relaxed);
}

QString dropReasonName(DropReason reason)
{
    switch (reason) {
    case DropReason::databaseClosed: return QStringLiteral("databaseClosed");
    case DropReason::damagedData: return QStringLiteral("damagedData");
    case DropReason::unparsedInput: return QStringLiteral("unparsedInput");
    case DropReason::displayFallback: return QStringLiteral("displayFallback");
    case DropReason::backgroundChore: return QStringLiteral("backgroundChore");
    case DropReason::secretStoreAway: return QStringLiteral("secretStoreAway");
    case DropReason::outsideRefusal: return QStringLiteral("outsideRefusal");
    case DropReason::scopeGone: return QStringLiteral("scopeGone");
    case DropReason::teardown: return QStringLiteral("teardown");
    }
    // Reached only by a value that is no listed reason, which gives a null string.
    return QString();
}

} // namespace zm
