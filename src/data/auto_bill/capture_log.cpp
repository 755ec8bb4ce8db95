#include "data/auto_bill/capture_log.h"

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

RecentCaptureLog RecentCaptureLog::parse(const std::optional<QString>& text)
{
    RecentCaptureLog log;
    if (jsontext::isBlank(text))
        return log;
    const std::optional<Json> json = jsontext::tryParse(*text);
    if (!json || !json->is_array())
        return log;
    for (const Json& item : *json) {
        if (std::optional<RecentCaptureEntry> entry = RecentCaptureEntry::fromJson(item))
            log.m_entries.append(std::move(*entry));
    }
    return log;
}

QString RecentCaptureLog::encode() const
{
    Json out = Json::array();
    for (const RecentCaptureEntry& e : m_entries)
        out.push_back(e.toJson());
    return jsontext::dump(out);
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
