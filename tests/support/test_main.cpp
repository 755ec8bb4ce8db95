// Shared GoogleTest entry: the tests run inside a QCoreApplication so that
// event loops, timers and QCoro tasks work as they do in the application,
// with a private home directory and the default test time zone.
#include "support/isolated_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A test file's namespace-scope local times (`localMs` in an initialiser)
// are computed before main runs: the zone is pinned first, ahead of every
// other initialiser of the program, so they read in the default test zone
// whatever zone the caller's environment names.
struct ZoneBeforeInitialisers {
    ZoneBeforeInitialisers() { zm::test::pinDefaultTestTimeZone(); }
};
__attribute__((init_priority(101))) const ZoneBeforeInitialisers zoneBeforeInitialisers;

} // namespace

int main(int argc, char** argv)
{
    zm::test::IsolatedEnvironment environment;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
