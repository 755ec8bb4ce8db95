// The kit's account picker entry (ui/kit/account_picker_entry.h) of an
// account row. Every editor builds its picker list here, so the entry is
// made from the row in one place.
#pragma once

#include "core/decimal.h"
#include "data/catalog/catalog_queries.h"
#include "ui/kit/account_picker_entry.h"

#include <QString>

namespace zm {

// What the picker shows of an account, for lists not read as asset rows.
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

// The picker's entry of `account`: its kind and state as enums (a stored
// code that is neither the loan nor the credit kind reads as ordinary), the
// balance as decimal text. Never fails.
ui::AccountPickerEntry accountPickerEntry(const PickerAccount& account);
ui::AccountPickerEntry accountPickerEntry(const db::Asset& account);
// The same, shown as `shownName` (a name with its book, say).
ui::AccountPickerEntry accountPickerEntry(const db::Asset& account, const QString& shownName);

} // namespace zm
