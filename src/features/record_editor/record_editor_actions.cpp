// The record editor's loads of stored records, its save, its keyboard model,
// the type switch and the live reconciliation with the catalog.
#include "features/record_editor/record_editor_notifier.h"
#include "core/dropped.h"
#include "features/record_editor/record_editor_support.h"

#include "core/failure.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_save.h"
#include "domain/batch/batch_edit.h"
#include "domain/entry/keypad.h"
#include "domain/ledger/currency_snapshot.h"
#include "ui/kit/display_format.h"

#include <algorithm>

namespace zm::editor {

using namespace detail;

namespace {

bool bookExists(const std::vector<db::AccountBook>& books, qint64 id)
{
    return std::any_of(books.begin(), books.end(), [id](const auto& b) { return b.id == id; });
}

// Keeps the order of the given ids and drops those without a tag in the list or whose tag has
// parent 1. A repeated id stays repeated here; it collapses only when the callers build a set from
// the result.
QStringList usableTagIds(const std::vector<db::Tag>& tags, const QStringList& ids)
{
    QStringList out;
    for (const QString& id : ids) {
        const auto it = std::find_if(tags.begin(), tags.end(), [&](const db::Tag& t) { return t.tagId == id; });
        if (it != tags.end() && it->parent != 1)
            out.append(id);
    }
    return out;
}

// A Failure while reading the location counts as having no location. Other exception types pass
// through.
std::optional<ledger::BillLocationInfo> locationOf(const std::optional<QString>& extraInfo)
{
    try {
        return recordExtraLocation(ledger::RecordExtra::parse(extraInfo));
    } catch (const Failure&) {
        return std::nullopt;
    }
}

} // namespace

// ---- edit and copy loads --------------------------------------------------------

void RecordEditorNotifier::loadFromRecord(const db::LedgerRecord& r, const QStringList& tagIds, bool copy)
{
    if (copy)
        loadCopy(r, tagIds);
    else
        loadForEdit(r, tagIds);
}

// Fills the form for editing. The lock check stands before the first assignment, so a throw there
// leaves the form as it was.
void RecordEditorNotifier::loadForEdit(const db::LedgerRecord& r, const QStringList& tagIds)
{
    checkAllowed(ledger::locksOf(ledger::RecordFacts::of(r, m_catalog.recordOwners)), ledger::RecordAction::edit);
    const int type = int(r.type);
    m_bookId = r.accountBookId;
    m_type = type;
    m_categoryId = r.recordCatId != ledger::kNoCategory ? std::optional<qint64>(r.recordCatId) : std::nullopt;
    if (m_categoryId) {
        const db::RecordCategory* c = findCategory(*m_categoryId);
        // The parent selection holds a top category. Category 12 with parent 5 gives 5; category 5
        // with parent -1 gives 5 itself, and so does a category the catalog does not contain.
        m_parentCategoryId = c && c->parentCatId != -1 ? c->parentCatId : *m_categoryId;
    }
    // A reimbursable expense may carry its account in either field, and fromAssetId wins when it
    // is set. With assetId 3 and fromAssetId 7 both slots become 7; with fromAssetId -1 both
    // become 3.
    if (ledger::recordTypeOf(type) == ledger::RecordType::reimbursableExpense) {
        const qint64 a = r.fromAssetId != -1 ? r.fromAssetId : r.assetId;
        m_accounts = {a, a, r.toAssetId};
    } else {
        m_accounts = {r.assetId, r.fromAssetId, r.toAssetId};
    }
    // The stored budget flag counts as set by hand, so keepCategoryValid does not overwrite it
    // when it has to replace the category.
    m_excludeBudgetExplicit = true;
    takeStoredAmounts(r);
    m_remark = r.remark;
    m_excludeBudget = r.excludeBudget;
    m_excludeExIn = r.excludeExIn;
    m_recordTime = QDateTime::fromMSecsSinceEpoch(r.recordTime);
    // Image data that cannot be parsed gives an empty list, which also keeps the image area closed
    // below.
    try {
        m_images = ledger::parseRecordImages(r.images);
    } catch (const Failure&) {
        m_images.clear();
    }
    m_showImages = !m_images.isEmpty();
    m_location = locationOf(r.extraInfo);
    const std::optional<ledger::CurrencySnapshot> snapshot = ledger::RecordExtra::parse(r.extraInfo).currency();
    if (snapshot && snapshot->isValid() && snapshot->accountMinor) {
        const QString s = normalizedOrAnchor(snapshot->sourceCurrency);
        const QString a = normalizedOrAnchor(snapshot->accountCurrency);
        // Only a snapshot between two different currencies changes the amounts. This has to run
        // after takeStoredAmounts, because for everything but a transfer the amount in the source
        // currency replaces the text set there. The converted amount is marked manual so that it
        // stays as stored.
        if (s != a) {
            if (ledger::recordTypeOf(type) != ledger::RecordType::transfer) {
                m_sourceCurrency = s;
                setAmountTextAtEnd(ui::formatMinor(snapshot->sourceMinor));
            }
            m_targetAmountText = ui::formatMinor(*snapshot->accountMinor);
            m_targetAmountManual = true;
            m_targetAmountLoaded = true;
        }
    }
    if (const std::optional<db::LedgerRecord>& fee = m_catalog.feeRecord) {
        const std::optional<ledger::TransferFeeLink> feeLink = ledger::RecordRelations::parse(r.relInfo).transferFee();
        m_feeText = ui::formatMinor(fee->moneyMinor);
        m_feeFromTarget = feeLink && feeLink->feeFromTarget;
        // A fee stored exactly one millisecond after its record gives the record's own time; any
        // other fee time is taken as it is. With the record at 1000, a fee at 1001 shows 1000 and
        // a fee at 5000 shows 5000.
        m_recordTime =
            QDateTime::fromMSecsSinceEpoch(fee->recordTime == r.recordTime + 1 ? r.recordTime : fee->recordTime);
    }
    const QStringList usable = usableTagIds(m_catalog.tags, tagIds);
    m_tagIds = QSet<QString>(usable.begin(), usable.end());
    // From here on the form is tied to the stored record: saveBook and formNow read its book, and
    // followEditedRecord compares each new catalog with it. It is set last, so a load that throws
    // earlier does not replace it.
    m_existing = r;
}

// The stored money is net of the discount, while the amount field shows the sum before it. Money
// 800 with discount 200 shows an amount of 1000 minor units and a discount of 200. If the type
// allows no discount, or the discount is not above 0, the amount is 800 and the discount text is
// empty.
void RecordEditorNotifier::takeStoredAmounts(const db::LedgerRecord& r)
{
    const BigInt money = r.moneyMinor;
    const BigInt discount = r.discountMinor.value_or(0);
    const bool discounted = ledger::allowsDiscount(ledger::recordTypeOf(r.type)) && discount > 0;
    setAmountTextAtEnd(ui::formatMinor(discounted ? BigInt(money + discount) : money));
    m_discountText = discounted ? ui::formatMinor(discount) : QString();
}

// Fills the form for a new record modelled on r. The type is set before the copy helpers because
// they read it, and takeStoredAmounts runs before copyConversion, which may replace the amount.
// The time becomes now and the images are left out; remark, location, tags and flags are carried
// over. m_existing is not set, since nothing stored is being edited.
void RecordEditorNotifier::loadCopy(const db::LedgerRecord& r, const QStringList& tagIds)
{
    checkAllowed(ledger::locksOf(ledger::RecordFacts::of(r, m_catalog.recordOwners)), ledger::RecordAction::copy);
    // If the record's book no longer exists, the copy goes to the current book. The result is also
    // remembered as the copy's source book, which saveBook and startWatching use until
    // m_followCurrentBook is set.
    const qint64 book = bookExists(m_catalog.books, r.accountBookId) ? r.accountBookId : m_catalog.currentBookId;
    m_copySourceBookId = book;
    m_bookId = book;
    m_type = int(r.type);
    m_typeFixed = true;
    copyCategory(r);
    copyAccounts(r, book);
    takeStoredAmounts(r);
    copyConversion(r);
    autoConvert();
    const std::optional<db::LedgerRecord>& fee = m_catalog.feeRecord;
    // A fee record of 0 is copied as no fee at all, while loadForEdit shows the text of whatever
    // fee record there is.
    if (fee && fee->moneyMinor > 0) {
        const std::optional<ledger::TransferFeeLink> feeLink = ledger::RecordRelations::parse(r.relInfo).transferFee();
        m_feeText = ui::formatMinor(fee->moneyMinor);
        m_feeFromTarget = feeLink && feeLink->feeFromTarget;
    } else {
        m_feeText.clear();
        m_feeFromTarget = false;
    }
    m_remark = r.remark;
    m_location = locationOf(r.extraInfo);
    m_excludeBudget = r.excludeBudget;
    m_excludeBudgetExplicit = true;
    m_excludeExIn = r.excludeExIn;
    const QStringList usable = usableTagIds(m_catalog.tags, tagIds);
    m_tagIds = QSet<QString>(usable.begin(), usable.end());
    m_recordTime = QDateTime::currentDateTime();
    m_images.clear();
    m_showImages = false;
}

// Chooses the copy's category. A transfer has none, so its selection is cleared and the frequent
// remarks are closed with it. The early return also matters for the next step, which dereferences
// the category kind and needs a type that has one.
void RecordEditorNotifier::copyCategory(const db::LedgerRecord& r)
{
    if (ledger::recordTypeOf(m_type) == ledger::RecordType::transfer) {
        clearCategorySelection();
        if (m_bottomPanelMode == BottomPanelMode::frequentRemarks)
            m_bottomPanelMode = BottomPanelMode::customKeypad;
        m_desktopRemarksPanelOpen = false;
        return;
    }
    const int kind = *categoryTypeForRecordType(m_type);
    const db::RecordCategory* c = r.recordCatId != -1 ? findCategory(r.recordCatId) : nullptr;
    // The old category is taken over only if it still exists, matches the kind of the type and is
    // not hidden. It then counts as chosen, which keeps the automatic selection away from it.
    if (c && c->type == kind && !c->isHide) {
        m_categoryId = c->id;
        m_parentCategoryId = c->parentCatId != -1 ? c->parentCatId : c->id;
        m_categoryChosen = true;
        return;
    }
    const auto first = entryConfig().isEnabled(entry::DiyToolbarAction::autoSelectFirstCategory)
        ? firstTopCategoryForType(m_type)
        : std::nullopt;
    // The fallback is the first top category, or none when automatic selection is off. It does not
    // count as chosen, so a later live catalog may still fill or replace it.
    m_categoryId = first;
    m_parentCategoryId = first;
    m_categoryChosen = false;
}

void RecordEditorNotifier::copyAccounts(const db::LedgerRecord& r, qint64 book)
{
    const qint64 d = effectiveDefaultAccountId(m_catalog.bindings, m_catalog.accounts, book, entryConfig());
    if (ledger::recordTypeOf(m_type) == ledger::RecordType::transfer) {
        // The target is settled first because the source must differ from it. If target 4 is
        // usable but the old source is not, default account 9 becomes the source; if the default
        // is 4 as well, the source stays empty at -1.
        m_accounts.toAssetId = selectable(r.toAssetId, book) ? r.toAssetId : -1;
        if (selectable(r.fromAssetId, book) && r.fromAssetId != m_accounts.toAssetId) {
            m_accounts.fromAssetId = r.fromAssetId;
            m_accountsGiven = true;
        } else {
            m_accounts.fromAssetId = d == -1 || d == m_accounts.toAssetId ? -1 : d;
            m_accountsGiven = selectable(r.toAssetId, book);
        }
        m_accounts.assetId = -1;
        return;
    }
    const qint64 own = ledger::recordTypeOf(m_type) == ledger::RecordType::reimbursableExpense
        ? (r.fromAssetId != -1 ? r.fromAssetId : r.assetId)
        : r.assetId;
    // A record without an account is copied without one, and that counts as given. An account that
    // can no longer be selected is replaced by the default instead, and the flag is cleared to
    // tell the two cases apart.
    if (own == -1) {
        m_accounts.assetId = -1;
        m_accountsGiven = true;
    } else if (selectable(own, book)) {
        m_accounts.assetId = own;
        m_accountsGiven = true;
    } else {
        m_accounts.assetId = d;
        m_accountsGiven = false;
    }
    m_accounts.fromAssetId = -1;
    m_accounts.toAssetId = -1;
}

void RecordEditorNotifier::copyConversion(const db::LedgerRecord& r)
{
    // The conversion state is cleared first, so each early return below leaves a copy without a
    // converted amount.
    m_sourceCurrency.reset();
    m_targetAmountText.clear();
    m_targetAmountManual = false;
    m_targetAmountLoaded = false;
    const std::optional<ledger::CurrencySnapshot> snapshot = ledger::RecordExtra::parse(r.extraInfo).currency();
    if (!snapshot || !snapshot->isValid() || !snapshot->accountMinor)
        return;
    const bool transfer = ledger::recordTypeOf(m_type) == ledger::RecordType::transfer;
    const QString s = normalizedOrAnchor(snapshot->sourceCurrency);
    const QString a = normalizedOrAnchor(snapshot->accountCurrency);
    if (s == a)
        return;
    if (!transfer) {
        m_sourceCurrency = s;
        setAmountTextAtEnd(ui::formatMinor(snapshot->sourceMinor));
    }
    // Read after m_sourceCurrency is set. The stored converted amount is reused only if the form
    // still converts into the same account currency: a copy from USD into an EUR account keeps it
    // on an EUR account, but not when the account fell back to one in GBP. For a transfer the
    // source currency must match too.
    const auto [fs, ft] = currencies();
    if (fs != ft && ft == a && (!transfer || fs == s)) {
        m_targetAmountText = ui::formatMinor(*snapshot->accountMinor);
        m_targetAmountManual = true;
        m_targetAmountLoaded = true;
    }
}

// ---- type switch ----------------------------------------------------------------

void RecordEditorNotifier::switchType(int type)
{
    // A switch is ignored while an action runs, for a type the editor does not handle, and for the
    // type already set. The last case keeps the category and a manually fixed conversion from
    // being reset by selecting the same type again.
    if (m_action.busy() || !isEditorRecordType(type) || type == m_type)
        return;
    // Both values describe the type being left, so they must be read before m_type is overwritten.
    const std::optional<int> oldKind = categoryTypeForRecordType(m_type);
    const bool wasTransfer = ledger::recordTypeOf(m_type) == ledger::RecordType::transfer;
    m_type = type;
    m_typeFixed = true;
    const std::optional<int> kind = categoryTypeForRecordType(type);
    if (!kind) {
        clearCategorySelection();
        m_sourceCurrency.reset();
        // On the way into a transfer the single account becomes the source, unless a source is
        // already set or the account is the target. Account 5 with target -1 gives source 5; with
        // target 5 the source stays -1, so that a transfer does not point at itself.
        if (m_accounts.fromAssetId == -1 && m_accounts.assetId != m_accounts.toAssetId)
            m_accounts.fromAssetId = m_accounts.assetId;
        m_accounts.assetId = -1;
        if (m_bottomPanelMode == BottomPanelMode::frequentRemarks)
            m_bottomPanelMode = BottomPanelMode::customKeypad;
    } else {
        // On the way out the source becomes the single account again, so going from an expense on
        // account 5 to a transfer and back ends on account 5.
        if (wasTransfer) {
            if (m_accounts.assetId == -1)
                m_accounts.assetId = m_accounts.fromAssetId;
            m_accounts.fromAssetId = -1;
            m_accounts.toAssetId = -1;
        }
        // Types of the same kind share their categories, so the selection survives a switch
        // between them. With another kind a new record gets the first category if automatic
        // selection is on, and an edited record is left without one.
        if (kind != oldKind) {
            const bool create = !m_params.recordId;
            const auto first = entryConfig().isEnabled(entry::DiyToolbarAction::autoSelectFirstCategory) || !create
                ? firstTopCategoryForType(type)
                : std::nullopt;
            m_categoryId = create ? first : std::nullopt;
            m_parentCategoryId = m_categoryId;
            m_categoryChosen = false;
            syncExcludeBudgetForCategory();
        }
    }
    // A converted amount fixed for the old type no longer holds; with the flags cleared
    // autoConvert may work it out again.
    m_targetAmountManual = false;
    m_targetAmountLoaded = false;
    autoConvert();
    notify();
}

// ---- keyboard -------------------------------------------------------------------

int RecordEditorNotifier::nextFocusField(int current, bool backwards) const
{
    // The Tab order is a ring of amount, fee and remark, with the fee present only for a transfer.
    std::vector<EditorField> ring{EditorField::amount};
    if (ledger::recordTypeOf(m_type) == ledger::RecordType::transfer)
        ring.push_back(EditorField::fee);
    ring.push_back(EditorField::remark);
    const auto it = std::find(ring.begin(), ring.end(), EditorField(current));
    // From a field outside the ring, forward enters at the amount and backward at the remark.
    if (it == ring.end())
        return int(backwards ? ring.back() : ring.front());
    // Going back is done as n - 1 steps forward, which keeps the index from turning negative. In a
    // transfer's ring of 3, back from the amount is (0 + 2) % 3 = 2, the remark, and forward from
    // the remark is (2 + 1) % 3 = 0, the amount.
    const qsizetype i = it - ring.begin();
    const qsizetype n = qsizetype(ring.size());
    return int(ring[size_t((i + (backwards ? n - 1 : 1)) % n)]);
}

// Returns true when the key is used up and false when it should go on to the focused field. While
// an input method is composing, the keys handled here are passed on, because they belong to the
// composition.
bool RecordEditorNotifier::handleSharedShortcut(int key, int modifiers, int field, bool composing)
{
    // Other modifier bits are masked out, such as the one Qt sets for keys of the numeric keypad,
    // so they cannot make a plain key look modified.
    const int mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_Escape && mods == 0 && (m_desktop || m_centeredModal)) {
        if (composing)
            return false;
        // While an action runs, Escape closes nothing but is still used up.
        if (!m_action.busy())
            requestClose();
        return true;
    }
    if (!m_desktop)
        return false;
    // Qt reports Shift+Tab as Key_Backtab, and both forms count as going back. The key is used up
    // even during a load or save, when no focus move is requested.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab)
        && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (composing)
            return false;
        if (!m_loading && !m_action.busy()) {
            const bool back = key == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            emit focusFieldRequested(nextFocusField(field, back));
        }
        return true;
    }
    // Enter with the platform's submit modifier saves and goes on to the next record; Enter alone
    // goes to triggerEnter. With Shift held neither branch acts, and the key is passed on.
    if (isEnterKey(key) && isPrimarySubmitModifierPressed(mods, m_macOS) && !(mods & Qt::ShiftModifier)) {
        if (composing)
            return false;
        triggerSaveAndAgain();
        return true;
    }
    if (isEnterKey(key) && !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
        if ((mods & Qt::ShiftModifier) || composing)
            return false;
        triggerEnter();
        return true;
    }
    return false;
}

