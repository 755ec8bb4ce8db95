// What every reader of a bill file returns: the sheets of a workbook (a CSV
// file is one sheet) as rows of text cells, and for CSV text the encoding
// that read it. The recognisers and the import analysis read only these
// values, never the file's own format.
//
// The readers (import_intake.h for CSV text, data/import/ for ZIP, XLSX and
// XLS) are pure synchronous functions over bytes held in memory: every
// refusal a user sees is a validation Failure with a fixed Chinese message;
// they allocate by what they have read, never by a size a file declares.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace zm::imports {

namespace importcodes {
Q_NAMESPACE
// The text encoding a CSV file was read with.
enum class CsvTextEncoding : int {
    utf8 = 0, // UTF-8 without a byte-order mark
    utf8Bom, // UTF-8 after the mark EF BB BF
    gbk,
    utf16le, // with or without the mark FF FE
};
Q_ENUM_NS(CsvTextEncoding)
// The accepted date forms, in the order an unlocked parser tries them. Y is
// four digits, M, D, h, m and s one or two; date and time are apart by one
// or more white-space characters; the whole cell must match.
enum class ImportDatePattern : int {
    dashDateTimeSec = 0, // Y-M-D h:m:s
    dashDateTimeMin, // Y-M-D h:m
    dashDate, // Y-M-D
    slashDateTimeSec, // Y/M/D h:m:s
    slashDateTimeMin, // Y/M/D h:m
    slashDate, // Y/M/D
    dotDateTimeSec, // Y.M.D h:m:s
    dotDateTimeMin, // Y.M.D h:m
    dotDate, // Y.M.D
    usDashDate, // M-D-Y
};
Q_ENUM_NS(ImportDatePattern)
} // namespace importcodes
using importcodes::CsvTextEncoding;
using importcodes::ImportDatePattern;

// One row of cells as a list of its own; rows of one sheet may differ in
// length. Tables are made of these by hand (tests, fixed tables); a reader
// writes its rows into a SheetRows directly.
using SheetRow = QStringList;

// Where one cell's text lies in its table's characters.
struct SheetText {
    quint32 offset = 0;
    quint32 size = 0;
};

} // namespace zm::imports

Q_DECLARE_TYPEINFO(zm::imports::SheetText, Q_PRIMITIVE_TYPE);

namespace zm::imports {

// A growing array of plain values in one block of memory grown with
// realloc (a large block is remapped, not copied, and room never written is
// never resident); copies are deep. Fails with std::bad_alloc.
template <typename T>
class PlainArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PlainArray() = default;
    PlainArray(const PlainArray& o) { append(o.m_data, o.m_size); }
    PlainArray(PlainArray&& o) noexcept
        : m_data(std::exchange(o.m_data, nullptr)), m_size(std::exchange(o.m_size, 0)),
          m_capacity(std::exchange(o.m_capacity, 0))
    {}
    PlainArray& operator=(PlainArray o) noexcept
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_capacity, o.m_capacity);
        return *this;
    }
    ~PlainArray() { std::free(m_data); }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const T* data() const { return m_data; }
    const T& operator[](qsizetype i) const { return m_data[i]; }
    T& last() { return m_data[m_size - 1]; }
    const T& last() const { return m_data[m_size - 1]; }
    void push_back(T value)
    {
        if (m_size == m_capacity)
            grow(m_size + 1);
        m_data[m_size++] = value;
    }
    void append(const T* values, qsizetype n)
    {
        if (n == 0)
            return;
        if (m_size + n > m_capacity)
            grow(m_size + n);
        std::memcpy(m_data + m_size, values, size_t(n) * sizeof(T));
        m_size += n;
    }
    // Appends n value-initialised elements.
    void appendZeros(qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(m_size + n);
        std::memset(static_cast<void*>(m_data + m_size), 0, size_t(n) * sizeof(T));
        m_size += n;
    }
    void reserve(qsizetype n)
    {
        if (n > m_capacity)
            grow(n);
    }
    // Room for `n` more elements past the last, written by the caller and
    // added by commit(); valid until the next change of the array.
    T* room(qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(m_size + n);
        return m_data + m_size;
    }
    // Adds the first `n` elements written into room() (n no more than it gave).
    void commit(qsizetype n) { m_size += n; }
    void clear() { m_size = 0; }

