// The QML form of the bill a quick-entry screen hands back instead of
// booking it (entry::SmartQuickPrefillResult, domain/entry/smart_quick_prefill.h):
// the amounts as decimal texts and the ids as numbers, -1 for none, so a
// QML screen can pass it on to the one that applies it.
#pragma once

#include "domain/entry/smart_quick_prefill.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::quick_entry {

class SmartQuickPrefillValue {
    Q_GADGET
    QML_VALUE_TYPE(smartQuickPrefillValue)
    Q_PROPERTY(int type MEMBER type)
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(QString discount MEMBER discount)
    Q_PROPERTY(QString currency MEMBER currency)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId)
    Q_PROPERTY(qint64 assetId MEMBER assetId)
    Q_PROPERTY(qint64 toAssetId MEMBER toAssetId)
    Q_PROPERTY(QString remark MEMBER remark)
    Q_PROPERTY(qint64 recordTime MEMBER recordTime)

public:
    int type = 0;
    QString amount; // the gross amount's decimal text
    QString discount; // "" for none
    QString currency; // "" for none
    qint64 categoryId = -1;
    qint64 assetId = -1;
    qint64 toAssetId = -1;
    QString remark;
    qint64 recordTime = 0;

    // The texts of `result`; a discount of 0 is written as none.
    static SmartQuickPrefillValue of(const entry::SmartQuickPrefillResult& result);
    // The value read back: the amounts through entry::parsePlainAmount (a
    // blank discount is none), ids below 0 as none. Fails with that
    // parser's validation Failures.
    entry::SmartQuickPrefillResult result() const;

    friend bool operator==(const SmartQuickPrefillValue&, const SmartQuickPrefillValue&) = default;
};

} // namespace zm::quick_entry
