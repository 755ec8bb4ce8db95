#include "features/framework/record_day_model.h"

#include "domain/ledger/record_types.h"

#include <QDateTime>

namespace zm {

int HomeDayModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant HomeDayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item& it = m_items.at(index.row());
    switch (role) {
    case DayRole: return QDateTime(it.day, QTime(0, 0));
    case DayKeyRole: return it.day.toString(Qt::ISODate);
    case ExpenseRole: return it.expense;
    case IncomeRole: return it.income;
    case RowsRole:
        if (!it.shownRows)
            it.shownRows = rowsOf(it);
        return *it.shownRows;
    default: return {};
    }
}

QHash<int, QByteArray> HomeDayModel::roleNames() const
{
    return {{DayRole, "day"},
            {DayKeyRole, "dayKey"},
            {ExpenseRole, "expenseMinor"},
            {IncomeRole, "incomeMinor"},
            {RowsRole, "rows"}};
}

QVariantMap HomeDayModel::rowMap(const HomeRow& row)
{
    return {{QStringLiteral("recordId"), row.recordId},
            {QStringLiteral("type"), row.type},
            {QStringLiteral("subType"), row.subType},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("subtitle"), row.subtitle},
            {QStringLiteral("amountText"), row.amountText},
            {QStringLiteral("income"), ledger::recordTypeOf(row.type) == ledger::RecordType::income},
            {QStringLiteral("categoryText"), row.category.text},
            {QStringLiteral("icon"), row.category.icon},
            {QStringLiteral("parentIcon"), row.category.parentIcon},
            {QStringLiteral("color"), row.category.color},
            {QStringLiteral("refund"), row.refund},
            {QStringLiteral("tags"), row.tags},
            {QStringLiteral("editable"), row.actions.editable},
            {QStringLiteral("duplicable"), row.actions.duplicable},
            {QStringLiteral("deletable"), row.actions.deletable},
            {QStringLiteral("damaged"), row.actions.damaged}};
}

namespace {

// A day total as QML reads it: the minor units as decimal text.
QString minorText(const BigInt& minor) { return QString::fromStdString(minor.str()); }

} // namespace

HomeDayModel::Item HomeDayModel::itemOf(const HomeDay& day)
{
    Item it;
    it.day = day.day;
    it.expense = minorText(day.expenseMinor);
    it.income = minorText(day.incomeMinor);
    it.rows = day.rows;
    return it;
}

QVariantList HomeDayModel::rowsOf(const Item& item)
{
    QVariantList rows;
    rows.reserve(qsizetype(item.rows.size()));
    for (const HomeRow& row : item.rows)
        rows.append(rowMap(row));
    return rows;
}

void HomeDayModel::setDays(const std::vector<HomeDay>& days)
{
    // Both lists run from the newest day to the oldest: merge them.
    int i = 0;
    for (const HomeDay& day : days) {
        while (i < m_items.size() && m_items.at(i).day > day.day) {
            beginRemoveRows({}, i, i);
            m_items.removeAt(i);
            endRemoveRows();
        }
        if (i < m_items.size() && m_items.at(i).day == day.day) {
            // Compared before anything is copied: most kept days are unchanged.
            Item& old = m_items[i];
            if (old.rows != day.rows || old.expense != minorText(day.expenseMinor)
                || old.income != minorText(day.incomeMinor)) {
                old = itemOf(day);
                emit dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            m_items.insert(i, itemOf(day));
            endInsertRows();
        }
        ++i;
    }
    if (i < m_items.size()) {
        beginRemoveRows({}, i, int(m_items.size()) - 1);
        m_items.erase(m_items.begin() + i, m_items.end());
        endRemoveRows();
    }
}

} // namespace zm
