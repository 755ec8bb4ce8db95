// The host tests' entry: like the shared one, but inside a QGuiApplication
// (the main window keeper works on real windows of the offscreen platform).
#include "support/isolated_environment.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    zm::test::IsolatedEnvironment environment;
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
