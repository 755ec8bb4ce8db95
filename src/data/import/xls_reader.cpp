#include "data/import/xls_reader.h"

#include "core/failure.h"
#include "data/import/xlsx_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>

namespace zm::imports {

namespace {

static_assert(std::endian::native == std::endian::little, "fields and digit pairs are read and stored low byte first");

const QString kXlsSizeMessage = QStringLiteral(".xls 工作簿体积超出安全上限");
constexpr qint64 kMaxWorkbookStreamBytes = 134217728;
constexpr quint32 kFirstNonSector = 0xFFFFFFFC;

// Little-endian fields read with one load each (the host is little-endian,
// as the digit pairs below also assume).
inline quint16 u16(const char* p)
{
    quint16 v;
    std::memcpy(&v, p, 2);
    return v;
}
inline quint32 u32(const char* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline double f64(const char* p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

inline bool isSector(quint32 n) { return n < kFirstNonSector; }

// The compound file's sectors and FAT, every chain walk bounded by them.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& bytes) : m_bytes(bytes) {}

    void readHeader()
    {
        const char* h = m_bytes.constData();
        const int sectorShift = u16(h + 30);
        const int miniShift = u16(h + 32);
        if (sectorShift < 7 || sectorShift > 16 || miniShift < 4 || miniShift > sectorShift)
            throwValidation(QStringLiteral(".xls 扇区参数无效"));
        m_sectorSize = qint64(1) << sectorShift;
        m_miniSectorSize = qint64(1) << miniShift;
        m_sectorsInBuffer = m_bytes.size() / m_sectorSize;
        m_firstDirectory = u32(h + 48);
        m_miniCutoff = u32(h + 56);
        m_firstMiniFat = u32(h + 60);
        m_miniFatSectors = u32(h + 64);
        readFat(u32(h + 44), u32(h + 68), u32(h + 72));
    }

    // Offset of sector n.
    qint64 sectorOffset(quint32 n) const { return (qint64(n) + 1) * m_sectorSize; }
    bool sectorInBuffer(quint32 n) const { return sectorOffset(n) + m_sectorSize <= m_bytes.size(); }

    // The bytes of the chain from `start`, at most `limit` when given; a
    // chain never visits more sectors than the buffer holds.
    QByteArray readSectorChain(quint32 start, std::optional<qint64> limit = std::nullopt) const
    {
        QByteArray out;
        const qint64 steps = std::min<qint64>(qint64(m_fat.size()) + 1, m_sectorsInBuffer + 1);
        quint32 sector = start;
        for (qint64 n = 0; n < steps && isSector(sector) && sector < m_fat.size(); ++n) {
            if (!sectorInBuffer(sector))
                break;
            out.append(m_bytes.constData() + sectorOffset(sector), qsizetype(m_sectorSize));
            if (limit && out.size() >= *limit)
                break;
            sector = m_fat[sector];
        }
        if (limit && out.size() > *limit)
            out.truncate(qsizetype(*limit));
        return out;
    }

    // The first `size` bytes of the chain from `start` as a view of the
    // file, when the chain's sectors follow each other there; else none.
    std::optional<QByteArray> contiguousChain(quint32 start, qint64 size) const
    {
        qint64 covered = 0;
        quint32 sector = start;
        for (;;) {
            if (!isSector(sector) || sector >= m_fat.size() || !sectorInBuffer(sector)
                || (covered > 0 && sectorOffset(sector) != sectorOffset(start) + covered))
                return std::nullopt;
            covered += m_sectorSize;
            if (covered >= size)
                return QByteArray::fromRawData(m_bytes.constData() + sectorOffset(start), qsizetype(size));
            sector = m_fat[sector];
        }
    }

    // The workbook stream's bytes; with `view`, a stream whose sectors lie
    // one after another in the file is returned as a view of `bytes` (valid
    // while they are), not a copy.
    QByteArray workbookStream(bool view) const;

private:
    void readFat(quint32 fatSectors, quint32 firstDifat, quint32 difatSectors);

    const QByteArray& m_bytes;
    qint64 m_sectorSize = 512;
    qint64 m_miniSectorSize = 64;
    qint64 m_sectorsInBuffer = 0;
    quint32 m_firstDirectory = 0;
    quint32 m_miniCutoff = 4096;
    quint32 m_firstMiniFat = 0;
    quint32 m_miniFatSectors = 0;
    std::vector<quint32> m_fat;
};

void CompoundFile::readFat(quint32 fatSectors, quint32 firstDifat, quint32 difatSectors)
{
    // A FAT longer than the sectors in the buffer names nothing more.
    const qint64 wanted = std::min<qint64>(fatSectors, m_sectorsInBuffer);
    std::vector<quint32> list;
    const char* h = m_bytes.constData();
    for (int i = 0; i < 109 && qint64(list.size()) < wanted; ++i) {
        const quint32 n = u32(h + 76 + 4 * i);
        if (isSector(n))
            list.push_back(n);
    }
    quint32 difat = firstDifat;
    const qint64 perDifat = m_sectorSize / 4 - 1;
    const qint64 difatSteps = std::min<qint64>(difatSectors, m_sectorsInBuffer);
    for (qint64 d = 0; d < difatSteps && isSector(difat) && qint64(list.size()) < wanted; ++d) {
        if (!sectorInBuffer(difat))
            break;
        const char* s = h + sectorOffset(difat);
        for (qint64 i = 0; i < perDifat && qint64(list.size()) < wanted; ++i) {
            const quint32 n = u32(s + 4 * i);
            if (isSector(n))
                list.push_back(n);
        }
        difat = u32(s + 4 * perDifat);
    }
    m_fat.reserve(list.size() * size_t(m_sectorSize / 4));
    for (quint32 sector : list) {
        if (!sectorInBuffer(sector))
            continue;
        const char* s = h + sectorOffset(sector);
        for (qint64 i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(u32(s + 4 * i));
    }
}

QByteArray CompoundFile::workbookStream(bool view) const
{
    const QByteArray directory = readSectorChain(m_firstDirectory);
    if (directory.size() < 128)
        throwValidation(QStringLiteral(".xls 目录流为空"));
    std::optional<std::pair<quint32, quint32>> root;
    std::optional<std::pair<quint32, quint32>> workbook;
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        const char* e = directory.constData() + at;
        const int type = quint8(e[66]);
        const int nameLength = u16(e + 64);
        if (type == 0 || nameLength < 2 || nameLength > 64)
            continue;
        QString name;
        for (int i = 0; i < nameLength / 2 - 1; ++i)
            name.append(QChar(u16(e + 2 * i)));
        name = name.trimmed().toLower();
        const std::pair<quint32, quint32> extent{u32(e + 116), u32(e + 120)};
        if (type == 5)
            root = extent;
        else if (type == 2 && (name == QLatin1String("workbook") || name == QLatin1String("book")))
            workbook = extent;
    }
    if (!workbook || workbook->second == 0)
        throwValidation(QStringLiteral(".xls 中未找到 Workbook 工作簿流"));
    const qint64 size = workbook->second;
    if (size > kMaxWorkbookStreamBytes)
        throwValidation(kXlsSizeMessage);
    if (size >= m_miniCutoff) {
        if (view)
            if (auto bytes = contiguousChain(workbook->first, size))
                return *bytes;
        return readSectorChain(workbook->first, size);
    }
    if (!root)
        throwValidation(QStringLiteral(".xls 缺少 Root Entry 迷你流"));
    const QByteArray mini = readSectorChain(root->first, qint64(root->second));
    const QByteArray miniFatBytes = m_miniFatSectors == 0 ? QByteArray() : readSectorChain(m_firstMiniFat);
    const qint64 miniFatEntries = miniFatBytes.size() / 4;
    QByteArray out;
    quint32 sector = workbook->first;
    for (qint64 n = 0; n < miniFatEntries + 2 && isSector(sector) && out.size() < size; ++n) {
        const qint64 offset = qint64(sector) * m_miniSectorSize;
        if (offset < 0 || offset >= mini.size())
            break;
        out.append(mini.constData() + offset, qsizetype(std::min<qint64>(m_miniSectorSize, mini.size() - offset)));
        if (qint64(sector) >= miniFatEntries)
            break;
        sector = u32(miniFatBytes.constData() + 4 * qint64(sector));
    }
    if (out.size() > size)
        out.truncate(qsizetype(size));
    return out;
}

// A unicode string of a record: nothing when its header does not fit before
// `end`; else up to its character count, stopping at `end`.
QString readUnicodeStringSimple(const QByteArray& stream, qint64 position, qint64 end)
{
    end = std::min<qint64>(end, stream.size());
    if (position < 0 || position + 3 > end)
        return QString();
    const char* d = stream.constData();
    const int count = u16(d + position);
    const quint8 flags = quint8(d[position + 2]);
    qint64 p = position + 3;
    if (flags & 0x08)
        p += 2;
    if (flags & 0x04)
        p += 4;
    if (p > end)
        return QString();
    const bool wide = flags & 0x01;
    QString out;
    out.reserve(std::min<qint64>(count, end - p));
    for (int i = 0; i < count; ++i) {
        if (wide) {
            if (p + 2 > end)
                break;
            out.append(QChar(u16(d + p)));
            p += 2;
        } else {
            if (p + 1 > end)
                break;
            out.append(QChar(quint8(d[p])));
            p += 1;
        }
    }
    return out;
}

QString readShortString(const QByteArray& stream, qint64 position, int count)
{
    if (position >= stream.size() || count < 1)
        return QString();
    const char* d = stream.constData();
    const bool wide = quint8(d[position]) & 0x01;
    qint64 p = position + 1;
    QString out;
    for (int i = 0; i < count; ++i) {
        if (p + (wide ? 2 : 1) > stream.size())
            break;
        out.append(QChar(wide ? u16(d + p) : quint8(d[p])));
        p += wide ? 2 : 1;
    }
    return out;
}

// The XF indices whose number format shows a date, as a table.
class DateStyleTable {
public:
    explicit DateStyleTable(const QSet<int>& styles)
    {
        for (int style : styles)
            if (style >= 0 && style < kStyles)
                m_dates[size_t(style) / 64] |= quint64(1) << (style % 64);
    }
    bool contains(int style) const
    {
        return unsigned(style) < unsigned(kStyles) && (m_dates[size_t(style) / 64] >> (style % 64)) & 1;
    }

private:
    // A cell names its style by a 16-bit index.
    static constexpr int kStyles = 65536;
    std::array<quint64, kStyles / 64> m_dates{};
};

// Room for the longest number text: a date or the shortest double.
constexpr int kNumberTextRoom = 64;

// Writes excelDoubleText(value) of a finite value to `out`; its length.
int writeExcelDouble(double value, char* out)
{
    const double magnitude = std::fabs(value);
    if (value == 0 || (magnitude >= 1e-6 && magnitude < 1e21))
        return int(std::to_chars(out, out + kNumberTextRoom, value, std::chars_format::fixed).ptr - out);
    int length = int(std::to_chars(out, out + kNumberTextRoom, value, std::chars_format::scientific).ptr - out);
    // "1.5e-07" → "1.5e-7"; "1e+21" stays.
    const int e = int(std::find(out, out + length, 'e') - out);
    const int digits = e + 2;
    while (digits + 1 < length && out[digits] == '0') {
        std::memmove(out + digits, out + digits + 1, size_t(length - digits - 1));
        --length;
    }
    return length;
}

// The two UTF-16 digits of 0 to 99 as one 32-bit value each, in the order
// they are stored: a pair is written with one 32-bit store and two pairs
// with one 64-bit store.
constexpr std::array<quint32, 100> kDigitPairs = [] {
    std::array<quint32, 100> pairs{};
    for (quint32 i = 0; i < 100; ++i)
        pairs[i] = quint32(u'0' + i / 10) | (quint32(u'0' + i % 10) << 16);
    return pairs;
}();

Q_ALWAYS_INLINE void writeTwoDigits(char16_t* at, quint32 v) { std::memcpy(at, &kDigitPairs[v], 4); }

// Writes the four digits of v < 10,000, leading zeros included.
Q_ALWAYS_INLINE void writeFourDigits(char16_t* at, quint32 v)
{
    const quint32 high = v / 100;
    const quint64 both = quint64(kDigitPairs[high]) | (quint64(kDigitPairs[v - high * 100]) << 32);
    std::memcpy(at, &both, 8);
}

// Writes the digits of v < 10,000 without leading zeros (one for 0); the
// end of the digits.
Q_ALWAYS_INLINE char16_t* writeUpToFourDigits(quint32 v, char16_t* p)
{
    if (v < 100) {
        if (v < 10) {
            *p = char16_t(u'0' + v);
            return p + 1;
        }
        writeTwoDigits(p, v);
        return p + 2;
    }
    if (v < 1000) {
        const quint32 high = v / 100;
        *p = char16_t(u'0' + high);
        writeTwoDigits(p + 1, v - high * 100);
        return p + 3;
    }
    writeFourDigits(p, v);
    return p + 4;
}

// Writes the decimal digits of v to `p` front to back, the number's length
// picked by comparisons and its digits written four and two at a time (the
// library's conversion is a call that costs more than these few
// multiplications by constants); the end of the digits.
Q_ALWAYS_INLINE char16_t* writeDecimal(quint32 v, char16_t* p)
{
    if (v < 10000)
        return writeUpToFourDigits(v, p);
    if (v < 100000000) {
        const quint32 high = v / 10000;
        p = writeUpToFourDigits(high, p);
        writeFourDigits(p, v - high * 10000);
        return p + 4;
    }
    const quint32 high = v / 100000000;
    const quint32 low = v - high * 100000000;
    p = writeUpToFourDigits(high, p);
    const quint32 middle = low / 10000;
    writeFourDigits(p, middle);
    writeFourDigits(p + 4, low - middle * 10000);
    return p + 8;
}

Q_ALWAYS_INLINE char16_t* writeDecimal(quint64 v, char16_t* p)
{
    if (v <= std::numeric_limits<quint32>::max())
        return writeDecimal(quint32(v), p);
    // Above 32 bits: the digits past the last eight first, then those eight.
    const quint64 high = v / 100000000;
    const quint32 low = quint32(v - high * 100000000);
    p = writeDecimal(high, p);
    const quint32 middle = low / 10000;
    writeFourDigits(p, middle);
    writeFourDigits(p + 4, low - middle * 10000);
    return p + 8;
}

// Writes the decimal text of a 32-bit whole number to `out`; its length.
Q_ALWAYS_INLINE qsizetype writeWhole32(qint32 value, char16_t* out)
{
    char16_t* p = out;
    if (value < 0)
        *p++ = u'-';
    const quint32 magnitude = value < 0 ? 0 - quint32(value) : quint32(value);
    return writeDecimal(magnitude, p) - out;
}

// Writes the fraction of `rest` hundredths (1 to 99) after the point:
// ".5" for 50, ".07" for 7; the end of the text.
Q_ALWAYS_INLINE char16_t* writeHundredthsFraction(quint32 rest, char16_t* p)
{
    *p = u'.';
    writeTwoDigits(p + 1, rest);
    return p + (rest % 10 != 0 ? 3 : 2);
}

// Writes the text of hundredths to `out`: "-12.5" for -1250, "3.07" for
// 307, "4" for 400; its length. |hundredths| below 10^17.
Q_ALWAYS_INLINE qsizetype writeHundredths(qint64 hundredths, char16_t* out)
{
    const quint64 magnitude = quint64(hundredths < 0 ? -hundredths : hundredths);
    char16_t* p = out;
    if (hundredths < 0)
        *p++ = u'-';
    const quint64 whole = magnitude / 100;
    const quint32 rest = quint32(magnitude - whole * 100);
    p = writeDecimal(whole, p);
    if (rest != 0)
        p = writeHundredthsFraction(rest, p);
    return p - out;
}

// writeHundredths of a 32-bit count, in 32-bit arithmetic.
Q_ALWAYS_INLINE qsizetype writeHundredths32(qint32 hundredths, char16_t* out)
{
    char16_t* p = out;
    if (hundredths < 0)
        *p++ = u'-';
    const quint32 magnitude = hundredths < 0 ? 0 - quint32(hundredths) : quint32(hundredths);
    const quint32 whole = magnitude / 100;
    const quint32 rest = magnitude - whole * 100;
    p = writeDecimal(whole, p);
    if (rest != 0)
        p = writeHundredthsFraction(rest, p);
    return p - out;
}

// Writes the number text of a cell to `out` (kNumberTextRoom characters):
// a date in a date style, else the double; its length, 0 for none.
qsizetype writeNumberText(double value, int cellFormat, const DateStyleTable& dateStyles, bool date1904, char16_t* out)
{
    if (!std::isfinite(value))
        return 0;
    if (dateStyles.contains(cellFormat)) {
        const qsizetype length = writeExcelSerialDate(date1904, value, out);
        if (length >= 0)
            return length;
    }
    // A whole number of hundredths (most amounts) is the double nearest to
    // that decimal, which with at most 15 digits is its own shortest
    // round-trip text: written without the general conversion.
    if (value != 0 && std::fabs(value) < 1e13) {
        const double hundredths = std::round(value * 100);
        if (hundredths / 100 == value)
            return writeHundredths(qint64(hundredths), out);
    }
    char ascii[kNumberTextRoom];
    const int length = writeExcelDouble(value, ascii);
    for (int i = 0; i < length; ++i)
        out[i] = char16_t(ascii[i]);
    return normalizedExcelNumericLength(QStringView(out, length));
}

// Writes the text of an RK number to `out` (kNumberTextRoom characters):
// integers with the divide-by-100 bit exactly, other values as doubles,
// date styles as date text; its length.
qsizetype writeRkText(quint32 rk, int cellFormat, const DateStyleTable& dateStyles, bool date1904, char16_t* out)
{
    const bool divide = rk & 0x01;
    const bool integer = rk & 0x02;
    const qint32 whole = qint32(rk) >> 2;
    if (integer && !dateStyles.contains(cellFormat))
        return divide ? writeHundredths32(whole, out) : writeWhole32(whole, out);
    double value;
    if (integer) {
        value = double(whole);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
    }
    if (divide)
        value /= 100;
    return writeNumberText(value, cellFormat, dateStyles, date1904, out);
}

struct Biff8Globals {
    bool date1904 = false;
    std::vector<std::pair<QString, qint64>> sheets; // name, BOF position
    std::vector<int> cellFormats;
    QHash<int, QString> formats;
    QStringList sharedStrings;
};

// The cells of one sheet, put as they are read: while rows come in reading
// order (as every writer stores them) the row being read is the table's
// last, its cells written in the table's room for a whole row and added
// once the next row starts; a cell of an earlier row makes the cells sparse
// until the rows are made.
// The padded rows' cells are taken from the budget as rows are finished.
// Every text lies in the table's characters from the start.
class SheetCells {
public:
    explicit SheetCells(WorkbookCellBudget& budget) : m_budget(budget) {}

    SheetRows& table() { return m_table; }

    // Puts a cell's text (already trimmed and in the table); a later value
    // of a cell wins.
    Q_ALWAYS_INLINE void put(int row, int column, SheetText text)
    {
        // The common case inline: a cell of the row being read (never while
        // sparse: m_row is -1 then).
        if (Q_LIKELY(row == m_row && unsigned(column) < unsigned(kMaxXlsColumns))) {
            putInCurrent(column, text);
            return;
        }
        // And the first cell of a later row.
        if (Q_LIKELY(row > m_row && !m_sparse && row < kMaxXlsRows && unsigned(column) < unsigned(kMaxXlsColumns))) {
            startRow(row);
            putInCurrent(column, text);
            return;
        }
        putElsewhere(row, column, text);
    }

    // Puts a cell that starts a row, comes out of order or lies outside the
    // sheet's bounds (dropped).
    Q_NEVER_INLINE void putElsewhere(int row, int column, SheetText text)
    {
        if (row < 0 || column < 0 || row >= kMaxXlsRows || column >= kMaxXlsColumns)
            return;
        if (!m_sparse) {
            if (row > m_row) {
                startRow(row);
                putInCurrent(column, text);
                return;
            }
            becomeSparse();
        }
        m_cells.push_back({row, column, text});
    }

    // Puts a text of its own.
    void put(int row, int column, QStringView text) { put(row, column, m_table.addText(text)); }

    // Puts a number's text, written by `write` into room for
    // kNumberTextRoom characters.
    template <typename Write>
    void putNumber(int row, int column, Write&& write)
    {
        char16_t* out = m_table.textRoom(kNumberTextRoom);
        put(row, column, m_table.commitText(write(out)));
    }

    // Puts an RK number's text (writeRkText), a whole number or hundredths
    // without a date style written inline.
    Q_ALWAYS_INLINE void putRk(int row, int column, quint32 rk, int cellFormat, const DateStyleTable& dateStyles,
                               bool date1904)
    {
        char16_t* out = m_table.textRoom(kNumberTextRoom);
        qsizetype length;
        if (Q_LIKELY((rk & 0x02) && !dateStyles.contains(cellFormat))) {
            const qint32 whole = qint32(rk) >> 2;
            length = (rk & 0x01) ? writeHundredths32(whole, out) : writeWhole32(whole, out);
        } else {
            length = writeRkText(rk, cellFormat, dateStyles, date1904, out);
        }
        put(row, column, m_table.commitText(length));
    }

    // Puts the RK numbers of `count` cells from column `first` on, 6 bytes
    // each at `entries` (a style index, then the RK value). A run that
    // continues the row being read or starts a later one within the sheet's
    // columns (every writer's) is written straight into the row, its texts
    // into one room of the table; any other goes cell by cell.
    void putRkRun(int row, int first, const char* entries, int count, const DateStyleTable& dateStyles, bool date1904)
    {
        const bool continues = row == m_row && first >= m_width;
        const bool starts = row > m_row && !m_sparse && row < kMaxXlsRows;
        if (!(continues || starts) || first + count > kMaxXlsColumns) {
            for (int i = 0; i < count; ++i, entries += 6)
                putRk(row, first + i, u32(entries + 2), u16(entries), dateStyles, date1904);
            return;
        }
        if (!continues)
            startRow(row);
        std::fill(m_current + m_width, m_current + first, SheetText{});
        char16_t* const room = m_table.textRoom(qsizetype(count) * (kNumberTextRoom + 1));
        char16_t* p = room;
        SheetText* cell = m_current + first;
        for (int i = 0; i < count; ++i, entries += 6) {
            const quint32 rk = u32(entries + 2);
            const int cellFormat = u16(entries);
            qsizetype length;
            if (Q_LIKELY((rk & 0x02) && !dateStyles.contains(cellFormat))) {
                const qint32 whole = qint32(rk) >> 2;
                length = (rk & 0x01) ? writeHundredths32(whole, p) : writeWhole32(whole, p);
            } else {
                length = writeRkText(rk, cellFormat, dateStyles, date1904, p);
            }
            *cell++ = m_table.textInRoom(p - room, length);
            if (length > 0) {
                p[length] = u'\0';
                p += length + 1;
            }
        }
        m_table.commitTexts(p - room);
        m_width = first + count;
    }

    // "1" or "0", stored once.
    SheetText flag(bool on)
    {
        SheetText& known = on ? m_one : m_zero;
        if (known.size == 0)
            known = m_table.addText(on ? u"1" : u"0");
        return known;
    }

    // The rows from sheet row 0 to the last with a cell, padded to their
    // last cell; a later value of a cell wins.
    SheetRows rows()
    {
        if (!m_sparse) {
            finishCurrent();
            return std::move(m_table);
        }
        m_table.clearRows();
        if (m_cells.empty())
            return std::move(m_table);
        const auto before = [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        std::stable_sort(m_cells.begin(), m_cells.end(), before);
        const int lastRow = m_cells.back().row;
        qint64 cells = 0;
        for (size_t i = 0; i < m_cells.size(); ++i)
            if (i + 1 == m_cells.size() || m_cells[i + 1].row != m_cells[i].row)
                cells += m_cells[i].column + 1;
        m_budget.take(cells - m_taken);
        m_table.reserveRows(lastRow + 1);
        size_t i = 0;
        std::vector<SheetText> row;
        for (int r = 0; r <= lastRow; ++r) {
            m_table.appendRow();
            size_t j = i;
            while (j < m_cells.size() && m_cells[j].row == r)
                ++j;
            if (j > i) {
                row.assign(size_t(m_cells[j - 1].column + 1), SheetText{});
                for (size_t k = i; k < j; ++k)
                    row[size_t(m_cells[k].column)] = m_cells[k].text; // a later value of a cell wins
                for (const SheetText& t : row)
                    m_table.appendCell(t);
            }
            i = j;
        }
        return std::move(m_table);
    }

private:
    struct Cell {
        int row;
        int column;
        SheetText text;
    };

    // Finishes the row being read and starts sheet row `row` (a later one)
    // after the empty rows between them.
    Q_ALWAYS_INLINE void startRow(int row)
    {
        finishCurrent();
        while (m_table.size() < row)
            m_table.appendRow();
        m_table.appendRow();
        m_current = m_table.cellRoom(kMaxXlsColumns);
        m_row = row;
    }

    // Puts a cell of the row being read; the cells it skips are empty.
    Q_ALWAYS_INLINE void putInCurrent(int column, SheetText text)
    {
        if (column >= m_width) {
            std::fill(m_current + m_width, m_current + column, SheetText{});
            m_width = column + 1;
        }
        m_current[column] = text;
    }

    // Ends the row being read, its cells taken from the budget first.
    Q_ALWAYS_INLINE void finishCurrent()
    {
        if (m_row < 0)
            return;
        m_budget.take(m_width);
        m_taken += m_width;
        m_table.commitCells(m_width);
        m_row = -1;
        m_width = 0;
    }

    // Turns the rows made so far into cells: a cell came out of order.
    void becomeSparse()
    {
        finishCurrent();
        for (qsizetype r = 0; r < m_table.size(); ++r) {
            const SheetRowView row = m_table[r];
            for (qsizetype c = 0; c < row.size(); ++c)
                m_cells.push_back({int(r), int(c), m_table.cellAt(r, c)});
        }
        m_sparse = true;
    }

    WorkbookCellBudget& m_budget;
    SheetRows m_table;
    bool m_sparse = false;
    int m_row = -1; // the sheet row being read while in order; -1 before its first cell and once sparse
    qsizetype m_width = 0; // the cells of that row so far
    SheetText* m_current = nullptr; // where they are written: the table's room for the last row's cells
    qint64 m_taken = 0; // cells taken from the budget by finished rows
    std::vector<Cell> m_cells; // every cell, once out of order
    SheetText m_one;
    SheetText m_zero;
};

Biff8Globals readGlobals(const QByteArray& stream)
{
    Biff8Globals g;
    const char* d = stream.constData();
    const qint64 size = stream.size();
    bool inGlobals = false;
    qint64 p = 0;
    while (p + 4 <= size) {
        const int type = u16(d + p);
        const qint64 length = u16(d + p + 2);
        const qint64 data = p + 4;
        if (data + length > size)
            break;
        qint64 next = data + length;
        if (type == 0x0809) {
            const int substream = length >= 4 ? u16(d + data + 2) : -1;
            if (inGlobals && substream != 5)
                break;
            if (substream == 5)
                inGlobals = true;
        } else if (type == 0x000A) {
            if (inGlobals)
                break;
        } else if (inGlobals) {
            if (type == 0x0022 && length >= 2) {
                g.date1904 = u16(d + data) == 1;
            } else if (type == 0x0085 && length >= 8) {
                if (quint8(d[data + 4]) == 0)
                    g.sheets.emplace_back(readShortString(stream, data + 7, quint8(d[data + 6])),
                                          qint64(u32(d + data)));
            } else if (type == 0x00E0 && length >= 4) {
                g.cellFormats.push_back(u16(d + data + 2));
            } else if (type == 0x041E && length >= 5) {
                g.formats.insert(u16(d + data), readUnicodeStringSimple(stream, data + 2, next));
            } else if (type == 0x00FC) {
                std::vector<QByteArray> chunks{QByteArray(d + data, qsizetype(length))};
                while (next + 4 <= size && u16(d + next) == 0x003C) {
                    const qint64 cl = u16(d + next + 2);
                    if (next + 4 + cl > size)
                        break;
                    chunks.emplace_back(d + next + 4, qsizetype(cl));
                    next += 4 + cl;
                }
                g.sharedStrings = parseBiff8Sst(chunks);
            }
        }
        p = next;
    }
    return g;
}

// The rows of the sheet whose substream starts at `position`; the shared
// strings already trimmed.
SheetRows readWorksheet(const QByteArray& stream, qint64 position, qint64 end, bool date1904,
                        const DateStyleTable& dateStyles, const QStringList& sharedStrings, WorkbookCellBudget& budget)
{
    SheetCells cells(budget);
    // Sized for what the sheet's records [position, end) likely hold (a
    // cell record takes 14 bytes or more, most rows hold a few cells, most
    // numbers a few characters): growing a large table moves it several
    // times. Room never written is never resident.
    const qint64 span = std::clamp<qint64>(end - position, 0, stream.size());
    cells.table().reserve(qsizetype(span / 48), qsizetype(span / 14), qsizetype(span / 14 * 6));
    // Each shared string is put into the table once, at its first cell.
    std::vector<std::optional<SheetText>> sharedPlaces(size_t(sharedStrings.size()));
    const char* d = stream.constData();
    const qint64 size = stream.size();
    if (position < 0 || position + 4 > size)
        return {};
    bool started = false;
    int nested = 0;
    // The cell of a formula whose string result follows in the next
    // formula-string record; none is a negative row.
    struct PendingFormula {
        int row = -1;
        int column = -1;
        explicit operator bool() const { return row >= 0; }
        void reset() { row = column = -1; }
    } pendingFormula;
    for (qint64 p = position; p + 4 <= size;) {
        const int type = u16(d + p);
        const qint64 length = u16(d + p + 2);
        const qint64 data = p + 4;
        if (data + length > size)
            break;
        const qint64 end = data + length;
        p = end;
        if (nested > 0) {
            if (type == 0x0809)
                ++nested;
            else if (type == 0x000A)
                --nested;
            continue;
        }
        if (type == 0x0809) {
            if (started)
                ++nested; // an embedded substream (a chart)
            started = true;
            continue;
        }
        if (type == 0x000A)
            break;
        const auto rowOf = [&] { return int(u16(d + data)); };
        const auto colOf = [&] { return int(u16(d + data + 2)); };
        const auto formatOf = [&] { return int(u16(d + data + 4)); };
        switch (type) {
        case 0x0203: // number
            if (length >= 14)
                cells.putNumber(rowOf(), colOf(), [&](char16_t* out) {
                    return writeNumberText(f64(d + data + 6), formatOf(), dateStyles, date1904, out);
                });
            pendingFormula.reset();
            break;
        case 0x0006: // formula
            if (length < 14)
                break;
            if (quint8(d[data + 12]) == 0xFF && quint8(d[data + 13]) == 0xFF) {
                const int kind = quint8(d[data + 6]);
                if (kind == 0) {
                    pendingFormula.row = rowOf();
                    pendingFormula.column = colOf();
                    break;
                }
                cells.put(rowOf(), colOf(), kind == 1 ? cells.flag(d[data + 8]) : SheetText{});
            } else {
                cells.putNumber(rowOf(), colOf(), [&](char16_t* out) {
                    return writeNumberText(f64(d + data + 6), formatOf(), dateStyles, date1904, out);
                });
            }
            pendingFormula.reset();
            break;
        case 0x0207: // the string result of the formula before
            if (pendingFormula && length >= 3) {
                cells.put(pendingFormula.row, pendingFormula.column,
                          readUnicodeStringSimple(stream, data, end).trimmed());
                pendingFormula.reset();
            }
            break;
        case 0x027E: // RK
            if (length >= 10)
                cells.putRk(rowOf(), colOf(), u32(d + data + 6), formatOf(), dateStyles, date1904);
            pendingFormula.reset();
            break;
        case 0x00BD: // multiple RK
            if (length >= 6) {
                const int row = rowOf();
                const int first = colOf();
                const int last = u16(d + end - 2);
                const qint64 fit = (end - 2 - (data + 4)) / 6;
                const int count = int(std::min<qint64>(qint64(last) - first + 1, fit));
                if (count > 0)
                    cells.putRkRun(row, first, d + data + 4, count, dateStyles, date1904);
            }
            pendingFormula.reset();
            break;
        case 0x00FD: // shared string cell
            if (length >= 10) {
                const quint32 index = u32(d + data + 6);
                if (index < quint32(sharedStrings.size())) {
                    std::optional<SheetText>& place = sharedPlaces[index];
                    if (!place)
                        place = cells.table().addText(sharedStrings[qsizetype(index)]);
                    cells.put(rowOf(), colOf(), *place);
                }
            }
            pendingFormula.reset();
            break;
        case 0x0204: // label
            if (length >= 8)
                cells.put(rowOf(), colOf(), readUnicodeStringSimple(stream, data + 6, end).trimmed());
            pendingFormula.reset();
            break;
        case 0x0205: // boolean or error
            if (length >= 8)
                cells.put(rowOf(), colOf(), d[data + 7] ? SheetText{} : cells.flag(d[data + 6]));
            pendingFormula.reset();
            break;
        default: break;
        }
    }
    return cells.rows();
}

// The cursor of the shared-string table across its chunks.
class SstCursor {
public:
    explicit SstCursor(const std::vector<QByteArray>& chunks) : m_chunks(chunks) {}

    // Moves past exhausted chunks; whether the current one holds n more bytes.
    bool ensureBytes(qsizetype n)
    {
        while (m_chunk < m_chunks.size() && m_pos >= m_chunks[m_chunk].size()) {
            ++m_chunk;
            m_pos = 0;
        }
        return m_chunk < m_chunks.size() && m_pos + n <= m_chunks[m_chunk].size();
    }
    quint8 readU8()
    {
        if (!ensureBytes(1))
            throw std::out_of_range("shared strings end inside a field");
        return quint8(m_chunks[m_chunk][m_pos++]);
    }
    quint16 readU16() { return quint16(readU8() | (readU8() << 8)); }
    quint32 readU32() { return quint32(readU16()) | (quint32(readU16()) << 16); }
    void skipBytes(qint64 n)
    {
        while (n > 0 && m_chunk < m_chunks.size()) {
            const qint64 room = m_chunks[m_chunk].size() - m_pos;
            if (room > n) {
                m_pos += qsizetype(n);
                return;
            }
            n -= room;
            ++m_chunk;
            m_pos = 0;
        }
    }
    // At a chunk boundary inside a string's characters: moves to the next
    // chunk and reads its width flag; false when there is no next chunk or it
    // is empty.
    bool continueCharacters(bool& wide)
    {
        if (m_chunk < m_chunks.size() && m_pos < m_chunks[m_chunk].size())
            return true;
        if (m_chunk + 1 >= m_chunks.size() || m_chunks[m_chunk + 1].isEmpty())
            return false;
        ++m_chunk;
        m_pos = 0;
        wide = readU8() & 0x01;
        return true;
    }
    void startAt(size_t chunk, qsizetype pos)
    {
        m_chunk = chunk;
        m_pos = pos;
    }

private:
    const std::vector<QByteArray>& m_chunks;
    size_t m_chunk = 0;
    qsizetype m_pos = 0;
};

} // namespace

bool hasOle2Magic(const QByteArray& bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.constData(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

namespace {

// The workbook stream of the OLE2 file in `bytes`, as CompoundFile::workbookStream.
QByteArray workbookStreamOf(const QByteArray& bytes, bool view)
{
    if (bytes.size() < 512)
        throwValidation(QStringLiteral(".xls OLE2 文件头不完整"));
    CompoundFile file(bytes);
    file.readHeader();
    return file.workbookStream(view);
}

} // namespace

QByteArray extractOle2WorkbookStream(const QByteArray& bytes) { return workbookStreamOf(bytes, false); }

QStringList parseBiff8Sst(const std::vector<QByteArray>& chunks)
{
    QStringList strings;
    if (chunks.empty() || chunks.front().size() < 8)
        return strings;
    const quint32 unique = u32(chunks.front().constData() + 4);
    SstCursor cursor(chunks);
    cursor.startAt(0, 8);
    for (quint32 n = 0; n < unique; ++n) {
        if (!cursor.ensureBytes(3))
            break;
        const int count = cursor.readU16();
        const quint8 flags = cursor.readU8();
        const int runs = (flags & 0x08) ? cursor.readU16() : 0;
        const quint32 extension = (flags & 0x04) ? cursor.readU32() : 0;
        bool wide = flags & 0x01;
        QString text;
        for (int i = 0; i < count; ++i) {
            if (!cursor.continueCharacters(wide))
                break;
            text.append(QChar(wide ? cursor.readU16() : cursor.readU8()));
        }
        cursor.skipBytes(qint64(runs) * 4 + extension);
        strings.append(text);
    }
    return strings;
}

QString excelDoubleText(double value)
{
    if (!std::isfinite(value))
        return QString();
    char out[kNumberTextRoom];
    return QString::fromLatin1(out, writeExcelDouble(value, out));
}

QString formatRkValue(quint32 rk, int cellFormat, const QSet<int>& dateStyles, bool date1904)
{
    char16_t out[kNumberTextRoom];
    const qsizetype length = writeRkText(rk, cellFormat, DateStyleTable(dateStyles), date1904, out);
    return QString(reinterpret_cast<const QChar*>(out), length);
}

QList<TableSheet> parseBiff8Workbook(const QByteArray& stream)
{
    Biff8Globals g = readGlobals(stream);
    QSet<int> dateStyles;
    for (size_t i = 0; i < g.cellFormats.size(); ++i) {
        const int id = g.cellFormats[i];
        const auto code = g.formats.constFind(id);
        if (isExcelDateNumFmt(id, code == g.formats.constEnd() ? std::nullopt : std::optional<QString>(*code)))
            dateStyles.insert(int(i));
    }
    const DateStyleTable dateTable(dateStyles);
    QStringList sharedStrings = std::move(g.sharedStrings);
    for (QString& text : sharedStrings)
        text = text.trimmed();
    WorkbookCellBudget budget(kXlsSizeMessage);
    // Where each sheet's records end at the latest: the next sheet's start.
    // Sheets that name the same start share its records: only the first
    // sizes its table by them, so the tables are sized by the stream once.
    std::vector<qint64> starts;
    for (const auto& sheet : g.sheets)
        starts.push_back(sheet.second);
    std::sort(starts.begin(), starts.end());
    std::set<qint64> sized;
    QList<TableSheet> sheets;
    int number = 0;
    for (const auto& [name, position] : g.sheets) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), position);
        const qint64 end = !sized.insert(position).second ? position : next == starts.end() ? stream.size() : *next;
        sheets.append(TableSheet{++number, name,
                                 readWorksheet(stream, position, end, g.date1904, dateTable, sharedStrings, budget)});
    }
    return sheets;
}

QList<TableSheet> parseXlsBytes(const QByteArray& bytes)
{
    if (!hasOle2Magic(bytes))
        throwValidation(QStringLiteral("无法识别的 .xls 文件格式，请用 Excel 打开后另存为标准 .xlsx 格式再导入"));
    // Read in place where it can be: every text of the sheets is a copy.
    return parseBiff8Workbook(workbookStreamOf(bytes, true));
}

} // namespace zm::imports
