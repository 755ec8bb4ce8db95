/*
 * Works out shares in whole basis points on BigInt, so no floating-point error enters. The first
 * function rounds one share alone; the second hands out exactly 10000, which shares rounded one by
 * one can miss.
 */
#include "domain/stats/share_split.h"

#include <algorithm>
#include <numeric>

namespace zm::stats {

int shareBasisPoints(const BigInt& amount, const BigInt& denominator)
{
    if (amount <= 0 || denominator <= 0)
        return 0;
    const BigInt bp = divideRounded(amount * 10000, denominator, RoundingMode::halfUp);
    return bp > 10000 ? 10000 : bp.convert_to<int>();
}

std::vector<int> splitBasisPoints(const std::vector<BigInt>& amounts)
{
    std::vector<int> parts(amounts.size(), 0);
    BigInt total = 0;
    for (const BigInt& a : amounts)
        if (a > 0)
            total += a;
    if (total <= 0)
        return parts;
    std::vector<BigInt> remainders(amounts.size(), BigInt(0));
    int given = 0;
    for (size_t i = 0; i < amounts.size(); ++i) {
        if (amounts[i] <= 0)
            continue;
        const BigInt scaled = amounts[i] * 10000;
        parts[i] = BigInt(scaled / total).convert_to<int>();
        remainders[i] = scaled % total;
        given += parts[i];
    }
    // Amounts 1, 1, 1 get 3333 each with remainder 1, so 9999 is given and the last index takes
    // the missing point: 3333, 3333, 3334.
    std::vector<size_t> order(amounts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (remainders[a] != remainders[b])
            return remainders[a] > remainders[b];
        return a > b;
    });
    // Fewer points are left over than there are positive amounts, so one pass is enough.
    for (size_t k = 0; given < 10000 && k < order.size(); ++k) {
        if (amounts[order[k]] <= 0)
            continue;
        ++parts[order[k]];
        ++given;
    }
    return parts;
}

} // namespace zm::stats
