// One account as the kit's account picker lists it (ZorvelAccountPicker,
// ZorvelAccountSelectField). View models hand QML a
// `QList<ui::AccountPickerEntry>`, which QML reads as an array of these; the
// picker formats the balance in the account's currency and masks it as the
// hide-amounts settings ask. Built from an account row once, by
// features/framework/account_picker_entry.h.
#pragma once

#include "domain/ledger/account_codes.h"
#include "domain/ledger/account_status.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::ui {

class AccountPickerEntry {
    Q_GADGET
    QML_VALUE_TYPE(accountPickerEntry)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    // The name the picker shows (a name with its book or "(已停用)", say).
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(zm::ledger::accountcodes::AccountKind type MEMBER type CONSTANT)
    Q_PROPERTY(zm::ledger::accountstatus::AccountStatus status MEMBER status CONSTANT)
    // The currency code; blank reads as CNY.
    Q_PROPERTY(QString currency MEMBER currency CONSTANT)
    // The balance in minor units as decimal integer text (beyond 2^53 too).
    Q_PROPERTY(QString balanceMinor MEMBER balanceMinor CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)

public:
    qint64 id = -1;
    QString name;
    ledger::AccountKind type = ledger::AccountKind::ordinary;
    ledger::AccountStatus status = ledger::AccountStatus::active;
    QString currency;
    QString balanceMinor;
    QString color;
    QString icon;

    friend bool operator==(const AccountPickerEntry&, const AccountPickerEntry&) = default;
};

// QList<AccountPickerEntry> as a QML sequence.
struct AccountPickerEntryList {
    Q_GADGET
    QML_FOREIGN(QList<zm::ui::AccountPickerEntry>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::ui::AccountPickerEntry)
};

} // namespace zm::ui
