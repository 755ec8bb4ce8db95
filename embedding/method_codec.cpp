/*
 * Turns values, method calls and results into tagged little-endian bytes and back. writeValue()
 * and Reader::value() mirror each other, tag by tag, and both recurse into lists and maps, so a
 * change to one needs the same change in the other. Padding before doubles is counted from the
 * start of the whole message, so calls and envelopes are written into one buffer and read by one
 * Reader. Bytes that do not decode raise CodecError.
 */
#include "embedding/method_codec.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace zm::embedding {

namespace {

// These numbers are part of the message format, so both ends must agree on them. A tag that is not
// listed, such as 5, makes the reader throw.
enum WireType : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kText = 7,
    kBytes = 8,
    kList = 12,
    kMap = 13,
};

const QString& emptyText()
{
    // toText() returns a reference, so it needs a string that outlives the call. This one is a
    // null QString, which encodeResultEnvelope() tells apart from a text.
    static const QString text;
    return text;
}

// ---- Writing ----

void writeSize(QByteArray& out, qsizetype size)
{
    // Sizes up to 253 take one byte; 254 and 255 announce a longer form. 253 is written as FD, 254
    // as FE FE 00, and 65536 as FF 00 00 01 00.
    if (size < 254) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(254));
        char buf[2];
        qToLittleEndian<quint16>(quint16(size), buf);
        out.append(buf, 2);
    } else {
        out.append(char(255));
        char buf[4];
        qToLittleEndian<quint32>(quint32(size), buf);
        out.append(buf, 4);
    }
}

template <typename T>
void writeFixed(QByteArray& out, T value)
{
    char buf[sizeof(T)];
    qToLittleEndian<T>(value, buf);
    out.append(buf, sizeof(T));
}

void writeValue(QByteArray& out, const EncodableValue& value)
{
    switch (value.type()) {
    case EncodableValue::Type::null: out.append(char(kNull)); return;
    case EncodableValue::Type::boolean: out.append(char(value.toBool() ? kTrue : kFalse)); return;
    case EncodableValue::Type::int32:
    case EncodableValue::Type::int64: {
        const qint64 v = value.toInt();
        // The width follows from the number and not from the stored type: 2147483647 takes the tag
        // and four bytes, 2147483648 the tag and eight.
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            out.append(char(kInt32));
            writeFixed<qint32>(out, qint32(v));
        } else {
            out.append(char(kInt64));
            writeFixed<qint64>(out, v);
        }
        return;
    }
    case EncodableValue::Type::float64: {
        out.append(char(kFloat64));
        // The eight bytes of a double start at a multiple of 8. In a buffer of its own the tag is
        // at 0, zeros fill 1 to 7 and the number takes 8 to 15. After an envelope tag the type is
        // at 1, so one zero fewer is needed.
        while (out.size() % 8 != 0)
            out.append(char(0));
        quint64 bits = 0;
        const double d = value.toDouble();
        // Copies the bit pattern, so NaN, infinities and negative zero come through unchanged.
        std::memcpy(&bits, &d, sizeof bits);
        writeFixed<quint64>(out, bits);
        return;
    }
    case EncodableValue::Type::text: {
        const QByteArray utf8 = value.toText().toUtf8();
        out.append(char(kText));
        // The size counts UTF-8 bytes, not characters: "é" has the size 2.
        writeSize(out, utf8.size());
        out.append(utf8);
        return;
    }
    case EncodableValue::Type::bytes:
        out.append(char(kBytes));
        writeSize(out, value.toBytes().size());
        out.append(value.toBytes());
        return;
    case EncodableValue::Type::list:
        out.append(char(kList));
        writeSize(out, qsizetype(value.toList().size()));
        for (const EncodableValue& item : value.toList())
            writeValue(out, item);
        return;
    case EncodableValue::Type::map:
        out.append(char(kMap));
        writeSize(out, qsizetype(value.toMap().size()));
        // Pairs are written in the order they are stored, each key directly before its value,
        // without sorting.
        for (const auto& [key, item] : value.toMap()) {
            writeValue(out, key);
            writeValue(out, item);
        }
        return;
    }
}

