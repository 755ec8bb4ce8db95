#include "data/archive/snapshot_document.h"
#include "core/background_pool.h"
#include "core/carried_error.h"

#include "core/canonical_json.h"
#include "core/failure.h"
#include "core/money.h"
#include "data/archive/snapshot_text.h"
#include "domain/backup/zorvel_manifest.h"
#include "data/db/connection.h"
#include "domain/backup/attachment_references.h"
#include "domain/backup/snapshot_values.h"
#include "core/json_text.h"

#include <QSemaphore>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <condition_variable>
#include <stdexcept>
#include <string_view>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace zm::archive {

namespace {

using jsontext::Json;

// ---- writing -------------------------------------------------------------------

// The fixed text before each value of a row of one table: "{\"key\":" for
// the first column, ",\"key\":" for the others.
template <typename Row>
const std::vector<QByteArray>& keyPrefixesOf()
{
    static const std::vector<QByteArray> prefixes = [] {
        std::vector<QByteArray> out;
        const db::TableInfo& info = Row::tableInfo();
        for (int i = 0; i < info.columnCount(); ++i) {
            QByteArray prefix(i == 0 ? "{" : ",");
            jsontext::appendCanonicalString(prefix, info.columns()[static_cast<size_t>(i)].sqlName);
            prefix.append(':');
            out.push_back(prefix);
        }
        return out;
    }();
    return prefixes;
}

// The most bytes a value's text takes, and the writing of it at `p` (which
// has room for that many); each writer returns the end of what it wrote.
qsizetype snapshotValueBound(qint64) { return 20; }
qsizetype snapshotValueBound(bool) { return 5; }
qsizetype snapshotValueBound(const QString& value) { return jsontext::canonicalStringBound(value); }
qsizetype snapshotValueBound(const BigInt&) { return 22; }
template <typename U>
qsizetype snapshotValueBound(const std::optional<U>& value)
{
    return value ? std::max<qsizetype>(4, snapshotValueBound(*value)) : 4;
}

char* writeSnapshotValue(char* p, qint64 value) { return std::to_chars(p, p + 20, value).ptr; }
char* writeSnapshotValue(char* p, bool value)
{
    if (value) {
        std::memcpy(p, "true", 4);
        return p + 4;
    }
    std::memcpy(p, "false", 5);
    return p + 5;
}
char* writeSnapshotValue(char* p, const QString& value) { return jsontext::writeCanonicalString(p, value); }
char* writeSnapshotValue(char* p, const BigInt& value)
{
    // Stored amounts always fit; a computed one out of range fails with
    // validation "金额超出可存储范围" (checked here without building a Money,
    // whose currency check would run once per value). The money codec's
    // form: an integer within the safe range of a double, else its decimal
    // text in quotes.
    if (!db::detail::fitsInt64(value))
        throwValidation(QStringLiteral("金额超出可存储范围"));
    const qint64 units = value.convert_to<qint64>();
    if (units >= -backup::kMaxSafeJsInteger && units <= backup::kMaxSafeJsInteger)
        return writeSnapshotValue(p, units);
    *p++ = '"';
    p = writeSnapshotValue(p, units);
    *p++ = '"';
    return p;
}
template <typename U>
char* writeSnapshotValue(char* p, const std::optional<U>& value)
{
    if (value)
        return writeSnapshotValue(p, *value);
    std::memcpy(p, "null", 4);
    return p + 4;
}

// The most bytes the text of `row` takes, its closing brace included.
template <typename Row>
qsizetype rowTextBound(const Row& row)
{
    const std::vector<QByteArray>& prefixes = keyPrefixesOf<Row>();
    qsizetype bound = 1;
    row.forEachField([&](int i, const auto& field) {
        bound += prefixes[static_cast<size_t>(i)].size() + snapshotValueBound(field);
    });
    return bound;
}

// Writes the text of `row` at `p` (room for rowTextBound bytes); returns the
// end of what it wrote.
template <typename Row>
char* writeRowText(char* p, const Row& row)
{
    const std::vector<QByteArray>& prefixes = keyPrefixesOf<Row>();
    row.forEachField([&](int i, const auto& field) {
        const QByteArray& prefix = prefixes[static_cast<size_t>(i)];
        std::memcpy(p, prefix.constData(), static_cast<size_t>(prefix.size()));
        p = writeSnapshotValue(p + prefix.size(), field);
    });
    *p++ = '}';
    return p;
}

// The opening of a table's member: its key and the array's bracket.
void appendTableOpening(QByteArray& out, const char* key, bool first)
{
    out.append(first ? "{\"" : ",\"");
    out.append(key);
    out.append("\":[");
}

// Appends `rows` to a table's array that holds `written` rows already, each
// row written straight into room made for it once. `progress` is called
// after every 256 rows, so a streamed text can hand on what is written
// while a large table is still being written.
template <typename Row, typename Progress>
void appendRows(QByteArray& out, const std::vector<Row>& rows, qint64 written, Progress&& progress)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        const qsizetype at = out.size();
        out.resize(at + 1 + rowTextBound(rows[r]));
        char* const begin = out.data();
        char* p = begin + at;
        if (written + qint64(r) > 0)
            *p++ = ',';
        p = writeRowText(p, rows[r]);
        out.resize(p - begin);
        if ((r & 255) == 255)
            progress();
    }
}

