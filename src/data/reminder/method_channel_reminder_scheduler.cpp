/*
 * Carries scheduler calls out to the host and launch routes back in. An outgoing call goes through
 * invoke and is sorted by its result: not implemented goes to m_standBy, while errors and values
 * become the method's own answer, with askBool and openPage holding the shared patterns. An
 * incoming route passes from the channel handler through handleNativeCallback to m_launchRoutes,
 * and the reply says whether it was delivered. The constructor installs the handler, and dispose
 * or else the destructor removes it; m_alive lets a suspended callback notice that the object is
 * gone.
 */
#include "data/reminder/method_channel_reminder_scheduler.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "domain/settings/launch_routes.h"
#include "embedding/channel_call.h"

#include <QVariantMap>

namespace zm::reminder {

namespace {

using embedding::EncodableValue;
using embedding::MethodResult;

EncodableValue encodableOf(const QVariant& v)
{
    // Both integer widths are sent as 64-bit values. A type not listed goes out as text, so an
    // unset QVariant becomes an empty string, not a null.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return EncodableValue(v.toLongLong());
    case QMetaType::Bool: return EncodableValue(v.toBool());
    case QMetaType::Double: return EncodableValue(v.toDouble());
    default: return EncodableValue(v.toString());
    }
}

EncodableValue reminderMap(const ScheduledReminder& r)
{
    embedding::EncodableMap map;
    for (const auto& [key, value] : r.toMap())
        map.emplace_back(EncodableValue(key), encodableOf(value));
    return EncodableValue(std::move(map));
}

// The host's diagnostics map as the reader takes it.
QVariantMap variantMapOf(const EncodableValue& map)
{
    QVariantMap out;
    for (const auto& [key, value] : map.toMap()) {
        // Entries with a non-text key are skipped, and values other than booleans, integers and
        // text are dropped below. fromMap then treats them as missing: a null exactAlarmGranted
        // reads as true.
        if (!key.isText())
            continue;
        if (value.isBool())
            out.insert(key.toText(), value.toBool());
        else if (value.isInt())
            out.insert(key.toText(), value.toInt());
        else if (value.isText())
            out.insert(key.toText(), value.toText());
    }
    return out;
}

} // namespace

MethodChannelReminderScheduler::MethodChannelReminderScheduler(embedding::MethodChannel channel)
    : m_channel(std::move(channel))
{
    // The handler holds a weak reference, since a strong one would keep the flag alive and
    // expired() would never report the scheduler's destruction.
    std::weak_ptr<bool> alive = m_alive;
    m_channel.setMethodCallHandler([this, alive](const embedding::MethodCall& call, embedding::MethodReply reply) {
        if (alive.expired()) {
            reply(MethodResult::success());
            return;
        }
        // The route callback never fails: every problem answers false.
        [](MethodChannelReminderScheduler* self, embedding::MethodCall call,
           embedding::MethodReply reply) -> QCoro::Task<> {
            // Set before the await so that there is a reply to send when a Failure is caught. The
            // lambda takes its inputs as parameters because those live in the coroutine frame,
            // whereas captures would go with the temporary lambda.
            MethodResult result = MethodResult::success(EncodableValue(false));
            try {
                result = co_await self->handleNativeCallback(std::move(call));
            } catch (const Failure&) {
                // A delivery gate that cannot answer refuses the route (false).
                countDropped(DropReason::outsideRefusal);
            }
            reply(std::move(result));
        }(this, call, std::move(reply));
    });
    m_handlerInstalled = true;
}

MethodChannelReminderScheduler::~MethodChannelReminderScheduler()
{
    *m_alive = false;
    if (m_handlerInstalled)
        m_channel.setMethodCallHandler({});
}

QCoro::Task<MethodResult> MethodChannelReminderScheduler::handleNativeCallback(embedding::MethodCall call)
{
    if (call.method != QLatin1String("onLaunchRoute"))
        co_return MethodResult::success();
    const MethodResult refused = MethodResult::success(EncodableValue(false));
    if (!call.arguments.isText())
        co_return refused;
    const std::optional<QString> route = settings::sanitizeExternalLaunchRoute(call.arguments.toText());
    // Checked before the gate so that it is not asked about a route that nobody could receive.
    if (!route || m_launchRoutes.isClosed() || !m_launchRoutes.hasListener())
        co_return refused;
    if (m_gate) {
        // The gate is copied because setLiveDeliveryGate or dispose may replace m_gate during the
        // wait; alive is a local because the members may be gone by then.
        const ReminderLiveDeliveryGate gate = m_gate;
        const std::weak_ptr<bool> alive = m_alive;
        const bool open = co_await gate();
        // This must come before the stream checks below, which read members of a scheduler that
        // may have been destroyed during the wait.
        if (alive.expired() || !open)
            co_return refused;
    }
    if (m_launchRoutes.isClosed() || !m_launchRoutes.hasListener())
        co_return refused;
    m_launchRoutes.add(*route);
    co_return MethodResult::success(EncodableValue(true));
}

QCoro::Task<MethodResult> MethodChannelReminderScheduler::invoke(QString method, EncodableValue arguments)
{
    co_return co_await embedding::ChannelCall(m_channel, std::move(method), std::move(arguments));
}

