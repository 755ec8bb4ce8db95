// The amount typed into the refund, reimbursement and settlement dialogs.
#pragma once

#include "core/money.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::record_detail {

// The message the dialog shows for `text` as the shared plain-amount parser
// (domain/entry/plain_amount.h) reads it: the parser's, "金额须大于 0"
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

} // namespace zm::record_detail
