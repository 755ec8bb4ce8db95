// Best-effort steps: a step whose failure its caller drops because nobody
// waits for it, a later turn does it again or a fallback stands in. The
// handler that drops names why, by calling countDropped with one reason of
// the closed list below; nothing is logged. The counts are per process and
// readable by tests and the data health page (droppedCount).
#pragma once

#include <QString>

#include <cstdint>

namespace zm {

// Why a failure was dropped.
enum class DropReason : int {
    // A replacement or the exit closed the database meanwhile.
    databaseClosed = 0,
    // A stored row, side-data value or document that does not read is passed
    // over; the rest is used.
    damagedData,
    // Text typed, pasted or received that does not parse; the fallback stands.
    unparsedInput,
    // A read only a display needs failed; the screen keeps what it shows or
    // its fallback, and its next read tries again.
    displayFallback,
    // A chore nobody waits for (a clean-up, a pruning, a settlement, a
    // configuration hand-over); its next turn does it again.
    backgroundChore,
    // The secret store refused or is away; the secret stays where it is.
    secretStoreAway,
    // The host or an outside service refused an optional call; the result
    // without it stands.
    outsideRefusal,
    // The provider scope went meanwhile; nothing is left to do the step for.
    scopeGone,
    // A step of the exit, a disposal or a replacement's refresh; the steps
    // after it still run.
    teardown,
};

inline constexpr int kDropReasonCount = 9;

// Counts one failure dropped for `reason`. Any thread; never throws.
void countDropped(DropReason reason) noexcept;

// How many failures were dropped for `reason` since the process started.
std::uint64_t droppedCount(DropReason reason) noexcept;

// The reason's name ("databaseClosed").
QString dropReasonName(DropReason reason);

} // namespace zm
