#include "domain/import/import_intake.h"

#include "core/failure.h"
#include "domain/import/cell_texts.h"
#include "domain/import/gbk_codec.h"
#include "domain/import/side_task.h"

#include <array>
#include <cstring>
#include <vector>

namespace zm::imports {

namespace {

const QString kUnrecognisedEncoding = QStringLiteral("文件编码无法识别，请另存为 UTF-8 或 GBK 格式的 CSV");

bool hasZeroByte(const char* data, qsizetype size) { return size > 0 && std::memchr(data, 0, size_t(size)); }

bool startsWithBytes(const QByteArray& bytes, const char* prefix, qsizetype n)
{
    return bytes.size() >= n && std::memcmp(bytes.constData(), prefix, size_t(n)) == 0;
}

// The disguise probe: printable ASCII of the first 1,024 bytes (tab, CR and
// LF as one space each, every other byte dropped), leading space removed,
// lower case.
QString disguiseProbe(const QByteArray& bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), 1024);
    QString probe;
    probe.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b >= 32 && b <= 126)
            probe.append(QChar(b >= 'A' && b <= 'Z' ? b + 32 : b));
        else if (b == 9 || b == 10 || b == 13)
            probe.append(QLatin1Char(' '));
    }
    qsizetype start = 0;
    while (start < probe.size() && probe[start].isSpace())
        ++start;
    return probe.mid(start);
}

inline bool isTrimmedAway(QChar c)
{
    // Printable ASCII and the common CJK ideographs, most characters of a
    // bill file, are kept without a look-up.
    const char16_t u = c.unicode();
    if ((u > 0x20 && u < 0x7F) || (u >= 0x4E00 && u <= 0x9FFF))
        return false;
    return c.isSpace() || u == 0xFEFF;
}

QStringView trimmedField(QStringView field)
{
    qsizetype start = 0;
    qsizetype end = field.size();
    while (start < end && isTrimmedAway(field[start]))
        ++start;
    while (end > start && isTrimmedAway(field[end - 1]))
        --end;
    return field.sliced(start, end - start);
}

