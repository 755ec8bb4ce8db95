/*
 * Drives the conflict dialog from a fixed input and the followed providers. Whichever comes first
 * with a container present, the input or a provider update, starts the one-time setup, which
 * settles the archive name and the kept comparison and may launch one live load. Later provider
 * updates and the end of that load go through the same rebuild, which publishes content only when
 * it differs.
 */
#include "features/backup/conflict_dialog_notifier.h"

#include "core/dropped.h"
#include "features/backup/backup_providers.h"
#include "features/backup/conflict_comparison_text.h"
#include "features/framework/app_providers.h"

namespace zm::backup {

CloudSyncConflictNotifier::CloudSyncConflictNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_action([] {}) {}

// Runs while m_action still exists, as members are destroyed after this body.
CloudSyncConflictNotifier::~CloudSyncConflictNotifier() { m_action.ownerGone(); }

// An input set after the start is dropped without a signal, so it has to arrive before the first
// provider update.
void CloudSyncConflictNotifier::setInput(const ConflictDialogInput& input)
{
    if (m_started)
        return; // the dialog's inputs are fixed once it shows
    m_input = input;
    emit inputChanged();
    if (container())
        startOnce();
}

void CloudSyncConflictNotifier::followInputs()
{
    inputs().follow(assetsProvider);
    inputs().follow(cloudSyncCursorProvider);
}

void CloudSyncConflictNotifier::inputsChanged()
{
    // When this call does the start, the content is built twice; the second pass finds it equal
    // and emits nothing.
    startOnce();
    rebuild();
}

// Takes the cursor as it stands now (one that has not loaded counts as none),
// then loads a live comparison when the kept one is not enough.
void CloudSyncConflictNotifier::startOnce()
{
    if (m_started || !container())
        return;
    // Set before the load so that no later provider update can start another.
    m_started = true;
    const std::optional<sync::LocalSyncCursor> cursor = inputs().valueOf(cloudSyncCursorProvider);
    m_archiveName = conflictArchiveName(m_input.outcome, m_input.fallbackBackupFileName, cursor);
    m_comparison = storedConflictComparison(cursor);
    // A head-only comparison stays in m_comparison and is shown until the live one arrives.
    if (needsLiveConflictComparison(m_comparison))
        loadLive();
    rebuild();
}

void CloudSyncConflictNotifier::loadLive()
{
    m_loadingLive = true;
    ++m_liveLoads;
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        // Without a container or with a failed read the dialog keeps what it
        // shows.
        if (fw::ProviderContainer* c = container()) {
            try {
                BackupServicePtr service = co_await m_action.step(c->read(zorvelBackupServiceProvider));
                // The result lands in a local first, so a failed await leaves m_comparison as it
                // was.
                sync::SyncConflictComparison live =
                    co_await m_action.step(service->syncEngine().inspectCurrentConflictComparison(m_input.outcome));
                m_comparison = std::move(live);
            } catch (const Failure&) {
                // The dialog keeps what it shows.
                countDropped(DropReason::displayFallback);
            }
        }
        m_loadingLive = false;
        rebuild();
        // rebuild() is silent when the content is equal, so this tells readers of loadingLive that
        // the load ended.
        emit contentChanged();
    };
    m_action.launch(std::move(body));
}

void CloudSyncConflictNotifier::rebuild()
{
    ConflictDialogContent next;
    next.archiveLine = conflictArchiveLine(m_archiveName);
    next.statusLine = conflictStatusLine(m_input.outcome);
    next.overwriteQuestion = overwriteConfirmationText(m_comparison);
    if (m_comparison) {
        const sync::SyncConflictComparison& c = *m_comparison;
        // Amounts are all masked while the mask or the accounts load.
        const std::optional<account::AmountMask> mask = inputs().amountMask();
        const std::optional<std::vector<db::Asset>> accounts = inputs().valueOf(assetsProvider);
        const bool maskAll = !mask || !accounts || mask->hideAll;
        // A copy, since the mask is const and more ids are added below.
        QSet<qint64> hidden = mask ? mask->hiddenAccountIds : QSet<qint64>();
        if (accounts) {
            for (const db::Asset& a : *accounts) {
                // Accounts with status 1 are masked like the ones the mask names.
                if (a.status == 1)
                    hidden.insert(a.id);
            }
        }
        next.hasComparison = true;
        next.localTitle = QStringLiteral("本机（%1）").arg(c.localDeviceName);
        next.localCounts = localCountsLine(c);
        next.localSamples = sampleBillLines(c.localSampleBills, maskAll, hidden);
        next.remoteTitle = QStringLiteral("云端（%1）").arg(c.remoteDeviceName);
        next.remoteCounts = remoteCountsLine(c);
        next.remoteUpdated = remoteUpdatedLine(c);
        next.remoteSamples = sampleBillLines(c.remoteSampleBills, maskAll, hidden);
    }
    if (next == m_content)
        return;
    m_content = next;
    emit contentChanged();
}

} // namespace zm::backup
