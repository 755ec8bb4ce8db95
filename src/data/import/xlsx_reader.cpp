#include "data/import/xlsx_reader.h"

#include "core/failure.h"
#include "domain/import/cell_texts.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace zm::imports {

namespace xmlscan {

qsizetype findChar(QStringView text, char16_t c, qsizetype from)
{
    // A plain loop: the characters looked for stand a few places apart,
    // where the library's search costs more in its call than in its scan.
    const char16_t* d = text.utf16();
    for (qsizetype i = std::max<qsizetype>(from, 0); i < text.size(); ++i) {
        if (d[i] == c)
            return i;
    }
    return -1;
}

namespace {

inline bool endsTagName(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'>' || u == u'/' || u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

// Whether the tag name at `at` (just after "<" or "</") is `name` or ends
// in ":" + name; the position after it in `end`.
bool tagNameIs(QStringView xml, qsizetype at, QStringView name, qsizetype* end)
{
    qsizetype e = at;
    while (e < xml.size() && !endsTagName(xml[e]))
        ++e;
    *end = e;
    const qsizetype length = e - at;
    if (length < name.size())
        return false;
    // Compared in place: the names are one to a few characters long.
    const char16_t* tail = xml.utf16() + (e - name.size());
    for (qsizetype k = 0; k < name.size(); ++k)
        if (tail[k] != name.utf16()[k])
            return false;
    return length == name.size() || xml[e - name.size() - 1] == u':';
}

} // namespace

qsizetype tagNameEnd(QStringView xml, qsizetype at)
{
    qsizetype e = at + 1;
    while (e < xml.size() && !endsTagName(xml[e]))
        ++e;
    return e;
}

qsizetype findStartTag(QStringView xml, QStringView name, qsizetype from)
{
    for (qsizetype at = findChar(xml, u'<', from); at >= 0; at = findChar(xml, u'<', at + 1)) {
        qsizetype end = 0;
        if (at + 1 < xml.size() && tagNameIs(xml, at + 1, name, &end) && end < xml.size())
            return at;
    }
    return -1;
}

qsizetype findTagEnd(QStringView xml, qsizetype at)
{
    QChar quote;
    for (qsizetype i = at + 1; i < xml.size(); ++i) {
        const QChar c = xml[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        } else if (c == u'<') {
            return -1; // a broken start tag
        }
    }
    return -1;
}

std::pair<qsizetype, qsizetype> findClosingTag(QStringView xml, QStringView name, qsizetype from)
{
    // "</" found as a '<' (the character search is vectorised; the
    // two-character one sets up a matcher on every call) followed by '/'.
    for (qsizetype at = findChar(xml, u'<', from); at >= 0; at = findChar(xml, u'<', at + 1)) {
        if (at + 1 >= xml.size() || xml[at + 1] != u'/')
            continue;
        qsizetype end = 0;
        if (!tagNameIs(xml, at + 2, name, &end))
            continue;
        while (end < xml.size() && xml[end].isSpace())
            ++end;
        if (end < xml.size() && xml[end] == u'>')
            return {at, end + 1};
    }
    return {-1, -1};
}

} // namespace xmlscan

namespace {

// Appends `raw` unescaped as unescapeXml does to `out`: in one pass when
// it holds only numeric character references that name a character other
// than "&" (what the later passes could not change), else by unescapeXml.
void appendUnescaped(QString& out, QStringView raw);

// Text of every `t` element of `xml`, unescaped and joined, into `out`.
void joinTextsInto(QString& out, QStringView xml)
{
    out.truncate(0);
    forEachXmlElement(xml, u"t", [&](const XmlElement& t) { appendUnescaped(out, t.content); });
}

// Text of every `t` element of `xml`, unescaped and joined.
QString joinedTexts(QStringView xml)
{
    QString out;
    joinTextsInto(out, xml);
    return out;
}

// The content of the first `v` element: none when there is none.
std::optional<QStringView> firstValueContent(QStringView cell)
{
    const auto v = firstXmlElement(cell, u"v");
    return v ? std::optional<QStringView>(v->content) : std::nullopt;
}

// The text of the first `v` element, unescaped, into `out`; empty when
// there is none. A view of the cell's own text when nothing is escaped,
// else of `out`.
QStringView firstValueText(QStringView cell, QString& out)
{
    const auto content = firstValueContent(cell);
    if (!content)
        return QStringView();
    const char16_t* c = content->utf16();
    if (std::none_of(c, c + content->size(), [](char16_t u) { return u == u'&' || u == u'_'; }))
        return *content;
    out.truncate(0);
    appendUnescaped(out, *content);
    return out;
}

std::optional<qint64> integerOf(QStringView text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Whether `text` is a plain decimal: an optional minus, digits, and a
// point with digits after it; short enough for a stack buffer.
bool isPlainDecimal(QStringView text)
{
    if (text.size() > 40)
        return false;
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digitsStart = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i == digitsStart)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != u'.')
        return false;
    const qsizetype fractionStart = ++i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    return i > fractionStart && i == text.size();
}

std::optional<double> finiteDoubleOf(QStringView text)
{
    if (isPlainDecimal(text)) {
        // Correctly rounded, as QString::toDouble is, without its locale
        // machinery.
        char ascii[48];
        for (qsizetype i = 0; i < text.size(); ++i)
            ascii[i] = char(text[i].unicode());
        double v = 0;
        const auto r = std::from_chars(ascii, ascii + text.size(), v);
        if (r.ec == std::errc() && r.ptr == ascii + text.size())
            return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// `text` without its trailing white space.
QStringView trimmedEnd(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.first(end);
}

QString utf8Part(const ZipEntryMap& entries, const QString& name)
{
    const QByteArray* bytes = entries.find(name);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// A sheet row before padding: its cells, padded as they come while their
// columns rise (as every writer stores them), else by column.
// The texts lie in the sheet's table already.
struct SparseRow {
    qint64 number = 0;
    std::vector<SheetText> padded; // the row so far, while its columns rise
    std::vector<std::pair<int, SheetText>> cells; // every cell, once a column came again or back
    bool sparse = false;

    void put(int column, SheetText text)
    {
        if (!sparse && size_t(column) >= padded.size()) {
            padded.resize(size_t(column));
            padded.push_back(text);
            return;
        }
        if (!sparse) {
            for (size_t c = 0; c < padded.size(); ++c)
                cells.emplace_back(int(c), padded[c]);
            padded.clear();
            sparse = true;
        }
        cells.emplace_back(column, text);
    }

    void clear()
    {
        number = 0;
        padded.clear();
        cells.clear();
        sparse = false;
    }
};

// What the cells of one worksheet share while they are read.
struct CellReading {
    bool date1904 = false;
    const QSet<int>& dateStyles;
    const QStringList& sharedStrings;
    ColumnTexts texts; // the sheet's table, repeated texts of a column shared
    std::vector<std::optional<SheetText>> sharedPlaces; // of each shared string once in the table
    QString scratch; // an unescaped text
};

// The value of the only child of a cell's content `<open>X</close>` with no
// "<" in X: what the scanner finds there as the first element, without the
// scan; none for any other content.
std::optional<QStringView> onlyChildText(QStringView content, QLatin1StringView open, QLatin1StringView close)
{
    if (content.size() < open.size() + close.size())
        return std::nullopt;
    // Compared by hand: the tags are a few characters.
    const char16_t* d = content.utf16();
    for (qsizetype i = 0; i < open.size(); ++i)
        if (d[i] != char16_t(uchar(open[i].toLatin1())))
            return std::nullopt;
    const char16_t* tail = d + content.size() - close.size();
    for (qsizetype i = 0; i < close.size(); ++i)
        if (tail[i] != char16_t(uchar(close[i].toLatin1())))
            return std::nullopt;
    const QStringView inner = content.sliced(open.size(), content.size() - open.size() - close.size());
    const char16_t* c = inner.utf16();
    if (std::find(c, c + inner.size(), u'<') != c + inner.size())
        return std::nullopt;
    return inner;
}

// The text of the first `v` element of a cell's content, as firstValueText.
QStringView cellValueText(QStringView content, QString& scratch)
{
    const auto value = onlyChildText(content, QLatin1StringView("<v>"), QLatin1StringView("</v>"));
    if (!value)
        return firstValueText(content, scratch);
    const char16_t* c = value->utf16();
    if (std::none_of(c, c + value->size(), [](char16_t u) { return u == u'&' || u == u'_'; }))
        return *value;
    scratch.truncate(0);
    appendUnescaped(scratch, *value);
    return scratch;
}

// The attributes "r", "t" and "s" of a cell, as xmlAttrView finds them.
struct CellAttributes {
    std::optional<QStringView> r;
    std::optional<QStringView> t;
    std::optional<QStringView> s;
};

// The attributes of a cell in one pass when they are plain: name="value"
// pairs apart by ASCII white space, values without white space (so a name
// can only start a pair, and the first pair of a name is what xmlAttrView
// finds); none otherwise.
std::optional<CellAttributes> plainCellAttributes(QStringView text)
{
    CellAttributes out;
    const char16_t* d = text.utf16();
    const qsizetype size = text.size();
    const auto separator = [](char16_t u) { return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n'; };
    qsizetype i = 0;
    for (;;) {
        const qsizetype before = i;
        while (i < size && separator(d[i]))
            ++i;
        if (i == size)
            return out;
        if (i == before && i > 0)
            return std::nullopt; // a pair must follow white space
        const qsizetype nameStart = i;
        while (i < size && d[i] != u'=' && d[i] != u'"' && d[i] != u'\'' && !QChar::isSpace(d[i]))
            ++i;
        if (i == nameStart || i + 1 >= size || d[i] != u'=' || (d[i + 1] != u'"' && d[i + 1] != u'\''))
            return std::nullopt;
        const QStringView name(d + nameStart, i - nameStart);
        const char16_t quote = d[i + 1];
        const qsizetype valueStart = i + 2;
        i = valueStart;
        while (i < size && d[i] != quote) {
            if (QChar::isSpace(d[i]))
                return std::nullopt;
            ++i;
        }
        if (i == size)
            return std::nullopt;
        const QStringView value(d + valueStart, i - valueStart);
        ++i;
        if (name.size() == 1) {
            std::optional<QStringView>* slot = name[0] == u'r' ? &out.r
                : name[0] == u't'                              ? &out.t
                : name[0] == u's'                              ? &out.s
                                                               : nullptr;
            if (slot && !*slot)
                *slot = value;
        }
    }
}

CellAttributes cellAttributes(QStringView text)
{
    if (auto plain = plainCellAttributes(text))
        return *plain;
    return {xmlAttrView(text, u"r"), xmlAttrView(text, u"t"), xmlAttrView(text, u"s")};
}

// The text of one cell of `column` by its type and style, without
// trailing white space.
SheetText cellText(const XmlElement& cell, QStringView type, std::optional<qint64> style, int column,
                   CellReading& reading)
{
    QString& scratch = reading.scratch;
    // The types compared by hand: they are one to nine characters.
    const auto typeIs = [&type](QLatin1StringView name) {
        if (type.size() != name.size())
            return false;
        for (qsizetype i = 0; i < type.size(); ++i)
            if (type[i].unicode() != char16_t(name[i].unicode()))
                return false;
        return true;
    };
    if (typeIs(QLatin1StringView("s"))) {
        const auto index = integerOf(cellValueText(cell.content, scratch));
        const QStringList& strings = reading.sharedStrings;
        if (!index || *index < 0 || *index >= strings.size())
            return SheetText{};
        std::optional<SheetText>& place = reading.sharedPlaces[size_t(*index)];
        if (!place)
            place = reading.texts.text(trimmedEnd(QStringView(strings[qsizetype(*index)])));
        return *place;
    }
    if (typeIs(QLatin1StringView("inlineStr"))) {
        scratch.truncate(0);
        if (const auto text = onlyChildText(cell.content, QLatin1StringView("<is><t>"), QLatin1StringView("</t></is>")))
            appendUnescaped(scratch, *text);
        else
            joinTextsInto(scratch, cell.content);
        return reading.texts.cell(column, trimmedEnd(QStringView(scratch)));
    }
    if (typeIs(QLatin1StringView("str")))
        return reading.texts.cell(column, trimmedEnd(cellValueText(cell.content, scratch)));
    if (typeIs(QLatin1StringView("b")))
        return reading.texts.cell(column,
                                  cellValueText(cell.content, scratch).trimmed() == QLatin1String("1")
                                      ? QStringView(u"1")
                                      : QStringView(u"0"));
    if (typeIs(QLatin1StringView("e")))
        return SheetText{};
    const QStringView text = cellValueText(cell.content, scratch).trimmed();
    if (text.isEmpty())
        return SheetText{};
    if (style && *style >= 0 && *style <= INT_MAX && reading.dateStyles.contains(int(*style))) {
        if (const auto serial = finiteDoubleOf(text)) {
            SheetRows& table = reading.texts.table();
            const qsizetype length = writeExcelSerialDate(reading.date1904, *serial, table.textRoom(32));
            if (length >= 0)
                return table.commitText(length);
        }
        return reading.texts.cell(column, text);
    }
    return reading.texts.cell(column, text.first(normalizedExcelNumericLength(text)));
}

// The cells of one row from its cell elements, in file order; cells past
// XFD dropped. `forEachCell` calls its argument with each cell element.
template <typename ForEachCell>
void rowCellsOf(ForEachCell&& forEachCell, qint64 number, CellReading& reading, qsizetype expectedCells, SparseRow& out)
{
    out.clear();
    out.number = number;
    out.padded.reserve(size_t(expectedCells));
    int previous = -1;
    forEachCell([&](const XmlElement& cell) {
        const CellAttributes attributes = cellAttributes(cell.attributes);
        const auto fromRef = attributes.r ? colIndexFromRef(*attributes.r) : std::nullopt;
        const int column = fromRef ? *fromRef : std::min(previous + 1, kMaxXlsxColumns);
        previous = column;
        if (column >= kMaxXlsxColumns)
            return;
        const QStringView type = attributes.t.value_or(QStringView());
        const auto style = attributes.s ? integerOf(*attributes.s) : std::nullopt;
        out.put(column, cellText(cell, type, style, column, reading));
    });
}

// Appends the row padded to its last column to `table`; a later cell of a
// column wins.
void appendPaddedRow(const SparseRow& sparse, SheetRows& table)
{
    if (!sparse.sparse) {
        table.appendRow(sparse.padded.data(), qsizetype(sparse.padded.size()));
        return;
    }
    int last = -1;
    for (const auto& [column, text] : sparse.cells)
        last = std::max(last, column);
    std::vector<SheetText> row(size_t(last + 1));
    for (const auto& [column, text] : sparse.cells)
        row[size_t(column)] = text;
    table.appendRow(row.data(), qsizetype(row.size()));
}

qsizetype paddedWidth(const SparseRow& sparse)
{
    if (!sparse.sparse)
        return qsizetype(sparse.padded.size());
    int last = -1;
    for (const auto& cell : sparse.cells)
        last = std::max(last, cell.first);
    return last + 1;
}

// The row number of each row element: attribute "r" when it is an integer,
// else the element's ordinal.
template <typename Visit>
void forEachRow(QStringView xml, Visit&& visit)
{
    qint64 ordinal = 0;
    forEachXmlElement(xml, u"row", [&](const XmlElement& row) {
        ++ordinal;
        const auto r = xmlAttrView(row.attributes, u"r");
        const auto number = r ? integerOf(*r) : std::nullopt;
        visit(row, number.value_or(ordinal));
    });
}

// Digits of the first run of digits in `name`, without leading zeros.
QString firstDigitRun(const QString& name)
{
    qsizetype i = 0;
    while (i < name.size() && !name[i].isDigit())
        ++i;
    qsizetype j = i;
    while (j < name.size() && name[j] >= u'0' && name[j] <= u'9')
        ++j;
    qsizetype k = i;
    while (k + 1 < j && name[k] == u'0')
        ++k;
    return name.mid(k, j - k);
}

bool isNumberedSheetPart(const QString& name)
{
    static const QLatin1String prefix("xl/worksheets/sheet");
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".xml")))
        return false;
    const QStringView digits = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - 4);
    if (digits.isEmpty())
        return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

std::optional<XmlElement> firstXmlElement(QStringView xml, QStringView name)
{
    std::optional<XmlElement> found;
    // The scan stops at the first element: every later one is passed over
    // by returning early through the flag.
    qsizetype from = 0;
    while (!found) {
        const qsizetype at = xmlscan::findStartTag(xml, name, from);
        if (at < 0)
            return std::nullopt;
        const qsizetype tagEnd = xmlscan::findTagEnd(xml, at);
        if (tagEnd < 0)
            return std::nullopt;
        const qsizetype attrStart = xmlscan::tagNameEnd(xml, at);
        XmlElement element;
        if (xml[tagEnd - 1] == u'/') {
            element.selfClosing = true;
            element.attributes = xml.sliced(attrStart, tagEnd - 1 - attrStart);
            return element;
        }
        element.attributes = xml.sliced(attrStart, tagEnd - attrStart);
        const auto close = xmlscan::findClosingTag(xml, name, tagEnd + 1);
        if (close.first < 0)
            return std::nullopt; // no later element can close either
        element.content = xml.sliced(tagEnd + 1, close.first - tagEnd - 1);
        found = element;
        from = close.second;
    }
    return found;
}

std::optional<QString> xmlAttr(QStringView text, QStringView name)
{
    const auto value = xmlAttrView(text, name);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

std::optional<QStringView> xmlAttrView(QStringView text, QStringView name)
{
    if (name.isEmpty())
        return std::nullopt;
    // The name's first character found by the vectorised search, the rest
    // compared in place: the names are one to a few characters long.
    for (qsizetype at = xmlscan::findChar(text, name.front().unicode(), 0); at >= 0;
         at = xmlscan::findChar(text, name.front().unicode(), at + 1)) {
        if ((at > 0 && !text[at - 1].isSpace()) || !text.sliced(at).startsWith(name))
            continue;
        qsizetype i = at + name.size();
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size() || text[i] != u'=')
            continue;
        ++i;
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size() || (text[i] != u'"' && text[i] != u'\''))
            continue;
        const QChar quote = text[i];
        const qsizetype close = xmlscan::findChar(text, quote.unicode(), i + 1);
        if (close < 0)
            continue;
        return text.sliced(i + 1, close - i - 1);
    }
    return std::nullopt;
}

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// `_xHHHH_` escapes replaced by their characters.
QString replaceUnderscoreEscapes(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (i + 7 <= text.size() && text[i] == u'_' && text[i + 1] == u'x' && isHexDigit(text[i + 2])
            && isHexDigit(text[i + 3]) && isHexDigit(text[i + 4]) && isHexDigit(text[i + 5]) && text[i + 6] == u'_') {
            out.append(QChar(char16_t(text.sliced(i + 2, 4).toUInt(nullptr, 16))));
            i += 7;
            continue;
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}

// Numeric character references replaced; one that names no character stays.
QString replaceNumericReferences(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
            const bool hex = text[i + 2] == u'x';
            qsizetype j = i + (hex ? 3 : 2);
            const qsizetype digitsStart = j;
            while (j < text.size() && (hex ? isHexDigit(text[j]) : text[j].isDigit() && text[j].unicode() < 0x80))
                ++j;
            if (j > digitsStart && j < text.size() && text[j] == u';' && j - digitsStart <= 8) {
                bool ok = false;
                const uint cp = text.sliced(digitsStart, j - digitsStart).toUInt(&ok, hex ? 16 : 10);
                if (ok && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
                    if (QChar::requiresSurrogates(cp)) {
                        out.append(QChar(QChar::highSurrogate(cp)));
                        out.append(QChar(QChar::lowSurrogate(cp)));
                    } else {
                        out.append(QChar(char16_t(cp)));
                    }
                    i = j + 1;
                    continue;
                }
            }
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}

} // namespace

QString unescapeXml(QStringView text)
{
    const bool amp = xmlscan::findChar(text, u'&', 0) >= 0;
    bool underscore = false;
    for (qsizetype at = xmlscan::findChar(text, u'_', 0); at >= 0 && !underscore;
         at = xmlscan::findChar(text, u'_', at + 1))
        underscore = at + 1 < text.size() && text[at + 1] == u'x';
    if (!amp && !underscore)
        return text.toString();
    if (!amp)
        return replaceUnderscoreEscapes(text);
    QString out =
        underscore ? replaceNumericReferences(replaceUnderscoreEscapes(text)) : replaceNumericReferences(text);
    // The named entities, each in its own pass, &amp; last; none is left to
    // replace once the numeric references took every ampersand.
    if (xmlscan::findChar(out, u'&', 0) < 0)
        return out;
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

namespace {

void appendUnescaped(QString& out, QStringView raw)
{
    const qsizetype start = out.size();
    out.resize(start + raw.size()); // an unescaped text is never longer
    char16_t* d = reinterpret_cast<char16_t*>(out.data()) + start;
    qsizetype n = 0;
    const qsizetype size = raw.size();
    const char16_t* r = raw.utf16();
    bool general = false;
    for (qsizetype i = 0; i < size && !general; ++i) {
        const char16_t c = r[i];
        if (c == u'_' && i + 1 < size && r[i + 1] == u'x') {
            general = true; // an underscore escape
        } else if (c != u'&') {
            d[n++] = c;
        } else if (i + 2 >= size || r[i + 1] != u'#') {
            general = true; // a named entity, or an ampersand that stays
        } else {
            // A numeric reference as replaceNumericReferences reads it.
            const bool hex = r[i + 2] == u'x';
            qsizetype j = i + (hex ? 3 : 2);
            const qsizetype digitsStart = j;
            uint cp = 0;
            for (; j < size && j - digitsStart <= 8; ++j) {
                const char16_t u = r[j];
                if (u >= u'0' && u <= u'9')
                    cp = cp * (hex ? 16 : 10) + uint(u - u'0');
                else if (hex && u >= u'a' && u <= u'f')
                    cp = cp * 16 + uint(u - u'a' + 10);
                else if (hex && u >= u'A' && u <= u'F')
                    cp = cp * 16 + uint(u - u'A' + 10);
                else
                    break;
            }
            if (j == digitsStart || j - digitsStart > 8 || j >= size || r[j] != u';' || cp == 0 || cp > 0x10FFFF
                || (cp >= 0xD800 && cp <= 0xDFFF) || cp == u'&') {
                general = true; // a reference that stays, or a new ampersand
            } else if (QChar::requiresSurrogates(cp)) {
                d[n++] = QChar::highSurrogate(cp);
                d[n++] = QChar::lowSurrogate(cp);
                i = j;
            } else {
                d[n++] = char16_t(cp);
                i = j;
            }
        }
    }
    out.truncate(start + (general ? 0 : n));
    if (general)
        out.append(unescapeXml(raw));
}

} // namespace

std::optional<int> colIndexFromRef(QStringView ref)
{
    qint64 value = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char16_t u = ref[i].unicode();
        int digit;
        if (u >= u'A' && u <= u'Z')
            digit = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            digit = u - u'a' + 1;
        else
            break;
        value = std::min<qint64>(value * 26 + digit, qint64(kMaxXlsxColumns) + 1);
    }
    if (i == 0)
        return std::nullopt;
    return int(std::min<qint64>(value - 1, kMaxXlsxColumns));
}

std::optional<QString> formatExcelSerialDate(bool date1904, double serial)
{
    char16_t buffer[32];
    const qsizetype length = writeExcelSerialDate(date1904, serial, buffer);
    if (length < 0)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

qsizetype writeExcelSerialDate(bool date1904, double serial, char16_t* out)
{
    if (!std::isfinite(serial))
        return -1;
    const double days = (!date1904 && serial >= 60) ? serial - 1 : serial;
    const double ms = std::round(days * 86400000.0); // half away from zero
    // Four thousand years either way keeps the text a plain year.
    if (std::fabs(ms) > 1.3e14)
        return -1;
    // Days and milliseconds since 1970-01-01 (UTC) of the epochs
    // 1899-12-31 and 1904-01-01.
    constexpr qint64 kMsPerDay = 86400000;
    const qint64 epoch = date1904 ? qint64(-24107) * kMsPerDay : qint64(-25568) * kMsPerDay;
    const qint64 total = epoch + qint64(ms);
    const qint64 day = total >= 0 ? total / kMsPerDay : -((-total + kMsPerDay - 1) / kMsPerDay);
    const qint64 secondOfDay = (total - day * kMsPerDay) / 1000;
    // The proleptic Gregorian date of a day count (the civil-from-days
    // algorithm: eras of 400 years from 0000-03-01).
    const qint64 z = day + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int dayOfMonth = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1)
        return -1;
    // "Y-MM-dd HH:mm:ss", the year without padding.
    char16_t* p = out;
    char digits[8];
    int n = 0;
    for (qint64 y = year; y > 0; y /= 10)
        digits[n++] = char('0' + y % 10);
    while (n > 0)
        *p++ = char16_t(digits[--n]);
    const auto two = [&p](char16_t separator, int value) {
        *p++ = separator;
        *p++ = char16_t(u'0' + value / 10);
        *p++ = char16_t(u'0' + value % 10);
    };
    two(u'-', month);
    two(u'-', dayOfMonth);
    two(u' ', int(secondOfDay / 3600));
    two(u':', int(secondOfDay / 60 % 60));
    two(u':', int(secondOfDay % 60));
    return p - out;
}

QString normalizeExcelNumericText(const QString& text)
{
    const qsizetype length = normalizedExcelNumericLength(text);
    return length == text.size() ? text : text.left(length);
}

qsizetype normalizedExcelNumericLength(QStringView text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0 || dot == text.size() - 1)
        return text.size();
    const qsizetype digitsStart = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (dot == digitsStart)
        return text.size();
    for (qsizetype i = digitsStart; i < dot; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return text.size();
    for (qsizetype i = dot + 1; i < text.size(); ++i)
        if (text[i] != u'0')
            return text.size();
    return dot;
}

bool isExcelDateNumFmt(int id, const std::optional<QString>& formatCode)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (!formatCode || formatCode->trimmed().isEmpty())
        return false;
    const QString& code = *formatCode;
    QString cleaned;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                cleaned.append(code.mid(i)); // an unclosed literal stays as it is
                break;
            }
            i = close;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) {
                cleaned.append(code.mid(i));
                break;
            }
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (inner.startsWith(u'h') || inner.startsWith(u'm') || inner.startsWith(u's'))
                cleaned.append(inner);
            i = close;
        } else {
            cleaned.append(c);
        }
    }
    cleaned = cleaned.toLower();
    if (cleaned.contains(QLatin1String("general")))
        return false;
    bool datePart = false;
    for (QChar c : cleaned) {
        const char16_t u = c.unicode();
        if (u == u'0' || u == u'#' || u == u'?')
            return false;
        if (u == u'y' || u == u'm' || u == u'd' || u == u'h' || u == u's')
            datePart = true;
    }
    return datePart;
}