bool onlyWhiteSpace(QStringView field)
{
    for (QChar c : field)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace

void guardImportFileBytes(const QByteArray& bytes)
{
    if (bytes.size() > kMaxImportFileBytes)
        throwValidation(QStringLiteral("文件大小不能超过64M"));
    if (bytes.isEmpty())
        throwValidation(QStringLiteral("文件内容为空"));
}

QString extractFileExtension(const QString& fileName)
{
    const QString name = fileName.trimmed();
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QStringView base = QStringView(name).sliced(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == base.size() - 1)
        return QStringLiteral("csv");
    return base.sliced(dot + 1).trimmed().toString().toLower();
}

void guardHtmlDisguisedTable(const QByteArray& bytes, const QString& extension)
{
    if (startsWithBytes(bytes, "PK\x03\x04", 4) || startsWithBytes(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return;
    const QString probe = disguiseProbe(bytes);
    const auto refuse = [] {
        throwValidation(QStringLiteral("该文件为网页伪装表格，请用 Excel 打开后另存为标准 .xlsx 格式再导入"));
    };
    const bool hasHtml = probe.contains(QLatin1String("<html"));
    const bool hasTable = probe.contains(QLatin1String("<table"));
    if (probe.startsWith(QLatin1String("<html")) || probe.startsWith(QLatin1String("<!doctype html"))
        || probe.startsWith(QLatin1String("<table")) || (hasHtml && hasTable))
        refuse();
    if (extension != QLatin1String("xls"))
        return;
    if (hasTable || probe.startsWith(QLatin1String("<?xml")) || probe.startsWith(QLatin1String("<workbook"))
        || probe.startsWith(QLatin1String("<ss:workbook")))
        refuse();
}

// Decodes the character of two to four bytes whose lead byte is s[i]
// (0x80 or above) into `out`, moving `i` past it and `out` past what it
// wrote; returns false, moving neither, when the bytes are no strict UTF-8
// (a continuation or C0/C1/F5..FF lead, a short or broken sequence, an
// overlong form, a surrogate or a code point past U+10FFFF).
[[gnu::always_inline]] static inline bool decodeUtf8Sequence(const unsigned char* s, qsizetype size, qsizetype& i,
                                                             char16_t*& out)
{
    const unsigned char b = s[i];
    // A three-byte character whose lead byte allows neither an overlong
    // form nor a surrogate (E1..EC, EE, EF: most CJK text).
    if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && i + 2 < size && (s[i + 1] & 0xC0) == 0x80
        && (s[i + 2] & 0xC0) == 0x80) {
        *out++ = char16_t(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
        i += 3;
        return true;
    }
    int extra;
    char32_t cp;
    char32_t least;
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1, cp = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2, cp = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3, cp = b & 0x07, least = 0x10000;
    } else {
        return false; // a continuation byte, C0/C1 or F5..FF
    }
    if (i + extra >= size)
        return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = s[i + k];
        if ((c & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    if (cp >= 0x10000) {
        *out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        *out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        *out++ = char16_t(cp);
    }
    i += extra + 1;
    return true;
}

std::optional<QString> decodeStrictUtf8(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                dst[n + k] = s[i + k];
            n += 8;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char b = s[i];
        if (b < 0x80) {
            dst[n++] = b;
            ++i;
            continue;
        }
        char16_t* at = dst + n;
        if (!decodeUtf8Sequence(s, size, i, at))
            return std::nullopt;
        n = at - dst;
    }
    out.truncate(n);
    return out;
}

QString decodeUtf16LeStrict(const QByteArray& bytes)
{
    if (startsWithBytes(bytes, "\xFE\xFF", 2))
        throwValidation(QStringLiteral("暂不支持 UTF-16BE 编码，请另存为 UTF-8 或 GBK 格式后再导入"));
    const qsizetype skip = startsWithBytes(bytes, "\xFF\xFE", 2) ? 2 : 0;
    const qsizetype length = bytes.size() - skip;
    if (length % 2 != 0)
        throwValidation(kUnrecognisedEncoding);
    QString out(length / 2, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData() + skip);
    const qsizetype units = length / 2;
    for (qsizetype i = 0; i < units; ++i)
        dst[i] = char16_t(s[2 * i] | (s[2 * i + 1] << 8));
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = dst[i];
        if (u == 0)
            throwValidation(kUnrecognisedEncoding);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units || dst[i + 1] < 0xDC00 || dst[i + 1] > 0xDFFF)
                throwValidation(kUnrecognisedEncoding);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            throwValidation(kUnrecognisedEncoding);
        }
    }
    return out;
}

namespace {

// The text after the UTF-8 attempts failed: GBK when no UTF-16 mark or NUL
// byte rules it out, else UTF-16LE.
DecodedCsvText decodeNonUtf8Text(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const bool utf16Mark = startsWithBytes(bytes, "\xFF\xFE", 2) || startsWithBytes(bytes, "\xFE\xFF", 2);
    if (!utf16Mark && !hasZeroByte(data, size)) {
        try {
            return {GbkCodec::decode(data, size), CsvTextEncoding::gbk};
        } catch (const GbkDecodeError&) {
            // Not GBK: read as UTF-16 below.
        }
    }
    return {decodeUtf16LeStrict(bytes), CsvTextEncoding::utf16le};
}

// The delimiter of detectCsvDelimiter and whether its scan saw all 15
// lines it reads (else the text ended first).
struct DelimiterScan {
    QChar delimiter;
    bool complete = false;
};

// The scan over UTF-16 units or over UTF-8 bytes: the characters it counts
// are ASCII, and no byte of a longer UTF-8 character is ASCII, so both give
// the same delimiter for the same text.
template <typename Unit>
DelimiterScan scanDelimiterUnits(const Unit* text, qsizetype size)
{
    bool inQuotes = false;
    int tabs = 0;
    int commas = 0;
    int breaks = 0;
    for (qsizetype i = 0; i < size && breaks < 15; ++i) {
        const char16_t c = char16_t(text[i]);
        if (c == u'"') {
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            continue;
        } else if (c == u'\t') {
            ++tabs;
        } else if (c == u',') {
            ++commas;
        } else if (c == u'\n') {
            ++breaks;
        } else if (c == u'\r') {
            ++breaks;
            if (i + 1 < size && text[i + 1] == Unit('\n'))
                ++i;
        }
    }
    return {tabs > commas ? QChar(u'\t') : QChar(u','), breaks >= 15};
}

DelimiterScan scanDelimiter(QStringView text) { return scanDelimiterUnits(text.utf16(), text.size()); }

// Splits delimited text into rows by the rules of parseDelimitedTable (the
// text of GBK and UTF-16LE files, and text given as such).
class DelimitedSplitter {
public:
    DelimitedSplitter(QChar delimiter, SheetRows& rows) : m_texts(rows), m_delimiter(delimiter.unicode()), m_rows(rows)
    {}

