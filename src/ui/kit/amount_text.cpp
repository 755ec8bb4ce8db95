/*
 * Chooses between an amount's text and the mask; the AmountMask overloads only turn accounts into
 * a yes or no and pass it to the bool overloads, which alone decide.
 */
#include "ui/kit/amount_text.h"

#include "ui/kit/display_format.h"

namespace zm::ui {

QString maskedText() { return QStringLiteral("***"); }

QString amountText(const QString& shown, bool masked) { return masked ? maskedText() : shown; }

QString amountText(const QString& shown, const account::AmountMask& mask, qint64 accountId)
{
    return amountText(shown, mask.hides(accountId));
}

QString amountText(const QString& shown, const account::AmountMask& mask, const QList<qint64>& accountIds)
{
    return amountText(shown, mask.hidesAny(accountIds));
}

// A masked amount is never formatted.
QString amountText(const BigInt& minor, bool masked) { return masked ? maskedText() : formatMinor(minor); }

QString amountText(const BigInt& minor, const account::AmountMask& mask, qint64 accountId)
{
    return amountText(minor, mask.hides(accountId));
}

} // namespace zm::ui
