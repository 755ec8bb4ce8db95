/*
 * Builds the data behind the reimbursement screen from live records, categories, books, accounts
 * and currencies. The work has two stages: the rows stage matches bills with receipts, computes
 * totals and resolves labels, and the view stage adds accounts and book bindings to the finished
 * rows. Because the rows stage watches only a few facts of each account, a changed balance reruns
 * just the light second stage. The all-books scope is shared state that feeds the first stage.
 * buildReimburseView runs both stages on plain inputs without providers.
 */
#include "features/reimburse/reimburse_providers.h"

#include "data/account/account_queries.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/ledger/account_codes.h"
#include "features/framework/after_replace.h"
#include "features/framework/app_providers.h"
#include "features/framework/live_providers.h"

#include <QHash>
#include <QPointer>

#include <algorithm>

namespace zm::reimburse {

// What the rows read of an account (the view recomputes them when one of
// these changes, not for a new balance).
struct ReimburseAccountFacts {
    qint64 id = -1;
    QString name;
    std::optional<QString> currency;
    bool operator==(const ReimburseAccountFacts&) const = default;
};

namespace {

// Shown when a book id has no row in the book list.
const QString kFallbackBookName = QStringLiteral("日常账本");

// Blank text counts as none; other text comes back as it is, untrimmed.
std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// The symbol table and the base code of the currency rows.
struct CurrencyTable {
    QHash<QString, QString> symbols{{QStringLiteral("CNY"), QStringLiteral("¥")}};
    QString baseCode = QStringLiteral("CNY");

    explicit CurrencyTable(const std::vector<db::Currency>& rows)
    {
        for (const db::Currency& row : rows) {
            const QString code = row.code.trimmed().toUpper();
            const QString symbol = row.symbol.trimmed();
            if (!code.isEmpty() && !symbol.isEmpty())
                symbols.insert(code, symbol);
            // If rows name different anchors, the last one that is not blank becomes the base.
            if (!row.anchorCode.trimmed().isEmpty())
                baseCode = row.anchorCode.trimmed().toUpper();
        }
    }
    QString symbolOf(const QString& code) const
    {
        // The code is matched as given, while the keys are trimmed and in upper case; a code
        // without a row falls back to the catalog's symbol.
        const auto it = symbols.constFind(code);
        return it != symbols.constEnd() ? *it : catalog::defaultCurrencySymbol(code);
    }
};

// The lookups one rows computation reads.
struct Lookups {
    // The tables hold pointers into the vectors passed to the constructor, so those vectors must
    // outlive this object and must not be resized meanwhile.
    QHash<qint64, const db::AccountBook*> books;
    QHash<qint64, const ReimburseAccountFacts*> accounts;
    QHash<qint64, const db::RecordCategory*> categories;

