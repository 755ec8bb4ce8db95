/*
 * Keeps two hand-overs for each provider container: a single draft-open request held as provider
 * state, and a queue of captured payments held in a QObject member. New and repeated requests take
 * the next number from m_counter and go out through publish, while consume publishes an emptied
 * request under the number it was given. Both objects are looked up among the container's direct
 * children, so the container owns them and later callers get the same instance.
 */
#include "features/capture/pending_automation_inputs.h"

namespace zm::capture {

const fw::Provider<AutoBillDraftOpenRequest> pendingAutoBillDraftOpenProvider =
    fw::stateProvider<AutoBillDraftOpenRequest>(QStringLiteral("pendingAutoBillDraftOpen"), AutoBillDraftOpenRequest());

PendingAutoBillDraftOpenNotifier::PendingAutoBillDraftOpenNotifier(fw::ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{}

AutoBillDraftOpenRequest PendingAutoBillDraftOpenNotifier::state() const
{
    const fw::ProviderSnapshot s = m_container->snapshot(pendingAutoBillDraftOpenProvider);
    return s.hasValue ? s.value.value<AutoBillDraftOpenRequest>() : AutoBillDraftOpenRequest();
}

void PendingAutoBillDraftOpenNotifier::requestOpen(std::optional<QString> captureId, std::optional<qint64> draftId)
{
    // Blank ids and draft ids below 1 become none before the check, so ("  ", 7) is published as
    // (none, 7), and ("  ", 0) returns without using up a number.
    if (captureId) {
        *captureId = captureId->trimmed();
        if (captureId->isEmpty())
            captureId.reset();
    }
    if (draftId && *draftId <= 0)
        draftId.reset();
    if (!captureId && !draftId)
        return;
    publish({std::move(captureId), draftId, ++m_counter});
}

void PendingAutoBillDraftOpenNotifier::bumpIfPending()
{
    AutoBillDraftOpenRequest current = state();
    if (!current.isPending())
        return;
    // The ids stay and only the number moves on: a request with seq 3 goes out again as 4, and a
    // late consume(3) then does nothing.
    current.seq = ++m_counter;
    publish(std::move(current));
}

void PendingAutoBillDraftOpenNotifier::consume(qint64 seq)
{
    const AutoBillDraftOpenRequest current = state();
    if (current.seq != seq || !current.isPending())
        return;
    publish({std::nullopt, std::nullopt, current.seq});
}

// m_counter is left alone, so a seq handed out before the reset cannot match a request made after
// it.
void PendingAutoBillDraftOpenNotifier::rebuild() { publish(AutoBillDraftOpenRequest()); }

void PendingAutoBillDraftOpenNotifier::publish(AutoBillDraftOpenRequest next)
{
    // The state is set before the signal, so a slot on changed() that calls state() reads the new
    // request.
    m_container->setState(pendingAutoBillDraftOpenProvider, std::move(next));
    emit changed();
}

PendingAutoBillDraftOpenNotifier* pendingAutoBillDraftOpen(fw::ProviderContainer* container)
{
    if (!container)
        return nullptr;
    auto* notifier = container->findChild<PendingAutoBillDraftOpenNotifier*>(QString(), Qt::FindDirectChildrenOnly);
    if (!notifier)
        notifier = new PendingAutoBillDraftOpenNotifier(container, container);
    return notifier;
}

int PendingCapturedEvents::push(const QList<auto_bill::CapturedPaymentEvent>& events)
{
    int kept = 0;
    for (const auto_bill::CapturedPaymentEvent& e : events) {
        // With 60 events waiting and 10 pushed, the first 4 are kept and 4 is returned.
        if (m_events.size() >= kLimit)
            break;
        m_events.append(e);
        ++kept;
    }
    return kept;
}

QList<auto_bill::CapturedPaymentEvent> PendingCapturedEvents::take()
{
    QList<auto_bill::CapturedPaymentEvent> out;
    // The swap empties the queue before the caller handles anything, so events pushed meanwhile
    // start a fresh list.
    out.swap(m_events);
    return out;
}

PendingCapturedEvents* pendingCapturedEvents(fw::ProviderContainer* container)
{
    if (!container)
        return nullptr;
    auto* queue = container->findChild<PendingCapturedEvents*>(QString(), Qt::FindDirectChildrenOnly);
    if (!queue)
        queue = new PendingCapturedEvents(container);
    return queue;
}

} // namespace zm::capture
