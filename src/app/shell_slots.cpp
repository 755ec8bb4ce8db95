// The shell's table of slots (features/framework/shell_slots.h): where one screen shows a piece of another area.
// A new slot is one entry here and a Loader asking ShellSlots.url(name) in the screen that shows it.
#include "features/framework/shell_slots.h"

// X(slot, QML file of the features module) for each slot.
#define ZM_SHELL_SLOTS(X)                                 \
    X("book-switcher", "BookSwitcher.qml")                \
    X("home-budget-card", "BudgetSummaryCard.qml")        \
    X("quick-sync-sheet", "MobileSyncQuickSheet.qml")     \
    X("record-detail-pane", "RecordDetailPage.qml")       \
    X("record-receipt-dialog", "RecordReceiptDialog.qml") \
    X("me-quick-sync-card", "MobileMeSyncQuickCard.qml")  \
    X("appearance-sheet", "AppearanceSettingsSheet.qml")  \
    X("asset-trend-card", "AssetTrendOverviewCard.qml")   \
    X("savings-body", "SavingsBodyView.qml")              \
    X("smart-quick-prefill-sheet", "SmartQuickPrefillSheet.qml")

namespace zm {

namespace {

QHash<QString, QUrl> shellSlotTable()
{
    QHash<QString, QUrl> table;
#define ZM_SHELL_SLOT_ENTRY(slot, file) \
    table.insert(QStringLiteral(slot), QUrl(QStringLiteral("qrc:/Zorvelmoor/Features/") + QStringLiteral(file)));
    ZM_SHELL_SLOTS(ZM_SHELL_SLOT_ENTRY)
#undef ZM_SHELL_SLOT_ENTRY
    return table;
}

// Installed when the application's library loads.
[[maybe_unused]] const bool kShellSlotsInstalled = (fw::ShellSlots::setTable(shellSlotTable()), true);

} // namespace

} // namespace zm
