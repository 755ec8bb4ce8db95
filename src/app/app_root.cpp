#include "app/app_root.h"

#include "core/dropped.h"
#include "features/framework/app_lock_probe.h"
#include "features/framework/database_replace_refresh.h"

#include "features/periodic/periodic_providers.h"
#include "features/deposit/deposit_providers.h"
#include "features/savings/savings_providers.h"
#include "features/installment/installment_providers.h"
#include "features/import/import_providers.h"

#include "data/automation/widget_snapshot_service.h"
#include "data/db/failures.h"
#include "features/framework/shell_messages.h"
#include "features/framework/shell_requests.h"
#include "features/reminder/reminder_providers.h"
#include "data/reminder/method_channel_reminder_scheduler.h"
#include "platform/notifications/desktop_reminder_scheduler.h"
#include "platform/external_url.h"
#include "platform/file_access.h"
#include "platform/secrets/keyring_credential_store.h"
#include "ui/kit/app_providers.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/integrations/integrations_public.h"
#include "features/capture/pending_automation_inputs.h"
#include "features/quick_entry/pending_shared_payloads.h"
#include "features/framework/route_location.h"
#include "features/security/app_lock_providers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <QEvent>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

namespace zm {

namespace {

// The gate's conditions: the app lock's session answers whether it is
// locked (a configuration not known yet or unreadable counts as locked); the
// lifecycle sync's start-up block and critical phase restrict.
ExternalInputs::Conditions inputConditions(fw::AppScope* scope, LifecycleSync* sync)
{
    QPointer<fw::AppScope> s = scope;
    ExternalInputs::Conditions c;
    c.locked = [s] {
        security::AppLockSessionController* session = s ? security::appLockSession(s->container()) : nullptr;
        return !session || session->evaluateEffectiveLocked();
    };
    c.restricted = [sync] { return sync->startupInputBlocked() || sync->criticalPhase(); };
    c.backgrounded = [s] { return s && s->lifecycle()->state() != fw::LifecycleState::resumed; };
    return c;
}

} // namespace

AppRoot::AppRoot(fw::AppScope* scope, QObject* parent)
    : QObject(parent), m_scope(scope), m_localDate(scope->container()),
      m_inputs(scope, inputConditions(scope, &m_sync)),
      m_replace(
          scope, [this] { return m_inputs.effectiveTopRouteUri(); }, [this] { return m_sync.running(); }),
      m_messages(new ShellMessages(scope)),
      m_backup(scope, {},
               {[this] { return m_inputs.effectiveTopRouteUri(); },
                [this](QString route) { m_inputs.handleLaunchRoute(route); },
                [this]() -> QCoro::Task<> { return refreshAfterDatabaseReplace(std::nullopt); }}),
      m_widgetFollower(automation::WidgetSnapshotService::tablesRead(),
                       [this] { m_backup.refreshWidgetSnapshotBestEffort(); })
{
    m_localDate.refresh();
    m_backup.setMessages(m_messages);
    // Links run through the link executor; a refusal is shown. A busy
    // database is shown once per link (the command ids told of it).
    auto toldBusy = std::make_shared<QSet<QString>>();
    m_inputs.setLinkRunner([this, toldBusy](QString link, QString commandId) -> QCoro::Task<std::optional<QString>> {
        const fw::Liveness alive = m_action.liveness();
        try {
            if (!m_scope)
                co_return std::nullopt;
            const capture::UrlSchemeServicePtr links =
                co_await m_scope->container()->read(capture::urlSchemeServiceProvider);
            const automation::UrlSchemeExecutionResult result = co_await links->executeUri(link, commandId);
            toldBusy->remove(commandId);
            co_return result.route;
        } catch (const Failure& f) {
            const bool busy = isDatabaseBusy(f);
            const bool told = busy && toldBusy->contains(commandId);
            if (busy)
                toldBusy->insert(commandId);
            else
                toldBusy->remove(commandId);
            if (alive && m_messages && !told)
                m_messages->showShort(f.message());
            // A busy database wrote nothing: the inputs keep the link
            // and run it again under the same command id.
            if (busy)
                throw;
        }
        co_return std::nullopt;
    });
    m_inputs.setPromptRunner(
        [this](auto_bill::AutoBillPromptActionEvent event) -> QCoro::Task<auto_bill::AutoBillPromptActionResult> {
            const capture::AutoBillServicePtr capture =
                co_await m_scope->container()->read(capture::autoBillServiceProvider);
            co_return co_await capture->prompts().executePromptAction(std::move(event));
        });
    attachAppLock();
    m_sync.setChores({
        // The agent server follows its stored document at start-up and on resume.
        LifecycleChore{
            QStringLiteral("mcp-server"), ChorePhase::beforeCritical,
            [this](bool) { return syncMcpServerWithStoredConfig(m_scope ? m_scope->container() : nullptr); }},
        LifecycleChore{QStringLiteral("backup-sync-scheduler"), ChorePhase::critical,
                       [this](bool initialStartup) { return m_backup.resumeScheduler(initialStartup); }},
        // Online exchange rates when due, every wait bounded by 4 s.
        LifecycleChore{QStringLiteral("exchange-rates"), ChorePhase::critical,
                       [this](bool) {
                           QPointer<fw::ProviderContainer> container = m_scope ? m_scope->container() : nullptr;
                           return runLifecycleExchangeRateSync(container, m_rateSources);
                       }},
        LifecycleChore{QStringLiteral("external-inputs"), ChorePhase::catchUp,
                       [this](bool initialStartup) -> QCoro::Task<> {
                           bool navigated = m_inputs.drainLaunchRoutes();
                           navigated = co_await m_inputs.drainHostLaunchRoute() || navigated;
                           const bool linked = m_inputs.drainDeepLinks();
                           if (initialStartup && !navigated && !linked)
                               m_inputs.dismissAutoOpenedStartupEditorIfNeeded();
                           co_await drainAutomation();
                       }},
        // Periodic rules first among the catch-ups: forced at start-up, throttled later.
        LifecycleChore{QStringLiteral("periodic"), ChorePhase::catchUp,
                       [this](bool initialStartup) {
                           QPointer<fw::ProviderContainer> container = m_scope ? m_scope->container() : nullptr;
                           return periodic::runLifecyclePeriodicCatchUp(container, initialStartup);
                       }},
        // Due instalment periods, after the periodic records and before
        // savings and deposits.
        LifecycleChore{QStringLiteral("instalments"), ChorePhase::catchUp,
                       [this](bool) {
                           QPointer<fw::ProviderContainer> container = m_scope ? m_scope->container() : nullptr;
                           return installment::runInstallmentLifecycleCatchUp(container);
                       }},
        // Savings plans with auto-save on get the slots that fell due, after
        // the instalments and before the deposits; errors dropped.
        LifecycleChore{
            QStringLiteral("savings"), ChorePhase::catchUp,
            [this](bool) { return savings::runSavingsAutoSaveChore(m_scope ? m_scope->container() : nullptr); }},
        // Matured fixed deposits of every host (after the periodic, instalment
        // and savings catch-ups); errors dropped.
        LifecycleChore{
            QStringLiteral("deposits"), ChorePhase::catchUp,
            [this](bool) { return deposit::settleDueDepositsChore(m_scope ? m_scope->container() : nullptr); }},
        // The pictures of imports and batch undos cut short by the last
        // run; once, at start-up.
        LifecycleChore{QStringLiteral("import-pictures"), ChorePhase::catchUp,
                       [this](bool initialStartup) -> QCoro::Task<> {
                           if (!initialStartup)
                               co_return;
                           co_await imports::runPendingImportPicturesChore(m_scope ? m_scope->container() : nullptr);
                       }},
        // The pass resynchronises reminders at its end, so a pending quiet-
        // period resync is no longer needed.
        LifecycleChore{QStringLiteral("reminders"), ChorePhase::closing,
                       [this](bool) -> QCoro::Task<> {
                           m_replace.cancelReminderResync();
                           return resyncReminders();
                       }},
        LifecycleChore{QStringLiteral("desktop-widget"), ChorePhase::closing,
                       [this](bool) { return m_backup.refreshWidgetSnapshotBestEffort(); }},
        LifecycleChore{
            QStringLiteral("mcp-server"), ChorePhase::closing,
            [this](bool) { return syncMcpServerWithStoredConfig(m_scope ? m_scope->container() : nullptr); }},
    });
    // After a replacement the settings and the current book are read again,
    // once per replacement generation.
    m_replace.setRefreshAfterReplace([this](qint64 generation) { refreshAfterDatabaseReplace(generation); });
    m_replace.setReminderResync([this] { return resyncReminders(); });
    // Reminders go to the host over its reminders channel, which shows them
    // and hands back the routes of clicked ones (live, or kept for the
    // drains). Without a host the desktop's notification service shows them
    // and a click opens the reminder's route like any route from outside.
    const fw::ProviderSnapshot hostSide = scope->container()->snapshot(capture::hostMessengerProvider, false);
    embedding::Messenger* messenger =
        hostSide.hasValue ? hostSide.value.value<capture::HostMessenger>().messenger : nullptr;
    QPointer<AppRoot> self = this;
    scope->container()->setState(reminderSchedulerProvider,
                                 messenger ? reminder::createReminderScheduler(messenger)
                                           : reminder::ReminderSchedulerPtr(std::make_shared<DesktopReminderScheduler>(
                                               QDBusConnection::sessionBus(), [self](const QString& route) {
                                                   if (self)
                                                       self->m_inputs.handleLiveLaunchRoute(route);
                                               })));
    m_inputs.setHostLaunchRouteSource([this]() -> QCoro::Task<std::optional<QString>> {
        if (!m_scope)
            co_return std::nullopt;
        const reminder::ReminderSchedulerPtr scheduler = co_await m_scope->container()->read(reminderSchedulerProvider);
        co_return co_await scheduler->consumePendingLaunchRoute();
    });
    // Store passwords and secret keys live in the desktop keyring; the
    // automatic backups and syncs run through the data layer's scheduler.
    scope->container()->setState(
        backupCredentialStoreProvider,
        std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::KeyringCredentialStore>()));
    m_backup.setSchedulerFactory(defaultBackupSyncSchedulerFactory());
    // The backup screens' files: the shell's system dialogs and the desktop's
    // file manager.
    // Links and host-bound folders go to the host's files channel first.
    fw::ProviderContainer* container = scope->container();
    files::FileAccessHost host{[container]() -> embedding::Messenger* {
                                   const fw::ProviderSnapshot s =
                                       container->snapshot(capture::hostMessengerProvider, false);
                                   return s.hasValue ? s.value.value<capture::HostMessenger>().messenger : nullptr;
                               },
                               desktopUrlOpener()};
    const auto shellFiles =
        std::make_shared<files::FileAccess>(ShellRequests::ofScope(scope)->fileChooser(), desktopDirectoryOpener(),
                                            files::AtomicWriteSteps{}, std::move(host));
    scope->container()->setState(backupFileAccessProvider, shellFiles);
    // The bill images picked for recognition ("选图识账") come through the
    // same dialogs; without a chooser every pick failed as unreadable.
    scope->container()->setState(capture::ocrFileAccessProvider, shellFiles);
    // While the backup service replaces the data, the reminder resync waits
    // for the replacement's own.
    m_replace.setReplacementActive([this] {
        if (!m_scope || !m_scope->container()->exists(zorvelBackupServiceProvider.id()))
            return false;
        const fw::ProviderSnapshot s = m_scope->container()->snapshot(zorvelBackupServiceProvider, false);
        const BackupServicePtr service = s.hasValue ? s.value.value<BackupServicePtr>() : BackupServicePtr();
        return service && service->replaceInProgressDepth() >= 1;
    });
    // The catch-up can end while the scope is being torn down (a chore's
    // wait resumed by the container's disposal): its container is gone then.
    m_sync.setOnInitialCatchUpDone([this] {
        if (m_scope && m_scope->container())
            m_scope->container()->setState(initialStartupSyncPendingProvider, false);
    });
    connect(scope->lifecycle(), &fw::AppLifecycle::stateChanged, this, &AppRoot::onLifecycleChanged);
    scope->lifecycle()->setExitHook([this] { return runExit(); });
    // An exit that ran out of time quits before its steps reach the
    // database: it is closed here, so that its file holds every write.
    connect(scope->lifecycle(), &fw::AppLifecycle::exitFinished, this, [this](bool timedOut) {
        if (timedOut)
            closeDatabaseNow();
    });
}

