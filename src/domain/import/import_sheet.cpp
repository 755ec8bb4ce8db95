/*
 * Builds and reads back the table that holds a decoded sheet. Texts go one after another into a
 * shared character buffer, cells keep an offset and size into it, and rows keep the index where
 * their cells end. Appending therefore moves no earlier cell's place, even when the buffer itself
 * is reallocated. Comparisons go by the characters, so two tables with different offsets can still
 * be equal.
 */
#include "domain/import/import_sheet.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zm::imports {

namespace {

// The pointer is not null, so the string is empty but isNull() is false.
QString emptyText() { return QString(reinterpret_cast<const QChar*>(u""), 0); }

} // namespace

bool operator==(const SheetRowView& a, const SheetRowView& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool operator==(const SheetRowView& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != QStringView(b[i]))
            return false;
    return true;
}

QStringList SheetRowView::toList() const
{
    QStringList out;
    out.reserve(m_size);
    for (qsizetype i = 0; i < m_size; ++i)
        out.append(text(i));
    return out;
}

SheetRows::SheetRows(std::initializer_list<QStringList> rows)
{
    for (const QStringList& row : rows)
        appendRow(row);
}

SheetRows::SheetRows(const QList<QStringList>& rows)
{
    for (const QStringList& row : rows)
        appendRow(row);
}

QList<QStringList> SheetRows::toLists() const
{
    QList<QStringList> out;
    out.reserve(size());
    for (qsizetype r = 0; r < size(); ++r)
        out.append((*this)[r].toList());
    return out;
}

bool operator==(const SheetRows& a, const SheetRows& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r)
        if (!(a[r] == b[r]))
            return false;
    return true;
}

void SheetRows::refuseCount() { throw std::length_error("a sheet holds at most 2^32 - 1 cells, rows and characters"); }

void SheetRows::growChars(qsizetype n)
{
    // The extra 1 is the text's closing NUL. Offsets are stored as quint32, so the limit is
    // checked before anything grows.
    if (m_used + n + 1 >= kMaxCount)
        refuseCount();
    // Resized geometrically: a resize moves the characters with realloc (a
    // large block is remapped, not copied) and leaves the new room unwritten.
    // A table shared with a copy gets characters of its own first.
    if (m_used + n + 1 > m_chars.size())
        m_chars.resize(std::max({m_used + n + 1, m_chars.size() * 2, qsizetype(4096)}));
    // Strings handed out by stringOf() hold the same block, so writing in place would touch memory
    // they share. While such a string lives, the next textRoom() call copies the buffer.
    m_chars.detach();
}

SheetText SheetRows::addText(QStringView text)
{
    if (text.isEmpty())
        return SheetText{};
    char16_t* out = textRoom(text.size());
    std::memcpy(out, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return commitText(text.size());
}

QString SheetRows::stringOf(SheetText t) const
{
    if (t.size == 0)
        return emptyText();
    QStringPrivate& chars = const_cast<QString&>(m_chars).data_ptr();
    // The QStringPrivate built below takes over a reference without adding one, so it is counted
    // here; otherwise the block would be freed too early. Even a short string keeps the whole
    // buffer alive.
    chars.d_ptr()->ref();
    return QString(QStringPrivate(chars.d_ptr(), const_cast<char16_t*>(chars.data()) + t.offset, t.size));
}

void SheetRows::appendRow(const QStringList& cells)
{
    appendRow();
    for (const QString& cell : cells)
        appendCell(addText(cell));
}

void SheetRows::appendRows(const SheetRows& other)
{
    if (m_cells.size() + other.m_cells.size() >= kMaxCount || size() + other.size() >= kMaxCount)
        refuseCount();
    const qsizetype shift = m_used;
    if (other.m_used > 0) {
        std::memcpy(textRoom(other.m_used), other.m_chars.constData(), size_t(other.m_used) * sizeof(char16_t));
        commitTexts(other.m_used);
    }
    const qsizetype cellCount = other.m_cells.size();
    SheetText* cells = m_cells.room(cellCount);
    for (qsizetype i = 0; i < cellCount; ++i) {
        const SheetText t = other.m_cells[i];
        // A text at offset 3 in `other` lands at 13 when 10 characters were in use here; an empty
        // text has no place to shift.
        cells[i] = t.size == 0 ? SheetText{} : SheetText{quint32(t.offset + shift), t.size};
    }
    // Taken before the commit: with 4 cells already here, row ends 2 and 5 become 6 and 9.
    const quint32 cellsBefore = quint32(m_cells.size());
    m_cells.commit(cellCount);
    quint32* ends = m_rowEnds.room(other.size());
    for (qsizetype r = 0; r < other.size(); ++r)
        ends[r] = other.m_rowEnds[r] + cellsBefore;
    m_rowEnds.commit(other.size());
}

void SheetRows::reserve(qsizetype rows, qsizetype cells, qsizetype chars)
{
    m_rowEnds.reserve(rows);
    m_cells.reserve(cells);
    // Only the room grows, m_used stays. An estimate past the limit is ignored, not refused.
    if (chars > m_chars.size() && chars < kMaxCount)
        m_chars.resize(chars);
}

void SheetRows::appendEmptyCells(qsizetype n)
{
    if (m_cells.size() + n >= kMaxCount)
        refuseCount();
    // All-zero bytes are offset 0 and size 0, the empty text. A last row must exist, since its end
    // moves along.
    m_cells.appendZeros(n);
    m_rowEnds.last() += quint32(n);
}

} // namespace zm::imports
