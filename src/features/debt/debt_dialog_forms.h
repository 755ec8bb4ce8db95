// What the loan screens submit, as plain values QML fills in: the view model
// (debt_detail_notifier.h, debt_editor_notifier.h) hands out a blank one
// (`newRepayForm()`, …), the page or dialog sets its fields and passes it
// back. Amounts stay the texts as typed; the view model parses them in the
// loan's or the funding account's currency.
#pragma once

#include "domain/ledger/account_codes.h"

#include <QList>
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

// The loan editor's form (and the stored loan's values it starts from).
struct DebtEditorFormValue {
    Q_GADGET
    QML_VALUE_TYPE(debtEditorFormValue)
    Q_PROPERTY(int subType MEMBER subType) // DebtCodes: lent or borrowed
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString principal MEMBER principal)
    Q_PROPERTY(QString currency MEMBER currency) // "" = the default
    Q_PROPERTY(int fundingId MEMBER fundingId) // -1: none
    // "" while its field is hidden.
    Q_PROPERTY(QString fundingAmount MEMBER fundingAmount)
    Q_PROPERTY(QList<int> bookIds MEMBER bookIds)
    Q_PROPERTY(double startMs MEMBER startMs) // local midnight; -1: none
    Q_PROPERTY(double endMs MEMBER endMs) // -1: none
    Q_PROPERTY(bool counted MEMBER counted)
    Q_PROPERTY(QString remark MEMBER remark)

public:
    int subType = int(ledger::kLoanSubTypeLent);
    QString name, principal, currency;
    int fundingId = -1;
    QString fundingAmount;
    QList<int> bookIds;
    double startMs = -1;
    double endMs = -1;
    bool counted = true;
    QString remark;
};

} // namespace zm::debt
