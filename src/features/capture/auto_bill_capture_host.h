// Capture hosting of an auto-bill page: who pulls captured payments and
// prompt taps into the capture service, and who takes live events.
//
// The shell marks its window (ZorvelRootAutoBillLifecycleScope.managed, set
// once in the shell's QML); a page inside it is managed: the shell's
// lifecycle sync pulls, and the page only asks the three permission
// statuses again after its first frame and on each return to the front. A
// page without the marker (a test's page, a tool) hosts capture itself: it
// listens to the app lock (each change from locked to unlocked replays what
// it held back and pulls), pulls once, installs its live handler on the
// bridge and listens to the bridge's captured events. While locked, stream
// events are held back, at most 64; the replay goes on past a failing event
// (its error dropped, as pull errors are); a page that goes while events are
// held back hands them to the shell's pending captured-event queue
// (capture::pendingCapturedEvents), which the shell's drain ingests after the
// unlock. The live handler answers false when the page is gone, not in
// front, locked, sent to the background meanwhile or past its 1000 ms.
//
// The refresh button ("刷新状态与待确认账单") pulls on managed pages too.
#pragma once

#include "data/auto_bill/auto_bill_bridge.h"
#include "features/framework/app_lifecycle.h"
#include "features/framework/async_action.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace zm::fw {
class ProviderContainer;
}

namespace zm::capture {

// The marker the shell's root item carries (attached property
// `ZorvelRootAutoBillLifecycleScope.managed`).
class ZorvelRootAutoBillLifecycleScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached marker")
    QML_ATTACHED(zm::capture::ZorvelRootAutoBillLifecycleScope)
    Q_PROPERTY(bool managed READ managed WRITE setManaged NOTIFY managedChanged)

public:
    using QObject::QObject;
    static ZorvelRootAutoBillLifecycleScope* qmlAttachedProperties(QObject* object)
    {
        return new ZorvelRootAutoBillLifecycleScope(object);
    }
    bool managed() const { return m_managed; }
    void setManaged(bool on);

    // Whether `item`, one of its parents or its window carries the marker
    // switched on.
    static bool isManaged(const QQuickItem* item);

signals:
    void managedChanged();

private:
    bool m_managed = false;
};

class AutoBillCaptureHost : public QObject {
    Q_OBJECT

public:
    static constexpr int kDeferredLimit = 64;
    static constexpr qint64 kLiveBudgetMs = 1000;

    // What the host reads of its page: the lifecycle state (none when not
    // known) and the page's own capture id argument.
    struct PageFacts {
        std::function<std::optional<fw::LifecycleState>()> lifecycleState;
        std::function<QString()> captureId;
    };

    AutoBillCaptureHost(fw::ProviderContainer* container, PageFacts facts, QObject* parent = nullptr);
    // Stops listening, takes its live handler off the bridge (when it is
    // still the installed one) and hands the held-back events to the
    // shell's queue.
    ~AutoBillCaptureHost() override;

    // After the page's first frame: managed pages ask the statuses again;
    // unmanaged ones listen to the lock, pull and subscribe. Once.
    void start(bool managed);
    bool started() const { return m_started; }
    bool managed() const { return m_managed; }
    // The application's lifecycle moved to `state`.
    void lifecycleChanged(fw::LifecycleState state);

    // The pull (and the refresh button): locked → only the statuses; else
    // prompt taps, the host's events with the clicked capture ids (the
    // page's and the pending request's), bumpIfPending, syncNativeConfig,
    // then the statuses. Never fails.
    QCoro::Task<> pullCapturedEvents();

    // The live delivery of one event (installed on the bridge by unmanaged
    // pages): true when the page ingested it.
    QCoro::Task<bool> handleLiveEvent(auto_bill::CapturedPaymentEvent event);

    // Tests: what is held back, the running counter, the background
    // generation.
    int deferredCount() const { return int(m_deferred.size()); }
    int sequence() const { return m_sequence; }

private:
    void invalidatePermissionProviders();
    void listenToLock();
    void subscribeLiveEvents();
    QCoro::Task<std::optional<bool>> onStreamEvent(auto_bill::CapturedPaymentEvent event);
    QCoro::Task<> flushDeferredAndPull();
    bool inBackground() const;
    QCoro::Task<bool> lockedNow() const;

    QPointer<fw::ProviderContainer> m_container;
    PageFacts m_facts;
    bool m_started = false;
    bool m_managed = false;
    bool m_lastLocked = false;
    bool m_lockKnown = false;
    QMetaObject::Connection m_lockConnection;
    std::shared_ptr<auto_bill::AutoBillBridge> m_bridge;
    // The handler this page installed; the bridge's copy is compared by
    // the token it carries.
    std::shared_ptr<int> m_handlerToken;
    std::shared_ptr<auto_bill::CapturedEventHub::Subscription> m_subscription;
    qint64 m_backgroundGeneration = 0;
    QList<auto_bill::CapturedPaymentEvent> m_deferred;
    // Taken from the held-back events by the replay and not yet ingested.
    QList<auto_bill::CapturedPaymentEvent> m_replaying;
    int m_sequence = 0;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

} // namespace zm::capture
