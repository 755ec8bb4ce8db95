// The record editor's loads of stored records, its save, its keyboard model,
// the type switch and the live reconciliation with the catalog.
#include "features/record_editor/record_editor_model.h"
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

const QString kBookChanged = QStringLiteral("账单所属账本已变更，请重新选择新账本下的分类");
const QString kChooseCategory = QStringLiteral("请选择分类");
const QString kCategoryInvalid = QStringLiteral("所选分类已失效或不属于当前账本，请重新选择分类");
const QString kAmountNotPositive = QStringLiteral("金额须大于 0");
const QString kTransferNotPositive = QStringLiteral("转账金额须大于 0");
const QString kConvertedNotPositive = QStringLiteral("折算金额须大于 0");
const QString kAccountsChanged =
    QStringLiteral("所选账户已失效或不属于当前账本，已重新选择账户，请确认后再保存");

Failure validation(const QString& message) { return Failure(FailureCode::validation, message); }





bool bookExists(const std::vector<db::AccountBook>& books, qint64 id)
{
    return std::any_of(books.begin(), books.end(), [id](const auto& b) { return b.id == id; });
}

// The catalog of a form: the categories of the edited record's book, else of
// `fixedBook`, else of the current book.
EditorCatalog readFormCatalog(db::Connection& c, std::optional<qint64> fixedBook, std::optional<QString> recordId)
{
    std::optional<qint64> book = fixedBook;
    if (recordId) {
        if (const auto r = ledger::findRecord(c, *recordId))
            book = r->accountBookId;
    }
    EditorCatalog out = readEditorCatalog(c, std::nullopt, recordId);
    if (book && *book != out.categoriesBookId && bookExists(out.books, *book)) {
        out.categoriesBookId = book;
        out.categories = c.selectRows(db::RecordCategoriesTable(),
                                      QStringLiteral("WHERE account_book_id = ?1 ORDER BY sort ASC, id ASC"), {*book});
    }
    return out;
}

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

std::optional<BillLocationInfo> locationOf(const std::optional<QString>& extraInfo)
{
    try {
        return recordExtraLocation(RecordExtra::parse(extraInfo));
    } catch (const Failure&) {
        return std::nullopt;
    }
}

} // namespace

// ---- edit and copy loads --------------------------------------------------------

