#pragma once

// The recent capture log ("auto_bill_recent_captures"): what the latest
// captures became (a draft, a booked record, or a capture id traced to a
// draft), oldest first, at most 60 entries. A later report of the same
// payment is recognised through it after its draft was confirmed or its
// record booked; undone records are flagged and ignored. Not backed up: a
// restore or sync pull drops the document.
//
// Reading is lenient: a damaged document reads as an empty log, and an
// entry that cannot be read (missing keys, a wrongly typed key) is dropped
// alone, so one bad entry never blocks later ingests or undos.

#include "core/decimal.h"
#include "core/json_text.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::auto_bill {

inline constexpr int kRecentCaptureLogCap = 60;

struct RecentCaptureEntry {
    QString fingerprint; // "fp": the draft fingerprint, or "cid:" + id
    QString crossChannelFingerprint; // "xc"
    std::optional<QString> channel; // "ch"
    std::optional<QString> captureId; // "cid"
    QStringList mergedCaptureIds; // "cids"
    qint64 capturedAtMs = 0; // "at"
    std::optional<QString> recordId; // "rid"
    std::optional<qint64> draftId; // "did"
    std::optional<QString> sourceApp; // "app"
    std::optional<int> recordType; // "rt"
    std::optional<BigInt> moneyMinor; // "mm", a decimal text
    std::optional<BigInt> netMinor; // "nm", a decimal text
    std::optional<QString> merchant; // "mer"
    bool undone = false; // written only when true

    // None unless `json` is an object with texts "fp" and "xc", an integer
    // "at", and every optional key of its own type.
    static std::optional<RecentCaptureEntry> fromJson(const Json& json);
    // The keys in their fixed order, absent ones left out.
    Json toJson() const;
    bool operator==(const RecentCaptureEntry&) const = default;
};

class RecentCaptureLog {
public:
    // Absent, blank, non-JSON or non-array text gives an empty log;
    // unreadable entries are dropped.
    static RecentCaptureLog parse(const std::optional<QString>& text);
    QString encode() const;

    const QList<RecentCaptureEntry>& entries() const { return m_entries; }
    // Appends and drops the oldest entries beyond 60.
    void add(RecentCaptureEntry entry);
    // Traces the trimmed capture id to the draft: appended to the newest
    // entry of that draft (unless it holds the id already), or a new entry
    // "cid:<id>" for it. True when the log changed; false for a blank id.
    bool bindCaptureIdToDraft(const QString& captureId, qint64 draftId);
    // Flags every entry of the record; true when one changed.
    bool markUndone(const QString& recordId);

private:
    QList<RecentCaptureEntry> m_entries;
};

} // namespace zm::auto_bill