bool isWorkbookDate1904(QStringView workbookXml)
{
    const auto pr = firstXmlElement(workbookXml, u"workbookPr");
    if (!pr)
        return false;
    const QString value = xmlAttr(pr->attributes, u"date1904").value_or(QString()).toLower();
    return value == QLatin1String("1") || value == QLatin1String("true");
}

QStringList parseSharedStrings(QStringView xml)
{
    QStringList strings;
    forEachXmlElement(xml, u"si", [&](const XmlElement& si) {
        if (!si.content.contains(QLatin1String("rPh"))) {
            strings.append(joinedTexts(si.content));
            return;
        }
        // Phonetic runs out, then the texts of what is left.
        QString base;
        qsizetype from = 0;
        while (from < si.content.size()) {
            const qsizetype at = xmlscan::findStartTag(si.content, u"rPh", from);
            if (at < 0)
                break;
            base.append(si.content.sliced(from, at - from));
            const qsizetype tagEnd = xmlscan::findTagEnd(si.content, at);
            if (tagEnd < 0) {
                from = si.content.size();
                break;
            }
            if (si.content[tagEnd - 1] == u'/') {
                from = tagEnd + 1;
                continue;
            }
            const auto close = xmlscan::findClosingTag(si.content, u"rPh", tagEnd + 1);
            from = close.first < 0 ? si.content.size() : close.second;
        }
        if (from < si.content.size())
            base.append(si.content.sliced(from));
        strings.append(joinedTexts(base));
    });
    return strings;
}

