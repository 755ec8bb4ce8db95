#pragma once

// The application side of the automation channel (kAppIdentifier +
// "/automation"): the host's live events (deep links, captured payment
// texts, shared items, taps on capture prompts), the queues the host kept
// while the application did not take them, capture prompts, the capture
// configuration pushed to the host, settings pages, permission states and
// offline text recognition of an image.
//
// `MethodChannelAutoBillBridge` talks to the host; `InMemoryAutoBillBridge`
// answers from its own fields. This desktop host answers only the two
// deep-link methods: every other call is not implemented, which the channel
// bridge turns into neutral answers (empty lists, false, unsupported) or the
// answer of its in-memory fallback. Everything runs on the UI event loop;
// a bridge outlives the host calls it is answering (dispose it first).

#include "data/auto_bill/event_streams.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/settings/capability.h"
#include "embedding/channels.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zm::auto_bill {

using embedding::EncodableValue;

// A host map whose text key holds a value of another type (or whose number
// key holds no number).
class BridgeDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One payment text the host captured.
struct CapturedPaymentEvent {
    QString packageName;
    QString rawText;
    qint64 capturedAtMs = 0;
    std::optional<QString> channel;
    std::optional<QString> captureId;

    // Texts trimmed (empty optional texts give none), the time truncated.
    // Throws BridgeDecodeError for a wrongly typed key.
    static CapturedPaymentEvent fromMap(const EncodableValue& map);
    EncodableValue toMap() const;
    bool operator==(const CapturedPaymentEvent&) const = default;
};

// The stream behind the channel bridge's `onCapturedEvent`: each listener
// answers whether it took the event, and `dispatchAndAwait` asks them one
// after another.
class CapturedEventHub {
public:
    // True or nothing takes the event; false refuses it.
    using OnData = std::function<QCoro::Task<std::optional<bool>>(CapturedPaymentEvent)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnDone = std::function<void()>;

    class Subscription : public std::enable_shared_from_this<Subscription> {
    public:
        // Ends the subscription (once).
        void cancel();
        void pause();
        // Pauses until `resumeSignal` ends (with a value or an error).
        void pause(QCoro::Task<> resumeSignal);
        void resume();
        bool isPaused() const { return m_pauseCount > 0; }
        bool isCanceled() const { return m_canceled; }

    private:
        friend class CapturedEventHub;
        void notifyDone();

        std::weak_ptr<std::vector<std::shared_ptr<Subscription>>> m_hub;
        OnData m_onData;
        OnError m_onError;
        OnDone m_onDone;
        int m_pauseCount = 0;
        bool m_canceled = false;
    };

    // On a closed hub the done notice follows from the event loop.
    std::shared_ptr<Subscription> listen(OnData onData, OnError onError = {}, OnDone onDone = {});
    // Asks the subscriptions that are neither cancelled nor paused, in order,
    // awaiting each: true only when one took part and none refused or
    // failed (a failure goes to that subscription's onError). False on a
    // closed hub or with no one to ask.
    QCoro::Task<bool> dispatchAndAwait(CapturedPaymentEvent event);
    // Closes the hub once: every subscription gets its done notice, in order.
    void close();
    bool isClosed() const { return m_closed; }

private:
    std::shared_ptr<std::vector<std::shared_ptr<Subscription>>> m_subscriptions =
        std::make_shared<std::vector<std::shared_ptr<Subscription>>>();
    bool m_closed = false;
};

enum class AutoBillSharedPayloadKind { text, image, shortcut };
// "text", "image", "shortcut" (the value turned to text, trimmed, lower-
// cased); none for anything else.
std::optional<AutoBillSharedPayloadKind> sharedPayloadKindFromWireKey(const EncodableValue& value);

// An item shared into the application.
struct AutoBillSharedPayload {
    AutoBillSharedPayloadKind kind = AutoBillSharedPayloadKind::text;
    std::optional<QString> text;
    QStringList imagePaths;
    std::optional<QString> shortcutAction; // "home", "new_record", "smart_bill", "ocr_bill", "drafts"
    std::optional<QString> source;
    qint64 receivedAtMs = 0;

    // A text needs text, an image a path, a shortcut its action.
    bool isValid() const;
    // None for an unknown kind or an invalid payload; throws
    // BridgeDecodeError for a wrongly typed key.
    static std::optional<AutoBillSharedPayload> fromMap(const EncodableValue& map);
    bool operator==(const AutoBillSharedPayload&) const = default;
};

// A tap on a capture prompt.
struct AutoBillPromptActionEvent {
    QString action; // "confirm_draft", "ignore_draft", "edit_draft", "undo_record", "edit_record"
    std::optional<qint64> draftId;
    std::optional<QString> recordId;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    std::optional<QString> remark;
    qint64 actionAtMs = 0;

