// The view models of the one-tap sync and backup entries shown outside the
// desktop layout: which entries show (QML `QuickSyncEntriesNotifier`, for the
// home's app bar and the 我的 page), the quick sheet
// (`MobileSyncQuickSheetNotifier`, MobileSyncQuickSheet.qml) and the 我的 card
// (`MobileMeSyncQuickCardNotifier`, MobileMeSyncQuickCard.qml).
//
// Sheet and card read the summary of `mobileSyncQuickPreviewProvider` and
// the in-progress flag of the cloud sync, and run one action at a time
// through the backup service: a sync, a local backup (asking for a folder
// first when none is bound and the service writes to its own), and on the
// sheet an export through the save panel. A sync that meets a conflict
// hands the outcome to QML (`conflictMet`), which opens the conflict dialog
// and answers with `resolveWithLocal` or `resolveWithRemote`. A cancelled
// choice of folder or save location ends quietly; other failures show
// their message or "操作未完成，请重试。".
#pragma once

#include "domain/backup/backup_file_metadata.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/sync_decision.h"
#include "features/backup/conflict_dialog_notifier.h"
#include "features/backup/quick_sync.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::backup {

// Which entries show.
class QuickSyncEntries {
    Q_GADGET
    QML_VALUE_TYPE(quickSyncEntries)
    Q_PROPERTY(bool showHome MEMBER showHome CONSTANT)
    Q_PROPERTY(bool showMe MEMBER showMe CONSTANT)

public:
    bool showHome = false;
    bool showMe = false;
    bool operator==(const QuickSyncEntries&) const = default;
};

class QuickSyncEntriesNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::backup::QuickSyncEntries entries READ entries NOTIFY entriesChanged)

public:
    explicit QuickSyncEntriesNotifier(QObject* parent = nullptr);
    QuickSyncEntries entries() const { return m_entries; }

signals:
    void entriesChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    QuickSyncEntries m_entries;
};

// What the sheet or the card shows.
class QuickSyncState {
    Q_GADGET
    QML_VALUE_TYPE(quickSyncState)
    Q_PROPERTY(bool cloudReady MEMBER cloudReady CONSTANT)
    Q_PROPERTY(bool needsAttention MEMBER needsAttention CONSTANT)
    // Sheet: the summary; card: "正在执行多端云同步…" while a sync runs.
    Q_PROPERTY(QString statusText MEMBER statusText CONSTANT)
    // The status in the error tone: a conflict waits (card: and no sync runs).
    Q_PROPERTY(bool statusAlert MEMBER statusAlert CONSTANT)
    // An action of its own runs or a sync runs elsewhere: every button is
    // disabled and the sheet cannot be dismissed.
    Q_PROPERTY(bool busy MEMBER busy CONSTANT)
    // Sheet: the running action's progress text, or "正在执行多端云同步…".
    Q_PROPERTY(QString busyText MEMBER busyText CONSTANT)
    // Card: "立即同步" when cloud-ready, else "立即备份".
    Q_PROPERTY(QString actionLabel MEMBER actionLabel CONSTANT)

public:
    bool cloudReady = false;
    bool needsAttention = false;
    QString statusText;
    bool statusAlert = false;
    bool busy = false;
    QString busyText;
    QString actionLabel;
    bool operator==(const QuickSyncState&) const = default;
};

// What sheet and card share: the summary, the in-progress flag, one action
// at a time, the sync and the local backup steps.
class QuickSyncNotifierBase : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(zm::backup::QuickSyncState state READ state NOTIFY stateChanged)

public:
    explicit QuickSyncNotifierBase(QObject* parent = nullptr);
    ~QuickSyncNotifierBase() override;

    QuickSyncState state() const { return m_state; }
    // The summary shown now (the one-tap action acts on it).
    MobileSyncQuickPreview preview() const { return m_preview; }
    bool syncRunning() const { return m_syncRunning; }

signals:
    void stateChanged();
    // A result to show at the bottom of the window, replacing any shown.
    void message(const QString& text);
    // A sync met a conflict: QML opens the conflict dialog with `input`.
    void conflictMet(const zm::backup::ConflictDialogInput& input);

protected:
    void followInputs() override;
    void inputsChanged() override;

    // Whether an action may start: not busy and no sync runs.
    bool idle() const { return !m_action.busy() && !m_syncRunning; }
    // Runs `body` as the action; a failure shows its message. `progress` is
    // the sheet's busy text while it runs.
    void runAction(const QString& progress, std::function<QCoro::Task<>()> body);
    // One manual sync (with the resolution picked after a conflict): the
    // backup state refreshed (everything after a replacement), the back-off
    // zeroed after a push or pull when `resetBackoff`.
    QCoro::Task<sync::CloudSyncOutcome> syncStep(std::optional<sync::SyncConflictResolution> resolution,
                                                 bool resetBackoff);
    // A local backup, asking for a folder first when none is bound and the
    // service writes to its own; none when that choice was cancelled.
    QCoro::Task<std::optional<BackupFileMetadata>> localBackupStep();
    // The backup lists and what a backup moves read again.
    void refreshBackupState();
    void showConflict(const sync::CloudSyncOutcome& outcome);

    virtual QuickSyncState stateOf(const MobileSyncQuickPreview& preview) const = 0;
    void rebuild();

    QString m_progress;
    MobileSyncQuickPreview m_preview;
    bool m_syncRunning = false;
    QuickSyncState m_state;
    fw::AsyncAction m_action;
};

// The quick sheet: "立即多端同步" or "立即生成本地备份", the local backup, the
// export; a success asks QML to close the sheet after its message.
class MobileSyncQuickSheetNotifier : public backup::QuickSyncNotifierBase {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MobileSyncQuickSheetNotifier(QObject* parent = nullptr);

    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void createLocalBackup();
    Q_INVOKABLE void exportBackup();
    // The choices of the conflict dialog: the sync again with it.
    Q_INVOKABLE void resolveWithLocal();
    Q_INVOKABLE void resolveWithRemote();
    // Whether a drag that ended at `velocity` (px/s, downwards positive)
    // closes the sheet.
    Q_INVOKABLE bool flingCloses(double velocity) const;

signals:
    // The action succeeded: the sheet closes.
    void closeRequested();

protected:
    QuickSyncState stateOf(const MobileSyncQuickPreview& preview) const override;

private:
    void runSync(std::optional<sync::SyncConflictResolution> resolution);
};

// The 我的 card: one action by the summary shown when it was pressed (a sync
// when cloud-ready, else a local backup); it never navigates.
class MobileMeSyncQuickCardNotifier : public backup::QuickSyncNotifierBase {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MobileMeSyncQuickCardNotifier(QObject* parent = nullptr);

    Q_INVOKABLE void oneTap();
    // The choices of the conflict dialog: the sync again with it; its
    // message is the outcome's own, a renewed conflict included.
    Q_INVOKABLE void resolveWithLocal();
    Q_INVOKABLE void resolveWithRemote();

protected:
    QuickSyncState stateOf(const MobileSyncQuickPreview& preview) const override;

private:
    void runResolved(sync::SyncConflictResolution resolution);
};

} // namespace zm::backup
