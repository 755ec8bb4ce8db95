// What the instalment editor hands to QML and takes back, as plain values:
// the form the page submits (and the stored plan's values it starts from),
// the chosen account's currency facts, the schedule preview and the read-only
// lines of an edited plan.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zm::installment {

// The form as the page sends it (InstallmentCodes for the three rules).
struct InstallmentFormValue {
    Q_GADGET
    QML_VALUE_TYPE(installmentFormValue)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString principal MEMBER principal)
    Q_PROPERTY(QString periods MEMBER periods)
    Q_PROPERTY(QString fee MEMBER fee)
    Q_PROPERTY(int feeWay MEMBER feeWay)
    Q_PROPERTY(int rounding MEMBER rounding)
    Q_PROPERTY(int remainder MEMBER remainder)
    Q_PROPERTY(int accountId MEMBER accountId) // -1: none
    Q_PROPERTY(double startMs MEMBER startMs) // 0: no first date
    Q_PROPERTY(int bookId MEMBER bookId)
    Q_PROPERTY(int catId MEMBER catId) // -1: no category
    Q_PROPERTY(bool cb MEMBER cb) // unposted principal uses the credit limit
    Q_PROPERTY(bool ci MEMBER ci) // unposted fee uses the credit limit
    Q_PROPERTY(bool excludeBudget MEMBER excludeBudget)
    Q_PROPERTY(bool excludeExIn MEMBER excludeExIn)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(bool catchUpNow MEMBER catchUpNow)

public:
    QString name, principal, periods, fee;
    int feeWay = 1, rounding = 2, remainder = 0;
    int accountId = -1;
    double startMs = 0;
    int bookId = 1, catId = -1;
    bool cb = true, ci = false;
    bool excludeBudget = false, excludeExIn = false;
    QStringList tags;
    bool catchUpNow = false;
};

// An account as the form shows its amounts.
struct InstallmentAccountInfo {
    Q_GADGET
    QML_VALUE_TYPE(installmentAccountInfo)
    Q_PROPERTY(QString code MEMBER code) // normalised, "CNY" for none
    Q_PROPERTY(QString prefix MEMBER prefix) // of the amount fields: "¥ " or "USD "
    Q_PROPERTY(QString symbol MEMBER symbol) // of the preview: "¥" or "USD "
    Q_PROPERTY(bool credit MEMBER credit) // a credit card
    Q_PROPERTY(QString name MEMBER name) // "账户已删除" for a missing account

public:
    QString code, prefix, symbol;
    bool credit = false;
    QString name;
};

// The schedule preview: at most three rows (label and amount side by side).
struct InstallmentPreview {
    Q_GADGET
    QML_VALUE_TYPE(installmentPreview)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QStringList rowLabels MEMBER rowLabels)
    Q_PROPERTY(QStringList rowAmounts MEMBER rowAmounts)
    Q_PROPERTY(QString total MEMBER total)

public:
    bool shown = false;
    QString title;
    QStringList rowLabels, rowAmounts;
    QString total;
};

// The read-only lines of an edited plan.
struct InstallmentPlanSummary {
    Q_GADGET
    QML_VALUE_TYPE(installmentPlanSummary)
    Q_PROPERTY(QString amounts MEMBER amounts)
    Q_PROPERTY(QString account MEMBER account)

public:
    QString amounts, account;
};

} // namespace zm::installment
