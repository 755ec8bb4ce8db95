// The root of the application (`ZorvelmoorApp`): lives as long as the
// application scope, runs the start-up sequence after the first frame, the
// lifecycle sync on start-up and on every return to the foreground, keeps
// the local date current, and provides the exit hook.
#pragma once

#include "app/backup_sync_hookup.h"
#include "app/database_replace.h"
#include "app/exchange_rate_sync.h"
#include "app/external_inputs.h"
#include "app/lifecycle_sync.h"
#include "features/framework/app_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/desktop_widget_follower.h"
#include "ui/kit/app_providers.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QQuickWindow;

namespace zm::fw {
class AppScope;
}

namespace zm {

class AppRoot : public QObject {
    Q_OBJECT

public:
    explicit AppRoot(fw::AppScope* scope, QObject* parent = nullptr);
    ~AppRoot() override;

    LifecycleSync& lifecycleSync() { return m_sync; }
    LocalDateTicker& localDate() { return m_localDate; }
    ExternalInputs& externalInputs() { return m_inputs; }
    // Where the lifecycle sync's exchange-rate chore reads its services and
    // source; replaced by tests before the start-up.
    ExchangeRateSyncSources& exchangeRateSources() { return m_rateSources; }
    ShellMessages* messages() const { return m_messages; }

    // Follows the window's lifecycle and starts the start-up sequence once
    // its first frame is drawn.
    void attachWindow(QQuickWindow* window);
    // The start-up sequence: marks the initial sync pending and starts the
    // initial lifecycle sync without waiting for it. Runs once.
    void startUp();

    // Keeps the kit's amount masking current (amountMaskProvider, the mask
    // every screen uses) from the start-up on.
    void setAmountMaskTarget(ui::AppProviders* target) { m_maskTarget = target; }

    // Refreshes every cached state after the database was replaced
    // (fw::invalidateAllAfterDatabaseReplace: once per replacement
    // generation, none meaning the database's current one; generation 0
    // always refreshes), then tells refreshedAfterReplace. Never fails.
    QCoro::Task<> refreshAfterDatabaseReplace(std::optional<qint64> generation);

    // A step of the exit, bounded by the caller; errors are swallowed.
    void addExitStep(std::function<QCoro::Task<>()> step) { m_exitSteps.push_back(std::move(step)); }
    // Runs the scheduler's exit work, then the exit steps in order, then
    // closes the database when it is open.
    QCoro::Task<> runExit();
    // Closes the open database at once, blocking until its queued units have
    // run (an exit whose bound expired before runExit reached it).
    void closeDatabaseNow();

    // One full reminder sync through the reminder service; its errors are
    // dropped (the next sync tries again).
    QCoro::Task<> resyncReminders();

signals:
    // The cached states were refreshed for replacement generation `generation`.
    void refreshedAfterReplace(qint64 generation);

protected:
    // Pointer presses on the window mark an auto-opened start-up editor as
    // touched.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How long the exit still waits for a lifecycle pass once the remote
    // sessions it waited on were aborted (their requests fail at once).
    static constexpr int kPassEndAfterAbortMs = 1000;

    void onLifecycleChanged();
    // The app lock's points: the widget snapshot's lock check, the unlock
    // listener and the quick record's wait for a known lock.
    void attachAppLock();
    // The lock's configuration has loaded and the session has seen it.
    bool appLockKnown() const;
    // After an unlock: the queued launch routes are followed, the start-up
    // quick record is evaluated and a deferred widget push is made.
    void onAppLockUnlocked();
    void reportFirstHomeFrame(QQuickWindow* window);
    // Evaluates the start-up quick record after the current frame, once the
    // settings are known; nothing once the decision is final.
    void scheduleStartupQuickRecordEvaluation();
    // Attaches the replacement and reminder watchers to the database once it
    // is open (and again when the error view's retry reopens it).
    void attachDatabaseWatchers();
    void updateAmountMask();
    // The automation bridge's gates, live handler and four subscriptions,
    // and the reminder scheduler's gate and routes (after start-up began).
    QCoro::Task<> attachAutomation();
    // The host's queues after an unlock or the exchange-rate step: prompt
    // taps, captured payments (drafts only in the background) and the link
    // it keeps; the capture configuration pushed when the host captures.
    QCoro::Task<> drainAutomation();
    // A captured payment delivered live: ingested unless the gate's
    // conditions stop it before or after (locked, in the background, a new
    // background generation, restricted, 1000 ms gone); true when taken.
    QCoro::Task<bool> handleLiveCapturedEvent(auto_bill::CapturedPaymentEvent event);
    // Pushes the widget snapshot when the settings' hideAssetMoney changed
    // (a first value counts as a change).
    void onSettingsForWidget();

    QPointer<fw::AppScope> m_scope;
    LifecycleSync m_sync;
    LocalDateTicker m_localDate;
    ExternalInputs m_inputs;
    DatabaseReplaceWatcher m_replace;
    ShellMessages* m_messages = nullptr; // a child of the scope
    BackupSyncHookup m_backup;
    // Pushes the widget snapshot after writes to the tables it reads.
    fw::DesktopWidgetFollower m_widgetFollower;
    ExchangeRateSyncSources m_rateSources;
    quint64 m_widgetSettingsListener = 0;
    std::optional<bool> m_widgetHideAssetMoney;
    quint64 m_databaseListener = 0;
    quint64 m_maskListener = 0;
    QPointer<ui::AppProviders> m_maskTarget;
    quint64 m_settingsListener = 0;
    bool m_quickRecordScheduled = false;
    std::shared_ptr<const std::function<void()>> m_unlockListener;
    std::function<void()> m_removeUnlockListener;
    std::vector<std::function<QCoro::Task<>()>> m_exitSteps;
    bool m_started = false;
    qint64 m_backgroundGeneration = 0;
    std::shared_ptr<auto_bill::AutoBillBridge> m_bridge;
    std::shared_ptr<auto_bill::EventStream<QString>::Subscription> m_deepLinks;
    std::shared_ptr<auto_bill::EventStream<auto_bill::AutoBillPromptActionEvent>::Subscription> m_promptActions;
    std::shared_ptr<auto_bill::EventStream<auto_bill::AutoBillSharedPayload>::Subscription> m_sharedPayloads;
    std::shared_ptr<auto_bill::CapturedEventHub::Subscription> m_capturedEvents;
    std::shared_ptr<auto_bill::EventStream<QString>::Subscription> m_reminderRoutes;
    // Last member: destroyed first, so no listener or exit step reaches a
    // root whose members are going.
    fw::AsyncAction m_action;
};

} // namespace zm
