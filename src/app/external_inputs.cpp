/*
 * Takes what reaches the application from outside (launch routes, deep links, prompt actions) and
 * turns it into navigation, and decides once whether start-up opens the quick-record editor. Input
 * that arrives while the application is locked or restricted waits in bounded queues until a drain
 * call; the rest goes straight on, and the resulting routes meet in handleLaunchRoute, which
 * chooses between going, pushing and staying. Links that meet a busy database are kept with their
 * command id and retried with a growing delay. The flag that outside input has arrived is shared
 * by these paths and keeps the quick-record editor from opening over it.
 */
#include "app/external_inputs.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/db/failures.h"
#include "domain/automation/url_scheme.h"

#include <chrono>

#include "domain/settings/launch_routes.h"
#include "features/framework/app_providers.h"
#include "features/framework/app_scope.h"
#include "features/capture/pending_automation_inputs.h"
#include "features/framework/route_location.h"

#include <QVariantMap>

#include <QCoro/QCoroTask>

namespace zm {

namespace {

const QString kAutoBillPath = QStringLiteral("/automation/auto-bill");
const QString kNewRecordPath = QStringLiteral("/record/new");

// Routes that are switched to with go instead of being pushed. A query is accepted for two of
// them: "/stats?x=1" is a branch route, "/assets?x=1" is not and gets pushed.
bool isBranchLaunchRoute(const QString& route)
{
    return route == QLatin1String("/") || route == QLatin1String("/stats") || route == QLatin1String("/assets")
        || route == QLatin1String("/me") || route.startsWith(QLatin1String("/stats?"))
        || route.startsWith(QLatin1String("/me?"));
}

QString pathOf(const QString& location) { return fw::RouteLocation::parse(location).path; }

// Waits until the pushed editor is closed, then clears the start-up flags
// unless another editor was auto-opened meanwhile (`clear` is guarded by
// the owner's liveness).
QCoro::Task<> clearWhenClosed(fw::Router* router, QString location, std::function<void()> clear)
{
    // Location is taken by value, so the coroutine frame owns its text for as long as the editor
    // stays open.
    co_await router->pushForResult(location);
    clear();
}

} // namespace

HostCall hostCallOf(const QString& method)
{
    if (method == QLatin1String("onDeepLink"))
        return HostCall::deepLink;
    if (method == QLatin1String("onCapturedEvent"))
        return HostCall::capturedEvent;
    if (method == QLatin1String("onSharedPayload"))
        return HostCall::sharedPayload;
    if (method == QLatin1String("onPromptAction"))
        return HostCall::promptAction;
    return HostCall::unknown;
}

// True means the action writes to the database, false that it just opens something, and none that
// the arguments are not a map, the action is unknown or its id is missing.
std::optional<bool> promptActionChangesDatabase(const QVariant& arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = arguments.toMap();
    const QString action = map.value(QStringLiteral("action")).toString();
    // An id that does not convert, or is zero or negative, counts as missing: "12" passes, "0" and
    // "abc" do not.
    auto positive = [&](const char* key) {
        bool ok = false;
        const qint64 id = map.value(QLatin1String(key)).toLongLong(&ok);
        return ok && id > 0;
    };
    auto present = [&](const char* key) { return !map.value(QLatin1String(key)).toString().trimmed().isEmpty(); };
    if (action == QLatin1String("confirm_draft") || action == QLatin1String("ignore_draft"))
        return positive("draftId") ? std::optional<bool>(true) : std::nullopt;
    if (action == QLatin1String("edit_draft"))
        return positive("draftId") ? std::optional<bool>(false) : std::nullopt;
    if (action == QLatin1String("undo_record"))
        return present("recordId") ? std::optional<bool>(true) : std::nullopt;
    if (action == QLatin1String("edit_record"))
        return present("recordId") ? std::optional<bool>(false) : std::nullopt;
    return std::nullopt;
}

// Lists and maps are converted recursively. Map entries whose key is not text are left out, and a
// value of any other kind becomes an invalid QVariant.
QVariant variantOfHostArgument(const embedding::EncodableValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isInt())
        return value.toInt();
    if (value.isDouble())
        return value.toDouble();
    if (value.isText())
        return value.toText();
    if (value.isList()) {
        QVariantList list;
        for (const embedding::EncodableValue& item : value.toList())
            list.append(variantOfHostArgument(item));
        return list;
    }
    if (value.isMap()) {
        QVariantMap map;
        for (const auto& [key, item] : value.toMap())
            if (key.isText())
                map.insert(key.toText(), variantOfHostArgument(item));
        return map;
    }
    return {};
}