bool RecordEditorNotifier::handleKeyEvent(int key, int modifiers, const QString& text, int phase, int field,
                                          bool composing, bool topmost)
{
    if (!topmost)
        return false;
    // Phase 0 is a press, 1 a repeat and anything else a release. The shared shortcuts act on a
    // press only, so holding Enter does not trigger save after save, while the keypad mapping
    // below receives the phase itself.
    const KeyPhase p = phase == 0 ? KeyPhase::down : phase == 1 ? KeyPhase::repeat : KeyPhase::up;
    const auto f = EditorField(field);
    // The shortcuts shared by the scope, the amount field and the two text fields.
    auto shared = [&](bool composingNow) {
        return p == KeyPhase::down && handleSharedShortcut(key, modifiers, field, composingNow);
    };

    // Remark and fee are ordinary text inputs. Only the shortcuts are taken from them, and no
    // keypad tokens are made, so digits typed there do not land in the amount.
    if (f == EditorField::remark || f == EditorField::fee)
        return shared(composing);
    // The amount field ignores the composing state, because on the desktop its input comes from
    // the mapped tokens below. Elsewhere nothing but the shortcuts is handled here.
    if (f == EditorField::amount) {
        if (shared(false))
            return true;
        if (!m_desktop)
            return false;
    } else {
        if (!m_desktop)
            return shared(composing);
        if (shared(false))
            return true;
    }
    const auto token = mapDesktopKeyToKeypadToken(key, modifiers, text, p);
    if (!token)
        return false;
    applyDesktopToken(*token);
    return true;
}

