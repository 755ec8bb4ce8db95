// How the agent endpoint's tools read their arguments: safe texts (no
// control or bidirectional-formatting characters), integers, booleans,
// references, strict amounts, points in time, names, colours and record
// types, each failing with a validation Failure that names the argument.
// Pure; "now" and the local zone come from the caller's clock and the
// process's time zone.
#pragma once

#include "core/json_text.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zm::mcp {

// The trimmed text; throws "参数 <name> 包含不允许的控制字符或双向排版字符",
// "参数 <name> 不能为空" or "参数 <name> 长度不能超过 <max> 字符".
QString validateMcpSafeText(const QString& text, const QString& name, bool allowEmpty, bool allowLineBreaks,
                            qsizetype maxLength);

// `value` is the argument's member, null when absent.
std::optional<qint64> mcpOptInt(const Json& value, const QString& name);
qint64 mcpReqInt(const Json& value, const QString& name);
std::optional<bool> mcpOptBool(const Json& value, const QString& name);
std::optional<QString> mcpOptTextStr(const Json& value, const QString& name, bool allowLineBreaks, qsizetype maxLength);
QString mcpReqTextStr(const Json& value, const QString& name, bool allowLineBreaks, qsizetype maxLength);
// The text untouched; throws "缺少必填参数：<name>" or "参数 <name> 必须为字符串".
QString mcpReqRawString(const Json& value, const QString& name);
// An id or a name: an integer as its decimal text, a safe text otherwise.
std::optional<QString> mcpOptRefStr(const Json& value, const QString& name, qsizetype maxLength = 200);
// An amount kept as text: an integer or real number as its shortest text.
std::optional<QString> mcpOptMoneyInputStr(const Json& value, const QString& name);
// A required amount in minor units: "," removed, at most two decimals (more
// only as zeros), 0 to 8888888888800.
qint64 mcpParseStrictMoney(const Json& value, const QString& name, const QString& currency = QStringLiteral("CNY"));

// Epoch milliseconds of an argument (absent or empty: `nowMs`): an integer
// or digits as seconds (10^8..10^11-1) or milliseconds, a local date
// "YYYY-M-D", a local date and time "YYYY-M-D H:mm[:ss]", or ISO 8601.
qint64 mcpParseTimestampOrNow(const Json& value, const QString& name, qint64 nowMs);
// 0..7289654399999 (the last millisecond of 2200 UTC), else validation.
qint64 validateMcpEpochMs(qint64 ms, const QString& name = QStringLiteral("record_time"));
// The local date-time of the fields; throws "无效的日期或时间参数：<text>" for a
// field out of range and "无效的日历日期：<text>" for a day or local time that
// does not exist.
QDateTime buildStrictLocalDateTime(int year, int month, int day, int hour, int minute, int second, int ms,
                                   const QString& text);

QString validateMcpTagName(const QString& name);
QString validateMcpCategoryName(const QString& name);
// "#" and 6 or 8 upper-case hex digits; none for an absent or empty colour.
std::optional<QString> validateMcpHexColor(const std::optional<QString>& color);

// A record type code (0..17) of a code or word; none when absent.
std::optional<int> mcpParseQueryRecordType(const Json& value);
// "YYYY-MM-DD HH:mm" in local time.
QString mcpFormatEpochMs(qint64 ms);

// A book as the resolver sees it.
struct McpBookRef {
    qint64 id;
    QString name;
};
// The book a reference names (an id first, then a trimmed case-insensitive
// name) or, without one, the current book or the first; throws
// "当前尚无可用账本" or "找不到账本：<reference>". `books` in sort order.
McpBookRef resolveMcpBook(const QList<McpBookRef>& books, qint64 currentBookId,
                          const std::optional<QString>& reference);

} // namespace zm::mcp
