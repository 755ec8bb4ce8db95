#include "data/archive/snapshot_text.h"
#include "core/carried_error.h"

#include "core/canonical_json.h"
#include "core/json_parse.h"
#include "core/failure.h"
#include "domain/sync/sync_digest.h"
#include "core/json_text.h"
#include "core/utf8_bytes.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <thread>

namespace zm::backup {

namespace {

using jsontext::Json;

// Bytes that a string holds as they are: printable ASCII but the quote and
// the backslash.
struct PlainStringBytes {
    std::array<bool, 256> plain{};
    constexpr PlainStringBytes()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    }
};
constexpr PlainStringBytes kPlain;

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The C locale, for reading numbers whatever the process's locale is.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// One pass over the text with an explicit stack of open containers (so no
// depth limit and no recursion). Every check returns false at the first
// byte that nlohmann's strict parser refuses.
class StrictScanner {
public:
    StrictScanner(const char* data, qsizetype size, const std::function<bool(const std::string&)>& wantElements,
                  LoneSurrogates loneSurrogates)
        : m_begin(reinterpret_cast<const unsigned char*>(data)), m_p(m_begin), m_end(m_begin + size),
          m_wantElements(wantElements), m_loneSurrogates(loneSurrogates)
    {}

    std::optional<ScannedJsonDocument> run()
    {
        if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            return std::nullopt;
        if (!document())
            return std::nullopt;
        return std::move(m_result);
    }

private:
    // The byte at the cursor, or -1 at the end of the input (nlohmann's
    // lexer reads a NUL byte outside a string as the end).
    int current() const { return m_p < m_end && *m_p != 0 ? *m_p : -1; }
    void skipWhiteSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool document()
    {
        skipWhiteSpace();
        for (;;) {
            // A value starts here.
            skipWhiteSpace();
            const int c = current();
            if (c < 0)
                return false;
            valueStarts(c);
            switch (c) {
            case '{':
                ++m_p;
                m_stack.push_back('{');
                skipWhiteSpace();
                if (current() == '}') {
                    ++m_p;
                    m_stack.pop_back();
                    break;
                }
                if (!memberKey())
                    return false;
                continue;
            case '[':
                ++m_p;
                m_stack.push_back('[');
                skipWhiteSpace();
                if (current() == ']') {
                    ++m_p;
                    m_stack.pop_back();
                    break;
                }
                continue;
            case '"':
                if (!string())
                    return false;
                break;
            case 't':
                if (!literal("true", 4))
                    return false;
                break;
            case 'f':
                if (!literal("false", 5))
                    return false;
                break;
            case 'n':
                if (!literal("null", 4))
                    return false;
                break;
            default:
                if (c != '-' && !isDigit(static_cast<unsigned char>(c)))
                    return false;
                if (!number())
                    return false;
                break;
            }
            // A value ended: close containers until one goes on.
            for (;;) {
                valueEnded();
                if (m_stack.empty()) {
                    skipWhiteSpace();
                    return current() < 0;
                }
                skipWhiteSpace();
                const int next = current();
                if (next == ',') {
                    ++m_p;
                    if (m_stack.back() == '{' && !memberKey())
                        return false;
                    break;
                }
                if ((next == '}' && m_stack.back() == '{') || (next == ']' && m_stack.back() == '[')) {
                    ++m_p;
                    m_stack.pop_back();
                    continue;
                }
                return false;
            }
        }
    }

    // A member's key and its colon; the value follows.
    bool memberKey()
    {
        skipWhiteSpace();
        if (current() != '"')
            return false;
        const unsigned char* keyStart = m_p;
        bool escaped = false;
        if (!string(&escaped))
            return false;
        if (m_stack.size() == 1)
            m_key = decodedKey(keyStart, m_p, escaped);
        skipWhiteSpace();
        if (current() != ':')
            return false;
        ++m_p;
        return true;
    }

    static std::string decodedKey(const unsigned char* from, const unsigned char* to, bool escaped)
    {
        if (!escaped)
            return std::string(reinterpret_cast<const char*>(from) + 1, static_cast<size_t>(to - from - 2));
        // Rare: let nlohmann decode the escapes of an already checked string.
        return jsontext::parseOrThrow(reinterpret_cast<const char*>(from), reinterpret_cast<const char*>(to))
            .get<std::string>();
    }