// ---- Reading ----

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    quint8 byte()
    {
        need(1);
        return quint8(m_bytes.at(m_pos++));
    }

    template <typename T>
    T fixed()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(m_bytes.constData() + m_pos);
        m_pos += qsizetype(sizeof(T));
        return v;
    }

    qsizetype size()
    {
        // Reads back the three forms of writeSize(). A longer form than needed is accepted as
        // well, so FE 05 00 reads as 5.
        const quint8 first = byte();
        if (first < 254)
            return first;
        if (first == 254)
            return fixed<quint16>();
        return qsizetype(fixed<quint32>());
    }

    QByteArray take(qsizetype n)
    {
        need(n);
        QByteArray out = m_bytes.mid(m_pos, n);
        m_pos += n;
        return out;
    }

    void align(int to)
    {
        // Skips the writer's padding without looking at its content. At position 9 the remainder
        // is 1, so 7 bytes are skipped and reading goes on at 16.
        const qsizetype mod = m_pos % to;
        if (mod != 0)
            take(to - mod);
    }

    EncodableValue value(int depth = 0)
    {
        // Each level of nesting is a recursive call, so a small message of nested lists could
        // otherwise use up the stack. The outermost value has depth 0, and depth 512 is still
        // read.
        if (depth > 512)
            throw CodecError("message nested too deeply");
        switch (byte()) {
        case kNull: return {};
        case kTrue: return EncodableValue(true);
        case kFalse: return EncodableValue(false);
        case kInt32: return EncodableValue(int(fixed<qint32>()));
        case kInt64: return EncodableValue(fixed<qint64>());
        case kFloat64: {
            align(8);
            const quint64 bits = fixed<quint64>();
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            return EncodableValue(d);
        }
        case kText: return EncodableValue(QString::fromUtf8(take(size())));
        case kBytes: return EncodableValue(take(size()));
        case kList: {
            const qsizetype n = size();
            // Every element takes at least one byte.
            need(n);
            EncodableList list;
            list.reserve(size_t(n));
            for (qsizetype i = 0; i < n; ++i)
                list.push_back(value(depth + 1));
            return EncodableValue(std::move(list));
        }
        case kMap: {
            const qsizetype n = size();
            // A key and a value take at least one byte each. Checking this first keeps a false
            // count from reserving far more memory than the message could fill.
            need(n * 2);
            EncodableMap map;
            map.reserve(size_t(n));
            for (qsizetype i = 0; i < n; ++i) {
                // Two separate statements fix the reading order; as arguments of one call, key and
                // value could be read in either order.
                EncodableValue key = value(depth + 1);
                EncodableValue item = value(depth + 1);
                // Pairs are appended without a search for equal keys, so duplicates stay in the
                // map and find() gives the first.
                map.emplace_back(std::move(key), std::move(item));
            }
            return EncodableValue(std::move(map));
        }
        default: throw CodecError("unknown value type in message");
        }
    }

private:
    void need(qsizetype n) const
    {
        // Compares with the bytes that are left instead of adding n to the position, so a huge n
        // can't overflow the sum. Every read passes through here before it touches the data.
        if (n < 0 || m_bytes.size() - m_pos < n)
            throw CodecError("message truncated");
    }

    // A reference, not a copy: the byte array must outlive the reader.
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

// ---- EncodableValue ----

EncodableValue::EncodableValue(bool value) : m_type(Type::boolean), m_bool(value) {}

EncodableValue::EncodableValue(int value) : m_type(Type::int32), m_int(value) {}

// Picks the type by the same range as writeValue(), so a number has the same type before encoding
// and after decoding.
EncodableValue::EncodableValue(qint64 value)
    : m_type(value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max() ? Type::int32
                                                                                                        : Type::int64),
      m_int(value)
{}

EncodableValue::EncodableValue(double value) : m_type(Type::float64), m_double(value) {}

EncodableValue::EncodableValue(QString value) : m_type(Type::text), m_text(std::move(value)) {}

EncodableValue::EncodableValue(const char* utf8) : m_type(Type::text), m_text(QString::fromUtf8(utf8)) {}

EncodableValue::EncodableValue(QByteArray bytes) : m_type(Type::bytes), m_bytes(std::move(bytes)) {}

EncodableValue::EncodableValue(EncodableList list) : m_type(Type::list), m_list(std::move(list)) {}

EncodableValue::EncodableValue(EncodableMap map) : m_type(Type::map), m_map(std::move(map)) {}

