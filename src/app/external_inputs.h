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

#include "domain/settings/app_settings.h"
#include "features/framework/async_action.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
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

class ExternalInputs : public QObject {
    Q_OBJECT

public:
    static constexpr int kQueueLimit = 64;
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

signals:
    // An auto-bill draft route asked for a draft to be opened.
    void autoBillDraftOpenRequested(const QString& captureId, qint64 draftId);

private:
    bool locked() const { return m_conditions.locked && m_conditions.locked(); }
    bool restricted() const { return m_conditions.restricted && m_conditions.restricted(); }
    bool backgrounded() const { return m_conditions.backgrounded && m_conditions.backgrounded(); }
    void enqueueLaunchRoute(const QString& route);

    QPointer<fw::AppScope> m_scope;
    Conditions m_conditions;
    std::deque<QString> m_pendingLaunchRoutes;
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