    // Records where the value starting with `c` at the cursor begins, when
    // it is a top-level member or an element of a wanted array.
    void valueStarts(int c)
    {
        if (m_stack.size() == 1 && m_stack[0] == '{') {
            TopLevelMember& member = m_result.members.emplace_back();
            member.key = std::move(m_key);
            member.kind = kindOf(c);
            member.span.begin = m_p - m_begin;
            m_inMember = true;
            m_collecting = member.kind == JsonKind::array && m_wantElements && m_wantElements(member.key);
        } else if (m_stack.size() == 2 && m_collecting && m_stack[1] == '[') {
            TopLevelMember& member = m_result.members.back();
            member.elements.push_back(JsonSpan{m_p - m_begin, 0});
            if (c != '{')
                member.elementsAreObjects = false;
            m_inElement = true;
        } else if (m_stack.empty()) {
            m_result.kind = kindOf(c);
        }
    }

    void valueEnded()
    {
        if (m_stack.size() == 2 && m_inElement) {
            m_result.members.back().elements.back().end = m_p - m_begin;
            m_inElement = false;
        } else if (m_stack.size() == 1 && m_inMember) {
            m_result.members.back().span.end = m_p - m_begin;
            m_inMember = false;
            m_collecting = false;
        }
    }

    static JsonKind kindOf(int c)
    {
        switch (c) {
        case '{': return JsonKind::object;
        case '[': return JsonKind::array;
        case '"': return JsonKind::string;
        case 't':
        case 'f': return JsonKind::boolean;
        case 'n': return JsonKind::null;
        default: return JsonKind::number;
        }
    }

    bool literal(const char* text, qsizetype length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, text, static_cast<size_t>(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    // Four hex digits at the cursor as a code unit, or -1.
    int codeUnit()
    {
        if (m_end - m_p < 4)
            return -1;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = utf8bytes::hexDigitValue(m_p[i]);
            if (h < 0)
                return -1;
            unit = unit * 16 + h;
        }
        m_p += 4;
        return unit;
    }

    // The escape after a backslash (the cursor is on the backslash).
    bool escape()
    {
        ++m_p;
        if (m_p == m_end)
            return false;
        switch (*m_p++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': return true;
        case 'u': {
            const unsigned char* start = m_p - 2;
            const int unit = codeUnit();
            if (unit < 0)
                return false;
            if (unit < 0xD800 || unit > 0xDFFF)
                return true;
            if (unit <= 0xDBFF && m_end - m_p >= 2 && m_p[0] == '\\' && m_p[1] == 'u') {
                const unsigned char* afterHigh = m_p;
                m_p += 2;
                const int low = codeUnit();
                if (low >= 0xDC00 && low <= 0xDFFF)
                    return true;
                if (m_loneSurrogates == LoneSurrogates::refused)
                    return false;
                m_p = afterHigh; // the next escape is read on its own
            }
            if (m_loneSurrogates == LoneSurrogates::refused)
                return false;
            m_result.loneSurrogateEscapes.push_back(start - m_begin);
            return true;
        }
        default: return false;
        }
    }

    // Steps over one well-formed UTF-8 sequence of two to four bytes at the
    // cursor; false (the cursor kept) when there is none.
    bool utf8Sequence()
    {
        const std::size_t length = utf8bytes::sequenceLength(m_p, m_end);
        m_p += length;
        return length != 0;
    }

    // A string (the cursor is on its opening quote); `escaped` learns
    // whether it held an escape.
    bool string(bool* escaped = nullptr)
    {
        ++m_p;
        for (;;) {
            while (m_p < m_end && kPlain.plain[*m_p])
                ++m_p;
            if (m_p == m_end)
                return false;
            const unsigned char c = *m_p;
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c == '\\') {
                if (escaped)
                    *escaped = true;
                if (!escape())
                    return false;
            } else if (c < 0x20 || !utf8Sequence()) {
                return false;
            }
        }
    }

