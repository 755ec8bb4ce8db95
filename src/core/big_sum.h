// A running total of big-integer amounts that adds in a machine word while
// the steps and the partial sum fit in 64 bits (nearly always: amounts are
// minor units) and carries into the big integer only when they do not.
// The value is exactly the big-integer sum of the steps.
#pragma once

#include "core/decimal.h"

#include <QtGlobal>

#include <limits>
#include <optional>

namespace zm {

// The value of `v` when it fits in a signed 64-bit word.
inline std::optional<qint64> smallValueOf(const BigInt& v)
{
    const auto& b = v.backend();
    if (b.size() != 1)
        return std::nullopt;
    const unsigned long long limb = b.limbs()[0];
    if (limb > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    const qint64 magnitude = static_cast<qint64>(limb);
    return b.sign() ? -magnitude : magnitude;
}

class BigSum {
public:
    BigSum() = default;
    explicit BigSum(const BigInt& start) : m_carried(start) {}

    void add(const BigInt& step)
    {
        if (const auto s = smallValueOf(step)) {
            qint64 next = 0;
            if (!__builtin_add_overflow(m_word, *s, &next)) {
                m_word = next;
                return;
            }
        }
        m_carried += step;
    }
    void subtract(const BigInt& step)
    {
        if (const auto s = smallValueOf(step); s && *s != std::numeric_limits<qint64>::min()) {
            qint64 next = 0;
            if (!__builtin_sub_overflow(m_word, *s, &next)) {
                m_word = next;
                return;
            }
        }
        m_carried -= step;
    }
    // Adds or subtracts the absolute value of `step`.
    void addMagnitude(const BigInt& step)
    {
        if (step.sign() < 0)
            subtract(step);
        else
            add(step);
    }
    void subtractMagnitude(const BigInt& step)
    {
        if (step.sign() < 0)
            add(step);
        else
            subtract(step);
    }
    BigInt value() const { return m_carried + m_word; }

private:
    BigInt m_carried = 0;
    qint64 m_word = 0;
};

} // namespace zm
