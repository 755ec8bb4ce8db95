// The app-wide state of bill images: the attachments directory override
// (forwarding the backup one), the attachment service over the database and
// that directory, the desktop's file access, each file's state (read and
// probed once, then only the verdict is kept: pictures are decoded at their
// shown size by the image provider, never held whole), the records with
// images per book and the orphan scan (redone when the references change;
// whoever deletes files invalidates it).
#pragma once

#include "data/attachment/bill_attachment_service.h"
#include "features/framework/app_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/provider_container.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zm::attachment {

namespace attachmentcodes {
Q_NAMESPACE
// What a stored attachment file holds.
enum class AttachmentFileStatus : int { missing = 0, image = 1, undecodable = 2 };
Q_ENUM_NS(AttachmentFileStatus)
} // namespace attachmentcodes
using attachmentcodes::AttachmentFileStatus;

// The directory in place of the real one (none in the application).
extern const fw::Provider<zm::BackupDirectoryOverride> attachmentDirectoryOverrideProvider;
using zm::billAttachmentServiceProvider;
extern const fw::Provider<std::shared_ptr<files::FileAccess>> attachmentFileAccessProvider;
// Keyed by file name: missing, a picture Qt's readers can decode, or
// anything else (HEIC included: no reader here), told from the file's head
// read off the UI loop. Fails like readAttachmentHead (a name that is not
// valid, an unreadable file).
extern const fw::FutureFamily<QString, AttachmentFileStatus> attachmentBytesProvider;
// Keyed by a book id, or kAllBooksWithImages for every book.
inline constexpr qint64 kAllBooksWithImages = -1;
extern const fw::StreamFamily<qint64, std::vector<db::LedgerRecord>> recordsWithImagesProvider;
// The names the records, periodic rules and instalments refer to, following
// their tables.
extern const fw::Provider<QSet<QString>> referencedAttachmentNamesProvider;
// The scan over the directory against those names: redone when they change
// or when invalidated (files deleted or added without a change of the
// tables); released once no page watches it.
extern const fw::Provider<OrphanAttachmentScan> orphanAttachmentScanProvider;

// The state of `bytes`, a file's head (none: missing); decoding is probed,
// not done. Safe on any thread (the file-state provider calls it on the pool
// thread that read the head).
AttachmentFileStatus attachmentStatusOf(const std::optional<QByteArray>& bytes);

// Recomputes the file states, record lists and the scan that exist.
void invalidateAttachmentProviders(fw::ProviderContainer& container);

} // namespace zm::attachment

Q_DECLARE_METATYPE(zm::attachment::OrphanAttachmentScan)