    // A number (the cursor is on its sign or first digit). Integers of up
    // to 18 digits always fit; anything else must read as a finite double.
    bool number()
    {
        const unsigned char* start = m_p;
        if (*m_p == '-')
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        bool plainInteger = true;
        if (m_p < m_end && *m_p == '.') {
            plainInteger = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            plainInteger = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        const qsizetype digits = (m_p - start) - (*start == '-' ? 1 : 0);
        if (plainInteger && digits <= 18)
            return true;
        // An integer beyond 64 bits is read as a double, and a double that
        // overflows is refused.
        const std::string text(reinterpret_cast<const char*>(start), static_cast<size_t>(m_p - start));
        return std::isfinite(strtod_l(text.c_str(), nullptr, cLocale()));
    }

    const unsigned char* m_begin;
    const unsigned char* m_p;
    const unsigned char* m_end;
    const std::function<bool(const std::string&)>& m_wantElements;
    const LoneSurrogates m_loneSurrogates;
    std::vector<char> m_stack;
    ScannedJsonDocument m_result;
    std::string m_key;
    bool m_inMember = false;
    bool m_inElement = false;
    bool m_collecting = false;
};

// Builds the value of a text the scanner accepted, with an explicit stack
// of open containers (no recursion). Numbers go through nlohmann, so they
// decode exactly as it decodes them; strings are decoded here, a lone
// surrogate escape into the three-byte form of its code unit.
class CheckedJsonDecoder {
public:
    CheckedJsonDecoder(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    Json run()
    {
        Json root;
        std::vector<Json*> open;
        std::string key;
        for (;;) {
            skipWhiteSpace();
            Json* placed = place(root, open, key, valueAtCursor());
            if (placed->is_structured()) {
                skipWhiteSpace();
                if (*m_p == '}' || *m_p == ']') {
                    ++m_p;
                } else {
                    open.push_back(placed);
                    if (placed->is_object())
                        key = memberKey();
                    continue;
                }
            }
            // A value ended: close containers until one goes on.
            for (;;) {
                if (open.empty())
                    return root;
                skipWhiteSpace();
                const char c = *m_p++;
                if (c == ',') {
                    if (open.back()->is_object())
                        key = memberKey();
                    break;
                }
                open.pop_back(); // '}' or ']'
            }
        }
    }

private:
    static Json* place(Json& root, const std::vector<Json*>& open, const std::string& key, Json value)
    {
        if (open.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& container = *open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        // A key given twice keeps its first place and its last value, as in
        // nlohmann's decoding.
        Json& slot = container[key];
        slot = std::move(value);
        return &slot;
    }

    void skipWhiteSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    std::string memberKey()
    {
        skipWhiteSpace();
        std::string text = string();
        skipWhiteSpace();
        ++m_p; // ':'
        return text;
    }

    // The value at the cursor; an object or array comes back empty, its
    // contents follow.
    Json valueAtCursor()
    {
        switch (*m_p) {
        case '{': ++m_p; return Json::object();
        case '[': ++m_p; return Json::array();
        case '"': return Json(string());
        case 't': m_p += 4; return Json(true);
        case 'f': m_p += 5; return Json(false);
        case 'n': m_p += 4; return Json(nullptr);
        default: {
            const char* start = m_p;
            while (m_p < m_end
                   && (isDigit(static_cast<unsigned char>(*m_p)) || *m_p == '-' || *m_p == '+' || *m_p == '.'
                       || *m_p == 'e' || *m_p == 'E'))
                ++m_p;
            return jsontext::parseOrThrow(start, m_p);
        }
        }
    }

    int codeUnit()
    {
        int unit = 0;
        for (int i = 0; i < 4; ++i)
            unit = unit * 16 + utf8bytes::hexDigitValue(static_cast<unsigned char>(m_p[i]));
        m_p += 4;
        return unit;
    }

    // A string (the cursor is on its opening quote), decoded.
    std::string string()
    {
        std::string out;
        ++m_p;
        for (;;) {
            const char* run = m_p;
            while (*m_p != '"' && *m_p != '\\')
                ++m_p;
            out.append(run, static_cast<size_t>(m_p - run));
            if (*m_p++ == '"')
                return out;
            switch (*m_p++) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const int unit = codeUnit();
                if (unit >= 0xD800 && unit <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char* afterHigh = m_p;
                    m_p += 2;
                    const int low = codeUnit();
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        utf8bytes::appendUtf8(out,
                                              0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                        break;
                    }
                    m_p = afterHigh;
                }
                utf8bytes::appendUtf8(out, char32_t(unit));
                break;
            }
            default: out += m_p[-1]; break; // '"', '\\', '/'
            }
        }
    }

    const char* m_p;
    const char* m_end;
};

[[noreturn]] void throwText(const QString& message) { throw Failure(FailureCode::corruptData, message); }

int snapshotTableIndex(const std::string& name)
{
    const auto& names = snapshotTableNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].size() == qsizetype(name.size()) && names[i] == QLatin1String(name.data(), qsizetype(name.size())))
            return static_cast<int>(i);
    }
    return -1;
}

Json parseSpan(const QByteArray& text, JsonSpan span)
{
    return jsontext::parseJsonText(text.constData() + span.begin, text.constData() + span.end);
}

} // namespace

std::optional<ScannedJsonDocument> scanStrictJson(const char* data, qsizetype size,
                                                  const std::function<bool(const std::string&)>& wantElements,
                                                  LoneSurrogates loneSurrogates)
{
    return StrictScanner(data, size, wantElements, loneSurrogates).run();
}

Json decodeScannedJson(const char* begin, const char* end) { return CheckedJsonDecoder(begin, end).run(); }