    bool targetsDraft() const;
    // Confirming, ignoring a draft and undoing a record write; the edits
    // only navigate.
    bool mutatesDatabase() const;
    bool isValid() const;
    // None for an unknown action or an invalid event; throws
    // BridgeDecodeError for a wrongly typed key.
    static std::optional<AutoBillPromptActionEvent> fromMap(const EncodableValue& map);
    bool operator==(const AutoBillPromptActionEvent&) const = default;
};

// A prompt the host is asked to show.
struct AutoBillPromptRequest {
    QString promptKind; // "draft" or "auto_confirmed"
    AutoBillPromptMode promptMode = AutoBillPromptMode::notification;
    std::optional<qint64> draftId;
    std::optional<QString> recordId;
    int recordType = 0;
    QString amountFormatted;
    QString currencySymbol;
    std::optional<QString> merchant;
    std::optional<qint64> categoryId;
    std::optional<QString> categoryName;
    std::optional<qint64> assetId;
    std::optional<QString> assetName;
    std::optional<qint64> toAssetId;
    std::optional<QString> toAssetName;

    // The 14 keys in their fixed order.
    EncodableValue toMap() const;
    bool operator==(const AutoBillPromptRequest&) const = default;
};

// The capture configuration pushed to the host.
struct AutoBillNativeConfig {
    struct Category {
        qint64 id = 0;
        QString name;
        int type = 0;
        qint64 parentId = 0;
        bool operator==(const Category&) const = default;
    };
    struct Asset {
        qint64 id = 0;
        QString name;
        bool operator==(const Asset&) const = default;
    };
    bool enableNotificationCapture = false;
    bool enableAccessibilityCapture = false;
    AutoBillPromptMode promptMode = AutoBillPromptMode::notification;
    AutoBillCaptureStrictness captureStrictness = AutoBillCaptureStrictness::strict;
    QStringList excludedKeywords;
    QStringList monitoredPackages;
    QList<Json> customRegexRules; // the stored rule objects
    QList<Category> categories;
    QList<Asset> assets;

    // The 9 keys in their fixed order.
    EncodableValue toMap() const;
    bool operator==(const AutoBillNativeConfig&) const = default;
};

// A permission state the host reports (also the accessibility service's).
struct AutoBillPermissionStatus {
    bool supported = false;
    bool enabled = false;
    QString statusLabel;

    // (false, false, "当前平台不支持").
    static AutoBillPermissionStatus unsupported();
    // "supported" exactly true, else unsupported; the label the trimmed
    // "statusLabel", or the enabled or disabled label.
    static AutoBillPermissionStatus fromMap(const EncodableValue& map, const QString& disabledLabel,
                                            const QString& enabledLabel);
    bool operator==(const AutoBillPermissionStatus&) const = default;
};
using AccessibilityBridgeStatus = AutoBillPermissionStatus;

struct OfflineOcrResult {
    bool supported = false;
    QString text;
    static OfflineOcrResult unsupported() { return {}; }
    static OfflineOcrResult fromMap(const EncodableValue& map);
    bool operator==(const OfflineOcrResult&) const = default;
};

// The one live captured-event handler: true when the event was taken.
using LiveCapturedEventHandler = std::function<QCoro::Task<bool>(CapturedPaymentEvent)>;
// Gates of live host calls: true lets the call through.
using LiveDeliveryGate = std::function<QCoro::Task<bool>()>;
using LiveCallDeliveryGate = std::function<QCoro::Task<bool>(QString method, EncodableValue argument)>;

class AutoBillBridge {
public:
    virtual ~AutoBillBridge() = default;

    virtual settings::Capability capability() const = 0;
    virtual QCoro::Task<QList<CapturedPaymentEvent>> consumeCapturedEvents() = 0;
    virtual QCoro::Task<QList<AutoBillSharedPayload>> consumePendingSharedPayloads() = 0;
    virtual QCoro::Task<QList<AutoBillPromptActionEvent>> consumePendingPromptActions() = 0;
    virtual QCoro::Task<std::optional<QString>> peekPendingDeepLink() = 0;
    virtual QCoro::Task<std::optional<QString>> consumePendingDeepLink() = 0;
    virtual QCoro::Task<bool> showAutoBillPrompt(AutoBillPromptRequest request) = 0;
    virtual QCoro::Task<bool> syncAndroidAutoBillConfig(AutoBillNativeConfig config) = 0;
    virtual QCoro::Task<bool> openOverlaySettings() = 0;
    virtual QCoro::Task<bool> openNotificationListenerSettings() = 0;
    virtual QCoro::Task<bool> openAccessibilitySettings() = 0;
    virtual QCoro::Task<AutoBillPermissionStatus> getOverlayPermissionStatus() = 0;
    virtual QCoro::Task<AutoBillPermissionStatus> getNotificationListenerStatus() = 0;
    virtual QCoro::Task<AccessibilityBridgeStatus> getAccessibilityStatus() = 0;
    // Throws Failure(validation) "所选图片内容为空" for empty bytes.
    virtual QCoro::Task<OfflineOcrResult> recognizeImageOffline(QByteArray bytes, QString fileName) = 0;
    virtual void notifyHostBackgrounded() = 0;

