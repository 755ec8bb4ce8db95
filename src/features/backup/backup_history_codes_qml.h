// The history dialog's codes for QML as the singleton `BackupHistoryCodes`
// (one constant per enumerator, holding its code), so QML compares
// `vm.view.filter === BackupHistoryCodes.routine` instead of a bare number.
#pragma once

#include "domain/backup/backup_history_codes.h"
#include "ui/kit/qml_codes.h"

namespace zm::backup {

// The enums' own namespace for QML (`BackupHistoryEnums`): properties typed
// with them keep their type in the module's type description.
namespace backuphistorycodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::backup::backuphistorycodes)
QML_NAMED_ELEMENT(BackupHistoryEnums)
} // namespace backuphistorycodes_qml

class BackupHistoryCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(BackupHistoryCodes)
    ZM_QML_CODE(local, BackupHistorySource::local)
    ZM_QML_CODE(cloud, BackupHistorySource::cloud)
    ZM_QML_CODE(all, BackupHistoryFilter::all)
    ZM_QML_CODE(routine, BackupHistoryFilter::routine)
    ZM_QML_CODE(conflict, BackupHistoryFilter::conflict)
};

} // namespace zm::backup