SnapshotTables SnapshotTables::index(QByteArray text)
{
    const std::function<bool(const std::string&)> isTable = [](const std::string& key) {
        return snapshotTableIndex(key) >= 0;
    };
    std::optional<ScannedJsonDocument> scanned =
        scanStrictJson(text.constData(), text.size(), isTable, LoneSurrogates::accepted);
    if (!scanned)
        throwText(QStringLiteral("备份数据库 JSON 内容损坏"));
    if (scanned->kind != JsonKind::object)
        throwText(QStringLiteral("备份数据库 JSON 顶层结构必须为对象"));
    // The last member of each table key, as a decoded object keeps it.
    std::array<TopLevelMember*, kSnapshotTableCount> members{};
    for (TopLevelMember& member : scanned->members) {
        const int at = snapshotTableIndex(member.key);
        if (at >= 0)
            members[static_cast<size_t>(at)] = &member;
    }
    SnapshotTables out;
    for (size_t i = 0; i < kSnapshotTableCount; ++i) {
        TopLevelMember* member = members[i];
        if (!member || member->kind == JsonKind::null)
            continue;
        const QString& name = snapshotTableNames()[i];
        if (member->kind != JsonKind::array)
            throwText(QStringLiteral("备份表 ") + name + QStringLiteral(" 格式必须为数组"));
        if (!member->elementsAreObjects)
            throwText(QStringLiteral("备份表 ") + name + QStringLiteral(" 行记录必须为对象"));
        out.m_rows[i] = std::move(member->elements);
    }
    out.m_text = std::move(text);
    out.m_loneSurrogateEscapes = std::move(scanned->loneSurrogateEscapes);
    return out;
}

qsizetype SnapshotTables::rowCount(const QString& name) const
{
    const auto& names = snapshotTableNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return rowCount(static_cast<int>(i));
    }
    return 0;
}

Json SnapshotTables::decodeSpan(JsonSpan span) const
{
    const auto lone = std::lower_bound(m_loneSurrogateEscapes.begin(), m_loneSurrogateEscapes.end(), span.begin);
    if (lone == m_loneSurrogateEscapes.end() || *lone >= span.end)
        return parseSpan(m_text, span);
    return decodeScannedJson(m_text.constData() + span.begin, m_text.constData() + span.end);
}

Json SnapshotTables::row(int table, qsizetype row) const
{
    return decodeSpan(m_rows[static_cast<size_t>(table)][static_cast<size_t>(row)]);
}

Json SnapshotTables::operator[](const std::string& name) const
{
    Json rows = Json::array();
    const int table = snapshotTableIndex(name);
    if (table < 0)
        return rows;
    for (const JsonSpan& span : m_rows[static_cast<size_t>(table)])
        rows.push_back(decodeSpan(span));
    return rows;
}

QByteArray SnapshotTables::canonicalSyncTablesText() const
{
    QByteArray out;
    out.reserve(m_text.size() + 1024);
    out.append('{');
    bool firstTable = true;
    for (const QString& name : sync::syncTableNames()) {
        if (!firstTable)
            out.append(',');
        firstTable = false;
        jsontext::appendCanonicalString(out, name);
        out.append(':');
        out.append('[');
        const int table = snapshotTableIndex(name.toStdString());
        if (table >= 0)
            appendCanonicalRows(out, m_rows[static_cast<size_t>(table)]);
        out.append(']');
    }
    out.append('}');
    return out;
}

void SnapshotTables::appendCanonicalRows(QByteArray& out, const std::vector<JsonSpan>& rows) const
{
    // Each row on its own: decoded, written, dropped.
    auto write = [this, &rows](QByteArray& into, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (i > 0)
                into.append(',');
            jsontext::appendCanonicalJson(into, decodeSpan(rows[i]));
        }
    };
    // A large table (the records of a big ledger: a second or more on one
    // core) is written in slices on a few threads and joined in order.
    constexpr size_t kRowsPerSlice = 8192;
    const size_t workers = std::min<size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 4, (rows.size() + kRowsPerSlice - 1) / kRowsPerSlice});
    if (workers <= 1) {
        write(out, 0, rows.size());
        return;
    }
    std::vector<QByteArray> slices(workers);
    std::vector<std::exception_ptr> errors(workers);
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    auto runSlice = [&](size_t k) {
        errors[k] =
            errorThrownBy([&] { write(slices[k], rows.size() * k / workers, rows.size() * (k + 1) / workers); });
    };
    for (size_t k = 1; k < workers; ++k)
        threads.emplace_back(runSlice, k);
    runSlice(0);
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    for (const QByteArray& slice : slices)
        out.append(slice);
}

Json SnapshotTables::toJson() const
{
    Json document = Json::object();
    for (const QString& name : snapshotTableNames()) {
        const std::string key = name.toStdString();
        document[key] = (*this)[key];
    }
    return document;
}

} // namespace zm::backup
