// The pending pictures of CsvExcelService: what an import or a batch undo
// cut short leaves behind, listed before it can be left and settled after.
#include "data/import/csv_excel_service.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "data/db/preferences.h"

#include <QUuid>

namespace zm::imports {

namespace {

using db::Connection;

// One listed operation.
struct PendingPictures {
    // The key by which settling and clean-up find an entry. It need not be unique in the list:
    // listing the same operation twice gives two entries.
    QString operation;
    QStringList names;
};

// The listed operations; an unreadable list reads as none (it is ours, and
// a picture it named is at worst left for the orphan clean-up).
QList<PendingPictures> readPending(Connection& c)
{
    QList<PendingPictures> out;
    const std::optional<QString> text = db::readPreference(c, db::prefs::importPendingPictures);
    if (!text)
        return out;
    // With exceptions switched off, text that does not parse yields a discarded value, which is
    // not an array and so ends in the empty list below.
    const Json json = Json::parse(text->toStdString(), nullptr, false);
    if (!json.is_array())
        return out;
    for (const Json& entry : json) {
        // A malformed entry is skipped alone and the others survive. Because callers write back
        // what they read, the next write drops it for good. Within a good entry only the text
        // names count: ["x", 5] reads as x.
        if (!entry.is_object() || !entry.contains("op") || !entry.at("op").is_string() || !entry.contains("names")
            || !entry.at("names").is_array())
            continue;
        PendingPictures p{QString::fromStdString(entry.at("op").get<std::string>()), {}};
        for (const Json& name : entry.at("names"))
            if (name.is_string())
                p.names.append(QString::fromStdString(name.get<std::string>()));
        out.append(std::move(p));
    }
    return out;
}

void writePending(Connection& c, const QList<PendingPictures>& pending)
{
    // An empty list removes the preference, so nothing pending and never used look the same to
    // readPending.
    if (pending.isEmpty()) {
        db::deletePreference(c, db::prefs::importPendingPictures);
        return;
    }
    Json json = Json::array();
    for (const PendingPictures& p : pending) {
        Json names = Json::array();
        for (const QString& name : p.names)
            names.push_back(name.toStdString());
        // The stored form is an array of objects such as {"op": "a", "names": ["x", "y"]}, the
        // shape readPending checks for. A change here has to be made there too.
        json.push_back(Json{{"op", p.operation.toStdString()}, {"names", std::move(names)}});
    }
    db::writePreference(c, db::prefs::importPendingPictures, jsontext::dump(json));
}

} // namespace

// The names are worked out from the image bytes, so they can be listed before a file is stored.
// Empty images are skipped, and a name that comes up again is listed once, in the place where it
// was first seen.
QStringList CsvExcelService::pictureNamesOf(const CsvImportPreview& preview)
{
    QStringList names;
    for (const ValidImportRow& row : preview.analysis.validRows)
        for (const QByteArray& image : row.images())
            if (!image.isEmpty()) {
                const QString name = attachment::BillAttachmentService::attachmentFileNameFor(image, std::nullopt);
                if (!names.contains(name))
                    names.append(name);
            }
    return names;
}

void CsvExcelService::listPendingImportPicturesIn(Connection& c, const QString& operation, const QStringList& names)
{
    if (names.isEmpty())
        return;
    // The preference holds the whole list, so adding an entry means reading, appending and writing
    // back on the same connection. Entries of other operations are carried over.
    QList<PendingPictures> pending = readPending(c);
    pending.append(PendingPictures{operation, names});
    writePending(c, pending);
}

int CsvExcelService::settlePendingImportPicturesIn(Connection& c, const QString& directory, const QString& operation,
                                                   const QStringList& alsoStored)
{
    QList<PendingPictures> pending = readPending(c);
    // The names in alsoStored are checked even when the operation has no entry in the list.
    QStringList names = alsoStored;
    const qsizetype before = pending.size();
    // Walking from the end keeps removeAt from shifting entries not yet visited. With entries A,
    // B, A and operation A, indexes 2 and 0 are removed and B remains.
    for (qsizetype i = pending.size() - 1; i >= 0; --i) {
        if (pending[i].operation == operation) {
            names.append(pending[i].names);
            pending.removeAt(i);
        }
    }
    // The files go before the list is rewritten, so if this throws, the entry has not been taken
    // off the list. Names still referenced by a record are left to this call to sort out.
    const int deleted = attachment::BillAttachmentService::deleteUnreferencedAttachmentFilesIn(c, directory, names);
    if (pending.size() != before)
        writePending(c, pending);
    return deleted;
}

int CsvExcelService::cleanupPendingImportPicturesIn(Connection& c, const QString& directory,
                                                    const QSet<QString>& running)
{
    const QList<PendingPictures> pending = readPending(c);
    if (pending.isEmpty())
        return 0;
    QList<PendingPictures> kept;
    QStringList names;
    for (const PendingPictures& p : pending) {
        // A running operation may have stored pictures that no record refers to yet. Its entry is
        // kept as it is, since deleting those files now would take them from under the import.
        if (running.contains(p.operation))
            kept.append(p);
        else
            names.append(p.names);
    }
    const int deleted = attachment::BillAttachmentService::deleteUnreferencedAttachmentFilesIn(c, directory, names);
    writePending(c, kept);
    return deleted;
}

QCoro::Task<int> CsvExcelService::cleanupPendingImportPictures()
{
    const QString directory = m_directory();
    const QSet<QString> running = m_runningPictureOperations;
    // The directory and the running set are copied beforehand, so the closure works without
    // touching the service's members.
    int deleted = co_await m_db->write(
        [directory, running](Connection& c) { return cleanupPendingImportPicturesIn(c, directory, running); });
    co_return deleted;
}

QCoro::Task<> CsvExcelService::settlePendingPictures(QString operation, QStringList alsoStored)
{
    try {
        // The directory is looked up inside the try, so a Failure from it is handled like one from
        // the write.
        const QString directory = m_directory();
        auto settle = m_db->write([directory, operation, alsoStored](Connection& c) {
            return settlePendingImportPicturesIn(c, directory, operation, alsoStored);
        });
        co_await std::move(settle);
    } catch (const Failure&) {
        // The entry stays: the next start or import settles it.
        countDropped(DropReason::backgroundChore);
    }
    // This comes after the write, because until then a clean-up has to pass over the operation. It
    // also runs after a caught Failure: an entry that stayed listed no longer counts as running,
    // and a later cleanupPendingImportPictures can take it.
    m_runningPictureOperations.remove(operation);
}

} // namespace zm::imports
