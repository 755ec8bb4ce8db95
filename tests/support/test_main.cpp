// Shared GoogleTest entry: the tests run inside a QCoreApplication so that
// event loops, timers and QCoro tasks work as they do in the application,
// with a private home directory and the default test time zone.
#include "support/isolated_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    zm::test::IsolatedEnvironment environment;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
