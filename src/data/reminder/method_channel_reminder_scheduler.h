#pragma once

// The reminder scheduler over the host's reminders channel (kAppIdentifier +
// "/reminders"). Each call asks the host; a method the host does not
// implement is answered by the owned stand-by (InMemoryReminderScheduler);
// host errors become the answers of each call: a refused sync or settings
// page a Failure with the host's message (else the call's own text), a
// permission or status question false, the diagnostics those of
// areNotificationsEnabled, a pending route none. Routes the host hands over
// ("onLaunchRoute", or taken with consumePendingLaunchRoute) pass
// sanitizeExternalLaunchRoute; a live one is emitted only when someone
// listens and the gate lets it through, both checked again after the gate
// answered; the host keeps every route refused live for later.

#include "data/reminder/reminder_scheduler.h"
#include "embedding/channels.h"

#include <memory>

namespace zm::reminder {

class MethodChannelReminderScheduler : public ReminderScheduler {
public:
    // Installs the host-call handler on the channel at once.
    explicit MethodChannelReminderScheduler(embedding::MethodChannel channel);
    ~MethodChannelReminderScheduler() override;

    QCoro::Task<> syncReminders(std::vector<ScheduledReminder> reminders) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<bool> areNotificationsEnabled() override;
    QCoro::Task<> openNotificationSettings() override;
    QCoro::Task<> openAutostartSettings() override;
    QCoro::Task<> openBatteryOptimizationSettings() override;
    QCoro::Task<> openExactAlarmSettings() override;
    QCoro::Task<ReminderDeliveryDiagnostics> getDeliveryDiagnostics() override;
    QCoro::Task<std::optional<QString>> consumePendingLaunchRoute() override;
    // Removes the channel's handler, disposes the stand-by, closes the
    // route stream.
    QCoro::Task<> dispose() override;

    // The answer to one host call (what the channel handler sends): none for
    // any method but "onLaunchRoute", else whether the route was delivered.
    QCoro::Task<embedding::MethodResult> handleNativeCallback(embedding::MethodCall call);

    InMemoryReminderScheduler& standBy() { return m_standBy; }

private:
    QCoro::Task<embedding::MethodResult> invoke(QString method, embedding::EncodableValue arguments = {});
    QCoro::Task<bool> askBool(QString method, std::function<QCoro::Task<bool>()> fallback);
    QCoro::Task<> openPage(QString method, QString failedText, std::function<QCoro::Task<>()> fallback);

    embedding::MethodChannel m_channel;
    InMemoryReminderScheduler m_standBy;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_handlerInstalled = false;
};

// The application's one scheduler over the reminders channel of `messenger`.
std::shared_ptr<ReminderScheduler> createReminderScheduler(embedding::Messenger* messenger);

} // namespace zm::reminder
