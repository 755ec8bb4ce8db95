// What the savings plan detail shows, as plain values: the header card, one
// slot of the schedule, and the setups of the two check-in dialogs. The view
// model (savings_detail_notifier.h) makes them; amounts read "***" while
// the plan's amounts are hidden.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::savings {

// The header card: `header` (signal headerChanged).
struct SavingsDetailHeader {
    Q_GADGET
    QML_VALUE_TYPE(savingsDetailHeader)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool archived MEMBER archived)
    Q_PROPERTY(QString statusText MEMBER statusText)
    Q_PROPERTY(QString conductTip MEMBER conductTip)
    Q_PROPERTY(QString savedText MEMBER savedText)
    Q_PROPERTY(QString targetLine MEMBER targetLine)
    Q_PROPERTY(int permille MEMBER permille) // 0..1000
    Q_PROPERTY(QString accountsLine MEMBER accountsLine) // "" without linked accounts
    Q_PROPERTY(QString remarkLine MEMBER remarkLine) // "" without a remark

public:
    QString name;
    bool archived = false;
    QString statusText, conductTip, savedText, targetLine;
    int permille = 0;
    QString accountsLine, remarkLine;

    bool operator==(const SavingsDetailHeader&) const = default;
};

// One slot of the schedule; not `valid` outside the list.
struct SavingsSlotRow {
    Q_GADGET
    QML_VALUE_TYPE(savingsSlotRow)
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(bool saved MEMBER saved)
    Q_PROPERTY(int depositId MEMBER depositId) // -1 while pending

public:
    bool valid = false;
    int index = -1;
    QString title, subtitle;
    bool saved = false;
    int depositId = -1;
};

// One deposit of a free plan, or one deposit matched to no slot of a
// scheduled plan: its signed amount and its day (with the running total,
// the transfer note and the remark where they apply).
struct SavingsDepositRow {
    Q_GADGET
    QML_VALUE_TYPE(savingsDepositRow)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)

public:
    qint64 id = 0;
    QString title, subtitle;

    bool operator==(const SavingsDepositRow&) const = default;
};

struct SavingsDepositRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::savings::SavingsDepositRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::savings::SavingsDepositRow)
};

// The slot check-in dialog; `amount` is "" while the amounts are hidden.
struct SavingsSlotDialogSetup {
    Q_GADGET
    QML_VALUE_TYPE(savingsSlotDialogSetup)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString amount MEMBER amount)

public:
    int index = -1;
    QString title, symbol, amount;
};

// The free check-in dialog; `savedText` is "" while the amounts are hidden.
struct SavingsFreeDialogSetup {
    Q_GADGET
    QML_VALUE_TYPE(savingsFreeDialogSetup)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString savedText MEMBER savedText)
    Q_PROPERTY(bool masked MEMBER masked)

public:
    QString symbol, savedText;
    bool masked = false;
};

} // namespace zm::savings