qint64 EncodableValue::toTruncatedInt() const
{
    if (isInt())
        return m_int;
    if (m_type != Type::float64 || std::isnan(m_double))
        return 0;
    // The bound is 2^63, the first double above the qint64 range. Converting a double outside that
    // range is undefined behaviour in C++, so both ends are clamped first. Inside it the fraction
    // is cut towards zero: -2.7 gives -2.
    if (m_double >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (m_double <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(m_double));
}

const QString& EncodableValue::toText() const { return m_type == Type::text ? m_text : emptyText(); }

const QByteArray& EncodableValue::toBytes() const
{
    static const QByteArray empty;
    return m_type == Type::bytes ? m_bytes : empty;
}

const EncodableList& EncodableValue::toList() const
{
    static const EncodableList empty;
    return m_type == Type::list ? m_list : empty;
}

const EncodableMap& EncodableValue::toMap() const
{
    static const EncodableMap empty;
    return m_type == Type::map ? m_map : empty;
}

const EncodableValue* EncodableValue::find(const QString& key) const
{
    if (m_type != Type::map)
        return nullptr;
    // A linear search that skips keys that are not texts. The pointer leads into this value's own
    // map and is valid only as long as that map is unchanged.
    for (const auto& [k, v] : m_map) {
        if (k.isText() && k.toText() == key)
            return &v;
    }
    return nullptr;
}

const EncodableValue& EncodableValue::value(const QString& key) const
{
    // A missing key and a key stored with null look the same to the caller; find() tells them
    // apart.
    static const EncodableValue null;
    const EncodableValue* found = find(key);
    return found ? *found : null;
}

bool EncodableValue::operator==(const EncodableValue& other) const
{
    // Comes before the type check, so that equal integers match even if one is stored as int32 and
    // the other as int64.
    if (isInt() && other.isInt())
        return m_int == other.m_int;
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::null: return true;
    case Type::boolean: return m_bool == other.m_bool;
    case Type::int32:
    case Type::int64: return m_int == other.m_int;
    // NaN counts as equal to NaN here, against the usual rule for doubles, so a decoded copy
    // compares equal to its source.
    case Type::float64: return m_double == other.m_double || (std::isnan(m_double) && std::isnan(other.m_double));
    case Type::text: return m_text == other.m_text;
    case Type::bytes: return m_bytes == other.m_bytes;
    case Type::list: return m_list == other.m_list;
    case Type::map: return m_map == other.m_map;
    }
    return false;
}

// ---- Codec ----

QByteArray encodeValue(const EncodableValue& value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

EncodableValue decodeValue(const QByteArray& bytes)
{
    Reader reader(bytes);
    EncodableValue value = reader.value();
    // One message holds exactly one value. Bytes after it mean that the two ends disagree about
    // the format, so the value is not handed out.
    if (!reader.atEnd())
        throw CodecError("bytes left over after the value");
    return value;
}

MethodResult MethodResult::success(EncodableValue value)
{
    MethodResult r;
    r.m_kind = Kind::value;
    r.m_value = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, EncodableValue details)
{
    MethodResult r;
    r.m_kind = Kind::error;
    r.m_code = std::move(code);
    r.m_message = std::move(message);
    r.m_value = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented() { return {}; }

QByteArray encodeMethodCall(const MethodCall& call)
{
    QByteArray out;
    // The name and the arguments follow each other without a count or separator; each value's tag
    // tells where it ends.
    writeValue(out, EncodableValue(call.method));
    writeValue(out, call.arguments);
    return out;
}

MethodCall decodeMethodCall(const QByteArray& bytes)
{
    Reader reader(bytes);
    const EncodableValue method = reader.value();
    if (!method.isText())
        throw CodecError("method name is not a text");
    MethodCall call{method.toText(), reader.value()};
    if (!reader.atEnd())
        throw CodecError("bytes left over after the call");
    return call;
}

QByteArray encodeResultEnvelope(const MethodResult& result)
{
    QByteArray out;
    switch (result.kind()) {
    // Not implemented is an empty reply, which can't be confused with a success holding null: that
    // one is two bytes, 00 00.
    case MethodResult::Kind::notImplemented: return out;
    case MethodResult::Kind::value:
        out.append(char(0));
        writeValue(out, result.value());
        return out;
    case MethodResult::Kind::error:
        out.append(char(1));
        writeValue(out, EncodableValue(result.errorCode()));
        // A null message is written as a null value, and decoding turns it back into a null
        // string, so "no message" survives the trip.
        writeValue(out, result.errorMessage().isNull() ? EncodableValue() : EncodableValue(result.errorMessage()));
        writeValue(out, result.errorDetails());
        return out;
    }
    return out;
}

MethodResult decodeResultEnvelope(const QByteArray& reply)
{
    if (reply.isEmpty())
        return MethodResult::notImplemented();
    Reader reader(reply);
    const quint8 tag = reader.byte();
    if (tag == 0) {
        EncodableValue value = reader.value();
        if (!reader.atEnd())
            throw CodecError("bytes left over after the result");
        return MethodResult::success(std::move(value));
    }
    if (tag != 1)
        throw CodecError("unknown result envelope");
    const EncodableValue code = reader.value();
    const EncodableValue message = reader.value();
    EncodableValue details = reader.value();
    // The code must be a text and the message a text or null, while the details may be any value.
    if (!reader.atEnd() || !code.isText() || !(message.isText() || message.isNull()))
        throw CodecError("malformed error envelope");
    return MethodResult::error(code.toText(), message.toText(), std::move(details));
}

} // namespace zm::embedding
