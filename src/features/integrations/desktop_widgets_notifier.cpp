/*
 * Holds the last known widget snapshot, placed counts and host capability, and derives the tab's
 * texts from them on demand. inputsChanged copies whatever the followed providers currently have
 * and raises one shared signal. Syncing and pinning run through one AsyncAction and finish by
 * invalidating widget providers, so new data comes back through inputsChanged and is not set
 * directly. A sync is refused while the action is busy; a pin makes no such check.
 */
#include "features/integrations/desktop_widgets_notifier.h"

#include "core/failure.h"
#include "features/integrations/integration_hub_rules.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"

namespace zm::integrations {

using automation::kDesktopWidgetKinds;

DesktopWidgetsNotifier::DesktopWidgetsNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] {
          // `syncing` notifies through the first signal, the other changeable properties through
          // the second.
          emit syncingChanged();
          emit changed();
      })
{}

// Running operations hold `this`, so the action is told before the members are destroyed.
DesktopWidgetsNotifier::~DesktopWidgetsNotifier() { m_action.ownerGone(); }

void DesktopWidgetsNotifier::followInputs()
{
    inputs().follow(capture::widgetSnapshotProvider);
    inputs().follow(capture::activeWidgetCountsProvider);
    inputs().follow(appWidgetBridgeProvider);
}

void DesktopWidgetsNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const fw::ProviderSnapshot snapshot = c->snapshot(capture::widgetSnapshotProvider, false);
    // A value wins over an error and clears the old message. An error without a value sets the
    // message but leaves the last snapshot, so `loaded` stays true. While neither is there, both
    // members stay as they were.
    if (const std::optional<WidgetSnapshotPayload> value = inputs().valueOf(capture::widgetSnapshotProvider)) {
        m_snapshot = *value;
        m_loadError.clear();
    } else if (snapshot.status == fw::ProviderStatus::error) {
        // An error without text gets a general message, so loadError is not empty after a failure.
        m_loadError = snapshot.errorMessage.isEmpty() ? QStringLiteral("操作未完成，请重试。") : snapshot.errorMessage;
    }
    if (const std::optional<WidgetCounts> counts = inputs().valueOf(capture::activeWidgetCountsProvider))
        m_counts = *counts;
    // Two tests are needed: the provider may have no value, and its value may be a null pointer.
    // In both cases the last capability stays, at first "not available".
    if (const auto bridge = inputs().valueOf(appWidgetBridgeProvider); bridge && *bridge) {
        const settings::Capability capability = (*bridge)->capability();
        m_available = capability.isAvailable();
        m_capabilityMessage = capability.message();
    }
    emit changed();
}

void DesktopWidgetsNotifier::setIsOhos(bool value)
{
    // Setting the same value again raises no signal. The flag is later read by sync and pin to
    // choose the wording of their notices.
    if (m_isOhos == value)
        return;
    m_isOhos = value;
    emit changed();
}

// Without a snapshot this getter and the text getters below return an empty string; pendingText is
// the exception.
QString DesktopWidgetsNotifier::bookName() const { return m_snapshot ? m_snapshot->bookName : QString(); }
QString DesktopWidgetsNotifier::periodLabel() const { return m_snapshot ? m_snapshot->periodLabel : QString(); }
QString DesktopWidgetsNotifier::expenseText() const
{
    return m_snapshot ? formatWidgetMoney(m_snapshot->expenseFormatted()) : QString();
}
QString DesktopWidgetsNotifier::incomeText() const
{
    return m_snapshot ? formatWidgetMoney(m_snapshot->incomeFormatted()) : QString();
}
QString DesktopWidgetsNotifier::todayExpenseText() const
{
    return m_snapshot ? formatWidgetMoney(m_snapshot->todayExpenseFormatted()) : QString();
}
QString DesktopWidgetsNotifier::summaryTail() const { return m_snapshot ? monthSummaryTail(*m_snapshot) : QString(); }
QString DesktopWidgetsNotifier::pendingText() const
{
    // Without a snapshot the count is taken as 0 and still goes through the same wording.
    return smartQuickPendingText(m_snapshot ? m_snapshot->pendingDraftCount : 0);
}

// The per-kind lists all walk kDesktopWidgetKinds in order, so one index means the same kind in
// each of them, and it is also the number pinWidget expects.
QStringList DesktopWidgetsNotifier::kindIds() const
{
    QStringList out;
    for (const DesktopWidgetKind kind : kDesktopWidgetKinds)
        out << desktopWidgetKindInfo(kind).id;
    return out;
}

