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

namespace {

const QString kFallbackBookName = QStringLiteral("日常账本");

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
            if (!row.anchorCode.trimmed().isEmpty())
                baseCode = row.anchorCode.trimmed().toUpper();
        }
    }
    QString symbolOf(const QString& code) const
    {
        const auto it = symbols.constFind(code);
        return it != symbols.constEnd() ? *it : catalog::defaultCurrencySymbol(code);
    }
};

// The lookups one view computation reads.
struct Lookups {
    QHash<qint64, const db::AccountBook*> books;
    QHash<qint64, const db::Asset*> accounts;
    QHash<qint64, const db::RecordCategory*> categories;

    explicit Lookups(const ReimburseViewInputs& in)
    {
        for (const db::AccountBook& b : in.books)
            books.insert(b.id, &b);
        for (const db::Asset& a : in.accounts)
            accounts.insert(a.id, &a);
        for (const db::RecordCategory& c : in.categories)
            categories.insert(c.id, &c);
    }
    template <typename T>
    static const T* find(const QHash<qint64, const T*>& table, qint64 id)
    {
        return table.value(id, nullptr);
    }
};

ReimburseBillRowView buildRowView(const ReimburseBillItem& item, const Lookups& lookups,
                                  const CurrencyTable& currencies)
{
    ReimburseBillRowView row{item, {}, {}, {}, {}, {}, {}, {}, {}};
    const db::RecordCategory* category =
        item.recordCatId() == -1 ? nullptr : Lookups::find(lookups.categories, item.recordCatId());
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
        if (!row.categoryColor)
            row.categoryColor = nonBlank(parent->colorFill);
    }
    const QString remark = item.remark().trimmed();
    row.title = remark.isEmpty() ? row.categoryLabel : remark;
    if (item.assetId() == -1) {
        row.accountName = QStringLiteral("无账户");
    } else {
        const db::Asset* account = Lookups::find(lookups.accounts, item.assetId());
        row.accountName = account ? account->name : QStringLiteral("账户已删除");
    }
    const db::AccountBook* book = Lookups::find(lookups.books, item.accountBookId());
    row.bookName = book ? book->name : kFallbackBookName;
    row.currencySymbol = currencies.symbolOf(item.currencyCode());
    return row;
}

// The overview's input rows: every receipt, the bills in scope.
void collectInputs(const ReimburseViewInputs& in, const Lookups& lookups, std::vector<ReimburseBillInput>& bills,
                   ReimburseReceiptInputs& receipts)
{
    for (const db::LedgerRecord& r : in.records) {
        if (r.type == 15) {
            receipts.insert(r.recordId, ReimburseReceiptInput{r.recordId, r.moneyMinor, r.relInfo, r.extraInfo});
        } else if (r.type == 3 && (in.scopeAllBooks || r.accountBookId == in.currentBookId)) {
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
            const db::Asset* paying = Lookups::find(lookups.accounts, r.fromAssetId != -1 ? r.fromAssetId : r.assetId);
            if (paying)
                b.assetCurrency = paying->currency;
            bills.push_back(std::move(b));
        }
    }
}

// A stream that always has a value: `source`'s list, or an empty one while
// the source has none; the source's error passes on.
template <typename T>
QCoro::Task<> followOrEmpty(fw::Ref ref, const fw::Provider<std::vector<T>>* source)
{
    QPointer<fw::ProviderContainer> c = ref.container();
    if (!c)
        co_return;
    const auto publish = [ref, c, source] {
        if (!c)
            return;
        const fw::ProviderSnapshot s = c->snapshot(*source, false);
        if (s.status == fw::ProviderStatus::error && !s.hasValue)
            ref.emitError(s.error);
        else if (s.hasValue)
            ref.emitValue(fw::detail::fromVariant<std::vector<T>>(s.value));
        else
            ref.emitValue(std::vector<T>());
    };
    const quint64 handle = c->listen(source->def, publish);
    ref.onDispose([c, handle] {
        if (c)
            c->unlisten(handle);
    });
    publish();
}

QCoro::Task<> followCurrenciesOrEmpty(fw::Ref ref) { return followOrEmpty(std::move(ref), &currenciesProvider); }
QCoro::Task<> followAssetBooksOrEmpty(fw::Ref ref) { return followOrEmpty(std::move(ref), &assetBooksProvider); }

const fw::Provider<std::vector<db::Currency>> reimburseCurrenciesOrEmptyProvider =
    fw::streamProvider<std::vector<db::Currency>>(QStringLiteral("reimburseCurrenciesOrEmpty"),
                                                  &followCurrenciesOrEmpty);
