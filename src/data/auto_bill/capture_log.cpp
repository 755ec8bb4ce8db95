#include "data/auto_bill/capture_log.h"

#include "core/strict_json.h"

#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace zm::auto_bill {

namespace {

// Thrown for a present key of the wrong type: the entry is dropped.
struct WrongType {};

std::optional<QString> optionalText(const Json& json, const char* key)
{
    const Json* v = jsontext::presentMember(json, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw WrongType{};
    return jsontext::stringOf(*v);
}

std::optional<qint64> optionalInteger(const Json& json, const char* key)
{
    const Json* v = jsontext::presentMember(json, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_unsigned() && v->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(v->get<quint64>());
    if (!v->is_number_integer() || v->is_number_unsigned())
        throw WrongType{};
    return v->get<qint64>();
}

std::optional<BigInt> optionalBigInt(const Json& json, const char* key)
{
    const Json* v = jsontext::presentMember(json, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return parseBigInt(jsontext::stringOf(*v));
}

} // namespace

std::optional<RecentCaptureEntry> RecentCaptureEntry::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const Json* fp = jsontext::presentMember(json, "fp");
    const Json* xc = jsontext::presentMember(json, "xc");
    const Json* at = jsontext::presentMember(json, "at");
    if (!fp || !fp->is_string() || !xc || !xc->is_string() || !at || !at->is_number_integer())
        return std::nullopt;
    RecentCaptureEntry e;
    e.fingerprint = jsontext::stringOf(*fp);
    e.crossChannelFingerprint = jsontext::stringOf(*xc);
    e.capturedAtMs = at->is_number_unsigned() ? qint64(at->get<quint64>()) : at->get<qint64>();
    try {
        e.channel = optionalText(json, "ch");
        e.captureId = optionalText(json, "cid");
        e.recordId = optionalText(json, "rid");
        e.sourceApp = optionalText(json, "app");
        e.merchant = optionalText(json, "mer");
        e.draftId = optionalInteger(json, "did");
        if (const std::optional<qint64> rt = optionalInteger(json, "rt"))
            e.recordType = int(*rt);
    } catch (const WrongType&) {
        return std::nullopt;
    }
    if (const Json* cids = jsontext::presentMember(json, "cids"); cids && cids->is_array()) {
        for (const Json& id : *cids) {
            if (id.is_string() && !jsontext::stringOf(id).trimmed().isEmpty())
                e.mergedCaptureIds.append(jsontext::stringOf(id).trimmed());
        }
    }
    e.moneyMinor = optionalBigInt(json, "mm");
    e.netMinor = optionalBigInt(json, "nm");
    const Json* undone = jsontext::presentMember(json, "undone");
    e.undone = undone && undone->is_boolean() && undone->get<bool>();
    return e;
}

Json RecentCaptureEntry::toJson() const
{
    Json out = Json::object();
    out["fp"] = jsontext::toStd(fingerprint);
    out["xc"] = jsontext::toStd(crossChannelFingerprint);
    if (channel)
        out["ch"] = jsontext::toStd(*channel);
    if (captureId)
        out["cid"] = jsontext::toStd(*captureId);
    if (!mergedCaptureIds.isEmpty()) {
        Json ids = Json::array();
        for (const QString& id : mergedCaptureIds)
            ids.push_back(jsontext::toStd(id));
        out["cids"] = std::move(ids);
    }
    out["at"] = capturedAtMs;
    if (recordId)
        out["rid"] = jsontext::toStd(*recordId);
    if (draftId)
        out["did"] = *draftId;
    if (sourceApp)
        out["app"] = jsontext::toStd(*sourceApp);
    if (recordType)
        out["rt"] = *recordType;
    if (moneyMinor)
        out["mm"] = bigIntStdText(*moneyMinor);
    if (netMinor)
        out["nm"] = bigIntStdText(*netMinor);
    if (merchant)
        out["mer"] = jsontext::toStd(*merchant);
    if (undone)
        out["undone"] = true;
    return out;
}

namespace {

// What the log reader kept of one member of an entry: its JSON kind and,
// for the kinds an entry reads, its value. A later member of the same key
// replaces an earlier one, as in a decoded object.
struct Member {
    enum class Kind { absent, null, string, integer, unsigned_, boolean, other };
    Kind kind = Kind::absent;
    std::string text;
    qint64 integer = 0;
    quint64 unsignedValue = 0;
    bool boolean = false;
    std::vector<std::string> strings; // the string elements of an array ("cids")
};

// The log's keys an entry reads, in one table indexed by EntryKey; any
// other key is skipped.
enum EntryKey { kFp, kXc, kAt, kCh, kCid, kRid, kApp, kMer, kDid, kRt, kCids, kMm, kNm, kUndone, kEntryKeyCount };
constexpr std::string_view kEntryKeys[kEntryKeyCount] = {"fp",  "xc",  "at", "ch",   "cid", "rid", "app",
                                                         "mer", "did", "rt", "cids", "mm",  "nm",  "undone"};

// The EntryKey of `key`, or -1 for a key no entry reads.
int entryKeyIndex(std::string_view key)
{
    for (int i = 0; i < kEntryKeyCount; ++i)
        if (key == kEntryKeys[i])
            return i;
    return -1;
}

// Reads the log's text as JSON events into the members of each entry, with
// the same grammar as the decoder (a text the decoder refuses fails here
// too) but without building the document. Each open container is a frame:
// the log's array, an entry (an object directly in it), the "cids" array of
// an entry, or anything else, whose contents are skipped.
class LogReader : public nlohmann::json_sax<Json> {
public:
    using Entry = std::array<Member, kEntryKeyCount>;
    std::vector<Entry> entries;
    bool topIsArray = false;

    bool null() override
    {
        return scalar([](Member& m) { m.kind = Member::Kind::null; });
    }
    bool boolean(bool value) override
    {
        return scalar([value](Member& m) {
            m.kind = Member::Kind::boolean;
            m.boolean = value;
        });
    }
    bool number_integer(number_integer_t value) override
    {
        return scalar([value](Member& m) {
            m.kind = Member::Kind::integer;
            m.integer = value;
        });
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return scalar([value](Member& m) {
            m.kind = Member::Kind::unsigned_;
            m.unsignedValue = value;
        });
    }
    bool number_float(number_float_t, const string_t&) override
    {
        return scalar([](Member& m) { m.kind = Member::Kind::other; });
    }
    bool string(string_t& value) override
    {
        if (!m_frames.empty() && m_frames.back() == Frame::cids) {
            entries.back()[size_t(m_key)].strings.push_back(std::move(value));
            return true;
        }
        return scalar([&value](Member& m) {
            m.kind = Member::Kind::string;
            m.text = std::move(value);
        });
    }
    bool binary(binary_t&) override
    {
        return scalar([](Member& m) { m.kind = Member::Kind::other; });
    }
    bool start_object(std::size_t) override
    {
        if (!m_frames.empty() && m_frames.back() == Frame::log) {
            entries.emplace_back();
            m_key = -1;
            m_frames.push_back(Frame::entry);
            return true;
        }
        if (Member* m = member())
            replace(*m, Member::Kind::other);
        m_frames.push_back(Frame::skipped);
        return true;
    }
    bool key(string_t& value) override
    {
        if (m_frames.back() == Frame::entry)
            m_key = entryKeyIndex(value);
        return true;
    }
    bool end_object() override
    {
        m_frames.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (m_frames.empty()) {
            topIsArray = true;
            m_frames.push_back(Frame::log);
            return true;
        }
        if (Member* m = member()) {
            replace(*m, Member::Kind::other);
            m_frames.push_back(m_key == kCids ? Frame::cids : Frame::skipped);
            return true;
        }
        m_frames.push_back(Frame::skipped);
        return true;
    }
    bool end_array() override
    {
        m_frames.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Frame { log, entry, cids, skipped };

    // The member a value here sets: in an entry, under a key it reads.
    Member* member()
    {
        if (m_frames.empty() || m_frames.back() != Frame::entry || m_key < 0)
            return nullptr;
        return &entries.back()[size_t(m_key)];
    }
    static void replace(Member& m, Member::Kind kind)
    {
        m = Member{};
        m.kind = kind;
    }
    template <typename Set>
    bool scalar(Set&& set)
    {
        if (Member* m = member()) {
            *m = Member{};
            set(*m);
        }
        return true;
    }

    std::vector<Frame> m_frames;
    int m_key = -1;
};

// Feeds a LogReader the events of the shared strict scanner, as nlohmann's
// event parser would feed them.
class LogEvents : public strictjson::StrictJsonEvents {
public:
    explicit LogEvents(LogReader& reader) : m_reader(reader) {}

    bool value(strictjson::JsonKind kind, qsizetype, std::size_t)
    {
        if (kind == strictjson::JsonKind::object)
            return m_reader.start_object(std::size_t(-1));
        if (kind == strictjson::JsonKind::array)
            return m_reader.start_array(std::size_t(-1));
        return true;
    }
    bool key(std::string_view quoted, bool, std::size_t)
    {
        std::string text = strictjson::decodedString(quoted);
        return m_reader.key(text);
    }
    bool scalar(strictjson::JsonKind kind, std::string_view text, bool, std::size_t)
    {
        switch (kind) {
        case strictjson::JsonKind::string: {
            std::string decoded = strictjson::decodedString(text);
            return m_reader.string(decoded);
        }
        case strictjson::JsonKind::boolean: return m_reader.boolean(text == "true");
        case strictjson::JsonKind::null: return m_reader.null();
        default: break;
        }
        const strictjson::JsonNumber number = strictjson::numberValue(text);
        if (const auto* u = std::get_if<std::uint64_t>(&number))
            return m_reader.number_unsigned(*u);
        if (const auto* i = std::get_if<std::int64_t>(&number))
            return m_reader.number_integer(*i);
        return m_reader.number_float(std::get<double>(number), std::string(text));
    }
    bool ended(strictjson::JsonKind kind, qsizetype, std::size_t)
    {
        if (kind == strictjson::JsonKind::object)
            return m_reader.end_object();
        if (kind == strictjson::JsonKind::array)
            return m_reader.end_array();
        return true;
    }

private:
    LogReader& m_reader;
};

// The entry the members make, under the rules of RecentCaptureEntry::fromJson;
// none when a required member is missing or a member has the wrong type.
std::optional<RecentCaptureEntry> entryOf(std::array<Member, kEntryKeyCount>& m)
{
    using Kind = Member::Kind;
    const auto at = [&m](EntryKey key) -> Member& { return m[size_t(key)]; };
    Member& fp = at(kFp);
    Member& xc = at(kXc);
    const Member& time = at(kAt);
    if (fp.kind != Kind::string || xc.kind != Kind::string
        || (time.kind != Kind::integer && time.kind != Kind::unsigned_))
        return std::nullopt;
    RecentCaptureEntry e;
    e.fingerprint = QString::fromStdString(fp.text);
    e.crossChannelFingerprint = QString::fromStdString(xc.text);
    e.capturedAtMs = time.kind == Kind::unsigned_ ? qint64(time.unsignedValue) : time.integer;
    const auto text = [&](EntryKey key, std::optional<QString>& out) {
        const Member& v = at(key);
        if (v.kind == Kind::absent || v.kind == Kind::null)
            return true;
        if (v.kind != Kind::string)
            return false;
        out = QString::fromStdString(v.text);
        return true;
    };
    const auto integer = [&](EntryKey key, std::optional<qint64>& out) {
        const Member& v = at(key);
        if (v.kind == Kind::absent || v.kind == Kind::null)
            return true;
        if (v.kind == Kind::unsigned_ && v.unsignedValue <= quint64(std::numeric_limits<qint64>::max())) {
            out = qint64(v.unsignedValue);
            return true;
        }
        if (v.kind != Kind::integer)
            return false;
        out = v.integer;
        return true;
    };
    std::optional<qint64> recordType;
    if (!text(kCh, e.channel) || !text(kCid, e.captureId) || !text(kRid, e.recordId) || !text(kApp, e.sourceApp)
        || !text(kMer, e.merchant) || !integer(kDid, e.draftId) || !integer(kRt, recordType))
        return std::nullopt;
    if (recordType)
        e.recordType = int(*recordType);
    for (const std::string& id : at(kCids).strings) {
        const QString trimmed = QString::fromStdString(id).trimmed();
        if (!trimmed.isEmpty())
            e.mergedCaptureIds.append(trimmed);
    }
    for (const auto& [key, out] : {std::pair{kMm, &e.moneyMinor}, std::pair{kNm, &e.netMinor}}) {
        const Member& v = at(key);
        if (v.kind == Kind::string)
            *out = parseBigInt(QString::fromStdString(v.text));
    }
    const Member& undone = at(kUndone);
    e.undone = undone.kind == Kind::boolean && undone.boolean;
    return e;
}

} // namespace

RecentCaptureLog RecentCaptureLog::parse(const std::optional<QString>& text)
{
    RecentCaptureLog log;
    if (jsontext::isBlank(text))
        return log;
    // Read as events rather than decoded: every capture reads the whole log.
    // The shared strict scanner reads it; what it refuses (a leading
    // byte-order mark, which nlohmann skips) is read with the full decoder's
    // grammar.
    const std::string utf8 = text->toStdString();
    LogReader scanned;
    scanned.entries.reserve(kRecentCaptureLogCap + 1);
    LogReader full;
    LogReader* reader = &scanned;
    LogEvents events(scanned);
    if (!strictjson::scanStrictJson(utf8, events)) {
        if (!Json::sax_parse(utf8, &full))
            return log;
        reader = &full;
    }
    if (!reader->topIsArray)
        return log;
    for (auto& members : reader->entries) {
        if (std::optional<RecentCaptureEntry> entry = entryOf(members))
            log.m_entries.append(std::move(*entry));
    }
    return log;
}

namespace {

// Appends `text` as a JSON string the way the compact dump writes it: the
// quote, the backslash and control characters escaped (the short forms
// where JSON has one, else \u00xx), everything else as its UTF-8 bytes
// (QString's UTF-8 is always well formed).
void appendString(std::string& out, const QString& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.push_back('"');
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        switch (b) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (b < 0x20) {
                out.append("\\u00");
                out.push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 0xF]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

// Appends `,"key":` (no comma before the first member).
void appendKey(std::string& out, const char* key, bool first = false)
{
    if (!first)
        out.push_back(',');
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

// Appends the entry's object: the text toJson() dumps to, written without
// building the JSON value (every capture rewrites the whole log).
void appendEntry(std::string& out, const RecentCaptureEntry& e)
{
    out.push_back('{');
    appendKey(out, "fp", true);
    appendString(out, e.fingerprint);
    appendKey(out, "xc");
    appendString(out, e.crossChannelFingerprint);
    if (e.channel) {
        appendKey(out, "ch");
        appendString(out, *e.channel);
    }
    if (e.captureId) {
        appendKey(out, "cid");
        appendString(out, *e.captureId);
    }
    if (!e.mergedCaptureIds.isEmpty()) {
        appendKey(out, "cids");
        out.push_back('[');
        for (qsizetype i = 0; i < e.mergedCaptureIds.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            appendString(out, e.mergedCaptureIds.at(i));
        }
        out.push_back(']');
    }
    appendKey(out, "at");
    out.append(std::to_string(e.capturedAtMs));
    if (e.recordId) {
        appendKey(out, "rid");
        appendString(out, *e.recordId);
    }
    if (e.draftId) {
        appendKey(out, "did");
        out.append(std::to_string(*e.draftId));
    }
    if (e.sourceApp) {
        appendKey(out, "app");
        appendString(out, *e.sourceApp);
    }
    if (e.recordType) {
        appendKey(out, "rt");
        out.append(std::to_string(*e.recordType));
    }
    if (e.moneyMinor) {
        appendKey(out, "mm");
        out.push_back('"');
        out.append(bigIntStdText(*e.moneyMinor));
        out.push_back('"');
    }
    if (e.netMinor) {
        appendKey(out, "nm");
        out.push_back('"');
        out.append(bigIntStdText(*e.netMinor));
        out.push_back('"');
    }
    if (e.merchant) {
        appendKey(out, "mer");
        appendString(out, *e.merchant);
    }
    if (e.undone)
        out.append(",\"undone\":true");
    out.push_back('}');
}

} // namespace

QString RecentCaptureLog::encode() const
{
    std::string out;
    out.reserve(size_t(m_entries.size()) * 320 + 2);
    out.push_back('[');
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        appendEntry(out, m_entries.at(i));
    }
    out.push_back(']');
    return QString::fromStdString(out);
}

void RecentCaptureLog::add(RecentCaptureEntry entry)
{
    m_entries.append(std::move(entry));
    if (m_entries.size() > kRecentCaptureLogCap)
        m_entries.remove(0, m_entries.size() - kRecentCaptureLogCap);
}

bool RecentCaptureLog::bindCaptureIdToDraft(const QString& rawCaptureId, qint64 draftId)
{
    const QString captureId = rawCaptureId.trimmed();
    if (captureId.isEmpty())
        return false;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        RecentCaptureEntry& e = m_entries[i];
        if (e.draftId != draftId)
            continue;
        if (e.captureId == captureId || e.mergedCaptureIds.contains(captureId))
            return false;
        e.mergedCaptureIds.append(captureId);
        return true;
    }
    RecentCaptureEntry bound;
    bound.fingerprint = QStringLiteral("cid:") + captureId;
    bound.crossChannelFingerprint = bound.fingerprint;
    bound.captureId = captureId;
    bound.draftId = draftId;
    add(std::move(bound));
    return true;
}

bool RecentCaptureLog::markUndone(const QString& recordId)
{
    bool changed = false;
    for (RecentCaptureEntry& e : m_entries) {
        if (e.recordId == recordId && !e.undone) {
            e.undone = true;
            changed = true;
        }
    }
    return changed;
}

} // namespace zm::auto_bill