void RecordEditorNotifier::triggerEnter()
{
    if (!canSubmitNow())
        return;
    // While an operator is pending, Enter only works out the amount in place and does not save.
    // Saving takes another Enter, once the result is in the field.
    if (entry::hasPendingOperator(m_amount.text))
        evaluateInPlace();
    else
        save();
}

void RecordEditorNotifier::triggerSaveAndAgain()
{
    if (canSubmitNow())
        saveAndAgain();
}

bool RecordEditorNotifier::formChangedSinceOpened() const
{
    // Without an opening snapshot there is nothing to compare with, so the form counts as
    // unchanged and closing does not ask.
    return m_openedForm && formContentChanged(*m_openedForm, formNow());
}

void RecordEditorNotifier::requestClose()
{
    if (m_action.busy())
        return;
    // With changes this only asks. The actual closing is in discardAndClose, which does not check
    // for changes again and must be called once the user has agreed.
    if (formChangedSinceOpened()) {
        emit discardConfirmationRequested();
        return;
    }
    discardAndClose();
}

void RecordEditorNotifier::discardAndClose()
{
    if (m_action.busy())
        return;
    cleanupSessionStagedImages();
    // The empty value marks a close without a save; finishSaved sends the saved id instead.
    emit closeRequested(QVariant());
}