    Lookups(const std::vector<db::AccountBook>& bookRows, const std::vector<ReimburseAccountFacts>& accountRows,
            const std::vector<db::RecordCategory>& categoryRows)
    {
        for (const db::AccountBook& b : bookRows)
            books.insert(b.id, &b);
        for (const ReimburseAccountFacts& a : accountRows)
            accounts.insert(a.id, &a);
        for (const db::RecordCategory& c : categoryRows)
            categories.insert(c.id, &c);
    }
    template <typename T>
    static const T* find(const QHash<qint64, const T*>& table, qint64 id)
    {
        return table.value(id, nullptr);
    }
};

ReimburseBillRowView buildRowView(ReimburseBillItem item, const Lookups& lookups, const CurrencyTable& currencies)
{
    // The item is moved into the row first, so everything below reads it through `bill`; the
    // parameter is left in a moved-from state.
    ReimburseBillRowView row{std::move(item), {}, {}, {}, {}, {}, {}, {}, {}};
    const ReimburseBillItem& bill = row.item;
    // A bill without a category (-1) and one whose category is not in the list both give null, and
    // both read "未分类".
    const db::RecordCategory* category =
        bill.recordCatId() == -1 ? nullptr : Lookups::find(lookups.categories, bill.recordCatId());
    // Only one level up is looked at. A category "午餐" under "餐饮" reads "餐饮 · 午餐"; if the parent is
    // not in the list, the label is just "午餐".
    const db::RecordCategory* parent =
        category && category->parentCatId != -1 ? Lookups::find(lookups.categories, category->parentCatId) : nullptr;
    if (!category)
        row.categoryLabel = QStringLiteral("未分类");
    else if (!parent)
        row.categoryLabel = category->name;
    else
        row.categoryLabel = parent->name + QStringLiteral(" · ") + category->name;
    if (category) {
        row.categoryIcon = category->icon;
        row.categoryColor = nonBlank(category->colorFill);
    }
    if (parent) {
        row.parentCategoryIcon = parent->icon;
        // The category's own colour wins; the parent's is taken only where the own one is missing
        // or blank.
        if (!row.categoryColor)
            row.categoryColor = nonBlank(parent->colorFill);
    }
    const QString remark = bill.remark().trimmed();
    // The category label stands in for a blank remark, so the label must be set before the title.
    row.title = remark.isEmpty() ? row.categoryLabel : remark;
    if (bill.assetId() == -1) {
        row.accountName = QStringLiteral("无账户");
    } else {
        // An id that is set but not found is told apart from -1: the first reads as a deleted
        // account, the second as no account.
        const ReimburseAccountFacts* account = Lookups::find(lookups.accounts, bill.assetId());
        row.accountName = account ? account->name : QStringLiteral("账户已删除");
    }
    const db::AccountBook* book = Lookups::find(lookups.books, bill.accountBookId());
    row.bookName = book ? book->name : kFallbackBookName;
    row.currencySymbol = currencies.symbolOf(bill.currencyCode());
    return row;
}

// The overview's input rows: every receipt, the bills in scope.
void collectInputs(const std::vector<ReimburseRecordRow>& records, bool scopeAllBooks, qint64 currentBookId,
                   const Lookups& lookups, std::vector<ReimburseBillInput>& bills, ReimburseReceiptInputs& receipts)
{
    for (const ReimburseRecordRow& r : records) {
        // Receipts are taken from every book, since the scope limits bills only. With book 1
        // current, a receipt in book 2 is kept for a bill that may refer to it, while an expense
        // in book 2 is left out unless all books are shown.
        if (ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursementReceipt) {
            receipts.insert(r.recordId, ReimburseReceiptInput{r.recordId, r.moneyMinor, r.relInfo, r.extraInfo});
        } else if (ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense
                   && (scopeAllBooks || r.accountBookId == currentBookId)) {
            ReimburseBillInput b;
            b.recordId = r.recordId;
            b.accountBookId = r.accountBookId;
            b.type = int(r.type);
            b.moneyMinor = r.moneyMinor;
            b.recordTime = r.recordTime;
            b.createDate = r.createDate;
            b.recordCatId = r.recordCatId;
            b.assetId = r.assetId;
            b.fromAssetId = r.fromAssetId;
            b.remark = r.remark;
            b.relInfo = r.relInfo;
            b.extraInfo = r.extraInfo;
            // The currency comes from fromAssetId when that is set, otherwise from assetId. With
            // fromAssetId 7 and assetId 3, account 7 decides; if account 7 is not found, account 3
            // is not tried and assetCurrency keeps its default.
            const ReimburseAccountFacts* paying =
                Lookups::find(lookups.accounts, r.fromAssetId != -1 ? r.fromAssetId : r.assetId);
            if (paying)
                b.assetCurrency = paying->currency;
            bills.push_back(std::move(b));
        }
    }
}

// Used as the selector on the accounts provider. A balance is not among the copied fields, so two
// lists that differ only in balances give equal facts.
std::vector<ReimburseAccountFacts> accountFactsOf(const std::vector<db::Asset>& accounts)
{
    std::vector<ReimburseAccountFacts> out;
    out.reserve(accounts.size());
    for (const db::Asset& a : accounts)
        out.push_back({a.id, a.name, a.currency});
    return out;
}

ReimburseRowsPart buildRowsPart(bool scopeAllBooks, qint64 currentBookId, const std::vector<db::AccountBook>& books,
                                const std::vector<ReimburseAccountFacts>& accounts,
                                const std::vector<db::Currency>& currencyRows,
                                const std::vector<ReimburseRecordRow>& records,
                                const std::vector<db::RecordCategory>& categories)
{
    // Points into the arguments, which live until this function returns; the finished rows hold
    // copies of names and icons, not these pointers.
    const Lookups lookups(books, accounts, categories);
    const CurrencyTable currencies(currencyRows);
    std::vector<ReimburseBillInput> bills;
    ReimburseReceiptInputs receipts;
    collectInputs(records, scopeAllBooks, currentBookId, lookups, bills, receipts);

    ReimburseRowsPart part;
    part.scopeAllBooks = scopeAllBooks;
    const db::AccountBook* book = Lookups::find(lookups.books, currentBookId);
    part.bookName = book ? book->name : kFallbackBookName;
    // The base code may have no symbol in the table, for example when an anchor names a currency
    // without a row; "¥" is used then.
    part.baseCurrencySymbol = currencies.symbols.value(currencies.baseCode, QStringLiteral("¥"));
    // The bills are already limited to the scope, so both totals cover the same books as the rows.
    ReimburseOverview overview =
        computeReimburseOverview(bills, receipts, usableRateTable(currencyRows), currencies.baseCode);
    ReimburseRows rows;
    rows.pendingTotalMinor = overview.pendingTotalMinor;
    rows.reimbursedTotalMinor = overview.reimbursedTotalMinor;
    rows.pendingRows.reserve(overview.pendingItems.size());
    // Each item is moved out of the overview, whose order the rows keep; the overview's lists must
    // not be read after these loops.
    for (ReimburseBillItem& item : overview.pendingItems)
        rows.pendingRows.push_back(buildRowView(std::move(item), lookups, currencies));
    rows.settledRows.reserve(overview.settledItems.size());
    for (ReimburseBillItem& item : overview.settledItems)
        rows.settledRows.push_back(buildRowView(std::move(item), lookups, currencies));
    part.rows = Shared<ReimburseRows>(std::move(rows));
    return part;
}

ReimburseViewData assembleView(const ReimburseRowsPart& rows, const std::vector<db::Asset>& accounts,
                               std::vector<db::AssetBook> assetBooks)
{
    ReimburseViewData view;
    view.scopeAllBooks = rows.scopeAllBooks;
    view.bookName = rows.bookName;
    view.baseCurrencySymbol = rows.baseCurrencySymbol;
    // Passes on the rows of the first stage unchanged, so a view made for a new balance still
    // compares equal in its rows, and the notifier can keep its cards.
    view.rows = rows.rows;
    view.assetBooks = std::move(assetBooks);
    for (const db::Asset& a : accounts) {
        // Inactive and loan accounts are left out of the view's list only; the rows were built
        // from the full list, so a bill paid from such an account still shows its name.
        if (a.status == ledger::kAccountActive && a.type != ledger::kLoanAccountType)
            view.accounts.push_back(a);
    }
    return view;
}

// A stream that always has a value: `source`'s list, or an empty one while
// the source has none; the source's error passes on.
template <typename T>
QCoro::Task<> followOrEmpty(fw::Ref ref, const fw::Provider<std::vector<T>>* source)
{
    // Held weakly because the callbacks below can outlive the container; each checks the pointer
    // before using it.
    QPointer<fw::ProviderContainer> c = ref.container();
    if (!c)
        co_return;
    const auto publish = [ref, c, source] {
        if (!c)
            return;
        const fw::ProviderSnapshot s = c->snapshot(*source, false);
        // An error is passed on only when there is no value at all. If the source failed but still
        // has its earlier list, the next branch publishes that list.
        if (s.status == fw::ProviderStatus::error && !s.hasValue)
            ref.emitError(s.error);
        else if (s.hasValue)
            ref.emitValue(fw::detail::fromVariant<std::vector<T>>(s.value));
        else
            ref.emitValue(std::vector<T>());
    };
    const quint64 handle = c->listen(source->def, publish);
    // Stops listening when this provider is disposed of, so the source does not go on calling
    // publish for it.
    ref.onDispose([c, handle] {
        if (c)
            c->unlisten(handle);
    });
    // Publishes the present state once after subscribing; without this, a reader would wait for
    // the source's next change to get its first value.
    publish();
}

QCoro::Task<> followCurrenciesOrEmpty(fw::Ref ref) { return followOrEmpty(std::move(ref), &currenciesProvider); }
QCoro::Task<> followAssetBooksOrEmpty(fw::Ref ref) { return followOrEmpty(std::move(ref), &assetBooksProvider); }

// Lets the rows be computed while the currency list has no value yet: they start with CNY as the
// base and are computed again when the real list arrives.
const fw::Provider<std::vector<db::Currency>> reimburseCurrenciesOrEmptyProvider =
    fw::streamProvider<std::vector<db::Currency>>(QStringLiteral("reimburseCurrenciesOrEmpty"),
                                                  &followCurrenciesOrEmpty);
// Does the same for the book bindings, so that the view does not wait for them.
const fw::Provider<std::vector<db::AssetBook>> reimburseAssetBooksOrEmptyProvider =
    fw::streamProvider<std::vector<db::AssetBook>>(QStringLiteral("reimburseAssetBooksOrEmpty"),
                                                   &followAssetBooksOrEmpty);

QCoro::Task<ReimburseRowsPart> computeReimburseRows(fw::Ref ref)
{
    const bool scopeAllBooks = co_await ref.watch(reimburseScopeAllBooksProvider);
    const qint64 currentBookId = co_await ref.watch(currentBookIdProvider);
    const std::vector<db::AccountBook> books = co_await ref.watch(booksProvider);
    // Watches the facts instead of whole accounts, so the matching and formatting are not repeated
    // for a balance; a renamed account or a new currency still reruns them.
    const std::vector<ReimburseAccountFacts> accounts = co_await ref.watchSelect(assetsProvider, &accountFactsOf);
    const std::vector<db::Currency> currencies = co_await ref.watch(reimburseCurrenciesOrEmptyProvider);
    const Shared<std::vector<ReimburseRecordRow>> records = co_await ref.watch(reimburseRawRecordsProvider);
    const std::vector<db::RecordCategory> categories = co_await ref.watch(reimburseAllCategoriesProvider);
    // Inputs may change while the awaits above are pending, so an outdated run ends here, before
    // the costly build.
    ref.throwIfStale();
    ReimburseRowsPart out =
        buildRowsPart(scopeAllBooks, currentBookId, books, accounts, currencies, records.get(), categories);
    co_return out;
}

QCoro::Task<ReimburseViewData> computeReimburseView(fw::Ref ref)
{
    const ReimburseRowsPart rows = co_await ref.watch(reimburseRowsProvider);
    // The full accounts are watched here, balances included, because the view hands them out; a
    // rerun only filters them again.
    const std::vector<db::Asset> accounts = co_await ref.watch(assetsProvider);
    std::vector<db::AssetBook> assetBooks = co_await ref.watch(reimburseAssetBooksOrEmptyProvider);
    ref.throwIfStale();
    ReimburseViewData out = assembleView(rows, accounts, std::move(assetBooks));
    co_return out;
}

} // namespace

// Account facts are taken from the same account list that fills the view, as the two providers do.
ReimburseViewData buildReimburseView(const ReimburseViewInputs& in)
{
    return assembleView(buildRowsPart(in.scopeAllBooks, in.currentBookId, in.books, accountFactsOf(in.accounts),
                                      in.currencies, in.records, in.categories),
                        in.accounts, in.assetBooks);
}

qint64 pickDefaultReceivingAssetId(const std::vector<db::Asset>& accounts)
{
    // -1 stands for no account, matching the forms' default asset id.
    if (accounts.empty())
        return -1;
    std::vector<const db::Asset*> candidates;
    // Candidates come in three tiers, each tried only if the one before is empty: active accounts
    // other than credit ones, then active ones, then all. An inactive default account therefore
    // loses to an active one that is not the default.
    for (const db::Asset& a : accounts) {
        if (a.status == ledger::kAccountActive && a.type != ledger::kCreditAccountType)
            candidates.push_back(&a);
    }
    if (candidates.empty()) {
        for (const db::Asset& a : accounts) {
            if (a.status == ledger::kAccountActive)
                candidates.push_back(&a);
        }
    }
    if (candidates.empty()) {
        for (const db::Asset& a : accounts)
            candidates.push_back(&a);
    }
    // The candidates cannot be empty here, as the last tier takes the whole non-empty list. The
    // order is default first, then more uses, then lower sort, then lower id: of two non-default
    // accounts used 5 and 2 times, the first wins whatever their sort. The id settles full ties,
    // so the order of the input does not matter.
    const auto first =
        std::min_element(candidates.begin(), candidates.end(), [](const db::Asset* x, const db::Asset* y) {
            if (x->isDefault != y->isDefault)
                return x->isDefault;
            if (x->usedTimes != y->usedTimes)
                return x->usedTimes > y->usedTimes;
            if (x->sort != y->sort)
                return x->sort < y->sort;
            return x->id < y->id;
        });
    return (*first)->id;
}

const fw::Provider<std::shared_ptr<ReimburseQueries>> reimburseQueriesProvider =
    fw::overDatabase<ReimburseQueries>(QStringLiteral("reimburseQueries"));
// Starts with the current book only and is shared by everything in the container, not tied to one
// screen.
const fw::Provider<bool> reimburseScopeAllBooksProvider =
    fw::stateProvider<bool>(QStringLiteral("reimburseScopeAllBooks"), false);
// The rows travel in a Shared wrapper, and the stream feeds the rows stage with bills and receipts
// together.
const fw::Provider<Shared<std::vector<ReimburseRecordRow>>> reimburseRawRecordsProvider =
    fw::liveProvider<Shared<std::vector<ReimburseRecordRow>>>(
        QStringLiteral("reimburseRawRecords"), reimburseQueriesProvider, &ReimburseQueries::watchReimburseRecords,
        fw::ProviderLifetime::kept);
const fw::Provider<std::vector<db::RecordCategory>> reimburseAllCategoriesProvider =
    fw::liveProvider(QStringLiteral("reimburseAllCategories"), fw::overDatabase<account::AssetFlowQueries>(),
                     &account::AssetFlowQueries::watchAllCategories, fw::ProviderLifetime::kept);
// Kept apart from the view provider so that its result can be reused when only balances or
// bindings change.
const fw::Provider<ReimburseRowsPart> reimburseRowsProvider =
    fw::futureProvider<ReimburseRowsPart>(QStringLiteral("reimburseRows"), &computeReimburseRows);
const fw::Provider<ReimburseViewData> reimburseViewProvider =
    fw::futureProvider<ReimburseViewData>(QStringLiteral("reimburseView"), &computeReimburseView);

void ReimburseScope::toggle(fw::ProviderContainer& c)
{
    const fw::ProviderSnapshot s = c.snapshot(reimburseScopeAllBooksProvider);
    // A scope without a value counts as off, so the first toggle turns all books on.
    c.setState(reimburseScopeAllBooksProvider, !(s.hasValue && s.value.toBool()));
}

// Puts the scope back to the current book, whatever was chosen before.
void resetChoicesAfterReplace(fw::ProviderContainer& c) { c.setState(reimburseScopeAllBooksProvider, false); }

void resetAfterReplace(fw::ProviderContainer& c)
{
    // Drops the two live sources together with the rows and the view computed from them, so
    // neither stage keeps results of the replaced data. The scope is not touched here;
    // resetChoicesAfterReplace handles it.
    fw::dropAllAfterReplace(c, reimburseRawRecordsProvider, reimburseAllCategoriesProvider, reimburseRowsProvider,
                            reimburseViewProvider);
}

} // namespace zm::reimburse
