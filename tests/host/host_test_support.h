// The application's end of the host channels in the host tests: calls made
// to the host and the host's calls answered by a script.
#pragma once

#include "embedding/channels.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace zm::test {

// Calls `method` on the host side of `channel` and waits for the answer.
inline embedding::MethodResult callHost(embedding::Messenger& messenger, const QString& channel, const QString& method,
                                        const embedding::EncodableValue& arguments = {}, int timeoutMs = 10000)
{
    std::optional<embedding::MethodResult> result;
    embedding::MethodChannel(&messenger, channel, embedding::ChannelSide::application)
        .invokeMethod(method, arguments, [&result](const embedding::MethodResult& r) { result = r; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, timeoutMs)) << qPrintable(method) << " not answered";
    return result.value_or(embedding::MethodResult::error(QStringLiteral("TIMEOUT")));
}

// The error's code and message, for one comparison.
inline std::pair<QString, QString> errorOf(const embedding::MethodResult& r)
{
    return {r.errorCode(), r.errorMessage()};
}

} // namespace zm::test
