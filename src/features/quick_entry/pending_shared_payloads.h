// The hand-over of texts and images the host shared into the application:
// a first-in, first-out queue the shell pushes to and the smart quick entry
// takes from, one item at a time. A text after a text, or an image after an
// image, merges with the last queued item; invalid payloads are dropped.
// One notifier per container (pendingSharedPayloads), alive as long as the
// container; its head is mirrored into pendingSharedPayloadProvider.
#pragma once

#include "data/auto_bill/auto_bill_bridge.h"
#include "features/framework/provider_container.h"

#include <QList>
#include <QObject>

#include <optional>

namespace zm::quick_entry {

// The head of the queue, none when it is empty.
extern const fw::Provider<std::optional<auto_bill::AutoBillSharedPayload>> pendingSharedPayloadProvider;

class PendingSharedPayloadNotifier : public QObject {
    Q_OBJECT

public:
    explicit PendingSharedPayloadNotifier(fw::ProviderContainer* container, QObject* parent = nullptr);

    // Queues the payload by the merge rules; the head is published again.
    void push(auto_bill::AutoBillSharedPayload payload);
    // Removes and returns the head; none when the queue is empty.
    std::optional<auto_bill::AutoBillSharedPayload> consume();
    // Empties the queue.
    void rebuild();

    const QList<auto_bill::AutoBillSharedPayload>& queue() const { return m_queue; }

signals:
    void changed();

private:
    void publishHead();

    fw::ProviderContainer* m_container;
    QList<auto_bill::AutoBillSharedPayload> m_queue;
};

// The notifier of `container`, made on first use; none without a container.
PendingSharedPayloadNotifier* pendingSharedPayloads(fw::ProviderContainer* container);

} // namespace zm::quick_entry
