// The backup screens' codes for QML, one singleton per enum: each constant
// property is named as the enumerator and holds its code, so QML compares
// `summary.state === BackupListStates.rows` instead of a bare number.
#pragma once

#include "domain/backup/backup_screen_codes.h"
#include "ui/kit/qml_codes.h"

namespace zm::backup {

class BackupListStates : public QObject {
    Q_OBJECT
    ZM_QML_CODES(BackupListStates)
    ZM_QML_CODE(loading, BackupListState::loading)
    ZM_QML_CODE(failed, BackupListState::failed)
    ZM_QML_CODE(empty, BackupListState::empty)
    ZM_QML_CODE(rows, BackupListState::rows)
};

class ExternalFolderStates : public QObject {
    Q_OBJECT
    ZM_QML_CODES(ExternalFolderStates)
    ZM_QML_CODE(unbound, ExternalFolderState::unbound)
    ZM_QML_CODE(bound, ExternalFolderState::bound)
    ZM_QML_CODE(needsRebind, ExternalFolderState::needsRebind)
};

} // namespace zm::backup
