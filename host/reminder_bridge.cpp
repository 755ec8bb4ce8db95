/*
 * Answers the application's reminder calls and brings the route of a clicked reminder to the
 * application. Sync and cancel calls change the entry table, and the full set of firing entries
 * then goes to the desktop scheduler. A clicked route is checked against a fixed set of forms,
 * stored as pending in memory and settings, and sent over the channel until the application
 * accepts it, collects it or the attempts run out. The pending route, the channel, its readiness
 * and the flush generation share one lock. Attaching, a new click and a collected route each raise
 * the generation, which makes sends scheduled earlier do nothing.
 */
#include "host/reminder_bridge.h"

#include "platform/notifications/desktop_reminder_scheduler.h"

#include <QDBusConnectionInterface>
#include <QDate>
#include <QDateTime>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zm::host {

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodChannel;
using embedding::MethodReply;
using embedding::MethodResult;

const QString ReminderBridge::kDefaultTitle = QStringLiteral("是时候来记账啦！");

namespace {

const QString kDefaultRoute = QStringLiteral("/record/new");
const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Every character passes `allowed` and the UTF-8 length is 1 to `maxBytes`.
template <typename Allowed>
bool isToken(const QString& text, qsizetype maxBytes, Allowed allowed)
{
    // The lower bound matters because all_of is true for an empty text. The limit counts UTF-8
    // bytes, not characters.
    const qsizetype bytes = text.toUtf8().size();
    return bytes >= 1 && bytes <= maxBytes && std::all_of(text.begin(), text.end(), allowed);
}

// Routes accepted as a whole, query included: "?tab=drafts" passes on the auto-bill page, while
// another tab value is refused. "/record/new" has to be listed because the record id check refuses
// "new".
const QSet<QString>& exactAllowedRoutes()
{
    static const QSet<QString> routes{QStringLiteral("/"),
                                      QStringLiteral("/calendar"),
                                      QStringLiteral("/record/new"),
                                      QStringLiteral("/reminders"),
                                      QStringLiteral("/periodic"),
                                      QStringLiteral("/automation/auto-bill"),
                                      QStringLiteral("/automation/auto-bill?tab=drafts"),
                                      QStringLiteral("/automation/smart-bill"),
                                      QStringLiteral("/automation/ocr")};
    return routes;
}

// A number of the codec truncated towards zero; none for another value.
std::optional<qint64> integerOf(const EncodableValue& value)
{
    if (!value.isNumber())
        return std::nullopt;
    return value.toTruncatedInt();
}

std::optional<QString> textOf(const EncodableValue& value)
{
    if (!value.isText())
        return std::nullopt;
    return value.toText();
}

// Absent, empty and all-blank texts all give the fallback; other text comes back trimmed.
QString trimmedOr(const std::optional<QString>& text, const QString& fallback)
{
    const QString trimmed = text ? text->trimmed() : QString();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace

bool isPositiveIntegerDigits(const QString& text)
{
    // Eighteen digits at most keep the number inside a signed 64-bit integer, whose maximum has
    // nineteen. The first digit must be 1 to 9, so "0" and "007" are refused.
    if (text.isEmpty() || text.size() > 18 || text.at(0) < QLatin1Char('1') || text.at(0) > QLatin1Char('9'))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool isSafeCaptureToken(const QString& text)
{
    // The percent sign lets percent-encoded text through undecoded; "/", "&", "=" and "#" are not
    // in the set, so a token cannot add a path segment or a second query item.
    static const QString marks = QStringLiteral("%-.:_");
    return isToken(text, 128, [](QChar c) { return isAsciiLetterOrDigit(c) || marks.contains(c); });
}

bool isSafeRecordIdToken(const QString& text)
{
    // "new" names the page for a new record, not an existing one. This is what refuses
    // "/record/new/edit", whose remaining id is "new".
    if (text == QLatin1String("new"))
        return false;
    return isToken(text, 128,
                   [](QChar c) { return isAsciiLetterOrDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-'); });
}

// Returns the trimmed route if it has a known form, otherwise nothing. The general limits come
// first, then exact routes, then prefixes with a checked remainder. It is applied when a click
// arrives, when a stored route is loaded and when the application collects one, so a new page that
// reminders may open has to be added here.
std::optional<QString> sanitizeExternalLaunchRoute(const std::optional<QString>& route)
{
    if (!route)
        return std::nullopt;
    const QString r = route->trimmed();
    if (r.isEmpty() || r.toUtf8().size() > 256 || !r.startsWith(QLatin1Char('/')) || r.startsWith(QLatin1String("//")))
        return std::nullopt;
    for (const char32_t c : r.toUcs4()) {
        // Everything up to and including the space is refused, along with DEL. Outer whitespace is
        // already trimmed, so this catches characters inside the route.
        if (c < 0x21 || c == 0x7F)
            return std::nullopt;
    }
    if (exactAllowedRoutes().contains(r))
        return r;
    static const QString numericPrefixes[] = {QStringLiteral("/assets/"), QStringLiteral("/debts/"),
                                              QStringLiteral("/deposits?assetId="),
                                              QStringLiteral("/automation/auto-bill?draftId=")};
    for (const QString& prefix : numericPrefixes) {
        // The first matching prefix decides, with no later form tried: "/assets/12" passes,
        // "/assets/12/x" is refused because its remainder is not all digits.
        if (r.startsWith(prefix))
            return isPositiveIntegerDigits(r.mid(prefix.size())) ? std::optional<QString>(r) : std::nullopt;
    }
    static const QString capturePrefix = QStringLiteral("/automation/auto-bill?captureId=");
    if (r.startsWith(capturePrefix))
        return isSafeCaptureToken(r.mid(capturePrefix.size())) ? std::optional<QString>(r) : std::nullopt;
    static const QString recordPrefix = QStringLiteral("/record/");
    if (r.startsWith(recordPrefix)) {
        QString rest = r.mid(recordPrefix.size());
        // The suffix is removed only for the id check, and the full route is returned:
        // "/record/42/edit" tests "42". "/record//edit" leaves an empty id and is refused.
        if (rest.endsWith(QLatin1String("/edit")))
            rest.chop(5);
        return isSafeRecordIdToken(rest) ? std::optional<QString>(r) : std::nullopt;
    }
    return std::nullopt;
}

ReminderBridge::ReminderBridge(QSettings& settings, QDBusConnection bus, Clock clock, QObject* parent)
    : QObject(parent), m_settings(settings), m_bus(std::move(bus)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    // The scheduler's callback holds a guarded pointer, so a click reported after this object is
    // gone is ignored.
    QPointer<ReminderBridge> self(this);
    m_scheduler = std::make_unique<DesktopReminderScheduler>(
        m_bus,
        [self](const QString& route) {
            if (self)
                self->handleClickedRoute(route);
        },
        m_clock);
    // A route left pending by an earlier run is taken up again if it still passes the check;
    // otherwise its key is removed. Nothing is sent yet, since no channel exists until attach.
    const QVariant stored = m_settings.value(pendingRouteKey());
    if (stored.isValid()) {
        if (const std::optional<QString> route = sanitizeExternalLaunchRoute(stored.toString()))
            m_pendingLaunchRoute = route;
        else
            m_settings.remove(pendingRouteKey());
    }
}

ReminderBridge::~ReminderBridge()
{
    QMutexLocker lock(&m_stateLock);
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

QString ReminderBridge::reminderPrefix()
{
    return QLatin1String(embedding::kAppIdentifier) + QStringLiteral(".reminder.");
}

QString ReminderBridge::pendingRouteKey() { return reminderPrefix() + QStringLiteral("pendingLaunchRoute"); }

std::optional<QString> ReminderBridge::pendingLaunchRoute() const
{
    QMutexLocker lock(&m_stateLock);
    return m_pendingLaunchRoute;
}

// Lists entries that will not fire as well, so it can be longer than what the scheduler was given.
QStringList ReminderBridge::entryIdentifiers() const
{
    QStringList out;
    for (const auto& [identifier, entry] : m_entries)
        out << identifier;
    return out;
}

void ReminderBridge::attach(embedding::Messenger* messenger)
{
    MethodChannel channel(messenger, embedding::remindersChannelName(), embedding::ChannelSide::host);
    QPointer<ReminderBridge> self(this);
    channel.setMethodCallHandler([self](const MethodCall& call, MethodReply reply) {
        if (self)
            self->handleMethodCall(call, reply);
    });
    std::optional<MethodChannel> old;
    quint64 generation = 0;
    bool routePending = false;
    {
        QMutexLocker lock(&m_stateLock);
        old = m_channel;
        m_channel = channel;
        // Readiness belongs to the application behind the channel, so a new channel starts as not
        // ready until a call or a boolean answer arrives over it.
        m_isAppChannelReady = false;
        generation = ++m_flushGeneration;
        routePending = m_pendingLaunchRoute.has_value();
    }
    // The old channel's handler goes unless the new one has the same name on
    // the same messenger (it would remove the handler just set).
    if (old && old->messenger() != messenger)
        old->setMethodCallHandler({});
    // The first send is delayed because the application may not have set its own handler yet.
    if (routePending)
        scheduleDeferredFlush(generation, kFirstFlushDelayMs, kFlushAttempts);
}

bool ReminderBridge::notificationsEnabled() const
{
    // True only while some process owns the notification service's name on the bus. The connection
    // is tested first because the interface may be null without one.
    return m_bus.isConnected() && m_bus.interface()
        && m_bus.interface()->isServiceRegistered(kNotificationService).value();
}

void ReminderBridge::handleMethodCall(const MethodCall& call, const MethodReply& reply)
{
    {
        QMutexLocker lock(&m_stateLock);
        // An incoming call, even one with an unknown method, shows that the application side is
        // running; a later click can then be sent without the first delay.
        m_isAppChannelReady = true;
    }
    const QString& method = call.method;
    if (method == QLatin1String("syncReminders")) {
        handleSyncReminders(call.arguments);
        reply(MethodResult::success());
    } else if (method == QLatin1String("cancelReminder")) {
        // A missing or non-numeric id changes nothing and is still answered with success. The
        // scheduler is updated only if an entry was really removed.
        if (const std::optional<qint64> id = integerOf(call.arguments.value(QStringLiteral("id")))) {
            if (m_entries.erase(reminderPrefix() + QString::number(*id)) > 0)
                pushEntriesToScheduler();
        }
        reply(MethodResult::success());
    } else if (method == QLatin1String("cancelAll")) {
        m_entries.clear();
        pushEntriesToScheduler();
        reply(MethodResult::success());
    } else if (method == QLatin1String("areNotificationsEnabled") || method == QLatin1String("requestPermission")) {
        // Asking for permission shows no prompt here: both calls report whether a notification
        // service is running.
        reply(MethodResult::success(notificationsEnabled()));
    } else if (method == QLatin1String("openNotificationSettings") || method == QLatin1String("openExactAlarmSettings")
               || method == QLatin1String("openBatteryOptimizationSettings")
               || method == QLatin1String("openAutostartSettings")) {
        // The desktop has no standard page to open.
        reply(MethodResult::success());
    } else if (method == QLatin1String("getDeliveryDiagnostics")) {
        reply(MethodResult::success(EncodableMap{
            {"notificationsEnabled", notificationsEnabled()},
            {"exactAlarmGranted", true},
            {"ignoringBatteryOptimizations", true},
            {"canOpenOemAutostart", false},
            {"isSandboxedLinux", false},
            {"agentReminderDenied", false},
        }));
    } else if (method == QLatin1String("consumePendingLaunchRoute")) {
        std::optional<QString> route;
        {
            QMutexLocker lock(&m_stateLock);
            // The route is read and cleared under one lock, so a second call gets null. Raising
            // the generation also stops a delayed send or retry from delivering the collected
            // route again.
            route = sanitizeExternalLaunchRoute(m_pendingLaunchRoute);
            persistPendingRouteLocked(std::nullopt);
            ++m_flushGeneration;
        }
        reply(MethodResult::success(route ? EncodableValue(*route) : EncodableValue()));
    } else {
        reply(MethodResult::notImplemented());
    }
}

void ReminderBridge::handleSyncReminders(const EncodableValue& arguments)
{
    // Unusable arguments, or any element that is not a map, count as an
    // empty list.
    EncodableList entries;
    if (const EncodableValue* list = arguments.find(QStringLiteral("reminders")); list && list->isList()) {
        entries = list->toList();
        if (!std::all_of(entries.begin(), entries.end(), [](const EncodableValue& e) { return e.isMap(); }))
            entries.clear();
    }
    // A sync replaces the whole table, so a list found unusable above cancels all earlier
    // reminders.
    m_entries.clear();
    // The clock is read once, so every entry of the sync is judged against the same moment.
    const qint64 syncNow = m_clock();
    for (const EncodableValue& e : entries) {
        if (e.toMap().empty())
            continue;
        // An entry without a usable id is skipped alone; the others are still taken.
        const std::optional<qint64> id = integerOf(e.value(QStringLiteral("id")));
        if (!id)
            continue;
        reminder::ScheduledReminder r;
        r.id = *id;
        // Whatever is not recognised as "once" becomes daily, including an entry without a kind.
        const bool once =
            reminder::scheduledReminderKindFromWireKey(textOf(e.value(QStringLiteral("kind"))).value_or(QString()))
            == reminder::ScheduledReminderKind::once;
        r.kind = reminder::scheduledReminderKindWireKey(once ? reminder::ScheduledReminderKind::once
                                                             : reminder::ScheduledReminderKind::daily);
        // Clamped as 64-bit values before narrowing, so a huge number cannot wrap into range: hour
        // 27 becomes 23, -3 becomes 0 and a missing hour 20.
        r.hour = int(std::clamp<qint64>(integerOf(e.value(QStringLiteral("hour"))).value_or(20), 0, 23));
        r.minute = int(std::clamp<qint64>(integerOf(e.value(QStringLiteral("minute"))).value_or(0), 0, 59));
        r.title = trimmedOr(textOf(e.value(QStringLiteral("title"))), kDefaultTitle);
        r.body = textOf(e.value(QStringLiteral("body"))).value_or(QString());
        // The route is stored without the allow-list check, which happens when a click brings it
        // back. The body above is kept untrimmed and may be empty.
        r.route = trimmedOr(textOf(e.value(QStringLiteral("route"))), kDefaultRoute);
        bool fires = true;
        if (once) {
            const std::optional<qint64> year = integerOf(e.value(QStringLiteral("year")));
            // Each part is read only if the one before it exists, so a `day` with a value means
            // that all three are there.
            const std::optional<qint64> month = year ? integerOf(e.value(QStringLiteral("month"))) : std::nullopt;
            const std::optional<qint64> day = month ? integerOf(e.value(QStringLiteral("day"))) : std::nullopt;
            if (!day)
                continue;
            r.year = int(*year);
            r.month = int(*month);
            r.day = int(*day);
            // The reminder fires at its local date and time; "fireAtEpochMs",
            // when given, only decides whether that is past.
            std::optional<double> instantMs;
            if (const EncodableValue& at = e.value(QStringLiteral("fireAtEpochMs")); at.isNumber())
                instantMs = at.isInt() ? double(at.toInt()) : at.toDouble();
            else if (QDate::isValid(*r.year, *r.month, *r.day))
                instantMs = double(r.effectiveFireAtEpochMs(syncNow));
            // An impossible date such as 31 February keeps its entry, unless the given instant is
            // past, but the entry is not passed to the scheduler.
            fires = QDate::isValid(*r.year, *r.month, *r.day);
            // An instant equal to the sync time already counts as past: with a sync at 5000, 5000
            // is dropped and 5001 kept. A non-finite instant is ignored, and the entry stays.
            if (instantMs && std::isfinite(*instantMs) && *instantMs <= double(syncNow))
                continue;
        }
        // The identifier is the key, so when an id occurs twice in one list the later entry wins.
        m_entries[reminderPrefix() + QString::number(r.id)] = Entry{std::move(r), fires};
    }
    pushEntriesToScheduler();
}

void ReminderBridge::pushEntriesToScheduler()
{
    std::vector<reminder::ScheduledReminder> list;
    for (const auto& [identifier, entry] : m_entries) {
        if (entry.fires)
            list.push_back(entry.reminder);
    }
    // Waits for the scheduler to finish, so the caller's reply goes out after the update. Other
    // events can run during the wait; the list is a finished copy by then, and the table is no
    // longer being iterated.
    QCoro::waitFor(m_scheduler->syncReminders(std::move(list)));
}

void ReminderBridge::handleClickedRoute(const QString& route)
{
    // A refused route is dropped entirely: nothing is stored and the window is not raised.
    if (const std::optional<QString> sanitized = sanitizeExternalLaunchRoute(route))
        recordAndDispatchLaunchRoute(*sanitized);
}

// The caller must hold m_stateLock. Memory and settings change together, and the immediate sync
// writes the change out, so a route survives if the process ends before delivery. No route, or an
// empty one, removes the key.
void ReminderBridge::persistPendingRouteLocked(const std::optional<QString>& route)
{
    m_pendingLaunchRoute = route;
    if (route && !route->isEmpty())
        m_settings.setValue(pendingRouteKey(), *route);
    else
        m_settings.remove(pendingRouteKey());
    m_settings.sync();
}

void ReminderBridge::recordAndDispatchLaunchRoute(const QString& route)
{
    quint64 generation = 0;
    bool hasChannel = false;
    bool ready = false;
    {
        QMutexLocker lock(&m_stateLock);
        // Stored before any attempt to send, so the route is kept even if there is no channel;
        // attach then finds it pending and schedules the first send.
        persistPendingRouteLocked(route);
        generation = ++m_flushGeneration;
        hasChannel = m_channel.has_value();
        ready = hasChannel && m_isAppChannelReady;
    }
    QPointer<ReminderBridge> self(this);
    // Queued so that raising and sending happen in this object's thread, after the lock is
    // released. If a newer click or an attach comes first, the captured generation is outdated and
    // the flush returns early; the window is still raised.
    QMetaObject::invokeMethod(
        this,
        [self, generation, hasChannel, ready] {
            if (!self)
                return;
            if (self->m_raise)
                self->m_raise();
            if (ready)
                self->flushPendingLaunchRouteIfReady(generation, kFlushAttempts);
            else if (hasChannel)
                self->scheduleDeferredFlush(generation, kFirstFlushDelayMs, kFlushAttempts);
        },
        Qt::QueuedConnection);
}

void ReminderBridge::scheduleDeferredFlush(quint64 generation, int delayMs, int remainingAttempts)
{
    if (remainingAttempts < 1)
        return;
    QPointer<ReminderBridge> self(this);
    QTimer::singleShot(delayMs, this, [self, generation, remainingAttempts] {
        if (self)
            self->flushPendingLaunchRouteIfReady(generation, remainingAttempts);
    });
}

void ReminderBridge::flushPendingLaunchRouteIfReady(quint64 generation, int remainingAttempts)
{
    QString route;
    std::optional<MethodChannel> channel;
    {
        QMutexLocker lock(&m_stateLock);
        // An outdated generation means that a newer click, an attach or a collected route has
        // taken over, so this attempt ends without sending or retrying.
        if (generation != m_flushGeneration || !m_pendingLaunchRoute || m_pendingLaunchRoute->isEmpty() || !m_channel)
            return;
        route = *m_pendingLaunchRoute;
        channel = m_channel;
    }
    ++m_sends;
    QPointer<ReminderBridge> self(this);
    // Works on copies with the lock released, because the reply handler takes the same lock.
    channel->invokeMethod(QStringLiteral("onLaunchRoute"), EncodableValue(route),
                          [self, route, generation, remainingAttempts](const MethodResult& result) {
                              if (!self)
                                  return;
                              // A boolean answer proves that a handler exists. True means the
                              // route was taken; false leaves it pending for the application to
                              // collect, with no retry.
                              if (result.isSuccess() && result.value().isBool()) {
                                  QMutexLocker lock(&self->m_stateLock);
                                  self->m_isAppChannelReady = true;
                                  // If another click replaced the route while this one was on its
                                  // way, the newer one differs and must stay pending.
                                  if (result.value().toBool() && self->m_pendingLaunchRoute == route) {
                                      self->persistPendingRouteLocked(std::nullopt);
                                      ++self->m_flushGeneration;
                                  }
                              } else if (result.isNotImplemented() && remainingAttempts >= 2) {
                                  // Not implemented means no handler has answered yet, so the send
                                  // is repeated with one attempt fewer: starting from 3, it goes
                                  // out with 3, 2 and 1 left, then stops. An error result is not
                                  // retried. In both cases the route stays pending.
                                  self->scheduleDeferredFlush(generation, kRetryDelayMs, remainingAttempts - 1);
                              }
                          });
}

} // namespace zm::host