QStringList DesktopWidgetsNotifier::kindTitles() const
{
    QStringList out;
    for (const DesktopWidgetKind kind : kDesktopWidgetKinds)
        out << desktopWidgetKindInfo(kind).title;
    return out;
}

QStringList DesktopWidgetsNotifier::kindSizeLabels() const
{
    QStringList out;
    for (const DesktopWidgetKind kind : kDesktopWidgetKinds)
        out << desktopWidgetKindInfo(kind).sizeLabel;
    return out;
}

QStringList DesktopWidgetsNotifier::kindDescriptions() const
{
    QStringList out;
    for (const DesktopWidgetKind kind : kDesktopWidgetKinds)
        out << desktopWidgetKindInfo(kind).description;
    return out;
}

QList<int> DesktopWidgetsNotifier::placedCounts() const
{
    QList<int> out;
    for (const DesktopWidgetKind kind : kDesktopWidgetKinds) {
        const auto it = m_counts.find(kind);
        // A kind missing from the map yields 0 and is not skipped, which keeps the positions
        // aligned with the other lists.
        out << (it == m_counts.end() ? 0 : it->second);
    }
    return out;
}

// The namespace qualifier is needed: an unqualified call would find this member function first and
// recurse without end.
bool DesktopWidgetsNotifier::monthBarUsesOneRow(double width) const { return integrations::monthBarUsesOneRow(width); }

void DesktopWidgetsNotifier::syncSnapshot()
{
    if (m_action.busy())
        return;
    syncAsync();
}

QCoro::Task<> DesktopWidgetsNotifier::syncAsync()
{
    // Guarded, because the container may be destroyed while the operation waits; it is tested
    // before use and again after the last wait.
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        if (!c)
            co_return;
        WidgetSnapshotServicePtr service = co_await m_action.step(c->read(widgetSnapshotServiceProvider));
        // Read before the push, so the notice describes the host as it was when the push began.
        const settings::Capability capability = service->capability();
        const bool available = capability.isAvailable();
        const bool cards = isServiceCardPlatform(m_isOhos, capability.message());
        // The providers are invalidated only after the push. If the push throws, invalidation and
        // success notice are both skipped and the failure handler sends the notice.
        co_await m_action.step(service->syncToPlatform());
        if (c) {
            c->invalidate(capture::widgetSnapshotProvider);
            c->invalidate(capture::activeWidgetCountsProvider);
        }
        emit notice(widgetSyncNotice(available, cards));
    };
    // The exception itself is not used; the text comes from the action. `alive` is captured
    // separately because `this` may no longer exist when the handler runs, and must not be touched
    // then.
    fw::AsyncAction::FailureHandler failed = [this, alive = m_action.liveness()](std::exception_ptr) {
        if (alive)
            emit notice(m_action.errorMessage());
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

void DesktopWidgetsNotifier::pinWidget(int kind)
{
    // The index comes from QML, so values outside the array are ignored. With four kinds, 0 to 3
    // pass, while -1 and 4 do nothing.
    if (kind < 0 || kind >= int(std::size(kDesktopWidgetKinds)))
        return;
    pinAsync(kDesktopWidgetKinds[kind]);
}

QCoro::Task<> DesktopWidgetsNotifier::pinAsync(DesktopWidgetKind kind)
{
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, kind]() -> QCoro::Task<> {
        if (!c)
            co_return;
        WidgetSnapshotServicePtr service = co_await m_action.step(c->read(widgetSnapshotServiceProvider));
        const bool cards = isServiceCardPlatform(m_isOhos, service->capability().message());
        const bool accepted = co_await m_action.step(service->requestPinWidget(kind));
        // Only the counts are read again; placing a widget does not alter the snapshot.
        if (c)
            c->invalidate(capture::activeWidgetCountsProvider);
        // Sent whether or not the host accepted; the result only changes the text.
        emit notice(widgetPinNotice(accepted, cards, desktopWidgetKindInfo(kind).title));
    };
    fw::AsyncAction::FailureHandler failed = [this, alive = m_action.liveness()](std::exception_ptr) {
        if (alive)
            emit notice(m_action.errorMessage());
    };
    // Uses `launch` where syncAsync uses `run`. With no busy check before it, a second pin can be
    // requested while the first is still waiting.
    co_await m_action.launch(std::move(body), std::move(failed));
}

} // namespace zm::integrations
