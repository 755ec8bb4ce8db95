// What the loan detail's dialogs submit, as plain values QML fills in: the
// view model (debt_detail_notifier.h) hands out a blank one
// (`newRepayForm()`, …), the dialog sets its fields and passes it back.
// Amounts stay the texts as typed; the view model parses them in the loan's
// or the funding account's currency.
#pragma once

#include "domain/ledger/account_codes.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::debt {

// A repayment or collection (principal, interest or both).
struct DebtRepayForm {
    Q_GADGET
    QML_VALUE_TYPE(debtRepayForm)
    Q_PROPERTY(bool interestOnly MEMBER interestOnly)
    Q_PROPERTY(QString principal MEMBER principal)
    Q_PROPERTY(QString interest MEMBER interest)
    // The discount counts only while its field is shown.
    Q_PROPERTY(bool hasDiscount MEMBER hasDiscount)
    Q_PROPERTY(QString discount MEMBER discount)
    Q_PROPERTY(int fundingId MEMBER fundingId) // -1: none
    Q_PROPERTY(int bookId MEMBER bookId)
    Q_PROPERTY(bool excludeBudget MEMBER excludeBudget)
    Q_PROPERTY(double dateMs MEMBER dateMs) // epoch ms
    Q_PROPERTY(QString remark MEMBER remark)

public:
    bool interestOnly = false;
    QString principal, interest;
    bool hasDiscount = false;
    QString discount;
    int fundingId = -1;
    int bookId = int(ledger::kDefaultBookId);
    bool excludeBudget = false;
    double dateMs = 0;
    QString remark;
};

// Principal added to a loan.
struct DebtPrincipalForm {
    Q_GADGET
    QML_VALUE_TYPE(debtPrincipalForm)
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(int fundingId MEMBER fundingId) // -1: none
    Q_PROPERTY(int bookId MEMBER bookId)
    Q_PROPERTY(double dateMs MEMBER dateMs) // epoch ms
    Q_PROPERTY(QString remark MEMBER remark)

public:
    QString amount;
    int fundingId = -1;
    int bookId = int(ledger::kDefaultBookId);
    double dateMs = 0;
    QString remark;
};

// The edit of one of the loan's records.
struct DebtRecordEditForm {
    Q_GADGET
    QML_VALUE_TYPE(debtRecordEditForm)
    Q_PROPERTY(QString recordId MEMBER recordId)
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(bool hasDiscount MEMBER hasDiscount)
    Q_PROPERTY(QString discount MEMBER discount)
    Q_PROPERTY(int fundingId MEMBER fundingId) // -1: none
    Q_PROPERTY(QString remark MEMBER remark)

public:
    QString recordId;
    QString amount;
    bool hasDiscount = false;
    QString discount;
    int fundingId = -1;
    QString remark;
};

} // namespace zm::debt
