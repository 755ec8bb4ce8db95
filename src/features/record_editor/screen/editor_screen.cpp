/*
 * Bridges QML to the editor's layout and label rules: each call turns its QML arguments into the
 * types the rules take, runs the free function and packs the result into a value type QML can
 * read. No state is kept between calls. Only the toolbar needs more work, as its inputs are first
 * gathered from the live editor. The date pill and the toolbar also read the clock, so their
 * results depend on when they are called.
 */
#include "features/record_editor/screen/editor_screen.h"

#include "features/record_editor/screen/editor_screen_rules.h"
#include "features/record_editor/screen/editor_toolbar_notifier.h"
#include "features/record_editor/screen/toolbar_pills.h"

namespace zm::editor {
namespace {

std::optional<QString> variantText(const QVariant& v)
{
    // An undefined or null value from QML means no text, while an empty string stays a present,
    // empty text. The rules receive the two as different inputs.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

// What the pill rules read of the editor's form.
ToolbarPillInputs toolbarPillInputsOf(const RecordEditorNotifier& editor, const QList<EditorToolbarItem>& items)
{
    ToolbarPillInputs in;
    in.type = editor.type();
    // Items whose key names no known action are left out; the rest keep their order and their
    // enabled flag.
    for (const EditorToolbarItem& item : items) {
        if (auto action = entry::diyToolbarActionFromKey(item.key))
            in.items.append(entry::DiyToolbarItem{*action, item.enabled});
    }
    // When the chosen account is not in the list, as with no account, `accountName` keeps its
    // default.
    for (const ui::AccountPickerEntry& account : editor.accountList()) {
        if (account.id == editor.assetId())
            in.accountName = account.name;
    }
    in.recordTime = editor.recordTime();
    in.now = QDateTime::currentDateTime();
    const QStringList chosen = editor.tagIdList();
    // Names follow the order of the editor's tag list, not the order of choosing. A chosen id
    // missing from that list adds no name but still sets `hasTagIds` below, so the two can
    // disagree.
    for (const EditorTag& tag : editor.tagList()) {
        if (chosen.contains(tag.tagId))
            in.chosenTagNames << tag.name;
    }
    in.hasTagIds = !chosen.isEmpty();
    in.imageCount = int(editor.images().size());
    in.showImages = editor.showImages();
    const EditorAmounts amounts = editor.amounts();
    in.discountText = amounts.discountText;
    in.amountCurrencySymbol = amounts.sourceSymbol;
    const QString place = editor.location().label;
    if (!place.isEmpty())
        in.locationLabel = place;
    in.excludeBudget = editor.excludeBudget();
    in.excludeExIn = editor.excludeExIn();
    in.currencyCount = int(editor.currencyList().size());
    in.amountCurrency = editor.sourceCurrencyCode();
    in.accountCurrency = editor.targetCurrencyCode();
    return in;
}

} // namespace

double EditorScreen::resolveDesktopKeyHeight(double available, double maximum, double minimum) const
{
    // The `editor::` prefix is needed: the member hides the free function of the same name, and
    // without it this call would invoke itself without end. The other forwarding methods use it
    // likewise.
    return editor::resolveDesktopKeyHeight(available, maximum, minimum);
}

EditorDesktopSplit EditorScreen::desktopDockLayout(double height, double width, bool pendingOperator,
                                                   bool convertedLine, bool budgetHintRow, bool savedBanner,
                                                   const QString& errorMessage, bool remarksChip, int pillCount,
                                                   bool attachmentStrip, bool keypadPanelOpen,
                                                   bool remarksPanelOpen) const
{
    DesktopDockInputs in;
    in.height = height;
    in.width = width;
    in.pendingOperator = pendingOperator;
    in.convertedLine = convertedLine;
    in.budgetHintRow = budgetHintRow;
    in.savedBanner = savedBanner;
    in.errorMessage = errorMessage;
    in.remarksChip = remarksChip;
    in.pillCount = pillCount;
    in.attachmentStrip = attachmentStrip;
    in.keypadPanelOpen = keypadPanelOpen;
    in.remarksPanelOpen = remarksPanelOpen;
    const DesktopDockLayout out = editor::desktopDockLayout(in);
    // Filled by position with four plain doubles, so a swapped pair would still compile. The order
    // must follow the members of EditorDesktopSplit.
    return EditorDesktopSplit{out.middleReserve, out.dockMaximum, out.keyHeight, out.panelHeight};
}

EditorNarrowSplit EditorScreen::narrowDockLayout(double height, double keyboard, double safeBottom) const
{
    const NarrowDockLayout out = editor::narrowDockLayout(height, keyboard, safeBottom);
    return EditorNarrowSplit{out.middleReserve, out.bottomMaximum, out.slotHeight, out.keypadHeight, out.filler};
}

int EditorScreen::categoryGridColumns(double width) const { return editor::categoryGridColumns(width); }
double EditorScreen::categoryTileWidth(double width) const { return editor::categoryTileWidth(width); }

QList<EditorTypeChip> EditorScreen::typeChips() const
{
    // The labels are matched to switchableTypeAt by index, so both must keep the same order, and
    // switchableTypeCount must not exceed the six entries. The first three, indexes 0 to 2, are
    // marked primary.
    static const char16_t* kLabels[] = {u"支出", u"收入", u"转账", u"报销", u"预支", u"预收"};
    QList<EditorTypeChip> out;
    for (int i = 0; i < switchableTypeCount(); ++i)
        out.append(EditorTypeChip{switchableTypeAt(i), QString::fromUtf16(kLabels[i]), i < 3});
    return out;
}

int EditorScreen::steppedType(int type, int step) const { return editor::steppedType(type, step).value_or(-1); }

int EditorScreen::judgeTypeSwipe(double dx, double dy, double elapsedMs, bool startedOnShield) const
{
    // The rule takes whole microseconds: 250.5 ms becomes 250500. Multiplying before the cast
    // keeps the fraction of a millisecond.
    return editor::judgeTypeSwipe(dx, dy, qint64(elapsedMs * 1000), startedOnShield);
}

int EditorScreen::judgeTypeDrag(double dx, double dy, double vx, double vy, bool startedOnShield) const
{
    return editor::judgeTypeDrag(dx, dy, vx, vy, startedOnShield);
}

QString EditorScreen::datePillLabel(const QDateTime& time) const
{
    // The clock is read at the call, so a label already shown does not change by itself when the
    // day turns.
    return editor::datePillLabel(time, QDateTime::currentDateTime());
}

QString EditorScreen::categorySummary(const QString& name, const QVariant& parentName) const
{
    return editor::categorySummary(name, variantText(parentName));
}

QString EditorScreen::convertedLineLabel(bool transfer, const QVariant& accountName, const QString& settlementCode,
                                         const QVariant& settlementName) const
{
    return editor::convertedLineLabel(transfer, variantText(accountName), settlementCode, variantText(settlementName));
}

QList<EditorToolbarPill> EditorScreen::toolbarPills(RecordEditorNotifier* editor,
                                                    const QList<EditorToolbarItem>& items) const
{
    QList<EditorToolbarPill> out;
    // A QML binding can pass null while no editor is set; an empty list then stands for no pills,
    // and the editor is not dereferenced.
    if (!editor)
        return out;
    for (const ToolbarPill& pill : editor::toolbarPills(toolbarPillInputsOf(*editor, items)))
        out.append(EditorToolbarPill{pill.key, pill.label, pill.icon, pill.active});
    return out;
}

} // namespace zm::editor
