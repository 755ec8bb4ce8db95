/*
 * Indexes the text of a database snapshot in one scan and decodes its rows only when they are
 * asked for. SnapshotTables::index runs the shared strict scanner and keeps the byte span of each
 * row beside the text those spans point into; the row readers and the canonical writer decode from
 * these spans later. Decoding has two paths: the ordinary parser, and CheckedJsonDecoder for a
 * span holding a lone surrogate escape. That decoder relies on the scanner having accepted the
 * text and does not check the syntax again.
 */
#include "data/archive/snapshot_text.h"
#include "core/carried_error.h"

#include "core/canonical_json.h"
#include "core/json_parse.h"
#include "core/failure.h"
#include "domain/sync/sync_digest.h"
#include "core/json_text.h"
#include "core/strict_json.h"

#include <algorithm>
#include <thread>

namespace zm::archive {

namespace {

using jsontext::Json;

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The shared scanner's events of a snapshot document: the kind of the
// document, its top-level members with their decoded keys and spans, and the
// element spans of the arrays `wantElements` names.
class SnapshotIndexEvents : public strictjson::StrictJsonEvents {
public:
    explicit SnapshotIndexEvents(const std::function<bool(const std::string&)>& wantElements)
        : m_wantElements(wantElements)
    {}

    bool key(std::string_view quoted, bool escaped, std::size_t depth)
    {
        // The key arrives with its quotes, so a key without escapes is just cut out: "tag" is 5
        // bytes and substr(1, 3) gives tag. Deeper keys are ignored, as only top-level members are
        // indexed.
        if (depth == 1)
            m_key = escaped ? strictjson::decodedString(quoted) : std::string(quoted.substr(1, quoted.size() - 2));
        return true;
    }

    // Records where a value begins when it is a top-level member or an
    // element of a wanted array.
    bool value(JsonKind kind, qsizetype begin, std::size_t depth)
    {
        // Depth 0 is the document, 1 a top-level member, 2 an element of its array. When the
        // document is itself an array, its depth 1 values have no key, so m_topIsObject keeps them
        // out of the members.
        if (depth == 1 && m_topIsObject) {
            TopLevelMember& member = result.members.emplace_back();
            member.key = std::move(m_key);
            member.kind = kind;
            member.span.begin = begin;
            // An empty std::function throws when called, so it is tested first; without one, no
            // element spans are collected.
            m_collecting = member.kind == JsonKind::array && m_wantElements && m_wantElements(member.key);
        } else if (depth == 2 && m_collecting) {
            TopLevelMember& member = result.members.back();
            // The end is not known yet; ended() fills it in when the same element closes.
            member.elements.push_back(JsonSpan{begin, 0});
            if (kind != JsonKind::object)
                member.elementsAreObjects = false;
        } else if (depth == 0) {
            result.kind = kind;
            m_topIsObject = kind == JsonKind::object;
        }
        return true;
    }

    bool ended(JsonKind, qsizetype end, std::size_t depth)
    {
        // Values nested deeper than an element also end here, but they match neither depth and
        // leave the spans alone.
        if (depth == 2 && m_collecting) {
            result.members.back().elements.back().end = end;
        } else if (depth == 1 && m_topIsObject) {
            result.members.back().span.end = end;
            m_collecting = false;
        }
        return true;
    }

    void loneSurrogate(qsizetype at) { result.loneSurrogateEscapes.push_back(at); }

