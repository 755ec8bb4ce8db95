/*
 * Drives the backup history dialog for one source, local or cloud. Provider changes and user
 * choices both lead to rebuild, which derives the view and the rows from the listing and
 * m_selection, while rebuildBusy separately merges the dialog's own action with a running sync.
 * Deleting, exporting and restoring each set a busy text and hand a coroutine to m_action, which
 * also supplies the error text. The source has to be set before the container is attached. A
 * restore can stop halfway with a question, and then forceRestore or declineForcedRestore must
 * follow to release the busy state.
 */
#include "features/backup/backup_history_notifier.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "domain/backup/backup_names.h"
#include "features/backup/backup_formats.h"
#include "features/backup/backup_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/database_replace_refresh.h"

#include <algorithm>

namespace zm::backup {

// ---- the rows ---------------------------------------------------------------

int BackupHistoryRowModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BackupHistoryRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const BackupHistoryRow& row = m_rows.at(index.row());
    switch (role) {
    case FileNameRole: return row.fileName;
    case ConflictRole: return row.conflict;
    case SelectedRole: return row.selected;
    case MetaLineRole: return row.metaLine;
    case SummaryRole: return row.summary;
    default: return {};
    }
}

// QML delegates bind to these names, so renaming one breaks them without a C++ error. A new role
// needs an entry here and a case in data().
QHash<int, QByteArray> BackupHistoryRowModel::roleNames() const
{
    return {{FileNameRole, "fileName"},
            {ConflictRole, "conflict"},
            {SelectedRole, "selected"},
            {MetaLineRole, "metaLine"},
            {SummaryRole, "summary"}};
}