QSet<int> parseDateStyleIndices(QStringView stylesXml)
{
    QHash<int, QString> custom;
    forEachXmlElement(stylesXml, u"numFmt", [&](const XmlElement& fmt) {
        const auto id = xmlAttr(fmt.attributes, u"numFmtId");
        const auto code = xmlAttr(fmt.attributes, u"formatCode");
        const auto number = id ? integerOf(*id) : std::nullopt;
        if (number && code && *number >= INT_MIN && *number <= INT_MAX)
            custom.insert(int(*number), unescapeXml(*code));
    });
    QSet<int> dates;
    const auto cellXfs = firstXmlElement(stylesXml, u"cellXfs");
    if (!cellXfs)
        return dates;
    int position = 0;
    forEachXmlElement(cellXfs->content, u"xf", [&](const XmlElement& xf) {
        const auto idText = xmlAttr(xf.attributes, u"numFmtId");
        const auto parsed = idText ? integerOf(*idText) : std::nullopt;
        const int id = parsed && *parsed >= INT_MIN && *parsed <= INT_MAX ? int(*parsed) : 0;
        const auto code = custom.constFind(id);
        if (isExcelDateNumFmt(id, code == custom.constEnd() ? std::nullopt : std::optional<QString>(*code)))
            dates.insert(position);
        ++position;
    });
    return dates;
}