void RecordEditorNotifier::answerConfirmation(bool accepted)
{
    // m_zeroQuestionFor is set only while a zero-amount question is open, and it holds whether
    // that save was a save-and-again. It is cleared before acting, so a second answer to the same
    // question does nothing. A yes after save-and-again runs runSave(true, true), which skips the
    // question.
    if (!m_zeroQuestionFor)
        return;
    const bool again = *m_zeroQuestionFor;
    m_zeroQuestionFor.reset();
    if (accepted && canSubmitNow())
        runSave(again, true);
}

// ---- save -----------------------------------------------------------------------

void RecordEditorNotifier::save() { runSave(false); }

void RecordEditorNotifier::saveAndAgain() { runSave(true); }

std::optional<qint64> RecordEditorNotifier::saveBook() const
{
    // An edited record stays in its own book. A copy goes to its source book until the user moves
    // to another current book, after which it is saved there like any new record.
    if (m_existing)
        return m_existing->accountBookId;
    if (m_copySourceBookId && !m_followCurrentBook)
        return m_copySourceBookId;
    return std::nullopt; // the current book, read with the save
}

// Takes the form by value, both for building the draft and for telling whether something changed
// since opening. A new form field must be added here, or it is neither saved nor noticed as a
// change.
RecordForm RecordEditorNotifier::formNow() const
{
    RecordForm f;
    f.recordId = m_params.recordId;
    f.loadedBookId = m_existing ? std::optional<qint64>(m_existing->accountBookId) : std::nullopt;
    f.type = ledger::recordTypeOf(m_type);
    f.amountText = m_amount.text;
    f.discountText = m_discountText;
    f.targetAmountText = m_targetAmountText;
    f.targetAmountManual = m_targetAmountManual;
    f.feeText = m_feeText;
    f.feeFromTarget = m_feeFromTarget;
    f.remark = m_remark;
    f.recordTimeMs = m_recordTime.toMSecsSinceEpoch();
    f.categoryId = m_categoryId;
    f.accounts = m_accounts;
    f.accountsGiven = m_accountsGiven;
    f.entryCurrency = m_sourceCurrency;
    f.tagIds = tagIdList();
    f.images = m_images;
    f.location = m_location;
    f.excludeBudget = m_excludeBudget;
    f.excludeExIn = m_excludeExIn;
    return f;
}

// Carries the corrections that came out of the draft check back into the visible form. It runs
// before the caller looks at whether the save is possible, so the corrections stay even if the
// save is then refused.
void RecordEditorNotifier::applyFormFixes(const DraftOutcome& outcome, const EditorCatalog& fresh)
{
    if (outcome.recordGone) {
        m_existing.reset();
        return;
    }
    if (outcome.clearCategory)
        clearCategorySelection();
    if (outcome.recordChecked) {
        // Relies on recordChecked being set only when the fresh catalog holds a record, since the
        // next line dereferences it.
        m_existing = fresh.record;
        m_bookId = fresh.record->accountBookId;
    }
    if (outcome.amountText)
        setAmountTextAtEnd(*outcome.amountText);
    // Only the parts that concern accounts and conversion are taken over. They are in place before
    // autoConvert runs below for the corrected accounts.
    if (outcome.accountsChecked) {
        m_catalog.accounts = fresh.accounts;
        m_catalog.bindings = fresh.bindings;
        m_catalog.currencies = fresh.currencies;
        m_catalog.entryConfigText = fresh.entryConfigText;
    }
    if (outcome.accounts) {
        m_accounts = *outcome.accounts;
        m_targetAmountManual = false;
        m_targetAmountLoaded = false;
        autoConvert();
    }
}

