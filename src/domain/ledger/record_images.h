#pragma once

// Two small stored formats that travel with a record: the bill-image list of
// the `images` column (also used by periodic rules and instalment plans) and
// the bill location kept under "loc" of the record's side data.

#include <QList>
#include <QString>
#include <QStringList>

#include "domain/ledger/record_extra.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::ledger {

inline constexpr int kMaxRecordImages = 9;
inline constexpr int kMaxAttachmentFileNameLength = 180;

// The trimmed name when it is a valid attachment file name; otherwise throws
// Failure(validation) with the first failing rule's message (empty, too long,
// path characters, temporary file, control characters).
QString validateAttachmentFileName(const QString& name);

// The names of an `images` value (comma list or JSON array form), validated,
// de-duplicated, in order. Throws Failure(validation) for a malformed value,
// an invalid name or more than 9 names.
QStringList parseRecordImages(const std::optional<QString>& text);

// The names of the common JSON form of an `images` value: an array of plain
// strings (no escapes), each trimmed, blank ones dropped, in order, neither
// validated nor de-duplicated; exactly what the JSON parser reads from such
// a text. None for any other text (other elements, escapes, control
// characters or surrogates, text around the array): that goes to the parser.
std::optional<QStringList> plainJsonImageNames(const QString& text);

// The stored form of `names`: validated, de-duplicated, joined with ",";
// none for an empty list. Throws Failure(validation) like parseRecordImages.
std::optional<QString> encodeRecordImages(const QStringList& names);

// Every name that the given column values reference; a value that does not
// parse contributes its raw comma-separated pieces instead, so that no
// referenced file is ever taken for an orphan. Those fallback pieces are not
// validated: pass a name through validateAttachmentFileName before using it
// as a path. Never fails on a malformed value. Insertion-ordered, distinct.
QStringList collectReferencedAttachmentNames(const QList<std::optional<QString>>& texts);

// The place where a bill was paid. Immutable.
class BillLocationInfo {
public:
    // Trims both names and validates: name at most 200 and simpleName at most
    // 100 UTF-16 units ("地点名称过长"), both coordinates or none
    // ("经纬度必须同时填写或同时留空"), finite coordinates in range
    // ("纬度须在 -90 到 90 之间", "经度须在 -180 到 180 之间"). Throws
    // Failure(validation).
    explicit BillLocationInfo(const QString& name = QString(), const QString& simpleName = QString(),
                              std::optional<double> latitude = std::nullopt,
                              std::optional<double> longitude = std::nullopt);

    // Reads a stored "loc" value: null gives none, an empty location gives
    // none. Throws Failure(corruptData, "账单位置信息格式损坏") for a wrong
    // shape and Failure(validation) for values outside the rules.
    static std::optional<BillLocationInfo> fromJson(const nlohmann::ordered_json& value);

    // {"name","simpleName"[,"latitude","longitude"]}.
    nlohmann::ordered_json toJson() const;

    const QString& name() const { return m_name; }
    const QString& simpleName() const { return m_simpleName; }
    std::optional<double> latitude() const { return m_latitude; }
    std::optional<double> longitude() const { return m_longitude; }

    // Both names empty and no coordinates.
    bool isEmpty() const;
    // simpleName, else name, else "lat, lng" with four decimals, else "".
    QString displayLabel() const;
    // name when both names are set and differ; otherwise none.
    std::optional<QString> detailAddress() const;

    bool operator==(const BillLocationInfo& other) const = default;

private:
    QString m_name;
    QString m_simpleName;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
};

// The location stored under "loc" of a record's side-data object (none when
// absent); fails as BillLocationInfo::fromJson.
std::optional<BillLocationInfo> readBillLocation(const nlohmann::ordered_json& extraObject);
// Stores `location` under "loc" of the object, or removes "loc" for none or
// an empty location; other keys are left untouched.
void writeBillLocation(nlohmann::ordered_json& extraObject, const std::optional<BillLocationInfo>& location);

// The same two operations on a record's side data wrapper.
std::optional<BillLocationInfo> recordExtraLocation(const RecordExtra& extra);
void setRecordExtraLocation(RecordExtra& extra, const std::optional<BillLocationInfo>& location);

} // namespace zm::ledger