// Keeps the rows that stay where they are (a toggle changes one row's role),
// so the list keeps its delegates and its scroll position.
void BackupHistoryRowModel::setRows(QList<BackupHistoryRow> rows)
{
    // A row's identity is its file name; differences in its other fields count as a change to the
    // same row.
    const auto sameFile = [&](qsizetype i) { return m_rows[i].fileName == rows[i].fileName; };
    const qsizetype common = std::min(rows.size(), m_rows.size());
    bool sameOrder = true;
    // Only the part both lists share is compared. Going from A, B, C to A, B keeps the rows and
    // removes one at the end; going to B, C differs at the first position and resets the model.
    for (qsizetype i = 0; i < common && sameOrder; ++i)
        sameOrder = sameFile(i);
    if (!sameOrder) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Shrinks first, so that every index below `common` exists in both lists. The last index given
    // to beginRemoveRows is inclusive, hence the minus one.
    if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    for (qsizetype i = 0; i < common; ++i) {
        // Unchanged rows send no signal. For changed ones dataChanged names no roles, which tells
        // views that all of them may differ.
        if (m_rows[i] == rows[i])
            continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
    // Only additions at the end arrive here: from A, B to A, B, C, D the inserted range is 2 to 3.
    if (rows.size() > m_rows.size()) {
        beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
        for (qsizetype i = m_rows.size(); i < rows.size(); ++i)
            m_rows.append(rows[i]);
        endInsertRows();
    }
}

// ---- the dialog -------------------------------------------------------------

namespace {

// The single place that maps a source to its provider. Following, reading and the error snapshot
// all go through it, so they cannot address different listings.
const fw::Provider<BackupList>& historyListProvider(BackupHistorySource source)
{
    return source == BackupHistorySource::local ? localBackupsProvider : activeCloudBackupsProvider;
}

// A QSet has no dependable order; sorting makes equal sets give equal lists.
QStringList sortedFileNames(const QSet<QString>& names)
{
    QStringList out(names.cbegin(), names.cend());
    out.sort();
    return out;
}

bool saveDialogCancelled(const std::exception_ptr& error)
{
    const std::optional<Failure> f = errorAs<Failure>(error);
    return f && f->code() == FailureCode::cancelled;
}

} // namespace

BackupHistoryNotifier::BackupHistoryNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_rows(new BackupHistoryRowModel(this)), m_action([this] { rebuildBusy(); })
{
    // Runs before a container exists, so that the title, source and footer are already filled when
    // QML first reads the view.
    rebuild();
    rebuildBusy();
}

// Action coroutines capture `this`, so the runner is told before the members are destroyed.
BackupHistoryNotifier::~BackupHistoryNotifier() { m_action.ownerGone(); }

void BackupHistoryNotifier::setSource(BackupHistorySource source)
{
    // A later change would leave followInputs on the old provider while listing() reads the new
    // one.
    if (container() || source == m_source)
        return; // the listing followed is fixed once attached
    m_source = source;
    rebuild();
}

// The settings are followed for s3(), which only the question texts use; the rows and the view do
// not depend on them.
void BackupHistoryNotifier::followInputs()
{
    inputs().follow(historyListProvider(m_source));
    inputs().follow(cloudSyncInProgressProvider);
    inputs().follow(cloudSyncSettingsProvider);
}

void BackupHistoryNotifier::inputsChanged()
{
    // Does not look at which input changed. Both functions compare with their last result and stay
    // silent when it is equal.
    rebuild();
    rebuildBusy();
}

bool BackupHistoryNotifier::s3() const
{
    // Settings that have not loaded count as not S3.
    const std::optional<sync::CloudSyncSettings> settings = inputs().valueOf(cloudSyncSettingsProvider);
    return settings && settings->backend() == sync::CloudBackendType::s3;
}

QList<BackupFileMetadata> BackupHistoryNotifier::listing() const
{
    // A listing that is not loaded reads as empty, so a batch delete then finds no names and does
    // nothing.
    return inputs().valueOf(historyListProvider(m_source)).value_or(BackupList{});
}

void BackupHistoryNotifier::rebuild()
{
    BackupHistoryView next;
    next.source = m_source;
    next.title = m_source == BackupHistorySource::cloud ? QStringLiteral("云端备份历史管理")
                                                        : QStringLiteral("本地备份历史管理");
    next.filter = m_selection.filter;
    const std::optional<BackupList> loaded =
        container() ? inputs().valueOf(historyListProvider(m_source)) : std::optional<BackupList>();
    // With no value, the snapshot tells a failed load from one still under way; in the latter case
    // the view keeps its default loading state.
    if (!loaded && container()) {
        const fw::ProviderSnapshot s = container()->snapshot(historyListProvider(m_source), false);
        if (s.status == fw::ProviderStatus::error) {
            next.loading = false;
            next.failed = true;
            next.errorText = failureMessageOf(s.error);
        }
    }
    QList<BackupHistoryRow> rows;
    if (loaded) {
        const BackupList& all = *loaded;
        const QList<BackupFileMetadata> shown = filteredBackups(all, m_selection.filter);
        // Counted over the whole listing, so the chips do not move with the filter: 12 archives
        // with 3 conflict archives read 12, 9 and 3 under each filter.
        const int conflicts = conflictArchiveCount(all);
        next.loading = false;
        next.totalCount = int(all.size());
        next.filteredCount = int(shown.size());
        next.allChip = QStringLiteral("全部 %1").arg(all.size());
        next.routineChip = QStringLiteral("常规备份 %1").arg(all.size() - conflicts);
        next.conflictChip = QStringLiteral("冲突保护包 %1").arg(conflicts);
        next.hasConflicts = conflicts > 0;
        next.allFilteredSelected = allFilteredSelected(m_selection, all);
        // Uses the same helper as batchDeletePrompt and deleteSelected, so the button, the
        // question and the deletion work from the same names.
        next.selectedCount = int(selectedListedNames(all, m_selection.selected).size());
        next.emptyText = historyEmptyText(all.isEmpty());
        for (const BackupFileMetadata& f : shown) {
            BackupHistoryRow row;
            row.fileName = f.fileName;
            row.conflict = isConflictBackupFileName(f.fileName);
            row.selected = m_selection.selected.contains(f.fileName);
            row.metaLine = historyRowMetaLine(f);
            // An archive without a manifest keeps an empty summary.
            if (f.manifest)
                row.summary = formatManifestSummary(*f.manifest);
            rows.append(std::move(row));
        }
    }
    next.footerText = historyFooterText(next.selectedCount);
    next.batchDeleteLabel = QStringLiteral("删除已选 (%1)").arg(next.selectedCount);
    // Handed over before the comparison below, because a change can touch only the rows, such as a
    // new meta line, and leave the view equal.
    m_rows->setRows(std::move(rows));
    if (next == m_view)
        return;
    m_view = next;
    emit viewChanged();
}

void BackupHistoryNotifier::rebuildBusy()
{
    const bool syncing = container() && inputs().valueOf(cloudSyncInProgressProvider).value_or(false);
    BackupHistoryBusy next;
    next.busy = m_action.busy() || syncing;
    // The own text is not cleared when an action ends. It is passed on only while m_action is
    // busy, so a later sync does not show the text of a finished deletion.
    if (next.busy)
        next.text = historyBusyText(m_action.busy() ? m_ownBusyText : std::nullopt, syncing);
    if (next == m_busy)
        return;
    m_busy = next;
    emit busyChanged();
}

// Called before m_action.run, so the first rebuildBusy that sees the action busy already finds its
// text.
void BackupHistoryNotifier::setOwnBusyText(std::optional<QString> text)
{
    m_ownBusyText = std::move(text);
    rebuildBusy();
}

// m_busy also covers a running sync, so no deletion, export or first restore starts beside one.
bool BackupHistoryNotifier::refuseWhileBusy() const { return m_busy.busy || !container(); }

// ---- selection --------------------------------------------------------------

void BackupHistoryNotifier::setFilter(BackupHistoryFilter filter)
{
    // Changing the filter keeps the marks; rebuild counts them against the whole listing and not
    // just the rows shown.
    if (m_busy.busy || m_selection.filter == filter)
        return;
    m_selection.filter = filter;
    rebuild();
}

void BackupHistoryNotifier::toggle(const QString& fileName)
{
    // The selection is frozen while busy, so the marks cannot change under a running batch
    // deletion.
    if (m_busy.busy)
        return;
    toggleHistoryItem(m_selection, fileName);
    rebuild();
}

void BackupHistoryNotifier::toggleSelectAllFiltered()
{
    if (m_busy.busy)
        return;
    // The qualification is required: inside the class the unqualified name finds this member,
    // which takes no arguments.
    backup::toggleSelectAllFiltered(m_selection, listing());
    rebuild();
}

void BackupHistoryNotifier::selectAllConflicts()
{
    if (m_busy.busy)
        return;
    backup::selectAllConflicts(m_selection, listing());
    rebuild();
}

void BackupHistoryNotifier::clearSelection()
{
    if (m_busy.busy)
        return;
    // Removes the marks only; the filter stays as it is.
    m_selection.selected.clear();
    rebuild();
}

// ---- questions --------------------------------------------------------------

namespace {
BackupHistoryPrompt historyPromptOf(const BackupHistoryQuestion& q) { return {q.title, q.message, q.confirmLabel}; }
} // namespace

BackupHistoryPrompt BackupHistoryNotifier::batchDeletePrompt() const
{
    return historyPromptOf(batchDeleteQuestion(m_source, s3(), selectedListedNames(listing(), m_selection.selected)));
}

BackupHistoryPrompt BackupHistoryNotifier::deletePrompt(const QString& fileName) const
{
    return historyPromptOf(singleDeleteQuestion(m_source, s3(), fileName));
}

BackupHistoryPrompt BackupHistoryNotifier::restorePrompt(const QString& fileName) const
{
    return historyPromptOf(restoreQuestion(m_source, s3(), fileName));
}

// ---- actions ----------------------------------------------------------------

void BackupHistoryNotifier::recordLocalDeletion(const QStringList& names)
{
    // Cloud deletions are not recorded. Local names gather in a set for as long as the notifier
    // lives, and outcomeOf hands them to whoever opened the dialog.
    if (m_source != BackupHistorySource::local || names.isEmpty())
        return;
    for (const QString& name : names)
        m_deleted.insert(name);
    emit deletionReported(names);
}

void BackupHistoryNotifier::deleteSelected()
{
    // The names are fixed here and copied into the coroutine, so a listing that refreshes
    // meanwhile does not change what is deleted.
    const QStringList names = selectedListedNames(listing(), m_selection.selected);
    if (names.isEmpty() || refuseWhileBusy())
        return;
    setOwnBusyText(QStringLiteral("正在批量删除 %1 份备份…").arg(names.size()));
    // A coroutine lambda's captures live in the closure object, not in the coroutine frame. The
    // function is therefore moved into the runner at the end instead of staying a local of this
    // method.
    std::function<QCoro::Task<>()> body = [this, names]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(container()->read(zorvelBackupServiceProvider));
        QCoro::Task<int> deletion = m_source == BackupHistorySource::local
            ? service->targets().deleteLocalBackups(names)
            : service->targets().deleteActiveCloudBackups(names);
        // If the deletion throws, nothing below runs: no name is recorded and the marks stay for
        // another try.
        const int count = co_await m_action.step(std::move(deletion));
        recordLocalDeletion(names);
        for (const QString& name : names)
            m_selection.selected.remove(name);
        // Makes the listings reload. The rebuild after it shows the cleared marks at once, without
        // waiting for the new listing.
        invalidateBackupHistoryProviders(*container());
        rebuild();
        emit message(m_source == BackupHistorySource::local ? QStringLiteral("已批量删除 %1 份本地备份").arg(count)
                                                            : QStringLiteral("已批量删除 %1 份远端备份").arg(count));
    };
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr) {
        emit message(m_action.errorMessage());
    };
    m_action.run(std::move(body), std::move(failed));
}