QCoro::Task<EditorCatalog> RecordEditorNotifier::readSaveCatalog()
{
    // The stored record's book, else the form's; its categories even when
    // the book is gone (the save then refuses it).
    const ledger::FormCatalogQuery query{
        .recordId = m_params.recordId, .book = saveBook(), .followRecord = true, .knownBookOnly = false};
    ledger::FormCatalogQueries queries(m_db);
    ledger::FormCatalogRead read = co_await queries.get(query);
    co_return editorCatalogOf(std::move(read));
}

// Answers the outcome of the form against `fresh`; with an amount of 0 the
// user is asked first. None when the save ends at the question (open, or
// answered no).
QCoro::Task<std::optional<DraftOutcome>> RecordEditorNotifier::draftAsking(EditorCatalog fresh, bool again,
                                                                           bool zeroConfirmed)
{
    RecordForm form = formNow();
    form.zeroConfirmed = zeroConfirmed;
    const ledger::RateTable rates = ledger::RateTable::usable(rateRowsOf(fresh.currencies));
    DraftOutcome outcome = draftOf(form, fresh, rates);
    applyFormFixes(outcome, fresh);
    if (outcome.kind != DraftOutcome::Kind::askZero)
        co_return outcome;
    if (!m_confirm) {
        // The save ends at the question: nothing waits for an answer that
        // may never come. A yes saves again.
        m_action.markBusy(false);
        m_zeroQuestionFor = again;
        notify();
        emit saveFinished(QString());
        emit confirmationRequested(kZeroTitle, kZeroQuestion);
        co_return std::nullopt;
    }
    notify();
    const auto handler = m_confirm;
    if (!co_await m_action.step(handler(kZeroTitle, kZeroQuestion))) {
        m_action.markBusy(false);
        notify();
        emit saveFinished(QString());
        co_return std::nullopt;
    }
    // The form is read again after the wait, so the draft includes the corrections applied above
    // and whatever changed while the question was open. Catalog and rates are still those read at
    // the start of the save.
    form = formNow();
    form.zeroConfirmed = true;
    outcome = draftOf(form, fresh, rates);
    applyFormFixes(outcome, fresh);
    co_return outcome;
}

// Writes the draft under a command id of the form's content and answers the
// saved record's id.
QCoro::Task<QString> RecordEditorNotifier::writeDraft(const ledger::RecordDraft& draft)
{
    const std::optional<QString> recordId = m_params.recordId;
    Json payload = Json::array();
    // The generation separates a retry from a new record. If a save in generation 3 fails, trying
    // again with the same content gives the same payload; after a success saveSteps moves to 4,
    // and equal content gives a different one.
    payload.push_back(m_formGeneration);
    payload.push_back(recordId ? Json(recordId->toStdString()) : Json(nullptr));
    for (const Json& v : draft.payload())
        payload.push_back(v);
    const QString commandId = m_saveCommandIds.forPayload(payload);
    m_lastSaveCommandId = commandId;
    ledger::LedgerService service(m_db);
    return recordId ? service.updateRecord(commandId, *recordId, draft) : service.createRecord(commandId, draft);
}

// Runs one save from start to end: read a fresh catalog, check the form and ask if needed, write,
// do the follow-up work, then close or start the next record. An exception on the way ends it
// before finishSaved, so the form is kept.
QCoro::Task<> RecordEditorNotifier::saveSteps(bool again, bool zeroConfirmed)
{
    if (!m_db)
        throw Failure(FailureCode::validation, kGenericErrorMessage);
    // A share of its own keeps the database alive across the awaits and for afterSaved, whatever
    // happens to m_db in the meantime.
    std::shared_ptr<db::AppDatabase> database = m_db;
    const EditorCatalog fresh = co_await m_action.step(readSaveCatalog());
    const std::optional<DraftOutcome> outcome = co_await draftAsking(fresh, again, zeroConfirmed);
    // The save ended at the zero question. draftAsking has already cleared the busy mark and sent
    // the signal, so nothing is left to do.
    if (!outcome)
        co_return;
    if (!outcome->isDraft())
        throw Failure(outcome->code, outcome->message);
    m_snapshotPreview = outcome->snapshot;
    // afterSaved gets the generation the record was written in, so it must be kept before the
    // counter moves on.
    const int generation = m_formGeneration;
    const QString savedId = co_await m_action.step(writeDraft(outcome->draft));
    // Saved: the same content saved again is a new record.
    m_formGeneration += 1;
    // Collects the stored images that are no longer on the form. It waits for the write, so a
    // failed save gives up no image, and it must come before finishSaved, which may empty m_images
    // and make them all look removed.
    QStringList dropped;
    for (const QString& name : storedImages()) {
        if (!m_images.contains(name))
            dropped.append(name);
    }
    const entry::DiyToolbarConfig config = entry::DiyToolbarConfig::decode(fresh.entryConfigText);
    co_await afterSaved(database, savedId, generation, config, dropped);
    finishSaved(savedId, again, fresh);
}

void RecordEditorNotifier::finishSaved(const QString& savedId, bool again, const EditorCatalog& fresh)
{
    // An edited record cannot turn into the next new one within this form, so save-and-again asks
    // for a new editor with the default type instead. The busy mark is cleared before the signals,
    // because calls such as requestClose are ignored while it is set.
    if (!again || m_params.recordId) {
        m_action.markBusy(false);
        notify();
        emit saveFinished(savedId);
        if (!again)
            emit closeRequested(savedId);
        else
            emit newRecordRequested(
                storedDefaultType().value_or(int(ledger::recordTypeCode(ledger::RecordType::expense))));
        return;
    }
    // The next record of this form.
    std::optional<qint64> firstCategory;
    const bool chooseFirst = ledger::recordTypeOf(m_type) != ledger::RecordType::transfer
        && entry::DiyToolbarConfig::decode(fresh.entryConfigText)
               .isEnabled(entry::DiyToolbarAction::autoSelectFirstCategory);
    if (chooseFirst)
        firstCategory = firstTopCategoryForType(m_type);
    // For a transfer, or with automatic selection off, -2 is passed and the category stays. An
    // empty value means something else: selection is on but the type has no category, and the old
    // one is cleared.
    resetForNextRecord(chooseFirst ? firstCategory : std::optional<qint64>(-2), fresh);
    emit saveFinished(savedId);
    emit focusAmountRequested();
}