std::vector<std::pair<QString, QString>> resolveWorkbookSheets(const ZipEntryMap& entries)
{
    std::vector<std::pair<QString, QString>> sheets;
    const QString workbookName = QStringLiteral("xl/workbook.xml");
    const QString relsName = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (entries.contains(workbookName) && entries.contains(relsName)) {
        QHash<QString, QString> targets;
        const QString rels = utf8Part(entries, relsName);
        forEachXmlElement(rels, u"Relationship", [&](const XmlElement& rel) {
            const auto id = xmlAttr(rel.attributes, u"Id");
            auto target = xmlAttr(rel.attributes, u"Target");
            if (!id || !target)
                return;
            target->replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (target->startsWith(QLatin1Char('/')))
                target->remove(0, 1);
            else if (!target->startsWith(QLatin1String("xl/")))
                target->prepend(QLatin1String("xl/"));
            targets.insert(*id, *target);
        });
        const QString workbook = utf8Part(entries, workbookName);
        forEachXmlElement(workbook, u"sheet", [&](const XmlElement& sheet) {
            const auto name = xmlAttr(sheet.attributes, u"name");
            auto id = xmlAttr(sheet.attributes, u"r:id");
            if (!id)
                id = xmlAttr(sheet.attributes, u"id");
            if (!id)
                return;
            const auto path = targets.constFind(*id);
            if (path == targets.constEnd() || !entries.contains(*path))
                return;
            sheets.emplace_back(name ? unescapeXml(*name) : QStringLiteral("Sheet"), *path);
        });
        if (!sheets.empty())
            return sheets;
    }
    std::vector<QString> parts;
    for (const auto& entry : entries.entries())
        if (isNumberedSheetPart(entry.first))
            parts.push_back(entry.first);
    std::stable_sort(parts.begin(), parts.end(), [](const QString& a, const QString& b) {
        const QString da = firstDigitRun(a);
        const QString db = firstDigitRun(b);
        return da.size() != db.size() ? da.size() < db.size() : da < db;
    });
    for (size_t i = 0; i < parts.size(); ++i)
        sheets.emplace_back(QStringLiteral("Sheet%1").arg(i + 1), parts[i]);
    return sheets;
}

