#include "features/framework/account_picker_entry.h"

namespace zm {

PickerAccount pickerAccountOf(const db::Asset& account)
{
    return PickerAccount{.id = account.id,
                         .name = account.name,
                         .type = account.type,
                         .status = account.status,
                         .currency = account.currency.value_or(QString()),
                         .balanceMinor = account.balanceMinor,
                         .color = account.color.value_or(QString()),
                         .icon = account.icon};
}

QVariantMap accountPickerEntry(const PickerAccount& account)
{
    return {{QStringLiteral("id"), account.id},
            {QStringLiteral("name"), account.name},
            {QStringLiteral("type"), account.type},
            {QStringLiteral("status"), account.status},
            {QStringLiteral("currency"), account.currency},
            {QStringLiteral("balanceMinor"), QString::fromStdString(account.balanceMinor.str())},
            {QStringLiteral("color"), account.color},
            {QStringLiteral("icon"), account.icon}};
}

QVariantMap accountPickerEntry(const db::Asset& account) { return accountPickerEntry(pickerAccountOf(account)); }

QVariantMap accountPickerEntry(const db::Asset& account, const QString& shownName)
{
    PickerAccount shown = pickerAccountOf(account);
    shown.name = shownName;
    return accountPickerEntry(shown);
}

QVariantMap accountSelectOption(const db::Asset& account)
{
    QVariantMap entry = accountPickerEntry(account);
    entry.insert(QStringLiteral("value"), account.id);
    entry.insert(QStringLiteral("label"), account.name);
    return entry;
}

} // namespace zm