AppRoot::~AppRoot()
{
    if (m_removeUnlockListener)
        m_removeUnlockListener();
    if (m_scope)
        (void)stopMcpServer(m_scope->container()); // its listener goes with the root
    if (m_scope) {
        m_scope->lifecycle()->setExitHook({});
        if (m_databaseListener)
            m_scope->container()->unlisten(m_databaseListener);
        for (quint64 h : {m_maskListener, m_widgetSettingsListener}) {
            if (h)
                m_scope->container()->unlisten(h);
        }
        if (m_settingsListener)
            m_scope->container()->unlisten(m_settingsListener);
    }
}

void AppRoot::attachWindow(QQuickWindow* window)
{
    if (!window || !m_scope)
        return;
    m_scope->lifecycle()->attachWindow(window);
    window->installEventFilter(this);
    reportFirstHomeFrame(window);
    auto* once = new QObject(this);
    connect(
        window, &QQuickWindow::frameSwapped, once,
        [this, once] {
            once->deleteLater();
            startUp();
        },
        Qt::QueuedConnection);
}

// With ZM_LAUNCH_EPOCH_MS set (the launcher's clock at the start, in epoch
// milliseconds), prints how long the first frame took; used to measure the
// start-up.
static void reportFirstFrame()
{
    bool ok = false;
    const qint64 launched = qEnvironmentVariable("ZM_LAUNCH_EPOCH_MS").toLongLong(&ok);
    if (ok)
        qInfo("first frame after %lld ms", QDateTime::currentMSecsSinceEpoch() - launched);
}

