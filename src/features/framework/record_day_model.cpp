#include "features/framework/record_day_model.h"

#include "domain/ledger/record_types.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace zm {

int HomeDayRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant HomeDayRowsModel::data(const QModelIndex& index, int role) const
{
    if (role != RecordRole || !index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    std::optional<QVariantMap>& map = m_maps[size_t(index.row())];
    if (!map)
        map = HomeDayModel::rowMap(m_rows[size_t(index.row())]);
    return *map;
}

QHash<int, QByteArray> HomeDayRowsModel::roleNames() const { return {{RecordRole, "record"}}; }

bool HomeDayRowsModel::setRows(const std::vector<HomeRow>& rows)
{
    if (rows == m_rows)
        return false;
    // Removed records first, from the end.
    QSet<QString> wanted;
    wanted.reserve(qsizetype(rows.size()));
    for (const HomeRow& r : rows)
        wanted.insert(r.recordId);
    for (size_t j = m_rows.size(); j-- > 0;) {
        if (!wanted.contains(m_rows[j].recordId)) {
            beginRemoveRows({}, int(j), int(j));
            m_rows.erase(m_rows.begin() + qsizetype(j));
            m_maps.erase(m_maps.begin() + qsizetype(j));
            endRemoveRows();
        }
    }
    QSet<QString> kept;
    kept.reserve(qsizetype(m_rows.size()));
    for (const HomeRow& r : m_rows)
        kept.insert(r.recordId);
    // Then every wanted row at its place: the stored one already there, a
    // kept one moved up from further down, or a new one inserted.
    for (size_t i = 0; i < rows.size(); ++i) {
        const HomeRow& row = rows[i];
        if (i >= m_rows.size() || m_rows[i].recordId != row.recordId) {
            if (kept.contains(row.recordId)) {
                size_t from = i + 1;
                while (m_rows[from].recordId != row.recordId)
                    ++from;
                beginMoveRows({}, int(from), int(from), {}, int(i));
                std::rotate(m_rows.begin() + qsizetype(i), m_rows.begin() + qsizetype(from),
                            m_rows.begin() + qsizetype(from) + 1);
                std::rotate(m_maps.begin() + qsizetype(i), m_maps.begin() + qsizetype(from),
                            m_maps.begin() + qsizetype(from) + 1);
                endMoveRows();
            } else {
                beginInsertRows({}, int(i), int(i));
                m_rows.insert(m_rows.begin() + qsizetype(i), row);
                m_maps.insert(m_maps.begin() + qsizetype(i), std::nullopt);
                endInsertRows();
                continue;
            }
        }
        if (!(m_rows[i] == row)) {
            m_rows[i] = row;
            m_maps[i].reset();
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    return true;
}

int HomeDayModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant HomeDayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_items.size())
        return {};
    const Item& it = m_items[size_t(index.row())];
    switch (role) {
    case DayRole: return QDateTime(it.day, QTime(0, 0));
    case DayKeyRole: return it.day.toString(Qt::ISODate);
    case ExpenseRole: return it.expense;
    case IncomeRole: return it.income;
    case RowsRole: return QVariant::fromValue(static_cast<QObject*>(it.rows.get()));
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
    it.rows.reset(new HomeDayRowsModel(this));
    it.rows->setRows(day.rows);
    return it;
}

void HomeDayModel::setDays(const std::vector<HomeDay>& days)
{
    // Both lists run from the newest day to the oldest: merge them.
    int i = 0;
    const auto count = [this] { return int(m_items.size()); };
    for (const HomeDay& day : days) {
        while (i < count() && m_items[size_t(i)].day > day.day) {
            beginRemoveRows({}, i, i);
            m_items.erase(m_items.begin() + i);
            endRemoveRows();
        }
        if (i < count() && m_items[size_t(i)].day == day.day) {
            // A kept day's rows change in their own model (most kept days do
            // not change at all); the day itself announces only its totals.
            Item& old = m_items[size_t(i)];
            old.rows->setRows(day.rows);
            const QString expense = minorText(day.expenseMinor);
            const QString income = minorText(day.incomeMinor);
            if (old.expense != expense || old.income != income) {
                old.expense = expense;
                old.income = income;
                emit dataChanged(index(i), index(i), {ExpenseRole, IncomeRole});
            }
        } else {
            beginInsertRows({}, i, i);
            m_items.insert(m_items.begin() + i, itemOf(day));
            endInsertRows();
        }
        ++i;
    }
    if (i < count()) {
        beginRemoveRows({}, i, count() - 1);
        m_items.erase(m_items.begin() + i, m_items.end());
        endRemoveRows();
    }
}

} // namespace zm
