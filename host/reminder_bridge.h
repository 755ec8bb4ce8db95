// The host side of the reminders channel and the launch routes of clicked
// reminders.
//
// Reminders: the application sends its list ("syncReminders"); the bridge
// keeps an entry table by identifier (the application's identifier +
// ".reminder." + the id), replaces every entry of that prefix on each sync,
// and hands the table to the desktop delivery (DesktopReminderScheduler:
// Notify on org.freedesktop.Notifications, daily at hh:mm:00 local time, a
// one-shot at its local date and time). Reminders fire only while the host
// runs. Permission and "enabled" are whether the notification service is on
// the session bus; the desktop has no settings pages, so the four settings
// methods open nothing and answer null. No method answers an error.
//
// Launch routes: a click on a reminder ("default" action, the notification's
// "launch_route" hint) passes the host's own route whitelist, is kept as the
// one pending route (also in the settings under the identifier +
// ".reminder.pendingLaunchRoute", so it survives a restart) and is offered to
// the application as "onLaunchRoute": 0.35 s after an attach, at once to a
// channel that has shown it answers, again 0.25 s after each not-implemented
// answer, at most 8 sends per chain. A true answer for the route still
// pending clears it; "consumePendingLaunchRoute" takes it. Every planned send
// carries the flush generation and does nothing once it has moved on.
#pragma once

#include "domain/reminder/reminder_rules.h"
#include "embedding/channels.h"

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSettings;

namespace zm {
class DesktopReminderScheduler;
} // namespace zm

namespace zm::host {

// 1 to 18 ASCII digits, the first not "0".
bool isPositiveIntegerDigits(const QString& text);
// 1 to 128 UTF-8 bytes of ASCII letters, digits and "%-.:_".
bool isSafeCaptureToken(const QString& text);
// 1 to 128 UTF-8 bytes of ASCII letters, digits, "_" and "-"; not "new".
bool isSafeRecordIdToken(const QString& text);
// The trimmed route when the host's whitelist allows it, else none: at most
// 256 UTF-8 bytes, starting with "/" but not "//", nothing below U+0021 nor
// U+007F, and one of the fixed routes, an asset, debt, deposit or draft route
// with a positive id, a capture route with a safe token, or a record route
// (optionally "/edit") with a safe record id.
std::optional<QString> sanitizeExternalLaunchRoute(const std::optional<QString>& route);

class ReminderBridge : public QObject {
public:
    using Clock = std::function<qint64()>;

    // `settings` keeps the pending route (must outlive the bridge); `bus` is
    // the session bus (a private one in tests); `clock` gives now in epoch ms.
    // Loads the stored route, removing one the whitelist refuses.
    ReminderBridge(QSettings& settings, QDBusConnection bus, Clock clock = {}, QObject* parent = nullptr);
    ~ReminderBridge() override;

    static QString reminderPrefix();
    static QString pendingRouteKey();
    static constexpr int kFirstFlushDelayMs = 350;
    static constexpr int kRetryDelayMs = 250;
    static constexpr int kFlushAttempts = 8;
    static const QString kDefaultTitle;

    // Brings the main window to the front when a reminder is clicked.
    void setWindowRaiser(std::function<void()> raise) { m_raise = std::move(raise); }

    // Connects the reminders channel on `messenger` (replacing an earlier
    // one); offers a pending route 0.35 s later.
    void attach(embedding::Messenger* messenger);
    void handleMethodCall(const embedding::MethodCall& call, const embedding::MethodReply& reply);

    // A clicked reminder's route (any thread): stored and offered when the
    // whitelist allows it, else dropped.
    void handleClickedRoute(const QString& route);
    // Records the sanitised route as the pending one and plans its delivery.
    void recordAndDispatchLaunchRoute(const QString& route);

    std::optional<QString> pendingLaunchRoute() const;
    // The entry table's identifiers, in order.
    QStringList entryIdentifiers() const;
    DesktopReminderScheduler& scheduler() { return *m_scheduler; }
    // How many "onLaunchRoute" calls were made (for tests).
    int launchRouteSends() const { return m_sends; }

private:
    void handleSyncReminders(const embedding::EncodableValue& arguments);
    void pushEntriesToScheduler();
    bool notificationsEnabled() const;
    void persistPendingRouteLocked(const std::optional<QString>& route);
    void scheduleDeferredFlush(quint64 generation, int delayMs, int remainingAttempts);
    void flushPendingLaunchRouteIfReady(quint64 generation, int remainingAttempts);

    QSettings& m_settings;
    QDBusConnection m_bus;
    Clock m_clock;
    std::unique_ptr<DesktopReminderScheduler> m_scheduler;
    // The reminders handed to the delivery, by identifier; an entry whose
    // date forms no instant is kept but never fires.
    struct Entry {
        reminder::ScheduledReminder reminder;
        bool fires = true;
    };
    std::map<QString, Entry> m_entries;
    std::function<void()> m_raise;
    int m_sends = 0;

    // Guards the four fields below: a click may arrive off the UI thread.
    mutable QMutex m_stateLock;
    std::optional<embedding::MethodChannel> m_channel;
    std::optional<QString> m_pendingLaunchRoute;
    bool m_isAppChannelReady = false;
    quint64 m_flushGeneration = 0;
};

} // namespace zm::host
