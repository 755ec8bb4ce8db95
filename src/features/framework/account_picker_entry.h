// One account as the kit's account picker lists it (ZorvelAccountPicker,
// ZorvelAccountSelectField). Every editor builds its picker list here, so the
// keys the picker reads and the form of the balance are written once: the
// picker formats the balance in the account's currency and masks it as the
// hide-amounts settings ask.
#pragma once

#include "core/decimal.h"
#include "data/catalog/catalog_queries.h"

#include <QString>
#include <QVariantMap>

namespace zm {

// What the picker shows of an account.
struct PickerAccount {
    qint64 id = -1;
    QString name;
    qint64 type = 0;
    qint64 status = 0;
    QString currency; // blank reads as CNY
    BigInt balanceMinor;
    QString color;
    QString icon;
};

// The account row's fields, its own name shown.
PickerAccount pickerAccountOf(const db::Asset& account);

// The picker's map of `account`: id, name, type, status, currency,
// balanceMinor (the balance in minor units as decimal text), color and icon.
// Never fails.
QVariantMap accountPickerEntry(const PickerAccount& account);
QVariantMap accountPickerEntry(const db::Asset& account);
// The same, shown as `shownName` (a name with its book, say).
QVariantMap accountPickerEntry(const db::Asset& account, const QString& shownName);
// The entry of a select field's option: the picker's map with the account's
// id as "value" and its name as "label".
QVariantMap accountSelectOption(const db::Asset& account);

} // namespace zm
