/*
 * Converts between a stored balance and the typed text, with the sign flipped for a card in both
 * directions.
 */
#include "domain/account/account_adjustment.h"

#include "domain/entry/plain_amount.h"

namespace zm::account {

QString adjustmentInitialText(const BigInt& balanceMinor, bool isCredit)
{
    return minorDecimalText(isCredit ? BigInt(-balanceMinor) : balanceMinor);
}

Money adjustmentTargetOf(const QString& text, bool isCredit)
{
    QString rest = text.trimmed();
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative)
        rest.remove(0, 1);
    const Money magnitude = entry::parsePlainAmount(rest);
    BigInt units = magnitude.units();
    if (negative)
        units = -units;
    // Runs after the typed sign is applied, so a card's "-50" is negated twice and gives a balance
    // of +50.00.
    if (isCredit)
        units = -units;
    return Money::minor(units);
}

} // namespace zm::account
