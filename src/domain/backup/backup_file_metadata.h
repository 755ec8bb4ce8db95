// BackupFileMetadata: one archive as a target's listing or write reports it,
// with the archive's manifest when that could be read.
#pragma once

#include "domain/backup/zorvel_manifest.h"
#include "domain/backup/backup_names.h"

#include <QString>

#include <optional>

namespace zm::backup {

struct BackupFileMetadata {
    QString fileName; // trimmed
    qint64 sizeBytes = 0; // as the target reports it
    // The manifest's createdAtMs when a manifest was read, else the file's time.
    qint64 modifiedAtMs = 0;
    std::optional<ZorvelManifest> manifest;
    // A cloud archive this device's sync wrote after a push or merge (the
    // cloud listings mark it from the names the sync recorded).
    bool syncArchive = false;

    // The pruning input: the file name and the backup time.
    BackupRetentionItem toRetentionItem() const { return {fileName, modifiedAtMs}; }
    bool operator==(const BackupFileMetadata&) const = default;
};

} // namespace zm::backup
