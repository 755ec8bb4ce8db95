// One press-and-hold: a table of gesture steps with the flags and the
// number of announcements after each, and a disposed controller that
// ignores every call.
#include "features/quick_entry/voice_hold_session.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zm::test {
using namespace zm::quick_entry;

namespace {

// The steps a script can replay. The number paired with a step matters only for a move, where it
// is the vertical offset; end and cancel ignore it, so the tables write 0 there.
enum class HoldStep { move, end, cancel };

// The state expected right after one step, not at the end of the script, so a flag that flips too
// early or too late shows up at its own step.
struct HoldFlags {
    bool holding;
    bool armed;
    bool ended;
    bool cancelled;
    int notifications; // in total so far
};

struct HoldScript {
    const char* what;
    // Steps and expected flags are matched by index. The loop reads after[i] without a bounds
    // check, so a new step needs its own entry in the other list.
    std::vector<std::pair<HoldStep, double>> steps;
    std::vector<HoldFlags> after; // one per step
};

} // namespace

TEST(VoiceHoldSession, GestureScripts)
{
    // A NaN compares false with everything. The script that uses it starts from an armed state, so
    // it can tell disarming from leaving the flag alone.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const HoldScript scripts[] = {
        {"36 up does not arm, 36.01 does, back to 20 disarms",
         {{HoldStep::move, -36}, {HoldStep::move, -36.01}, {HoldStep::move, -20}},
         {{true, false, false, false, 0}, {true, true, false, false, 1}, {true, false, false, false, 2}}},
        {"a value that is not a number disarms",
         {{HoldStep::move, -50}, {HoldStep::move, nan}},
         {{true, true, false, false, 1}, {true, false, false, false, 2}}},
        {"released while armed: cancelled, not ended (the armed flag stays as it was)",
         {{HoldStep::move, -40}, {HoldStep::end, 0}, {HoldStep::move, 0}},
         {{true, true, false, false, 1}, {false, true, false, true, 2}, {false, true, false, true, 2}}},
        {"after a release moves and releases change nothing",
         {{HoldStep::end, 0}, {HoldStep::move, -80}, {HoldStep::end, 0}},
         {{false, false, true, false, 1}, {false, false, true, false, 1}, {false, false, true, false, 1}}},
        {"a cancel after a release: cancelled once",
         {{HoldStep::end, 0}, {HoldStep::cancel, 0}, {HoldStep::cancel, 0}},
         {{false, false, true, false, 1}, {false, false, true, true, 2}, {false, false, true, true, 2}}},
        {"cancelled while holding; the rest is ignored",
         {{HoldStep::cancel, 0}, {HoldStep::move, -80}, {HoldStep::end, 0}, {HoldStep::cancel, 0}},
         {{false, false, false, true, 1},
          {false, false, false, true, 1},
          {false, false, false, true, 1},
          {false, false, false, true, 1}}},
    };
    for (const HoldScript& script : scripts) {
        // Each script gets a new controller, so flags and counts start from nothing and one
        // gesture cannot leak into the next.
        VoiceHoldSessionController c(QRectF(10, 700, 56, 56));
        QSignalSpy spy(&c, &VoiceHoldSessionController::changed);
        int heard = 0;
        // Changes are announced in two ways, the Qt signal and plain listeners. Both counters are
        // held to the same total, so an announcement sent through one channel alone fails.
        c.addListener([&heard] { ++heard; });
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const auto [step, dy] = script.steps[i];
            switch (step) {
            case HoldStep::move: c.updateVerticalOffset(dy); break;
            case HoldStep::end: c.endHold(); break;
            case HoldStep::cancel: c.cancelHold(); break;
            }
            const HoldFlags& want = script.after[i];
            EXPECT_EQ(c.holding(), want.holding) << script.what << " step " << i;
            EXPECT_EQ(c.cancelArmed(), want.armed) << script.what << " step " << i;
            EXPECT_EQ(c.ended(), want.ended) << script.what << " step " << i;
            EXPECT_EQ(c.cancelled(), want.cancelled) << script.what << " step " << i;
            EXPECT_EQ(heard, want.notifications) << script.what << " step " << i;
            EXPECT_EQ(spy.count(), want.notifications) << script.what << " step " << i;
        }
    }
}

TEST(VoiceHoldSession, ADisposedControllerIgnoresEveryCall)
{
    VoiceHoldSessionController c(QRectF(0, 0, 40, 40));
    int heard = 0;
    const int id = c.addListener([&heard] { ++heard; });
    EXPECT_GT(id, 0);
    c.removeListener(id);
    // With its listener gone this move is silent to the counter, but it still arms the controller,
    // which the checks after dispose rely on.
    c.updateVerticalOffset(-50);
    EXPECT_EQ(heard, 0); // removed
    c.addListener([&heard] { ++heard; });
    // The spy starts after the arming move, so its count covers just dispose and what follows.
    QSignalSpy spy(&c, &VoiceHoldSessionController::changed);
    c.dispose();
    EXPECT_TRUE(c.disposed());
    EXPECT_EQ(spy.count(), 0); // disposing announces nothing
    // Live listeners get an id above 0; a disposed controller answers 0, meaning nothing was
    // registered.
    EXPECT_EQ(c.addListener([&heard] { ++heard; }), 0);
    // On a live controller an offset of 0 would disarm. The armed flag checked below stays true
    // because this call is ignored.
    c.updateVerticalOffset(0);
    c.endHold();
    c.cancelHold();
    c.dispose();
    EXPECT_TRUE(c.holding());
    EXPECT_TRUE(c.cancelArmed());
    EXPECT_FALSE(c.ended());
    EXPECT_FALSE(c.cancelled());
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(c.anchorRect(), QRectF(0, 0, 40, 40));
}

} // namespace zm::test
