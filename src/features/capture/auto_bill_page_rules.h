// The auto-bill page's pure rules: the tab a "tab" argument names and the
// tab the page opens on.
#pragma once

#include "domain/auto_bill/auto_map_rules.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::capture {

// "smart"/"0" → 0, "drafts"/"draft"/"1" → 1, "rules"/"rule"/"2" → 2 (trimmed,
// case ignored); none for anything else or no text.
std::optional<int> parseExplicitTab(const std::optional<QString>& text);

// The page's arguments.
struct AutoBillPageArgs {
    std::optional<QString> tab;
    std::optional<qint64> draftId;
    std::optional<QString> captureId;

    // A draft id, or a capture id that is not blank.
    bool asksForDraft() const;
};

struct InitialTab {
    int tab = 0;
    // Whether the choice stands; otherwise the first loaded drafts list may
    // still move the page to the drafts.
    bool final = false;
    bool operator==(const InitialTab&) const = default;
};

// A draft request (argument or pending) opens the drafts, final; then the
// explicit tab, final; then the drafts when some are pending, final; else
// the smart tab, final only once the drafts have loaded.
InitialTab initialAutoBillTab(const AutoBillPageArgs& args, bool pendingDraftRequest, int draftCount,
                              bool draftsLoaded);

// Whether the first loaded drafts list moves a page whose choice was not
// final to the drafts tab.
bool movesToDraftsOnFirstList(const AutoBillPageArgs& args, bool userInteracted, int loadedCount, int shownTab);

// Which draft the page is asked to open: the pending request while its
// serial is above the last one the page consumed, else the route's own
// draft id or capture id until the page opened that draft.
struct DraftOpenTarget {
    std::optional<QString> captureId; // trimmed, never blank
    std::optional<qint64> draftId;
    bool usesPending = false;
    qint64 seq = 0; // the pending request's serial; 0 for the route's
    // The pending request names the route's draft (the same draft id or
    // trimmed capture id): opening it also answers the route.
    bool coversRoute = false;
    bool operator==(const DraftOpenTarget&) const = default;
};
// None when neither request is live. `pendingCaptureId` and
// `pendingDraftId` are the pending request's normalised ids.
std::optional<DraftOpenTarget> draftOpenTarget(const AutoBillPageArgs& args, bool routeHandled,
                                               std::optional<QString> pendingCaptureId,
                                               std::optional<qint64> pendingDraftId, qint64 pendingSeq,
                                               qint64 consumedSeq);

// The pending draft a request names: the first with the draft id (above
// 0), else the first whose capture id equals the trimmed capture id or
// whose extra "cids" list holds it (each entry trimmed); none otherwise.
std::optional<qint64> findMatchingDraft(const QList<auto_bill::AutoBillDraft>& drafts,
                                        const std::optional<QString>& captureId, std::optional<qint64> draftId);

// The signature of one look-up of a capture id in the capture log:
// "seq|captureId|recent bills|captures signature|drafts", the drafts as
// "id:captureId:cid,cid" joined by ";". A look-up that found nothing is
// tried again only when this changes.
QString captureResolutionSignature(qint64 seq, const QString& captureId, int recentBills, qint64 capturesSignature,
                                   const QList<auto_bill::AutoBillDraft>& drafts);

// Whether a router location shows the auto-bill page: its own path, or
// "/workspace" whose trimmed "target" is empty, is no URI, or is a URI of
// that path; any other location does not.
bool locationShowsAutoBillPage(const QString& location);

// What the page knows of its place on screen when it asks whether it is the
// foreground host of draft-open requests.
struct AutoBillHostFacts {
    bool hiddenInTree = false; // kept but not shown (below an opaque layer)
    bool branchInactive = false; // its shell branch is not the current one
    std::optional<QString> topLocation; // the router's location in front; none when unknown
    bool routeIsCurrent = true; // the page's own route is the top one
    bool ownConfirmDialogOpen = false; // a confirm dialog of this page is open
    bool embeddedUnderPushedRoute = false; // inside a pane, with a route pushed above it
};
// False when hidden; when its branch is inactive and `allow` is false; when
// the top location does not show the page; when its route is not current,
// no confirm dialog of it is open and `allow` is false; when embedded under
// a pushed route. True otherwise (`allow`: a pending request is live).
bool isForegroundActiveAutoBillHost(const AutoBillHostFacts& facts, bool allow);

// "自动记账", or "自动记账 (n)" for n ≥ 1.
QString draftsTabLabel(int count);

} // namespace zm::capture