const fw::Provider<std::vector<db::AssetBook>> reimburseAssetBooksOrEmptyProvider =
    fw::streamProvider<std::vector<db::AssetBook>>(QStringLiteral("reimburseAssetBooksOrEmpty"),
                                                   &followAssetBooksOrEmpty);

QCoro::Task<ReimburseViewData> computeReimburseView(fw::Ref ref)
{
    ReimburseViewInputs in;
    in.scopeAllBooks = co_await ref.watch(reimburseScopeAllBooksProvider);
    in.currentBookId = co_await ref.watch(currentBookIdProvider);
    in.books = co_await ref.watch(booksProvider);
    in.accounts = co_await ref.watch(assetsProvider);
    in.currencies = co_await ref.watch(reimburseCurrenciesOrEmptyProvider);
    in.records = co_await ref.watch(reimburseRawRecordsProvider);
    in.categories = co_await ref.watch(reimburseAllCategoriesProvider);
    in.assetBooks = co_await ref.watch(reimburseAssetBooksOrEmptyProvider);
    ref.throwIfStale();
    ReimburseViewData out = buildReimburseView(in);
    co_return out;
}

} // namespace

ReimburseViewData buildReimburseView(const ReimburseViewInputs& in)
{
    const Lookups lookups(in);
    const CurrencyTable currencies(in.currencies);
    std::vector<ReimburseBillInput> bills;
    ReimburseReceiptInputs receipts;
    collectInputs(in, lookups, bills, receipts);

    ReimburseViewData view;
    view.scopeAllBooks = in.scopeAllBooks;
    const db::AccountBook* book = Lookups::find(lookups.books, in.currentBookId);
    view.bookName = book ? book->name : kFallbackBookName;
    view.baseCurrencySymbol = currencies.symbols.value(currencies.baseCode, QStringLiteral("¥"));
    view.overview = computeReimburseOverview(bills, receipts, usableRateTable(in.currencies), currencies.baseCode);
    view.assetBooks = in.assetBooks;
    for (const db::Asset& a : in.accounts) {
        if (a.status == ledger::kAccountActive && a.type != ledger::kLoanAccountType)
            view.accounts.push_back(a);
    }
    view.pendingRows.reserve(view.overview.pendingItems.size());
    for (const ReimburseBillItem& item : view.overview.pendingItems)
        view.pendingRows.push_back(buildRowView(item, lookups, currencies));
    view.settledRows.reserve(view.overview.settledItems.size());
    for (const ReimburseBillItem& item : view.overview.settledItems)
        view.settledRows.push_back(buildRowView(item, lookups, currencies));
    return view;
}

qint64 pickDefaultReceivingAssetId(const std::vector<db::Asset>& accounts)
{
    if (accounts.empty())
        return -1;
    std::vector<const db::Asset*> candidates;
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
const fw::Provider<bool> reimburseScopeAllBooksProvider =
    fw::stateProvider<bool>(QStringLiteral("reimburseScopeAllBooks"), false);
const fw::Provider<std::vector<db::LedgerRecord>> reimburseRawRecordsProvider =
    fw::liveProvider(QStringLiteral("reimburseRawRecords"), reimburseQueriesProvider,
                     &ReimburseQueries::watchReimburseRecords, fw::ProviderLifetime::kept);
const fw::Provider<std::vector<db::RecordCategory>> reimburseAllCategoriesProvider =
    fw::liveProvider(QStringLiteral("reimburseAllCategories"), fw::overDatabase<account::AssetFlowQueries>(),
                     &account::AssetFlowQueries::watchAllCategories, fw::ProviderLifetime::kept);
const fw::Provider<ReimburseViewData> reimburseViewProvider =
    fw::futureProvider<ReimburseViewData>(QStringLiteral("reimburseView"), &computeReimburseView);

void ReimburseScope::toggle(fw::ProviderContainer& c)
{
    const fw::ProviderSnapshot s = c.snapshot(reimburseScopeAllBooksProvider);
    c.setState(reimburseScopeAllBooksProvider, !(s.hasValue && s.value.toBool()));
}

void resetChoicesAfterReplace(fw::ProviderContainer& c) { c.setState(reimburseScopeAllBooksProvider, false); }

void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, reimburseRawRecordsProvider, reimburseAllCategoriesProvider, reimburseViewProvider);
}

} // namespace zm::reimburse