// With ZM_LAUNCH_EPOCH_MS set, also prints how long it took until the first
// frame drawn with the lock known and open: the home, where the first frame
// may be the lock gate's loading panel.
void AppRoot::reportFirstHomeFrame(QQuickWindow* window)
{
    bool ok = false;
    const qint64 launched = qEnvironmentVariable("ZM_LAUNCH_EPOCH_MS").toLongLong(&ok);
    if (!ok)
        return;
    auto* once = new QObject(this);
    auto synced = std::make_shared<bool>(false);
    // The state a frame draws is the one it synchronises after animating.
    connect(window, &QQuickWindow::afterAnimating, once, [this, synced] {
        if (*synced || !m_scope)
            return;
        const security::AppLockSessionController* session = security::appLockSession(m_scope->container());
        *synced = appLockKnown() && session && !session->state().isLocked;
    });
    connect(window, &QQuickWindow::frameSwapped, once, [once, synced, launched] {
        if (!*synced || once->property("reported").toBool())
            return;
        once->setProperty("reported", true);
        qInfo("first home frame after %lld ms", QDateTime::currentMSecsSinceEpoch() - launched);
        once->deleteLater();
    });
}

void AppRoot::startUp()
{
    if (m_started || !m_scope)
        return;
    m_started = true;
    reportFirstFrame();
    m_scope->container()->setState(initialStartupSyncPendingProvider, true);
    m_sync.run(true);
    m_settingsListener = m_scope->container()->listen(
        appSettingsProvider.def, m_action.guard([this] { scheduleStartupQuickRecordEvaluation(); }));
    if (m_maskTarget) {
        m_maskListener =
            m_scope->container()->listen(amountMaskProvider.def, m_action.guard([this] { updateAmountMask(); }));
        updateAmountMask();
    }
    scheduleStartupQuickRecordEvaluation();
    m_widgetSettingsListener =
        m_scope->container()->listen(appSettingsProvider.def, m_action.guard([this] { onSettingsForWidget(); }));
    m_databaseListener =
        m_scope->container()->listen(databaseProvider.def, m_action.guard([this] { attachDatabaseWatchers(); }));
    attachDatabaseWatchers();
    attachAutomation();
}

