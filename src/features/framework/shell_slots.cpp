/*
 * Looks up slot names in one table shared by the whole process, which setTable() replaces as a
 * whole rather than merging.
 */
#include "features/framework/shell_slots.h"

#include <QtDebug>

#include <algorithm>

namespace zm::fw {

namespace {

QHash<QString, QUrl>& slotTable()
{
    // Built on first use, so it is ready even for a call made during static initialization.
    static QHash<QString, QUrl> table;
    return table;
}

} // namespace

ShellSlots::ShellSlots(QObject* parent) : QObject(parent) {}

QUrl ShellSlots::url(const QString& slot) const
{
    const auto it = slotTable().constFind(slot);
    if (it != slotTable().constEnd())
        return *it;
    qWarning().noquote() << "ShellSlots: no piece for the slot" << slot;
    return QUrl();
}

void ShellSlots::setTable(QHash<QString, QUrl> table) { slotTable() = std::move(table); }

QStringList ShellSlots::slotNames()
{
    QStringList names = slotTable().keys();
    // QHash returns its keys in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace zm::fw