    // Appends the rows of text[begin, end).
    void split(QStringView text, qsizetype begin)
    {
        const qsizetype size = text.size();
        qsizetype i = begin;
        std::vector<SheetText>& row = m_row;
        row.clear();
        // The field is text[fieldStart, i) until a quote opens; from then on
        // it is the buffer.
        qsizetype fieldStart = i;
        bool buffered = false;
        QString& buffer = m_buffer;
        buffer.clear();
        bool quoted = false;
        const auto currentField = [&](qsizetype end) {
            return buffered ? QStringView(buffer) : text.sliced(fieldStart, end - fieldStart);
        };
        const auto endField = [&](qsizetype end) {
            // A cell equal to the one above it, or to one of the last few
            // texts of its column, shares that text: most columns of a bill
            // file repeat (type, book, category, currency, account), and a
            // shared string costs neither an allocation nor its memory.
            const QStringView field = trimmedField(currentField(end));
            const qsizetype column = qsizetype(row.size());
            const SheetText above = m_rows.isEmpty() ? SheetText{} : m_rows.cellAt(m_rows.size() - 1, column);
            if (above.size != 0 && qsizetype(above.size) == field.size()
                && std::memcmp(m_rows.textOf(above).utf16(), field.utf16(), size_t(field.size()) * sizeof(char16_t))
                    == 0)
                row.push_back(above);
            else
                row.push_back(m_texts.cell(column, field));
            buffered = false;
            buffer.clear();
            quoted = false;
        };
        while (i < size) {
            const char16_t c = text[i].unicode();
            if (c == u'"' && !quoted && onlyWhiteSpace(currentField(i))) {
                // A quoted section: the white space before it is dropped. section: up to the next single quote.
                buffered = true;
                quoted = true;
                buffer.clear();
                ++i;
                for (;;) {
                    const qsizetype quote = text.indexOf(QChar(u'"'), i);
                    if (quote < 0) {
                        buffer.append(text.sliced(i));
                        i = size;
                        break;
                    }
                    buffer.append(text.sliced(i, quote - i));
                    if (quote + 1 < size && text[quote + 1] == u'"') {
                        buffer.append(QChar(u'"'));
                        i = quote + 2;
                        continue;
                    }
                    i = quote + 1;
                    break;
                }
                continue;
            }
            if (c == m_delimiter) {
                endField(i);
                if (qsizetype(row.size()) >= kMaxCsvColumns)
                    throwValidation(kTooManyCsvColumnsMessage);
                ++i;
                fieldStart = i;
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                endField(i);
                appendRow(row);
                row.clear();
                i += (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ? 2 : 1;
                fieldStart = i;
                continue;
            }
            if (buffered)
                buffer.append(QChar(c));
            ++i;
        }
        if (row.empty() && currentField(size).isEmpty() && !quoted)
            return;
        endField(size);
        appendRow(row);
    }

private:
    void appendRow(const std::vector<SheetText>& cells) { m_rows.appendRow(cells.data(), qsizetype(cells.size())); }

    // Texts shared within a column.
    ColumnTexts m_texts;

    char16_t m_delimiter;
    SheetRows& m_rows;
    std::vector<SheetText> m_row; // the cells of the row being split
    QString m_buffer;
};

// Reads the rows of UTF-8 bytes in one pass by the rules of
// parseDelimitedTable: each cell's bytes are decoded straight into its
// table's characters, so the file's text is never made beside its rows and
// no character is copied twice. The bytes hold no NUL (the caller checks).
class Utf8TableReader {
public:
    Utf8TableReader(const char* data, qsizetype size, char16_t delimiter, SheetRows& rows)
        : m_s(reinterpret_cast<const unsigned char*>(data)), m_size(size), m_delimiter(delimiter), m_rows(rows),
          m_texts(rows)
    {
        for (unsigned char b : {(unsigned char)(delimiter), (unsigned char)('\r'), (unsigned char)('\n')}) {
            m_stops[kPlain][b] = true;
            m_stops[kOpening][b] = true;
        }
        m_stops[kOpening]['"'] = true;
        m_stops[kQuoted]['"'] = true;
    }