namespace {

// The cell elements and closing tag of one row, found in one forward pass
// from just after the row's start tag: what forEachXmlElement(content, "c")
// gives over the content up to the first closing row tag, and that closing
// tag. None when the row holds anything else than cells (another element
// at the row's level, a "<" inside a start tag, a cell without its closing
// tag before the row's): such a row is read by the general scanner.
struct ScannedRow {
    std::vector<XmlElement> cells;
    std::pair<qsizetype, qsizetype> close;
};

std::optional<ScannedRow> scanRowCells(QStringView xml, qsizetype begin, size_t expectedCells)
{
    const qsizetype size = xml.size();
    const char16_t* d = xml.utf16();
    // Whether a closing tag named `name` starts at `at` ("</"); its end in `end`.
    const auto closingTag = [&](qsizetype at, QStringView name, qsizetype* end) {
        if (at + 1 >= size || d[at + 1] != u'/' || !xmlscan::tagNameIs(xml, at + 2, name, end))
            return false;
        while (*end < size && xml[*end].isSpace())
            ++*end;
        return *end < size && d[*end] == u'>';
    };
    ScannedRow out;
    out.cells.reserve(expectedCells);
    qsizetype p = begin;
    for (;;) {
        const qsizetype at = xmlscan::findChar(xml, u'<', p);
        if (at < 0 || at + 1 >= size)
            return std::nullopt;
        qsizetype end = 0;
        if (d[at + 1] == u'/') {
            if (!closingTag(at, u"row", &end))
                return std::nullopt;
            out.close = {at, end + 1};
            return out;
        }
        if (!xmlscan::tagNameIs(xml, at + 1, u"c", &end) || end >= size)
            return std::nullopt;
        // The tag's ">", quotes respected; a "<" before it, quoted or not,
        // leaves the row to the general scanner (a quoted one could end the
        // row there).
        qsizetype tagEnd = -1;
        char16_t quote = 0;
        for (qsizetype i = at + 1; i < size; ++i) {
            const char16_t u = d[i];
            if (u == u'<')
                return std::nullopt;
            if (quote != 0) {
                if (u == quote)
                    quote = 0;
            } else if (u == u'"' || u == u'\'') {
                quote = u;
            } else if (u == u'>') {
                tagEnd = i;
                break;
            }
        }
        if (tagEnd < 0)
            return std::nullopt;
        const qsizetype attrStart = xmlscan::tagNameEnd(xml, at);
        XmlElement cell;
        if (d[tagEnd - 1] == u'/') {
            cell.selfClosing = true;
            cell.attributes = xml.sliced(attrStart, tagEnd - 1 - attrStart);
            out.cells.push_back(cell);
            p = tagEnd + 1;
            continue;
        }
        cell.attributes = xml.sliced(attrStart, tagEnd - attrStart);
        // The cell's content runs to its first closing tag; a closing row
        // tag before it ends the row first.
        qsizetype closeAt = tagEnd + 1;
        for (;; ++closeAt) {
            closeAt = xmlscan::findChar(xml, u'<', closeAt);
            if (closeAt < 0)
                return std::nullopt;
            if (closingTag(closeAt, u"c", &end))
                break;
            qsizetype ignored = 0;
            if (closeAt + 1 < size && d[closeAt + 1] == u'/' && xmlscan::tagNameIs(xml, closeAt + 2, u"row", &ignored))
                return std::nullopt;
        }
        cell.content = xml.sliced(tagEnd + 1, closeAt - tagEnd - 1);
        out.cells.push_back(cell);
        p = end + 1;
    }
}

} // namespace

