// The value codecs of the snapshot document (database.json): money as
// integer minor units or, beyond the safe integer range of JavaScript, as a
// decimal text; and the lenient integer reader of integer columns.
#pragma once

#include "core/decimal.h"
#include "core/json_text.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace zm::backup {

// 2^53 - 1, the largest money magnitude written as a JSON integer.
inline constexpr qint64 kMaxSafeJsInteger = 9007199254740991LL;
// The same as an arbitrary-precision integer.
const BigInt& maxSafeJsInteger();

// The JSON value of a money amount: an integer when |units| <= 2^53 - 1,
// else the decimal text (a leading minus when negative, nothing else).
// Fails with validation "金额超出可存储范围" outside the signed 64-bit range.
jsontext::Json encodeMinorJson(const BigInt& units);

// "^-?(?:0|[1-9][0-9]*)\z": the only money texts a document may hold (no
// final line break either).
const QRegularExpression& strictIntPattern();

// The minor units of a decoded money value; `field` names the column in
// messages ("record.money_minor"). A JSON integer is taken as it is; a text
// must match strictIntPattern ("字段 " + field + " 必须为整数分字符串，拒绝小数或非法字符")
// and lie in the signed 64-bit range ("字段 " + field + " 超出 int64 整数分范围");
// anything else fails with "字段 " + field + " 必须为整数分，禁止浮点数或空值".
// All failures are corruptData.
qint64 decodeMinorJson(const jsontext::Json& value, const QString& field);
// An in-memory amount: accepted within the signed 64-bit range, else the
// range failure above.
qint64 decodeMinorJson(const BigInt& units, const QString& field);

// The lenient integer reader of integer columns given as text: surrounding
// white space ignored, an optional sign, then decimal digits (in the signed
// 64-bit range) or "0x"/"0X" and up to 16 hex digits taken as a 64-bit
// pattern. None for anything else.
std::optional<qint64> parseLenientInteger(QStringView text);

} // namespace zm::backup