private:
    void grow(qsizetype wanted)
    {
        const qsizetype capacity = std::max({wanted, m_capacity * 2, qsizetype(16)});
        void* moved = std::realloc(m_data, size_t(capacity) * sizeof(T));
        if (!moved)
            throw std::bad_alloc();
        m_data = static_cast<T*>(moved);
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

class SheetRows;

// One row of a SheetRows: a view of its cells, valid while the table lives
// and is not changed.
class SheetRowView {
public:
    SheetRowView() = default;
    SheetRowView(const SheetRows* table, const SheetText* cells, qsizetype size)
        : m_table(table), m_cells(cells), m_size(size)
    {}

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The characters of cell `i`, 0 <= i < size().
    QStringView operator[](qsizetype i) const;
    QStringView at(qsizetype i) const { return (*this)[i]; }
    // Cell `i` as a string that shares the table's characters (no copy;
    // they stay alive while the string does); an empty, not null, string
    // for an empty cell or one past the row's end.
    QString text(qsizetype i) const;
    // The row as a list of its own.
    QStringList toList() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QStringView;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QStringView;
        const_iterator(const SheetRowView* row, qsizetype i) : m_row(row), m_i(i) {}
        QStringView operator*() const { return (*m_row)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const SheetRowView* m_row;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    friend bool operator==(const SheetRowView& a, const SheetRowView& b);
    friend bool operator==(const SheetRowView& a, const QStringList& b);

private:
    const SheetRows* m_table = nullptr;
    const SheetText* m_cells = nullptr;
    qsizetype m_size = 0;
};

// The rows of one sheet in one block of memory: every cell is the place of
// its text in one buffer of characters that all cells share (equal texts
// may share one place), and a row is a run of cells. A cell costs 8 bytes
// beside its text and a row 4, where a list of strings per row cost 24
// bytes a cell and an allocation a row. Texts end with a NUL each, so a
// cell's string (SheetRowView::text) reads as any terminated QString.
//
// Readers append rows one after another: appendRow() starts an empty last
// row, appendCell() adds a cell to it. A table holds at most 2^32 - 1
// characters and cells: the readers' limits (64 MiB files, 128 MiB
// inflated parts, the cell budget) keep them far below; more fails with
// std::length_error.
class SheetRows {
public:
    SheetRows() = default;
    SheetRows(std::initializer_list<QStringList> rows);
    // A table of these rows (a made table: tests, fixed tables).
    SheetRows(const QList<QStringList>& rows); // NOLINT(google-explicit-constructor)

    qsizetype size() const { return m_rowEnds.size(); }
    bool isEmpty() const { return m_rowEnds.isEmpty(); }
    SheetRowView operator[](qsizetype row) const
    {
        const quint32 start = rowStart(row);
        return SheetRowView(this, m_cells.data() + start, qsizetype(m_rowEnds[row] - start));
    }
    SheetRowView at(qsizetype row) const { return (*this)[row]; }
    SheetRowView last() const { return (*this)[size() - 1]; }
    // The cells of all rows together.
    qsizetype cellCount() const { return m_cells.size(); }
    QList<QStringList> toLists() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SheetRowView;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = SheetRowView;
        const_iterator(const SheetRows* rows, qsizetype i) : m_rows(rows), m_i(i) {}
        SheetRowView operator*() const { return (*m_rows)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const SheetRows* m_rows;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const SheetRows& a, const SheetRows& b);

    // Building. A text stored once more; the empty text for an empty one.
    SheetText addText(QStringView text);
    // Room for at most `n` characters of the next text, written by the
    // caller and ended by commitText(); valid until the next call.
    char16_t* textRoom(qsizetype n)
    {
        if (m_used + n + 1 > m_chars.size() || m_chars.data_ptr().needsDetach())
            growChars(n);
        return m_chars.data_ptr().data() + m_used;
    }
    // The text of the first `length` characters written into textRoom(n).
    SheetText commitText(qsizetype length)
    {
        if (length == 0)
            return SheetText{};
        const qsizetype offset = m_used;
        m_chars.data_ptr().data()[offset + length] = u'\0';
        m_used += length + 1;
        return SheetText{quint32(offset), quint32(length)};
    }
    // Several texts written one after another into textRoom(n), each
    // followed by a NUL the caller writes: the place of the one of `length`
    // characters that starts `at` characters into the room (the empty text
    // for none). commitTexts() then keeps the first `written` characters of
    // the room, NULs included.
    SheetText textInRoom(qsizetype at, qsizetype length) const
    {
        return length == 0 ? SheetText{} : SheetText{quint32(m_used + at), quint32(length)};
    }
    void commitTexts(qsizetype written) { m_used += written; }
    QStringView textOf(SheetText t) const { return QStringView(m_chars.constData() + t.offset, qsizetype(t.size)); }
    // A stored text as a string sharing the table's characters.
    QString stringOf(SheetText t) const;
    // Cell `column` of row `row`; the empty text past the row's end.
    SheetText cellAt(qsizetype row, qsizetype column) const
    {
        const quint32 start = rowStart(row);
        return qsizetype(m_rowEnds[row] - start) > column ? m_cells[start + column] : SheetText{};
    }
    // Starts an empty last row.
    void appendRow()
    {
        if (m_rowEnds.size() >= kMaxCount)
            refuseCount();
        m_rowEnds.push_back(quint32(m_cells.size()));
    }
    // Appends a row of these texts.
    void appendRow(const QStringList& cells);
    // Appends a row of `n` stored texts.
    void appendRow(const SheetText* cells, qsizetype n)
    {
        appendRow();
        if (m_cells.size() + n >= kMaxCount)
            refuseCount();
        m_cells.append(cells, n);
        m_rowEnds.last() += quint32(n);
    }
    // Appends a cell to the last row (there is one).
    void appendCell(SheetText t)
    {
        if (m_cells.size() >= kMaxCount)
            refuseCount();
        m_cells.push_back(t);
        ++m_rowEnds.last();
    }
    // Appends `n` empty cells to the last row.
    void appendEmptyCells(qsizetype n);
    // Room for at most `n` more cells of the last row (there is one),
    // written by the caller and ended by commitCells(); valid until the
    // next change of the cells.
    SheetText* cellRoom(qsizetype n)
    {
        if (m_cells.size() + n >= kMaxCount)
            refuseCount();
        return m_cells.room(n);
    }
    // Adds the first `n` cells written into cellRoom() to the last row.
    void commitCells(qsizetype n)
    {
        m_cells.commit(n);
        m_rowEnds.last() += quint32(n);
    }
    // Appends the rows of `other` after the last, with copies of their
    // texts; fails with std::length_error past the table's limits.
    void appendRows(const SheetRows& other);
    qsizetype lastRowSize() const { return isEmpty() ? 0 : qsizetype(m_rowEnds.last() - rowStart(size() - 1)); }
    void reserveRows(qsizetype rows) { m_rowEnds.reserve(rows); }
    // Room for this many rows, cells and characters of texts (a reader's
    // estimate: the table grows past it as needed).
    void reserve(qsizetype rows, qsizetype cells, qsizetype chars);
    // Drops every row and cell and keeps the texts, for rows made again
    // from texts already stored.
    void clearRows()
    {
        m_cells.clear();
        m_rowEnds.clear();
    }

private:
    quint32 rowStart(qsizetype row) const { return row == 0 ? 0 : m_rowEnds[row - 1]; }
    static constexpr qsizetype kMaxCount = qsizetype(0xFFFFFFFFu);
    [[noreturn]] static void refuseCount();
    // Makes room for n more characters and a NUL after the used ones.
    void growChars(qsizetype n);

    // Every text followed by a NUL, in the first m_used characters; the
    // rest is room (never written, so never resident).
    QString m_chars;
    qsizetype m_used = 0;
    PlainArray<SheetText> m_cells;
    PlainArray<quint32> m_rowEnds; // the end of each row's cells in m_cells
};

inline QStringView SheetRowView::operator[](qsizetype i) const { return m_table->textOf(m_cells[i]); }

inline QString SheetRowView::text(qsizetype i) const
{
    return m_table->stringOf(i < m_size ? m_cells[i] : SheetText{});
}

// One sheet of a decoded file.
struct TableSheet {
    int index = 1; // 1-based position in the workbook's sheet list (CSV: 1)
    QString name; // "Sheet1" for CSV
    SheetRows rows; // in file order
    bool operator==(const TableSheet&) const = default;
};

// A decoded bill file: the sheets in workbook order (one for CSV) and, for
// CSV only, the encoding of its text.
struct DecodedSpreadsheet {
    QList<TableSheet> sheets;
    std::optional<CsvTextEncoding> encoding;
};

// Decoded CSV text: without a byte-order mark of any kind.
struct DecodedCsvText {
    QString text;
    CsvTextEncoding encoding = CsvTextEncoding::utf8;
};

} // namespace zm::imports