void WorkbookCellBudget::take(qint64 cells)
{
    m_used += cells;
    if (m_used > kMaxWorkbookCells)
        throwValidation(m_message);
}

namespace {

// Reads the rows of one worksheet from its XML text handed over in pieces
// (read), then gives them (finish): what one reading of the whole text
// gives, holding only the text the last piece left unread.
class WorksheetRowStream {
public:
    WorksheetRowStream(bool date1904, const QSet<int>& dateStyles, const QStringList& sharedStrings,
                       WorkbookCellBudget& budget)
        : m_budget(budget), m_reading{date1904,
                                      dateStyles,
                                      sharedStrings,
                                      ColumnTexts(m_out),
                                      std::vector<std::optional<SheetText>>(size_t(sharedStrings.size())),
                                      {}}
    {}
    WorksheetRowStream(const WorksheetRowStream&) = delete;
    WorksheetRowStream& operator=(const WorksheetRowStream&) = delete;

    // Reads the rows of `xml`, the text after what earlier calls consumed,
    // and returns how much of it was consumed: all of it when `last`, else
    // up to the start of the first row (or tag) it cannot yet know whole.
    qsizetype read(QStringView xml, bool last);
    // The rows read; the stream is spent.
    SheetRows finish();

private:
    template <typename ForEachCell>
    void take(qint64 number, ForEachCell&& forEachCell);