ExternalInputs::ExternalInputs(fw::AppScope* scope, Conditions conditions, QObject* parent)
    : QObject(parent), m_scope(scope), m_conditions(std::move(conditions))
{
    // Each retry has to be armed again explicitly, which lets scheduleBusyRetry choose a new delay
    // every time.
    m_busyRetry.setSingleShot(true);
    connect(&m_busyRetry, &QTimer::timeout, this, &ExternalInputs::retryBusyLinks);
}

// Answers whether a host call may be delivered now. A refusal can still have an effect: it may
// record that outside input has arrived, which later stops evaluateStartupQuickRecord from opening
// its editor.
bool ExternalInputs::canAcceptLiveAutomationCall(const QString& method, const QVariant& arguments)
{
    if (!m_scope || locked())
        return false;
    const HostCall call = hostCallOf(method);
    // Captured events are refused in the background even when nothing is restricted.
    if (call == HostCall::capturedEvent && backgrounded())
        return false;
    // A method this application does not know is never delivered.
    if (call == HostCall::unknown)
        return false;
    if (!restricted())
        return true;
    switch (call) {
    case HostCall::sharedPayload: return true;
    case HostCall::capturedEvent: return false;
    case HostCall::promptAction: {
        const std::optional<bool> changes = promptActionChangesDatabase(arguments);
        if (!changes)
            return false;
        if (*changes) {
            // A refused confirm_draft or undo_record counts as arrived input, a refused
            // ignore_draft does not, so the latter leaves the quick-record start possible.
            if (arguments.toMap().value(QStringLiteral("action")).toString() != QLatin1String("ignore_draft"))
                m_externalInputArrived = true;
            return false;
        }
        return true;
    }
    case HostCall::deepLink: {
        // Pure navigation passes; any other non-empty link waits and counts
        // as arrived.
        const QString link = arguments.toString().trimmed();
        if (automation::tryResolvePureUiUrlSchemeRoute(link))
            return true;
        if (!link.isEmpty())
            m_externalInputArrived = true;
        return false;
    }
    case HostCall::unknown: break;
    }
    return false;
}

void ExternalInputs::enqueueLaunchRoute(const QString& route)
{
    // When the queue is full the new route is dropped and the older ones stay.
    if (int(m_pendingLaunchRoutes.size()) < kQueueLimit)
        m_pendingLaunchRoutes.push_back(route);
}

void ExternalInputs::handleLiveLaunchRoute(const QString& route)
{
    if (!m_scope)
        return;
    // A route that the sanitiser rejects is dropped here, before it can take a place in the queue.
    const std::optional<QString> safe = settings::sanitizeExternalLaunchRoute(route);
    if (!safe)
        return;
    if (locked())
        enqueueLaunchRoute(*safe);
    else
        handleLaunchRoute(*safe);
}

bool ExternalInputs::drainLaunchRoutes()
{
    if (!m_scope || locked() || m_pendingLaunchRoutes.empty())
        return false;
    std::deque<QString> taken;
    // The queue is emptied before any route is handled, so a route that is queued meanwhile lands
    // in the fresh queue and does not disturb this loop.
    taken.swap(m_pendingLaunchRoutes);
    QStringList routes;
    for (const QString& r : taken) {
        // Checked here as well, because enqueueLaunchRoute stores what it is given unchecked.
        if (const std::optional<QString> safe = settings::sanitizeExternalLaunchRoute(r))
            routes << *safe;
    }
    // When every queued route is rejected the queue is still emptied, but the call reports nothing
    // found and does not mark outside input as arrived.
    if (routes.isEmpty())
        return false;
    m_externalInputArrived = true;
    for (const QString& r : routes)
        handleLaunchRoute(r);
    return true;
}

QCoro::Task<bool> ExternalInputs::drainHostLaunchRoute()
{
    // Taken before the await: afterwards this object may be gone, and the token has to be tested
    // before any member is touched.
    const fw::Liveness alive = m_action.liveness();
    if (!m_scope || locked() || !m_hostLaunchRoutes)
        co_return false;
    std::optional<QString> route;
    try {
        // A local copy keeps the callable alive through the await even if the member is replaced
        // meanwhile.
        const LaunchRouteSource source = m_hostLaunchRoutes;
        route = settings::sanitizeExternalLaunchRoute(co_await source());
    } catch (const Failure&) {
        // No route this time: the host keeps it for the next drain.
        countDropped(DropReason::backgroundChore);
    }
    if (!alive || !m_scope || !route)
        co_return false;
    m_externalInputArrived = true;
    // The lock is asked again because it may have closed during the await; the route is then
    // queued instead of being lost.
    if (locked())
        enqueueLaunchRoute(*route);
    else
        handleLaunchRoute(*route);
    co_return true;
}

