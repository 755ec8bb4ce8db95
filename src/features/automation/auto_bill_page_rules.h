// The auto-bill page's pure rules: the tab a "tab" argument names and the
// tab the page opens on.
#pragma once

#include <QString>

#include <optional>

namespace zm::automation {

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

// "自动记账", or "自动记账 (n)" for n ≥ 1.
QString draftsTabLabel(int count);

} // namespace zm::automation