    enum class Outcome {
        invalid, // a byte that is no strict UTF-8 (decodeStrictUtf8's rules)
        tooWide, // a row of more than kMaxCsvColumns cells
        ended, // every row up to the end of the bytes read
        stopped, // every row up to `stopAt` read
    };
    // Reads the rows from byte `from`, the start of the text or of a row,
    // up to the end of the bytes, or up to byte `stopAt` when a row ends
    // exactly there.
    Outcome read(qsizetype from = 0, qsizetype stopAt = -1)
    {
        m_at = from;
        // One mark at the start of the text is no character of it.
        if (from == 0 && m_size >= 3 && std::memcmp(m_s, "\xEF\xBB\xBF", 3) == 0)
            m_at = 3;
        if (m_at == m_size)
            return Outcome::ended;
        for (;;) {
            const FieldEnd end = readField();
            if (end == FieldEnd::invalid)
                return Outcome::invalid;
            if (end == FieldEnd::delimiter) {
                if (qsizetype(m_row.size()) >= kMaxCsvColumns)
                    return Outcome::tooWide;
                continue;
            }
            m_rows.appendRow(m_row.data(), qsizetype(m_row.size()));
            m_above.swap(m_row);
            m_row.clear();
            // A final line break makes no row.
            if (end == FieldEnd::text || m_at == m_size)
                return Outcome::ended;
            if (m_at == stopAt)
                return Outcome::stopped;
        }
    }

private:
    enum class FieldEnd { delimiter, lineBreak, text, invalid };
    // The bytes a run of decodeRun stops at: a field's text until a quote
    // has opened or been taken as a character (a quote opens only after
    // white space), a field's text after that, a quoted section.
    enum Stops { kOpening = 0, kPlain, kQuoted };

    // Decodes the bytes from m_at into `out` up to the first ASCII byte of
    // `stops` or the end of the bytes; returns the end of what it wrote, or
    // null at a byte that is no strict UTF-8.
    template <Stops stops>
    [[gnu::always_inline]] char16_t* decodeRun(char16_t* out)
    {
        const bool* stop = m_stops[stops].data();
        const unsigned char* s = m_s;
        const qsizetype size = m_size;
        qsizetype i = m_at;
        while (i < size) {
            const unsigned char b = s[i];
            if (b < 0x80) {
                if (stop[b])
                    break;
                *out++ = b;
                ++i;
                continue;
            }
            if (!decodeUtf8Sequence(s, size, i, out))
                return nullptr;
        }
        m_at = i;
        return out;
    }

    // Reads the field at m_at into the row being read and steps past what
    // ended it.
    FieldEnd readField()
    {
        if (m_at < m_size && m_s[m_at] < 0x80 && m_stops[kPlain][m_s[m_at]]) {
            // An empty field (most fields of a bill file).
            m_row.push_back(SheetText{});
            return stepPastEnd();
        }
        // No field holds more characters than the bytes left.
        char16_t* const room = m_rows.textRoom(m_size - m_at);
        char16_t* out = decodeRun<kOpening>(room);
        if (out && m_at < m_size && m_s[m_at] == '"') {
            ++m_at;
            if (!onlyWhiteSpace(room, out)) {
                // A quote within a field's text is one of its characters.
                *out++ = u'"';
                out = decodeRun<kPlain>(out);
            } else {
                // A quoted section: the white space before it is dropped.
                out = readQuoted(room);
            }
        }
        if (!out)
            return FieldEnd::invalid;
        endField(room, out);
        return stepPastEnd();
    }

