/*
 * Decides from plain values which tab the auto-bill page opens on, whether the first loaded drafts
 * list may still move it, and how the drafts tab is labelled.
 */
#include "features/automation/auto_bill_page_rules.h"

namespace zm::automation {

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
    if (args.asksForDraft() || pendingDraftRequest)
        return {1, true};
    // An unknown text such as "foo" yields no tab and falls through to the draft count.
    if (const std::optional<int> explicitTab = parseExplicitTab(args.tab))
        return {*explicitTab, true};
    if (draftCount > 0)
        return {1, true};
    return {0, draftsLoaded};
}

bool movesToDraftsOnFirstList(const AutoBillPageArgs& args, bool userInteracted, int loadedCount, int shownTab)
{
    // Tests that a tab text was given, not that it parsed: "foo" also blocks the move, as does a
    // user who has already interacted.
    return !userInteracted && !args.tab && !args.asksForDraft() && loadedCount > 0 && shownTab != 1;
}

QString draftsTabLabel(int count)
{
    return count >= 1 ? QStringLiteral("自动记账 (%1)").arg(count) : QStringLiteral("自动记账");
}

} // namespace zm::automation