void ExternalInputs::handleLaunchRoute(const QString& route)
{
    if (!m_scope || route.trimmed().isEmpty())
        return;
    m_externalInputArrived = true;
    fw::Router* router = m_scope->router();

    // A draft request: the auto-bill page picks it up.
    const fw::RouteLocation target = fw::RouteLocation::parse(route);
    bool draftRequest = false;
    if (target.path == kAutoBillPath) {
        const std::optional<qint64> draftId =
            fw::parseRouteInteger(target.query.value(QStringLiteral("draftId")).toString());
        const QString captureId = target.query.value(QStringLiteral("captureId")).toString().trimmed();
        // Either id is enough. "draftId=12" alone requests draft 12 with an empty capture id,
        // "draftId=0&captureId=abc" requests capture abc without a draft id, and "draftId=0" alone
        // is plain navigation.
        if ((draftId && *draftId > 0) || !captureId.isEmpty()) {
            if (!captureId.isEmpty())
                recordClickedAutoBillCaptureId(captureId);
            capture::pendingAutoBillDraftOpen(m_scope->container())
                ->requestOpen(captureId, draftId && *draftId > 0 ? draftId : std::nullopt);
            draftRequest = true;
        }
    }

    // Current is the router's own location; effective looks through the workspace to the page
    // shown inside it. Both are compared below so that a page already in front is not opened
    // twice.
    const QString current = currentTopRouteUri();
    const QString effective = effectiveTopRouteUri();
    // An editor that start-up opened by itself gives way to the incoming route instead of staying
    // beneath it.
    const bool replaceEditor = m_editorAutoOpened && pathOf(current) == kNewRecordPath && router->canPop();
    if (replaceEditor) {
        m_editorAutoOpened = false;
        m_editorTouched = false;
        // The wanted editor is already open. With its flags cleared it no longer counts as opened
        // automatically, so dismissAutoOpenedStartupEditorIfNeeded leaves it alone.
        if (current == route)
            return;
    } else {
        // Just the paths are compared, since the ids in the query may differ: the open page
        // receives the draft through the pending request made above.
        if (draftRequest && (pathOf(current) == kAutoBillPath || pathOf(effective) == kAutoBillPath))
            return;
        if (route == current || route == effective)
            return;
    }

    if (isBranchLaunchRoute(route)) {
        router->go(route);
        return;
    }
    // Popping before the push means that going back from the new page does not return to the
    // automatic editor.
    if (replaceEditor)
        router->pop();
    router->push(route);
}

void ExternalInputs::handleLiveDeepLink(const QString& link)
{
    const QString trimmed = link.trimmed();
    if (!m_scope || trimmed.isEmpty())
        return;
    m_externalInputArrived = true;
    const std::optional<QString> pure = automation::tryResolvePureUiUrlSchemeRoute(trimmed);
    // Being locked holds back every link; being restricted holds back those that are more than
    // pure navigation.
    if (locked() || (restricted() && !pure)) {
        if (int(m_pendingDeepLinks.size()) < kQueueLimit)
            m_pendingDeepLinks.push_back(trimmed);
        return;
    }
    // While restricted, a link that gets this far is pure navigation, so it opens without the
    // runner.
    if (restricted() || !m_linkRunner) {
        if (pure)
            handleLaunchRoute(*pure);
        return;
    }
    std::deque<LinkRun> one;
    one.push_back({trimmed, std::nullopt});
    runLinks(std::move(one));
}

bool ExternalInputs::drainDeepLinks()
{
    if (!m_scope || locked() || restricted() || (m_pendingDeepLinks.empty() && m_busyLinks.empty()))
        return false;
    std::deque<LinkRun> taken;
    // Busy links go first with the command ids they already have, then the waiting ones, which get
    // theirs in runLinks.
    for (auto& [link, commandId] : m_busyLinks)
        taken.push_back({std::move(link), std::move(commandId)});
    m_busyLinks.clear();
    // The links this timer was armed for are part of the current run.
    m_busyRetry.stop();
    for (QString& link : m_pendingDeepLinks)
        taken.push_back({std::move(link), std::nullopt});
    m_pendingDeepLinks.clear();
    runLinks(std::move(taken));
    return true;
}