QCoro::Task<> AppRoot::attachAutomation()
{
    const fw::Liveness alive = m_action.liveness();
    fw::ProviderContainer* container = m_scope ? m_scope->container() : nullptr;
    if (!container)
        co_return;
    try {
        // The reminder scheduler: routes pass while unlocked.
        const std::shared_ptr<reminder::ReminderScheduler> scheduler =
            co_await container->read(reminderSchedulerProvider);
        if (!alive)
            co_return;
        QPointer<fw::AppScope> scope = m_scope;
        scheduler->setLiveDeliveryGate([scope]() -> QCoro::Task<bool> {
            security::AppLockSessionController* session =
                scope ? security::appLockSession(scope->container()) : nullptr;
            if (!session)
                co_return false;
            const bool locked = co_await session->evaluateEffectiveLockedAsync();
            co_return !locked;
        });
        m_reminderRoutes = scheduler->onLaunchRoute().listen(
            m_action.guard([this](const QString& route) { m_inputs.handleLiveLaunchRoute(route); }));

        // The automation bridge: its gates, the live capture and the four streams.
        m_bridge = co_await container->read(capture::autoBillBridgeProvider);
        if (!alive)
            co_return;
        if (auto* channel = dynamic_cast<auto_bill::MethodChannelAutoBillBridge*>(m_bridge.get())) {
            channel->setLiveCallDeliveryGate(
                [this, alive](QString method, embedding::EncodableValue argument) -> QCoro::Task<bool> {
                    co_return alive&& m_inputs.canAcceptLiveAutomationCall(method, variantOfHostArgument(argument));
                });
            channel->setLiveDeliveryGate([scope]() -> QCoro::Task<bool> {
                security::AppLockSessionController* session =
                    scope ? security::appLockSession(scope->container()) : nullptr;
                co_return session && !session->evaluateEffectiveLocked();
            });
        }
        m_bridge->setLiveCapturedEventHandler(
            [this, alive](auto_bill::CapturedPaymentEvent event) -> QCoro::Task<bool> {
                if (!alive)
                    co_return false;
                co_return co_await handleLiveCapturedEvent(std::move(event));
            });
        m_deepLinks = m_bridge->onDeepLink().listen(
            m_action.guard([this](const QString& link) { m_inputs.handleLiveDeepLink(link); }));
        m_promptActions = m_bridge->onPromptAction().listen(m_action.guard(
            [this](const auto_bill::AutoBillPromptActionEvent& event) { m_inputs.handleLivePromptAction(event); }));
        // Shared texts and images wait for their notifier; shortcuts navigate.
        m_sharedPayloads =
            m_bridge->onSharedPayload().listen(m_action.guard([this](const auto_bill::AutoBillSharedPayload& payload) {
                if (payload.kind != auto_bill::AutoBillSharedPayloadKind::shortcut) {
                    // Texts and images wait in their queue for the smart
                    // quick entry, which opens unless it is on top already.
                    if (!payload.isValid() || !m_scope)
                        return;
                    quick_entry::pendingSharedPayloads(m_scope->container())->push(payload);
                    const QString smartBill = QStringLiteral("/automation/smart-bill");
                    if (fw::RouteLocation::parse(m_scope->router()->location()).path != smartBill)
                        m_inputs.handleLiveLaunchRoute(smartBill);
                    return;
                }
                if (!payload.shortcutAction)
                    return;
                static const QHash<QString, QString> routes{
                    {QStringLiteral("home"), QStringLiteral("/")},
                    {QStringLiteral("new_record"), QStringLiteral("/record/new")},
                    {QStringLiteral("smart_bill"), QStringLiteral("/automation/smart-bill")},
                    {QStringLiteral("ocr_bill"), QStringLiteral("/automation/ocr")},
                    {QStringLiteral("drafts"), QStringLiteral("/automation/auto-bill")}};
                const QString route = routes.value(*payload.shortcutAction);
                if (!route.isEmpty())
                    m_inputs.handleLiveLaunchRoute(route);
            }));
        // Events the live handler did not take: ingested in the background
        // capture scope, so a backup in progress defers its snapshot.
        m_capturedEvents = m_bridge->onCapturedEvent().listen(
            [this, alive](auto_bill::CapturedPaymentEvent event) -> QCoro::Task<std::optional<bool>> {
                if (!alive || !m_scope)
                    co_return false;
                QPointer<fw::AppScope> scope = m_scope;
                fw::ProviderContainer* c = scope->container();
                const capture::AutoBillServicePtr capture = co_await c->read(capture::autoBillServiceProvider);
                const BackupServicePtr backup = co_await c->read(zorvelBackupServiceProvider);
                if (!alive || !scope)
                    co_return false;
                const bool background = scope->lifecycle()->state() != fw::LifecycleState::resumed;
                co_await backup->runInBackgroundCaptureScope([capture, event, background]() -> QCoro::Task<> {
                    auto_bill::IngestEventOptions options;
                    options.forceDraftOnly = background;
                    co_await capture->ingest().ingestCapturedEvent(event, 0, options);
                });
                if (alive && scope)
                    capture::pendingAutoBillDraftOpen(scope->container())->bumpIfPending();
                co_return true;
            });
    } catch (const Failure&) {
        // Without the capture service no event is taken live; the host keeps
        // the events for the next drain.
        countDropped(DropReason::backgroundChore);
    }
}

