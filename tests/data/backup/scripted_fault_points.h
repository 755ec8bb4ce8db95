// Fault points a test scripts: each point calls its function when one is
// set, else does what the product does (nothing, or the plain rename).
#pragma once

#include "data/backup/backup_fault_points.h"

#include <functional>

namespace zm::test {

// Turns each virtual hook of the base class into a settable std::function, so a test can pause,
// alter or observe the product's work at a chosen moment without writing a subclass. Coroutine
// hooks await the test's task before they finish; the plain ones run it inside the call, on the
// calling thread.
struct ScriptedFaultPoints final : backup::BackupFaultPoints {
    std::function<QCoro::Task<>(int attempt)> beforeRestoreReplace;
    std::function<void(archive::AttachmentBytes&)> beforeRestoreStagingOf;
    std::function<bool(const QString& from, const QString& to)> restoreSwapRename;
    std::function<QCoro::Task<>()> afterPacked;
    std::function<QCoro::Task<>()> beforeSyncReplace;
    std::function<QCoro::Task<>()> afterSyncCommitted;
    std::function<void(const QString& livePath)> beforeStagedRename;
    std::function<void()> afterMovedOut;
    std::function<void(QThread*)> archiveWork;
    std::function<void(QThread*)> digestWork;

    // The co_await in the body makes this a coroutine even when no function is set; the task then
    // simply finishes. A coroutine lambda keeps its captures in the stored function, so don't
    // reassign the member or destroy this object while a task is running.
    QCoro::Task<> beforeRestoreReplaceTransaction(int attempt) override
    {
        if (beforeRestoreReplace)
            co_await beforeRestoreReplace(attempt);
    }
    void beforeRestoreStaging(archive::AttachmentBytes& entries) override
    {
        if (beforeRestoreStagingOf)
            beforeRestoreStagingOf(entries);
    }
    bool renameStagedAttachments(const QString& from, const QString& to) override
    {
        // The function replaces the rename and its result is passed on as it is: returning false
        // without touching the disk plays a failed rename. The base is called by its qualified
        // name, since an unqualified call would recurse into this override.
        return restoreSwapRename ? restoreSwapRename(from, to) : BackupFaultPoints::renameStagedAttachments(from, to);
    }
    QCoro::Task<> afterBackupPacked() override
    {
        if (afterPacked)
            co_await afterPacked();
    }
    QCoro::Task<> beforeSyncReplaceTransaction() override
    {
        if (beforeSyncReplace)
            co_await beforeSyncReplace();
    }
    QCoro::Task<> afterSyncReplaceCommitted() override
    {
        if (afterSyncCommitted)
            co_await afterSyncCommitted();
    }
    void beforeStagedAttachmentRename(const QString& livePath) override
    {
        if (beforeStagedRename)
            beforeStagedRename(livePath);
    }
    void afterAttachmentsMovedOut() override
    {
        if (afterMovedOut)
            afterMovedOut();
    }
    void archiveWorkRanOn(QThread* thread) override
    {
        if (archiveWork)
            archiveWork(thread);
    }
    void digestWorkRanOn(QThread* thread) override
    {
        if (digestWork)
            digestWork(thread);
    }
};

} // namespace zm::test
