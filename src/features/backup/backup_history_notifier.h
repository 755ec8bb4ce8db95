// The view model of the backup history dialog (QML `BackupHistoryNotifier`,
// shown by BackupHistoryDialog.qml): the listing of one place (the active
// local target or the selected cloud store) with its filter chips, the
// selection that spans filters, batch and single deletion, export through
// the backup file access, and restore with the forced retry when the
// protection archive could not be written.
//
// The dialog counts as busy while its own operation runs and while a cloud
// sync runs; it then refuses every action. A successful restore refreshes
// every screen (invalidateAllAfterDatabaseReplace) and asks to close with
// an outcome; local deletions are recorded for the outcome of any closing.
#pragma once

#include "domain/backup/backup_file_metadata.h"
#include "domain/backup/backup_history_codes.h"
#include "features/backup/backup_history_view.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::backup {

// How the dialog ended: whether a restore replaced the data (with its row
// count and the images it could not fetch) and the local archives deleted
// while it was open.
class BackupHistoryDialogOutcome {
    Q_GADGET
    QML_VALUE_TYPE(backupHistoryDialogOutcome)
    Q_PROPERTY(bool didRestore MEMBER didRestore CONSTANT)
    Q_PROPERTY(qint64 restoredRows MEMBER restoredRows CONSTANT)
    Q_PROPERTY(int missingAttachmentsCount MEMBER missingAttachmentsCount CONSTANT)
    Q_PROPERTY(QStringList deletedFileNames MEMBER deletedFileNames CONSTANT)

public:
    bool didRestore = false;
    qint64 restoredRows = 0;
    int missingAttachmentsCount = 0;
    QStringList deletedFileNames; // sorted
    bool operator==(const BackupHistoryDialogOutcome&) const = default;
};

// A question the dialog asks before it acts.
class BackupHistoryPrompt {
    Q_GADGET
    QML_VALUE_TYPE(backupHistoryPrompt)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(QString confirmLabel MEMBER confirmLabel CONSTANT)

public:
    QString title, message, confirmLabel;
    bool operator==(const BackupHistoryPrompt&) const = default;
};

