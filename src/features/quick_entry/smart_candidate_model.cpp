/*
 * Shows bill candidates as list rows, takes the user's changes to them and runs their batch
 * booking. m_state.list holds the candidates; m_rows holds what the views see, each candidate
 * beside its computed card. A change goes through a pure function that returns an altered copy,
 * then updateMultiCandidate writes it to the list and followList brings the rows in line. New
 * categories, accounts or a new batch default leave the candidates alone and recompute the cards
 * through refreshAllRows. confirmBatch hands confirmSmartBatch a pointer to m_state, so after the
 * wait it first asks whether the model still lives.
 */
#include "features/quick_entry/smart_candidate_model.h"

#include "core/failure.h"
#include "data/db/awaited_error.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/automation/entity_refs.h"
#include "domain/ledger/rate_table.h"
#include "features/quick_entry/smart_quick_review.h"
#include "features/framework/account_picker_entry.h"
#include "ui/kit/kit_rules.h"

#include <algorithm>
#include <utility>

namespace zm::quick_entry {

using automation::filterVisibleCategories;

using recognition::OcrBillCandidate;

namespace {

// The visible categories of a candidate's direction: income for an
// income, expense for anything else.
QList<catalog::CategoryRef> smartCardEligible(const OcrBillCandidate& candidate,
                                              const QList<catalog::CategoryRef>& categories)
{
    return filterVisibleCategories(categories,
                                   ledger::recordTypeOf(candidate.type) == ledger::RecordType::income ? 1 : 0);
}

// The candidate's own category counts only while it is among the eligible ones; otherwise the
// first eligible one is shown. With 3 and 5 eligible, a candidate of category 9 or of none shows
// 3. None is left only when nothing is eligible.
std::optional<qint64> smartCardShownCategory(const OcrBillCandidate& candidate,
                                             const QList<catalog::CategoryRef>& eligible)
{
    if (candidate.categoryId)
        for (const catalog::CategoryRef& c : eligible)
            if (c.id == *candidate.categoryId)
                return c.id;
    if (eligible.isEmpty())
        return std::nullopt;
    return eligible.first().id;
}

// The card over the eligible categories of its direction, already filtered.
CandidateCardView smartCardViewOver(const OcrBillCandidate& candidate, const QList<catalog::CategoryRef>& eligible,
                                    const QList<CandidateAccount>& accounts, std::optional<qint64> batchDefault,
                                    const QString& keyPrefix)
{
    CandidateCardView v;
    v.eligibleCategoryIds.reserve(eligible.size());
    for (const catalog::CategoryRef& c : eligible)
        v.eligibleCategoryIds.append(c.id);
    v.shownCategoryId = smartCardShownCategory(candidate, eligible);
    // An account that is no longer listed leaves shownAssetId empty; the candidate itself keeps
    // its id.
    if (candidate.assetId)
        for (const CandidateAccount& a : accounts)
            if (a.id == *candidate.assetId)
                v.shownAssetId = a.id;
    v.currency = candidateDisplayCurrency(candidate, accounts, batchDefault);
    v.symbol = candidateCurrencySymbol(v.currency);
    v.amountText = v.symbol + candidate.money.decimal();
    v.typeText = ledger::recordTypeOf(candidate.type) == ledger::RecordType::income ? QStringLiteral("收入")
                                                                                    : QStringLiteral("支出");
    // The keys use the candidate's index, not its row, so they stay the same when rows above it
    // are removed. Index 2 gives "smart_quick_candidate_check_2" in whichever row it stands.
    const QString index = QString::number(candidate.index);
    v.cardKey = keyPrefix + QStringLiteral("_candidate_") + index;
    v.checkKey = keyPrefix + QStringLiteral("_candidate_check_") + index;
    v.editKey = keyPrefix + QStringLiteral("_candidate_edit_") + index;
    v.fillKey = keyPrefix + QStringLiteral("_candidate_fill_") + index;
    return v;
}

QList<ui::OptionValue> smartCardOptionsOf(const std::vector<ui::CategoryRow>& rows, qint64 type)
{
    QList<ui::OptionValue> out;
    for (const ui::CategoryOption& o : ui::buildCategoryOptions(ui::filterVisibleCategories(rows, type)))
        out.append(ui::OptionValue{QVariant::fromValue(o.value), o.label, QString(),
                                   QStringLiteral("smart_quick_candidate_category_") + QString::number(o.value)});
    return out;
}

const QString kSmartCardKeyPrefix = QStringLiteral("smart_quick");

} // namespace

OcrBillCandidate candidateTicked(const OcrBillCandidate& candidate, bool selected)
{
    OcrBillCandidate out = candidate;
    out.selected = selected;
    return out;
}

// Flips income to 0 and anything else to 1. The old category belongs to the direction just left,
// so the first visible one of the new direction replaces it, or none when there is none.
OcrBillCandidate candidateTypeSwitched(const OcrBillCandidate& candidate, const QList<catalog::CategoryRef>& categories)
{
    OcrBillCandidate out = candidate;
    out.type = ledger::recordTypeOf(candidate.type) == ledger::RecordType::income ? 0 : 1;
    const QList<catalog::CategoryRef> eligible = filterVisibleCategories(categories, out.type);
    out.categoryId = eligible.isEmpty() ? std::nullopt : std::optional<qint64>(eligible.first().id);
    return out;
}

// Takes the id unchecked: should it not be eligible, smartCardShownCategory falls back to the
// first eligible one when the card is built.
OcrBillCandidate candidateCategoryChosen(const OcrBillCandidate& candidate, qint64 categoryId)
{
    OcrBillCandidate out = candidate;
    out.categoryId = categoryId;
    return out;
}

// Choosing an account also fixes the category the card was showing. A candidate without category
// whose card shows 3 as the first eligible one leaves here with categoryId 3.
OcrBillCandidate candidateAccountChosen(const OcrBillCandidate& candidate, std::optional<qint64> assetId,
                                        const QList<catalog::CategoryRef>& categories)
{
    OcrBillCandidate out = candidate;
    out.categoryId = smartCardShownCategory(candidate, smartCardEligible(candidate, categories));
    out.assetId = assetId;
    return out;
}

// Takes just the amount and the remark from the edit; the tick, type, category and account stay as
// the list has them now, even if they changed since the editor was opened.
OcrBillCandidate candidateEdited(const OcrBillCandidate& current, const OcrBillCandidate& edited)
{
    OcrBillCandidate out = current;
    out.money = edited.money;
    out.remark = edited.remark;
    return out;
}

entry::SmartQuickPrefillResult candidateFillResult(const OcrBillCandidate& candidate,
                                                   const QList<catalog::CategoryRef>& categories,
                                                   std::optional<qint64> storedBatchDefault)
{
    entry::SmartQuickPrefillResult::Fields f;
    f.type = candidate.type;
    f.amount = candidate.money;
    f.discount = candidate.discount;
    // The currency the card shows when the candidate or its remark names
    // it; otherwise none, which the editor reads as the account's (the
    // card's own rule when it shows the account's currency).
    f.currency = ledger::normalizeCurrency(candidate.currency);
    // The remark is searched only when the candidate's own currency gives nothing, so a currency
    // on the candidate wins over one named in its text.
    if (!f.currency)
        f.currency = ledger::normalizeCurrency(auto_bill::detectExplicitPaymentCurrency(candidate.remark));
    f.categoryId = smartCardShownCategory(candidate, smartCardEligible(candidate, categories));
    f.assetId = candidate.assetId ? candidate.assetId : storedBatchDefault;
    f.remark = candidate.remark;
    f.recordTime = candidate.recordTime;
    return entry::SmartQuickPrefillResult(std::move(f));
}

// Hidden categories are kept along with their flag; filterVisibleCategories drops them where the
// eligible lists are made.
QList<catalog::CategoryRef> candidateCategoryRefsOf(const std::vector<db::RecordCategory>& categories)
{
    QList<catalog::CategoryRef> out;
    out.reserve(qsizetype(categories.size()));
    for (const db::RecordCategory& c : categories)
        out.append(catalog::CategoryRef{c.id, c.name, c.type, c.parentCatId, c.isHide});
    return out;
}

SmartCandidateListModel::SmartCandidateListModel(QObject* parent) : QAbstractListModel(parent) {}

SmartCandidateListModel::~SmartCandidateListModel()
{
    // A booking still waiting ends without touching the model.
    m_action.ownerGone();
}

int SmartCandidateListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SmartCandidateListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const ShownRow& r = m_rows[index.row()];
    switch (role) {
    case CandidateIndexRole: return r.candidate.index;
    case SelectedRole: return r.candidate.selected;
    case IsIncomeRole: return ledger::recordTypeOf(r.candidate.type) == ledger::RecordType::income;
    case TypeTextRole: return r.view.typeText;
    case RemarkRole: return r.candidate.remark;
    case AmountTextRole: return r.view.amountText;
    case CurrencyRole: return r.view.currency;
    // None is given as -1. chooseAccount and setBatchDefaultAssetId read a negative id back as
    // none.
    case ShownCategoryIdRole: return QVariant::fromValue(r.view.shownCategoryId.value_or(-1));
    case ShownAssetIdRole: return QVariant::fromValue(r.view.shownAssetId.value_or(-1));
    case CardKeyRole: return r.view.cardKey;
    case CheckKeyRole: return r.view.checkKey;
    case EditKeyRole: return r.view.editKey;
    case FillKeyRole: return r.view.fillKey;
    case CandidateRole: {
        // The edit panel labels the amount in the currency the card shows
        // and the booking takes (a remark or the account may name it).
        OcrBillCandidate shown = r.candidate;
        // For CNY the candidate goes out with its own currency field as it is; another shown
        // currency is written into the copy, never into the row.
        if (r.view.currency != QStringLiteral("CNY"))
            shown.currency = r.view.currency;
        return QVariant::fromValue(quick_entry::OcrCandidateValue(shown));
    }
    default: return {};
    }
}

