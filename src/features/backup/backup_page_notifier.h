// The backup page ("/backup", QML `BackupPageNotifier`): what the page shows
// (backup_page_view.h over the backup providers and the page's own action
// state) in five groups and two row models, and one invokable per action of
// its controls. Actions with a busy state run one at a time; the delete of a
// local backup, opening the folder and the device name run beside them.
//
// Every outcome is one `message`; a Failure shows its message, any other
// error "操作未完成，请重试。", a cancelled picker or save dialog nothing.
// QML asks the confirmations before it calls an action; the one question
// an action asks itself, the forced restore after the protection archive
// failed, is `forcedRestoreAsked` and waits for `answerForcedRestore`. A
// manual sync ending in a conflict asks for the conflict dialog
// (`conflictDialogRequested`); its choice comes back as `syncUsingLocal` or
// `syncUsingRemote`.
#pragma once

#include "data/backup/backup_service.h"
#include "features/backup/backup_page_view.h"
#include "features/backup/conflict_dialog_notifier.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/settledness.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zm::backup {

// The shown rows of one list (at most three).
class BackupRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by BackupPageNotifier")

public:
    enum Role { FileNameRole = Qt::UserRole + 1, ConflictBadgeRole, SubtitleRole, ManifestLineRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<BackupRowView> rows);
    const std::vector<BackupRowView>& rows() const { return m_rows; }

private:
    std::vector<BackupRowView> m_rows;
};

// The progress banner: shown while `busy`.
class BackupProgressBanner {
    Q_GADGET
    QML_VALUE_TYPE(backupProgressBanner)
    Q_PROPERTY(bool busy MEMBER busy CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool determinate MEMBER determinate CONSTANT)
    Q_PROPERTY(double fraction MEMBER fraction CONSTANT)
    // "sent / total" while the total is known, else empty.
    Q_PROPERTY(QString sizes MEMBER sizes CONSTANT)

public:
    bool busy = false;
    QString text;
    bool determinate = false;
    double fraction = 0;
    QString sizes;
    friend bool operator==(const BackupProgressBanner&, const BackupProgressBanner&) = default;
};

// The status strip.
class BackupStatusStrip {
    Q_GADGET
    QML_VALUE_TYPE(backupStatusStrip)
    Q_PROPERTY(QString channel MEMBER channel CONSTANT)
    Q_PROPERTY(bool channelTinted MEMBER channelTinted CONSTANT)
    Q_PROPERTY(QString attachments MEMBER attachments CONSTANT)
    Q_PROPERTY(QString lastBackup MEMBER lastBackup CONSTANT)

public:
    QString channel;
    bool channelTinted = false;
    QString attachments;
    QString lastBackup;
    friend bool operator==(const BackupStatusStrip&, const BackupStatusStrip&) = default;
};

// The cloud sync card: "立即同步" while the target is complete, else the
// configure button; the back-off and conflict banners.
class BackupSyncCard {
    Q_GADGET
    QML_VALUE_TYPE(backupSyncCard)
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(bool targetConfigured MEMBER targetConfigured CONSTANT)
    Q_PROPERTY(QString configureLabel MEMBER configureLabel CONSTANT)
    Q_PROPERTY(bool backoffVisible MEMBER backoffVisible CONSTANT)
    Q_PROPERTY(bool backoffPaused MEMBER backoffPaused CONSTANT)
    Q_PROPERTY(QString backoffText MEMBER backoffText CONSTANT)
    Q_PROPERTY(bool conflictPending MEMBER conflictPending CONSTANT)
    Q_PROPERTY(QString conflictText MEMBER conflictText CONSTANT)

public:
    QString summary;
    bool targetConfigured = false;
    QString configureLabel;
    bool backoffVisible = false;
    bool backoffPaused = false;
    QString backoffText;
    bool conflictPending = false;
    QString conflictText;
    friend bool operator==(const BackupSyncCard&, const BackupSyncCard&) = default;
};

