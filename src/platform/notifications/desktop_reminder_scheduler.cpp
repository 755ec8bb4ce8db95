/*
 * Keeps a list of reminders with their next firing instants and turns the due ones into desktop
 * notifications over D-Bus. A sync fills the list and arms a single-shot timer; its timeout runs
 * deliverDue, which splits the list into due and kept, arms the timer again and only then shows
 * the due ones. The reply to Notify brings an id that is stored with the route, and a later
 * ActionInvoked signal finds the route by that id. Code that changes m_entries has to call rearm,
 * or the timer keeps its old wake-up.
 */
#include "platform/notifications/desktop_reminder_scheduler.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>

#include <algorithm>

namespace zm {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Zorvelmoor");
const QString kDefaultAction = QStringLiteral("default");
const QString kDefaultRoute = QStringLiteral("/record/new");
// The longest sleep between two looks at the clock.
constexpr qint64 kMaxWaitMs = 60LL * 60 * 1000;
// A Notify that takes longer is given up (the service is stuck).
constexpr int kNotifyTimeoutMs = 5000;

// When the reminder fires next after `nowMs`, or none when it never will.
std::optional<qint64> nextFireAfter(const reminder::ScheduledReminder& r, qint64 nowMs)
{
    const qint64 at = r.effectiveFireAtEpochMs(nowMs);
    // An instant equal to now counts as passed: at 1000 with nowMs 1000 gives none. Other kinds
    // are returned unfiltered.
    if (r.kindEnum() == reminder::ScheduledReminderKind::once && at <= nowMs)
        return std::nullopt;
    return at;
}

} // namespace

// An empty clock is swapped for the system one, since now() calls m_clock unchecked and an empty
// std::function throws.
DesktopReminderScheduler::DesktopReminderScheduler(QDBusConnection bus, RouteSink onRoute, Clock clock, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_onRoute(std::move(onRoute)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    m_timer.setSingleShot(true);
    // A coarse timer may be off by 5%, which on the longest wait of 3 600 000 ms is three minutes.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DesktopReminderScheduler::deliverDue);
    if (m_bus.isConnected())
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
}

DesktopReminderScheduler::~DesktopReminderScheduler()
{
    if (m_bus.isConnected())
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString)));
}

QCoro::Task<> DesktopReminderScheduler::syncReminders(std::vector<reminder::ScheduledReminder> reminders)
{
    const qint64 nowMs = now();
    m_entries.clear();
    for (reminder::ScheduledReminder& r : reminders) {
        if (const std::optional<qint64> at = nextFireAfter(r, nowMs))
            m_entries.push_back(Entry{*at, std::move(r)});
    }
    rearm();
    co_return;
}