QHash<int, QByteArray> SmartCandidateListModel::roleNames() const
{
    return {{CandidateIndexRole, "candidateIndex"},
            {SelectedRole, "selected"},
            {IsIncomeRole, "isIncome"},
            {TypeTextRole, "typeText"},
            {RemarkRole, "remark"},
            {AmountTextRole, "amountText"},
            {CurrencyRole, "currency"},
            {ShownCategoryIdRole, "shownCategoryId"},
            {ShownAssetIdRole, "shownAssetId"},
            {CardKeyRole, "cardKey"},
            {CheckKeyRole, "checkKey"},
            {EditKeyRole, "editKey"},
            {FillKeyRole, "fillKey"},
            {CandidateRole, "candidate"}};
}

QString SmartCandidateListModel::headerText() const { return batchHeaderText(tickedCount(), count()); }

QString SmartCandidateListModel::batchButtonText() const
{
    return quick_entry::batchButtonText(m_state.submitting, tickedCount());
}

// m_batchDefault is kept when its account leaves the list. It merely stops counting, and counts
// again once setAccounts brings the account back.
std::optional<qint64> SmartCandidateListModel::usableDefault() const
{
    return usableBatchDefault(m_batchDefault, m_accounts);
}

SmartCandidateListModel::ShownRow SmartCandidateListModel::shownRowOf(const OcrBillCandidate& candidate) const
{
    // Reads the lists setCategories filtered in advance, so a card does not filter all categories
    // again. They must be up to date before rows are built.
    const QList<catalog::CategoryRef>& eligible =
        ledger::recordTypeOf(candidate.type) == ledger::RecordType::income ? m_incomeEligible : m_expenseEligible;
    return ShownRow{candidate,
                    smartCardViewOver(candidate, eligible, m_accounts, usableDefault(), kSmartCardKeyPrefix)};
}

