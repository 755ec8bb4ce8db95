/*
 * Decides which remote revision files and attachment objects may be deleted, working only on the
 * names, times and revisions handed in. The pending map carries attachment state from one run to
 * the next: parseGcPendingDocument reads it, evaluateAttachmentGarbageCollection takes it and
 * returns its successor, and buildGcPendingDocument writes that out. The selection of superseded
 * files and the minimum retained revision both rest on keptRevisionsBelow, so a change to what
 * counts as retained moves file deletion and attachment deletion together.
 */
#include "domain/sync/remote_maintenance_rules.h"

#include "core/failure.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/sync_head.h"
#include "core/json_text.h"

#include <algorithm>
#include <set>

namespace zm::sync {

namespace {

Failure gcCorrupt(const QString& message) { return Failure(FailureCode::corruptData, message); }

struct RevisionName {
    qint64 revision;
    QString name;
};

// Several files can carry the same revision, so the name breaks the tie and keeps the result
// independent of the listing order.
bool byRevisionThenName(const RevisionName& a, const RevisionName& b)
{
    return a.revision != b.revision ? a.revision < b.revision : a.name < b.name;
}

QStringList namesOf(std::vector<RevisionName> items)
{
    std::sort(items.begin(), items.end(), byRevisionThenName);
    QStringList out;
    for (const RevisionName& item : items)
        out.append(item.name);
    return out;
}

// The 4 largest distinct revisions below `below` among the names.
std::set<qint64> keptRevisionsBelow(const QStringList& names, qint64 below)
{
    // The set folds files of one revision together, so duplicates take a single retained slot.
    // With revisions 3, 5, 5, 6, 8, 9 and `below` 10, the walk from the top keeps 9, 8, 6 and 5,
    // and 3 is left out.
    std::set<qint64> revisions;
    for (const QString& name : names) {
        const auto parsed = parseSyncRevisionFileName(name);
        if (parsed && parsed->revision < below)
            revisions.insert(parsed->revision);
    }
    std::set<qint64> kept;
    for (auto it = revisions.rbegin();
         it != revisions.rend() && static_cast<int>(kept.size()) < kRetainedRevisionsBelowHead; ++it)
        kept.insert(*it);
    return kept;
}

// Without a "/", lastIndexOf gives -1 and mid(0) returns the whole text.
QString lastSegment(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// An unknown or non-positive time counts as not old enough, so such a file is kept. A time later
// than nowMs gives a negative difference and is kept too.
bool isOldEnough(const std::optional<qint64>& modifiedAtMs, qint64 nowMs, qint64 age)
{
    return modifiedAtMs && *modifiedAtMs > 0 && nowMs - *modifiedAtMs >= age;
}

} // namespace

// One bad entry fails the whole document; the entries read before it are never returned on their
// own.
GcPendingEntries parseGcPendingDocument(const QByteArray& bytes)
{
    const Json document = jsontext::parseOrDiscarded(bytes.constBegin(), bytes.constEnd());
    if (!document.is_object())
        throw gcCorrupt(QStringLiteral("gc_pending.json 损坏"));
    GcPendingEntries out;
    const auto entries = document.find("entries");
    // With nothing pending, each unreferenced object starts its grace period afresh at the next
    // evaluation.
    if (entries == document.end() || entries->is_null())
        return out;
    if (!entries->is_object())
        throw gcCorrupt(QStringLiteral("gc_pending.entries 损坏"));
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const QString name = jsontext::fromStd(it.key());
        if (!it->is_object())
            throw gcCorrupt(QStringLiteral("gc_pending 条目损坏：") + name);
        const auto since = it->find("unreferencedSinceMs");
        const auto revision = it->find("unreferencedAtRevision");
        // The end checks must come before the iterators are read. The integer checks are needed
        // because get would silently cut a fraction, turning 5.5 into 5.
        if (since == it->end() || !since->is_number_integer() || revision == it->end()
            || !revision->is_number_integer())
            throw gcCorrupt(QStringLiteral("gc_pending 条目损坏"));
        const qint64 sinceMs = since->get<qint64>();
        const qint64 atRevision = revision->get<qint64>();
        // Time 0 is accepted but revision 0 is not; kMaxSyncRevision itself is still valid.
        if (sinceMs < 0 || atRevision < 1 || atRevision > kMaxSyncRevision)
            throw gcCorrupt(QStringLiteral("gc_pending 条目损坏"));
        out.insert(name, GcPendingEntry{sinceMs, atRevision});
    }
    return out;
}

QByteArray buildGcPendingDocument(qint64 nowMs, const GcPendingEntries& entries)
{
    Json byName = Json::object();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        Json entry = Json::object();
        entry["unreferencedSinceMs"] = it->unreferencedSinceMs;
        entry["unreferencedAtRevision"] = it->unreferencedAtRevision;
        byName[jsontext::toStd(it.key())] = entry;
    }
    Json document = Json::object();
    document["updatedAtMs"] = nowMs;
    document["entries"] = byName;
    return QByteArray::fromStdString(jsontext::dumpText(document));
}

