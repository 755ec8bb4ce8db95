/*
 * Converts an account row to the picker's entry in two steps, with PickerAccount in between, so
 * lists that have no asset row can join at the second step and all overloads share one conversion.
 */
#include "features/framework/account_picker_entry.h"

namespace zm {

PickerAccount pickerAccountOf(const db::Asset& account)
{
    // A missing currency or colour becomes an empty string, so later steps have no optional to
    // test.
    return PickerAccount{.id = account.id,
                         .name = account.name,
                         .type = account.type,
                         .status = account.status,
                         .currency = account.currency.value_or(QString()),
                         .balanceMinor = account.balanceMinor,
                         .color = account.color.value_or(QString()),
                         .icon = account.icon};
}

ui::AccountPickerEntry accountPickerEntry(const PickerAccount& account)
{
    // The status is cast by number, so the enum's values must match the stored codes. The balance
    // travels as text, which keeps every digit of a BigInt.
    return ui::AccountPickerEntry{.id = account.id,
                                  .name = account.name,
                                  .type = ledger::accountKindOf(account.type),
                                  .status = static_cast<ledger::AccountStatus>(account.status),
                                  .currency = account.currency,
                                  .balanceMinor = QString::fromStdString(account.balanceMinor.str()),
                                  .color = account.color,
                                  .icon = account.icon};
}

ui::AccountPickerEntry accountPickerEntry(const db::Asset& account)
{
    return accountPickerEntry(pickerAccountOf(account));
}

ui::AccountPickerEntry accountPickerEntry(const db::Asset& account, const QString& shownName)
{
    PickerAccount shown = pickerAccountOf(account);
    // Renames the intermediate copy; the account row stays unchanged.
    shown.name = shownName;
    return accountPickerEntry(shown);
}

} // namespace zm
