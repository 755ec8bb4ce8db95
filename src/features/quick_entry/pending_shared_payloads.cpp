/*
 * Keeps shared payloads in a queue on a QObject owned by its container. push, consume and rebuild
 * change the queue and then go through publishHead, which copies the head into the provider and
 * emits changed. A reader can therefore watch the provider and call consume to take the item.
 */
#include "features/quick_entry/pending_shared_payloads.h"

namespace zm::quick_entry {

namespace {

using auto_bill::AutoBillSharedPayload;
using auto_bill::AutoBillSharedPayloadKind;

// `last` and `next` as one item of their kind: the texts trimmed and joined
// by a line feed, or the images' paths in order; the newer source (the older
// when it has none) and the newer time.
AutoBillSharedPayload mergedPayload(const AutoBillSharedPayload& last, const AutoBillSharedPayload& next)
{
    AutoBillSharedPayload out;
    out.kind = next.kind;
    if (next.kind == AutoBillSharedPayloadKind::text) {
        QStringList parts;
        // Blank sides are skipped, so no stray line feed appears: " a " and "b" give "a\nb", while
        // a blank and "b" give "b".
        for (const std::optional<QString>& t : {last.text, next.text}) {
            const QString trimmed = t.value_or(QString()).trimmed();
            if (!trimmed.isEmpty())
                parts << trimmed;
        }
        out.text = parts.join(QLatin1Char('\n'));
    } else {
        out.imagePaths = last.imagePaths + next.imagePaths;
    }
    out.source = next.source ? next.source : last.source;
    out.receivedAtMs = next.receivedAtMs;
    return out;
}

} // namespace

const fw::Provider<std::optional<AutoBillSharedPayload>> pendingSharedPayloadProvider =
    fw::stateProvider<std::optional<AutoBillSharedPayload>>(QStringLiteral("pendingSharedPayload"), std::nullopt);

PendingSharedPayloadNotifier::PendingSharedPayloadNotifier(fw::ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{}

// The validity check must come first, because the text is dereferenced right after it.
void PendingSharedPayloadNotifier::push(AutoBillSharedPayload payload)
{
    // An invalid payload, or a text without any text, is dropped.
    if (!payload.isValid() || (payload.kind == AutoBillSharedPayloadKind::text && payload.text->isEmpty()))
        return;
    const bool mergeable =
        payload.kind == AutoBillSharedPayloadKind::text || payload.kind == AutoBillSharedPayloadKind::image;
    // Only the last item is a merge partner, which keeps arrival order: text, image, text stays
    // three items. If that item is also the head, the published head grows with it.
    if (mergeable && !m_queue.isEmpty() && m_queue.last().kind == payload.kind)
        m_queue.last() = mergedPayload(m_queue.last(), payload);
    else
        m_queue.append(std::move(payload));
    publishHead();
}

std::optional<AutoBillSharedPayload> PendingSharedPayloadNotifier::consume()
{
    if (m_queue.isEmpty()) {
        publishHead();
        return std::nullopt;
    }
    // The item leaves the queue before publishing, so the provider already shows the next one when
    // the caller receives this one.
    AutoBillSharedPayload head = m_queue.takeFirst();
    publishHead();
    return head;
}

void PendingSharedPayloadNotifier::rebuild()
{
    m_queue.clear();
    publishHead();
}

void PendingSharedPayloadNotifier::publishHead()
{
    std::optional<AutoBillSharedPayload> head;
    if (!m_queue.isEmpty())
        head = m_queue.first();
    // The provider is set before changed is emitted, so a handler reading it sees the new head.
    m_container->setState(pendingSharedPayloadProvider, std::move(head));
    emit changed();
}

PendingSharedPayloadNotifier* pendingSharedPayloads(fw::ProviderContainer* container)
{
    if (!container)
        return nullptr;
    // The container's direct children serve as the registry. Making the container the parent both
    // lets later calls find the notifier and ends its life with the container.
    auto* notifier = container->findChild<PendingSharedPayloadNotifier*>(QString(), Qt::FindDirectChildrenOnly);
    if (!notifier)
        notifier = new PendingSharedPayloadNotifier(container, container);
    return notifier;
}

} // namespace zm::quick_entry
