/*
 * Turns the text of an amount field into Money under an upper limit, and cuts raw input down to
 * its longest acceptable leading part, so "1.239" becomes "1.23".
 */
#include "domain/entry/plain_amount.h"

#include "core/failure.h"

namespace zm::entry {

Money parsePlainAmount(const QString& text, const QString& currency)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return Money::zero(currency);
    // The trailing point goes first, so a lone "." becomes empty and is left to Money::parse
    // instead of turning into "0.".
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    const Money m = Money::parse(t, currency);
    if (m.units() > kMaxPlainAmountMinor)
        throw Failure(FailureCode::validation, kPlainAmountOverMaximum);
    return m;
}

QString filterPlainAmountInput(const QString& text)
{
    qsizetype end = 0;
    const qsizetype n = text.size();
    const auto isDigitAt = [&text](qsizetype i) { return text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); };
    while (end < n && isDigitAt(end))
        ++end;
    if (end < n && text[end] == QLatin1Char('.')) {
        ++end;
        for (int decimals = 0; decimals < 2 && end < n && isDigitAt(end); ++decimals)
            ++end;
    }
    return text.left(end);
}

} // namespace zm::entry
