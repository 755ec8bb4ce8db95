// The text of a snapshot document (database.json) checked once as strict
// JSON and indexed by table, without building a tree of its values: the
// verification of an archive needs to know that the text is JSON, which
// tables it holds and how many rows each has, and a document of 100,000
// records decoded into JSON nodes costs ten times the time of the check and
// ten times the text's size in memory. Rows are decoded one at a time, when
// they are read.
#pragma once

#include "core/json_text.h"
#include "core/strict_json.h"
#include "data/archive/snapshot_document.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zm::archive {

using strictjson::JsonKind;

// Byte offsets [begin, end) of one value in a text.
struct JsonSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// One member of the top-level object, in text order (a repeated key gives
// one member per occurrence).
struct TopLevelMember {
    std::string key; // decoded
    JsonKind kind = JsonKind::null;
    JsonSpan span;
    // For an array member whose key the caller asked for: its elements.
    std::vector<JsonSpan> elements;
    // Whether every element of such an array is an object.
    bool elementsAreObjects = true;
};

struct ScannedJsonDocument {
    JsonKind kind = JsonKind::null;
    // The members when the document is an object.
    std::vector<TopLevelMember> members;
    // Where each \u escape of a lone surrogate starts, in text order (only
    // when such escapes were allowed).
    std::vector<qsizetype> loneSurrogateEscapes;
};

// What the scanner accepts beyond strict JSON (LoneSurrogates::accepted: the
// escapes of lone surrogates our canonical writer makes).
using strictjson::LoneSurrogates;

// Checks `size` bytes at `data` as one strict JSON text with the shared
// strict scanner (core/strict_json.h: exactly what nlohmann's strict parser,
// the one every other reader of these documents uses, accepts; a NUL byte
// outside a string ends the text; no nesting limit; a leading byte-order mark
// refused). Returns none when the text is not JSON. `wantElements` names the
// top-level array members whose element spans are recorded. With
// LoneSurrogates::accepted, escapes of lone surrogates are accepted too.
std::optional<ScannedJsonDocument> scanStrictJson(const char* data, qsizetype size,
                                                  const std::function<bool(const std::string&)>& wantElements,
                                                  LoneSurrogates loneSurrogates = LoneSurrogates::refused);

// Decodes a value that scanStrictJson accepted (with lone surrogates
// accepted) as nlohmann decodes it, but a lone surrogate escape becomes the
// three-byte form of that code unit in the string (read it back with
// jsontext::fromGeneralizedUtf8). Never fails on such a text; the result is
// undefined for another.
jsontext::Json decodeScannedJson(const char* begin, const char* end);

// The 22 tables of a checked snapshot text: for each, the rows' spans in the
// text (none for a table that is absent or null in the document).
class SnapshotTables {
public:
    // 22 empty tables.
    SnapshotTables() = default;

    // Indexes `text`. Fails with corruptData "备份数据库 JSON 内容损坏" when it
    // is not strict JSON (escapes of lone surrogates, as our writer makes
    // them, are accepted), "备份数据库 JSON 顶层结构必须为对象" when it is not
    // an object, "备份表 " + name + " 格式必须为数组" when one of the 22 is
    // neither absent, null nor an array, "备份表 " + name + " 行记录必须为对象"
    // when one of its elements is not an object; the tables are checked in
    // document order. A key given twice counts with its last value, as in a
    // decoded document. Members under other names are ignored.
    static SnapshotTables index(QByteArray text);

    // Always 22.
    static constexpr size_t size() { return kSnapshotTableCount; }
    // Rows of the table at `table` (document order).
    qsizetype rowCount(int table) const { return qsizetype(m_rows[static_cast<size_t>(table)].size()); }
    // Rows of the table named `name`; 0 for another name.
    qsizetype rowCount(const QString& name) const;
    // Where row `row` of the table at `table` stands in text().
    JsonSpan rowSpan(int table, qsizetype row) const
    {
        return m_rows[static_cast<size_t>(table)][static_cast<size_t>(row)];
    }
    // Row `row` of the table at `table`, decoded; a lone surrogate in a
    // string is carried in its three-byte form (jsontext::fromGeneralizedUtf8).
    jsontext::Json row(int table, qsizetype row) const;
    // The rows of table `name` as a decoded array (empty when absent, null or
    // not one of the 22).
    jsontext::Json operator[](const std::string& name) const;
    // The 22 tables as one decoded object, in document order.
    jsontext::Json toJson() const;
    // sync::canonicalSyncTablesText(toJson()), made a row at a time: the
    // whole document is never decoded at once (for a large ledger that
    // took most of a pull's check).
    QByteArray canonicalSyncTablesText() const;
    // The checked text.
    const QByteArray& text() const { return m_text; }

private:
    jsontext::Json decodeSpan(JsonSpan span) const;
    // The rows' canonical texts, comma-separated, appended to `out`.
    void appendCanonicalRows(QByteArray& out, const std::vector<JsonSpan>& rows) const;

    QByteArray m_text;
    std::array<std::vector<JsonSpan>, kSnapshotTableCount> m_rows;
    std::vector<qsizetype> m_loneSurrogateEscapes;
};

} // namespace zm::archive
