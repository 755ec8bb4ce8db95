/*
 * Turns ledger records into row texts, filters and ticks them, and works out what the patch
 * sheet's choices amount to. The functions keep no state: records, catalog and locks come in as
 * arguments and a new value goes out. The lock checks go through batchLocksOf, which can throw
 * Failure, so its callers decide what unreadable side data means. For the sheet, deriveBatchSheet
 * first reduces the choices to what the books, the catalog and the selection allow, and
 * batchPatchOf then builds the patch from that result and the choices.
 */
#include "features/batch/batch_rules.h"

#include "core/failure.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_types.h"
#include "domain/batch/batch_edit.h"
#include "domain/ledger/record_labels.h"
#include "domain/ledger/record_lock.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::batch {

namespace {

QString categoryTitle(std::span<const db::RecordCategory> categories, qint64 id)
{
    const db::RecordCategory* category = nullptr;
    for (const auto& c : categories) {
        if (c.id == id) {
            category = &c;
            break;
        }
    }
    if (!category)
        return QStringLiteral("未分类");
    // A parent id of -1 marks a top-level category. A parent that is not in the list falls through
    // to the child's own name.
    if (category->parentCatId != -1) {
        for (const auto& c : categories) {
            if (c.id == category->parentCatId)
                return c.name + QStringLiteral(" · ") + category->name;
        }
    }
    return category->name;
}

QString accountTitle(std::span<const db::Asset> accounts, qint64 id)
{
    // Tested before the search, so a record without an account reads differently from one whose
    // account is no longer in the list.
    if (id == ledger::kNoAccount)
        return QStringLiteral("无账户");
    for (const auto& a : accounts) {
        if (a.id == id)
            return a.name;
    }
    return QStringLiteral("已删除账户");
}

// The types titled by their category; describeBatchRecord gives the others their type name and
// handles transfers before it asks.
bool showsCategory(qint64 type)
{
    return ledger::recordTypeOf(type) == ledger::RecordType::expense
        || ledger::recordTypeOf(type) == ledger::RecordType::income
        || ledger::recordTypeOf(type) == ledger::RecordType::reimbursableExpense
        || ledger::recordTypeOf(type) == ledger::RecordType::advanceIncome
        || ledger::recordTypeOf(type) == ledger::RecordType::advanceExpense;
}

// Gives the sign alone, since the caller prints the magnitude. Expense-like types and income flip
// on a negative amount: an expense of -500 gets "+", an income of -500 gets "-". The advance types
// and deposit interest keep one sign whatever the amount, and the remaining types get none.
QString signOf(const db::LedgerRecord& r)
{
    const bool negative = r.moneyMinor < 0;
    switch (ledger::recordTypeOf(r.type)) {
    case ledger::RecordType::expense:
    case ledger::RecordType::reimbursableExpense:
    case ledger::RecordType::fee:
    case ledger::RecordType::installmentPrincipal: return negative ? QStringLiteral("+") : QStringLiteral("-");
    case ledger::RecordType::income: return negative ? QStringLiteral("-") : QStringLiteral("+");
    case ledger::RecordType::advanceExpense: return QStringLiteral("-");
    case ledger::RecordType::advanceIncome:
    case ledger::RecordType::depositInterest: return QStringLiteral("+");
    default: return {};
    }
}

// The type's name as the record lists show it; "账单" outside the table.
QString typeTitle(qint64 code)
{
    const ledger::RecordType type = ledger::recordTypeOf(code);
    if (!ledger::isKnownRecordType(type))
        return QStringLiteral("账单");
    return ledger::recordTypeLabel(type);
}

} // namespace