QCoro::Task<bool> AppRoot::handleLiveCapturedEvent(auto_bill::CapturedPaymentEvent event)
{
    const fw::Liveness alive = m_action.liveness();
    const qint64 generation = m_backgroundGeneration;
    QElapsedTimer elapsed;
    elapsed.start();
    ExternalInputs::Conditions conditions = inputConditions(m_scope, &m_sync);
    const auto stopped = [&] {
        return !alive || !m_scope || conditions.locked() || conditions.backgrounded() || conditions.restricted()
            || m_backgroundGeneration != generation || elapsed.elapsed() > 1000;
    };
    if (stopped())
        co_return false;
    try {
        const capture::AutoBillServicePtr capture =
            co_await m_scope->container()->read(capture::autoBillServiceProvider);
        if (stopped())
            co_return false;
        auto_bill::IngestEventOptions options;
        options.suppressPrompt = event.captureId && m_inputs.takeClickedAutoBillCaptureId(*event.captureId);
        co_await capture->ingest().ingestCapturedEvent(std::move(event), 0, options);
    } catch (const Failure&) {
        co_return false; // not taken: the host keeps the event for the next drain
    } catch (const fw::ContainerDisposed&) {
        co_return false;
    }
    // A request for a capture whose draft did not exist yet is tried again.
    if (alive && m_scope)
        capture::pendingAutoBillDraftOpen(m_scope->container())->bumpIfPending();
    co_return bool(alive);
}