    // Steps past the delimiter or line break at m_at and says which it was.
    FieldEnd stepPastEnd()
    {
        if (m_at == m_size)
            return FieldEnd::text;
        const unsigned char b = m_s[m_at++];
        if (b == '\r' && m_at < m_size && m_s[m_at] == '\n')
            ++m_at;
        return b == m_delimiter ? FieldEnd::delimiter : FieldEnd::lineBreak;
    }

    // Reads a quoted section from m_at (past its opening quote) into `out`,
    // up to the next single quote (or the end of the bytes), then the
    // field's text after it; returns the end of what it wrote, or null for
    // bytes that are no strict UTF-8.
    char16_t* readQuoted(char16_t* out)
    {
        for (;;) {
            out = decodeRun<kQuoted>(out);
            if (!out || m_at == m_size)
                break;
            ++m_at;
            if (m_at < m_size && m_s[m_at] == '"') {
                *out++ = u'"';
                ++m_at;
                continue;
            }
            break;
        }
        return out ? decodeRun<kPlain>(out) : nullptr;
    }

    static bool onlyWhiteSpace(const char16_t* begin, const char16_t* end)
    {
        for (const char16_t* c = begin; c != end; ++c)
            if (!QChar(*c).isSpace())
                return false;
        return true;
    }

    // Adds the cell of the characters written at [room, end): trimmed; the
    // cell above when it reads the same, else ColumnTexts' text.
    void endField(char16_t* room, const char16_t* end)
    {
        const char16_t* first = room;
        while (first != end && isTrimmedAway(QChar(*first)))
            ++first;
        while (end != first && isTrimmedAway(QChar(end[-1])))
            --end;
        const qsizetype length = end - first;
        if (first != room && length > 0)
            std::memmove(room, first, size_t(length) * sizeof(char16_t));
        if (length == 0) {
            m_row.push_back(SheetText{});
            return;
        }
        const qsizetype column = qsizetype(m_row.size());
        const SheetText above = column < qsizetype(m_above.size()) ? m_above[size_t(column)] : SheetText{};
        if (qsizetype(above.size) == length && sameCharacters(m_rows.textOf(above).utf16(), room, length))
            m_row.push_back(above);
        else
            m_row.push_back(m_texts.cellInRoom(column, room, length));
    }

