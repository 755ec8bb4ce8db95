/*
 * Fixes the contract of the failure codes: their numeric order, their names, the prefixed text
 * forms and the lookup from a name back to its code. The first test walks one table through all of
 * these; the second builds Failure objects directly and checks that the message and the retry
 * delay stay out of the text form.
 */
#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;

TEST(FailureCodeTest, ThirteenCodesInOrderWithNamesAndTextForms)
{
    // The row's position is the expected numeric value: validation is 0 and cancelled is 12. A
    // code inserted in the middle of the enum shifts the later ones and fails here.
    const std::vector<std::pair<FailureCode, const char*>> expected = {
        {FailureCode::validation, "validation"},
        {FailureCode::scaleMismatch, "scaleMismatch"},
        {FailureCode::conflict, "conflict"},
        {FailureCode::storageUnavailable, "storageUnavailable"},
        {FailureCode::storageFull, "storageFull"},
        {FailureCode::corruptData, "corruptData"},
        {FailureCode::migrationFailed, "migrationFailed"},
        {FailureCode::upgradeRequired, "upgradeRequired"},
        {FailureCode::permissionDenied, "permissionDenied"},
        {FailureCode::unsupportedCapability, "unsupportedCapability"},
        {FailureCode::remoteUnavailable, "remoteUnavailable"},
        {FailureCode::authRequired, "authRequired"},
        {FailureCode::cancelled, "cancelled"},
    };
    // Ends the test before the loop if the table and kFailureCodeCount disagree.
    ASSERT_EQ(expected.size(), static_cast<size_t>(kFailureCodeCount));
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto [code, name] = expected[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(static_cast<int>(code), static_cast<int>(i));
        EXPECT_EQ(failureCodeName(code), QString::fromLatin1(name));
        EXPECT_EQ(failureCodeText(code), QStringLiteral("FailureCode.") + QString::fromLatin1(name));
        EXPECT_EQ(failureCodeFromName(QString::fromLatin1(name)), code);
        const Failure f(code, QStringLiteral("消息"));
        EXPECT_EQ(f.toText(), QStringLiteral("ZORVELMOOR_FAILURE:") + QString::fromLatin1(name));
    }
    // The lookup is case-sensitive, and an unknown or null name gives nullopt instead of a default
    // code.
    EXPECT_EQ(failureCodeFromName(QStringLiteral("Conflict")), std::nullopt);
    EXPECT_EQ(failureCodeFromName(QString()), std::nullopt);
}

TEST(FailureTest, TextFormCarriesOnlyTheCode)
{
    const Failure f(FailureCode::validation, QStringLiteral("提交标识无效"));
    EXPECT_EQ(f.toText(), QStringLiteral("ZORVELMOOR_FAILURE:validation"));
    EXPECT_STREQ(f.what(), "ZORVELMOOR_FAILURE:validation");
    EXPECT_EQ(f.message(), QStringLiteral("提交标识无效"));
    EXPECT_EQ(f.retryAfterMs(), std::nullopt);

    // The optional third argument is the retry delay; without it retryAfterMs() is nullopt, not 0.
    const Failure remote(FailureCode::remoteUnavailable, QStringLiteral("稍后再试"), 1500);
    EXPECT_EQ(remote.retryAfterMs(), 1500);
    EXPECT_EQ(remote.toText(), QStringLiteral("ZORVELMOOR_FAILURE:remoteUnavailable"));
}