// The table's member: its key and its rows.
template <typename Row>
void appendTable(QByteArray& out, const char* key, const std::vector<Row>& rows, bool first)
{
    appendTableOpening(out, key, first);
    appendRows(out, rows, 0, [] {});
    out.append(']');
}

Json snapshotValueJson(qint64 value) { return Json(value); }
Json snapshotValueJson(bool value) { return Json(value); }
// A lone surrogate keeps its three-byte form, as the document reader
// carries it, so the canonical writer escapes it as the export does.
Json snapshotValueJson(const QString& value) { return Json(jsontext::toGeneralizedUtf8(value).toStdString()); }
Json snapshotValueJson(const BigInt& value) { return backup::encodeMinorJson(value); }
template <typename U>
Json snapshotValueJson(const std::optional<U>& value)
{
    return value ? snapshotValueJson(*value) : Json(nullptr);
}

// ---- validation ------------------------------------------------------------------

[[noreturn]] void throwSnapshot(const QString& message) { throw Failure(FailureCode::corruptData, message); }

QString tableText(const char* table) { return QString::fromLatin1(table); }

// The member `key` of a row object, or null when it is absent or JSON null.
// Rows written by the export hold their keys in column order, so the member
// at the column's own position is tried first.
const Json* rowMember(const Json::object_t& row, const std::string& key, size_t position)
{
    if (position < row.size()) {
        const auto& at = *(row.begin() + static_cast<std::ptrdiff_t>(position));
        if (at.first == key)
            return at.second.is_null() ? nullptr : &at.second;
    }
    const auto it = row.find(key);
    if (it == row.end() || it->second.is_null())
        return nullptr;
    return &it->second;
}

// A string value's text; a lone surrogate comes in its three-byte form.
QString textOf(const Json& value) { return jsontext::fromGeneralizedUtf8(value.get_ref<const std::string&>()); }

struct ColumnContext {
    const char* table;
    const db::ColumnInfo* column;
    const Json* value; // null when absent
};

[[noreturn]] void failInteger(const ColumnContext& c)
{
    throwSnapshot(QStringLiteral("表 ") + tableText(c.table) + QStringLiteral(" 缺少有效的整数字段 ")
                  + c.column->sqlName);
}

qint64 readInteger(const ColumnContext& c)
{
    const Json& v = *c.value;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            failInteger(c);
        return v.get<qint64>();
    }
    if (v.is_string()) {
        if (const std::optional<qint64> parsed = backup::parseLenientInteger(jsontext::stringOf(v)))
            return *parsed;
    }
    failInteger(c);
}

void readColumn(const ColumnContext& c, qint64& out)
{
    if (c.value) {
        out = readInteger(c);
        return;
    }
    if (c.column->spec->defaultValue.kind == db::DefaultSpec::Kind::integer) {
        out = c.column->spec->defaultValue.integer;
        return;
    }
    failInteger(c);
}

void readColumn(const ColumnContext& c, std::optional<qint64>& out)
{
    if (c.value)
        out = readInteger(c);
    else
        out.reset();
}

void readColumn(const ColumnContext& c, QString& out)
{
    if (c.value && c.value->is_string()) {
        out = textOf(*c.value);
        return;
    }
    if (!c.value && c.column->spec->defaultValue.kind == db::DefaultSpec::Kind::text) {
        out = QString::fromUtf8(c.column->spec->defaultValue.text);
        return;
    }
    throwSnapshot(QStringLiteral("表 ") + tableText(c.table) + QStringLiteral(" 缺少有效的文本字段 ")
                  + c.column->sqlName);
}

void readColumn(const ColumnContext& c, std::optional<QString>& out)
{
    if (!c.value) {
        out.reset();
        return;
    }
    if (!c.value->is_string())
        throwSnapshot(QStringLiteral("表 ") + tableText(c.table) + QStringLiteral(" 文本字段 ") + c.column->sqlName
                      + QStringLiteral(" 类型损坏"));
    out = textOf(*c.value);
}

void readColumn(const ColumnContext& c, bool& out)
{
    if (!c.value && c.column->spec->defaultValue.kind == db::DefaultSpec::Kind::boolean) {
        out = c.column->spec->defaultValue.boolean;
        return;
    }
    if (c.value) {
        if (c.value->is_boolean()) {
            out = c.value->get<bool>();
            return;
        }
        if (c.value->is_number_integer() && (!c.value->is_number_unsigned() || c.value->get<quint64>() <= 1)) {
            const qint64 n = c.value->get<qint64>();
            if (n == 0 || n == 1) {
                out = n == 1;
                return;
            }
        }
    }
    throwSnapshot(QStringLiteral("表 ") + tableText(c.table) + QStringLiteral(" 布尔字段 ") + c.column->sqlName
                  + QStringLiteral(" 类型损坏"));
}

QString fieldLabel(const ColumnContext& c) { return tableText(c.table) + QLatin1Char('.') + c.column->sqlName; }

void readColumn(const ColumnContext& c, BigInt& out)
{
    if (!c.value && c.column->spec->defaultValue.kind == db::DefaultSpec::Kind::integer) {
        out = c.column->spec->defaultValue.integer;
        return;
    }
    static const Json nullValue;
    out = backup::decodeMinorJson(c.value ? *c.value : nullValue, fieldLabel(c));
}

void readColumn(const ColumnContext& c, std::optional<BigInt>& out)
{
    if (c.value)
        out = BigInt(backup::decodeMinorJson(*c.value, fieldLabel(c)));
    else
        out.reset();
}

