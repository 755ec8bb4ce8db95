// Checking the Failure that a callable throws.
#pragma once

#include "core/failure.h"

#include <gtest/gtest.h>

namespace zm::test {

// Catches the Failure a callable throws; records a test failure when none.
template <typename F>
Failure failureOf(F&& f)
{
    try {
        f();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no failure thrown";
    return Failure(FailureCode::cancelled, QStringLiteral("<none>"));
}

// Expects `f` to throw a Failure with exactly this code and message.
template <typename F>
void expectFailure(F&& f, FailureCode code, const QString& message)
{
    try {
        f();
        ADD_FAILURE() << "no failure, expected " << message.toStdString();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code(), code);
        EXPECT_EQ(failure.message(), message);
    }
}

} // namespace zm::test

#define EXPECT_FAILURE(expr, failureCode, text)                                  \
    do {                                                                         \
        const ::zm::Failure zmF_ = ::zm::test::failureOf([&] { (void)(expr); }); \
        EXPECT_EQ(zmF_.code(), ::zm::FailureCode::failureCode) << #expr;         \
        EXPECT_EQ(zmF_.message(), QStringLiteral(text)) << #expr;                \
    } while (0)
