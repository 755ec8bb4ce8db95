// Shares in basis points (10000 = 100 %): one share of a positive
// denominator, and the split of a whole ring or bar over several amounts.
#pragma once

#include "core/decimal.h"

#include <vector>

namespace zm::stats {

// amount × 10000 ÷ denominator rounded half away from zero, clamped to
// 0…10000; 0 when the amount or the denominator is 0 or less.
int shareBasisPoints(const BigInt& amount, const BigInt& denominator);

// Splits 10000 basis points over `amounts` by largest remainder: each gets
// its truncated share of the sum, and the points left over go one each to
// the largest remainders (on equal remainders the later amount first), so
// the parts always add up to 10000. Amounts of 0 or less get 0; when no
// amount is positive every part is 0.
std::vector<int> splitBasisPoints(const std::vector<BigInt>& amounts);

} // namespace zm::stats