QCoro::Task<> RecordEditorNotifier::runSave(bool again, bool zeroConfirmed)
{
    // A second trigger while an action runs is dropped, not queued.
    if (m_action.busy())
        co_return;
    m_zeroQuestionFor.reset(); // a new save answers an open question itself
    // Named before the await: GCC 12 destroys a temporary inside co_await twice.
    std::function<QCoro::Task<>()> steps = [this, again, zeroConfirmed] { return saveSteps(again, zeroConfirmed); };
    // A failed save also ends with saveFinished, with an empty id, so a listener can wait for this
    // one signal in every case.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr) { emit saveFinished(QString()); };
    co_await m_action.run(std::move(steps), std::move(failed));
}

// Empties the form for the next record. Nothing here assigns the type or the record time, so
// several records of the same kind and time can be entered in a row.
void RecordEditorNotifier::resetForNextRecord(std::optional<qint64> firstCategory, const EditorCatalog& catalog)
{
    m_action.markBusy(false);
    m_amount = KeypadValue{};
    m_targetAmountText.clear();
    m_discountText.clear();
    m_feeText.clear();
    m_remark.clear();
    m_targetAmountManual = false;
    m_targetAmountLoaded = false;
    m_feeFromTarget = false;
    m_tagIds.clear();
    m_excludeBudget = false;
    m_excludeBudgetExplicit = false;
    m_excludeExIn = false;
    m_sourceCurrency.reset();
    m_images.clear();
    m_location.reset();
    m_showImages = false;
    m_showAllRemarks = false;

    // -2 marks "automatic first category off": the category stays.
    if (!(firstCategory && *firstCategory == -2)) {
        m_categoryId = firstCategory;
        m_parentCategoryId = firstCategory;
        m_categoryChosen = false;
        if (firstCategory)
            syncExcludeBudgetForCategory();
    }
    resetAccountsForNextRecord(catalog);
    autoConvert();
    m_bottomPanelMode = BottomPanelMode::customKeypad;
    m_desktopRemarksPanelOpen = false;
    m_savedAgainBanner = true;
    m_action.markError(QString());
    // The new starting point for change detection. It is taken after accounts and conversion have
    // settled, or the values filled in automatically would count as the user's changes.
    m_openedForm = formNow();
    notify();
}

// Three cases in order: a usable account given by the opener fills the slot only where the present
// one cannot be selected; otherwise the default account replaces the selection if the
// configuration says so; otherwise the present accounts stay as far as they are selectable. With
// default 9 a transfer becomes {-1, 9, -1} and other types {9, -1, -1}.
void RecordEditorNotifier::resetAccountsForNextRecord(const EditorCatalog& catalog)
{
    const qint64 book = catalog.categoriesBookId.value_or(catalog.currentBookId);
    const entry::DiyToolbarConfig config = entry::DiyToolbarConfig::decode(catalog.entryConfigText);
    const qint64 def = effectiveDefaultAccountId(catalog.bindings, catalog.accounts, book, config);
    const std::optional<qint64> initial = m_params.initialAssetId;
    const bool initialUsable = initial && selectable(*initial, book);
    const bool transfer = ledger::recordTypeOf(m_type) == ledger::RecordType::transfer;
    m_accountsGiven = initialUsable;
    if (initialUsable) {
        if (transfer) {
            m_accounts.toAssetId = -1;
            if (!selectable(m_accounts.fromAssetId, book))
                m_accounts.fromAssetId = *initial;
            m_accounts.assetId = -1;
        } else {
            if (!selectable(m_accounts.assetId, book))
                m_accounts.assetId = *initial;
            m_accounts.fromAssetId = -1;
            m_accounts.toAssetId = -1;
        }
    } else if (config.autoSelectDefaultAccount()) {
        m_accounts = transfer ? FormAccounts{-1, def, -1} : FormAccounts{def, -1, -1};
    } else {
        for (qint64* id : {&m_accounts.assetId, &m_accounts.fromAssetId, &m_accounts.toAssetId}) {
            if (!selectable(*id, book))
                *id = -1;
        }
        // A transfer needs two different accounts. If both slots hold the same one, the source is
        // kept and the target is emptied.
        if (m_accounts.fromAssetId != -1 && m_accounts.fromAssetId == m_accounts.toAssetId)
            m_accounts.toAssetId = -1;
    }
}

// ---- account order ------------------------------------------------------------

void RecordEditorNotifier::reorderAccounts(const QList<qint64>& orderedIds)
{
    if (!m_db)
        return;
    const QList<qint64> ids = orderedIds;
    // The counter makes each reorder a payload of its own. Without it, moving from order A to B
    // and back to A would build the same payload for the first and the last step.
    Json payload = Json::array({"editor-account-order", ++m_accountOrderSaves});
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    payload.push_back(list);
    const QString commandId = m_accountOrderCommandIds.forPayload(payload);
    std::shared_ptr<db::AppDatabase> database = m_db;
    // Its failure is handed on by the signal, never shown as the editor's error.
    m_action.launch([this, database, commandId, ids]() -> QCoro::Task<> {
        QString error;
        try {
            ledger::LedgerService service(database);
            co_await m_action.step(service.reorderAssets(commandId, ids));
        } catch (const fw::OwnerGone&) {
            // OwnerGone leaves the task without sending the signal. Other outcomes reach
            // accountsReordered, with an empty text for success.
            throw;
        } catch (const Failure&) {
            error = failureMessageOf(std::current_exception());
        }
        emit accountsReordered(error);
    });
}

// ---- live reconciliation --------------------------------------------------------

