// The values that cross a host channel and their byte form. Every call is
// encoded on one side and decoded on the other, so the two sides never share
// an object: what a side decodes is its own.
//
// Byte form (little-endian): one type byte, then the payload. 0 null, 1 true,
// 2 false, 3 a 32-bit integer, 4 a 64-bit integer, 6 a double (aligned to 8
// bytes from the start of the message), 7 UTF-8 text, 8 bytes, 12 a list, 13
// a map (entries in order). Texts, bytes, lists and maps start with their
// size: below 254 one byte; 254 and two bytes; 255 and four bytes. An integer
// that fits 32 bits is written as one; an integer and a double never read as
// each other (12 stays apart from 12.0).
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

namespace zm::embedding {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
// A map in its entry order; keys may be any value, a lookup by text key is
// `EncodableValue::find`.
using EncodableMap = std::vector<std::pair<EncodableValue, EncodableValue>>;

// One value of the codec. Copies are deep.
class EncodableValue {
public:
    enum class Type { null, boolean, int32, int64, float64, text, bytes, list, map };

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool value);
    EncodableValue(int value);
    EncodableValue(qint64 value);
    EncodableValue(double value);
    EncodableValue(QString value);
    EncodableValue(const char* utf8);
    EncodableValue(QByteArray bytes);
    EncodableValue(EncodableList list);
    EncodableValue(EncodableMap map);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::null; }
    bool isBool() const { return m_type == Type::boolean; }
    // A 32- or 64-bit integer.
    bool isInt() const { return m_type == Type::int32 || m_type == Type::int64; }
    bool isDouble() const { return m_type == Type::float64; }
    // An integer or a double.
    bool isNumber() const { return isInt() || isDouble(); }
    bool isText() const { return m_type == Type::text; }
    bool isBytes() const { return m_type == Type::bytes; }
    bool isList() const { return m_type == Type::list; }
    bool isMap() const { return m_type == Type::map; }

    // The held value; a value of another type gives false, 0, 0.0, an empty
    // text, empty bytes, an empty list or map.
    bool toBool() const { return m_type == Type::boolean && m_bool; }
    qint64 toInt() const { return isInt() ? m_int : 0; }
    double toDouble() const { return m_type == Type::float64 ? m_double : 0.0; }
    // An integer as it is; a double truncated towards zero (saturated).
    qint64 toTruncatedInt() const;
    const QString& toText() const;
    const QByteArray& toBytes() const;
    const EncodableList& toList() const;
    const EncodableMap& toMap() const;

    // The value of the first entry whose key is the text `key`; null when the
    // value is no map or has no such key.
    const EncodableValue* find(const QString& key) const;
    // The same value, or a shared null value.
    const EncodableValue& value(const QString& key) const;

    // Same type and same content (maps in the same entry order).
    bool operator==(const EncodableValue& other) const;

private:
    Type m_type = Type::null;
    bool m_bool = false;
    qint64 m_int = 0;
    double m_double = 0.0;
    QString m_text;
    QByteArray m_bytes;
    EncodableList m_list;
    EncodableMap m_map;
};

// A message that does not decode.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of one value.
QByteArray encodeValue(const EncodableValue& value);
// The value of `bytes`; throws CodecError on a truncated or unknown form or
// on bytes left over.
EncodableValue decodeValue(const QByteArray& bytes);

// A call of one method with its argument.
struct MethodCall {
    QString method;
    EncodableValue arguments;
};

// The answer to a call: a value, an error (code, message, details) or the
// marker that the other side has no handler for the method.
class MethodResult {
public:
    enum class Kind { value, error, notImplemented };

    static MethodResult success(EncodableValue value = {});
    static MethodResult error(QString code, QString message = {}, EncodableValue details = {});
    static MethodResult notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::value; }
    bool isError() const { return m_kind == Kind::error; }
    bool isNotImplemented() const { return m_kind == Kind::notImplemented; }
    const EncodableValue& value() const { return m_value; }
    const QString& errorCode() const { return m_code; }
    const QString& errorMessage() const { return m_message; }
    const EncodableValue& errorDetails() const { return m_value; }

private:
    Kind m_kind = Kind::notImplemented;
    EncodableValue m_value; // the value, or the error's details
    QString m_code;
    QString m_message;
};

// The method name and the argument, one after the other.
QByteArray encodeMethodCall(const MethodCall& call);
// Throws CodecError when the bytes are no call.
MethodCall decodeMethodCall(const QByteArray& bytes);
// A value or an error as an envelope: byte 0 then the value, or byte 1 then
// code, message and details. The not-implemented answer has no envelope (an
// empty reply).
QByteArray encodeResultEnvelope(const MethodResult& result);
// The answer of a reply; an empty reply is not implemented. Throws
// CodecError on a malformed envelope.
MethodResult decodeResultEnvelope(const QByteArray& reply);

} // namespace zm::embedding
