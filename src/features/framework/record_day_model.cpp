#include "features/framework/record_day_model.h"

#include "domain/ledger/record_types.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace zm {

int HomeDayModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

namespace {

// A day total as QML reads it: the minor units as decimal text.
QString minorText(const BigInt& minor) { return QString::fromStdString(minor.str()); }

} // namespace

QVariant HomeDayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_entries.size())
        return {};
    const Entry& e = m_entries[size_t(index.row())];
    switch (role) {
    case HeaderRole: return e.header();
    case DayRole: return QDateTime(e.day->day, QTime(0, 0));
    case DayKeyRole: return e.day->day.toString(Qt::ISODate);
    case ExpenseRole: return e.header() ? minorText(e.day->expenseMinor) : QString();
    case IncomeRole: return e.header() ? minorText(e.day->incomeMinor) : QString();
    case LastOfDayRole: return e.lastOfDay;
    case RecordRole: return e.header() ? QVariantMap() : rowMap(*e.row);
    default: return {};
    }
}

QHash<int, QByteArray> HomeDayModel::roleNames() const
{
    return {
        {HeaderRole, "isHeader"},    {DayRole, "day"},       {DayKeyRole, "dayKey"},      {ExpenseRole, "expenseMinor"},
        {IncomeRole, "incomeMinor"}, {RecordRole, "record"}, {LastOfDayRole, "lastOfDay"}};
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

QString HomeDayModel::keyOf(const Entry& e)
{
    // Record ids never begin with a control character.
    return e.header() ? QLatin1Char('\x01') + QString::number(e.day->day.toJulianDay()) : e.row->recordId;
}

std::vector<HomeDayModel::Entry> HomeDayModel::entriesOf(const std::vector<HomeDay>& days)
{
    size_t count = days.size();
    for (const HomeDay& day : days)
        count += day.rows.size();
    std::vector<Entry> out;
    out.reserve(count);
    for (const HomeDay& day : days) {
        out.push_back(Entry{&day, nullptr, false});
        for (const HomeRow& row : day.rows)
            out.push_back(Entry{&day, &row, false});
        if (!day.rows.empty())
            out.back().lastOfDay = true;
    }
    return out;
}

void HomeDayModel::reset(std::vector<Entry> next)
{
    // All rows out, then all in: two steps a view follows like any other (a
    // model reset makes a ListView cancel delegates it is still making at
    // indices the new rows may not have).
    if (!m_entries.empty()) {
        beginRemoveRows({}, 0, int(m_entries.size()) - 1);
        m_entries.clear();
        endRemoveRows();
    }
    if (next.empty())
        return;
    beginInsertRows({}, 0, int(next.size()) - 1);
    m_entries = std::move(next);
    endInsertRows();
}

void HomeDayModel::update(size_t i, const Entry& next)
{
    // Always stored: the entry must point into the new days.
    const bool same = m_entries[i] == next;
    m_entries[i] = next;
    if (!same)
        emit dataChanged(index(int(i)), index(int(i)));
}

bool HomeDayModel::patchMiddle(size_t from, size_t to, const std::vector<Entry>& next, size_t nextTo)
{
    QSet<QString> wanted;
    wanted.reserve(qsizetype(nextTo - from));
    for (size_t i = from; i < nextTo; ++i)
        wanted.insert(keyOf(next[i]));
    size_t removals = 0;
    for (size_t j = from; j < to; ++j)
        removals += wanted.contains(keyOf(m_entries[j])) ? 0 : 1;
    const size_t kept = (to - from) - removals;
    if (removals + (nextTo - from - kept) > kMaxSteps)
        return false;
    // Removed entries first, a run at a time from the end.
    for (size_t j = to; j-- > from;) {
        if (wanted.contains(keyOf(m_entries[j])))
            continue;
        size_t first = j;
        while (first > from && !wanted.contains(keyOf(m_entries[first - 1])))
            --first;
        beginRemoveRows({}, int(first), int(j));
        m_entries.erase(m_entries.begin() + qsizetype(first), m_entries.begin() + qsizetype(j) + 1);
        endRemoveRows();
        j = first;
    }
    const size_t keptTo = from + kept;
    QSet<QString> keptKeys;
    keptKeys.reserve(qsizetype(kept));
    for (size_t j = from; j < keptTo; ++j)
        keptKeys.insert(keyOf(m_entries[j]));
    // Then every wanted entry at its place: the stored one already there, a
    // kept one moved up from further down, or a run of new ones inserted.
    int moves = 0;
    size_t end = keptTo; // the end of the middle as it now stands
    for (size_t i = from; i < nextTo; ++i) {
        const Entry& want = next[i];
        if (i < end && m_entries[i].sameKey(want)) {
            update(i, want);
            continue;
        }
        if (keptKeys.contains(keyOf(want))) {
            if (++moves > kMaxMoves)
                return false;
            size_t at = i + 1;
            while (at < end && !m_entries[at].sameKey(want))
                ++at;
            if (at == end)
                return false; // a key twice in the new list
            beginMoveRows({}, int(at), int(at), {}, int(i));
            std::rotate(m_entries.begin() + qsizetype(i), m_entries.begin() + qsizetype(at),
                        m_entries.begin() + qsizetype(at) + 1);
            endMoveRows();
            update(i, want);
            continue;
        }
        size_t runEnd = i + 1;
        while (runEnd < nextTo && !keptKeys.contains(keyOf(next[runEnd])))
            ++runEnd;
        beginInsertRows({}, int(i), int(runEnd - 1));
        m_entries.insert(m_entries.begin() + qsizetype(i), next.begin() + qsizetype(i),
                         next.begin() + qsizetype(runEnd));
        endInsertRows();
        end += runEnd - i;
        i = runEnd - 1;
    }
    return true;
}

void HomeDayModel::setDays(const std::vector<HomeDay>& days)
{
    setSharedDays(std::make_shared<const std::vector<HomeDay>>(days));
}

void HomeDayModel::setSharedDays(std::shared_ptr<const std::vector<HomeDay>> days)
{
    if (!days)
        days = std::make_shared<const std::vector<HomeDay>>();
    // The old days stay alive until every entry points into the new ones.
    const std::shared_ptr<const std::vector<HomeDay>> old = std::exchange(m_days, days);
    std::vector<Entry> next = entriesOf(*days);
    if (next == m_entries) {
        m_entries = std::move(next);
        return;
    }
    if (m_entries.empty() || next.empty()) {
        reset(std::move(next));
        return;
    }
    // The entries alike at both ends stay where they are (updated where they
    // changed); only the middle between them is worked out.
    const size_t shorter = std::min(m_entries.size(), next.size());
    size_t head = 0;
    while (head < shorter && m_entries[head].sameKey(next[head]))
        ++head;
    size_t tail = 0;
    while (tail < shorter - head && m_entries[m_entries.size() - 1 - tail].sameKey(next[next.size() - 1 - tail]))
        ++tail;
    const size_t oldTo = m_entries.size() - tail;
    const size_t nextTo = next.size() - tail;
    if (!patchMiddle(head, oldTo, next, nextTo)) {
        reset(std::move(next));
        return;
    }
    for (size_t i = 0; i < head; ++i)
        update(i, next[i]);
    for (size_t t = 0; t < tail; ++t)
        update(m_entries.size() - 1 - t, next[next.size() - 1 - t]);
}

} // namespace zm
