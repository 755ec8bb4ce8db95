/*
 * Defines what screens watch for stored bill pictures, almost all of it drawn from the attachment
 * service. One-shot bodies await the service and return a value; stream bodies start a watch and
 * leave it running behind the ref. The orphan scan watches the set of referenced names, so a new
 * set from the tables starts a new scan. File states, record lists, names and the scan are
 * released once unwatched, and invalidateAttachmentProviders redoes what a change on disk alone
 * would leave stale.
 */
#include "features/attachment/attachment_providers.h"

#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

#include <QBuffer>
#include <QImageReader>

namespace zm::attachment {

namespace {

// Used both to define the family and to invalidate it, so the two cannot drift apart. It must stay
// above the providers: globals of one source file are initialised in order of definition.
const QString kFileStateFamily = QStringLiteral("attachmentBytes");
// What the file-state probe reads of a file.
constexpr qint64 kAttachmentProbeBytes = 64 * 1024;
const QString kRecordsWithImagesFamily = QStringLiteral("recordsWithImages");

QCoro::Task<zm::BackupDirectoryOverride> forwardDirectoryOverride(fw::Ref ref)
{
    zm::BackupDirectoryOverride directory = co_await ref.watch(backupAttachmentsDirectoryOverrideProvider);
    co_return directory;
}

QCoro::Task<std::shared_ptr<files::FileAccess>> forwardFileAccess(fw::Ref ref)
{
    std::shared_ptr<files::FileAccess> access = co_await ref.watch(backupFileAccessProvider);
    co_return access;
}

QCoro::Task<AttachmentFileStatus> readFileState(fw::Ref ref, QString name)
{
    std::shared_ptr<BillAttachmentService> service = co_await ref.watch(billAttachmentServiceProvider);
    ref.throwIfStale();
    // The head of the file is enough for the readers to tell the format;
    // they tell it on the pool thread that read it (a probe costs a tile's
    // worth of a scrolled frame on the UI loop).
    const AttachmentFileStatus status =
        co_await service->inspectAttachmentHead<AttachmentFileStatus>(name, kAttachmentProbeBytes, &attachmentStatusOf);
    // The read may end after this run was superseded; throwing here keeps an outdated verdict from
    // being returned.
    ref.throwIfStale();
    co_return status;
}

QCoro::Task<> watchRecordsWithImages(fw::Ref ref, qint64 key)
{
    std::shared_ptr<BillAttachmentService> service = co_await ref.watch(billAttachmentServiceProvider);
    // The key -1 (kAllBooksWithImages) becomes no book filter; a key of 7 watches book 7 only.
    const std::optional<qint64> book = key == kAllBooksWithImages ? std::nullopt : std::optional<qint64>(key);
    // The coroutine ends here while the watch goes on: rows and errors arrive through the two
    // callbacks until the ref is disposed.
    fw::holdUntilDisposed(
        ref, service->watchRecordsWithImages(book, fw::emitTo<std::vector<db::LedgerRecord>>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchReferencedNames(fw::Ref ref)
{
    std::shared_ptr<BillAttachmentService> service = co_await ref.watch(billAttachmentServiceProvider);
    // Captures its own copy of the ref, because the callback is called after this coroutine's
    // frame is gone.
    std::function<void(QSet<QString>)> onNames = [ref](QSet<QString> names) { ref.emitValue(std::move(names)); };
    fw::holdUntilDisposed(ref, service->watchReferencedAttachmentNames(std::move(onNames), fw::failTo(ref)));
}

// Redone whenever a record, periodic rule or instalment changes: a picture
// attached or taken off anywhere moves the counts on the page at once.
QCoro::Task<OrphanAttachmentScan> scanOrphans(fw::Ref ref)
{
    std::shared_ptr<BillAttachmentService> service = co_await ref.watch(billAttachmentServiceProvider);
    QSet<QString> referenced = co_await ref.watch(referencedAttachmentNamesProvider);
    ref.throwIfStale();
    const OrphanAttachmentScan scan = co_await service->scanOrphanAttachmentsAgainst(std::move(referenced));
    ref.throwIfStale();
    co_return scan;
}

// `provider` released once nothing watches it.
template <typename T>
fw::Provider<T> autoDisposed(fw::Provider<T> provider)
{
    // Changes a copy of the definition, so the one passed in keeps its lifetime setting.
    auto def = std::make_shared<fw::ProviderDef>(*provider.def);
    def->lifetime = fw::ProviderLifetime::autoDispose;
    return fw::Provider<T>{def};
}

} // namespace

const fw::Provider<zm::BackupDirectoryOverride> attachmentDirectoryOverrideProvider =
    fw::futureProvider<zm::BackupDirectoryOverride>(QStringLiteral("attachmentDirectoryOverride"),
                                                    &forwardDirectoryOverride);
const fw::Provider<std::shared_ptr<files::FileAccess>> attachmentFileAccessProvider =
    fw::futureProvider<std::shared_ptr<files::FileAccess>>(QStringLiteral("attachmentFileAccess"), &forwardFileAccess);
const fw::FutureFamily<QString, AttachmentFileStatus> attachmentBytesProvider{kFileStateFamily, &readFileState,
                                                                              fw::ProviderLifetime::autoDispose};
const fw::StreamFamily<qint64, std::vector<db::LedgerRecord>> recordsWithImagesProvider{
    kRecordsWithImagesFamily, &watchRecordsWithImages, fw::ProviderLifetime::autoDispose};
const fw::Provider<QSet<QString>> referencedAttachmentNamesProvider =
    autoDisposed(fw::streamProvider<QSet<QString>>(QStringLiteral("referencedAttachmentNames"), &watchReferencedNames));
const fw::Provider<OrphanAttachmentScan> orphanAttachmentScanProvider =
    autoDisposed(fw::futureProvider<OrphanAttachmentScan>(QStringLiteral("orphanAttachmentScan"), &scanOrphans));

AttachmentFileStatus attachmentStatusOf(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return AttachmentFileStatus::missing;
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // canRead() looks for a format without decoding pixels. An empty file is therefore
    // undecodable, not missing: it has bytes to offer, just none that a reader recognises.
    return reader.canRead() ? AttachmentFileStatus::image : AttachmentFileStatus::undecodable;
}

void invalidateAttachmentProviders(fw::ProviderContainer& container)
{
    // The referenced names are left out because their stream already follows the tables; the scan
    // takes the current set when it runs again.
    container.invalidateFamily(kFileStateFamily);
    container.invalidateFamily(kRecordsWithImagesFamily);
    container.invalidate(orphanAttachmentScanProvider);
}

} // namespace zm::attachment