void SmartCandidateListModel::replaceCandidates(QList<OcrBillCandidate> candidates)
{
    // The views read m_rows through rowCount and data, not this list, so it can change before the
    // reset begins.
    m_state.list.replace(std::move(candidates));
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(m_state.list.items.size());
    for (const OcrBillCandidate& c : m_state.list.items)
        m_rows.append(shownRowOf(c));
    endResetModel();
    emit listChanged();
}

void SmartCandidateListModel::updateMultiCandidate(int index, const OcrBillCandidate& candidate)
{
    m_state.list.update(index, candidate);
    followList();
}

void SmartCandidateListModel::setCategories(const std::vector<db::RecordCategory>& categories)
{
    // Equal rows end here, so a repeated delivery of the same categories neither signals new
    // options nor repaints the cards.
    if (m_categoryRows == categories)
        return;
    m_categoryRows = categories;
    m_categories = candidateCategoryRefsOf(categories);
    // Both lists must be filled before refreshAllRows below, because shownRowOf picks its
    // categories from them.
    m_expenseEligible = filterVisibleCategories(m_categories, 0);
    m_incomeEligible = filterVisibleCategories(m_categories, 1);
    std::vector<ui::CategoryRow> rows;
    rows.reserve(categories.size());
    for (const db::RecordCategory& c : categories)
        rows.push_back({c.id, c.name, c.icon, c.type, c.parentCatId, c.colorFill.value_or(QString()), c.isHide});
    m_expenseOptions = smartCardOptionsOf(rows, 0);
    m_incomeOptions = smartCardOptionsOf(rows, 1);
    emit optionsChanged();
    refreshAllRows();
}