// The row count against the manifest's table_counts entry.
void checkManifestCount(const char* table, qsizetype rows, const backup::ZorvelManifest* manifest)
{
    if (!manifest)
        return;
    if (const std::optional<qint64> count = manifest->countOf(tableText(table)); count && *count != qint64(rows))
        throwSnapshot(
            QStringLiteral("备份表 %1 记录数（%2）与清单（%3）不一致").arg(tableText(table)).arg(rows).arg(*count));
}

// The column keys of a table, in column order.
template <typename Row>
const std::vector<std::string>& columnKeysOf()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const db::ColumnInfo& column : Row::tableInfo().columns())
            k.push_back(column.sqlName.toStdString());
        return k;
    }();
    return keys;
}

// One row object into `row`, column by column in key order.
template <typename Row>
void readRow(const char* table, const Json::object_t& object, Row& row)
{
    const db::TableInfo& info = Row::tableInfo();
    const std::vector<std::string>& keys = columnKeysOf<Row>();
    row.forEachFieldMut([&](int i, auto& field) {
        const size_t index = static_cast<size_t>(i);
        readColumn(ColumnContext{table, &info.columns()[index], rowMember(object, keys[index], index)}, field);
    });
}

// The rows of one table (tableMaps, then every row column by column).
// This and the other per-table steps below stay out of line: inlined into
// their 22-table callers, they made this file's Release compile a tenth
// slower, for one call per table.
template <typename Row>
[[gnu::noinline]] void readTable(const Json& document, const char* table, const backup::ZorvelManifest* manifest,
                                 std::vector<Row>& out)
{
    const Json* array = nullptr;
    if (document.is_object()) {
        const auto it = document.find(table);
        if (it != document.end() && !it->is_null())
            array = &*it;
    }
    static const Json emptyArray = Json::array();
    if (!array)
        array = &emptyArray;
    if (!array->is_array())
        throwSnapshot(QStringLiteral("备份表 ") + tableText(table) + QStringLiteral(" 必须为数组"));
    for (const Json& row : *array) {
        if (!row.is_object())
            throwSnapshot(QStringLiteral("备份表 ") + tableText(table) + QStringLiteral(" 行记录格式损坏"));
    }
    checkManifestCount(table, qsizetype(array->size()), manifest);
    out.clear();
    out.reserve(array->size());
    for (const Json& rowJson : *array)
        readRow(table, rowJson.get_ref<const Json::object_t&>(), out.emplace_back());
}

// The members of one row object of a checked text (snapshot_text.h),
// walked without building its tree: for each column the text of its value
// (the last one when a key is given twice), decoded into a value only when
// the column is read, exactly as the decoded document would hold it.
class RowText {
public:
    static constexpr int kMaxColumns = 64;

    template <typename Row>
    void scan(const char* begin, const char* end)
    {
        const std::vector<std::string>& keys = columnKeysOf<Row>();
        m_p = begin + 1;
        m_end = end;
        m_values.fill(Token{});
        skipWhiteSpace();
        if (*m_p == '}')
            return;
        for (size_t ordinal = 0;; ++ordinal) {
            const char* keyBegin = m_p;
            const bool escaped = skipString();
            const std::string decoded = escaped ? decodeScannedJson(keyBegin, m_p).get<std::string>() : std::string();
            const std::string_view key =
                escaped ? std::string_view(decoded) : std::string_view(keyBegin + 1, size_t(m_p - keyBegin - 2));
            skipWhiteSpace();
            ++m_p; // ':'
            skipWhiteSpace();
            const char* valueBegin = m_p;
            skipValue();
            const int column = columnOf(keys, key, ordinal);
            if (column >= 0)
                m_values[static_cast<size_t>(column)] = Token{valueBegin, m_p};
            skipWhiteSpace();
            if (*m_p++ != ',')
                return; // '}'
            skipWhiteSpace();
        }
    }

    // The value of column `i`, or null when it is absent or JSON null; the
    // pointer stays valid until the next call.
    const Json* value(int i)
    {
        const Token& token = m_values[static_cast<size_t>(i)];
        if (!token.begin || *token.begin == 'n')
            return nullptr;
        m_value = decodeToken(token);
        return &m_value;
    }

private:
    struct Token {
        const char* begin = nullptr;
        const char* end = nullptr;
    };