QCoro::Task<> MethodChannelReminderScheduler::syncReminders(std::vector<ScheduledReminder> reminders)
{
    embedding::EncodableList list;
    // Encoded by reference because the stand-by may still need the list below. An empty list is
    // sent too, since a sync replaces what was pending.
    for (const ScheduledReminder& r : reminders)
        list.push_back(reminderMap(r));
    embedding::EncodableMap args;
    args.emplace_back(EncodableValue("reminders"), EncodableValue(std::move(list)));
    const MethodResult result = co_await invoke(QStringLiteral("syncReminders"), EncodableValue(std::move(args)));
    if (result.isNotImplemented()) {
        co_await m_standBy.syncReminders(std::move(reminders));
        co_return;
    }
    if (result.isError())
        throw Failure(FailureCode::storageUnavailable,
                      result.errorMessage().isEmpty() ? kSyncRemindersFailed : result.errorMessage());
}

QCoro::Task<bool> MethodChannelReminderScheduler::askBool(QString method, std::function<QCoro::Task<bool>()> fallback)
{
    const MethodResult result = co_await invoke(std::move(method));
    if (result.isNotImplemented())
        co_return co_await fallback();
    // The value is read only once success is known, and a non-boolean answer counts as false, even
    // an integer 1.
    co_return result.isSuccess() && result.value().isBool() && result.value().toBool();
}

QCoro::Task<bool> MethodChannelReminderScheduler::requestPermission()
{
    co_return co_await askBool(QStringLiteral("requestPermission"), [this] { return m_standBy.requestPermission(); });
}

QCoro::Task<bool> MethodChannelReminderScheduler::areNotificationsEnabled()
{
    co_return co_await askBool(QStringLiteral("areNotificationsEnabled"),
                               [this] { return m_standBy.areNotificationsEnabled(); });
}

QCoro::Task<> MethodChannelReminderScheduler::openPage(QString method, QString failedText,
                                                       std::function<QCoro::Task<>()> fallback)
{
    const MethodResult result = co_await invoke(std::move(method));
    if (result.isNotImplemented()) {
        co_await fallback();
        co_return;
    }
    // A success counts as opened whatever value it carries.
    if (result.isError())
        throw Failure(FailureCode::unsupportedCapability,
                      result.errorMessage().isEmpty() ? failedText : result.errorMessage());
}

QCoro::Task<> MethodChannelReminderScheduler::openNotificationSettings()
{
    co_await openPage(QStringLiteral("openNotificationSettings"), kOpenNotificationSettingsFailed,
                      [this] { return m_standBy.openNotificationSettings(); });
}

QCoro::Task<> MethodChannelReminderScheduler::openAutostartSettings()
{
    co_await openPage(QStringLiteral("openAutostartSettings"), kOpenAutostartSettingsFailed,
                      [this] { return m_standBy.openAutostartSettings(); });
}

QCoro::Task<> MethodChannelReminderScheduler::openBatteryOptimizationSettings()
{
    co_await openPage(QStringLiteral("openBatteryOptimizationSettings"), kOpenBatterySettingsFailed,
                      [this] { return m_standBy.openBatteryOptimizationSettings(); });
}

QCoro::Task<> MethodChannelReminderScheduler::openExactAlarmSettings()
{
    co_await openPage(QStringLiteral("openExactAlarmSettings"), kOpenExactAlarmSettingsFailed,
                      [this] { return m_standBy.openExactAlarmSettings(); });
}

QCoro::Task<ReminderDeliveryDiagnostics> MethodChannelReminderScheduler::getDeliveryDiagnostics()
{
    const MethodResult result = co_await invoke(QStringLiteral("getDeliveryDiagnostics"));
    if (result.isNotImplemented())
        co_return co_await m_standBy.getDeliveryDiagnostics();
    if (result.isSuccess() && result.value().isMap())
        co_return ReminderDeliveryDiagnostics::fromMap(variantMapOf(result.value()));
    // Reached on an error or an answer that is not a map. The flags keep their defaults except
    // notificationsEnabled, which takes a second host call: if that answers false,
    // exactAlarmGranted still reads true.
    ReminderDeliveryDiagnostics d;
    d.notificationsEnabled = co_await areNotificationsEnabled();
    co_return d;
}

QCoro::Task<std::optional<QString>> MethodChannelReminderScheduler::consumePendingLaunchRoute()
{
    const MethodResult result = co_await invoke(QStringLiteral("consumePendingLaunchRoute"));
    std::optional<QString> route;
    if (result.isNotImplemented())
        route = co_await m_standBy.consumePendingLaunchRoute();
    else if (result.isSuccess() && result.value().isText())
        route = result.value().toText();
    // Sanitised after the branches join, so the host's route and the stand-by's get the same check
    // as a live one.
    co_return settings::sanitizeExternalLaunchRoute(route);
}

QCoro::Task<> MethodChannelReminderScheduler::dispose()
{
    if (m_handlerInstalled) {
        // Removed first so that no new host call enters during the awaits below. A callback still
        // waiting at its gate when the stream closes refuses its route.
        m_channel.setMethodCallHandler({});
        // Keeps the destructor and a repeated dispose from clearing the channel's handler again.
        m_handlerInstalled = false;
    }
    co_await m_standBy.dispose();
    // Qualified to reach the base version, which drops this object's gate and closes its stream;
    // the stand-by has its own pair.
    co_await ReminderScheduler::dispose();
}

std::shared_ptr<ReminderScheduler> createReminderScheduler(embedding::Messenger* messenger)
{
    return std::make_shared<MethodChannelReminderScheduler>(
        embedding::MethodChannel(messenger, embedding::remindersChannelName()));
}

} // namespace zm::reminder