QStringList selectSupersededSyncRevisionFileNames(const QStringList& names, const QString& newRevisionPath,
                                                  qint64 newRevision,
                                                  const std::optional<QString>& previousDatabasePath)
{
    // Protection compares bare file names, as `names` holds no folders; hence both paths are cut
    // to their last segment.
    QSet<QString> protectedNames{lastSegment(newRevisionPath)};
    if (previousDatabasePath && previousDatabasePath->contains(QLatin1Char('/')))
        protectedNames.insert(lastSegment(*previousDatabasePath));
    // For newRevision 10 and files at 3, 5, 6, 8 and 9, only the file at 3 is selected, and not
    // even that one if it is the previous head's file.
    const std::set<qint64> kept = keptRevisionsBelow(names, newRevision);
    std::vector<RevisionName> selected;
    for (const QString& name : names) {
        const auto parsed = parseSyncRevisionFileName(name);
        // Files at or above newRevision are left alone here; those above the head are the business
        // of selectStaleFutureOrphanRevisionFileNames, which also demands a minimum age.
        if (!parsed || protectedNames.contains(name) || parsed->revision >= newRevision
            || kept.count(parsed->revision) > 0)
            continue;
        selected.push_back({parsed->revision, name});
    }
    return namesOf(std::move(selected));
}

QStringList selectStaleFutureOrphanRevisionFileNames(const std::vector<RemoteEntryMetadata>& entries,
                                                     qint64 headRevision, qint64 nowMs)
{
    std::vector<RevisionName> selected;
    for (const RemoteEntryMetadata& entry : entries) {
        const auto parsed = parseSyncRevisionFileName(entry.name);
        // The comparison is strict, so files at the head revision itself are never selected,
        // however old they are.
        if (parsed && parsed->revision > headRevision
            && isOldEnough(entry.modifiedAtMs, nowMs, kStaleFutureRevisionAgeMs))
            selected.push_back({parsed->revision, entry.name});
    }
    return namesOf(std::move(selected));
}

qint64 computeMinRetainedSyncRevision(const QStringList& revisionFileNames, qint64 headRevision)
{
    const std::set<qint64> kept = keptRevisionsBelow(revisionFileNames, headRevision);
    // The set is ascending, so begin() is the oldest retained revision: 5 for head 10 and files at
    // 3, 5, 6, 8 and 9. With no file below the head, the head alone is retained.
    return kept.empty() ? headRevision : std::min(headRevision, *kept.begin());
}

AttachmentGcEvaluation evaluateAttachmentGarbageCollection(qint64 headRevision,
                                                           const QMap<QString, std::optional<qint64>>& listed,
                                                           qint64 minRetainedRevision, qint64 nowMs,
                                                           const GcPendingEntries& pending,
                                                           const QSet<QString>& referenced)
{
    // nextPending starts empty and gains only what this run puts in. An object that is referenced
    // again therefore loses its old start time, and must wait the full grace period if it later
    // becomes unreferenced.
    AttachmentGcEvaluation out;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        const QString& name = it.key();
        if (name.toLower().endsWith(QStringLiteral(".tmp")) || referenced.contains(name))
            continue;
        // The parse is called only to see whether it throws; a foreign name is then neither
        // deleted nor tracked.
        try {
            parseAttachmentObjectName(name);
        } catch (const Failure&) {
            continue;
        }
        const auto entry = pending.constFind(name);
        // A first sighting only records the name, so even a very old object survives at least
        // until a later run.
        if (entry == pending.cend()) {
            out.nextPending.insert(name, GcPendingEntry{nowMs, headRevision});
            continue;
        }
        const std::optional<qint64>& modified = it.value();
        // Unlike isOldEnough, an unknown age passes here; the grace period and the revision test
        // still have to hold.
        const bool oldObject = !modified || *modified <= 0 || nowMs - *modified >= kAttachmentMinimumAgeMs;
        const bool graceOver = nowMs - entry->unreferencedSinceMs >= kAttachmentGraceMs;
        // Strictly below means that each retained revision is later than the head at which the
        // object was first found unreferenced. With a minimum of 5, an entry from revision 4
        // passes and one from 5 waits.
        const bool belowRetained = entry->unreferencedAtRevision < minRetainedRevision;
        // An entry that is carried on keeps its first time and revision; refreshing them would
        // restart the wait on every run.
        if (oldObject && graceOver && belowRetained)
            out.toDelete.append(name);
        else
            out.nextPending.insert(name, *entry);
    }
    return out;
}

} // namespace zm::sync