// The header, chips, selection buttons, empty text and footer.
class BackupHistoryView {
    Q_GADGET
    QML_VALUE_TYPE(backupHistoryView)
    Q_PROPERTY(zm::backup::backuphistorycodes::BackupHistorySource source MEMBER source CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    // The listing's state: loading, failed (with `errorText`) or loaded.
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(bool failed MEMBER failed CONSTANT)
    Q_PROPERTY(QString errorText MEMBER errorText CONSTANT)
    Q_PROPERTY(zm::backup::backuphistorycodes::BackupHistoryFilter filter MEMBER filter CONSTANT)
    // "全部 n", "常规备份 n", "冲突保护包 n".
    Q_PROPERTY(QString allChip MEMBER allChip CONSTANT)
    Q_PROPERTY(QString routineChip MEMBER routineChip CONSTANT)
    Q_PROPERTY(QString conflictChip MEMBER conflictChip CONSTANT)
    Q_PROPERTY(int totalCount MEMBER totalCount CONSTANT)
    Q_PROPERTY(int filteredCount MEMBER filteredCount CONSTANT)
    Q_PROPERTY(bool allFilteredSelected MEMBER allFilteredSelected CONSTANT)
    Q_PROPERTY(bool hasConflicts MEMBER hasConflicts CONSTANT)
    // Selected names that are listed, whatever the filter.
    Q_PROPERTY(int selectedCount MEMBER selectedCount CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(QString footerText MEMBER footerText CONSTANT)
    // "删除已选 (n)".
    Q_PROPERTY(QString batchDeleteLabel MEMBER batchDeleteLabel CONSTANT)

public:
    BackupHistorySource source = BackupHistorySource::local;
    QString title;
    bool loading = true;
    bool failed = false;
    QString errorText;
    BackupHistoryFilter filter = BackupHistoryFilter::all;
    QString allChip, routineChip, conflictChip;
    int totalCount = 0;
    int filteredCount = 0;
    bool allFilteredSelected = false;
    bool hasConflicts = false;
    int selectedCount = 0;
    QString emptyText, footerText, batchDeleteLabel;
    bool operator==(const BackupHistoryView&) const = default;
};

// Whether the dialog is busy and what it says meanwhile.
class BackupHistoryBusy {
    Q_GADGET
    QML_VALUE_TYPE(backupHistoryBusy)
    Q_PROPERTY(bool busy MEMBER busy CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    bool busy = false;
    QString text;
    bool operator==(const BackupHistoryBusy&) const = default;
};

// One archive row of the filtered listing.
struct BackupHistoryRow {
    QString fileName;
    bool conflict = false;
    bool selected = false;
    QString metaLine; // time · size
    QString summary; // the manifest summary, or empty
    bool operator==(const BackupHistoryRow&) const = default;
};

// The rows of the filtered listing; rows equal to the old ones stay.
class BackupHistoryRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by BackupHistoryNotifier")

public:
    enum Role { FileNameRole = Qt::UserRole + 1, ConflictRole, SelectedRole, MetaLineRole, SummaryRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<BackupHistoryRow> rows);
    const QList<BackupHistoryRow>& rows() const { return m_rows; }

private:
    QList<BackupHistoryRow> m_rows;
};

class BackupHistoryNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before the dialog shows.
    Q_PROPERTY(
        zm::backup::backuphistorycodes::BackupHistorySource source READ source WRITE setSource NOTIFY viewChanged)
    Q_PROPERTY(zm::backup::BackupHistoryView view READ view NOTIFY viewChanged)
    Q_PROPERTY(zm::backup::BackupHistoryBusy busyState READ busyState NOTIFY busyChanged)
    Q_PROPERTY(zm::backup::BackupHistoryRowModel* rows READ rows CONSTANT)

public:
    explicit BackupHistoryNotifier(QObject* parent = nullptr);
    ~BackupHistoryNotifier() override;

    BackupHistorySource source() const { return m_source; }
    void setSource(BackupHistorySource source);
    BackupHistoryView view() const { return m_view; }
    BackupHistoryBusy busyState() const { return m_busy; }
    BackupHistoryRowModel* rows() const { return m_rows; }
    const BackupHistorySelection& selection() const { return m_selection; }

    Q_INVOKABLE void setFilter(zm::backup::backuphistorycodes::BackupHistoryFilter filter);
    Q_INVOKABLE void toggle(const QString& fileName);
    Q_INVOKABLE void toggleSelectAllFiltered();
    Q_INVOKABLE void selectAllConflicts();
    Q_INVOKABLE void clearSelection();

    // The questions before the actions (the batch one over the listed
    // selection).
    Q_INVOKABLE zm::backup::BackupHistoryPrompt batchDeletePrompt() const;
    Q_INVOKABLE zm::backup::BackupHistoryPrompt deletePrompt(const QString& fileName) const;
    Q_INVOKABLE zm::backup::BackupHistoryPrompt restorePrompt(const QString& fileName) const;

    // The actions, after their question was confirmed; each does nothing
    // while the dialog is busy.
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void deleteOne(const QString& fileName);
    Q_INVOKABLE void exportOne(const QString& fileName);
    Q_INVOKABLE void restore(const QString& fileName);
    // The answer to forcedRestoreAsked: restore again without a protection
    // archive, or stop silently.
    Q_INVOKABLE void forceRestore();
    Q_INVOKABLE void declineForcedRestore();

    // The outcome of a closing by the close button (always one) and of a
    // dismissal (`hasDismissalOutcome`: only after local deletions).
    Q_INVOKABLE zm::backup::BackupHistoryDialogOutcome closingOutcome() const;
    Q_INVOKABLE bool hasDismissalOutcome() const { return !m_deleted.isEmpty(); }

signals:
    void viewChanged();
    void busyChanged();
    // A brief message at the bottom of the dialog.
    void message(const QString& text);
    // The local names just deleted (the opener's deletion report).
    void deletionReported(const QStringList& fileNames);
    // The protection archive failed: ask `prompt`, then forceRestore() or
    // declineForcedRestore().
    void forcedRestoreAsked(const zm::backup::BackupHistoryPrompt& prompt);
    // Close the dialog with `outcome` (after a restore).
    void closeRequested(const zm::backup::BackupHistoryDialogOutcome& outcome);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    bool s3() const;
    QList<BackupFileMetadata> listing() const;
    void rebuild();
    void rebuildBusy();
    void setOwnBusyText(std::optional<QString> text);
    bool refuseWhileBusy() const;
    void startRestore(const QString& fileName, bool allowOverwriteWithoutProtection);
    void recordLocalDeletion(const QStringList& names);
    BackupHistoryDialogOutcome outcomeOf(bool didRestore, qint64 rows, int missing) const;

    BackupHistorySource m_source = BackupHistorySource::local;
    bool m_attached = false;
    BackupHistorySelection m_selection;
    QSet<QString> m_deleted;
    std::optional<QString> m_ownBusyText;
    QString m_pendingForcedRestore;
    BackupHistoryView m_view;
    BackupHistoryBusy m_busy;
    BackupHistoryRowModel* m_rows;
    fw::AsyncAction m_action;
};

} // namespace zm::backup