    virtual EventStream<QString>& onDeepLink() = 0;
    virtual CapturedEventHub& onCapturedEvent() = 0;
    virtual EventStream<AutoBillSharedPayload>& onSharedPayload() = 0;
    virtual EventStream<AutoBillPromptActionEvent>& onPromptAction() = 0;

    virtual void setLiveCapturedEventHandler(LiveCapturedEventHandler handler) = 0;
    virtual const LiveCapturedEventHandler& liveCapturedEventHandler() const = 0;

    virtual QCoro::Task<> dispose() = 0;
};

// The bridge without a host: every answer comes from its fields, which no
// operation fills (tests and the agent server's service set them).
class InMemoryAutoBillBridge : public AutoBillBridge {
public:
    explicit InMemoryAutoBillBridge(
        settings::Capability capability = settings::Capability::available(QStringLiteral("内存自动记账桥接器")),
        AccessibilityBridgeStatus status = AutoBillPermissionStatus::unsupported(),
        AutoBillPermissionStatus notificationListenerStatus = AutoBillPermissionStatus::unsupported(),
        AutoBillPermissionStatus overlayStatus = AutoBillPermissionStatus::unsupported());

    settings::Capability capability() const override { return m_capability; }
    QCoro::Task<QList<CapturedPaymentEvent>> consumeCapturedEvents() override;
    QCoro::Task<QList<AutoBillSharedPayload>> consumePendingSharedPayloads() override;
    QCoro::Task<QList<AutoBillPromptActionEvent>> consumePendingPromptActions() override;
    QCoro::Task<std::optional<QString>> peekPendingDeepLink() override;
    QCoro::Task<std::optional<QString>> consumePendingDeepLink() override;
    // Records the request; false for a silent prompt, else whether a capture
    // service is supported.
    QCoro::Task<bool> showAutoBillPrompt(AutoBillPromptRequest request) override;
    QCoro::Task<bool> syncAndroidAutoBillConfig(AutoBillNativeConfig config) override;
    QCoro::Task<bool> openOverlaySettings() override;
    QCoro::Task<bool> openNotificationListenerSettings() override;
    QCoro::Task<bool> openAccessibilitySettings() override;
    QCoro::Task<AutoBillPermissionStatus> getOverlayPermissionStatus() override;
    QCoro::Task<AutoBillPermissionStatus> getNotificationListenerStatus() override;
    QCoro::Task<AccessibilityBridgeStatus> getAccessibilityStatus() override;
    QCoro::Task<OfflineOcrResult> recognizeImageOffline(QByteArray bytes, QString fileName) override;
    void notifyHostBackgrounded() override {}

    EventStream<QString>& onDeepLink() override { return m_deepLinks; }
    CapturedEventHub& onCapturedEvent() override { return m_capturedEvents; }
    EventStream<AutoBillSharedPayload>& onSharedPayload() override { return m_sharedPayloads; }
    EventStream<AutoBillPromptActionEvent>& onPromptAction() override { return m_promptActions; }

    void setLiveCapturedEventHandler(LiveCapturedEventHandler handler) override { m_liveHandler = std::move(handler); }
    const LiveCapturedEventHandler& liveCapturedEventHandler() const override { return m_liveHandler; }

    // Closes the four streams.
    QCoro::Task<> dispose() override;

    std::optional<QString> pendingDeepLink;
    QList<CapturedPaymentEvent> capturedEventQueue;
    QList<AutoBillSharedPayload> sharedPayloadQueue;
    QList<AutoBillPromptActionEvent> promptActionQueue;
    QList<AutoBillPromptRequest> shownPrompts;

private:
    settings::Capability m_capability;
    AccessibilityBridgeStatus m_status;
    AutoBillPermissionStatus m_notificationListenerStatus;
    AutoBillPermissionStatus m_overlayStatus;
    LiveCapturedEventHandler m_liveHandler;
    EventStream<QString> m_deepLinks;
    CapturedEventHub m_capturedEvents;
    EventStream<AutoBillSharedPayload> m_sharedPayloads;
    EventStream<AutoBillPromptActionEvent> m_promptActions;
};