BatchRecordDescription describeBatchRecord(const db::LedgerRecord& r, std::span<const db::RecordCategory> categories,
                                           std::span<const db::Asset> accounts)
{
    BatchRecordDescription d;
    const QString date = ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(r.recordTime));
    // Converted to BigInt before the negation, so changing the sign cannot overflow.
    const BigInt magnitude = r.moneyMinor < 0 ? BigInt(-BigInt(r.moneyMinor)) : BigInt(r.moneyMinor);
    // An amount booked in another currency than CNY carries its code, as
    // the record labels of the other lists write it ("JPY 500.00").
    std::vector<ledger::LabelAccount> labelAccounts;
    labelAccounts.reserve(accounts.size());
    for (const db::Asset& a : accounts)
        labelAccounts.push_back(ledger::labelAccountOf(a));
    const QString booked =
        ledger::recordBookedCurrency(ledger::ledgerEntryOf(r, ledger::BadSideData::ignore), labelAccounts);
    const QString digits =
        (booked == ledger::kAnchorCurrency ? QString() : booked + QLatin1Char(' ')) + ui::formatMinor(magnitude);
    // A remark of blanks only is left out; a real one keeps its own spacing.
    const QString remark = r.remark.trimmed().isEmpty() ? QString() : r.remark;
    // A transfer returns early: it names both accounts, with "无账户" for a side that has none, and
    // its amount carries no sign.
    if (ledger::recordTypeOf(r.type) == ledger::RecordType::transfer) {
        d.title = QStringLiteral("转账");
        QStringList parts{
            date, accountTitle(accounts, r.fromAssetId) + QStringLiteral(" → ") + accountTitle(accounts, r.toAssetId)};
        if (!remark.isEmpty())
            parts.append(remark);
        d.subtitle = parts.join(QStringLiteral(" · "));
        d.amountText = digits;
        return d;
    }
    d.title = showsCategory(r.type) ? categoryTitle(categories, r.recordCatId) : typeTitle(r.type);
    // A negative expense or income reads as a refund, except on a record generated by an
    // instalment, which keeps the plain title.
    if ((ledger::recordTypeOf(r.type) == ledger::RecordType::expense
         || ledger::recordTypeOf(r.type) == ledger::RecordType::income)
        && r.moneyMinor < 0 && !isInstallmentGeneratedRecord(r.installment))
        d.title = QStringLiteral("退款 · ") + d.title;
    // A reimbursable expense names fromAssetId when that is set and falls back to assetId; the
    // other types read assetId alone. Without an account the part is dropped from the subtitle,
    // unlike in a transfer.
    const qint64 account = ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense
        ? (r.fromAssetId != ledger::kNoAccount ? r.fromAssetId : r.assetId)
        : r.assetId;
    QStringList parts{date};
    if (account != ledger::kNoAccount)
        parts.append(accountTitle(accounts, account));
    if (!remark.isEmpty())
        parts.append(remark);
    d.subtitle = parts.join(QStringLiteral(" · "));
    d.amountText = signOf(r) + digits;
    return d;
}

std::vector<db::LedgerRecord> listableBatchRecords(std::vector<db::LedgerRecord> records)
{
    std::erase_if(records, [](const db::LedgerRecord& r) {
        if (ledger::recordTypeOf(r.type) != ledger::RecordType::fee)
            return false;
        // A fee is hidden only when its transfer link carries a non-blank tfobid. The catch keeps
        // one record with unreadable links from failing the whole list.
        try {
            const auto fee = ledger::RecordRelations::parse(r.relInfo).transferFee();
            return fee && !fee->tfobid.trimmed().isEmpty();
        } catch (const Failure&) {
            return false;
        }
    });
    return records;
}

std::optional<qint64> effectiveBatchBook(const std::vector<db::AccountBook>& books, std::optional<qint64> pageBookId,
                                         std::optional<qint64> currentBookId)
{
    if (books.empty())
        return std::nullopt;
    auto has = [&books](qint64 id) {
        return std::any_of(books.begin(), books.end(), [id](const db::AccountBook& b) { return b.id == id; });
    };
    if (pageBookId && has(*pageBookId))
        return pageBookId;
    // Without a current book id, 1 is tried. With books 2 and 5, page book 9 and no current id,
    // neither 9 nor 1 exists, so the result is 2, the first book.
    const qint64 current = currentBookId.value_or(1);
    if (has(current))
        return current;
    return books.front().id;
}

bool batchDescriptionMatches(const BatchRecordDescription& d, const QString& searchText)
{
    const QString needle = searchText.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    // The three texts are searched one by one, so a search text that runs from the title into the
    // subtitle finds nothing. The sign belongs to amountText and can be searched too.
    return d.title.toLower().contains(needle) || d.subtitle.toLower().contains(needle)
        || d.amountText.toLower().contains(needle);
}

