#include "features/record_detail/detail_amount.h"

#include "core/failure.h"

namespace zm {

Money parseDetailDialogAmount(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return Money::zero();
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    const Money amount = Money::parse(t);
    if (amount.units() > BigInt(kDetailDialogMaxAmountMinor))
        throw Failure(FailureCode::validation, QStringLiteral("金额不能超过 88888888888.00"));
    return amount;
}

QString detailDialogAmountError(const QString& text, bool settlement)
{
    try {
        const Money amount = parseDetailDialogAmount(text);
        if (amount.units() <= 0)
            return settlement ? QStringLiteral("结算金额须大于 0") : QStringLiteral("金额须大于 0");
        return QString();
    } catch (const Failure& f) {
        return f.message();
    } catch (...) {
        return QStringLiteral("操作未完成，请重试。");
    }
}

} // namespace zm