// The bridge over the automation channel.
class MethodChannelAutoBillBridge : public AutoBillBridge {
public:
    // Milliseconds of a monotonic clock (tests pass their own).
    using Clock = std::function<qint64()>;

    // Installs the host-call handler on the channel at once.
    explicit MethodChannelAutoBillBridge(embedding::MethodChannel channel, Clock clock = {});
    ~MethodChannelAutoBillBridge() override;

    settings::Capability capability() const override;
    QCoro::Task<QList<CapturedPaymentEvent>> consumeCapturedEvents() override;
    QCoro::Task<QList<AutoBillSharedPayload>> consumePendingSharedPayloads() override;
    QCoro::Task<QList<AutoBillPromptActionEvent>> consumePendingPromptActions() override;
    QCoro::Task<std::optional<QString>> peekPendingDeepLink() override;
    QCoro::Task<std::optional<QString>> consumePendingDeepLink() override;
    QCoro::Task<bool> showAutoBillPrompt(AutoBillPromptRequest request) override;
    QCoro::Task<bool> syncAndroidAutoBillConfig(AutoBillNativeConfig config) override;
    // A host error fails with unsupportedCapability and the host's message
    // (or the page's own text).
    QCoro::Task<bool> openOverlaySettings() override;
    QCoro::Task<bool> openNotificationListenerSettings() override;
    QCoro::Task<bool> openAccessibilitySettings() override;
    QCoro::Task<AutoBillPermissionStatus> getOverlayPermissionStatus() override;
    QCoro::Task<AutoBillPermissionStatus> getNotificationListenerStatus() override;
    QCoro::Task<AccessibilityBridgeStatus> getAccessibilityStatus() override;
    // A host error naming "UNSUPPORTED" fails with unsupportedCapability,
    // any other with remoteUnavailable.
    QCoro::Task<OfflineOcrResult> recognizeImageOffline(QByteArray bytes, QString fileName) override;
    // A captured event waiting on its gates when this is called is refused.
    void notifyHostBackgrounded() override { ++m_backgroundGeneration; }

    EventStream<QString>& onDeepLink() override { return m_deepLinks; }
    CapturedEventHub& onCapturedEvent() override { return m_capturedEvents; }
    EventStream<AutoBillSharedPayload>& onSharedPayload() override { return m_sharedPayloads; }
    EventStream<AutoBillPromptActionEvent>& onPromptAction() override { return m_promptActions; }

    void setLiveCapturedEventHandler(LiveCapturedEventHandler handler) override { m_liveHandler = std::move(handler); }
    const LiveCapturedEventHandler& liveCapturedEventHandler() const override { return m_liveHandler; }
    void setLiveDeliveryGate(LiveDeliveryGate gate) { m_deliveryGate = std::move(gate); }
    void setLiveCallDeliveryGate(LiveCallDeliveryGate gate) { m_callGate = std::move(gate); }

    // Removes the channel's handler, clears the live handler, disposes the
    // fallback, then closes the deep-link stream, the captured-event hub,
    // the shared-payload and the prompt-action streams.
    QCoro::Task<> dispose() override;

    // The answer to one host call (also what the channel handler sends).
    QCoro::Task<embedding::MethodResult> handleNativeCall(embedding::MethodCall call);

private:
    QCoro::Task<embedding::MethodResult> invoke(QString method, EncodableValue arguments = {});
    QCoro::Task<bool> passesLiveGate(QString method, EncodableValue argument);
    QCoro::Task<EncodableValue> handleCapturedEvent(EncodableValue argument);
    QCoro::Task<bool> invokeBool(QString method, EncodableValue arguments = {});
    QCoro::Task<bool> openSettingsPage(QString method, QString defaultMessage);
    QCoro::Task<std::optional<QString>> deepLink(QString method, bool consume);
    QCoro::Task<std::optional<AutoBillPermissionStatus>> status(QString method, QString disabledLabel,
                                                                QString enabledLabel);
    template <typename T>
    QCoro::Task<QList<T>> consumeList(QString method, std::function<std::optional<T>(const EncodableValue&)> decode);

    embedding::MethodChannel m_channel;
    Clock m_clock;
    InMemoryAutoBillBridge m_fallback;
    LiveDeliveryGate m_deliveryGate;
    LiveCallDeliveryGate m_callGate;
    LiveCapturedEventHandler m_liveHandler;
    qint64 m_backgroundGeneration = 0;
    EventStream<QString> m_deepLinks;
    EventStream<AutoBillSharedPayload> m_sharedPayloads;
    EventStream<AutoBillPromptActionEvent> m_promptActions;
    CapturedEventHub m_capturedEvents;
    bool m_handlerInstalled = false;
};

} // namespace zm::auto_bill
