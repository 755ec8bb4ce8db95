// The record editor's groups of shown values and their change signals.
#include "features/record_editor/record_editor_notifier.h"

#include "domain/ledger/record_text_limits.h"

#include <QMetaMethod>

namespace zm::editor {

// Reads every value afresh and keeps nothing. notify() compares the result with m_shownProgress,
// so a field added to the group but not filled here would change without progressChanged
// following.
EditorProgress RecordEditorNotifier::progress() const
{
    EditorProgress p;
    p.editing = editing();
    p.copying = copying();
    p.loading = loading();
    p.saving = saving();
    p.canSubmit = canSubmitNow();
    p.errorMessage = errorMessage();
    p.savedAgainBanner = savedAgainBanner();
    p.smartPrefillAvailable = smartPrefillAvailable();
    return p;
}

EditorAmounts RecordEditorNotifier::amounts() const
{
    EditorAmounts a;
    a.amountText = amountText();
    a.amountCursor = amountCursor();
    a.amountPreview = amountPreview();
    a.hasPendingOperator = hasPendingOperatorNow();
    a.targetAmountText = targetAmountText();
    a.targetAmountManual = targetAmountManual();
    a.convertedPreview = convertedPreview();
    a.rateMissing = rateMissing();
    a.discountText = discountText();
    a.discountSummary = discountSummary();
    a.discountSummaryError = discountSummaryError();
    a.sourceCurrency = sourceCurrencyCode();
    a.targetCurrency = targetCurrencyCode();
    a.sourceSymbol = sourceSymbol();
    a.targetSymbol = targetSymbol();
    a.billCurrency = billCurrencyCode();
    return a;
}

EditorEntry RecordEditorNotifier::entry() const
{
    EditorEntry e;
    e.type = type();
    e.bookId = bookIdOrZero();
    e.categoryId = categoryIdOrNone();
    e.parentCategoryId = parentCategoryIdOrNone();
    e.assetId = assetId();
    e.fromAssetId = fromAssetId();
    e.toAssetId = toAssetId();
    e.defaultAccountId = defaultAccountId();
    e.feeText = feeText();
    e.feeFromTarget = feeFromTarget();
    e.tagIds = tagIdList();
    e.remark = remark();
    // Checks the copy taken just above, so the remark must be filled first. No refusal gives an
    // empty string.
    e.remarkError = ledger::remarkCharactersRefusal(e.remark).value_or(QString());
    e.recordTime = recordTime();
    e.excludeBudget = excludeBudget();
    e.excludeExIn = excludeExIn();
    e.images = images();
    e.stagedImages = stagedImages();
    e.showImages = showImages();
    e.location = location();
    e.frequentRemarksEnabled = frequentRemarksEnabled();
    return e;
}

EditorLists RecordEditorNotifier::lists() const
{
    // Filled by position: the order here must match the member order of EditorLists.
    return EditorLists{categoryList(), accountList(), tagList(), currencyList()};
}

EditorPanels RecordEditorNotifier::panels() const
{
    // Also filled by position. Two neighbouring flags swapped here would still compile and show
    // the wrong panel.
    return EditorPanels{
        bottomPanelModeInt(), desktopKeypadPanelOpen(), desktopRemarksPanelOpen(), showAllRemarks(), desktop(),
        centeredModal()};
}

namespace {

// Emits `signal` when `now` differs from what was last shown, or when
// nothing was shown yet; forgets the shown value while nobody listens, so
// that a late listener is never left with a stale one.
template <typename Group, typename Compute>
void announceGroup(RecordEditorNotifier* model, bool listened, std::optional<Group>& shown, const Compute& now,
                   void (RecordEditorNotifier::*signal)())
{
    // Returns before `now` is called, so a group without listeners costs no snapshot. The first
    // call after someone connects finds nothing shown and emits, even if the values never changed.
    if (!listened) {
        shown.reset();
        return;
    }
    Group value = now();
    // An amounts snapshot equal to the shown one ends here silently; one whose amount text went
    // from "12" to "125" goes on to be stored and emitted.
    if (shown && *shown == value)
        return;
    // Stored before the emit, because a directly connected slot may call notify() again. That
    // inner call then finds the new value already shown and stays quiet, instead of emitting the
    // same change over again.
    shown = std::move(value);
    emit(model->*signal)();
}

} // namespace

// Emits changed() on every call, then each group's signal only if its snapshot differs. Groups are
// computed one after another, so a change made by a slot of an earlier signal is already seen by
// the later groups.
void RecordEditorNotifier::notify()
{
    // Looked up once: the signal lookup walks the meta-object, a key press
    // should not.
    static const QMetaMethod progressSignal = QMetaMethod::fromSignal(&RecordEditorNotifier::progressChanged);
    static const QMetaMethod amountsSignal = QMetaMethod::fromSignal(&RecordEditorNotifier::amountsChanged);
    static const QMetaMethod entrySignal = QMetaMethod::fromSignal(&RecordEditorNotifier::entryChanged);
    static const QMetaMethod listsSignal = QMetaMethod::fromSignal(&RecordEditorNotifier::listsChanged);
    static const QMetaMethod panelsSignal = QMetaMethod::fromSignal(&RecordEditorNotifier::panelsChanged);
    emit changed();
    // isSignalConnected is protected in QObject, so it is asked here and handed to the free
    // template as a flag. It is asked after changed(), so a slot connected during that signal
    // already counts.
    announceGroup(
        this, isSignalConnected(progressSignal), m_shownProgress, [this] { return progress(); },
        &RecordEditorNotifier::progressChanged);
    announceGroup(
        this, isSignalConnected(amountsSignal), m_shownAmounts, [this] { return amounts(); },
        &RecordEditorNotifier::amountsChanged);
    announceGroup(
        this, isSignalConnected(entrySignal), m_shownEntry, [this] { return entry(); },
        &RecordEditorNotifier::entryChanged);
    announceGroup(
        this, isSignalConnected(listsSignal), m_shownLists, [this] { return lists(); },
        &RecordEditorNotifier::listsChanged);
    // Panels come last, so their snapshot includes whatever directly connected slots of the
    // signals above have altered.
    announceGroup(
        this, isSignalConnected(panelsSignal), m_shownPanels, [this] { return panels(); },
        &RecordEditorNotifier::panelsChanged);
}

} // namespace zm::editor