void BackupHistoryNotifier::deleteOne(const QString& fileName)
{
    if (fileName.isEmpty() || refuseWhileBusy())
        return;
    setOwnBusyText(m_source == BackupHistorySource::local ? QStringLiteral("正在删除本地备份…")
                                                          : QStringLiteral("正在删除远端备份…"));
    std::function<QCoro::Task<>()> body = [this, fileName]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(container()->read(zorvelBackupServiceProvider));
        QCoro::Task<> deletion = m_source == BackupHistorySource::local
            ? service->targets().deleteLocalBackup(fileName)
            : service->targets().deleteActiveCloudBackup(fileName);
        co_await m_action.step(std::move(deletion));
        recordLocalDeletion({fileName});
        // The row may have been marked as well; its mark must not outlive the file.
        m_selection.selected.remove(fileName);
        invalidateBackupHistoryProviders(*container());
        rebuild();
        emit message(QStringLiteral("已删除备份：") + fileName);
    };
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr) {
        emit message(m_action.errorMessage());
    };
    m_action.run(std::move(body), std::move(failed));
}

void BackupHistoryNotifier::exportOne(const QString& fileName)
{
    if (fileName.isEmpty() || refuseWhileBusy())
        return;
    setOwnBusyText(QStringLiteral("正在导出「%1」…").arg(fileName));
    std::function<QCoro::Task<>()> body = [this, fileName]() -> QCoro::Task<> {
        fw::ProviderContainer* c = container();
        std::shared_ptr<files::FileAccess> access = co_await m_action.step(c->read(backupFileAccessProvider));
        BackupServicePtr service = co_await m_action.step(c->read(zorvelBackupServiceProvider));
        // The last argument tells the service whether the name belongs to the cloud listing or the
        // local one.
        QCoro::Task<QString> exporting =
            service->archives().exportExistingBackup(access, fileName, m_source == BackupHistorySource::cloud);
        const QString saved = co_await m_action.step(std::move(exporting));
        emit message(QStringLiteral("已导出备份文件：") + saved);
    };
    // Unlike the other actions this one inspects the exception: a cancelled save also arrives as a
    // failure, and its stored error has to be cleared so that it does not linger.
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr error) {
        // The user closed the save dialog: nothing to say.
        if (saveDialogCancelled(error))
            m_action.clearError();
        else
            emit message(m_action.errorMessage());
    };
    m_action.run(std::move(body), std::move(failed));
}