    SheetRows m_out; // before m_reading, whose texts go into it
    WorkbookCellBudget& m_budget;
    CellReading m_reading;
    SparseRow m_row;
    std::vector<qint64> m_numbers; // of the row elements in `m_out`
    qint64 m_first = 0;
    qint64 m_taken = 0;
    qint64 m_ordinal = 0;
    std::vector<SparseRow> m_sparse;
    bool m_ordered = true;
    qsizetype m_width = 0;
};

// While the row numbers rise (as every writer stores them) the rows go
// straight into `m_out`, from the first row's number on; once a number comes
// again or back they are kept as SparseRows and sorted at the end. Each
// row's padded cells are taken from the budget as it is read, so memory stays
// within the budget whatever the rows declare; what the rows finally hold is
// settled at the end. Every text of the sheet lies in `m_out`'s characters
// from the start; rows made again keep them.
template <typename ForEachCell>
void WorksheetRowStream::take(qint64 number, ForEachCell&& forEachCell)
{
    if (number < 0 || number > kMaxXlsxRows)
        return;
    SparseRow& row = m_row;
    rowCellsOf(forEachCell, number, m_reading, m_width, row);
    m_width = paddedWidth(row);
    m_budget.take(m_width);
    m_taken += m_width;
    if (m_ordered && !m_numbers.empty() && number <= m_numbers.back()) {
        m_ordered = false;
        for (qint64 n : m_numbers) {
            SparseRow made{n, {}, {}, false};
            const qsizetype at = qsizetype(n - m_first);
            const SheetRowView cells = m_out[at];
            for (qsizetype c = 0; c < cells.size(); ++c)
                made.padded.push_back(m_out.cellAt(at, c));
            m_sparse.push_back(std::move(made));
        }
        m_out.clearRows();
    }
    if (!m_ordered) {
        m_sparse.push_back(row);
        return;
    }
    if (m_numbers.empty())
        m_first = number;
    while (m_out.size() < number - m_first)
        m_out.appendRow();
    appendPaddedRow(row, m_out);
    m_numbers.push_back(number);
}

qsizetype WorksheetRowStream::read(QStringView xml, bool last)
{
    // The row elements as forEachRow finds them (forEachXmlElement's walk
    // over "row", inlined): the cells of a row that holds only cells come
    // from one pass that also finds the row's closing tag. Short of the last
    // piece, a search that reaches the end of `xml` empty-handed stops the
    // reading where it began, to go on once more text has come: every row
    // read so is the one the whole text gives.
    qsizetype from = 0;
    std::pair<qsizetype, qsizetype> close{-2, -2};
    while (from < xml.size()) {
        const qsizetype at = xmlscan::findStartTag(xml, u"row", from);
        if (at < 0) {
            if (last)
                break;
            // A start tag may begin at the last "<".
            qsizetype lastOpen = -1;
            for (qsizetype k = xml.size(); k-- > from;) {
                if (xml[k] == u'<') {
                    lastOpen = k;
                    break;
                }
            }
            return lastOpen >= 0 ? lastOpen : xml.size();
        }
        const qsizetype tagEnd = xmlscan::findTagEnd(xml, at);
        if (tagEnd < 0) {
            if (!last)
                return at;
            break; // a broken start tag ends the rows
        }
        const qsizetype attrStart = xmlscan::tagNameEnd(xml, at);
        const bool selfClosing = xml[tagEnd - 1] == u'/';
        const QStringView attributes = xml.sliced(attrStart, (selfClosing ? tagEnd - 1 : tagEnd) - attrStart);
        const auto rowNumber = [&] {
            ++m_ordinal;
            const auto r = xmlAttrView(attributes, u"r");
            const auto number = r ? integerOf(*r) : std::nullopt;
            return number.value_or(m_ordinal);
        };
        if (selfClosing) {
            take(rowNumber(), [](auto&&) {});
            from = tagEnd + 1;
            continue;
        }
        std::optional<ScannedRow> scanned;
        if (close.first != -1 && close.first <= tagEnd) {
            scanned = scanRowCells(xml, tagEnd + 1, size_t(m_width));
            close = scanned ? scanned->close : xmlscan::findClosingTag(xml, u"row", tagEnd + 1);
        }
        if (close.first < 0) {
            if (!last)
                return at;
            from = tagEnd + 1; // no closing tag: passed over
            continue;
        }
        if (scanned) {
            take(rowNumber(), [&](auto&& visit) {
                for (const XmlElement& cell : scanned->cells)
                    visit(cell);
            });
        } else {
            const QStringView content = xml.sliced(tagEnd + 1, close.first - tagEnd - 1);
            take(rowNumber(), [&](auto&& visit) { forEachXmlElement(content, u"c", visit); });
        }
        from = close.second;
    }
    return xml.size();
}

SheetRows WorksheetRowStream::finish()
{
    SheetRows& out = m_out;
    if (m_ordered) {
        if (m_numbers.empty() || m_numbers.back() == 0) {
            m_budget.take(-m_taken);
            return {};
        }
        return std::move(out);
    }
    out.clearRows();
    std::vector<SparseRow>& rows = m_sparse;
    {
        // A later row element of the same number replaces the earlier one.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const SparseRow& a, const SparseRow& b) { return a.number < b.number; });
        std::vector<SparseRow> unique;
        for (SparseRow& row : rows) {
            if (!unique.empty() && unique.back().number == row.number)
                unique.back() = std::move(row);
            else
                unique.push_back(std::move(row));
        }
        rows = std::move(unique);
    }
    if (rows.empty() || rows.back().number == 0) {
        m_budget.take(-m_taken);
        return {};
    }
    const qint64 first = rows.front().number;
    const qint64 lastNumber = rows.back().number;
    qint64 cells = 0;
    for (const SparseRow& row : rows)
        cells += paddedWidth(row);
    m_budget.take(cells - m_taken);
    out.reserveRows(qsizetype(lastNumber - first + 1));
    size_t next = 0;
    for (qint64 number = first; number <= lastNumber; ++number) {
        if (next < rows.size() && rows[next].number == number)
            appendPaddedRow(rows[next++], out);
        else
            out.appendRow();
    }
    return std::move(out);
}

} // namespace

SheetRows parseWorksheetXml(QStringView xml, bool date1904, const QSet<int>& dateStyles,
                            const QStringList& sharedStrings, WorkbookCellBudget& budget)
{
    WorksheetRowStream stream(date1904, dateStyles, sharedStrings, budget);
    stream.read(xml, true);
    return stream.finish();
}

std::optional<qint64> firstWorksheetRowNumber(QStringView xml)
{
    std::optional<qint64> smallest;
    forEachRow(xml, [&](const XmlElement&, qint64 number) {
        if (number < 0 || number > kMaxXlsxRows)
            return;
        if (!smallest || number < *smallest)
            smallest = number;
    });
    return smallest;
}

bool isWorksheetPart(const QString& name)
{
    return name.startsWith(QLatin1String("xl/worksheets/")) && name.endsWith(QLatin1String(".xml"))
        && !name.contains(QLatin1String("/_rels/"));
}

namespace {

// The length of `bytes` that ends on a whole UTF-8 sequence: without the
// lead byte and continuation bytes of a sequence cut at the end.
qsizetype wholeUtf8Length(QByteArrayView bytes)
{
    const qsizetype end = bytes.size();
    for (qsizetype i = end - 1; i >= 0 && i >= end - 3; --i) {
        const auto b = quint8(bytes[i]);
        if ((b & 0xC0) == 0x80)
            continue;
        if (b < 0xC0)
            return end;
        const qsizetype need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return end - i < need ? i : end;
    }
    return end;
}

} // namespace

SheetRows streamWorksheet(const std::function<void(const WorksheetBytesSink&)>& produce, bool date1904,
                          const QSet<int>& dateStyles, const QStringList& sharedStrings, WorkbookCellBudget& budget,
                          bool* endsWhereItsRootCloses)
{
    WorksheetRowStream stream(date1904, dateStyles, sharedStrings, budget);
    // Decoded as QString::fromUtf8 decodes the whole (a byte order mark at
    // the start dropped): the decoder gets whole sequences only, the bytes
    // of one cut at a slice's end wait for the next slice.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray cut;
    QString pending; // the text not yet consumed
    // The next reading waits until the text left unread has doubled: a row
    // that stays open over many slices (a broken tag) is not scanned again
    // for every slice.
    qsizetype readAt = 0;
    // The part's end is checked as a whole part's is (xmlEndsWhereItsRootCloses)
    // on its start (the first kHeadChars consumed) joined to the text left at
    // the end: the prolog and the root's start tag lie before the first row,
    // its closing tag after the last.
    constexpr qsizetype kHeadChars = 64 * 1024;
    QString head;
    bool consumedAny = false;
    const WorksheetBytesSink consume = [&](const char* data, qsizetype size) {
        QByteArrayView slice(data, size);
        if (!cut.isEmpty()) {
            cut.append(slice);
            slice = cut;
        }
        const qsizetype whole = wholeUtf8Length(slice);
        pending += decoder(slice.first(whole));
        const QByteArray rest = slice.sliced(whole).toByteArray();
        cut = rest;
        if (pending.size() < readAt)
            return;
        const qsizetype consumed = stream.read(pending, false);
        if (consumed > 0) {
            // Up to kHeadChars of the consumed text, from its start: a part
            // of that size is checked on its whole text.
            if (head.size() < kHeadChars)
                head += pending.first(std::min(consumed, kHeadChars - head.size()));
            consumedAny = true;
        }
        pending.remove(0, consumed);
        readAt = 2 * pending.size();
    };
    produce(consume);
    if (!cut.isEmpty())
        pending += QString::fromUtf8(cut);
    if (endsWhereItsRootCloses)
        *endsWhereItsRootCloses = xmlEndsWhereItsRootCloses(consumedAny ? head + pending : pending);
    stream.read(pending, true);
    return stream.finish();
}

