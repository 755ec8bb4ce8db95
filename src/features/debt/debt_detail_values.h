// What the loan detail shows, as plain values: the summary card, one record
// row and a group of rows, the setups of the money and record dialogs, the
// discount preview and the question asked before an over-repayment. The
// view model (debt_detail_notifier.h) makes them; amounts read "***" while
// the loan's amounts are hidden.
#pragma once

#include "ui/kit/option_value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::debt {

// The summary card; not `valid` before the loan loads.
class DebtDetailSummary {
    Q_GADGET
    QML_VALUE_TYPE(debtDetailSummary)
    Q_PROPERTY(bool valid MEMBER valid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool borrowed MEMBER borrowed CONSTANT)
    Q_PROPERTY(bool settled MEMBER settled CONSTANT)
    Q_PROPERTY(QString currency MEMBER currency CONSTANT) // "" without a stored currency
    Q_PROPERTY(bool counted MEMBER counted CONSTANT)
    Q_PROPERTY(QString remaining MEMBER remaining CONSTANT)
    Q_PROPERTY(QString progress MEMBER progress CONSTANT)
    Q_PROPERTY(int permille MEMBER permille CONSTANT) // 0..1000, 0 while masked
    Q_PROPERTY(QString total MEMBER total CONSTANT)
    Q_PROPERTY(QString repaid MEMBER repaid CONSTANT)
    Q_PROPERTY(QString interest MEMBER interest CONSTANT)
    Q_PROPERTY(QString dates MEMBER dates CONSTANT) // "借款日期：… · 到期日期：…" or ""
    Q_PROPERTY(QString remark MEMBER remark CONSTANT)

public:
    bool valid = false;
    QString name;
    bool borrowed = false, settled = false;
    QString currency;
    bool counted = true;
    QString remaining, progress;
    int permille = 0;
    QString total, repaid, interest, dates, remark;

    friend bool operator==(const DebtDetailSummary&, const DebtDetailSummary&) = default;
};

// One record of the loan.
class DebtRecordRow {
    Q_GADGET
    QML_VALUE_TYPE(debtRecordRow)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT) // the record type's label
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    // "优惠 … · 实扣 …" for a repayment with a discount, else "".
    Q_PROPERTY(QString discountLine MEMBER discountLine CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)

public:
    QString id, label, subtitle, discountLine, amount;

    friend bool operator==(const DebtRecordRow&, const DebtRecordRow&) = default;
};

struct DebtRecordRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::debt::DebtRecordRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::debt::DebtRecordRow)
};

// The rows of one record type, in the records' order.
class DebtRecordGroup {
    Q_GADGET
    QML_VALUE_TYPE(debtRecordGroup)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT) // "还款 (3)"
    Q_PROPERTY(QList<zm::debt::DebtRecordRow> records MEMBER records CONSTANT)

public:
    QString label, title;
    QList<DebtRecordRow> records;

    friend bool operator==(const DebtRecordGroup&, const DebtRecordGroup&) = default;
};

struct DebtRecordGroupList {
    Q_GADGET
    QML_FOREIGN(QList<zm::debt::DebtRecordGroup>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::debt::DebtRecordGroup)
};

// The repayment (collection), interest and added-principal dialog's setup.
class DebtMoneySetup {
    Q_GADGET
    QML_VALUE_TYPE(debtMoneySetup)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(bool borrowed MEMBER borrowed CONSTANT)
    Q_PROPERTY(bool interestOnly MEMBER interestOnly CONSTANT)
    Q_PROPERTY(QString loanCurrency MEMBER loanCurrency CONSTANT)
    Q_PROPERTY(QString principalLabel MEMBER principalLabel CONSTANT)
    Q_PROPERTY(QString interestLabel MEMBER interestLabel CONSTANT)
    Q_PROPERTY(QString addLabel MEMBER addLabel CONSTANT)
    Q_PROPERTY(QString addTitle MEMBER addTitle CONSTANT)
    Q_PROPERTY(QString initialPrincipal MEMBER initialPrincipal CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> books MEMBER books CONSTANT)
    Q_PROPERTY(int initialBookId MEMBER initialBookId CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> funding MEMBER funding CONSTANT)

public:
    QString title;
    bool borrowed = false, interestOnly = false;
    QString loanCurrency, principalLabel, interestLabel, addLabel, addTitle, initialPrincipal;
    QList<ui::OptionValue> books;
    int initialBookId = 1;
    QList<ui::OptionValue> funding;
};

// The record dialog's setup.
class DebtRecordSetup {
    Q_GADGET
    QML_VALUE_TYPE(debtRecordSetup)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString loanCurrency MEMBER loanCurrency CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    Q_PROPERTY(QString discount MEMBER discount CONSTANT)
    Q_PROPERTY(QString remark MEMBER remark CONSTANT)
    Q_PROPERTY(int fundingId MEMBER fundingId CONSTANT) // -1: none
    Q_PROPERTY(QList<zm::ui::OptionValue> funding MEMBER funding CONSTANT)
    // A repayment of a borrowed loan may carry a discount.
    Q_PROPERTY(bool discountAllowed MEMBER discountAllowed CONSTANT)

public:
    QString title, loanCurrency, amount, discount, remark;
    int fundingId = -1;
    QList<ui::OptionValue> funding;
    bool discountAllowed = false;
};

// The line under a discount; not `shown` without one.
class DebtDiscountLine {
    Q_GADGET
    QML_VALUE_TYPE(debtDiscountLine)
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool isError MEMBER isError CONSTANT)

public:
    bool shown = false;
    QString text;
    bool isError = false;
};

// A question with its title and message; empty texts for none.
class DebtQuestion {
    Q_GADGET
    QML_VALUE_TYPE(debtQuestion)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)

public:
    QString title, message;

    bool isEmpty() const { return title.isEmpty(); }
    friend bool operator==(const DebtQuestion&, const DebtQuestion&) = default;
};

} // namespace zm::debt