    static int columnOf(const std::vector<std::string>& keys, std::string_view key, size_t ordinal)
    {
        if (ordinal < keys.size() && keys[ordinal] == key)
            return static_cast<int>(ordinal);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key)
                return static_cast<int>(i);
        }
        return -1;
    }

    static Json decodeToken(const Token& t)
    {
        switch (*t.begin) {
        case '"': {
            if (std::memchr(t.begin, '\\', static_cast<size_t>(t.end - t.begin)))
                return decodeScannedJson(t.begin, t.end);
            return Json(std::string(t.begin + 1, static_cast<size_t>(t.end - t.begin - 2)));
        }
        case 't': return Json(true);
        case 'f': return Json(false);
        case '{':
        case '[': return decodeScannedJson(t.begin, t.end);
        default: break;
        }
        // A plain integer of up to 18 digits, typed as nlohmann types it
        // (unsigned unless negative); any other number through nlohmann.
        const bool negative = *t.begin == '-';
        const char* digits = t.begin + (negative ? 1 : 0);
        const qsizetype length = t.end - digits;
        if (length > 0 && length <= 18 && std::all_of(digits, t.end, [](char c) { return c >= '0' && c <= '9'; })) {
            qint64 n = 0;
            std::from_chars(digits, t.end, n);
            return negative ? Json(-n) : Json(static_cast<quint64>(n));
        }
        return jsontext::parseOrThrow(t.begin, t.end);
    }

    void skipWhiteSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Skips the string at the cursor; whether it held an escape.
    bool skipString()
    {
        ++m_p;
        bool escaped = false;
        for (;;) {
            const char c = *m_p++;
            if (c == '"')
                return escaped;
            if (c == '\\') {
                escaped = true;
                ++m_p;
            }
        }
    }
    void skipValue()
    {
        if (*m_p == '"') {
            skipString();
            return;
        }
        if (*m_p == '{' || *m_p == '[') {
            int depth = 0;
            do {
                if (*m_p == '"') {
                    skipString();
                    continue;
                }
                if (*m_p == '{' || *m_p == '[')
                    ++depth;
                else if (*m_p == '}' || *m_p == ']')
                    --depth;
                ++m_p;
            } while (depth > 0);
            return;
        }
        while (m_p < m_end && *m_p != ',' && *m_p != '}' && *m_p != ' ' && *m_p != '\n' && *m_p != '\r' && *m_p != '\t')
            ++m_p;
    }

    const char* m_p = nullptr;
    const char* m_end = nullptr;
    std::array<Token, kMaxColumns> m_values{};
    Json m_value;
};

// One row of a checked text into `row`, column by column in key order, as
// readRow reads the decoded object.
template <typename Row>
void readRowText(const char* table, RowText& text, Row& row)
{
    const db::TableInfo& info = Row::tableInfo();
    row.forEachFieldMut([&](int i, auto& field) {
        readColumn(ColumnContext{table, &info.columns()[static_cast<size_t>(i)], text.value(i)}, field);
    });
}

// Runs `read(from, to)` over [0, count) in parts: the first on the calling
// thread, the others offered to the global thread pool; a part no pool
// thread has taken when the caller gets to it runs on the caller too, so it
// never waits for a busy pool. Returns when every part is done; then
// rethrows the failure of the earliest failing part, which is the first
// failure in row order.
template <typename Read>
void readInParts(qsizetype count, const Read& read)
{
    constexpr qsizetype kMinPartRows = 4096;
    const qsizetype parts =
        std::clamp<qsizetype>(count / kMinPartRows, 1, std::clamp(QThread::idealThreadCount(), 1, 4));
    if (parts == 1) {
        read(0, count);
        return;
    }
    struct Part {
        std::atomic<bool> claimed{false};
        std::exception_ptr failure;
        QSemaphore done;
    };
    std::vector<std::shared_ptr<Part>> state;
    for (qsizetype i = 0; i < parts; ++i)
        state.push_back(std::make_shared<Part>());
    auto runPart = [&read, count, parts](Part& part, qsizetype i) {
        part.failure = errorThrownBy([&] { read(count * i / parts, count * (i + 1) / parts); });
        part.done.release();
    };
    // The pool's task holds the part's state, never the caller's frame
    // unless it claims the part, and then the caller waits for it.
    for (qsizetype i = 1; i < parts; ++i) {
        std::shared_ptr<Part> part = state[static_cast<size_t>(i)];
        startInBackground([part, runPart, i] {
            if (!part->claimed.exchange(true))
                runPart(*part, i);
        });
    }
    state[0]->claimed = true;
    runPart(*state[0], 0);
    for (qsizetype i = 1; i < parts; ++i) {
        Part& part = *state[static_cast<size_t>(i)];
        if (!part.claimed.exchange(true))
            runPart(part, i);
    }
    for (const std::shared_ptr<Part>& part : state)
        part->done.acquire();
    for (const std::shared_ptr<Part>& part : state) {
        if (part->failure)
            std::rethrow_exception(part->failure);
    }
}

// The same over an indexed text: its rows are objects already, each is
// decoded when it is read; a long table is read in parts on several threads.
template <typename Row>
[[gnu::noinline]] void readTable(const SnapshotTables& tables, int index, const char* table,
                                 const backup::ZorvelManifest* manifest, std::vector<Row>& out)
{
    const qsizetype count = tables.rowCount(index);
    checkManifestCount(table, count, manifest);
    if (Row::tableInfo().columnCount() > RowText::kMaxColumns)
        throw std::logic_error("too many columns for a row text");
    out.assign(static_cast<size_t>(count), Row());
    const char* text = tables.text().constData();
    readInParts(count, [&](qsizetype from, qsizetype to) {
        RowText rowText;
        for (qsizetype r = from; r < to; ++r) {
            const JsonSpan span = tables.rowSpan(index, r);
            rowText.scan<Row>(text + span.begin, text + span.end);
            readRowText(table, rowText, out[static_cast<size_t>(r)]);
        }
    });
}

// The seed invariants of a restorable document.
void checkSeedInvariants(const ValidatedDatabaseRows& rows)
{
    if (rows.accountBooks.empty())
        throwSnapshot(QStringLiteral("备份数据缺少有效账本（account_book 不能为空），已拒绝恢复"));
    const bool hasCny = std::any_of(rows.currencies.begin(), rows.currencies.end(), [](const db::Currency& c) {
        return c.code.trimmed().toUpper() == QLatin1String("CNY");
    });
    if (!hasCny)
        throwSnapshot(QStringLiteral("备份数据缺少本位币 CNY 配置，已拒绝恢复"));
}