void SmartCandidateListModel::setAccounts(const std::vector<db::Asset>& candidateAccounts)
{
    if (m_accountRows == candidateAccounts)
        return;
    m_accountRows = candidateAccounts;
    // m_accounts serves the cards and the check of the batch default, m_accountEntries the picker;
    // both come from the same rows and have to change together.
    m_accounts = candidateAccountsOf(candidateAccounts);
    m_accountEntries.clear();
    for (const db::Asset& a : candidateAccounts)
        m_accountEntries.append(accountPickerEntry(a));
    emit optionsChanged();
    refreshAllRows();
}

void SmartCandidateListModel::setPrefillMode(bool on)
{
    if (m_prefillMode == on)
        return;
    m_prefillMode = on;
    emit optionsChanged();
}

// Cards do not depend on the marked default, so the options signal is enough and no row is
// recomputed.
void SmartCandidateListModel::setMarkedDefaultAssetId(qint64 assetId)
{
    if (m_markedDefault == assetId)
        return;
    m_markedDefault = assetId;
    emit optionsChanged();
}

void SmartCandidateListModel::setSelected(int row, bool selected)
{
    // A row number that no longer exists is ignored; the other row actions do the same.
    if (row < 0 || row >= m_rows.size())
        return;
    // `row` is a position, while the list is updated by the candidate's own index. `c` refers into
    // m_rows, which followList rewrites, so the changed copy is made first.
    const OcrBillCandidate& c = m_rows[row].candidate;
    updateMultiCandidate(c.index, candidateTicked(c, selected));
}

void SmartCandidateListModel::switchType(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const OcrBillCandidate& c = m_rows[row].candidate;
    updateMultiCandidate(c.index, candidateTypeSwitched(c, m_categories));
}

void SmartCandidateListModel::chooseCategory(int row, qint64 categoryId)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const OcrBillCandidate& c = m_rows[row].candidate;
    updateMultiCandidate(c.index, candidateCategoryChosen(c, categoryId));
}

void SmartCandidateListModel::chooseAccount(int row, qint64 assetId)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const OcrBillCandidate& c = m_rows[row].candidate;
    // A negative id clears the account, after which the card shows the batch default's currency if
    // nothing else names one.
    const std::optional<qint64> choice = assetId < 0 ? std::nullopt : std::optional<qint64>(assetId);
    updateMultiCandidate(c.index, candidateAccountChosen(c, choice, m_categories));
}

void SmartCandidateListModel::setBatchDefaultAssetId(qint64 assetId)
{
    const std::optional<qint64> next = assetId < 0 ? std::nullopt : std::optional<qint64>(assetId);
    if (next == m_batchDefault)
        return;
    m_batchDefault = next;
    emit optionsChanged();
    refreshAllRows(); // a card without account shows the default's currency
}

bool SmartCandidateListModel::editMultiCandidate(const quick_entry::OcrCandidateValue& edited, int openedGeneration)
{
    // The editor was opened on an earlier list. The same index may stand for another bill in the
    // new one, so the edit is dropped.
    if (openedGeneration != generation())
        return false;
    const OcrBillCandidate& e = edited.candidate();
    for (const OcrBillCandidate& c : m_state.list.items)
        if (c.index == e.index) {
            updateMultiCandidate(e.index, candidateEdited(c, e));
            // Leaves the loop at once: the update has just changed the list being walked, and `c`
            // must not be used after it.
            return true;
        }
    return false;
}

