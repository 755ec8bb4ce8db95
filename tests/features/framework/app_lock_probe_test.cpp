// The app lock as other areas ask it: unlocked without a source, the
// source's answers once filled, one change signal per change of the state.
#include "features/framework/app_lock_probe.h"

#include "features/framework/provider_container.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {

TEST(AppLockProbe, AnswersTheSourceAndSignalsOnlyChanges)
{
    fw::ProviderContainer container;
    fw::AppLockProbe* probe = fw::appLockProbe(&container);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(fw::appLockProbe(&container), probe); // one per container
    EXPECT_EQ(fw::appLockProbe(nullptr), nullptr);
    EXPECT_FALSE(probe->isLocked());
    EXPECT_FALSE(probe->evaluateEffectiveLocked());
    EXPECT_FALSE(await(probe->evaluateEffectiveLockedOrAsync()));

    bool locked = false;
    int asked = 0;
    QSignalSpy changes(probe, &fw::AppLockProbe::lockedChanged);
    probe->setSource({[&locked] { return locked; },
                      [&locked, &asked] {
                          ++asked;
                          return locked;
                      },
                      [&locked]() -> QCoro::Task<bool> { co_return locked; }});
    EXPECT_EQ(changes.count(), 1);
    probe->sourceChanged(); // nothing changed
    EXPECT_EQ(changes.count(), 1);
    locked = true;
    probe->sourceChanged();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(probe->isLocked());
    EXPECT_TRUE(probe->evaluateEffectiveLocked());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(await(probe->evaluateEffectiveLockedOrAsync()));

    // Only the synchronous answer: the asynchronous form uses it.
    probe->setSource({[] { return false; }, [] { return true; }, {}});
    EXPECT_TRUE(await(probe->evaluateEffectiveLockedOrAsync()));
}

} // namespace zm::test