namespace {
// Shared by the edit and the delete checks, so both judge a record by the same facts.
ledger::RecordLocks batchLocksOf(const db::LedgerRecord& record, const ledger::RecordLockSet& locks)
{
    return locksOf(ledger::RecordFacts::of(record, locks.ownersOf(record)));
}
} // namespace

bool isBatchRecordEditable(const db::LedgerRecord& record, const ledger::RecordLockSet& locks)
{
    try {
        return !refusalOf(batchLocksOf(record, locks), ledger::RecordAction::batchEdit);
    } catch (const Failure&) {
        // A record whose side data cannot be read is not editable in a batch.
        return false;
    }
}

std::optional<QString> firstBatchEditRefusal(std::span<const db::LedgerRecord> selected,
                                             const ledger::RecordLockSet& locks)
{
    // The selection's order decides which message is shown. Unreadable side data counts as a
    // refusal with the failure's own message, where isBatchRecordEditable only answers no.
    for (const auto& r : selected) {
        try {
            if (auto refusal = refusalOf(batchLocksOf(r, locks), ledger::RecordAction::batchEdit))
                return refusal;
        } catch (const Failure& f) {
            return f.message();
        }
    }
    return std::nullopt;
}

std::optional<QString> batchDeleteLockReason(const db::LedgerRecord& record, const ledger::RecordLockSet& locks)
{
    // Asks about batchRemove, not batchEdit, so a record locked against edits can still be free to
    // delete; tickAllVisible builds its fallback on that difference.
    return refusalOf(batchLocksOf(record, locks), ledger::RecordAction::batchRemove);
}

QStringList tickAllVisible(std::span<const db::LedgerRecord> visible, const QStringList& selected,
                           const ledger::RecordLockSet& locks)
{
    QStringList out = selected;
    std::vector<bool> editable;
    bool anyEditable = false;
    // This pass has to finish before any tick is set, because a single editable record changes the
    // rule for all the others: delete locks count only when no visible record is editable.
    for (const auto& r : visible) {
        editable.push_back(isBatchRecordEditable(r, locks));
        anyEditable = anyEditable || editable.back();
    }
    for (size_t i = 0; i < visible.size(); ++i) {
        const auto& r = visible[i];
        const bool tick = anyEditable ? bool(editable[i]) : !batchDeleteLockReason(r, locks).has_value();
        // Removed before it is appended, so a visible id never ends up in the list twice. With A
        // editable, B locked and the ticks B and H, H being hidden, the result is H, A.
        out.removeAll(r.recordId);
        if (tick)
            out.append(r.recordId);
    }
    return out;
}

QStringList invertVisible(std::span<const db::LedgerRecord> visible, const QStringList& selected)
{
    // Hidden ticks are kept because only visible ids are touched: with A and B visible and A and H
    // ticked, the result is H, B. Locks play no part here.
    QStringList out = selected;
    for (const auto& r : visible) {
        if (out.contains(r.recordId))
            out.removeAll(r.recordId);
        else
            out.append(r.recordId);
    }
    return out;
}

// ---- the patch sheet ------------------------------------------------------

std::optional<qint64> uniformCategoryDirection(std::span<const db::LedgerRecord> records)
{
    // Each record is reduced to the expense or the income code, which must equal the one before
    // it. An expense with a reimbursable expense gives 0; adding an income gives none, as does a
    // single transfer.
    std::optional<qint64> direction;
    for (const auto& r : records) {
        qint64 d;
        if (ledger::recordTypeOf(r.type) == ledger::RecordType::expense
            || ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense
            || ledger::recordTypeOf(r.type) == ledger::RecordType::advanceExpense)
            d = ledger::recordTypeCode(ledger::RecordType::expense);
        else if (ledger::recordTypeOf(r.type) == ledger::RecordType::income
                 || ledger::recordTypeOf(r.type) == ledger::RecordType::advanceIncome)
            d = ledger::recordTypeCode(ledger::RecordType::income);
        else
            return std::nullopt;
        if (direction && *direction != d)
            return std::nullopt;
        direction = d;
    }
    return direction;
}