// The list under a card: its state, the failure's or empty text, the
// view-all button.
class BackupListSummary {
    Q_GADGET
    QML_VALUE_TYPE(backupListSummary)
    // A BackupListState (QML: BackupListStates).
    Q_PROPERTY(int listState READ listStateCode CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(int totalCount MEMBER totalCount CONSTANT)
    Q_PROPERTY(QString viewAllLabel MEMBER viewAllLabel CONSTANT)

public:
    BackupListState state = BackupListState::loading;
    int listStateCode() const { return int(state); }
    QString message;
    int totalCount = 0;
    QString viewAllLabel;
    friend bool operator==(const BackupListSummary&, const BackupListSummary&) = default;
};

// The local backup card: the folder row, the four actions and its list.
class BackupLocalCard {
    Q_GADGET
    QML_VALUE_TYPE(backupLocalCard)
    // An ExternalFolderState (QML: ExternalFolderStates).
    Q_PROPERTY(int folderState READ folderStateCode CONSTANT)
    Q_PROPERTY(QString folderText MEMBER folderText CONSTANT)
    Q_PROPERTY(bool folderPickEnabled MEMBER folderPickEnabled CONSTANT)
    Q_PROPERTY(bool folderOpenVisible MEMBER folderOpenVisible CONSTANT)
    Q_PROPERTY(bool exportEnabled MEMBER exportEnabled CONSTANT)
    Q_PROPERTY(bool shareVisible MEMBER shareVisible CONSTANT)
    Q_PROPERTY(bool shareEnabled MEMBER shareEnabled CONSTANT)
    Q_PROPERTY(zm::backup::BackupListSummary list MEMBER list CONSTANT)

public:
    ExternalFolderState folderState = ExternalFolderState::unbound;
    int folderStateCode() const { return int(folderState); }
    QString folderText;
    bool folderPickEnabled = false;
    bool folderOpenVisible = false;
    bool exportEnabled = false;
    bool shareVisible = false;
    bool shareEnabled = false;
    BackupListSummary list;
    friend bool operator==(const BackupLocalCard&, const BackupLocalCard&) = default;
};

// The cloud backup card, shown while a backend is selected.
class BackupCloudCard {
    Q_GADGET
    QML_VALUE_TYPE(backupCloudCard)
    Q_PROPERTY(bool visible MEMBER visible CONSTANT)
    Q_PROPERTY(bool configured MEMBER configured CONSTANT)
    Q_PROPERTY(QString pill MEMBER pill CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QString hint MEMBER hint CONSTANT)
    Q_PROPERTY(zm::backup::BackupListSummary list MEMBER list CONSTANT)

public:
    bool visible = false;
    bool configured = false;
    QString pill;
    QString description;
    QString hint;
    BackupListSummary list;
    friend bool operator==(const BackupCloudCard&, const BackupCloudCard&) = default;
};

// The automatic policy of one target as the strategy sheet edits it
// (`BackupPageNotifier::localPolicy`, `cloudPolicy`): each call replaces
// one field of the stored policy, the local automatic-backup policy or the
// cloud sync triggers with the cloud archives' keep count. A trigger turned
// off keeps its minutes. A refused change is the page's `message`.
class BackupPolicyForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by BackupPageNotifier")

public:
    // One or more fields of a policy; the empty ones stay as stored.
    struct Change {
        std::optional<bool> onStartup;
        std::optional<bool> onExit;
        std::optional<bool> onIdle;
        std::optional<qint64> idleMinutes;
        std::optional<bool> onSchedule;
        std::optional<qint64> scheduleMinutes;
        std::optional<qint64> keepCount;
    };
    using Apply = std::function<void(const Change&)>;
    // Hands every change to `apply`, which stores it for the target.
    BackupPolicyForm(Apply apply, QObject* parent);

    Q_INVOKABLE void setOnStartup(bool on);
    Q_INVOKABLE void setOnExit(bool on);
    // A choice of the minutes list: a count turns the trigger on with it, a
    // negative value turns it off.
    Q_INVOKABLE void chooseIdleMinutes(int minutes);
    Q_INVOKABLE void chooseScheduleMinutes(int minutes);
    Q_INVOKABLE void setKeepCount(int keepCount);

private:
    Apply m_apply;
};

class BackupPageNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The page's action or a sync run elsewhere: every control but the
    // strategy button is disabled.
    Q_PROPERTY(bool busy READ busy NOTIFY progressChanged)
    // An action started on this page runs (the strategy sheet is given it).
    Q_PROPERTY(bool actionBusy READ actionBusy NOTIFY progressChanged)
    Q_PROPERTY(zm::backup::BackupProgressBanner progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(zm::backup::BackupStatusStrip strip READ strip NOTIFY stripChanged)
    Q_PROPERTY(zm::backup::BackupSyncCard syncCard READ syncCard NOTIFY syncCardChanged)
    Q_PROPERTY(zm::backup::BackupLocalCard localCard READ localCard NOTIFY localCardChanged)
    Q_PROPERTY(zm::backup::BackupCloudCard cloudCard READ cloudCard NOTIFY cloudCardChanged)
    Q_PROPERTY(zm::backup::BackupRowModel* localRows READ localRows CONSTANT)
    Q_PROPERTY(zm::backup::BackupRowModel* cloudRows READ cloudRows CONSTANT)
    // The backend shown, for the texts QML puts in its confirmations: "S3" or
    // "WebDAV".
    Q_PROPERTY(bool cloudIsS3 READ cloudIsS3 NOTIFY cloudCardChanged)
    // Set by the page from the window's layout: "系统分享" hides on the
    // desktop without a share channel; "打开目录" needs the desktop.
    Q_PROPERTY(bool desktopLayout READ desktopLayout WRITE setDesktopLayout NOTIFY localCardChanged)
    // The strategy sheet's forms of the local automatic backup and of the
    // cloud sync triggers.
    Q_PROPERTY(zm::backup::BackupPolicyForm* localPolicy READ localPolicy CONSTANT)
    Q_PROPERTY(zm::backup::BackupPolicyForm* cloudPolicy READ cloudPolicy CONSTANT)
    // The device name is being stored (the rename page's field and button
    // wait).
    Q_PROPERTY(bool savingDeviceName READ savingDeviceName NOTIFY savingDeviceNameChanged)

public:
    explicit BackupPageNotifier(QObject* parent = nullptr);
    ~BackupPageNotifier() override;

    bool busy() const { return m_view.busy; }
    bool actionBusy() const { return m_page.busy; }
    bool savingDeviceName() const { return m_savingDeviceName; }
    BackupProgressBanner progress() const { return m_progress; }
    BackupStatusStrip strip() const { return m_strip; }
    BackupSyncCard syncCard() const { return m_syncCard; }
    BackupLocalCard localCard() const { return m_localCard; }
    BackupCloudCard cloudCard() const { return m_cloudCard; }
    BackupRowModel* localRows() const { return m_localRows; }
    BackupRowModel* cloudRows() const { return m_cloudRows; }
    BackupPolicyForm* localPolicy() const { return m_localPolicy; }
    BackupPolicyForm* cloudPolicy() const { return m_cloudPolicy; }
    bool cloudIsS3() const { return m_view.backend == sync::CloudBackendType::s3; }
    bool desktopLayout() const { return m_desktopLayout; }
    void setDesktopLayout(bool desktop);
    // Tests: the whole derived view and the page's own state.
    const BackupPageView& view() const { return m_view; }
    const BackupPageActionState& actionState() const { return m_page; }

    // "立即同步": a manual sync with the normal decision.
    Q_INVOKABLE void syncNow();
    // The conflict dialog's choices: push this device's data, or take the
    // cloud's.
    Q_INVOKABLE void syncUsingLocal();
    Q_INVOKABLE void syncUsingRemote();
    // "处理冲突": asks for the conflict dialog with the conflict shown.
    Q_INVOKABLE void reopenConflictDialog();
    // "新建备份": binds a folder first when none is bound (and the service
    // has no directory of its own), then packs a backup.
    Q_INVOKABLE void createLocalBackup();
    // "导入恢复", step one: pick the file; `importConfirmAsked` follows.
    Q_INVOKABLE void pickImportFile();
    // After the confirmation of the picked file: verify and restore it.
    Q_INVOKABLE void restorePickedFile();
    // The picked file is dropped (the confirmation was declined).
    Q_INVOKABLE void dropPickedFile();
    Q_INVOKABLE void exportBackup();
    Q_INVOKABLE void shareBackup();
    // "选择目录", "更改目录", "重新绑定".
    Q_INVOKABLE void bindExternalFolder();
    Q_INVOKABLE void openExternalFolder();
    // The rows' actions, after their confirmations.
    Q_INVOKABLE void restoreLocal(const QString& fileName);
    Q_INVOKABLE void deleteLocal(const QString& fileName);
    Q_INVOKABLE void restoreCloud(const QString& fileName);
    Q_INVOKABLE void deleteCloud(const QString& fileName);
    // "立即云备份".
    Q_INVOKABLE void uploadCloudBackup();
    // "刷新": the lists, the folder, the cursor and the last backup read again.
    Q_INVOKABLE void refreshLists();
    // The answer to `forcedRestoreAsked`.
    Q_INVOKABLE void answerForcedRestore(bool confirmed);

    // The strategy sheet's callbacks.
    Q_INVOKABLE void selectNoCloudBackend();
    Q_INVOKABLE void selectWebDavBackend();
    Q_INVOKABLE void selectS3Backend();
    // A connection form in the sheet saved (or cleared) its configuration.
    Q_INVOKABLE void cloudConfigChanged(bool cleared);
    Q_INVOKABLE void setIncludeAttachments(bool include);
    Q_INVOKABLE void setAutoBackupEnabled(bool enabled);
    Q_INVOKABLE void setShowHomeQuickEntry(bool show);
    Q_INVOKABLE void setShowMeQuickEntry(bool show);
    // Refuses a blank name with "设备名称不能为空" without calling the
    // service; `deviceNameSaved` tells whether it was stored. Ignored while
    // a name is being stored.
    Q_INVOKABLE void saveDeviceName(const QString& name);

    // The local history dialog closed: after a restore the restore text,
    // after deletions the lists again (and the conflict gone when its
    // archive went).
    Q_INVOKABLE void localHistoryClosed(bool didRestore, int missingAttachments, qint64 restoredRows,
                                        const QStringList& deletedFileNames);
    // The cloud history dialog closed after a restore.
    Q_INVOKABLE void cloudHistoryRestored(int missingAttachments, qint64 restoredRows);

    // Tests: what the page waits for after a restore or a sync that replaced
    // the data (the application's refresh after a replacement).
    using RefreshAfterRestore = std::function<QCoro::Task<>(fw::ProviderContainer*)>;
    static void setRefreshAfterRestore(RefreshAfterRestore refresh);

signals:
    void progressChanged();
    void stripChanged();
    void syncCardChanged();
    void localCardChanged();
    void cloudCardChanged();
    // One brief message; replaces the one shown.
    void message(const QString& text);
    // The protection archive could not be saved: "强制覆盖" restores anyway.
    void forcedRestoreAsked(const QString& title, const QString& text);
    void forcedRestoreAnswered(bool confirmed);
    // The file picked for "导入恢复" waits for its confirmation.
    void importConfirmAsked(const QString& fileName);
    // The conflict dialog is wanted: the outcome of the sync that met the
    // conflict (none when the banner reopens it) and the archive name to
    // show without one.
    void conflictDialogRequested(const zm::backup::ConflictDialogInput& input);
    void deviceNameSaved(bool saved);
    void savingDeviceNameChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void rebuild();
    void setPage(const std::function<void(BackupPageActionState&)>& change);
    void startBusy(const QString& label, qint64 total = 0);
    void endBusy();
    void clearPendingConflict();
    void refreshAfterBackupChange();
    sync::TransferProgress progressStep();
    QCoro::Task<std::shared_ptr<ZorvelBackupService>> service();
    // Runs `body` as a busy action; its failure becomes the message (none
    // for a cancelled dialog when `silentOnCancel`) and busy ends.
    void runBusy(std::function<QCoro::Task<>()> body, bool silentOnCancel);
    void runBeside(std::function<QCoro::Task<>()> body, bool silentOnCancel);
    // Connected before the question is asked: the next answer.
    QCoro::Task<bool> waitForForcedRestoreAnswer();
    QCoro::Task<> launchAsync(std::function<QCoro::Task<>()> body);
    void showFailure(std::exception_ptr error, bool silentOnCancel);
    QCoro::Task<> syncAsync(std::optional<sync::SyncConflictResolution> resolution);
    QCoro::Task<> awaitRefreshAfterRestore();
    // The restore call, then, when its protection archive failed, the
    // forced retry after the question; none when it was declined.
    QCoro::Task<std::optional<ZorvelManifest>>
    restoreWithProtection(std::function<QCoro::Task<ZorvelManifest>(bool force)> restore);
    QCoro::Task<QString> activeTargetFingerprint(std::shared_ptr<ZorvelBackupService> svc);
    void selectBackend(sync::CloudBackendType backend);
    void updateCloudPolicy(const BackupPolicyForm::Change& change);
    void updateLocalPolicy(const BackupPolicyForm::Change& change);
    void strategyCall(std::function<QCoro::Task<>(std::shared_ptr<ZorvelBackupService>)> call, QStringList invalidate);
    // The sheet's service calls run one after another, in the order asked.
    void queueStrategyCall(std::function<QCoro::Task<>()> body);
    void runNextStrategyCall();

    BackupPageActionState m_page;
    BackupPageView m_view;
    BackupProgressBanner m_progress;
    BackupStatusStrip m_strip;
    BackupSyncCard m_syncCard;
    BackupLocalCard m_localCard;
    BackupCloudCard m_cloudCard;
    BackupRowModel* m_localRows;
    BackupRowModel* m_cloudRows;
    BackupPolicyForm* m_localPolicy;
    BackupPolicyForm* m_cloudPolicy;
    bool m_followsCloudList = false;
    bool m_desktopLayout = true;
    std::optional<files::SelectedBytes> m_pickedFile;
    std::deque<std::function<QCoro::Task<>()>> m_strategyQueue;
    bool m_strategyRunning = false;
    fw::BusyFlag m_savingDeviceName;
    fw::AsyncAction m_action;
};

} // namespace zm::backup
