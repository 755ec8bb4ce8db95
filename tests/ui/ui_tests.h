// Registry of the kit's QtTest classes (ZM_UI_TEST(Class) in each file).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace zm::test {

using UiTestFactory = std::function<std::unique_ptr<QObject>()>;

inline std::vector<UiTestFactory>& uiTestRegistry()
{
    static std::vector<UiTestFactory> registry;
    return registry;
}

struct UiTestRegistration {
    explicit UiTestRegistration(UiTestFactory f) { uiTestRegistry().push_back(std::move(f)); }
};

} // namespace zm::test

#define ZM_UI_TEST(Class) \
    static const zm::test::UiTestRegistration zmUiTest##Class([] { return std::unique_ptr<QObject>(new Class); })
