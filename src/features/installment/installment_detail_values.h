// What the instalment detail shows, as plain values: the summary card, the
// period cards with their records, and the setups of the post, settle and
// delete dialogs. The view model (installment_detail_notifier.h) makes
// them; amounts read "***" while the account's amounts are hidden.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::installment {

// The summary card.
class InstallmentDetailSummary {
    Q_GADGET
    QML_VALUE_TYPE(installmentDetailSummary)
    Q_PROPERTY(QString label MEMBER label CONSTANT) // "剩余待入账总额" / "分期已完结"
    Q_PROPERTY(QString progressText MEMBER progressText CONSTANT)
    Q_PROPERTY(QString main MEMBER main CONSTANT)
    // Periods counted as credited, and left.
    Q_PROPERTY(int done MEMBER done CONSTANT)
    Q_PROPERTY(int remaining MEMBER remaining CONSTANT)
    Q_PROPERTY(QString principal MEMBER principal CONSTANT)
    Q_PROPERTY(QString fee MEMBER fee CONSTANT)
    Q_PROPERTY(QString remainingPrincipal MEMBER remainingPrincipal CONSTANT)
    Q_PROPERTY(QString remainingFee MEMBER remainingFee CONSTANT)
    Q_PROPERTY(QString info MEMBER info CONSTANT)
    Q_PROPERTY(QString rules MEMBER rules CONSTANT)
    Q_PROPERTY(QStringList tags MEMBER tags CONSTANT)
    // The early settlement's line, "" when not settled early.
    Q_PROPERTY(QString banner MEMBER banner CONSTANT)
    Q_PROPERTY(bool showActions MEMBER showActions CONSTANT)
    Q_PROPERTY(bool showPostNext MEMBER showPostNext CONSTANT)
    Q_PROPERTY(int nextPeriod MEMBER nextPeriod CONSTANT)
    Q_PROPERTY(QString postNextText MEMBER postNextText CONSTANT)
    Q_PROPERTY(bool settleAllowed MEMBER settleAllowed CONSTANT)
    Q_PROPERTY(QString heading MEMBER heading CONSTANT)

public:
    QString label, progressText, main;
    int done = 0, remaining = 0;
    QString principal, fee, remainingPrincipal, remainingFee, info, rules;
    QStringList tags;
    QString banner;
    bool showActions = false, showPostNext = false;
    int nextPeriod = 0;
    QString postNextText;
    bool settleAllowed = false;
    QString heading;

    friend bool operator==(const InstallmentDetailSummary&, const InstallmentDetailSummary&) = default;
};

// A record posted for a period.
class InstallmentPostedRecord {
    Q_GADGET
    QML_VALUE_TYPE(installmentPostedRecord)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(bool fee MEMBER fee CONSTANT) // the fee's record, not the principal's
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)

public:
    QString id;
    bool fee = false;
    QString title, subtitle, amount;

    friend bool operator==(const InstallmentPostedRecord&, const InstallmentPostedRecord&) = default;
};

struct InstallmentPostedRecordList {
    Q_GADGET
    QML_FOREIGN(QList<zm::installment::InstallmentPostedRecord>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::installment::InstallmentPostedRecord)
};

// One period of the schedule. `state`: "pending" (not posted), "records"
// (its records), "merged" (went into the early settlement) or "deleted"
// (posted, its records deleted since).
class InstallmentPeriodRow {
    Q_GADGET
    QML_VALUE_TYPE(installmentPeriodRow)
    Q_PROPERTY(int n MEMBER n CONSTANT)
    Q_PROPERTY(QString header MEMBER header CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT) // "待入账" / "已入账"
    Q_PROPERTY(QString planned MEMBER planned CONSTANT)
    Q_PROPERTY(QString total MEMBER total CONSTANT)
    Q_PROPERTY(QString state MEMBER state CONSTANT)
    Q_PROPERTY(QString postText MEMBER postText CONSTANT)
    Q_PROPERTY(QString mergedText MEMBER mergedText CONSTANT)
    Q_PROPERTY(QList<zm::installment::InstallmentPostedRecord> records MEMBER records CONSTANT)

public:
    int n = 0;
    QString header, status, planned, total, state, postText, mergedText;
    QList<InstallmentPostedRecord> records;

    friend bool operator==(const InstallmentPeriodRow&, const InstallmentPeriodRow&) = default;
};

struct InstallmentPeriodRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::installment::InstallmentPeriodRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::installment::InstallmentPeriodRow)
};

// The post confirmation: title and body (real amounts even when the screen
// hides them).
class InstallmentPostSetup {
    Q_GADGET
    QML_VALUE_TYPE(installmentPostSetup)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString body MEMBER body CONSTANT)

public:
    QString title, body;
};

// The early-settle dialog.
class InstallmentSettleSetup {
    Q_GADGET
    QML_VALUE_TYPE(installmentSettleSetup)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString defaultFee MEMBER defaultFee CONSTANT)
    Q_PROPERTY(QString prefix MEMBER prefix CONSTANT) // "¥ " or the code and a blank

public:
    QString text, defaultFee, prefix;
};

// The delete dialog.
class InstallmentDeleteSetup {
    Q_GADGET
    QML_VALUE_TYPE(installmentDeleteSetup)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(int recordCount MEMBER recordCount CONSTANT)
    Q_PROPERTY(QString checkboxText MEMBER checkboxText CONSTANT)

public:
    QString text;
    int recordCount = 0;
    QString checkboxText;
};

// The settle dialog's check of the typed fee.
class InstallmentFeeCheck {
    Q_GADGET
    QML_VALUE_TYPE(installmentFeeCheck)
    Q_PROPERTY(bool ok MEMBER ok CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)

public:
    bool ok = false;
    QString error;
};

} // namespace zm::installment