// ORDER BY the primary key columns in key order.
QString orderByKeyOf(const db::TableInfo& info)
{
    QStringList keys;
    for (const int index : info.keyColumns())
        keys << info.columns()[static_cast<size_t>(index)].quotedName;
    return QStringLiteral("ORDER BY ") + keys.join(QStringLiteral(", "));
}

// The two reads of a table with a separate row id: its row ids in key order,
// and its stored columns followed by the row id, in row-id order.
struct RowidReads {
    QString byKey;
    QString stored;
};

RowidReads rowidReadsOf(const db::TableInfo& info)
{
    QStringList columns;
    for (const db::ColumnInfo& column : info.columns())
        columns << column.quotedName;
    return {QStringLiteral("SELECT rowid FROM ") + info.quotedName() + QLatin1Char(' ') + orderByKeyOf(info),
            QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(", rowid FROM ")
                + info.quotedName() + QStringLiteral(" ORDER BY rowid")};
}

// Each row id with its place in key order, sorted by row id. Storage errors
// propagate.
std::vector<std::pair<qint64, size_t>> keyPlacesByRowid(db::Connection& connection, const RowidReads& reads)
{
    std::vector<std::pair<qint64, size_t>> places;
    connection.forEachRow(reads.byKey, {},
                          [&places](const db::RowCursor& row) { places.emplace_back(row.integer(0), places.size()); });
    std::sort(places.begin(), places.end());
    return places;
}

// The rows of `table` in primary-key order. A table keyed by its integer
// column is stored in that order and read straight. A table with a separate
// row id (a text or two-column key) is read in storage order, each row put
// straight into its place in key order: walking the key's index would look
// every row up in the table, one random page read per row (for 100,000
// records most of the export's time). The key order itself still comes from
// SQLite (the row ids along the key's index), so it is exactly the one
// ORDER BY gives; both reads run in the caller's transaction. Storage errors
// propagate.
template <typename Table>
[[gnu::noinline]] std::vector<typename Table::Row> rowsInKeyOrder(db::Connection& connection, const Table& table)
{
    const db::TableInfo& info = table.tableInfo();
    if (!info.hasRowid())
        return connection.selectRows(table, orderByKeyOf(info));
    static const RowidReads reads = rowidReadsOf(info);
    const std::vector<std::pair<qint64, size_t>> places = keyPlacesByRowid(connection, reads);
    const QString& storedSql = reads.stored;
    std::vector<typename Table::Row> out(places.size());
    size_t next = 0;
    bool same = true;
    const int rowidColumn = info.columnCount();
    connection.forEachRow(storedSql, {}, [&](const db::RowCursor& row) {
        if (!same || next == places.size() || row.integer(rowidColumn) != places[next].first) {
            same = false;
            return;
        }
        db::readRow(row, out[places[next++].second]);
    });
    if (!same || next != places.size())
        return connection.selectRows(table, orderByKeyOf(info));
    return out;
}

// ---- the streamed export -----------------------------------------------------------

// Runs tasks one after the other on a thread of its own, in the order they
// were added. The first failure skips the tasks after it and is rethrown by
// add() and finish(). The destructor waits for the running task and drops
// the rest.
class SerialWorker {
public:
    SerialWorker() : m_thread([this] { loop(); }) {}
    ~SerialWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            m_tasks.clear();
        }
        m_wake.notify_all();
        m_thread.join();
    }
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Queues `task`; waits first while kMaxQueued tasks are waiting, so a
    // producer faster than the thread holds back instead of piling up work.
    void add(std::function<void()> task)
    {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_error || m_tasks.size() < kMaxQueued; });
            if (m_error)
                std::rethrow_exception(m_error);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }
    // Queues `task` unless kMaxQueued tasks are waiting; returns whether it
    // did. Rethrows the first failure.
    bool tryAdd(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_error)
                std::rethrow_exception(m_error);
            if (m_tasks.size() >= kMaxQueued)
                return false;
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
        return true;
    }
    // Waits until every task has run; rethrows the first failure.
    void finish()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_error || (m_tasks.empty() && !m_running); });
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closing || !m_tasks.empty(); });
                if (m_closing)
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
                m_running = true;
            }
            m_wake.notify_all();
            std::exception_ptr error;
            error = errorThrownBy([&] { task(); });
            task = nullptr; // its captures go here, on this thread
            {
                std::lock_guard lock(m_mutex);
                m_running = false;
                if (error && !m_error) {
                    m_error = error;
                    m_tasks.clear();
                }
            }
            m_wake.notify_all();
        }
    }

    static constexpr size_t kMaxQueued = 16;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_running = false;
    bool m_closing = false;
    std::exception_ptr m_error;
    std::thread m_thread; // last: it starts once the rest is built
};

// The image paths of the three tables with image columns, each in
// first-seen order, merged in the order the archive lists them.
struct ImagePaths {
    QStringList records, recordPeriods, installments;
    QSet<QString> recordsSeen, recordPeriodsSeen, installmentsSeen;

    QStringList merged() const
    {
        QStringList out = records;
        QSet<QString> seen = recordsSeen;
        for (const QStringList* list : {&recordPeriods, &installments})
            for (const QString& path : *list)
                if (!seen.contains(path)) {
                    seen.insert(path);
                    out.append(path);
                }
        return out;
    }
};