void ExternalInputs::scheduleBusyRetry()
{
    // Several busy links in one run share one timer, so the delay grows once per armed retry and
    // not once per link.
    if (m_busyRetry.isActive())
        return;
    m_busyRetry.start(m_busyRetryMs);
    // The doubled delay applies to the next arming and stops growing at the maximum; runLinks sets
    // it back when no busy link is left.
    m_busyRetryMs = std::min(m_busyRetryMs * 2, kBusyRetryMaxMs);
}

void ExternalInputs::retryBusyLinks()
{
    if (!m_scope || m_busyLinks.empty())
        return;
    // Locked or restricted: asked again later, or run by the next drain.
    if (locked() || restricted())
        return scheduleBusyRetry();
    std::deque<LinkRun> taken;
    for (auto& [link, commandId] : m_busyLinks)
        taken.push_back({std::move(link), std::move(commandId)});
    m_busyLinks.clear();
    runLinks(std::move(taken));
}

// The links are taken by value, so the coroutine frame owns them across the awaits. They run one
// after another, each waiting for the previous one to end.
QCoro::Task<> ExternalInputs::runLinks(std::deque<LinkRun> links)
{
    const fw::Liveness alive = m_action.liveness();
    for (const LinkRun& run : links) {
        if (!alive || !m_linkRunner)
            break;
        QString commandId;
        if (run.commandId) {
            commandId = *run.commandId;
        } else {
            const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
            // The sequence number keeps ids distinct even when two links fall into the same
            // microsecond: the third link gets "live-deeplink:3:" followed by the time.
            commandId = QStringLiteral("live-deeplink:%1:%2").arg(++m_linkSequence).arg(micros);
        }
        std::optional<QString> route;
        bool busy = false;
        try {
            // Copied so that replacing the runner during the await cannot destroy the one in use.
            const LinkRunner runner = m_linkRunner;
            route = co_await runner(run.link, commandId);
        } catch (const Failure& f) {
            // A link that cannot be run opens nothing; the next link still
            // runs. One that met a busy database wrote nothing and runs
            // again under the same command id.
            busy = isDatabaseBusy(f);
        }
        if (!alive)
            co_return;
        if (busy) {
            if (int(m_busyLinks.size()) < kQueueLimit)
                m_busyLinks.emplace_back(run.link, commandId);
            scheduleBusyRetry();
            continue;
        }
        // The delay returns to its first value only when no earlier link is still waiting for the
        // database.
        if (m_busyLinks.empty())
            m_busyRetryMs = kBusyRetryFirstMs;
        if (route && !route->isEmpty())
            handleLaunchRoute(*route);
    }
}

void ExternalInputs::openPromptResult(const auto_bill::AutoBillPromptActionResult& result)
{
    // A route takes precedence. Without one, a message that belongs to a draft opens that draft on
    // the auto-bill page; a result with neither opens nothing.
    if (result.route)
        handleLaunchRoute(*result.route);
    else if (result.message && result.draftId)
        handleLaunchRoute(QStringLiteral("/automation/auto-bill?draftId=") + QString::number(*result.draftId));
}

void ExternalInputs::openPromptResults(const QList<auto_bill::AutoBillPromptActionResult>& results)
{
    for (const auto_bill::AutoBillPromptActionResult& r : results)
        openPromptResult(r);
}

QCoro::Task<> ExternalInputs::handleLivePromptAction(auto_bill::AutoBillPromptActionEvent event)
{
    if (!m_scope || !m_promptRunner)
        co_return;
    const fw::Liveness alive = m_action.liveness();
    auto_bill::AutoBillPromptActionResult result;
    try {
        const PromptRunner runner = m_promptRunner;
        result = co_await runner(event);
    } catch (const Failure& f) {
        // The failure is turned into an ordinary result, so an action that failed on draft 12
        // opens the auto-bill page with draftId=12 through openPromptResult.
        result.action = event.action;
        result.draftId = event.draftId;
        result.message = f.message();
    }
    if (alive)
        openPromptResult(result);
}

void ExternalInputs::recordClickedAutoBillCaptureId(const QString& captureId)
{
    const QString id = captureId.trimmed();
    if (id.isEmpty())
        return;
    // The oldest ids make room first, so the list keeps the latest clicks within its limit.
    while (int(m_clickedCaptureIds.size()) >= kClickedCaptureIdLimit)
        m_clickedCaptureIds.pop_front();
    m_clickedCaptureIds.push_back(id);
}

