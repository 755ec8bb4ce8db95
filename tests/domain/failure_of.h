// Catches the Failure a callable throws; records a test failure when none.
#pragma once

#include "core/failure.h"

#include <gtest/gtest.h>

namespace zm::test {

template <typename F>
Failure failureOf(F&& f)
{
    try {
        f();
    } catch (const Failure& failure) {
        return failure;
    }
    // The function must still return something, so the test is marked failed and a cancelled
    // Failure handed back; a caller expecting another code then reports a mismatch as well.
    ADD_FAILURE() << "no failure thrown";
    return Failure(FailureCode::cancelled, QStringLiteral("<none>"));
}

} // namespace zm::test

// The do/while makes the macro a single statement, and the text must be a string literal because
// of QStringLiteral.
#define EXPECT_FAILURE(expr, failureCode, text)                                      \
    do {                                                                             \
        const ::zm::Failure zmF_ = ::zm::test::failureOf([&] { (void)(expr); });     \
        EXPECT_EQ(zmF_.code(), ::zm::FailureCode::failureCode) << #expr;             \
        EXPECT_EQ(zmF_.message(), QStringLiteral(text)) << #expr;                    \
    } while (0)
