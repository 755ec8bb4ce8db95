// The text of an amount on screen: the amount, or "***" while it is masked
// (account::AmountMask). Every screen writes its masked amounts through
// these functions; QML pieces that mask by themselves use the singleton
// `AmountText` (`AmountText.of(text, masked)`, `AmountText.masked`).
#pragma once

#include "core/decimal.h"
#include "domain/account/amount_mask.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::ui {

// "***".
QString maskedText();
// `shown`, or "***" when `masked`.
QString amountText(const QString& shown, bool masked);
// `shown`, or "***" when the mask hides account `accountId`.
QString amountText(const QString& shown, const account::AmountMask& mask, qint64 accountId);
// `shown`, or "***" when the mask hides any of `accountIds` (the amount's
// own accounts and the ones it moved through).
QString amountText(const QString& shown, const account::AmountMask& mask, const QList<qint64>& accountIds);
// formatMinor of `minor`, or "***" when masked.
QString amountText(const BigInt& minor, bool masked);
QString amountText(const BigInt& minor, const account::AmountMask& mask, qint64 accountId);

// The QML face of amountText.
class AmountText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString masked READ masked CONSTANT)

public:
    explicit AmountText(QObject* parent = nullptr) : QObject(parent) {}

    static QString masked() { return maskedText(); }
    // `shown`, or "***" when `masked`.
    Q_INVOKABLE static QString of(const QString& shown, bool masked) { return amountText(shown, masked); }
};

} // namespace zm::ui