void RecordEditorNotifier::startWatching()
{
    if (!m_db)
        return;
    const std::optional<QString> recordId = m_params.recordId;
    // An edited record is watched in its own book and a copy in its source book; an empty value
    // follows the current book. followCurrentBook calls this method again when that choice
    // changes, and the new watch then replaces the old one in m_watch.
    const std::optional<qint64> fixedBook =
        recordId ? m_bookId : (m_copySourceBookId && !m_followCurrentBook ? m_copySourceBookId : std::nullopt);
    m_watchedBook = fixedBook;
    const ledger::FormCatalogQuery query{
        .recordId = recordId, .book = fixedBook, .followRecord = true, .knownBookOnly = true};
    m_watch = ledger::FormCatalogQueries(m_db).watch(query, m_action.guard([this](ledger::FormCatalogRead read) {
        applyLiveCatalog(editorCatalogOf(std::move(read)));
    }));
}

void RecordEditorNotifier::refreshAccounts()
{
    // Only a new record refreshes its accounts this way; an edited one returns at once.
    if (m_params.recordId || !m_db)
        return;
    const std::optional<qint64> fixedBook =
        m_copySourceBookId && !m_followCurrentBook ? m_copySourceBookId : std::nullopt;
    const ledger::FormCatalogQuery query{
        .recordId = std::nullopt, .book = fixedBook, .followRecord = true, .knownBookOnly = true};
    std::shared_ptr<db::AppDatabase> database = m_db;
    // A failed refresh leaves the accounts as they are, without a message.
    m_action.launch([this, database, query]() -> QCoro::Task<> {
        try {
            ledger::FormCatalogQueries queries(database);
            const EditorCatalog catalog = editorCatalogOf(co_await m_action.step(queries.get(query)));
            // Checked again because the wait may have seen the form become an edit, whose accounts
            // must not be reconciled here.
            if (m_params.recordId)
                co_return;
            m_catalog.accounts = catalog.accounts;
            m_catalog.bindings = catalog.bindings;
            m_bookId = catalog.categoriesBookId;
            reconcileAccounts(std::nullopt);
            autoConvert();
            notify();
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (const Failure&) {
            // The editor keeps the catalog it shows; the live watch brings the next one.
            countDropped(DropReason::displayFallback);
        }
    });
}

void RecordEditorNotifier::applyLiveCatalog(EditorCatalog catalog)
{
    // A catalog that arrives during a load is dropped, so it cannot change a form that is only
    // half filled.
    if (m_loading)
        return;
    // The first run checks the loaded form itself (a category or tag given
    // by the opener may not exist); later runs act only on a change.
    ++m_liveRuns;
    if (catalog == m_catalog && m_liveRuns > 1)
        return; // nothing changed underneath: the form stays as it is
    // The old catalog is kept because the steps below compare it with the new one to see what
    // changed. Their order matters: book and accounts come first, then the stored record, then
    // category and tags, which are checked against the book settled before.
    const EditorCatalog prev = m_catalog;
    m_catalog = std::move(catalog);
    const bool create = !m_params.recordId;

    if (create && m_catalog.currentBookId != prev.currentBookId)
        followCurrentBook();
    // Accounts, bindings, book or configuration changed: keep a new record's
    // accounts valid.
    if (create && !saving()) {
        // The old configuration is applied to the new catalog, giving the account the former
        // settings would choose as default now. It stays empty if the configuration text did not
        // change.
        std::optional<qint64> previousDefault;
        if (prev.entryConfigText != m_catalog.entryConfigText)
            previousDefault = effectiveDefaultAccountId(m_catalog.bindings, m_catalog.accounts, reconcileBook(),
                                                        entry::DiyToolbarConfig::decode(prev.entryConfigText));
        reconcileAccounts(previousDefault);
    }
    // Before the category checks below, so that what the stored record
    // brings (a category, another book) is checked in the same change.
    if (!create && !saving() && m_existing)
        followEditedRecord();
    keepCategoryValid(prev);
    dropInvalidTags();
    takeLateDefaultType(prev);
    // Rates or accounts changed: a converted amount the user did not fix follows.
    autoConvert();
    notify();
}

void RecordEditorNotifier::followCurrentBook()
{
    const qint64 next = m_catalog.currentBookId;
    // The first book an empty form receives is not a change: it is noted, and category and flags
    // stay as they were opened.
    const bool changed = m_bookId && *m_bookId != next;
    m_bookId = next;
    if (!changed)
        return;
    // Must be set before startWatching below, which reads it to leave the copy's source book.
    // saveBook reads it as well, so the save goes to the new book.
    m_followCurrentBook = true;
    m_showAllRemarks = false;
    m_categoryChosen = false;
    if (m_catalog.categoriesBookId != next) {
        // A copied record's book was watched: the new book's categories
        // arrive with the next run, which chooses again.
        startWatching();
        m_categoryId.reset();
        m_parentCategoryId.reset();
        if (!m_excludeBudgetExplicit)
            m_excludeBudget = false;
        return;
    }
    const bool autoFirst = entryConfig().isEnabled(entry::DiyToolbarAction::autoSelectFirstCategory);
    const auto first = ledger::recordTypeOf(m_type) != ledger::RecordType::transfer && autoFirst
        ? firstTopCategoryForType(m_type)
        : std::nullopt;
    m_categoryId = first;
    m_parentCategoryId = first;
    if (!m_excludeBudgetExplicit) {
        m_excludeBudget = false;
        syncExcludeBudgetForCategory();
    }
}

void RecordEditorNotifier::followEditedRecord()
{
    if (!m_catalog.record) {
        // The record was deleted elsewhere. The form keeps its contents and shows the error, and
        // with m_existing empty later runs do not come back here.
        m_existing.reset();
        m_action.markError(kRecordMissing);
        return;
    }
    const db::LedgerRecord& r = *m_catalog.record;
    const bool transfer = ledger::recordTypeOf(m_type) == ledger::RecordType::transfer;
    if (r.accountBookId == m_existing->accountBookId) {
        // A category changed in storage is followed only if the user has not chosen one here and
        // the form still has the stored type. Otherwise the form's own selection wins.
        if (r.recordCatId != m_existing->recordCatId && !m_categoryChosen && r.type == m_type && !transfer) {
            const std::optional<qint64> sid = r.recordCatId != -1 ? std::optional<qint64>(r.recordCatId) : std::nullopt;
            const db::RecordCategory* found = sid ? findCategory(*sid) : nullptr;
            if (found && found->type != *categoryTypeForRecordType(int(r.type)))
                found = nullptr;
            // Until the categories of this book have arrived, a missing one proves nothing, so the
            // stored id is kept. For a change to 12 with parent 3, a loaded list gives 12 under 3;
            // a loaded list without 12 gives none; a list not yet loaded and without 12 gives 12
            // under itself.
            const bool ready = m_catalog.categoriesBookId == m_bookId;
            const bool survives = sid && (found || !ready);
            m_categoryId = survives ? sid : std::nullopt;
            m_parentCategoryId = found && found->parentCatId != -1 ? std::optional<qint64>(found->parentCatId)
                : survives                                         ? sid
                                                                   : std::nullopt;
        }
        m_existing = r;
        return;
    }
    // The record moved to another book, and the form moves with it. The user's earlier category
    // choice no longer counts afterwards, because it was made among the old book's categories.
    m_existing = r;
    m_bookId = r.accountBookId;
    if (!transfer)
        takeMovedRecordCategory(r);
    m_categoryChosen = false;
    m_showAllRemarks = false;
}

void RecordEditorNotifier::takeMovedRecordCategory(const db::LedgerRecord& r)
{
    const int kind = *categoryTypeForRecordType(m_type);
    const bool loaded = m_catalog.categoriesBookId == r.accountBookId;
    // Here the form's own category is kept, but only if the new book's list is loaded and holds it
    // with the right kind. In any doubt the selection is cleared.
    if (m_categoryChosen || r.recordCatId == -1 || r.type != m_type) {
        const db::RecordCategory* c = m_categoryId ? findCategory(*m_categoryId) : nullptr;
        if (!loaded || (m_categoryId && (!c || c->type != kind)))
            clearCategorySelection();
        return;
    }
    // The stored category is taken even before the new book's list has arrived. Its parent is then
    // still open, and keepCategoryValid sets it once the categories are ready.
    m_categoryId = r.recordCatId;
    const db::RecordCategory* c = findCategory(r.recordCatId);
    if (loaded && (!c || c->type != kind))
        clearCategorySelection();
    else if (loaded)
        m_parentCategoryId = c->parentCatId != -1 ? c->parentCatId : c->id;
}

void RecordEditorNotifier::chooseFirstCategory()
{
    // If the type has no top category, nothing is changed.
    if (const auto first = firstTopCategoryForType(m_type)) {
        m_categoryId = first;
        m_parentCategoryId = first;
        if (!m_excludeBudgetExplicit)
            syncExcludeBudgetForCategory();
    }
}

void RecordEditorNotifier::keepCategoryValid(const EditorCatalog& prev)
{
    const bool create = !m_params.recordId;
    const bool transfer = ledger::recordTypeOf(m_type) == ledger::RecordType::transfer;
    const bool autoFirst = entryConfig().isEnabled(entry::DiyToolbarAction::autoSelectFirstCategory);
    // During a change of book the catalog may still carry another book's categories. Checking
    // against those would throw out a valid selection, so the checks wait until both ids agree.
    const bool categoriesReady = !m_bookId || m_catalog.categoriesBookId == m_bookId;
    // Automatic first-category selection just turned on: a new record
    // without a category gets one at once, whatever it was opened with.
    const bool autoFirstTurnedOn = autoFirst
        && !entry::DiyToolbarConfig::decode(prev.entryConfigText)
                .isEnabled(entry::DiyToolbarAction::autoSelectFirstCategory);
    if (autoFirstTurnedOn && create && !transfer && categoriesReady && !saving() && !m_categoryId && !m_categoryChosen
        && firstTopCategoryForType(m_type)) {
        chooseFirstCategory();
        m_showAllRemarks = false;
    }
    if (transfer || !categoriesReady || saving())
        return;
    if (!m_categoryId) {
        // A category given by the opener normally holds back the automatic choice, but not once
        // the form has followed to another book, where that category means nothing.
        if (create && !m_categoryChosen && (!m_params.initialCategoryId || m_followCurrentBook) && autoFirst)
            chooseFirstCategory();
        return;
    }
    const db::RecordCategory* c = findCategory(*m_categoryId);
    // A valid category stays, and only its parent is corrected, for instance when it was moved
    // under another top category.
    if (c && c->type == *categoryTypeForRecordType(m_type)) {
        const qint64 top = c->parentCatId != -1 ? c->parentCatId : c->id;
        if (m_parentCategoryId != top)
            m_parentCategoryId = top;
        return;
    }
    // The category was deleted or no longer fits the type. A new record gets the first one if
    // automatic selection is on; an edited record is left without one, so nothing is filed under a
    // category nobody picked.
    const auto replacement = create && autoFirst ? firstTopCategoryForType(m_type) : std::nullopt;
    m_categoryId = replacement;
    m_parentCategoryId = replacement;
    m_categoryChosen = false;
    if (!m_excludeBudgetExplicit) {
        m_excludeBudget = false;
        syncExcludeBudgetForCategory();
    }
}

void RecordEditorNotifier::dropInvalidTags()
{
    // Tags that were deleted or became groups leave the form.
    if (m_tagIds.isEmpty())
        return;
    QSet<QString> valid;
    for (const db::Tag& t : m_catalog.tags) {
        if (t.parent != 1)
            valid.insert(t.tagId);
    }
    m_tagIds.intersect(valid);
}

void RecordEditorNotifier::takeLateDefaultType(const EditorCatalog& prev)
{
    // The stored default type arrives late for a blank new record.
    const bool blank = !m_params.recordId && !copying() && !m_params.initialType && !m_params.templateId
        && !m_params.initialCategoryId && !m_typeFixed && !m_categoryChosen && m_amount.text.isEmpty()
        && m_remark.isEmpty();
    // Acts only in the run where the settings go from absent to present. Later changes of the
    // default type leave an open form alone.
    if (!blank || prev.appSettingsText || !m_catalog.appSettingsText)
        return;
    if (const auto stored = storedDefaultType(); stored && *stored != m_type) {
        switchType(*stored);
        // switchType marks the type as fixed, which is right for a choice by the user but not for
        // a default, so the mark is taken back.
        m_typeFixed = false;
    }
}

} // namespace zm::editor
