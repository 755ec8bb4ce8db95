// The state the reimbursement screen reads: the all-books scope (a state for
// the life of the application, put back to false after a replaced database),
// the live list of every reimbursable expense and reimbursement receipt, the
// live list of all categories, and the view that joins them with the current
// book, the books, the accounts, the bindings and the currencies, runs the
// overview rules (domain/reimburse/reimburse_overview.h) and shapes one
// display row per bill. The view waits for the current book, the books, the
// accounts, the records and the categories; the currencies count as an empty
// list and the bindings as none while they have no value. Its error is the
// first input's error in that order, or the overview's corruptData. The
// rows are computed again only when what they show changes: a change of an
// account's balance alone gives a new view over the same rows. Nothing here
// writes; the sheets write through LedgerService.
#pragma once

#include "data/reimburse/reimburse_queries.h"
#include "core/shared_value.h"
#include "domain/reimburse/reimburse_overview.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"

#include <optional>
#include <vector>

namespace zm::reimburse {

// The display form of one bill.
struct ReimburseBillRowView {
    ReimburseBillItem item;
    QString title; // the remark trimmed, else the category label
    QString categoryLabel; // "未分类", the name, or "parent · name"
    std::optional<QString> categoryIcon;
    std::optional<QString> parentCategoryIcon;
    std::optional<QString> categoryColor;
    QString accountName; // "无账户", the name, or "账户已删除"
    QString bookName; // "日常账本" when the book is gone
    QString currencySymbol;

    bool operator==(const ReimburseBillRowView&) const = default;
};

// The overview's totals and the display rows of its bills, newest first.
struct ReimburseRows {
    BigInt pendingTotalMinor; // in the base currency
    BigInt reimbursedTotalMinor; // in the base currency
    std::vector<ReimburseBillRowView> pendingRows;
    std::vector<ReimburseBillRowView> settledRows;
};

// The part of the view that the records, the scope, the books, the account
// names and currencies, the currencies and the categories make.
struct ReimburseRowsPart {
    bool scopeAllBooks = false;
    QString bookName;
    QString baseCurrencySymbol;
    Shared<ReimburseRows> rows;
};

struct ReimburseViewData {
    bool scopeAllBooks = false;
    QString bookName;
    QString baseCurrencySymbol;
    // Shared by every copy of the view: a new object whenever the rows were
    // computed again.
    Shared<ReimburseRows> rows;
    // Active accounts that are not loans, in account order.
    std::vector<db::Asset> accounts;
    std::vector<db::AssetBook> assetBooks; // empty while unknown
};

// The inputs of one view computation.
struct ReimburseViewInputs {
    bool scopeAllBooks = false;
    qint64 currentBookId = 1;
    std::vector<db::AccountBook> books;
    std::vector<db::Asset> accounts; // every account, every status
    std::vector<db::Currency> currencies; // empty while unknown
    std::vector<ReimburseRecordRow> records; // types 3 and 15
    std::vector<db::RecordCategory> categories;
    std::vector<db::AssetBook> assetBooks;
};

// The view of `in`; fails with the overview's corruptData.
ReimburseViewData buildReimburseView(const ReimburseViewInputs& in);

// The account a reimbursement is proposed to land on: among the active
// accounts that are not credit cards (else the active ones, else all), the
// default one first, then the most used, the lower sort, the lower id; -1 for
// no accounts.
qint64 pickDefaultReceivingAssetId(const std::vector<db::Asset>& accounts);

extern const fw::Provider<std::shared_ptr<ReimburseQueries>> reimburseQueriesProvider;
// False when first read; ReimburseScope changes it.
extern const fw::Provider<bool> reimburseScopeAllBooksProvider;
// Every type 3 and type 15 record, newest first.
extern const fw::Provider<Shared<std::vector<ReimburseRecordRow>>> reimburseRawRecordsProvider;
// Every category of every book, by sort then id.
extern const fw::Provider<std::vector<db::RecordCategory>> reimburseAllCategoriesProvider;
extern const fw::Provider<ReimburseRowsPart> reimburseRowsProvider;
// The rows part with the active accounts that are not loans and the
// bindings.
extern const fw::Provider<ReimburseViewData> reimburseViewProvider;

struct ReimburseScope {
    // Flips the all-books scope.
    static void toggle(fw::ProviderContainer& c);
};

// After a replacement of the database (features/framework/after_replace.h): the scope back to the current book; the
// records, the categories and the view invalidated.
void resetChoicesAfterReplace(fw::ProviderContainer& c);
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::reimburse

Q_DECLARE_METATYPE(zm::reimburse::ReimburseViewData)
