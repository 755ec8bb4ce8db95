// The hand-over of draft-open requests from the shell to the auto-bill page:
// at most one request (a capture id or a draft id) with a serial `seq` that
// grows by one with every publication, so a consumer acts once per request
// and an older consume never clears a newer one. One notifier per container
// (pendingAutoBillDraftOpen), alive as long as the container; its state is
// mirrored into pendingAutoBillDraftOpenProvider for watchers.
#pragma once

#include "features/framework/provider_container.h"

#include <QObject>
#include <QString>

#include <optional>

namespace zm::fw {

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
extern const Provider<AutoBillDraftOpenRequest> pendingAutoBillDraftOpenProvider;

class PendingAutoBillDraftOpenNotifier : public QObject {
    Q_OBJECT

public:
    explicit PendingAutoBillDraftOpenNotifier(ProviderContainer* container, QObject* parent = nullptr);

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

    ProviderContainer* m_container;
    qint64 m_counter = 0;
};

// The notifier of `container`, made on first use; none without a container.
PendingAutoBillDraftOpenNotifier* pendingAutoBillDraftOpen(ProviderContainer* container);

} // namespace zm::fw

Q_DECLARE_METATYPE(zm::fw::AutoBillDraftOpenRequest)