void BackupHistoryNotifier::restore(const QString& fileName)
{
    if (fileName.isEmpty() || refuseWhileBusy())
        return;
    setOwnBusyText(m_source == BackupHistorySource::local ? QStringLiteral("正在恢复本地备份…")
                                                          : QStringLiteral("正在下载并校验远端备份…"));
    // The first attempt passes false, so a failed protection archive stops the restore and leads
    // to a question.
    startRestore(fileName, false);
}

void BackupHistoryNotifier::forceRestore()
{
    // refuseWhileBusy cannot be used here, since busy is deliberately still set while the question
    // is open. The pending name is the guard instead.
    if (m_pendingForcedRestore.isEmpty() || !container())
        return;
    // Copied before clearing. Once cleared, a second call returns at the test above, so one answer
    // starts one restore.
    const QString name = m_pendingForcedRestore;
    m_pendingForcedRestore.clear();
    // Busy was kept across the question; the forced run takes it over.
    m_action.markBusy(false);
    startRestore(name, true);
}

void BackupHistoryNotifier::declineForcedRestore()
{
    // Without a pending question this does nothing, so a stray call cannot end the busy state of
    // another action.
    if (m_pendingForcedRestore.isEmpty())
        return;
    m_pendingForcedRestore.clear();
    m_ownBusyText.reset();
    m_action.setBusy(false);
}

