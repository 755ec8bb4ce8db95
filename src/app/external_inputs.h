// Inputs that reach the application from outside (notification launch
// routes, deep links, prompt actions, shared payloads, captured payment
// events): whether each may act now, must wait in a bounded queue, or must
// stay with the host; and the navigation of accepted routes.
//
// Every route from outside passes sanitizeExternalLaunchRoute before the
// router sees it. The gate the automation bridge asks before delivering a
// host call denies methods it does not know.
//
// The start-up quick record lives here too: it opens a new record after a
// cold start when the settings ask for it and nothing from outside claimed
// the start, and an editor it opened gives way to a launch route.
#pragma once

#include "data/auto_bill/auto_bill_service.h"
#include "domain/settings/app_settings.h"
#include "embedding/method_codec.h"
#include "features/framework/async_action.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <deque>
#include <functional>
#include <utility>
#include <optional>

namespace zm::fw {
class AppScope;
}

namespace zm {

// The host calls the automation bridge delivers live.
enum class HostCall { deepLink, capturedEvent, sharedPayload, promptAction, unknown };

// "onDeepLink", "onCapturedEvent", "onSharedPayload", "onPromptAction";
// anything else is unknown.
HostCall hostCallOf(const QString& method);

// The actions of a prompt answer and whether each changes the database.
// None when `arguments` is not a map with a known "action" and the id the
// action needs ("draftId" for draft actions, "recordId" for record actions).
std::optional<bool> promptActionChangesDatabase(const QVariant& arguments);

// A host call's argument as the gate reads it: maps, lists, texts, numbers
// and booleans as their QVariant forms.
QVariant variantOfHostArgument(const embedding::EncodableValue& value);

class ExternalInputs : public QObject {
    Q_OBJECT

public:
    static constexpr int kQueueLimit = 64;

    // Runs one link from outside under its command id (the application's
    // link executor); the route to open, or none (nothing to open, or the
    // runner showed its failure).
    using LinkRunner = std::function<QCoro::Task<std::optional<QString>>(QString link, QString commandId)>;
    // Runs one tap on a capture prompt (the capture service).
    using PromptRunner =
        std::function<QCoro::Task<auto_bill::AutoBillPromptActionResult>(auto_bill::AutoBillPromptActionEvent)>;
    static constexpr int kClickedCaptureIdLimit = 32;

    // The conditions the gate reads; each defaults to false.
    struct Conditions {
        std::function<bool()> locked; // the app lock is engaged
        std::function<bool()> restricted; // start-up block or critical phase
        std::function<bool()> backgrounded; // the application is not in front
        std::function<bool()> tablet; // for the default pins
    };

    ExternalInputs(fw::AppScope* scope, Conditions conditions, QObject* parent = nullptr);

    // The gate of host calls: false while locked, false for captured events
    // in the background, true when not restricted; while restricted only
    // shared payloads, prompt actions that do not change the database and
    // deep links that are pure navigation pass. Unknown methods are denied.
    // A refused database-changing prompt action (other than "ignore_draft")
    // and a refused non-empty deep link count as an external input.
    bool canAcceptLiveAutomationCall(const QString& method, const QVariant& arguments);

    // A launch route delivered live: sanitised (refused ones are dropped),
    // queued while locked (at most 64), else navigated to.
    void handleLiveLaunchRoute(const QString& route);
    // Navigation to an accepted route: branch routes ("/", "/stats", "/assets",
    // "/me", "/stats?…", "/me?…") replace the location, others are pushed,
    // in place of an auto-opened start-up editor when one is on top. A route
    // equal to the current (or effective) location does nothing.
    void handleLaunchRoute(const QString& route);
    // Takes the queued launch routes (sanitised again) when not locked and
    // navigates to each in order; true when any remained.
    bool drainLaunchRoutes();
    // Where the route of a reminder clicked while nobody could take it waits
    // (the reminder scheduler's consumePendingLaunchRoute).
    using LaunchRouteSource = std::function<QCoro::Task<std::optional<QString>>()>;
    void setHostLaunchRouteSource(LaunchRouteSource source) { m_hostLaunchRoutes = std::move(source); }
    // When not locked, takes the route waiting at the source (sanitised):
    // queued when the app locked meanwhile, else navigated to. True when
    // there was one; a failing source counts as none.
    QCoro::Task<bool> drainHostLaunchRoute();