template <typename Row>
constexpr bool kHasImages =
    std::is_same_v<
        Row,
        db::RecordsTable::
            Row> || std::is_same_v<Row, db::RecordPeriodsTable::Row> || std::is_same_v<Row, db::InstallmentsTable::Row>;

// Adds the paths one images value names to its table's list.
template <typename Row>
void addImages(const std::optional<QString>& images, ImagePaths& paths)
{
    if (!images)
        return;
    if constexpr (std::is_same_v<Row, db::RecordsTable::Row>)
        backup::addAttachmentColumnText(*images, paths.records, paths.recordsSeen);
    else if constexpr (std::is_same_v<Row, db::RecordPeriodsTable::Row>)
        backup::addAttachmentColumnText(*images, paths.recordPeriods, paths.recordPeriodsSeen);
    else
        backup::addAttachmentColumnText(*images, paths.installments, paths.installmentsSeen);
}

// What the streamed export shares between its reading and its writing. The
// reading thread owns `counts` and `tables`; everything else belongs to the
// writing thread.
struct SnapshotStream {
    ZipDeflateStream deflate;
    ImagePaths paths;
    std::array<qint64, kSnapshotTableCount> counts{};
    int tables = 0;
    // Every table read in key order, so that no table's text waits whole
    // for its join (the export that drops its text).
    bool inKeyOrder = false;
};

// Rows go from the reading thread to the writing one in batches of this many.
constexpr size_t kBatchRows = 1024;

// The writing side of one table read in storage order: each row's text is
// written as soon as its batch arrives, into that batch's buffer, and the
// texts are joined in key order once the whole table is read.
template <typename Row>
struct SlottedTable {
    struct Slot {
        quint32 buffer = 0;
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    std::mutex mutex; // guards buffers, texts and images while batches are added
    std::vector<QByteArray> buffers;
    // How many rows of each buffer are not joined yet: a buffer goes as soon
    // as its last row is joined, so the table's text is not held twice.
    std::vector<quint32> unjoined;
    std::vector<Slot> texts;
    std::vector<std::optional<QString>> images; // by place, for the tables with images

    explicit SlottedTable(size_t rows) { reset(rows); }

