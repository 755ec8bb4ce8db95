#include "domain/import/import_intake.h"

#include "core/failure.h"
#include "domain/import/cell_texts.h"
#include "domain/import/gbk_codec.h"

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

void _guardHtmlDisguisedTable(const QByteArray& bytes, const QString& extension)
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
        // A three-byte character whose lead byte allows neither an overlong
        // form nor a surrogate (E1..EC, EE, EF: most CJK text).
        if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && i + 2 < size && (s[i + 1] & 0xC0) == 0x80
            && (s[i + 2] & 0xC0) == 0x80) {
            dst[n++] = char16_t(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
            continue;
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
            return std::nullopt; // a continuation byte, C0/C1 or F5..FF
        }
        if (i + extra >= size)
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = s[i + k];
            if ((c & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        if (cp >= 0x10000) {
            dst[n++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            dst[n++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            dst[n++] = char16_t(cp);
        }
        i += extra + 1;
    }
    out.truncate(n);
    return out;
}

QString _decodeUtf16LeStrict(const QByteArray& bytes)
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
        } catch (const GbkDecodeError&) {}
    }
    return {_decodeUtf16LeStrict(bytes), CsvTextEncoding::utf16le};
}

// The delimiter of detectCsvDelimiter and whether its scan saw all 15
// lines it reads (else the text ended first).
struct DelimiterScan {
    QChar delimiter;
    bool complete = false;
};

DelimiterScan scanDelimiter(QStringView text)
{
    bool inQuotes = false;
    int tabs = 0;
    int commas = 0;
    int breaks = 0;
    for (qsizetype i = 0; i < text.size() && breaks < 15; ++i) {
        const char16_t c = text[i].unicode();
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
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    return {tabs > commas ? QChar(u'\t') : QChar(u','), breaks >= 15};
}

// Splits delimited text into rows a piece at a time, by the rules of
// parseDelimitedTable. Every call starts at the beginning of a row.
class DelimitedSplitter {
public:
    DelimitedSplitter(QChar delimiter, SheetRows& rows) : m_texts(rows), m_delimiter(delimiter.unicode()), m_rows(rows)
    {}

    // Appends the rows of text[begin, end) that end within it and returns
    // where the first row not yet ended starts: a row ends at a line break
    // only when more text follows it (a CR may pair with the next LF), and
    // a quoted section only at a quote with more text after it. With
    // `last`, the text's end ends everything and the size is returned.
    qsizetype feed(QStringView text, qsizetype begin, bool last)
    {
        const qsizetype size = text.size();
        qsizetype i = begin;
        qsizetype rowStart = begin;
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
                // A quoted section: up to the next single quote.
                buffered = true;
                quoted = true;
                buffer.clear();
                ++i;
                for (;;) {
                    const qsizetype quote = text.indexOf(QChar(u'"'), i);
                    if (!last && (quote < 0 || quote + 1 == size))
                        return rowStart; // closed, or a doubled quote, further on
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
                ++i;
                fieldStart = i;
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                if (!last && i + 1 == size)
                    return rowStart;
                endField(i);
                appendRow(row);
                row.clear();
                i += (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ? 2 : 1;
                fieldStart = i;
                rowStart = i;
                continue;
            }
            if (buffered)
                buffer.append(QChar(c));
            ++i;
        }
        if (!last)
            return rowStart;
        if (row.empty() && currentField(size).isEmpty() && !quoted)
            return size;
        endField(size);
        appendRow(row);
        return size;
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

// Where to end a slice of UTF-8 that starts at `from` and should end near
// `target`: at the start of a character (a byte that is no continuation
// byte) at most three bytes back, else (the character began at or before
// `from`) at most three bytes ahead, else at `target` itself (then the
// bytes are no UTF-8 anyway); `size` when the end lies past it.
qsizetype utf8SliceEnd(const char* data, qsizetype size, qsizetype from, qsizetype target)
{
    const auto startsCharacter = [&](qsizetype at) { return at >= size || (quint8(data[at]) & 0xC0) != 0x80; };
    if (target >= size)
        return size;
    for (qsizetype end = target; end > from && target - end <= 3; --end) {
        if (startsCharacter(end))
            return end;
    }
    for (qsizetype end = target + 1; end - target <= 3; ++end) {
        if (startsCharacter(end))
            return std::min(end, size);
    }
    return target;
}

// The rows of strict UTF-8 bytes, decoded and split a slice at a time;
// none when the bytes are no strict UTF-8.
std::optional<SheetRows> splitUtf8Table(const char* data, qsizetype size, qsizetype sliceBytes)
{
    sliceBytes = std::max<qsizetype>(sliceBytes, 1);
    // The delimiter from the first 15 lines, read from a prefix long enough.
    // The prefix read first is the first slice's text when the first lines
    // lie within a slice (the usual file): it is not decoded again.
    QChar delimiter(u',');
    std::optional<QString> firstPiece;
    qsizetype firstPieceEnd = -1;
    for (qsizetype prefix = sliceBytes;; prefix *= 2) {
        const qsizetype end = utf8SliceEnd(data, size, 0, prefix);
        auto text = decodeStrictUtf8(data, end);
        if (!text)
            return std::nullopt;
        const DelimiterScan scan = scanDelimiter(*text);
        if (scan.complete || end == size) {
            delimiter = scan.delimiter;
            firstPiece = std::move(text);
            firstPieceEnd = end;
            break;
        }
    }
    SheetRows rows;
    DelimitedSplitter splitter(delimiter, rows);
    QString pending;
    qsizetype at = 0;
    qsizetype slice = sliceBytes;
    for (bool first = true;; first = false) {
        const qsizetype end = utf8SliceEnd(data, size, at, at + slice);
        auto piece = first && end == firstPieceEnd ? std::move(firstPiece) : decodeStrictUtf8(data + at, end - at);
        if (!piece)
            return std::nullopt;
        at = end;
        pending = pending.isEmpty() ? std::move(*piece) : pending + *piece;
        const bool last = at == size;
        const qsizetype begin = first && pending.startsWith(QChar(0xFEFF)) ? 1 : 0;
        const qsizetype taken = splitter.feed(pending, begin, last);
        if (last)
            return rows;
        pending = QStringView(pending).sliced(taken).toString();
        // A row longer than a slice is read again with each slice: longer
        // slices keep that linear.
        if (pending.size() > slice)
            slice *= 2;
    }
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

DecodedCsvTable decodeCsvTable(const QByteArray& bytes, qsizetype sliceBytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (startsWithBytes(bytes, "\xEF\xBB\xBF", 3) && !hasZeroByte(data + 3, size - 3)) {
        if (auto rows = splitUtf8Table(data + 3, size - 3, sliceBytes))
            return {std::move(*rows), CsvTextEncoding::utf8Bom};
    }
    const bool utf16Mark = startsWithBytes(bytes, "\xFF\xFE", 2) || startsWithBytes(bytes, "\xFE\xFF", 2);
    if (!utf16Mark && !hasZeroByte(data, size)) {
        if (auto rows = splitUtf8Table(data, size, sliceBytes))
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
    DelimitedSplitter(delimiter, rows).feed(text, text.startsWith(QChar(0xFEFF)) ? 1 : 0, true);
    return rows;
}

} // namespace zm::imports