    ScannedJsonDocument result;

private:
    // Held by reference, so the function passed in must outlive the scan.
    const std::function<bool(const std::string&)>& m_wantElements;
    std::string m_key;
    bool m_topIsObject = false;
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
        // Pointers to the containers still open, innermost last. They stay valid because only the
        // innermost one grows: an array that reallocates moves its finished elements, not itself
        // or its parents.
        std::vector<Json*> open;
        std::string key;
        // For {"a":[1]} the object becomes the root and is opened, key a is read, the array is
        // placed under it and opened, and 1 is appended. The inner loop then takes ']' and '}',
        // finds nothing open and returns the root.
        for (;;) {
            skipWhiteSpace();
            Json* placed = place(root, open, key, valueAtCursor());
            if (placed->is_structured()) {
                skipWhiteSpace();
                // An empty container closes at once and counts as an ended value; opening it would
                // make the next round read its bracket as a value.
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
        // The first byte settles the kind, and literals are skipped by length, which is sound only
        // on text already scanned.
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

    // A string (the cursor is on its opening quote), decoded.
    std::string string()
    {
        const char* start = m_p++;
        while (*m_p != '"')
            m_p += *m_p == '\\' ? 2 : 1;
        ++m_p;
        return strictjson::decodedString(std::string_view(start, size_t(m_p - start)));
    }

    const char* m_p;
    const char* m_end;
};

[[noreturn]] void throwText(const QString& message) { throw Failure(FailureCode::corruptData, message); }

// Position of the table in document order, or -1 for a key that is not a table.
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
    SnapshotIndexEvents events(wantElements);
    if (!strictjson::scanStrictJson(std::string_view(data, size_t(size)), events, {.loneSurrogates = loneSurrogates}))
        return std::nullopt;
    // The result is a member of a local object, so without the move it would be copied.
    return std::move(events.result);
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
    // With "tag" given first as an array and then as null, the null wins and the table ends up
    // empty. Only the winning member has its kind checked below.
    for (TopLevelMember& member : scanned->members) {
        const int at = snapshotTableIndex(member.key);
        if (at >= 0)
            members[static_cast<size_t>(at)] = &member;
    }
    SnapshotTables out;
    for (size_t i = 0; i < kSnapshotTableCount; ++i) {
        TopLevelMember* member = members[i];
        // A missing table and a null one both count as having no rows.
        if (!member || member->kind == JsonKind::null)
            continue;
        const QString& name = snapshotTableNames()[i];
        if (member->kind != JsonKind::array)
            throwText(QStringLiteral("备份表 ") + name + QStringLiteral(" 格式必须为数组"));
        if (!member->elementsAreObjects)
            throwText(QStringLiteral("备份表 ") + name + QStringLiteral(" 行记录必须为对象"));
        out.m_rows[i] = std::move(member->elements);
    }
    // The spans are offsets, not pointers, so they still fit after the text is moved.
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
    // Finds the first lone surrogate at or after the span's start; the offsets must be ascending.
    // With escapes at 40 and 900, span 100 to 200 finds 900 and takes the ordinary parser, while
    // span 30 to 60 finds 40 and takes the checked decoder.
    const auto lone = std::lower_bound(m_loneSurrogateEscapes.begin(), m_loneSurrogateEscapes.end(), span.begin);
    if (lone == m_loneSurrogateEscapes.end() || *lone >= span.end)
        return parseSpan(m_text, span);
    return decodeScannedJson(m_text.constData() + span.begin, m_text.constData() + span.end);
}

// Neither index is checked: the table must be a valid document position and the row below that
// table's row count.
Json SnapshotTables::row(int table, qsizetype row) const
{
    return decodeSpan(m_rows[static_cast<size_t>(table)][static_cast<size_t>(row)]);
}

// Decodes the whole table into memory; an unknown name gives an empty array, just like a table
// without rows.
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

// Tables follow the order of syncTableNames, not the document's, and one without rows is still
// written as [].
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
            // The comma depends on the row's place in the whole table, not in the slice, so a
            // later slice starts with its own comma and the slices join without separators.
            if (i > 0)
                into.append(',');
            jsontext::appendCanonicalJson(into, decodeSpan(rows[i]));
        }
    };
    // A large table (the records of a big ledger: a second or more on one
    // core) is written in slices on a few threads and joined in order.
    constexpr size_t kRowsPerSlice = 8192;
    // One worker per started 8192 rows, at most 4 and at most the core count, which may be
    // reported as 0. On 8 cores, 20000 rows give 3 workers with bounds 0, 6666, 13333 and 20000;
    // 8192 rows give 1, and an empty table 0.
    const size_t workers = std::min<size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 4, (rows.size() + kRowsPerSlice - 1) / kRowsPerSlice});
    if (workers <= 1) {
        write(out, 0, rows.size());
        return;
    }
    // Each worker writes only its own slot in both vectors, so no lock is needed.
    std::vector<QByteArray> slices(workers);
    std::vector<std::exception_ptr> errors(workers);
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    auto runSlice = [&](size_t k) {
        // An exception leaving a thread's function would end the process, so it is stored and
        // carried to the calling thread.
        errors[k] =
            errorThrownBy([&] { write(slices[k], rows.size() * k / workers, rows.size() * (k + 1) / workers); });
    };
    for (size_t k = 1; k < workers; ++k)
        threads.emplace_back(runSlice, k);
    // The calling thread does the first slice itself, which is why one thread fewer is started.
    runSlice(0);
    // All threads are joined before any error is rethrown, since they use the local vectors by
    // reference. If several slices failed, the earliest in row order is reported.
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    for (const QByteArray& slice : slices)
        out.append(slice);
}

// Every table key is present in the result, with an empty array where the text had no such table.
Json SnapshotTables::toJson() const
{
    Json document = Json::object();
    for (const QString& name : snapshotTableNames()) {
        const std::string key = name.toStdString();
        document[key] = (*this)[key];
    }
    return document;
}

} // namespace zm::archive
