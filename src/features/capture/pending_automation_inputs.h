// The hand-over of draft-open requests from the shell to the auto-bill page:
// at most one request (a capture id or a draft id) with a serial `seq` that
// grows by one with every publication, so a consumer acts once per request
// and an older consume never clears a newer one. One notifier per container
// (pendingAutoBillDraftOpen), alive as long as the container; its state is
// mirrored into pendingAutoBillDraftOpenProvider for watchers.
#pragma once

#include "data/auto_bill/auto_bill_bridge.h"
#include "features/framework/provider_container.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace zm::capture {

// One draft-open request. Pending when either id is present; the capture id
// is trimmed and never blank, the draft id never 0 or negative.
struct AutoBillDraftOpenRequest {
    std::optional<QString> captureId;
    std::optional<qint64> draftId;
    qint64 seq = 0;

    bool isPending() const { return captureId.has_value() || draftId.has_value(); }
    bool operator==(const AutoBillDraftOpenRequest&) const = default;
};

// The request as published (initially none, none, 0).
extern const fw::Provider<AutoBillDraftOpenRequest> pendingAutoBillDraftOpenProvider;

class PendingAutoBillDraftOpenNotifier : public QObject {
    Q_OBJECT

public:
    explicit PendingAutoBillDraftOpenNotifier(fw::ProviderContainer* container, QObject* parent = nullptr);

    AutoBillDraftOpenRequest state() const;
    // Publishes a request for the normalised ids with the next counter
    // value; nothing when both are absent after normalising. An earlier
    // request is replaced.
    void requestOpen(std::optional<QString> captureId, std::optional<qint64> draftId);
    // Publishes the pending request again with the next counter value;
    // nothing when idle.
    void bumpIfPending();
    // Clears the pending request when its seq is `seq`; the seq stays.
    void consume(qint64 seq);
    // Back to (none, none, 0); the counter goes on.
    void rebuild();

signals:
    void changed();

private:
    void publish(AutoBillDraftOpenRequest next);

    fw::ProviderContainer* m_container;
    qint64 m_counter = 0;
};

// The notifier of `container`, made on first use; none without a container.
PendingAutoBillDraftOpenNotifier* pendingAutoBillDraftOpen(fw::ProviderContainer* container);

// Captured payments a screen held back while the app was locked and could
// not ingest itself (an auto-bill page disposed while locked hands its
// deferred events over): the shell's drain after the unlock ingests them.
// At most 64 wait; later ones are dropped. One per container.
class PendingCapturedEvents : public QObject {
    Q_OBJECT

public:
    static constexpr int kLimit = 64;
    using QObject::QObject;

    // Appends `events` in order while fewer than 64 wait; answers how many
    // were kept.
    int push(const QList<auto_bill::CapturedPaymentEvent>& events);
    // The waiting events, oldest first; the queue is empty afterwards.
    QList<auto_bill::CapturedPaymentEvent> take();
    int size() const { return int(m_events.size()); }

private:
    QList<auto_bill::CapturedPaymentEvent> m_events;
};

// The queue of `container`, made on first use; none without a container.
PendingCapturedEvents* pendingCapturedEvents(fw::ProviderContainer* container);

} // namespace zm::capture

Q_DECLARE_METATYPE(zm::capture::AutoBillDraftOpenRequest)
