/*
 * Turns plain facts about the auto-bill page into decisions: which tab it shows, which draft it is
 * asked to open, and whether it counts as the host in front. The functions keep no state of their
 * own, so serials, counts and flags come in as arguments and the same input gives the same answer.
 * Draft requests are decided in two steps: draftOpenTarget picks the live request, and
 * findMatchingDraft takes ids of the same form and finds the draft in a list. Capture ids are
 * trimmed through nonBlank in both, so blank and absent ids behave alike.
 */
#include "features/capture/auto_bill_page_rules.h"

#include "features/framework/route_location.h"

#include <QUrl>

namespace zm::capture {

std::optional<int> parseExplicitTab(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed().toLower();
    if (t == QLatin1String("smart") || t == QLatin1String("0"))
        return 0;
    if (t == QLatin1String("drafts") || t == QLatin1String("draft") || t == QLatin1String("1"))
        return 1;
    if (t == QLatin1String("rules") || t == QLatin1String("rule") || t == QLatin1String("2"))
        return 2;
    return std::nullopt;
}

bool AutoBillPageArgs::asksForDraft() const
{
    return draftId.has_value() || (captureId && !captureId->trimmed().isEmpty());
}

InitialTab initialAutoBillTab(const AutoBillPageArgs& args, bool pendingDraftRequest, int draftCount, bool draftsLoaded)
{
    // Tested before the explicit tab, so a draft request wins: tab "rules" with draft id 7 gives
    // {1, true}, not {2, true}.
    if (args.asksForDraft() || pendingDraftRequest)
        return {1, true};
    if (const std::optional<int> explicitTab = parseExplicitTab(args.tab))
        return {*explicitTab, true};
    if (draftCount > 0)
        return {1, true};
    // A count of 0 before loading may only mean the drafts are not known yet, hence the choice
    // stays open until they are.
    return {0, draftsLoaded};
}

bool movesToDraftsOnFirstList(const AutoBillPageArgs& args, bool userInteracted, int loadedCount, int shownTab)
{
    // Any tab text blocks the move, even one parseExplicitTab does not know, because only its
    // presence is tested.
    return !userInteracted && !args.tab && !args.asksForDraft() && loadedCount > 0 && shownTab != 1;
}

namespace {

std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

// The draft's extra "cids" entries that are texts, trimmed.
QStringList mergedCaptureIdsOf(const auto_bill::AutoBillDraft& d)
{
    QStringList out;
    const auto it = d.raw.find("cids");
    if (it == d.raw.end() || !it->is_array())
        return out;
    for (const auto& v : *it) {
        // Other JSON types are skipped, since get<std::string>() throws on a number or null.
        if (v.is_string())
            out << QString::fromStdString(v.get<std::string>()).trimmed();
    }
    return out;
}

} // namespace

std::optional<DraftOpenTarget> draftOpenTarget(const AutoBillPageArgs& args, bool routeHandled,
                                               std::optional<QString> pendingCaptureId,
                                               std::optional<qint64> pendingDraftId, qint64 pendingSeq,
                                               qint64 consumedSeq)
{
    const std::optional<QString> routeCapture = nonBlank(args.captureId);
    const bool routeLive = !routeHandled && (args.draftId || routeCapture);
    pendingCaptureId = nonBlank(pendingCaptureId);
    // The serial must be strictly higher: with 5 consumed, a request numbered 5 is spent and 6 is
    // live. A live serial without any id still counts for nothing.
    const bool pendingLive = pendingSeq > consumedSeq && (pendingCaptureId || pendingDraftId);
    if (pendingLive) {
        // Each id is checked for presence before the comparison, because two empty optionals
        // compare equal and would pass for the same draft.
        const bool covers = routeLive
            && ((pendingDraftId && pendingDraftId == args.draftId)
                || (pendingCaptureId && pendingCaptureId == routeCapture));
        return DraftOpenTarget{pendingCaptureId, pendingDraftId, true, pendingSeq, covers};
    }
    if (routeLive)
        return DraftOpenTarget{routeCapture, args.draftId, false, 0, false};
    return std::nullopt;
}

std::optional<qint64> findMatchingDraft(const QList<auto_bill::AutoBillDraft>& drafts,
                                        const std::optional<QString>& captureId, std::optional<qint64> draftId)
{
    // An id that is not in the list does not end the search; the capture id is tried next.
    if (draftId && *draftId > 0) {
        for (const auto_bill::AutoBillDraft& d : drafts) {
            if (d.id == draftId)
                return d.id;
        }
    }
    const std::optional<QString> wanted = nonBlank(captureId);
    if (!wanted)
        return std::nullopt;
    for (const auto_bill::AutoBillDraft& d : drafts) {
        if ((d.captureId && *d.captureId == *wanted) || mergedCaptureIdsOf(d).contains(*wanted))
            return d.id;
    }
    return std::nullopt;
}

QString captureResolutionSignature(qint64 seq, const QString& captureId, int recentBills, qint64 capturesSignature,
                                   const QList<auto_bill::AutoBillDraft>& drafts)
{
    // Joined by hand: the ids are outside text and may hold "%1".
    QStringList parts;
    // One draft with id 7, capture id "a" and extra ids b and c gives "7:a:b,c"; a missing id is
    // written as 0. The drafts keep their list order, so reordering them also changes the
    // signature.
    for (const auto_bill::AutoBillDraft& d : drafts)
        parts << QString::number(d.id.value_or(0)) + QLatin1Char(':') + d.captureId.value_or(QString())
                + QLatin1Char(':') + mergedCaptureIdsOf(d).join(QLatin1Char(','));
    return QStringList{QString::number(seq), captureId, QString::number(recentBills),
                       QString::number(capturesSignature), parts.join(QLatin1Char(';'))}
        .join(QLatin1Char('|'));
}

QString draftsTabLabel(int count)
{
    return count >= 1 ? QStringLiteral("自动记账 (%1)").arg(count) : QStringLiteral("自动记账");
}

bool locationShowsAutoBillPage(const QString& location)
{
    static const QString kPage = QStringLiteral("/automation/auto-bill");
    const fw::RouteLocation top = fw::RouteLocation::parse(location);
    if (top.path == kPage)
        return true;
    if (top.path != QLatin1String("/workspace"))
        return false;
    const QString target = top.query.value(QStringLiteral("target")).toString().trimmed();
    if (target.isEmpty())
        return true;
    // Only the path is compared, so a target of "/automation/auto-bill?tab=rules" still shows the
    // page.
    const QUrl url(target);
    return !url.isValid() || url.path() == kPage;
}

bool isForegroundActiveAutoBillHost(const AutoBillHostFacts& facts, bool allow)
{
    if (facts.hiddenInTree)
        return false;
    // `allow` lifts this check and the route check below, but not the hidden, top location or
    // embedded ones.
    if (facts.branchInactive && !allow)
        return false;
    if (facts.topLocation && !locationShowsAutoBillPage(*facts.topLocation))
        return false;
    // The page's own confirm dialog may be what makes its route no longer current, so an open one
    // keeps the page eligible.
    if (!facts.routeIsCurrent && !facts.ownConfirmDialogOpen && !allow)
        return false;
    return !facts.embeddedUnderPushedRoute;
}

} // namespace zm::capture
