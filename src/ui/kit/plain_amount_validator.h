// The input filter of plain amount fields for QML: `validator:
// PlainAmountValidator {}` on a TextField keeps only the leading part of what
// is typed or pasted that a plain amount may hold (filterPlainAmountInput:
// digits, one decimal point, two decimals, no sign), so "12.345" becomes
// "12.34" and a pasted "8元" becomes "8".
#pragma once

#include <QValidator>
#include <QtQml/qqmlregistration.h>

namespace zm::ui {

class PlainAmountValidator : public QValidator {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PlainAmountValidator(QObject* parent = nullptr) : QValidator(parent) {}

    // Cuts `input` to its acceptable leading part, keeps `pos` inside it and
    // answers Acceptable: every filtered text is a valid field content.
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace zm::ui
