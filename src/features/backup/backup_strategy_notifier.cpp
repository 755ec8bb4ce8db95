/*
 * Turns the stored configurations, settings, local policy and sync flag into the values the
 * strategy sheet binds to. A change of a followed input or of the page's busy flag leads to the
 * same full rebuild, which computes one view and derives the connection, the triggers and six
 * option lists from it. The results are compared with those published before, and a group's signal
 * goes out only when that group differs. Nothing is written back to the providers.
 */
#include "features/backup/backup_strategy_notifier.h"

#include "features/backup/backup_page_view.h"
#include "features/backup/backup_providers.h"
#include "features/backup/backup_public.h"

namespace zm::backup {

namespace {

// The choices with the one matching the shown state marked: "已关闭" while
// the feature is off, else the current value.
QList<StrategyOption> markedOptions(const QList<StrategyChoice>& choices, bool on, qint64 current)
{
    QList<StrategyOption> out;
    for (const StrategyChoice& c : choices) {
        StrategyOption o;
        // Narrowed to int for the QML property, while the selection below compares the choice's
        // own value.
        o.value = int(c.value);
        o.off = c.off;
        o.text = c.text;
        // With the feature on and a current value of 15, the choice of 15 is marked and the off
        // choice is not. With it off, only an off choice is marked, whatever the current value. A
        // current value that matches no choice leaves the list without a mark.
        o.selected = c.off ? !on : (on && c.value == current);
        out.append(o);
    }
    return out;
}

} // namespace

// The base constructor cannot reach this class's followInputs override, so the rebuild here gives
// the getters a computed state from the start. Its signals find no listener yet.
BackupStrategyNotifier::BackupStrategyNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    coalesceInputChanges();
    rebuild();
}

// An unchanged flag returns early and spares the rebuild. A changed one is stored first because
// rebuild reads the member.
void BackupStrategyNotifier::setPageBusy(bool busy)
{
    if (busy == m_pageBusy)
        return;
    m_pageBusy = busy;
    rebuild();
}

// These are the same five providers that rebuild reads. Keep the two sets equal, so that a value
// used there also triggers the refresh.
void BackupStrategyNotifier::followInputs()
{
    inputs().follow(webDavConfigProvider);
    inputs().follow(s3ConfigProvider);
    inputs().follow(cloudSyncSettingsProvider);
    inputs().follow(localAutoBackupPolicyProvider);
    inputs().follow(cloudSyncInProgressProvider);
}

void BackupStrategyNotifier::inputsChanged() { rebuild(); }

void BackupStrategyNotifier::rebuild()
{
    // Values that have not arrived are passed on as missing and left to the view builder; only the
    // sync flag gets a substitute here, false.
    BackupStrategyInput in;
    in.webDav = inputs().valueOf(webDavConfigProvider);
    in.s3 = inputs().valueOf(s3ConfigProvider);
    in.settings = inputs().valueOf(cloudSyncSettingsProvider);
    in.policy = inputs().valueOf(localAutoBackupPolicyProvider);
    in.syncRunning = inputs().valueOf(cloudSyncInProgressProvider).value_or(false);
    in.pageBusy = m_pageBusy;
    // Taken before m_view is replaced; read afterwards, it would always equal the new value and
    // disabledChanged would go out only once.
    const bool wasDisabled = m_view.disabled;
    m_view = buildBackupStrategyView(in);
    const BackupStrategyView& v = m_view;
    // Needed only for the marks of the cloud idle and schedule lists. While the settings are
    // missing, defaults stand in that depend on whether WebDAV is configured, and a missing WebDAV
    // configuration counts as unconfigured.
    const sync::CloudSyncSettings settings = in.settings.value_or(
        defaultBackupPageSettings(in.webDav.value_or(sync::WebDavConfig::unconfigured()).isConfigured()));

    // Filled by position, so the order must match the members of StrategyConnection. Many
    // neighbours are bools, and two exchanged ones would compile unnoticed.
    const StrategyConnection connection{v.includeAttachments,
                                        v.showHomeQuickEntry,
                                        v.showMeQuickEntry,
                                        v.backendLabel,
                                        v.backend == sync::CloudBackendType::webdav,
                                        v.backend == sync::CloudBackendType::s3,
                                        v.backend == sync::CloudBackendType::none,
                                        v.configured,
                                        v.connectionText,
                                        v.deviceName};
    const StrategyTriggers triggers{v.cloudStartup,
                                    v.cloudExit,
                                    v.cloudIdleText,
                                    v.cloudScheduleText,
                                    v.cloudArchive,
                                    v.cloudKeepText,
                                    v.policy.backupOnStartup(),
                                    v.policy.backupOnExit(),
                                    v.localIdleText,
                                    v.localScheduleText,
                                    v.localKeepText};
    const QList<StrategyOption> cloudIdle =
        markedOptions(v.cloudIdleChoices, settings.syncOnIdle(), settings.idleMinutes());
    const QList<StrategyOption> cloudSchedule =
        markedOptions(v.cloudScheduleChoices, settings.syncOnSchedule(), settings.scheduleIntervalMinutes());
    // A keep count has no switched-off state, so `on` is fixed to true and the mark depends on the
    // count alone. The local keep list does the same.
    const QList<StrategyOption> cloudKeep = markedOptions(v.cloudKeepChoices, true, v.cloudKeepCount);
    const QList<StrategyOption> localIdle =
        markedOptions(v.localIdleChoices, v.policy.backupOnIdle(), v.policy.idleMinutes());
    const QList<StrategyOption> localSchedule =
        markedOptions(v.localScheduleChoices, v.policy.backupOnSchedule(), v.policy.scheduleIntervalMinutes());
    const QList<StrategyOption> localKeep = markedOptions(v.localKeepChoices, true, v.policy.keepCount());

    // The first run emits every signal, even where a result equals the defaults. A slot called
    // directly from this signal sees the new disabled state but still the old connection, triggers
    // and options, which are replaced further down.
    if (!m_built || wasDisabled != v.disabled)
        emit disabledChanged();
    if (!m_built || !(connection == m_connection)) {
        m_connection = connection;
        emit connectionChanged();
    }
    if (!m_built || !(triggers == m_triggers)) {
        m_triggers = triggers;
        emit triggersChanged();
    }
    // The six lists share one signal, so all are assigned before it is emitted; a handler never
    // finds new lists mixed with old ones.
    if (!m_built || cloudIdle != m_cloudIdle || cloudSchedule != m_cloudSchedule || cloudKeep != m_cloudKeep
        || localIdle != m_localIdle || localSchedule != m_localSchedule || localKeep != m_localKeep) {
        m_cloudIdle = cloudIdle;
        m_cloudSchedule = cloudSchedule;
        m_cloudKeep = cloudKeep;
        m_localIdle = localIdle;
        m_localSchedule = localSchedule;
        m_localKeep = localKeep;
        emit optionsChanged();
    }
    m_built = true;
}

} // namespace zm::backup