bool xmlEndsWhereItsRootCloses(QStringView xml)
{
    qsizetype at = 0;
    const qsizetype size = xml.size();
    const auto skipSpace = [&] {
        while (at < size && xml[at].isSpace())
            ++at;
    };
    // The prolog: a byte-order mark, the declaration, comments, processing
    // instructions and a document type, with white space between them.
    if (at < size && xml[at] == QChar(0xFEFF))
        ++at;
    for (;;) {
        skipSpace();
        if (xml.sliced(at).startsWith(u"<!--")) {
            const qsizetype end = xml.indexOf(u"-->", at + 4);
            if (end < 0)
                return false;
            at = end + 3;
        } else if (xml.sliced(at).startsWith(u"<?") || xml.sliced(at).startsWith(u"<!")) {
            const qsizetype end = xml.indexOf(u'>', at + 2);
            if (end < 0)
                return false;
            at = end + 1;
        } else {
            break;
        }
    }
    if (at >= size || xml[at] != u'<')
        return false;
    const qsizetype nameStart = at + 1;
    qsizetype nameEnd = nameStart;
    while (nameEnd < size && !xml[nameEnd].isSpace() && xml[nameEnd] != u'>' && xml[nameEnd] != u'/')
        ++nameEnd;
    if (nameEnd == nameStart)
        return false;
    const QStringView name = xml.sliced(nameStart, nameEnd - nameStart);
    // The end: the root's closing tag (white space before its ">" allowed),
    // then only white space; or the root's own start tag, self-closing.
    qsizetype end = size;
    while (end > nameEnd && xml[end - 1].isSpace())
        --end;
    if (end <= nameEnd || xml[end - 1] != u'>')
        return false;
    qsizetype close = end - 1;
    while (close > nameEnd && xml[close - 1].isSpace())
        --close;
    if (close - name.size() - 2 >= nameEnd && xml.sliced(close - name.size(), name.size()) == name
        && xml.sliced(close - name.size() - 2, 2) == u"</")
        return true;
    const qsizetype startTagEnd = xml.indexOf(u'>', nameEnd);
    return startTagEnd == end - 1 && xml[startTagEnd - 1] == u'/';
}

QList<TableSheet> parseXlsxBytes(const QByteArray& bytes)
{
    const QString label = QStringLiteral(".xlsx");
    // The worksheets are inflated and read a slice at a time, after the
    // parts they refer to: neither their bytes nor their text is ever whole.
    ZipEntryMap entries = readZipEntries(bytes, label, &isWorksheetPart);
    if (entries.isEmpty())
        throwValidation(QStringLiteral("无法读取 .xlsx 工作簿内容"));
    const QStringList sharedStrings = entries.contains(QStringLiteral("xl/sharedStrings.xml"))
        ? parseSharedStrings(utf8Part(entries, QStringLiteral("xl/sharedStrings.xml")))
        : QStringList();
    const QSet<int> dateStyles = entries.contains(QStringLiteral("xl/styles.xml"))
        ? parseDateStyleIndices(utf8Part(entries, QStringLiteral("xl/styles.xml")))
        : QSet<int>();
    const bool date1904 = entries.contains(QStringLiteral("xl/workbook.xml"))
        && isWorkbookDate1904(utf8Part(entries, QStringLiteral("xl/workbook.xml")));
    const auto sheets = resolveWorkbookSheets(entries);
    if (sheets.empty())
        throwValidation(QStringLiteral(".xlsx 文件中未找到工作表"));
    WorkbookCellBudget budget(zipSizeLimitMessage(label));
    QList<TableSheet> out;
    QHash<QString, qint64> firstCount; // the archive's count before a streamed part's first reading
    for (size_t k = 0; k < sheets.size(); ++k) {
        const QString& path = sheets[k].second;
        if (entries.deferredPlace(path)) {
            // A part two sheets name counts once against the archive's
            // limit: read again from the count it started at.
            const qint64 counted = entries.archiveBytes();
            const bool again = firstCount.contains(path);
            if (again)
                entries.setArchiveBytes(firstCount.value(path));
            else
                firstCount.insert(path, counted);
            const auto produce = [&](const WorksheetBytesSink& consume) {
                inflateDeferredEntry(bytes, entries, path, label, consume);
            };
            bool whole = false;
            SheetRows rows = streamWorksheet(produce, date1904, dateStyles, sharedStrings, budget, &whole);
            if (!whole)
                throwValidation(QStringLiteral("无法读取 .xlsx 工作簿内容"));
            out.append(TableSheet{int(k + 1), sheets[k].first, std::move(rows)});
            if (again)
                entries.setArchiveBytes(counted);
            continue;
        }
        const QByteArray* part = entries.find(path);
        if (!part)
            continue;
        const QString xml = QString::fromUtf8(*part);
        if (!xmlEndsWhereItsRootCloses(xml))
            throwValidation(QStringLiteral("无法读取 .xlsx 工作簿内容"));
        out.append(TableSheet{int(k + 1), sheets[k].first,
                              parseWorksheetXml(xml, date1904, dateStyles, sharedStrings, budget)});
    }
    // The worksheets no sheet names are inflated too (their bytes dropped),
    // so that a damaged or oversized one is refused as when every entry was
    // read whole.
    for (const auto& [name, unused] : entries.entries()) {
        if (entries.deferredPlace(name) && !firstCount.contains(name))
            inflateDeferredEntry(bytes, entries, name, label, [](const char*, qsizetype) {});
    }
    return out;
}

} // namespace zm::imports