// Consumes one matching entry: after a single recorded click the first call gives true and the
// next one false. Ids are trimmed here as they are when recorded, so surrounding spaces do not
// matter.
bool ExternalInputs::takeClickedAutoBillCaptureId(const QString& captureId)
{
    const QString id = captureId.trimmed();
    for (auto it = m_clickedCaptureIds.begin(); it != m_clickedCaptureIds.end(); ++it) {
        if (*it == id) {
            m_clickedCaptureIds.erase(it);
            return true;
        }
    }
    return false;
}

QStringList ExternalInputs::clickedAutoBillCaptureIds() const
{
    return {m_clickedCaptureIds.begin(), m_clickedCaptureIds.end()};
}

QString ExternalInputs::currentTopRouteUri() const { return m_scope ? m_scope->router()->location() : QString(); }

QString ExternalInputs::effectiveTopRouteUri() const
{
    const QString current = currentTopRouteUri();
    const fw::RouteLocation loc = fw::RouteLocation::parse(current);
    if (loc.path != QLatin1String("/workspace"))
        return current;
    const QString target = loc.query.value(QStringLiteral("target")).toString().trimmed();
    // A target is used when it is an absolute path; otherwise the workspace's default page is
    // worked out below.
    if (target.startsWith(u'/') && !fw::RouteLocation::parse(target).path.isEmpty())
        return target;
    settings::AppSettings settings = settings::AppSettings::defaults();
    // Settings are read if their provider already exists and holds a value; until then the
    // defaults decide the pinned routes.
    if (m_scope && m_scope->container()->exists(appSettingsProvider.id())) {
        const fw::ProviderSnapshot s = m_scope->container()->snapshot(appSettingsProvider, false);
        if (s.hasValue)
            settings = s.value.value<settings::AppSettings>();
    }
    const bool tablet = m_conditions.tablet && m_conditions.tablet();
    const QStringList pins = settings.effectiveSidebarPinnedRoutes(tablet);
    // The first pinned route stands for the page in front, with the budget page when nothing is
    // pinned.
    return pins.isEmpty() ? QStringLiteral("/budget") : pins.first();
}

// Returns true in the one call that settles the question, whether or not an editor opens. False
// means it was settled before or cannot be settled yet, as when the settings are not loaded or the
// application is locked.
bool ExternalInputs::evaluateStartupQuickRecord(const std::optional<settings::AppSettings>& settings)
{
    if (!m_scope || m_quickRecordDecided || !settings || locked())
        return false;
    // Pending routes from outside are served first and claim the start.
    const bool found = drainLaunchRoutes();
    // Asked again after the routes were handled; if locked now, the decision stays open for a
    // later call.
    if (locked())
        return false;
    m_quickRecordDecided = true;
    if (!settings->launchToQuickRecord() || found || m_externalInputArrived)
        return true;
    const fw::RouteLocation here = fw::RouteLocation::parse(currentTopRouteUri());
    // The editor opens over the plain home page alone: another page, a query or an active popup
    // means something is already going on.
    if (here.path != QLatin1String("/") || !here.query.isEmpty() || m_scope->popups()->hasActivePopup())
        return true;
    const qint64 type = settings->defaultRecordType();
    // An expense needs no parameter; any other type is passed on in the query.
    const QString route = ledger::recordTypeOf(type) == ledger::RecordType::expense
        ? kNewRecordPath
        : kNewRecordPath + QStringLiteral("?type=") + QString::number(type);
    m_editorAutoOpened = true;
    m_editorTouched = false;
    const quint64 generation = ++m_editorGeneration;
    clearWhenClosed(m_scope->router(), route, m_action.guard([this, generation] {
        // The number ties this cleanup to its own editor: when a later one has raised the
        // generation, the flags belong to that one and stay.
        if (m_editorGeneration == generation) {
            m_editorAutoOpened = false;
            m_editorTouched = false;
        }
    }));
    return true;
}

void ExternalInputs::noteStartupEditorTouched()
{
    // Counts only while the automatic editor is in front; from then on
    // dismissAutoOpenedStartupEditorIfNeeded no longer closes it.
    if (m_editorAutoOpened && pathOf(currentTopRouteUri()) == kNewRecordPath)
        m_editorTouched = true;
}

void ExternalInputs::dismissAutoOpenedStartupEditorIfNeeded()
{
    if (!m_scope || m_editorTouched || !m_editorAutoOpened)
        return;
    if (pathOf(currentTopRouteUri()) != kNewRecordPath)
        return;
    // The flags change together with the pop, so when nothing can be popped the editor keeps its
    // automatic status.
    if (m_scope->router()->canPop()) {
        m_editorAutoOpened = false;
        m_editorTouched = false;
        m_scope->router()->pop();
    }
}

} // namespace zm