void RecordEditorModel::loadFromRecord(const db::LedgerRecord& r, const QStringList& tagIds, bool copy)
{
    const int type = int(r.type);
    const bool transfer = recordTypeOf(type) == RecordType::transfer;
    const BigInt money = r.moneyMinor;
    const BigInt discount = r.discountMinor.value_or(0);
    const bool discounted = allowsDiscount(recordTypeOf(type)) && discount > 0;
    const std::optional<CurrencySnapshot> snapshot = RecordExtra::parse(r.extraInfo).currency();
    const std::optional<TransferFeeLink> feeLink = RecordRelations::parse(r.relInfo).transferFee();
    const std::optional<db::LedgerRecord>& fee = m_catalog.feeRecord;

    if (!copy) {
        checkAllowed(locksOf(RecordFacts::of(r, m_catalog.recordOwners)), RecordAction::edit);
        m_bookId = r.accountBookId;
        m_type = type;
        m_categoryId = r.recordCatId != kNoCategory ? std::optional<qint64>(r.recordCatId) : std::nullopt;
        if (m_categoryId) {
            const db::RecordCategory* c = findCategory(*m_categoryId);
            m_parentCategoryId = c && c->parentCatId != -1 ? c->parentCatId : *m_categoryId;
        }
        if (recordTypeOf(type) == RecordType::reimbursableExpense) {
            const qint64 a = r.fromAssetId != -1 ? r.fromAssetId : r.assetId;
            m_accounts = {a, a, r.toAssetId};
        } else {
            m_accounts = {r.assetId, r.fromAssetId, r.toAssetId};
        }
        m_excludeBudgetExplicit = true;
        setAmountTextAtEnd(ui::formatMinor(discounted ? BigInt(money + discount) : money));
        m_discountText = discounted ? ui::formatMinor(discount) : QString();
        m_remark = r.remark;
        m_excludeBudget = r.excludeBudget;
        m_excludeExIn = r.excludeExIn;
        m_recordTime = QDateTime::fromMSecsSinceEpoch(r.recordTime);
        try {
            m_images = parseRecordImages(r.images);
        } catch (const Failure&) {
            m_images.clear();
        }
        m_showImages = !m_images.isEmpty();
        m_location = locationOf(r.extraInfo);
        if (snapshot && snapshot->isValid() && snapshot->am) {
            const QString s = normalizedOrAnchor(snapshot->sc);
            const QString a = normalizedOrAnchor(snapshot->ac);
            if (s != a) {
                if (!transfer) {
                    m_sourceCurrency = s;
                    setAmountTextAtEnd(ui::formatMinor(snapshot->sm));
                }
                m_targetAmountText = ui::formatMinor(*snapshot->am);
                m_targetAmountManual = true;
                m_targetAmountLoaded = true;
            }
        }
        if (fee) {
            m_feeText = ui::formatMinor(fee->moneyMinor);
            m_feeFromTarget = feeLink && feeLink->feeFromTarget;
            m_recordTime = QDateTime::fromMSecsSinceEpoch(fee->recordTime == r.recordTime + 1 ? r.recordTime
                                                                                              : fee->recordTime);
        }
        const QStringList usable = usableTagIds(m_catalog.tags, tagIds);
        m_tagIds = QSet<QString>(usable.begin(), usable.end());
        m_existing = r;
        return;
    }

    checkAllowed(locksOf(RecordFacts::of(r, m_catalog.recordOwners)), RecordAction::copy);
    const qint64 book = bookExists(m_catalog.books, r.accountBookId) ? r.accountBookId : m_catalog.currentBookId;
    m_copySourceBookId = book;
    m_bookId = book;
    m_type = type;
    m_typeFixed = true;
    if (!transfer) {
        const int kind = *categoryTypeForRecordType(type);
        const db::RecordCategory* c = r.recordCatId != -1 ? findCategory(r.recordCatId) : nullptr;
        if (c && c->type == kind && !c->isHide) {
            m_categoryId = c->id;
            m_parentCategoryId = c->parentCatId != -1 ? c->parentCatId : c->id;
            m_categoryChosen = true;
        } else {
            const auto first = entryConfig().isEnabled(DiyToolbarAction::autoSelectFirstCategory)
                                   ? firstTopCategoryForType(type)
                                   : std::nullopt;
            m_categoryId = first;
            m_parentCategoryId = first;
            m_categoryChosen = false;
        }
    } else {
        clearCategorySelection();
        if (m_bottomPanelMode == BottomPanelMode::frequentRemarks)
            m_bottomPanelMode = BottomPanelMode::customKeypad;
        m_desktopRemarksPanelOpen = false;
    }
    const qint64 d = effectiveDefaultAccountId(m_catalog.bindings, m_catalog.accounts, book, entryConfig());
    if (transfer) {
        m_accounts.toAssetId = selectable(r.toAssetId, book) ? r.toAssetId : -1;
        if (selectable(r.fromAssetId, book) && r.fromAssetId != m_accounts.toAssetId) {
            m_accounts.fromAssetId = r.fromAssetId;
            m_accountsGiven = true;
        } else {
            m_accounts.fromAssetId = d == -1 || d == m_accounts.toAssetId ? -1 : d;
            m_accountsGiven = selectable(r.toAssetId, book);
        }
        m_accounts.assetId = -1;
    } else {
        const qint64 own =
            recordTypeOf(type) == RecordType::reimbursableExpense ? (r.fromAssetId != -1 ? r.fromAssetId : r.assetId) : r.assetId;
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
    setAmountTextAtEnd(ui::formatMinor(discounted ? BigInt(money + discount) : money));
    m_discountText = discounted ? ui::formatMinor(discount) : QString();
    m_sourceCurrency.reset();
    m_targetAmountText.clear();
    m_targetAmountManual = false;
    m_targetAmountLoaded = false;
    if (snapshot && snapshot->isValid() && snapshot->am) {
        const QString s = normalizedOrAnchor(snapshot->sc);
        const QString a = normalizedOrAnchor(snapshot->ac);
        if (s != a) {
            if (!transfer) {
                m_sourceCurrency = s;
                setAmountTextAtEnd(ui::formatMinor(snapshot->sm));
            }
            const auto [fs, ft] = currencies();
            if (fs != ft && ft == a && (!transfer || fs == s)) {
                m_targetAmountText = ui::formatMinor(*snapshot->am);
                m_targetAmountManual = true;
                m_targetAmountLoaded = true;
            }
        }
    }
    autoConvert();
    if (fee && fee->moneyMinor > 0) {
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

// ---- type switch ----------------------------------------------------------------

void RecordEditorModel::switchType(int type)
{
    if (m_saving || !isEditorRecordType(type) || type == m_type)
        return;
    const std::optional<int> oldKind = categoryTypeForRecordType(m_type);
    const bool wasTransfer = recordTypeOf(m_type) == RecordType::transfer;
    m_type = type;
    m_typeFixed = true;
    const std::optional<int> kind = categoryTypeForRecordType(type);
    if (!kind) {
        clearCategorySelection();
        m_sourceCurrency.reset();
        if (m_accounts.fromAssetId == -1 && m_accounts.assetId != m_accounts.toAssetId)
            m_accounts.fromAssetId = m_accounts.assetId;
        m_accounts.assetId = -1;
        if (m_bottomPanelMode == BottomPanelMode::frequentRemarks)
            m_bottomPanelMode = BottomPanelMode::customKeypad;
    } else {
        if (wasTransfer) {
            if (m_accounts.assetId == -1)
                m_accounts.assetId = m_accounts.fromAssetId;
            m_accounts.fromAssetId = -1;
            m_accounts.toAssetId = -1;
        }
        if (kind != oldKind) {
            const bool create = !m_params.recordId;
            const auto first = entryConfig().isEnabled(DiyToolbarAction::autoSelectFirstCategory) || !create
                                   ? firstTopCategoryForType(type)
                                   : std::nullopt;
            m_categoryId = create ? first : std::nullopt;
            m_parentCategoryId = m_categoryId;
            m_categoryChosen = false;
            syncExcludeBudgetForCategory();
        }
    }
    m_targetAmountManual = false;
    m_targetAmountLoaded = false;
    autoConvert();
    notify();
}

// ---- keyboard -------------------------------------------------------------------

int RecordEditorModel::nextFocusField(int current, bool backwards) const
{
    std::vector<EditorField> ring{EditorField::amount};
    if (recordTypeOf(m_type) == RecordType::transfer)
        ring.push_back(EditorField::fee);
    ring.push_back(EditorField::remark);
    const auto it = std::find(ring.begin(), ring.end(), EditorField(current));
    if (it == ring.end())
        return int(backwards ? ring.back() : ring.front());
    const qsizetype i = it - ring.begin();
    const qsizetype n = qsizetype(ring.size());
    return int(ring[size_t((i + (backwards ? n - 1 : 1)) % n)]);
}

bool RecordEditorModel::handleKeyEvent(int key, int modifiers, const QString& text, int phase, int field,
                                       bool composing, bool topmost)
{
    if (!topmost)
        return false;
    const KeyPhase p = phase == 0 ? KeyPhase::down : phase == 1 ? KeyPhase::repeat : KeyPhase::up;
    const auto f = EditorField(field);

    // The shortcuts shared by the scope, the amount field and the two text fields.
    auto shared = [&](bool composingNow) -> bool {
        if (p != KeyPhase::down)
            return false;
        const int mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key == Qt::Key_Escape && mods == 0 && (m_desktop || m_centeredModal)) {
            if (composingNow)
                return false;
            if (!m_saving)
                requestClose();
            return true;
        }
        if (!m_desktop)
            return false;
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
            !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            if (composingNow)
                return false;
            if (!m_loading && !m_saving) {
                const bool back = key == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
                emit focusFieldRequested(nextFocusField(field, back));
            }
            return true;
        }
        if (isEnterKey(key) && isPrimarySubmitModifierPressed(mods, m_macOS) && !(mods & Qt::ShiftModifier)) {
            if (composingNow)
                return false;
            triggerSaveAndAgain();
            return true;
        }
        if (isEnterKey(key) && !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
            if ((mods & Qt::ShiftModifier) || composingNow)
                return false;
            triggerEnter();
            return true;
        }
        return false;
    };

    if (f == EditorField::remark || f == EditorField::fee)
        return shared(composing);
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

void RecordEditorModel::triggerEnter()
{
    if (!canSubmitNow())
        return;
    if (hasPendingOperator(m_amount.text))
        evaluateInPlace();
    else
        save();
}

void RecordEditorModel::triggerSaveAndAgain()
{
    if (canSubmitNow())
        saveAndAgain();
}

void RecordEditorModel::requestClose()
{
    if (m_saving)
        return;
    cleanupSessionStagedImages();
    emit closeRequested(QVariant());
}

void RecordEditorModel::answerConfirmation(bool accepted)
{
    if (!m_zeroQuestionFor)
        return;
    const bool again = *m_zeroQuestionFor;
    m_zeroQuestionFor.reset();
    if (accepted && canSubmitNow())
        runSave(again, true);
}

// ---- save -----------------------------------------------------------------------

void RecordEditorModel::save()
{
    runSave(false);
}

void RecordEditorModel::saveAndAgain()
{
    runSave(true);
}

QCoro::Task<> RecordEditorModel::saveTask(bool again)
{
    return runSave(again);
}

std::optional<qint64> RecordEditorModel::saveBook() const
{
    if (m_existing)
        return m_existing->accountBookId;
    if (m_copySourceBookId && !m_followCurrentBook)
        return m_copySourceBookId;
    return std::nullopt; // the current book, read with the save
}

void RecordEditorModel::finishSaveWithError(const std::exception_ptr& error)
{
    m_errorMessage = failureMessageOf(error);
    m_saving = false;
    notify();
    emit saveFinished(QString());
}

namespace {

// What a save reads in one snapshot.
struct SaveSnapshot {
    EditorCatalog catalog;
    qint64 bookId = 1;
};

struct SnapshotOutcome {
    BigInt money;
    std::optional<CurrencySnapshot> curr;
    bool keepStored = false;
};

bool sameCurrency(const std::optional<QString>& a, const QString& b) { return normalizeCurrency(a) == b; }

} // namespace

QCoro::Task<> RecordEditorModel::runSave(bool again, bool zeroConfirmed)
{
    if (m_saving)
        co_return;
    QPointer<RecordEditorModel> self = this;
    m_zeroQuestionFor.reset(); // a new save answers an open question itself
    m_saving = true;
    m_errorMessage.reset();
    notify();
    try {
        std::shared_ptr<db::AppDatabase> database = m_db;
        if (!database)
            throw Failure(FailureCode::validation, kGenericErrorMessage);
        const std::optional<QString> recordId = m_params.recordId;
        const std::optional<qint64> fixedBook = saveBook();
        auto body = [recordId, fixedBook](db::Connection& c) {
            SaveSnapshot out;
            std::optional<qint64> book = fixedBook;
            std::optional<db::LedgerRecord> stored;
            if (recordId) {
                stored = ledger::findRecord(c, *recordId);
                if (stored)
                    book = stored->accountBookId;
            }
            out.catalog = readEditorCatalog(c, book, recordId);
            out.bookId = out.catalog.categoriesBookId.value_or(out.catalog.currentBookId);
            return out;
        };
        SaveSnapshot snap = co_await database->read(std::move(body));
        if (!self)
            co_return;
        const EditorCatalog& fresh = snap.catalog;

        // The edited record as stored now.
        if (recordId) {
            if (!fresh.record) {
                m_existing.reset();
                notify();
                throw Failure(FailureCode::conflict, kRecordMissing);
            }
            const bool movedBook = m_existing && m_existing->accountBookId != fresh.record->accountBookId;
            if (movedBook && recordTypeOf(m_type) != RecordType::transfer && m_categoryId) {
                const int kind = *categoryTypeForRecordType(m_type);
                const auto it = std::find_if(fresh.categories.begin(), fresh.categories.end(),
                                             [&](const db::RecordCategory& c) { return c.id == *m_categoryId; });
                if (it == fresh.categories.end() || it->type != kind) {
                    clearCategorySelection();
                    throw validation(kBookChanged);
                }
            }
            m_existing = fresh.record;
            m_bookId = fresh.record->accountBookId;
        }
        const qint64 book = snap.bookId;

        // Amount.
        try {
            if (evaluateKeypadExpression(m_amount.text).dividedByZero)
                throw validation(kExpressionInvalid);
        } catch (const Failure& f) {
            if (f.code() == FailureCode::validation)
                throw validation(kExpressionInvalid);
            throw;
        }
        const Money grossMoney = confirmKeypadAmount(m_amount.text);
        const BigInt g = grossMoney.units();
        if (!m_amount.text.trimmed().isEmpty())
            setAmountTextAtEnd(grossMoney.decimal());

        // Category and amount checks.
        if (recordTypeOf(m_type) != RecordType::transfer) {
            if (!m_categoryId)
                throw validation(kChooseCategory);
            const int kind = *categoryTypeForRecordType(m_type);
            const auto it = std::find_if(fresh.categories.begin(), fresh.categories.end(),
                                         [&](const db::RecordCategory& c) { return c.id == *m_categoryId; });
            if (it == fresh.categories.end() || it->accountBookId != book || it->type != kind) {
                clearCategorySelection();
                throw validation(kCategoryInvalid);
            }
        }
        if ((recordTypeOf(m_type) == RecordType::reimbursableExpense || recordTypeOf(m_type) == RecordType::advanceIncome ||
             recordTypeOf(m_type) == RecordType::advanceExpense) &&
            g <= 0)
            throw validation(kAmountNotPositive);
        if ((recordTypeOf(m_type) == RecordType::expense || recordTypeOf(m_type) == RecordType::income) && g == 0 && !zeroConfirmed) {
            const QString title = QStringLiteral("金额为 0");
            const QString message = QStringLiteral("确定保存一笔 0.00 的账单吗？");
            if (!m_confirm) {
                // The save ends at the question: nothing waits for an answer
                // that may never come. A yes saves again.
                m_saving = false;
                m_zeroQuestionFor = again;
                notify();
                emit saveFinished(QString());
                emit confirmationRequested(title, message);
                co_return;
            }
            notify();
            const auto handler = m_confirm;
            const bool ok = co_await handler(title, message);
            if (!self)
                co_return;
            if (!ok) {
                m_saving = false;
                notify();
                emit saveFinished(QString());
                co_return;
            }
        }
        if (recordTypeOf(m_type) == RecordType::transfer && g <= 0)
            throw validation(kTransferNotPositive);

        // Extra.
        const bool sameType = m_existing && m_existing->type == m_type;
        RecordExtra extra = sameType ? RecordExtra::parse(m_existing->extraInfo) : RecordExtra();
        setRecordExtraLocation(extra, m_location);

        // Discount.
        BigInt d = 0;
        if (allowsDiscount(recordTypeOf(m_type)) && !m_discountText.trimmed().isEmpty()) {
            const Money dm = parseAmount(m_discountText);
            if (dm.units() < 0)
                throw validation(kDiscountNegative);
            if (dm.units() > g)
                throw validation(kDiscountAboveAmount);
            d = dm.units();
        }
        const BigInt n = g - d;

        // A new record's accounts against the accounts as stored now: a
        // change is applied and shown, never saved unseen.
        m_catalog.accounts = fresh.accounts;
        m_catalog.bindings = fresh.bindings;
        m_catalog.currencies = fresh.currencies;
        m_catalog.entryConfigText = fresh.entryConfigText;
        if (!recordId) {
            const qint64 def = effectiveDefaultAccountId(fresh.bindings, fresh.accounts, book,
                                                         DiyToolbarConfig::decode(fresh.entryConfigText));
            const ReconciledAccounts r =
                reconcileCreateModeAccounts(m_accounts, m_type, m_accountsGiven, def, std::nullopt,
                                            [&](qint64 id) { return selectable(id, book); });
            if (r.changed) {
                m_accounts = r.accounts;
                m_targetAmountManual = false;
                m_targetAmountLoaded = false;
                autoConvert();
                throw validation(kAccountsChanged);
            }
        }

        // Currency snapshot.
        const auto [s, a] = currencies();
        // A converted amount the user did not fix is recomputed from the
        // current rates.
        const QString x = m_targetAmountManual ? m_targetAmountText.trimmed() : QString();
        const BigInt sd = m_existing ? m_existing->discountMinor.value_or(0) : BigInt(0);
        const std::optional<CurrencySnapshot> ss = sameType ? extra.currency() : std::nullopt;
        const RateTable rates = RateTable::usable(rateRowsOf(fresh.currencies));
        BigInt money = n;
        if (recordTypeOf(m_type) == RecordType::transfer) {
            const std::optional<BigInt> discountArg = d > 0 ? std::optional<BigInt>(d) : std::nullopt;
            if (s == kAnchorCurrency && a == kAnchorCurrency) {
                extra.setCurrency(transferSnapshot(n, rates, s, a, g, discountArg, true));
            } else if (s == a) {
                const BigInt storedAm = ss && ss->am ? *ss->am : m_existing ? BigInt(m_existing->moneyMinor + sd) : BigInt(-1);
                const bool keep = ss && !ss->sc.trimmed().isEmpty() && sameCurrency(ss->sc, s) && ss->sm == n &&
                                  sameCurrency(ss->ac, a) && storedAm == g && sd == d;
                if (!keep)
                    extra.setCurrency(transferSnapshot(n, rates, s, a, g, discountArg, true));
            } else {
                const bool keep = !x.isEmpty() && ss && sameCurrency(ss->sc, s) && ss->sm == n &&
                                  sameCurrency(ss->ac, a) && ss->am && *ss->am == parseAmount(x).units() && sd == d;
                if (!keep) {
                    rates.requireValidRate(s);
                    rates.requireValidRate(a);
                    const BigInt t = !x.isEmpty() ? parseAmount(x).units() : rates.convertStrict(g, s, a);
                    if (g > 0 && t <= 0)
                        throw validation(kConvertedNotPositive);
                    extra.setCurrency(transferSnapshot(n, rates, s, a, t, discountArg, true));
                }
            }
        } else {
            const std::optional<BigInt> discountArg = d > 0 ? std::optional<BigInt>(d) : std::nullopt;
            if (s == a && s == kAnchorCurrency) {
                extra.setCurrency(std::nullopt);
            } else if (s == a) {
                const BigInt storedAm = ss && ss->am ? *ss->am : m_existing ? BigInt(m_existing->moneyMinor) : BigInt(-1);
                const bool keep = ss && sameCurrency(ss->sc, s) && ss->sm == g && sameCurrency(ss->ac, a) &&
                                  storedAm == n && sd == d;
                if (!keep)
                    extra.setCurrency(billSnapshot(a, n, rates, s, g, discountArg, true));
            } else {
                const std::optional<BigInt> typed = !x.isEmpty() ? std::optional<BigInt>(parseAmount(x).units()) : std::nullopt;
                const bool keep = typed && ss && sameCurrency(ss->sc, s) && ss->sm == g && sameCurrency(ss->ac, a) &&
                                  ss->am && *ss->am == *typed && sd == d;
                if (keep) {
                    money = *ss->am;
                } else {
                    if (!typed) {
                        rates.requireValidRate(s);
                        rates.requireValidRate(a);
                    }
                    const BigInt m = typed ? *typed : n == 0 ? BigInt(0) : rates.convertStrict(n, s, a);
                    if (n > 0 && m <= 0)
                        throw validation(kConvertedNotPositive);
                    extra.setCurrency(billSnapshot(a, m, rates, s, g, discountArg, true));
                    money = m;
                }
            }
        }

        // The draft.
        RecordDraft draft;
        draft.type = recordTypeOf(m_type);
        draft.subType = -1;
        draft.money = Money::minor(money);
        draft.bookId = book;
        draft.recordTime = m_recordTime.toMSecsSinceEpoch();
        const bool transfer = recordTypeOf(m_type) == RecordType::transfer;
        draft.categoryId = transfer ? -1 : m_categoryId.value_or(-1);
        if (transfer) {
            draft.fromAssetId = m_accounts.fromAssetId;
            draft.toAssetId = m_accounts.toAssetId;
        } else if (recordTypeOf(m_type) == RecordType::reimbursableExpense) {
            draft.fromAssetId = m_accounts.assetId;
        } else {
            draft.assetId = m_accounts.assetId;
        }
        draft.remark = m_remark.trimmed();
        draft.excludeBudget = m_excludeBudget;
        draft.excludeExIn = m_excludeExIn;
        if (allowsDiscount(recordTypeOf(m_type)) && d != 0)
            draft.discount = Money::minor(d);
        draft.extra = extra;
        draft.relations = sameType ? RecordRelations::parse(m_existing->relInfo) : RecordRelations();
        if (transfer)
            draft.fee = parseAmount(m_feeText);
        draft.feeFromTarget = m_feeFromTarget;
        draft.tagIds = tagIdList();
        draft.images = m_images;

        // The snapshot the record is saved with, settled by the rule the
        // ledger service runs again on what it reads: the draft carries it.
        const SnapshotInputs snapshotInputs = ledger::snapshotInputsOf(
            draft, fresh.record, [this](qint64 assetId) { return currencyOf(assetId); });
        m_snapshotPreview = settleSnapshot(snapshotInputs, SnapshotRates(rates));
        if (m_snapshotPreview)
            draft.extra.raw()["curr"] = *m_snapshotPreview;
        else
            draft.extra.raw().erase("curr");

        Json payload = Json::array();
        payload.push_back(m_formGeneration);
        payload.push_back(recordId ? Json(recordId->toStdString()) : Json(nullptr));
        const Json values = draft.payload();
        for (const Json& v : values)
            payload.push_back(v);
        const QString commandId = m_saveCommandIds.forPayload(payload);
        m_lastSaveCommandId = commandId;
        LedgerService service(database);
        const int generation = m_formGeneration;
        const QString savedId = co_await service.saveRecord(commandId, draft, recordId);
        if (!self)
            co_return;
        // Saved: the same content saved again is a new record.
        m_formGeneration += 1;
        QStringList dropped;
        for (const QString& name : storedImages()) {
            if (!m_images.contains(name))
                dropped.append(name);
        }
        co_await afterSaved(database, savedId, generation, DiyToolbarConfig::decode(fresh.entryConfigText), dropped);
        if (!self)
            co_return;

        if (!again) {
            m_saving = false;
            notify();
            emit saveFinished(savedId);
            emit closeRequested(savedId);
            co_return;
        }
        if (recordId) {
            const int nextType = storedDefaultType().value_or(int(recordTypeCode(RecordType::expense)));
            m_saving = false;
            notify();
            emit saveFinished(savedId);
            emit newRecordRequested(nextType);
            co_return;
        }
        // The next record of this form.
        std::optional<qint64> firstCategory;
        const bool chooseFirst =
            recordTypeOf(m_type) != RecordType::transfer && DiyToolbarConfig::decode(fresh.entryConfigText).isEnabled(DiyToolbarAction::autoSelectFirstCategory);
        if (chooseFirst)
            firstCategory = firstTopCategoryForType(m_type);
        resetForNextRecord(chooseFirst ? firstCategory : std::optional<qint64>(-2), fresh);
        emit saveFinished(savedId);
        emit focusAmountRequested();
    } catch (...) {
        if (!self)
            co_return;
        finishSaveWithError(std::current_exception());
    }
}

void RecordEditorModel::resetForNextRecord(std::optional<qint64> firstCategory, const EditorCatalog& catalog)
{
    const qint64 book = catalog.categoriesBookId.value_or(catalog.currentBookId);
    const DiyToolbarConfig config = DiyToolbarConfig::decode(catalog.entryConfigText);
    const qint64 def = effectiveDefaultAccountId(catalog.bindings, catalog.accounts, book, config);
    const std::optional<qint64> initial = m_params.initialAssetId;
    const bool initialUsable = initial && selectable(*initial, book);

    m_saving = false;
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
    const bool transfer = recordTypeOf(m_type) == RecordType::transfer;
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
        if (m_accounts.fromAssetId != -1 && m_accounts.fromAssetId == m_accounts.toAssetId)
            m_accounts.toAssetId = -1;
    }
    autoConvert();
    m_bottomPanelMode = BottomPanelMode::customKeypad;
    m_desktopRemarksPanelOpen = false;
    m_savedAgainBanner = true;
    m_errorMessage.reset();
    notify();
}

// ---- account order ------------------------------------------------------------

void RecordEditorModel::reorderAccounts(const QVariantList& orderedIds)
{
    if (!m_db)
        return;
    QList<qint64> ids;
    for (const QVariant& v : orderedIds)
        ids.append(v.toLongLong());
    Json payload = Json::array({"editor-account-order", ++m_accountOrderSaves});
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    payload.push_back(list);
    const QString commandId = m_accountOrderCommandIds.forPayload(payload);
    auto run = [](QPointer<RecordEditorModel> self, std::shared_ptr<db::AppDatabase> database, QString commandId,
                  QList<qint64> ids) -> QCoro::Task<> {
        QString error;
        try {
            LedgerService service(database);
            co_await service.reorderAssets(commandId, ids);
        } catch (...) {
            error = failureMessageOf(std::current_exception());
        }
        if (self)
            emit self->accountsReordered(error);
    };
    run(QPointer<RecordEditorModel>(this), m_db, commandId, ids);
}

// ---- live reconciliation --------------------------------------------------------

void RecordEditorModel::startWatching()
{
    if (!m_db)
        return;
    const std::optional<QString> recordId = m_params.recordId;
    const std::optional<qint64> fixedBook =
        recordId ? m_bookId : (m_copySourceBookId && !m_followCurrentBook ? m_copySourceBookId : std::nullopt);
    m_watchedBook = fixedBook;
    std::weak_ptr<bool> alive = m_alive;
    QPointer<RecordEditorModel> self = this;
    auto query = [fixedBook, recordId](db::Connection& c) { return readFormCatalog(c, fixedBook, recordId); };
    m_watch = m_db->watch(std::move(query), [self](EditorCatalog catalog) {
        if (self)
            self->applyLiveCatalog(std::move(catalog));
    });
}

void RecordEditorModel::refreshAccounts()
{
    if (m_params.recordId || !m_db)
        return;
    QPointer<RecordEditorModel> self = this;
    auto run = [](QPointer<RecordEditorModel> self, std::shared_ptr<db::AppDatabase> database,
                  std::optional<qint64> fixedBook) -> QCoro::Task<> {
        try {
            auto body = [fixedBook](db::Connection& c) { return readFormCatalog(c, fixedBook, std::nullopt); };
            EditorCatalog catalog = co_await database->read(std::move(body));
            if (!self || self->m_params.recordId)
                co_return;
            self->m_catalog.accounts = catalog.accounts;
            self->m_catalog.bindings = catalog.bindings;
            self->m_bookId = catalog.categoriesBookId;
            self->reconcileAccounts(std::nullopt);
            self->autoConvert();
            self->notify();
        } catch (...) {
        }
    };
    run(self, m_db, m_copySourceBookId && !m_followCurrentBook ? m_copySourceBookId : std::nullopt);
}

void RecordEditorModel::applyLiveCatalog(EditorCatalog catalog)
{
    if (m_loading)
        return;
    // The first run checks the loaded form itself (a category or tag given
    // by the opener may not exist); later runs act only on a change.
    ++m_liveRuns;
    if (catalog == m_catalog && m_liveRuns > 1)
        return; // nothing changed underneath: the form stays as it is
    const EditorCatalog prev = m_catalog;
    m_catalog = std::move(catalog);
    const bool create = !m_params.recordId;
    const bool transfer = recordTypeOf(m_type) == RecordType::transfer;
    const DiyToolbarConfig config = entryConfig();
    const DiyToolbarConfig prevConfig = DiyToolbarConfig::decode(prev.entryConfigText);
    const bool autoFirst = config.isEnabled(DiyToolbarAction::autoSelectFirstCategory);

    // The current book switched under a new record.
    if (create && m_catalog.currentBookId != prev.currentBookId) {
        const qint64 next = m_catalog.currentBookId;
        const bool changed = m_bookId && *m_bookId != next;
        m_bookId = next;
        if (changed) {
            m_followCurrentBook = true;
            m_showAllRemarks = false;
            m_categoryChosen = false;
            if (m_catalog.categoriesBookId != next) {
                // A copied record's book was watched: the new book's
                // categories arrive with the next run, which chooses again.
                startWatching();
                m_categoryId.reset();
                m_parentCategoryId.reset();
                if (!m_excludeBudgetExplicit)
                    m_excludeBudget = false;
            } else {
                const auto first = !transfer && autoFirst ? firstTopCategoryForType(m_type) : std::nullopt;
                m_categoryId = first;
                m_parentCategoryId = first;
                if (!m_excludeBudgetExplicit) {
                    m_excludeBudget = false;
                    syncExcludeBudgetForCategory();
                }
            }
        }
    }

    // Accounts, bindings, book or configuration changed: keep a new record's
    // accounts valid.
    if (create && !m_saving) {
        std::optional<qint64> previousDefault;
        if (prev.entryConfigText != m_catalog.entryConfigText)
            previousDefault = effectiveDefaultAccountId(m_catalog.bindings, m_catalog.accounts, reconcileBook(), prevConfig);
        reconcileAccounts(previousDefault);
    }

    // The edited record changed elsewhere. This runs before the checks
    // below, so that what it takes over (a category, another book) is
    // checked against the catalog in the same change.
    if (!create && !m_saving && m_existing) {
        if (!m_catalog.record) {
            m_existing.reset();
            m_errorMessage = kRecordMissing;
        } else if (m_catalog.record->accountBookId == m_existing->accountBookId) {
            const db::LedgerRecord& r = *m_catalog.record;
            if (r.recordCatId != m_existing->recordCatId && !m_categoryChosen && r.type == m_type && !transfer) {
                const std::optional<qint64> sid = r.recordCatId != -1 ? std::optional<qint64>(r.recordCatId) : std::nullopt;
                const db::RecordCategory* found = sid ? findCategory(*sid) : nullptr;
                if (found && found->type != *categoryTypeForRecordType(int(r.type)))
                    found = nullptr;
                const bool ready = m_catalog.categoriesBookId == m_bookId;
                const bool survives = sid && (found || !ready);
                m_categoryId = survives ? sid : std::nullopt;
                m_parentCategoryId = found && found->parentCatId != -1 ? std::optional<qint64>(found->parentCatId)
                                     : survives                       ? sid
                                                                      : std::nullopt;
            }
            m_existing = r;
        } else {
            const db::LedgerRecord& r = *m_catalog.record;
            m_existing = r;
            m_bookId = r.accountBookId;
            if (!transfer) {
                const int kind = *categoryTypeForRecordType(m_type);
                const bool loaded = m_catalog.categoriesBookId == r.accountBookId;
                if (m_categoryChosen || r.recordCatId == -1 || r.type != m_type) {
                    const db::RecordCategory* c = m_categoryId ? findCategory(*m_categoryId) : nullptr;
                    if (!loaded || (m_categoryId && (!c || c->type != kind)))
                        clearCategorySelection();
                } else {
                    m_categoryId = r.recordCatId;
                    const db::RecordCategory* c = findCategory(r.recordCatId);
                    if (loaded && (!c || c->type != kind)) {
                        clearCategorySelection();
                    } else if (loaded) {
                        m_parentCategoryId = c->parentCatId != -1 ? c->parentCatId : c->id;
                    }
                }
            }
            m_categoryChosen = false;
            m_showAllRemarks = false;
        }
    }

    // Automatic first-category selection just turned on: a new record
    // without a category gets one at once, whatever it was opened with.
    const bool categoriesReady = !m_bookId || m_catalog.categoriesBookId == m_bookId;
    const bool autoFirstTurnedOn = autoFirst && !prevConfig.isEnabled(DiyToolbarAction::autoSelectFirstCategory);
    if (autoFirstTurnedOn && create && !transfer && categoriesReady && !m_saving && !m_categoryId && !m_categoryChosen) {
        if (const auto first = firstTopCategoryForType(m_type)) {
            m_categoryId = first;
            m_parentCategoryId = first;
            m_showAllRemarks = false;
            if (!m_excludeBudgetExplicit)
                syncExcludeBudgetForCategory();
        }
    }

    // Categories of the form's book.
    if (!transfer && categoriesReady && !m_saving) {
        const int kind = *categoryTypeForRecordType(m_type);
        if (m_categoryId) {
            const db::RecordCategory* c = findCategory(*m_categoryId);
            if (!c || c->type != kind) {
                const auto replacement = create && autoFirst ? firstTopCategoryForType(m_type) : std::nullopt;
                m_categoryId = replacement;
                m_parentCategoryId = replacement;
                m_categoryChosen = false;
                if (!m_excludeBudgetExplicit) {
                    m_excludeBudget = false;
                    syncExcludeBudgetForCategory();
                }
            } else {
                const qint64 top = c->parentCatId != -1 ? c->parentCatId : c->id;
                if (m_parentCategoryId != top)
                    m_parentCategoryId = top;
            }
        } else if (create && !m_categoryChosen && (!m_params.initialCategoryId || m_followCurrentBook) && autoFirst) {
            if (const auto first = firstTopCategoryForType(m_type)) {
                m_categoryId = first;
                m_parentCategoryId = first;
                if (!m_excludeBudgetExplicit)
                    syncExcludeBudgetForCategory();
            }
        }
    }

    // Tags that were deleted or became groups leave the form.
    if (!m_tagIds.isEmpty()) {
        QSet<QString> valid;
        for (const db::Tag& t : m_catalog.tags) {
            if (t.parent != 1)
                valid.insert(t.tagId);
        }
        m_tagIds.intersect(valid);
    }

    // The stored default type arrives late for a blank new record.
    if (create && !prev.appSettingsText && m_catalog.appSettingsText && !copying() && !m_params.initialType &&
        !m_params.templateId && !m_params.initialCategoryId && !m_typeFixed && !m_categoryChosen &&
        m_amount.text.isEmpty() && m_remark.isEmpty()) {
        if (const auto stored = storedDefaultType(); stored && *stored != m_type) {
            switchType(*stored);
            m_typeFixed = false;
        }
    }

    // Rates or accounts changed: a converted amount the user did not fix follows.
    autoConvert();
    notify();
}

} // namespace zm::editor
