// What the periodic rule editor shows of its form, as one plain value: the
// view model (periodic_editor_notifier.h) exposes it as `form` with its own
// change signal, emitted only when a value of it changed.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace zm::periodic {

struct PeriodicFormState {
    Q_GADGET
    QML_VALUE_TYPE(periodicFormState)
    Q_PROPERTY(int recordType MEMBER recordType) // PeriodicCodes
    Q_PROPERTY(QString amountText MEMBER amountText)
    Q_PROPERTY(QString feeText MEMBER feeText)
    // The category id, undefined while none is chosen.
    Q_PROPERTY(QVariant categoryId MEMBER categoryId)
    Q_PROPERTY(int accountId MEMBER accountId) // -1: none
    Q_PROPERTY(int sourceId MEMBER sourceId)
    Q_PROPERTY(int targetId MEMBER targetId)
    Q_PROPERTY(bool feeFromTarget MEMBER feeFromTarget)
    Q_PROPERTY(int periodType MEMBER periodType) // PeriodicCodes
    Q_PROPERTY(QString intervalText MEMBER intervalText)
    Q_PROPERTY(QStringList weekly MEMBER weekly)
    Q_PROPERTY(QStringList monthly MEMBER monthly)
    Q_PROPERTY(QStringList yearly MEMBER yearly)
    // "YYYY-MM-DD", "" while none is chosen.
    Q_PROPERTY(QString startDate MEMBER startDate)
    Q_PROPERTY(int endMode MEMBER endMode) // PeriodicCodes
    Q_PROPERTY(QString countText MEMBER countText)
    Q_PROPERTY(QString endDate MEMBER endDate)
    Q_PROPERTY(bool fixedTime MEMBER fixedTime)
    Q_PROPERTY(QString timeText MEMBER timeText) // "HH:mm"
    Q_PROPERTY(int hour MEMBER hour)
    Q_PROPERTY(int minute MEMBER minute)
    Q_PROPERTY(bool excludeBudget MEMBER excludeBudget)
    Q_PROPERTY(bool excludeExIn MEMBER excludeExIn)
    Q_PROPERTY(QString remark MEMBER remark)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QString today MEMBER today)

public:
    int recordType = 0;
    QString amountText, feeText;
    QVariant categoryId;
    int accountId = -1, sourceId = -1, targetId = -1;
    bool feeFromTarget = false;
    int periodType = 2;
    QString intervalText;
    QStringList weekly, monthly, yearly;
    QString startDate;
    int endMode = 0;
    QString countText, endDate;
    bool fixedTime = false;
    QString timeText;
    int hour = 9, minute = 0;
    bool excludeBudget = false, excludeExIn = false;
    QString remark;
    QStringList tags;
    QString today;

    bool operator==(const PeriodicFormState&) const = default;
};

} // namespace zm::periodic
