#include "data/auto_bill/auto_bill_bridge.h"

#include "core/carried_error.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "embedding/channel_call.h"

#include <QElapsedTimer>

#include <coroutine>

namespace zm::auto_bill {

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::MethodCall;
using embedding::MethodResult;

namespace {

const QString kUnsupportedLabel = QStringLiteral("当前平台不支持");

[[noreturn]] void typeError(const char* key, const char* expected)
{
    throw BridgeDecodeError(std::string("host map key \"") + key + "\" does not hold " + expected);
}

// A text key: trimmed, empty when absent; another type fails.
QString textKey(const EncodableValue& map, const char* key)
{
    const EncodableValue& v = map.value(QString::fromLatin1(key));
    if (v.isNull())
        return {};
    if (!v.isText())
        typeError(key, "a text");
    return v.toText().trimmed();
}

std::optional<QString> optionalTextKey(const EncodableValue& map, const char* key)
{
    QString text = textKey(map, key);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A number key truncated to an integer; 0 when absent; another type fails.
qint64 numberKey(const EncodableValue& map, const char* key)
{
    const EncodableValue& v = map.value(QString::fromLatin1(key));
    if (v.isNull())
        return 0;
    if (!v.isNumber())
        typeError(key, "a number");
    return v.toTruncatedInt();
}

// Any value as text, as the lenient readers turn it: texts as they are,
// numbers in decimal, booleans as "true"/"false"; empty for the rest.
QString looseText(const EncodableValue& v)
{
    switch (v.type()) {
    case EncodableValue::Type::text: return v.toText();
    case EncodableValue::Type::int32:
    case EncodableValue::Type::int64: return QString::number(v.toInt());
    case EncodableValue::Type::float64: return QString::number(v.toDouble(), 'g', 17);
    case EncodableValue::Type::boolean: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

// A positive id: a number truncated, any other value read as decimal text.
std::optional<qint64> positiveIdKey(const EncodableValue& map, const char* key)
{
    const EncodableValue& v = map.value(QString::fromLatin1(key));
    qint64 id = 0;
    if (v.isNumber()) {
        id = v.toTruncatedInt();
    } else {
        bool ok = false;
        id = looseText(v).trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (id < 1)
        return std::nullopt;
    return id;
}

EncodableValue optionalValue(const std::optional<QString>& text)
{
    return text ? EncodableValue(*text) : EncodableValue();
}
EncodableValue optionalValue(const std::optional<qint64>& id) { return id ? EncodableValue(*id) : EncodableValue(); }

EncodableValue textList(const QStringList& texts)
{
    EncodableList list;
    for (const QString& t : texts)
        list.emplace_back(t);
    return EncodableValue(std::move(list));
}

// A JSON value in the codec's terms (objects keep their key order).
EncodableValue fromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean: return EncodableValue(json.get<bool>());
    case Json::value_t::number_integer: return EncodableValue(json.get<qint64>());
    case Json::value_t::number_unsigned: return EncodableValue(qint64(json.get<quint64>()));
    case Json::value_t::number_float: return EncodableValue(json.get<double>());
    case Json::value_t::string: return EncodableValue(jsontext::stringOf(json));
    case Json::value_t::array: {
        EncodableList list;
        for (const Json& item : json)
            list.push_back(fromJson(item));
        return EncodableValue(std::move(list));
    }
    case Json::value_t::object: {
        EncodableMap map;
        for (auto it = json.begin(); it != json.end(); ++it)
            map.emplace_back(EncodableValue(jsontext::fromStd(it.key())), fromJson(it.value()));
        return EncodableValue(std::move(map));
    }
    default: return {};
    }
}

qint64 monotonicNowMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QCoro::Task<> resumeAfter(std::weak_ptr<CapturedEventHub::Subscription> subscription, QCoro::Task<> signal)
{
    try {
        co_await std::move(signal);
    } catch (const Failure&) {
        // The subscription resumes however the signal ended: a paused
        // listener never stays paused.
        countDropped(DropReason::outsideRefusal);
    }
    if (auto s = subscription.lock())
        s->resume();
}

} // namespace

// ---- Records ----

CapturedPaymentEvent CapturedPaymentEvent::fromMap(const EncodableValue& map)
{
    CapturedPaymentEvent e;
    e.packageName = textKey(map, "packageName");
    e.rawText = textKey(map, "rawText");
    e.capturedAtMs = numberKey(map, "capturedAtMs");
    e.channel = optionalTextKey(map, "channel");
    e.captureId = optionalTextKey(map, "captureId");
    return e;
}

EncodableValue CapturedPaymentEvent::toMap() const
{
    return EncodableValue(EncodableMap{
        {EncodableValue("packageName"), EncodableValue(packageName)},
        {EncodableValue("rawText"), EncodableValue(rawText)},
        {EncodableValue("capturedAtMs"), EncodableValue(capturedAtMs)},
        {EncodableValue("channel"), optionalValue(channel)},
        {EncodableValue("captureId"), optionalValue(captureId)},
    });
}

std::optional<AutoBillSharedPayloadKind> sharedPayloadKindFromWireKey(const EncodableValue& value)
{
    const QString key = looseText(value).trimmed().toLower();
    if (key == QLatin1String("text"))
        return AutoBillSharedPayloadKind::text;
    if (key == QLatin1String("image"))
        return AutoBillSharedPayloadKind::image;
    if (key == QLatin1String("shortcut"))
        return AutoBillSharedPayloadKind::shortcut;
    return std::nullopt;
}

bool AutoBillSharedPayload::isValid() const
{
    switch (kind) {
    case AutoBillSharedPayloadKind::text: return text.has_value();
    case AutoBillSharedPayloadKind::image: return !imagePaths.isEmpty();
    case AutoBillSharedPayloadKind::shortcut: return shortcutAction.has_value();
    }
    return false;
}

std::optional<AutoBillSharedPayload> AutoBillSharedPayload::fromMap(const EncodableValue& map)
{
    const std::optional<AutoBillSharedPayloadKind> kind =
        sharedPayloadKindFromWireKey(map.value(QStringLiteral("kind")));
    if (!kind)
        return std::nullopt;
    AutoBillSharedPayload p;
    p.kind = *kind;
    p.text = optionalTextKey(map, "text");
    for (const EncodableValue& path : map.value(QStringLiteral("imagePaths")).toList()) {
        if (path.isText() && !path.toText().trimmed().isEmpty())
            p.imagePaths.append(path.toText().trimmed());
    }
    static const QStringList actions{QStringLiteral("home"), QStringLiteral("new_record"), QStringLiteral("smart_bill"),
                                     QStringLiteral("ocr_bill"), QStringLiteral("drafts")};
    if (std::optional<QString> action = optionalTextKey(map, "shortcutAction"); action && actions.contains(*action))
        p.shortcutAction = action;
    p.source = optionalTextKey(map, "source");
    p.receivedAtMs = numberKey(map, "receivedAtMs");
    if (!p.isValid())
        return std::nullopt;
    return p;
}

bool AutoBillPromptActionEvent::targetsDraft() const
{
    return action == QLatin1String("confirm_draft") || action == QLatin1String("ignore_draft")
        || action == QLatin1String("edit_draft");
}

bool AutoBillPromptActionEvent::mutatesDatabase() const
{
    return action == QLatin1String("confirm_draft") || action == QLatin1String("ignore_draft")
        || action == QLatin1String("undo_record");
}

bool AutoBillPromptActionEvent::isValid() const { return targetsDraft() ? draftId.has_value() : recordId.has_value(); }

std::optional<AutoBillPromptActionEvent> AutoBillPromptActionEvent::fromMap(const EncodableValue& map)
{
    static const QStringList actions{QStringLiteral("confirm_draft"), QStringLiteral("ignore_draft"),
                                     QStringLiteral("edit_draft"), QStringLiteral("undo_record"),
                                     QStringLiteral("edit_record")};
    AutoBillPromptActionEvent e;
    e.action = textKey(map, "action");
    if (!actions.contains(e.action))
        return std::nullopt;
    e.draftId = positiveIdKey(map, "draftId");
    e.recordId = optionalTextKey(map, "recordId");
    e.categoryId = positiveIdKey(map, "categoryId");
    e.assetId = positiveIdKey(map, "assetId");
    e.toAssetId = positiveIdKey(map, "toAssetId");
    e.remark = optionalTextKey(map, "remark");
    e.actionAtMs = numberKey(map, "actionAtMs");
    if (!e.isValid())
        return std::nullopt;
    return e;
}

EncodableValue AutoBillPromptRequest::toMap() const
{
    return EncodableValue(EncodableMap{
        {EncodableValue("promptKind"), EncodableValue(promptKind)},
        {EncodableValue("promptMode"), EncodableValue(wireKey(promptMode))},
        {EncodableValue("draftId"), optionalValue(draftId)},
        {EncodableValue("recordId"), optionalValue(recordId)},
        {EncodableValue("recordType"), EncodableValue(recordType)},
        {EncodableValue("amountFormatted"), EncodableValue(amountFormatted)},
        {EncodableValue("currencySymbol"), EncodableValue(currencySymbol)},
        {EncodableValue("merchant"), optionalValue(merchant)},
        {EncodableValue("categoryId"), optionalValue(categoryId)},
        {EncodableValue("categoryName"), optionalValue(categoryName)},
        {EncodableValue("assetId"), optionalValue(assetId)},
        {EncodableValue("assetName"), optionalValue(assetName)},
        {EncodableValue("toAssetId"), optionalValue(toAssetId)},
        {EncodableValue("toAssetName"), optionalValue(toAssetName)},
    });
}

EncodableValue AutoBillNativeConfig::toMap() const
{
    EncodableList rules;
    for (const Json& rule : customRegexRules)
        rules.push_back(fromJson(rule));
    EncodableList cats;
    for (const Category& c : categories)
        cats.emplace_back(EncodableMap{{EncodableValue("id"), EncodableValue(c.id)},
                                       {EncodableValue("name"), EncodableValue(c.name)},
                                       {EncodableValue("type"), EncodableValue(c.type)},
                                       {EncodableValue("parentId"), EncodableValue(c.parentId)}});
    EncodableList accounts;
    for (const Asset& a : assets)
        accounts.emplace_back(EncodableMap{{EncodableValue("id"), EncodableValue(a.id)},
                                           {EncodableValue("name"), EncodableValue(a.name)}});
    return EncodableValue(EncodableMap{
        {EncodableValue("enableNotificationCapture"), EncodableValue(enableNotificationCapture)},
        {EncodableValue("enableAccessibilityCapture"), EncodableValue(enableAccessibilityCapture)},
        {EncodableValue("promptMode"), EncodableValue(wireKey(promptMode))},
        {EncodableValue("captureStrictness"), EncodableValue(wireKey(captureStrictness))},
        {EncodableValue("excludedKeywords"), textList(excludedKeywords)},
        {EncodableValue("monitoredPackages"), textList(monitoredPackages)},
        {EncodableValue("customRegexRules"), EncodableValue(std::move(rules))},
        {EncodableValue("categories"), EncodableValue(std::move(cats))},
        {EncodableValue("assets"), EncodableValue(std::move(accounts))},
    });
}

AutoBillPermissionStatus AutoBillPermissionStatus::unsupported() { return {false, false, kUnsupportedLabel}; }

AutoBillPermissionStatus AutoBillPermissionStatus::fromMap(const EncodableValue& map, const QString& disabledLabel,
                                                           const QString& enabledLabel)
{
    const EncodableValue& supported = map.value(QStringLiteral("supported"));
    if (!supported.isBool() || !supported.toBool())
        return unsupported();
    AutoBillPermissionStatus s;
    s.supported = true;
    const EncodableValue& enabled = map.value(QStringLiteral("enabled"));
    s.enabled = enabled.isBool() && enabled.toBool();
    const QString label = map.value(QStringLiteral("statusLabel")).toText().trimmed();
    s.statusLabel = !label.isEmpty() ? label : (s.enabled ? enabledLabel : disabledLabel);
    return s;
}

OfflineOcrResult OfflineOcrResult::fromMap(const EncodableValue& map)
{
    const EncodableValue& supported = map.value(QStringLiteral("supported"));
    if (!map.isMap() || !supported.isBool() || !supported.toBool())
        return unsupported();
    return {true, map.value(QStringLiteral("text")).toText().trimmed()};
}

// ---- The captured-event hub ----

void CapturedEventHub::Subscription::cancel()
{
    if (m_canceled)
        return;
    m_canceled = true;
    if (auto hub = m_hub.lock())
        std::erase(*hub, shared_from_this());
}

void CapturedEventHub::Subscription::pause()
{
    if (!m_canceled)
        ++m_pauseCount;
}

void CapturedEventHub::Subscription::pause(QCoro::Task<> resumeSignal)
{
    if (m_canceled)
        return;
    ++m_pauseCount;
    resumeAfter(weak_from_this(), std::move(resumeSignal));
}

void CapturedEventHub::Subscription::resume()
{
    if (!m_canceled && m_pauseCount > 0)
        --m_pauseCount;
}

void CapturedEventHub::Subscription::notifyDone()
{
    if (m_canceled)
        return;
    m_canceled = true;
    if (m_onDone)
        m_onDone();
}

std::shared_ptr<CapturedEventHub::Subscription> CapturedEventHub::listen(OnData onData, OnError onError, OnDone onDone)
{
    auto s = std::make_shared<Subscription>();
    s->m_hub = m_subscriptions;
    s->m_onData = std::move(onData);
    s->m_onError = std::move(onError);
    s->m_onDone = std::move(onDone);
    if (m_closed)
        QTimer::singleShot(0, [s] { s->notifyDone(); });
    else
        m_subscriptions->push_back(s);
    return s;
}

QCoro::Task<bool> CapturedEventHub::dispatchAndAwait(CapturedPaymentEvent event)
{
    if (m_closed)
        co_return false;
    std::vector<std::shared_ptr<Subscription>> snapshot;
    for (const auto& s : *m_subscriptions) {
        if (!s->isCanceled() && !s->isPaused())
            snapshot.push_back(s);
    }
    if (snapshot.empty())
        co_return false;
    bool result = true;
    for (const auto& s : snapshot) {
        // The hub may be closed, or a subscription cancelled or paused, while
        // an earlier listener runs.
        if (m_closed || s->isCanceled() || s->isPaused())
            continue;
        if (!s->m_onData)
            continue;
        std::optional<std::optional<bool>> answer;
        // What a listener threw goes to its own error callback and counts as
        // not taken.
        if (const std::exception_ptr error = co_await db::awaitedErrorOf(s->m_onData(event), answer)) {
            result = false;
            if (!s->isCanceled() && s->m_onError)
                s->m_onError(error);
        } else if (*answer == false) {
            result = false;
        }
    }
    co_return result;
}

void CapturedEventHub::close()
{
    if (m_closed)
        return;
    m_closed = true;
    const auto subscriptions = std::move(*m_subscriptions);
    m_subscriptions->clear();
    for (const auto& s : subscriptions)
        s->notifyDone();
}

// ---- The in-memory bridge ----

InMemoryAutoBillBridge::InMemoryAutoBillBridge(settings::Capability capability, AccessibilityBridgeStatus status,
                                               AutoBillPermissionStatus notificationListenerStatus,
                                               AutoBillPermissionStatus overlayStatus)
    : m_capability(std::move(capability)), m_status(std::move(status)),
      m_notificationListenerStatus(std::move(notificationListenerStatus)), m_overlayStatus(std::move(overlayStatus))
{}

QCoro::Task<QList<CapturedPaymentEvent>> InMemoryAutoBillBridge::consumeCapturedEvents()
{
    auto items = capturedEventQueue;
    capturedEventQueue.clear();
    co_return items;
}

QCoro::Task<QList<AutoBillSharedPayload>> InMemoryAutoBillBridge::consumePendingSharedPayloads()
{
    auto items = sharedPayloadQueue;
    sharedPayloadQueue.clear();
    co_return items;
}

QCoro::Task<QList<AutoBillPromptActionEvent>> InMemoryAutoBillBridge::consumePendingPromptActions()
{
    auto items = promptActionQueue;
    promptActionQueue.clear();
    co_return items;
}

QCoro::Task<std::optional<QString>> InMemoryAutoBillBridge::peekPendingDeepLink()
{
    co_return std::optional<QString>(pendingDeepLink);
}

// A coroutine's `co_return member;` would move the member out: every
// answer below returns a copy.
QCoro::Task<std::optional<QString>> InMemoryAutoBillBridge::consumePendingDeepLink()
{
    std::optional<QString> link = pendingDeepLink;
    pendingDeepLink.reset();
    co_return link;
}

QCoro::Task<bool> InMemoryAutoBillBridge::showAutoBillPrompt(AutoBillPromptRequest request)
{
    const bool silent = request.promptMode == AutoBillPromptMode::silent;
    shownPrompts.append(std::move(request));
    co_return !silent && (m_notificationListenerStatus.supported || m_status.supported);
}

QCoro::Task<bool> InMemoryAutoBillBridge::syncAndroidAutoBillConfig(AutoBillNativeConfig)
{
    co_return m_notificationListenerStatus.supported || m_status.supported;
}

QCoro::Task<bool> InMemoryAutoBillBridge::openOverlaySettings() { co_return m_overlayStatus.supported; }
QCoro::Task<bool> InMemoryAutoBillBridge::openNotificationListenerSettings()
{
    co_return m_notificationListenerStatus.supported;
}
QCoro::Task<bool> InMemoryAutoBillBridge::openAccessibilitySettings() { co_return m_status.supported; }
QCoro::Task<AutoBillPermissionStatus> InMemoryAutoBillBridge::getOverlayPermissionStatus()
{
    co_return AutoBillPermissionStatus(m_overlayStatus);
}
QCoro::Task<AutoBillPermissionStatus> InMemoryAutoBillBridge::getNotificationListenerStatus()
{
    co_return AutoBillPermissionStatus(m_notificationListenerStatus);
}
QCoro::Task<AccessibilityBridgeStatus> InMemoryAutoBillBridge::getAccessibilityStatus()
{
    co_return AccessibilityBridgeStatus(m_status);
}

QCoro::Task<OfflineOcrResult> InMemoryAutoBillBridge::recognizeImageOffline(QByteArray bytes, QString)
{
    if (bytes.isEmpty())
        throwValidation(QStringLiteral("所选图片内容为空"));
    co_return OfflineOcrResult::unsupported();
}

QCoro::Task<> InMemoryAutoBillBridge::dispose()
{
    m_deepLinks.close();
    m_capturedEvents.close();
    m_sharedPayloads.close();
    m_promptActions.close();
    co_return;
}

// ---- The channel bridge ----

MethodChannelAutoBillBridge::MethodChannelAutoBillBridge(embedding::MethodChannel channel, Clock clock)
    : m_channel(std::move(channel)), m_clock(clock ? std::move(clock) : Clock(monotonicNowMs))
{
    m_channel.setMethodCallHandler([this](const MethodCall& call, embedding::MethodReply reply) {
        [](MethodChannelAutoBillBridge* self, MethodCall c, embedding::MethodReply r) -> QCoro::Task<> {
            r(co_await self->handleNativeCall(std::move(c)));
        }(this, call, std::move(reply));
    });
    m_handlerInstalled = true;
}

MethodChannelAutoBillBridge::~MethodChannelAutoBillBridge()
{
    if (m_handlerInstalled)
        m_channel.setMethodCallHandler({});
}

settings::Capability MethodChannelAutoBillBridge::capability() const
{
    return settings::Capability::available(QStringLiteral("桌面外部链接（zorvelmoor://）桥接已接入"));
}

QCoro::Task<MethodResult> MethodChannelAutoBillBridge::invoke(QString method, EncodableValue arguments)
{
    co_return co_await embedding::ChannelCall(m_channel, std::move(method), std::move(arguments));
}

template <typename T>
QCoro::Task<QList<T>>
MethodChannelAutoBillBridge::consumeList(QString method, std::function<std::optional<T>(const EncodableValue&)> decode)
{
    const MethodResult result = co_await invoke(std::move(method));
    QList<T> items;
    if (!result.isSuccess())
        co_return items;
    // Element by element: the host has emptied its queue, so one malformed
    // element must not take the others with it.
    for (const EncodableValue& element : result.value().toList()) {
        if (!element.isMap())
            continue;
        try {
            if (std::optional<T> item = decode(element))
                items.append(std::move(*item));
        } catch (const BridgeDecodeError&) {
            countDropped(DropReason::unparsedInput);
        }
    }
    co_return items;
}

QCoro::Task<QList<CapturedPaymentEvent>> MethodChannelAutoBillBridge::consumeCapturedEvents()
{
    co_return co_await consumeList<CapturedPaymentEvent>(
        QStringLiteral("consumeCapturedEvents"), [](const EncodableValue& map) -> std::optional<CapturedPaymentEvent> {
            CapturedPaymentEvent e = CapturedPaymentEvent::fromMap(map);
            if (e.rawText.isEmpty())
                return std::nullopt;
            return e;
        });
}

QCoro::Task<QList<AutoBillSharedPayload>> MethodChannelAutoBillBridge::consumePendingSharedPayloads()
{
    co_return co_await consumeList<AutoBillSharedPayload>(QStringLiteral("consumePendingSharedPayloads"),
                                                          &AutoBillSharedPayload::fromMap);
}

QCoro::Task<QList<AutoBillPromptActionEvent>> MethodChannelAutoBillBridge::consumePendingPromptActions()
{
    co_return co_await consumeList<AutoBillPromptActionEvent>(QStringLiteral("consumePendingPromptActions"),
                                                              &AutoBillPromptActionEvent::fromMap);
}

QCoro::Task<std::optional<QString>> MethodChannelAutoBillBridge::deepLink(QString method, bool consume)
{
    const MethodResult result = co_await invoke(std::move(method));
    if (result.isNotImplemented())
        co_return consume ? co_await m_fallback.consumePendingDeepLink() : co_await m_fallback.peekPendingDeepLink();
    if (!result.isSuccess())
        co_return std::nullopt;
    const QString link = result.value().toText().trimmed();
    if (link.isEmpty())
        co_return std::nullopt;
    co_return link;
}

QCoro::Task<std::optional<QString>> MethodChannelAutoBillBridge::peekPendingDeepLink()
{
    co_return co_await deepLink(QStringLiteral("peekPendingDeepLink"), false);
}

QCoro::Task<std::optional<QString>> MethodChannelAutoBillBridge::consumePendingDeepLink()
{
    co_return co_await deepLink(QStringLiteral("consumePendingDeepLink"), true);
}

QCoro::Task<bool> MethodChannelAutoBillBridge::invokeBool(QString method, EncodableValue arguments)
{
    const MethodResult result = co_await invoke(std::move(method), std::move(arguments));
    co_return result.isSuccess() && result.value().toBool();
}

QCoro::Task<bool> MethodChannelAutoBillBridge::showAutoBillPrompt(AutoBillPromptRequest request)
{
    co_return co_await invokeBool(QStringLiteral("showAutoBillPrompt"), request.toMap());
}

QCoro::Task<bool> MethodChannelAutoBillBridge::syncAndroidAutoBillConfig(AutoBillNativeConfig config)
{
    co_return co_await invokeBool(QStringLiteral("syncAndroidAutoBillConfig"), config.toMap());
}

QCoro::Task<bool> MethodChannelAutoBillBridge::openSettingsPage(QString method, QString defaultMessage)
{
    const MethodResult result = co_await invoke(std::move(method));
    if (result.isError()) {
        const QString message = result.errorMessage().trimmed();
        throw Failure(FailureCode::unsupportedCapability, message.isEmpty() ? defaultMessage : message);
    }
    co_return result.isSuccess() && result.value().toBool();
}

QCoro::Task<bool> MethodChannelAutoBillBridge::openOverlaySettings()
{
    co_return co_await openSettingsPage(QStringLiteral("openOverlaySettings"),
                                        QStringLiteral("无法打开系统悬浮窗权限设置页面"));
}

QCoro::Task<bool> MethodChannelAutoBillBridge::openNotificationListenerSettings()
{
    co_return co_await openSettingsPage(QStringLiteral("openNotificationListenerSettings"),
                                        QStringLiteral("无法打开系统通知使用权设置页面"));
}

QCoro::Task<bool> MethodChannelAutoBillBridge::openAccessibilitySettings()
{
    co_return co_await openSettingsPage(QStringLiteral("openAccessibilitySettings"),
                                        QStringLiteral("无法打开系统无障碍设置页面"));
}

QCoro::Task<std::optional<AutoBillPermissionStatus>>
MethodChannelAutoBillBridge::status(QString method, QString disabledLabel, QString enabledLabel)
{
    const MethodResult result = co_await invoke(std::move(method));
    if (result.isNotImplemented())
        co_return std::nullopt;
    if (!result.isSuccess() || result.value().isNull())
        co_return AutoBillPermissionStatus::unsupported();
    co_return AutoBillPermissionStatus::fromMap(result.value(), disabledLabel, enabledLabel);
}

QCoro::Task<AutoBillPermissionStatus> MethodChannelAutoBillBridge::getOverlayPermissionStatus()
{
    co_return (co_await status(QStringLiteral("getOverlayPermissionStatus"), QStringLiteral("未授权"),
                               QStringLiteral("已授权")))
        .value_or(AutoBillPermissionStatus::unsupported());
}

QCoro::Task<AutoBillPermissionStatus> MethodChannelAutoBillBridge::getNotificationListenerStatus()
{
    co_return (co_await status(QStringLiteral("getNotificationListenerStatus"), QStringLiteral("未开启"),
                               QStringLiteral("已开启")))
        .value_or(AutoBillPermissionStatus::unsupported());
}

QCoro::Task<AccessibilityBridgeStatus> MethodChannelAutoBillBridge::getAccessibilityStatus()
{
    const std::optional<AutoBillPermissionStatus> s =
        co_await status(QStringLiteral("getAccessibilityStatus"), QStringLiteral("未开启"), QStringLiteral("已开启"));
    if (!s)
        co_return co_await m_fallback.getAccessibilityStatus();
    co_return *s;
}

QCoro::Task<OfflineOcrResult> MethodChannelAutoBillBridge::recognizeImageOffline(QByteArray bytes, QString fileName)
{
    if (bytes.isEmpty())
        throwValidation(QStringLiteral("所选图片内容为空"));
    const MethodResult result = co_await invoke(
        QStringLiteral("recognizeImageOffline"),
        EncodableValue(EncodableMap{{EncodableValue("bytes"), EncodableValue(std::move(bytes))},
                                    {EncodableValue("fileName"), EncodableValue(std::move(fileName))}}));
    if (result.isError()) {
        const QString message = result.errorMessage().trimmed();
        if (result.errorCode().toUpper().contains(QLatin1String("UNSUPPORTED")))
            throw Failure(FailureCode::unsupportedCapability,
                          message.isEmpty() ? QStringLiteral("当前设备不支持本机离线识图") : message);
        throw Failure(FailureCode::remoteUnavailable,
                      message.isEmpty() ? QStringLiteral("本机离线识图失败，请重试") : message);
    }
    if (!result.isSuccess())
        co_return OfflineOcrResult::unsupported();
    co_return OfflineOcrResult::fromMap(result.value());
}

QCoro::Task<bool> MethodChannelAutoBillBridge::passesLiveGate(QString method, EncodableValue argument)
{
    if (m_deliveryGate) {
        const LiveDeliveryGate gate = m_deliveryGate;
        if (!(co_await gate()))
            co_return false;
    }
    if (m_callGate) {
        const LiveCallDeliveryGate gate = m_callGate;
        if (!(co_await gate(std::move(method), std::move(argument))))
            co_return false;
    }
    co_return true;
}

QCoro::Task<EncodableValue> MethodChannelAutoBillBridge::handleCapturedEvent(EncodableValue argument)
{
    if (!argument.isMap())
        co_return EncodableValue(false);
    const qint64 generation = m_backgroundGeneration;
    const qint64 startedAt = m_clock();
    if (!(co_await passesLiveGate(QStringLiteral("onCapturedEvent"), argument)))
        co_return EncodableValue(false);
    if (m_backgroundGeneration != generation || m_clock() - startedAt >= 1000)
        co_return EncodableValue(false);
    const CapturedPaymentEvent event = CapturedPaymentEvent::fromMap(argument);
    if (event.rawText.isEmpty())
        co_return EncodableValue(false);
    if (m_liveHandler) {
        const LiveCapturedEventHandler handler = m_liveHandler;
        try {
            co_return EncodableValue(co_await handler(event));
        } catch (const Failure&) {
            co_return EncodableValue(false); // not taken: the host keeps the event
        }
    }
    co_return EncodableValue(co_await m_capturedEvents.dispatchAndAwait(event));
}

QCoro::Task<MethodResult> MethodChannelAutoBillBridge::handleNativeCall(MethodCall call)
{
    const QString& method = call.method;
    try {
        if (method == QLatin1String("onDeepLink")) {
            if (!(co_await passesLiveGate(method, call.arguments)))
                co_return MethodResult::success(EncodableValue(false));
            if (!call.arguments.isText())
                throw BridgeDecodeError("onDeepLink argument is not a text");
            const QString link = call.arguments.toText().trimmed();
            co_return MethodResult::success(
                EncodableValue(!link.isEmpty() && emitTo(m_deepLinks, std::optional<QString>(link))));
        }
        if (method == QLatin1String("onCapturedEvent"))
            co_return MethodResult::success(co_await handleCapturedEvent(call.arguments));
        if (method == QLatin1String("onSharedPayload") || method == QLatin1String("onPromptAction")) {
            if (!call.arguments.isMap() || !(co_await passesLiveGate(method, call.arguments)))
                co_return MethodResult::success(EncodableValue(false));
            const bool taken = method == QLatin1String("onSharedPayload")
                ? emitTo(m_sharedPayloads, AutoBillSharedPayload::fromMap(call.arguments))
                : emitTo(m_promptActions, AutoBillPromptActionEvent::fromMap(call.arguments));
            co_return MethodResult::success(EncodableValue(taken));
        }
    } catch (const BridgeDecodeError& e) {
        co_return MethodResult::error(QStringLiteral("DECODE_ERROR"), QString::fromUtf8(e.what()));
    }
    co_return MethodResult::success();
}

QCoro::Task<> MethodChannelAutoBillBridge::dispose()
{
    if (m_handlerInstalled) {
        m_channel.setMethodCallHandler({});
        m_handlerInstalled = false;
    }
    m_liveHandler = {};
    co_await m_fallback.dispose();
    m_deepLinks.close();
    m_capturedEvents.close();
    m_sharedPayloads.close();
    m_promptActions.close();
}

} // namespace zm::auto_bill