std::vector<std::pair<qint64, reminder::ScheduledReminder>> DesktopReminderScheduler::pending() const
{
    std::vector<std::pair<qint64, reminder::ScheduledReminder>> out;
    for (const Entry& e : m_entries)
        out.emplace_back(e.fireMs, e.reminder);
    // m_entries itself is unsorted, so the copy is sorted here; reminders with equal instants keep
    // their list order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void DesktopReminderScheduler::deliverDue()
{
    const qint64 nowMs = now();
    std::vector<reminder::ScheduledReminder> due;
    std::vector<Entry> kept;
    for (Entry& e : m_entries) {
        // An entry due exactly now is delivered. After a capped wait this test can keep the whole
        // list, and the call then only rearms.
        if (e.fireMs > nowMs) {
            kept.push_back(std::move(e));
            continue;
        }
        // Copied, not moved, because the daily branch below still reads the reminder and then
        // moves it.
        due.push_back(e.reminder);
        // A daily reminder comes back at the same local time tomorrow.
        if (e.reminder.kindEnum() == reminder::ScheduledReminderKind::daily) {
            if (const std::optional<qint64> at = nextFireAfter(e.reminder, nowMs))
                kept.push_back(Entry{*at, std::move(e.reminder)});
        }
    }
    // The new plan is in place before anything is shown: without a bus, show emits delivered at
    // once, and a slot may call syncReminders or pending from there.
    m_entries = std::move(kept);
    rearm();
    for (const reminder::ScheduledReminder& r : due)
        show(r);
}

void DesktopReminderScheduler::rearm()
{
    m_timer.stop();
    if (m_entries.empty())
        return;
    qint64 earliest = m_entries.front().fireMs;
    for (const Entry& e : m_entries)
        earliest = std::min(earliest, e.fireMs);
    // An overdue instant gives 0 and fires on the next turn of the event loop. One five hours
    // ahead gives 3 600 000; the cap also keeps the cast to int in range.
    const qint64 wait = std::clamp<qint64>(earliest - now(), 0, kMaxWaitMs);
    m_timer.start(static_cast<int>(wait));
}

void DesktopReminderScheduler::show(const reminder::ScheduledReminder& r)
{
    if (!m_bus.isConnected()) {
        emit delivered(r.id, 0);
        return;
    }
    const QString route = r.route.isEmpty() ? kDefaultRoute : r.route;
    // The hints carry the route a click opens and the reminder's id.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The D-Bus signature comes from the C++ types, so the uint and qint32 casts matter. The 0
    // asks for a new notification instead of replacing one, -1 leaves the display time to the
    // service, and the action list alternates key and label.
    call << kAppName << uint(0) << QString() << r.title << r.body << QStringList{kDefaultAction, QStringLiteral("查看")}
         << QVariantMap{{QStringLiteral("launch_route"), route}, {QStringLiteral("reminder_id"), r.id}} << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kNotifyTimeoutMs), this);
    // Id and route are captured by value: r belongs to deliverDue's local list, which is gone when
    // the reply arrives.
    const qint64 reminderId = r.id;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, reminderId, route](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        uint id = 0;
        if (reply.isValid())
            id = reply.value();
        else
            qWarning("reminder notification not shown: %s", qPrintable(reply.error().message()));
        if (id != 0)
            m_routes.insert(id, route);
        emit delivered(reminderId, id);
    });
}

void DesktopReminderScheduler::onActionInvoked(uint notificationId, const QString& actionKey)
{
    if (actionKey != kDefaultAction)
        return;
    // The subscription is to the service's signal as a whole, so an id that was not stored here
    // can arrive and is ignored.
    const auto it = m_routes.constFind(notificationId);
    if (it == m_routes.constEnd())
        return;
    // A copy, so the route outlives changes to m_routes made while the sink runs.
    const QString route = *it;
    if (m_onRoute)
        m_onRoute(route);
}

QCoro::Task<bool> DesktopReminderScheduler::requestPermission()
{
    // The checks run left to right so that interface() is used only on a live connection and when
    // not null. A failed query reads as false.
    const bool on =
        m_bus.isConnected() && m_bus.interface() && m_bus.interface()->isServiceRegistered(kService).value();
    co_return on;
}

QCoro::Task<bool> DesktopReminderScheduler::areNotificationsEnabled()
{
    const bool on =
        m_bus.isConnected() && m_bus.interface() && m_bus.interface()->isServiceRegistered(kService).value();
    co_return on;
}

QCoro::Task<> DesktopReminderScheduler::openNotificationSettings()
{
    // The co_return after the throw makes this a coroutine, so the failure is kept in the task and
    // surfaces when it is awaited, not at the call.
    throw Failure(FailureCode::unsupportedCapability, reminder::kOpenNotificationSettingsFailed);
    co_return;
}

QCoro::Task<> DesktopReminderScheduler::openAutostartSettings()
{
    throw Failure(FailureCode::unsupportedCapability, reminder::kOpenAutostartSettingsFailed);
    co_return;
}

QCoro::Task<> DesktopReminderScheduler::openBatteryOptimizationSettings()
{
    throw Failure(FailureCode::unsupportedCapability, reminder::kOpenBatterySettingsFailed);
    co_return;
}

QCoro::Task<> DesktopReminderScheduler::openExactAlarmSettings()
{
    throw Failure(FailureCode::unsupportedCapability, reminder::kOpenExactAlarmSettingsFailed);
    co_return;
}

QCoro::Task<reminder::ReminderDeliveryDiagnostics> DesktopReminderScheduler::getDeliveryDiagnostics()
{
    co_return reminder::ReminderDeliveryDiagnostics{};
}

} // namespace zm