QCoro::Task<> AppRoot::drainAutomation()
{
    const fw::Liveness alive = m_action.liveness();
    if (!m_scope)
        co_return;
    ExternalInputs::Conditions conditions = inputConditions(m_scope, &m_sync);
    if (conditions.locked())
        co_return;
    fw::ProviderContainer* container = m_scope->container();
    try {
        const capture::AutoBillServicePtr capture = co_await container->read(capture::autoBillServiceProvider);
        // Prompt taps.
        const QList<auto_bill::AutoBillPromptActionResult> results =
            co_await capture->prompts().consumeAndExecutePendingPromptActions();
        if (!alive)
            co_return;
        m_inputs.openPromptResults(results);
        // Captured payments: drafts only while in the background.
        co_await capture->ingest().ingestCapturedEvents(std::nullopt, conditions.backgrounded());
        if (!alive)
            co_return;
        // Payments a screen held back while locked and handed over when it
        // went; one failing event does not stop the others.
        const QList<auto_bill::CapturedPaymentEvent> heldBack = capture::pendingCapturedEvents(container)->take();
        int ordinal = 0;
        for (const auto_bill::CapturedPaymentEvent& event : heldBack) {
            auto_bill::IngestEventOptions options;
            options.forceDraftOnly = conditions.backgrounded();
            const int n = ++ordinal;
            try {
                co_await capture->ingest().ingestCapturedEvent(event, n, options);
            } catch (const Failure&) {
                // One failing event does not stop the others; the capture keeps it for a later pull.
                countDropped(DropReason::backgroundChore);
            }
            if (!alive)
                co_return;
        }
        capture::pendingAutoBillDraftOpen(container)->bumpIfPending();
        // The link the host kept.
        const capture::UrlSchemeServicePtr links = co_await container->read(capture::urlSchemeServiceProvider);
        try {
            const std::optional<automation::UrlSchemeExecutionResult> ran =
                co_await links->consumeAndExecutePendingDeepLink();
            if (alive && ran && ran->route)
                m_inputs.handleLaunchRoute(*ran->route);
        } catch (const Failure& f) {
            if (alive && m_messages)
                m_messages->showShort(f.message());
        }
        // The capture configuration, when the host captures.
        const auto_bill::AutoBillPermissionStatus listener =
            co_await capture->configuration().getNotificationListenerStatus();
        const auto_bill::AccessibilityBridgeStatus accessibility =
            co_await capture->configuration().getAccessibilityStatus();
        if (listener.supported || accessibility.supported)
            co_await capture->configuration().syncNativeConfig();
    } catch (const Failure&) {
        // A drain that fails leaves the rest queued on the host side for the
        // next resume.
        countDropped(DropReason::backgroundChore);
    } catch (const fw::ContainerDisposed&) {
        // The scope went meanwhile: nothing is left to drain into.
        countDropped(DropReason::scopeGone);
    }
}

void AppRoot::updateAmountMask()
{
    if (!m_scope || !m_maskTarget)
        return;
    // The screens' one mask. A reload keeps the last known value; nothing
    // is masked before one.
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(amountMaskProvider, true);
    if (!s.hasValue)
        return;
    const account::AmountMask mask = s.value.value<account::AmountMask>();
    m_maskTarget->setHideAssetMoney(mask.hideAll);
    m_maskTarget->setHiddenAmountAssetIds(mask.hiddenAccountIds);
}

void AppRoot::onSettingsForWidget()
{
    if (!m_scope)
        return;
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(appSettingsProvider, false);
    if (!s.hasValue || s.status != fw::ProviderStatus::data)
        return;
    const bool hide = s.value.value<settings::AppSettings>().hideAssetMoney();
    if (m_widgetHideAssetMoney == hide)
        return;
    m_widgetHideAssetMoney = hide;
    m_backup.refreshWidgetSnapshotBestEffort();
}

