// The codes of the backup history dialog that QML compares against: which
// history it shows and which archives its filter keeps.
#pragma once

#include <QObject>

namespace zm::backup {

namespace backuphistorycodes {
Q_NAMESPACE
// The archives of the active local target, or of the selected cloud store.
enum class BackupHistorySource : int { local = 0, cloud = 1 };
Q_ENUM_NS(BackupHistorySource)
// Every archive, those that are no conflict archive, or the conflict ones.
enum class BackupHistoryFilter : int { all = 0, routine = 1, conflict = 2 };
Q_ENUM_NS(BackupHistoryFilter)
} // namespace backuphistorycodes
using backuphistorycodes::BackupHistoryFilter;
using backuphistorycodes::BackupHistorySource;

} // namespace zm::backup
