/*
 * Turns typed text into an empty string or a message to show, catching the parser's Failure here
 * so that it doesn't reach the QML caller.
 */
#include "features/record_detail/detail_amount.h"

#include "core/failure.h"
#include "domain/entry/plain_amount.h"

namespace zm::record_detail {

QString detailDialogAmountError(const QString& text, bool settlement)
{
    try {
        const Money amount = entry::parsePlainAmount(text);
        if (amount.units() <= 0)
            return settlement ? QStringLiteral("结算金额须大于 0") : QStringLiteral("金额须大于 0");
        return QString();
    } catch (const Failure& f) {
        return f.message();
    }
}

} // namespace zm::record_detail
