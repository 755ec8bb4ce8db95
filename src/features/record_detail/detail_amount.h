// The amount typed into the refund, reimbursement and settlement dialogs.
#pragma once

#include "core/money.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm {

// parsePlainAmount in CNY (domain/entry/plain_amount.h): blank gives 0.00;
// fails with validation "请输入十进制金额" for text that is not a plain
// decimal, scaleMismatch for more than two decimals and validation
// "金额不能超过 88888888888.00" above the limit.
Money parseDetailDialogAmount(const QString& text);

// The message the dialog shows for `text`: the parser's, "金额须大于 0"
// (link) or "结算金额须大于 0" (settlement) for an amount of 0 or less,
// empty when the amount is accepted.
QString detailDialogAmountError(const QString& text, bool settlement);

// QML form: DetailAmount.error(text, settlement).
class DetailAmountRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DetailAmount)
    QML_SINGLETON

public:
    explicit DetailAmountRules(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QString error(const QString& text, bool settlement) const
    {
        return detailDialogAmountError(text, settlement);
    }
};

} // namespace zm