BatchSheetDerived deriveBatchSheet(const BatchSheetInputs& in, const BatchSheetChoices& choices)
{
    BatchSheetDerived out;
    // Worked out first, because the destination decides which categories and accounts can be
    // offered below.
    out.destinationBook = choices.moveBook && choices.targetBook ? choices.targetBook : in.bookId;
    out.direction = uniformCategoryDirection(in.records);
    // Without a common direction or a book there are no candidates, and effectiveCategory stays
    // empty as well.
    if (out.direction && out.destinationBook) {
        for (const auto& c : in.categories) {
            if (c.accountBookId == *out.destinationBook && c.type == *out.direction && !c.isHide)
                out.candidateCategories.push_back(c);
        }
    }
    // A choice survives only while it is still a candidate. If 7 was picked and the candidates are
    // now 3 and 4, the result is 3.
    for (const auto& c : out.candidateCategories) {
        if (choices.targetCategory && c.id == *choices.targetCategory)
            out.effectiveCategory = c.id;
    }
    if (!out.effectiveCategory && !out.candidateCategories.empty())
        out.effectiveCategory = out.candidateCategories.front().id;

    for (const auto& a : in.accounts) {
        if (a.type == ledger::kLoanAccountType || a.status != ledger::kAccountActive)
            continue;
        const auto binding = in.bindings.constFind(a.id);
        // An account without a binding, or with an empty one, belongs to every book. An account
        // bound to book 2 alone drops out when the destination is book 5.
        const bool inBook = binding == in.bindings.cend() || binding->isEmpty()
            || (out.destinationBook && binding->contains(*out.destinationBook));
        if (inBook)
            out.candidateAccounts.push_back(a);
    }
    // A lost account choice falls back to no account, not to the first candidate as category and
    // book do, so an account is taken only when it was picked.
    out.effectiveAccount = ledger::kNoAccount;
    for (const auto& a : out.candidateAccounts) {
        if (a.id == choices.targetAccount)
            out.effectiveAccount = a.id;
    }

    // The book already shown is not offered as a move target; without a bookId every book is
    // offered.
    for (const auto& b : in.books) {
        if (!in.bookId || b.id != *in.bookId)
            out.otherBooks.push_back(b);
    }
    for (const auto& b : out.otherBooks) {
        if (choices.targetBook && b.id == *choices.targetBook)
            out.effectiveBook = b.id;
    }
    if (!out.effectiveBook && !out.otherBooks.empty())
        out.effectiveBook = out.otherBooks.front().id;

    // One record without a changeable account slot, or with unreadable links, bars the account
    // change for the whole selection. An empty selection passes, since all_of is true for it.
    out.accountChangeAllowed = std::all_of(in.records.begin(), in.records.end(), [](const db::LedgerRecord& r) {
        try {
            return batchEditableAssetSlot(ledger::RecordRelations::parse(r.relInfo), ledger::recordTypeOf(r.type))
                != BatchAssetSlot::unsupported;
        } catch (const Failure&) {
            return false;
        }
    });
    return out;
}

QString batchCategoryOptionLabel(const db::RecordCategory& category, std::span<const db::RecordCategory> categories)
{
    // Words the label as categoryTitle does, but for a category already at hand instead of an id
    // to look up.
    if (category.parentCatId != -1) {
        for (const auto& c : categories) {
            if (c.id == category.parentCatId)
                return c.name + QStringLiteral(" · ") + category.name;
        }
    }
    return category.name;
}

BatchEditPatch batchPatchOf(const BatchSheetDerived& derived, const BatchSheetChoices& choices)
{
    BatchEditPatch patch;
    // The switch and the derived permission must both hold, so a switch that is on while the
    // selection does not allow the change adds nothing to the patch.
    if (choices.changeCategory && derived.direction)
        patch.categoryId = derived.effectiveCategory;
    if (choices.changeAccount && derived.accountChangeAllowed)
        patch.assetId = derived.effectiveAccount;
    if (choices.moveBook)
        patch.bookId = derived.effectiveBook;
    // A default QDate is invalid, so turning the date switch on without picking a day leaves the
    // patch without a date.
    if (choices.changeDate && choices.targetDate.isValid())
        patch.date = choices.targetDate;
    // Tags and exclusions have no switch of their own; an empty set or an unset optional is passed
    // on as it is.
    patch.addTagIds = choices.addTags;
    patch.removeTagIds = choices.removeTags;
    patch.excludeBudget = choices.excludeBudget;
    patch.excludeExIn = choices.excludeExIn;
    patch.autoCat = true;
    return patch;
}

} // namespace zm::batch