// Restores, refreshes every screen and asks to close; a failed protection
// archive on the first attempt leaves busy set and asks forcedRestoreAsked.
void BackupHistoryNotifier::startRestore(const QString& fileName, bool allowOverwriteWithoutProtection)
{
    std::function<QCoro::Task<>()> body = [this, fileName, allowOverwriteWithoutProtection]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(container()->read(zorvelBackupServiceProvider));
        QCoro::Task<ZorvelManifest> restoring = m_source == BackupHistorySource::local
            ? service->restoreJob().restoreLocalBackup(fileName, allowOverwriteWithoutProtection)
            : service->restoreJob().restoreActiveCloudBackup(fileName, allowOverwriteWithoutProtection);
        std::optional<ZorvelManifest> manifest;
        // The error is taken as a value so the code can choose between asking and rethrowing.
        // `manifest` is read only after both error checks have passed.
        const std::exception_ptr error = co_await db::awaitedErrorOf(m_action.step(std::move(restoring)), manifest);
        // Has to come first: the owner is gone in this case, and the branches below write members
        // and emit signals.
        if (errorAs<fw::OwnerGone>(error))
            std::rethrow_exception(error);
        if (error) {
            // The question is asked at most once per restore. A forced run that fails, or a
            // failure of another kind, ends as an ordinary error, with ZIP damage reworded by
            // restoreRefusalOf.
            if (allowOverwriteWithoutProtection || !isRestoreProtectionArchiveFailure(error))
                std::rethrow_exception(restoreRefusalOf(error));
            // Name and busy state are set before the signal, because a directly connected slot may
            // call forceRestore while the emit is still running.
            m_pendingForcedRestore = fileName;
            m_action.keepBusy();
            emit forcedRestoreAsked(historyPromptOf(forcedRestoreQuestion(failureMessageOf(error))));
            co_return;
        }
        // The screens still hold data from the replaced database. Closing is requested only after
        // the refresh; if that fails, the dialog stays open and shows the error.
        QCoro::Task<> refresh = fw::invalidateAllAfterDatabaseReplace(container());
        co_await m_action.step(std::move(refresh));
        emit closeRequested(outcomeOf(true, manifest->totalRows(), manifest->missingHydratedAttachmentCount));
    };
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr) {
        emit message(m_action.errorMessage());
    };
    m_action.run(std::move(body), std::move(failed));
}

BackupHistoryDialogOutcome BackupHistoryNotifier::outcomeOf(bool didRestore, qint64 rows, int missing) const
{
    BackupHistoryDialogOutcome out;
    out.didRestore = didRestore;
    out.restoredRows = rows;
    out.missingAttachmentsCount = missing;
    // Filled for both outcomes, so files deleted before a restore are reported together with it.
    out.deletedFileNames = sortedFileNames(m_deleted);
    return out;
}

// Closing without a restore reports zero rows and zero missing attachments but still carries the
// local deletions.
BackupHistoryDialogOutcome BackupHistoryNotifier::closingOutcome() const { return outcomeOf(false, 0, 0); }

} // namespace zm::backup
