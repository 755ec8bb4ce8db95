/*
 * Checks that a capability carries its state and message together, and that demanding one that is
 * not available throws a failure with that same message.
 */
#include "domain/settings/capability.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::settings;

TEST(Capability, StatesMessagesAndTheRefusalOfAnUnavailableFeature)
{
    const Capability ok = Capability::available(QStringLiteral("已配置"));
    EXPECT_TRUE(ok.isAvailable());
    EXPECT_NO_THROW(ok.ensureAvailable());

    for (const Capability& off :
         {Capability::unconfigured(QStringLiteral("未配置")),
          Capability::unsupported(QStringLiteral("当前平台不支持直接系统分享，请使用另存为文件"))}) {
        EXPECT_FALSE(off.isAvailable());
        try {
            off.ensureAvailable();
            ADD_FAILURE() << "expected a failure";
        } catch (const Failure& f) {
            EXPECT_EQ(f.code(), FailureCode::unsupportedCapability);
            EXPECT_EQ(f.message(), off.message());
        }
    }
    EXPECT_EQ(Capability(CapabilityState::unconfigured, "未配置"), Capability::unconfigured("未配置"));
    // Equality covers the state as well as the message, so the same text in two states does not
    // match.
    EXPECT_FALSE(Capability::unconfigured("未配置") == Capability::unsupported("未配置"));
    EXPECT_EQ(capabilityStateText(CapabilityState::unconfigured), "CapabilityState.unconfigured");
    // The numbers are fixed along with the names, so reordering the enumerators, or inserting one
    // ahead of unsupported, fails here.
    EXPECT_EQ(static_cast<int>(CapabilityState::available), 0);
    EXPECT_EQ(static_cast<int>(CapabilityState::unsupported), 2);
}