    void reset(size_t rows)
    {
        std::lock_guard lock(mutex);
        buffers.clear();
        unjoined.clear();
        texts.assign(rows, Slot{});
        images.clear();
        if constexpr (kHasImages<Row>)
            images.resize(rows);
    }
    // Writes the batch's texts; may run on any thread, beside other adds.
    void add(const std::vector<Row>& rows, const std::vector<size_t>& places)
    {
        qsizetype bound = 0;
        for (const Row& row : rows)
            bound += rowTextBound(row);
        QByteArray buffer(bound, Qt::Uninitialized);
        std::vector<Slot> written(rows.size());
        char* const begin = buffer.data();
        char* p = begin;
        for (size_t r = 0; r < rows.size(); ++r) {
            char* const end = writeRowText(p, rows[r]);
            written[r] = Slot{0, p - begin, end - p};
            p = end;
        }
        // The bound counts six bytes for every character: give back the rest.
        buffer.truncate(p - begin);
        buffer.squeeze();
        std::lock_guard lock(mutex);
        const auto index = static_cast<quint32>(buffers.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            texts[places[r]] = Slot{index, written[r].offset, written[r].length};
            if constexpr (kHasImages<Row>)
                images[places[r]] = rows[r].images;
        }
        buffers.push_back(std::move(buffer));
        unjoined.push_back(static_cast<quint32>(rows.size()));
    }
    // Appends the rows' texts in key order to `stream`'s text, handing it on
    // as it grows, and collects the image paths in the same order.
    void join(SnapshotStream& stream)
    {
        ZipDeflateStream& deflate = stream.deflate;
        QByteArray& out = deflate.text();
        for (size_t k = 0; k < texts.size(); ++k) {
            if (k > 0)
                out.append(',');
            const Slot& slot = texts[k];
            out.append(buffers[slot.buffer].constData() + slot.offset, slot.length);
            if (--unjoined[slot.buffer] == 0)
                buffers[slot.buffer] = QByteArray();
            if constexpr (kHasImages<Row>)
                addImages<Row>(images[k], stream.paths);
            if ((k & 1023) == 1023)
                deflate.commit();
        }
        reset(0);
    }
};

// Reads `table` in key order on this thread, handing the rows to `writer`
// in batches that are appended as they come. Returns the row count.
template <typename Table>
qint64 streamRowsInKeyOrder(db::Connection& connection, const Table& table, SnapshotStream& stream,
                            SerialWorker& writer)
{
    using Row = typename Table::Row;
    auto batch = std::make_shared<std::vector<Row>>();
    qint64 count = 0;
    qint64 handed = 0;
    const auto handOn = [&] {
        if (batch->empty())
            return;
        writer.add([batch, handed, &stream] {
            ZipDeflateStream& deflate = stream.deflate;
            appendRows(deflate.text(), *batch, handed, [&deflate] { deflate.commit(); });
            if constexpr (kHasImages<Row>)
                for (const Row& row : *batch)
                    addImages<Row>(row.images, stream.paths);
        });
        handed += qint64(batch->size());
        batch = std::make_shared<std::vector<Row>>();
        batch->reserve(kBatchRows);
    };
    batch->reserve(kBatchRows);
    connection.forEachRow(db::selectAllSql(table.tableInfo(), orderByKeyOf(table.tableInfo())), {},
                          [&](const db::RowCursor& row) {
                              db::readRow(row, batch->emplace_back());
                              ++count;
                              if (batch->size() == kBatchRows)
                                  handOn();
                          });
    handOn();
    return count;
}

// Reads a table with a separate row id in storage order, each row given
// its place in key order (as rowsInKeyOrder does), and hands the rows to
// `writer` in batches whose texts are joined in key order at the end. Falls
// back to streamRowsInKeyOrder when the two reads disagree. Returns the row
// count.
template <typename Table>
qint64 streamRowsByRowid(db::Connection& connection, const Table& table, SnapshotStream& stream, SerialWorker& writer)
{
    using Row = typename Table::Row;
    const db::TableInfo& info = table.tableInfo();
    static const RowidReads reads = rowidReadsOf(info);
    const std::vector<std::pair<qint64, size_t>> places = keyPlacesByRowid(connection, reads);
    const QString& storedSql = reads.stored;

    auto slotted = std::make_shared<SlottedTable<Row>>(places.size());
    auto batch = std::make_shared<std::vector<Row>>();
    auto batchPlaces = std::make_shared<std::vector<size_t>>();
    // A batch goes to the writer, or is written here when the writer is
    // behind: the texts of this table may be written in any order.
    const auto handOn = [&] {
        if (batch->empty())
            return;
        if (!writer.tryAdd([slotted, batch, batchPlaces] { slotted->add(*batch, *batchPlaces); }))
            slotted->add(*batch, *batchPlaces);
        batch = std::make_shared<std::vector<Row>>();
        batchPlaces = std::make_shared<std::vector<size_t>>();
        batch->reserve(kBatchRows);
        batchPlaces->reserve(kBatchRows);
    };
    batch->reserve(kBatchRows);
    batchPlaces->reserve(kBatchRows);
    size_t next = 0;
    bool same = true;
    const int rowidColumn = info.columnCount();
    connection.forEachRow(storedSql, {}, [&](const db::RowCursor& row) {
        if (!same || next == places.size() || row.integer(rowidColumn) != places[next].first) {
            same = false;
            return;
        }
        db::readRow(row, batch->emplace_back());
        batchPlaces->push_back(places[next++].second);
        if (batch->size() == kBatchRows)
            handOn();
    });
    if (!same || next != places.size()) {
        writer.add([slotted] { slotted->reset(0); });
        return streamRowsInKeyOrder(connection, table, stream, writer);
    }
    handOn();
    writer.add([slotted, &stream] { slotted->join(stream); });
    return qint64(places.size());
}

// Reads one table on this thread and has `writer` write its member.
template <typename Table>
[[gnu::noinline]] void streamTable(db::Connection& connection, const Table& table, const char* key,
                                   SnapshotStream& stream, SerialWorker& writer)
{
    const int index = stream.tables++;
    writer.add([key, first = index == 0, &stream] { appendTableOpening(stream.deflate.text(), key, first); });
    stream.counts[static_cast<size_t>(index)] = table.tableInfo().hasRowid() && !stream.inKeyOrder
        ? streamRowsByRowid(connection, table, stream, writer)
        : streamRowsInKeyOrder(connection, table, stream, writer);
    writer.add([&stream] {
        stream.deflate.text().append(']');
        stream.deflate.commit();
    });
}

} // namespace

const std::array<QString, kSnapshotTableCount>& snapshotTableNames()
{
    static const std::array<QString, kSnapshotTableCount> names{
#define ZM_SNAPSHOT_NAME(member, Descriptor, key) QStringLiteral(key),
        ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_NAME)
#undef ZM_SNAPSHOT_NAME
    };
    return names;
}

bool isSnapshotTableName(const QString& name)
{
    const auto& names = snapshotTableNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::array<qint64, kSnapshotTableCount> SnapshotRows::rowCounts() const
{
    return {
#define ZM_SNAPSHOT_COUNT(member, Descriptor, key) qint64(member.size()),
        ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_COUNT)
#undef ZM_SNAPSHOT_COUNT
    };
}

qint64 SnapshotRows::totalRows() const
{
    qint64 total = 0;
    for (const qint64 n : rowCounts())
        total += n;
    return total;
}

SnapshotRows exportAll22Tables(db::Connection& connection)
{
    SnapshotRows rows;
#define ZM_SNAPSHOT_EXPORT(member, Descriptor, key)      \
    {                                                    \
        const db::Descriptor table;                      \
        rows.member = rowsInKeyOrder(connection, table); \
    }
    ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_EXPORT)
#undef ZM_SNAPSHOT_EXPORT
    return rows;
}

qint64 ExportedSnapshot::totalRows() const
{
    qint64 total = 0;
    for (const qint64 n : rowCounts)
        total += n;
    return total;
}

namespace {

// Streams the 22 tables into `stream` (see exportSnapshotForArchive): the
// text is complete in the stream, not yet finished, when this returns.
void streamAll22Tables(db::Connection& connection, SnapshotStream& stream)
{
    SerialWorker writer;
#define ZM_SNAPSHOT_STREAM(member, Descriptor, key) streamTable(connection, db::Descriptor(), key, stream, writer);
    ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_STREAM)
#undef ZM_SNAPSHOT_STREAM
    writer.add([&stream] { stream.deflate.text().append('}'); });
    writer.finish();
}