QCoro::Task<> AppRoot::refreshAfterDatabaseReplace(std::optional<qint64> generation)
{
    if (!m_scope)
        co_return;
    QPointer<AppRoot> self = this;
    QPointer<fw::ProviderContainer> c = m_scope->container();
    qint64 g = generation.value_or(0);
    if (!generation && c->exists(databaseProvider.id())) {
        const fw::ProviderSnapshot s = c->snapshot(databaseProvider, false);
        if (s.hasValue) {
            if (DatabasePtr database = s.value.value<DatabasePtr>())
                g = database->databaseReplaceGeneration();
        }
    }
    try {
        co_await fw::invalidateAllAfterDatabaseReplace(c.data(), generation);
    } catch (const Failure&) {
        // The values that could not be refreshed fail on their own next
        // read; the replacement stands and is still announced.
        countDropped(DropReason::teardown);
    }
    if (self)
        emit self->refreshedAfterReplace(g);
}

QCoro::Task<> AppRoot::resyncReminders()
{
    QPointer<fw::ProviderContainer> container = m_scope ? m_scope->container() : nullptr;
    if (!container)
        co_return;
    try {
        std::shared_ptr<reminder::ReminderService> service = co_await container->read(reminderServiceProvider);
        co_await service->resyncAll();
    } catch (const Failure&) {
        // The reminders keep their last schedule; the next start or
        // replacement aligns them again.
        countDropped(DropReason::backgroundChore);
    } catch (const fw::ContainerDisposed&) {
        // The scope went meanwhile: no reminder is left to align.
        countDropped(DropReason::scopeGone);
    }
}

void AppRoot::attachDatabaseWatchers()
{
    if (!m_scope || !m_scope->container()->exists(databaseProvider.id()))
        return;
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(databaseProvider, false);
    if (s.hasValue) {
        const DatabasePtr database = s.value.value<DatabasePtr>();
        m_replace.attach(database);
        m_widgetFollower.follow(database.get());
    }
}

void AppRoot::scheduleStartupQuickRecordEvaluation()
{
    if (!m_scope || m_inputs.quickRecordDecided() || m_quickRecordScheduled)
        return;
    m_quickRecordScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_quickRecordScheduled = false;
        if (!m_scope || m_inputs.quickRecordDecided() || !appLockKnown())
            return;
        const fw::ProviderSnapshot s = m_scope->container()->snapshot(appSettingsProvider, true);
        if (!s.hasValue || !s.errorMessage.isEmpty())
            return;
        m_inputs.evaluateStartupQuickRecord(s.value.value<settings::AppSettings>());
        if (m_inputs.quickRecordDecided() && m_settingsListener) {
            m_scope->container()->unlisten(m_settingsListener);
            m_settingsListener = 0;
        }
    });
}

void AppRoot::attachAppLock()
{
    fw::ProviderContainer* container = m_scope->container();
    security::AppLockSessionController* session = security::appLockSession(container);
    QPointer<security::AppLockSessionController> weak = session;
    // The widget snapshot is never pushed while locked; a deferred push is
    // made by the unlock listener.
    container->setState(appLockCheckProvider,
                        automation::WidgetSnapshotService::LockCheck([weak]() -> QCoro::Task<bool> {
                            if (!weak)
                                co_return true;
                            const bool locked = co_await weak->evaluateEffectiveLockedOrAsync();
                            co_return locked;
                        }));
    // Screens outside the security area ask the lock through the probe.
    fw::AppLockProbe* probe = fw::appLockProbe(container);
    probe->setSource({[weak] { return !weak || weak->state().isLocked; },
                      [weak] { return !weak || weak->evaluateEffectiveLocked(); },
                      [weak]() -> QCoro::Task<bool> {
                          if (!weak)
                              co_return true;
                          const bool locked = co_await weak->evaluateEffectiveLockedOrAsync();
                          co_return locked;
                      }});
    connect(session, &security::AppLockSessionController::stateChanged, probe, &fw::AppLockProbe::sourceChanged);
    m_unlockListener = std::make_shared<const std::function<void()>>([this] { onAppLockUnlocked(); });
    m_removeUnlockListener = session->addOnUnlockedListener(m_unlockListener);
    // The start-up quick record waits for a known lock.
    connect(session, &security::AppLockSessionController::stateChanged, this, [this, weak] {
        // A lock that turns out not configured at start unlocks without a
        // notification: what waited for it goes on here.
        if (weak && !weak->state().isLocked && appLockKnown())
            m_inputs.drainLaunchRoutes();
        scheduleStartupQuickRecordEvaluation();
    });
}

bool AppRoot::appLockKnown() const
{
    if (!m_scope)
        return false;
    fw::ProviderContainer* container = m_scope->container();
    security::AppLockSessionController* session = security::appLockSession(container);
    if (!session || !session->state().initializedColdStart)
        return false;
    const fw::ProviderSnapshot s = container->snapshot(security::appLockConfigProvider, false);
    return s.hasValue && s.status != fw::ProviderStatus::error;
}

