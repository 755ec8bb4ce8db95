// The codes of the backup screens that QML compares against: the state of a
// backup list and the form of the external folder row.
#pragma once

#include <QObject>

namespace zm::backup {

namespace backupscreencodes {
Q_NAMESPACE
// What a backup list shows: a spinner, the failure's text, the empty text or
// its first rows.
enum class BackupListState : int { loading = 0, failed = 1, empty = 2, rows = 3 };
Q_ENUM_NS(BackupListState)
// The external folder row: none bound, one bound, or the bound one lost.
enum class ExternalFolderState : int { unbound = 0, bound = 1, needsRebind = 2 };
Q_ENUM_NS(ExternalFolderState)
} // namespace backupscreencodes
using backupscreencodes::BackupListState;
using backupscreencodes::ExternalFolderState;

} // namespace zm::backup