// Gives back to the system what the export's threads freed.
void trimExportHeaps()
{
#if defined(__GLIBC__)
    // The row texts, copies and batches came from the heaps of four and more
    // threads; give what they freed back to the system instead of keeping
    // it until the next export.
    malloc_trim(0);
#endif
}

} // namespace

ExportedSnapshot exportSnapshotForArchive(db::Connection& connection)
{
    SnapshotStream stream;
    streamAll22Tables(connection, stream);
    ZipEntry database = stream.deflate.finish(backup::kDatabaseFileName);
    trimExportHeaps();
    return ExportedSnapshot{std::move(database), QString::fromLatin1(stream.deflate.sha256().toHex()), stream.counts,
                            stream.paths.merged()};
}

qint64 ExportedDocument::totalRows() const
{
    qint64 total = 0;
    for (const qint64 n : rowCounts)
        total += n;
    return total;
}

ExportedDocument exportDocumentForArchive(db::Connection& connection, std::shared_ptr<crypto::Sha256> alsoHash)
{
    SnapshotStream stream;
    stream.inKeyOrder = true;
    stream.deflate.dropHandedOnText();
    if (alsoHash)
        stream.deflate.alsoHashInto(std::move(alsoHash));
    streamAll22Tables(connection, stream);
    DeflatedZipEntry database = stream.deflate.finishDeflated(backup::kDatabaseFileName);
    trimExportHeaps();
    return ExportedDocument{std::move(database), QString::fromLatin1(stream.deflate.sha256().toHex()), stream.counts,
                            stream.paths.merged()};
}

namespace {

// Writes one table's member of `rows` into `stream`, handing its text on as
// it grows, and collects the image paths it names.
template <typename Row>
void deflateTableOfRows(SnapshotStream& stream, const char* key, const std::vector<Row>& rows, bool first)
{
    ZipDeflateStream& deflate = stream.deflate;
    appendTableOpening(deflate.text(), key, first);
    appendRows(deflate.text(), rows, 0, [&deflate] { deflate.commit(); });
    deflate.text().append(']');
    deflate.commit();
    if constexpr (kHasImages<Row>)
        for (const Row& row : rows)
            addImages<Row>(row.images, stream.paths);
}

} // namespace

ExportedDocument documentOfRowsForArchive(const SnapshotRows& rows)
{
    SnapshotStream stream;
    stream.deflate.dropHandedOnText();
    bool first = true;
#define ZM_SNAPSHOT_DEFLATE(member, Descriptor, key)     \
    deflateTableOfRows(stream, key, rows.member, first); \
    first = false;
    ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_DEFLATE)
#undef ZM_SNAPSHOT_DEFLATE
    stream.deflate.text().append('}');
    DeflatedZipEntry database = stream.deflate.finishDeflated(backup::kDatabaseFileName);
    return ExportedDocument{std::move(database), QString::fromLatin1(stream.deflate.sha256().toHex()), rows.rowCounts(),
                            stream.paths.merged()};
}

QByteArray snapshotJsonText(const SnapshotRows& rows)
{
    QByteArray out;
    // Roughly 300 bytes per record-like row: one growth step at most.
    out.reserve(static_cast<qsizetype>(rows.totalRows() * 320 + 512));
    bool first = true;
#define ZM_SNAPSHOT_WRITE(member, Descriptor, key) \
    appendTable(out, key, rows.member, first);     \
    first = false;
    ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_WRITE)
#undef ZM_SNAPSHOT_WRITE
    out.append('}');
    return out;
}

Json snapshotJson(const SnapshotRows& rows)
{
    Json document = Json::object();
#define ZM_SNAPSHOT_JSON(member, Descriptor, key)                                                                \
    {                                                                                                            \
        Json array = Json::array();                                                                              \
        const db::TableInfo& info = db::Descriptor::Row::tableInfo();                                            \
        for (const auto& row : rows.member) {                                                                    \
            Json object = Json::object();                                                                        \
            row.forEachField([&](int i, const auto& field) {                                                     \
                object[info.columns()[static_cast<size_t>(i)].sqlName.toStdString()] = snapshotValueJson(field); \
            });                                                                                                  \
            array.push_back(std::move(object));                                                                  \
        }                                                                                                        \
        document[key] = std::move(array);                                                                        \
    }
    ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_JSON)
#undef ZM_SNAPSHOT_JSON
    return document;
}

ValidatedDatabaseRows parseAndValidateAll22Tables(const Json& document, const backup::ZorvelManifest* manifest,
                                                  bool requireSeedInvariants)
{
    ValidatedDatabaseRows rows;
#define ZM_SNAPSHOT_READ(member, Descriptor, key) readTable(document, key, manifest, rows.member);
    ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_READ)
#undef ZM_SNAPSHOT_READ
    if (requireSeedInvariants)
        checkSeedInvariants(rows);
    return rows;
}

ValidatedDatabaseRows parseAndValidateAll22Tables(const SnapshotTables& tables, const backup::ZorvelManifest* manifest,
                                                  bool requireSeedInvariants)
{
    ValidatedDatabaseRows rows;
    int index = 0;
#define ZM_SNAPSHOT_READ_TEXT(member, Descriptor, key) readTable(tables, index++, key, manifest, rows.member);
    ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_READ_TEXT)
#undef ZM_SNAPSHOT_READ_TEXT
    if (requireSeedInvariants)
        checkSeedInvariants(rows);
    return rows;
}

} // namespace zm::archive
