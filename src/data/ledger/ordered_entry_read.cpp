#include "data/ledger/ordered_entry_read.h"

#include "data/ledger/ledger_entry_read.h"
#include "domain/ledger/side_data_utf8.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace zm::ledger {

namespace {

// create_date NULL: below every stored value, so last in a descending order.
constexpr qint64 kNoCreated = std::numeric_limits<qint64>::min();

} // namespace

size_t countRecords(db::Connection& c, const RecordFilter& bound)
{
    size_t count = 0;
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM record ") + bound.where, bound.args,
                 [&count](const db::RowCursor& row) { count = static_cast<size_t>(row.integer(0)); });
    return count;
}

void EntrySortKeys::reserve(size_t count)
{
    m_keys.reserve(count);
    m_expected = count;
}

void EntrySortKeys::add(qint64 time, std::optional<qint64> created, QByteArrayView id)
{
    // The ids of one ledger share a length (generated the same way): the
    // first sizes the buffer for all, so it never regrows and wastes nothing.
    if (m_keys.empty() && m_expected > 0)
        m_ids.reserve(m_expected * static_cast<size_t>(id.size()));
    m_keys.push_back(
        Key{time, created.value_or(kNoCreated), static_cast<quint32>(m_ids.size()), static_cast<quint32>(id.size())});
    m_ids.append(id.data(), static_cast<size_t>(id.size()));
}

std::vector<quint32> EntrySortKeys::takeSortedPositions(EntryOrder order)
{
    const bool byCreated = order == EntryOrder::timeThenCreatedThenId;
    // Whether key a comes before key b: newer first, ties by the later
    // creation (when asked), then by the larger id. Ids are unique, so the
    // order is total and needs no stable sort.
    auto before = [&](quint32 x, quint32 y) {
        const Key& a = m_keys[x];
        const Key& b = m_keys[y];
        if (a.time != b.time)
            return a.time > b.time;
        if (byCreated && a.created != b.created)
            return a.created > b.created;
        const int common =
            std::memcmp(m_ids.data() + a.idOffset, m_ids.data() + b.idOffset, std::min(a.idLength, b.idLength));
        if (common != 0)
            return common > 0;
        return a.idLength > b.idLength;
    };
    std::vector<quint32> sorted(m_keys.size());
    std::iota(sorted.begin(), sorted.end(), quint32(0));
    std::sort(sorted.begin(), sorted.end(), before);
    m_keys = {};
    m_ids = {};
    return sorted;
}

namespace {

// The cell as the column layer reads a nullable text column: none for NULL,
// else its text (a number as its text).
std::optional<QString> sideCellText(const db::RowCursor& row, int position, int column)
{
    std::optional<QString> text;
    db::detail::readField(row, position, text, db::RecordsTable::Row::tableInfo(), column);
    return text;
}

bool holdsBytes(const db::RowCursor& row, int position)
{
    const db::RowCursor::Kind kind = row.kind(position);
    return kind == db::RowCursor::Kind::text || kind == db::RowCursor::Kind::blob;
}

} // namespace

std::optional<CurrencySnapshot> snapshotOfExtraInfoCell(const db::RowCursor& row, int position, BadSideData bad)
{
    if (holdsBytes(row, position))
        return currencyOfExtraInfoUtf8(row.utf8(position), bad);
    return currencyOfExtraInfo(sideCellText(row, position, db::RecordsTable::k_extraInfo), bad);
}

RecordRelations relationsOfRelInfoCell(const db::RowCursor& row, int position, BadSideData bad)
{
    if (holdsBytes(row, position))
        return relationsOfRelInfoUtf8(row.utf8(position), bad);
    return relationsOfRelInfo(sideCellText(row, position, db::RecordsTable::k_relInfo), bad);
}

RecordRelations billLinksOfRelInfoCell(const db::RowCursor& row, int position, BadSideData bad)
{
    if (holdsBytes(row, position))
        return billLinksOfRelInfoUtf8(row.utf8(position), bad);
    return relationsOfRelInfo(sideCellText(row, position, db::RecordsTable::k_relInfo), bad);
}

void checkRelInfoCell(const db::RowCursor& row, int position)
{
    if (holdsBytes(row, position))
        checkRelInfoUtf8(row.utf8(position));
    else
        relationsOfRelInfo(sideCellText(row, position, db::RecordsTable::k_relInfo), BadSideData::refuse);
}

} // namespace zm::ledger