    // Whether the `n` characters at a and b are the same (compared here:
    // cells are short, and a call of memcmp costs more than most).
    static bool sameCharacters(const char16_t* a, const char16_t* b, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    const unsigned char* m_s;
    qsizetype m_size;
    qsizetype m_at = 0;
    unsigned char m_delimiter;
    SheetRows& m_rows;
    ColumnTexts m_texts;
    std::array<std::array<bool, 128>, 3> m_stops{};
    std::vector<SheetText> m_row; // the cells of the row being read
    std::vector<SheetText> m_above; // the cells of the row before it
};

// Files of at least this many bytes, and at most the second many, are read
// in two halves. The joining copies the second half's rows: a larger file
// would hold them twice for a while (the peak memory of a 64 MiB file grew
// by a half), and its reading takes long enough that the halves no longer
// matter to anyone waiting for a preview.
constexpr qsizetype kBytesReadInHalves = qsizetype(64) << 10;
constexpr qsizetype kMostBytesReadInHalves = qsizetype(16) << 20;

// The rows of strict UTF-8 bytes; none when the bytes are no strict UTF-8.
// Fails with validation kTooManyCsvColumnsMessage for a row of more cells
// than kMaxCsvColumns.
//
// A large file is read in two halves at once, the second on a thread of
// its own from the byte after the first LF past the middle. That LF ends a
// row unless it lies within a quoted section, and only the first half's
// reading can tell: when it ends a row exactly there, the two halves' rows
// together are the file's, else the first half's reading goes on to the end
// of the bytes and the second half's is dropped. The rows of a row's start
// on do not depend on the rows before it (the cell above is only shared
// text), and whether the bytes are UTF-8 does not depend on the rows.
std::optional<SheetRows> splitUtf8Table(const char* data, qsizetype size)
{
    using Outcome = Utf8TableReader::Outcome;
    const char16_t delimiter =
        scanDelimiterUnits(reinterpret_cast<const unsigned char*>(data), size).delimiter.unicode();
    SheetRows rows;
    const void* lineBreak = size >= kBytesReadInHalves && size <= kMostBytesReadInHalves
        ? std::memchr(data + size / 2, '\n', size_t(size - size / 2))
        : nullptr;
    const qsizetype middle = lineBreak ? static_cast<const char*>(lineBreak) - data + 1 : size;
    if (middle >= size) {
        const Outcome read = Utf8TableReader(data, size, delimiter, rows).read();
        if (read == Outcome::tooWide)
            throwValidation(kTooManyCsvColumnsMessage);
        if (read == Outcome::invalid)
            return std::nullopt;
        return rows;
    }
    SheetRows secondRows;
    SideTask<Outcome> second([data, size, delimiter, middle, &secondRows] {
        return Utf8TableReader(data, size, delimiter, secondRows).read(middle);
    });
    const Outcome first = Utf8TableReader(data, size, delimiter, rows).read(0, middle);
    const Outcome rest = second.get();
    if (first == Outcome::tooWide || (first == Outcome::stopped && rest == Outcome::tooWide))
        throwValidation(kTooManyCsvColumnsMessage);
    if (first == Outcome::invalid || (first == Outcome::stopped && rest == Outcome::invalid))
        return std::nullopt;
    if (first == Outcome::stopped)
        rows.appendRows(secondRows);
    return rows;
}

} // namespace

DecodedCsvText decodeSmartText(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (startsWithBytes(bytes, "\xEF\xBB\xBF", 3) && !hasZeroByte(data + 3, size - 3)) {
        if (auto text = decodeStrictUtf8(data + 3, size - 3))
            return {std::move(*text), CsvTextEncoding::utf8Bom};
    }
    const bool utf16Mark = startsWithBytes(bytes, "\xFF\xFE", 2) || startsWithBytes(bytes, "\xFE\xFF", 2);
    if (!utf16Mark && !hasZeroByte(data, size)) {
        if (auto text = decodeStrictUtf8(data, size))
            return {std::move(*text), CsvTextEncoding::utf8};
    }
    return decodeNonUtf8Text(bytes);
}

DecodedCsvTable decodeCsvTable(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (startsWithBytes(bytes, "\xEF\xBB\xBF", 3) && !hasZeroByte(data + 3, size - 3)) {
        if (auto rows = splitUtf8Table(data + 3, size - 3))
            return {std::move(*rows), CsvTextEncoding::utf8Bom};
    }
    const bool utf16Mark = startsWithBytes(bytes, "\xFF\xFE", 2) || startsWithBytes(bytes, "\xFE\xFF", 2);
    if (!utf16Mark && !hasZeroByte(data, size)) {
        if (auto rows = splitUtf8Table(data, size))
            return {std::move(*rows), CsvTextEncoding::utf8};
    }
    const DecodedCsvText text = decodeNonUtf8Text(bytes);
    return {parseDelimitedTable(text.text, detectCsvDelimiter(text.text)), text.encoding};
}

QChar detectCsvDelimiter(QStringView text) { return scanDelimiter(text).delimiter; }

SheetRows parseDelimitedTable(QStringView text, QChar delimiter)
{
    SheetRows rows;
    if (text.isEmpty())
        return rows;
    DelimitedSplitter(delimiter, rows).split(text, text.startsWith(QChar(0xFEFF)) ? 1 : 0);
    return rows;
}

} // namespace zm::imports