void SmartCandidateListModel::fill(int row)
{
    if (!m_prefillMode || row < 0 || row >= m_rows.size())
        return;
    emit fillRequested(quick_entry::SmartQuickPrefillValue::of(
        candidateFillResult(m_rows[row].candidate, m_categories, m_batchDefault)));
}

QCoro::Task<SmartBatchOutcome> SmartCandidateListModel::confirmBatch(qint64 bookId, bool hasOnCompleted,
                                                                     SmartBatchContext context)
{
    if (m_state.submitting)
        co_return SmartBatchOutcome{};
    // Joins the model's own life with the host's answer. The closure holds copies and not `this`,
    // so it can still be called after the model is destroyed.
    const fw::Liveness alive = m_action.liveness();
    std::function<bool()> hostShown = context.isShown;
    context.isShown = [alive, hostShown] { return bool(alive) && (!hostShown || hostShown()); };
    // Cleared so that what is read back after the wait comes from this booking and not from an
    // earlier one.
    m_state.error.reset();
    m_state.info.reset();
    m_state.inputCleared = false;
    // Fixed before the wait: a default changed while the booking runs does not alter it.
    const std::optional<qint64> defaultAssetId = usableDefault();

    // The task starts running at this call, up to its first wait. `context` is passed as a copy
    // because its isShown is asked again below.
    QCoro::Task<bool> booking = confirmSmartBatch(&m_state, bookId, defaultAssetId, hasOnCompleted, context);
    // The flag is set before the first wait: the button follows it.
    emit listChanged();
    std::optional<bool> callCompleted;
    const db::AwaitedError failure = co_await db::awaitedErrorOf(std::move(booking), callCompleted);
    // Has to come before any use of a member, since the model may be gone by now.
    if (!context.isShown())
        co_return SmartBatchOutcome{};

    SmartBatchOutcome out;
    if (failure) {
        // Not a refusal (those come back as the booking's error): shown as
        // the screens show any other failure, and the list stays.
        m_state.submitting = false;
        out.error = failureMessageOf(failure);
        emit listChanged();
        co_return out;
    }
    // Holds a value here because the task ended without an error.
    out.callCompleted = *callCompleted;
    out.clearInput = m_state.inputCleared;
    out.error = m_state.error;
    out.info = m_state.info;
    // Removes the rows of booked candidates and emits listChanged on each of its paths, so the
    // button text also follows the cleared flag.
    followList();
    co_return out;
}

// Recomputes each card from the candidate already in its row, for when categories, accounts or the
// batch default changed but the list did not.
void SmartCandidateListModel::refreshAllRows()
{
    for (ShownRow& r : m_rows)
        r = shownRowOf(r.candidate);
    // Without rows the last index would be row -1, which is no valid range to announce.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void SmartCandidateListModel::followList()
{
    const QList<OcrBillCandidate>& now = m_state.list.items;
    // Rows that left (a booking trims the list it submitted): the shown rows
    // that are no longer there go, the others stay with their delegates.
    if (now.size() < m_rows.size()) {
        // Walks both lists in step and relies on their common order. With rows 0, 1, 2, 3 and a
        // list of 1, 3, row 0 goes, 1 matches, 2 goes and 3 matches. After a removal `row` stays,
        // as the next row has moved into its place.
        int kept = 0;
        for (int row = 0; row < m_rows.size();) {
            if (kept < now.size() && m_rows[row].candidate.index == now[kept].index) {
                ++row;
                ++kept;
                continue;
            }
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    // Still unequal means the list grew or holds candidates the rows never had, so matching by
    // position is pointless and everything is rebuilt.
    if (m_rows.size() != now.size()) {
        beginResetModel();
        m_rows.clear();
        for (const OcrBillCandidate& c : now)
            m_rows.append(shownRowOf(c));
        endResetModel();
        emit listChanged();
        return;
    }
    for (int row = 0; row < now.size(); ++row) {
        // An unchanged candidate keeps its card, since the card's other inputs are refreshed by
        // refreshAllRows; a single tick therefore repaints a single row.
        if (m_rows[row].candidate == now[row])
            continue;
        m_rows[row] = shownRowOf(now[row]);
        emit dataChanged(index(row), index(row));
    }
    emit listChanged();
}

} // namespace zm::quick_entry