void AppRoot::onAppLockUnlocked()
{
    if (!m_scope)
        return;
    m_inputs.drainLaunchRoutes();
    m_inputs.drainHostLaunchRoute();
    m_inputs.drainDeepLinks();
    drainAutomation();
    scheduleStartupQuickRecordEvaluation();
    fw::ProviderContainer* container = m_scope->container();
    [](QPointer<fw::ProviderContainer> c) -> QCoro::Task<> {
        try {
            if (!c)
                co_return;
            WidgetSnapshotServicePtr service = co_await c->read(widgetSnapshotServiceProvider);
            if (service)
                co_await service->flushDeferredSyncIfNeeded();
        } catch (const Failure&) {
            // Best effort: the previous snapshot stays on the platform side.
            countDropped(DropReason::backgroundChore);
        } catch (const fw::ContainerDisposed&) {
            // The scope went meanwhile: there is nothing left to snapshot.
            countDropped(DropReason::scopeGone);
        }
    }(container);
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
        m_inputs.noteStartupEditorTouched();
    return QObject::eventFilter(watched, event);
}

void AppRoot::onLifecycleChanged()
{
    if (!m_scope)
        return;
    const fw::LifecycleState state = m_scope->lifecycle()->state();
    if (security::AppLockSessionController* session = security::appLockSession(m_scope->container()))
        session->followLifecycle(state);
    if (state != fw::LifecycleState::resumed) {
        ++m_backgroundGeneration;
        if (m_bridge)
            m_bridge->notifyHostBackgrounded();
        // Minimised or hidden: the scheduler's backup and sync on exit.
        if (state == fw::LifecycleState::paused)
            m_backup.pauseScheduler();
        return;
    }
    // Back in the foreground: the date may have moved while away.
    m_localDate.refresh();
    if (m_started)
        m_sync.run(false);
}

void AppRoot::closeDatabaseNow()
{
    if (!m_scope || !m_scope->container()->exists(databaseProvider.id()))
        return;
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(databaseProvider, false);
    if (!s.hasValue)
        return;
    if (DatabasePtr database = s.value.value<DatabasePtr>())
        database->closeNow();
}

QCoro::Task<> AppRoot::runExit()
{
    // Failures of the scheduler's exit and of the closing reach the exit
    // hook's caller; a failing exit step never stops the steps after it.
    const fw::Liveness alive = m_action.liveness();
    // One budget, counted from the quit, for the backup and sync work: the
    // pass in flight (a start-up sync on a server that never answers) and
    // the scheduler's exit work share it.
    const QDeadlineTimer budget(BackupSyncHookup::kExitLimitMs, Qt::PreciseTimer);
    // Open forms and pages close first, while the engine still runs the
    // screens' callbacks that wait on them and the database still answers
    // what those callbacks read.
    if (m_scope)
        m_scope->router()->dismissAll();
    // A lifecycle pass in flight ends first, within the budget: its chores
    // still get their replies while the loop runs.
    const bool passEnded = co_await m_sync.whenIdle(budget);
    if (!alive)
        co_return;
    co_await stopMcpServer(m_scope ? m_scope->container() : nullptr);
    // Past the budget the scheduler aborts the remote sessions still open,
    // the pass's hung sync among them, so the pass ends soon after.
    co_await m_backup.exitScheduler(budget);
    if (!alive)
        co_return;
    if (!passEnded)
        (void)co_await m_sync.whenIdle(QDeadlineTimer(kPassEndAfterAbortMs, Qt::PreciseTimer));
    if (!alive)
        co_return;
    const std::vector<std::function<QCoro::Task<>()>> steps = m_exitSteps;
    for (const auto& step : steps) {
        try {
            co_await step();
        } catch (const Failure&) {
            // The exit never fails: a failed step still lets the ones after
            // it run and the application quit.
            countDropped(DropReason::teardown);
        }
        if (!alive)
            co_return;
    }
    (void)co_await m_sync.whenIdle(QDeadlineTimer(kPassEndAfterAbortMs, Qt::PreciseTimer));
    if (!alive || !m_scope || !m_scope->container()->exists(databaseProvider.id()))
        co_return;
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(databaseProvider, false);
    if (!s.hasValue)
        co_return;
    DatabasePtr database = s.value.value<DatabasePtr>();
    if (database && !database->isClosed())
        co_await database->close();
}

} // namespace zm