    // ---- links and prompt taps ----------------------------------------
    void setLinkRunner(LinkRunner runner) { m_linkRunner = std::move(runner); }
    void setPromptRunner(PromptRunner runner) { m_promptRunner = std::move(runner); }
    // A link delivered live: while locked, or while restricted unless it is
    // pure navigation, it waits (at most 64, later ones dropped); a pure
    // link while restricted navigates at once; otherwise the runner runs it
    // under "live-deeplink:" + a sequence number + ":" + microseconds and
    // its route is opened. A run that meets a busy database (the runner
    // throws db::isDatabaseBusy's Failure) is kept with its command id (at
    // most 64) and run again after kBusyRetryFirstMs, doubling up to
    // kBusyRetryMaxMs (later while locked or restricted), until the
    // database takes it: it books once.
    void handleLiveDeepLink(const QString& link);
    // Runs the waiting links in order when neither locked nor restricted,
    // the ones kept after a busy database first; true when any waited.
    bool drainDeepLinks();
    QStringList pendingDeepLinks() const { return {m_pendingDeepLinks.begin(), m_pendingDeepLinks.end()}; }
    // The links kept after a busy database, with their command ids.
    QList<std::pair<QString, QString>> busyDeepLinks() const { return {m_busyLinks.begin(), m_busyLinks.end()}; }
    static constexpr int kBusyRetryFirstMs = 250;
    static constexpr int kBusyRetryMaxMs = 8000;
    // Runs a tap the gate let through: opens its route; a refusal with a
    // draft opens the auto-bill page at that draft; other refusals are
    // dropped (the runner reports them).
    QCoro::Task<> handleLivePromptAction(auto_bill::AutoBillPromptActionEvent event);
    // Opens the routes of taps run from the host's queue, as above.
    void openPromptResults(const QList<auto_bill::AutoBillPromptActionResult>& results);

    // Remembers a capture id the user opened (the oldest goes beyond 32).
    void recordClickedAutoBillCaptureId(const QString& captureId);
    // Removes the id and answers whether it was remembered.
    bool takeClickedAutoBillCaptureId(const QString& captureId);
    QStringList clickedAutoBillCaptureIds() const;

    QStringList pendingLaunchRoutes() const { return {m_pendingLaunchRoutes.begin(), m_pendingLaunchRoutes.end()}; }
    bool externalInputArrived() const { return m_externalInputArrived; }

    // The router's location in front.
    QString currentTopRouteUri() const;
    // The current location, except on "/workspace": its target when that is
    // a location with a path, else the first pin in force, else "/budget".
    QString effectiveTopRouteUri() const;

    // ---- start-up quick record ----------------------------------------
    // Whether the decision is final.
    bool quickRecordDecided() const { return m_quickRecordDecided; }
    bool startupEditorAutoOpened() const { return m_editorAutoOpened; }
    // Decides once per run, when settings are known and the app is not
    // locked: opens "/record/new" (with "?type=" and the default type when it
    // is not 0) when `launchToQuickRecord` is on, nothing from outside arrived
    // or was pending, the location is "/" without a query and no popup is
    // open. Answers whether the decision was made now.
    bool evaluateStartupQuickRecord(const std::optional<settings::AppSettings>& settings);
    // A pointer went down: an auto-opened editor on top counts as touched.
    void noteStartupEditorTouched();
    // Closes an auto-opened, untouched editor that is still on top.
    void dismissAutoOpenedStartupEditorIfNeeded();

private:
    bool locked() const { return m_conditions.locked && m_conditions.locked(); }
    bool restricted() const { return m_conditions.restricted && m_conditions.restricted(); }
    bool backgrounded() const { return m_conditions.backgrounded && m_conditions.backgrounded(); }
    void enqueueLaunchRoute(const QString& route);
    // A link to run and its command id (none: a new one is made).
    struct LinkRun {
        QString link;
        std::optional<QString> commandId;
    };
    QCoro::Task<> runLinks(std::deque<LinkRun> links);
    void scheduleBusyRetry();
    void retryBusyLinks();
    void openPromptResult(const auto_bill::AutoBillPromptActionResult& result);

    QPointer<fw::AppScope> m_scope;
    Conditions m_conditions;
    std::deque<QString> m_pendingLaunchRoutes;
    std::deque<QString> m_pendingDeepLinks;
    std::deque<std::pair<QString, QString>> m_busyLinks; // link, command id
    QTimer m_busyRetry;
    int m_busyRetryMs = kBusyRetryFirstMs;
    LinkRunner m_linkRunner;
    PromptRunner m_promptRunner;
    LaunchRouteSource m_hostLaunchRoutes;
    quint64 m_linkSequence = 0;
    std::deque<QString> m_clickedCaptureIds;
    bool m_externalInputArrived = false;
    bool m_quickRecordDecided = false;
    bool m_editorAutoOpened = false;
    bool m_editorTouched = false;
    quint64 m_editorGeneration = 0;
    // Last member: destroyed first, so a closing editor no longer clears
    // the flags of a gone object.
    fw::AsyncAction m_action;
};

} // namespace zm
