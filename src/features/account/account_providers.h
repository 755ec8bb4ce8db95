// The state the account screens read: the account and credit-card queries,
// the live records of one account and of one card, their mapping to ledger
// entries (once per change), the derived month groups, running balances and
// natural-month statements, the card statements of the selected year, the
// shared limit, the pending-repayment banner and the list summary of every
// card, and the two selected statement years. Nothing here writes.
//
// The per-account families are released once no screen watches them
// (ProviderLifetime::autoDispose); the others live with the container. The
// account list builds on the summary and the year holders as they are.
#pragma once

#include "data/account/account_queries.h"
#include "domain/account/credit_card_summary.h"
#include "domain/account/reconciliation.h"
#include "domain/entry/entry_preferences.h"
#include "features/framework/app_providers.h"
#include "features/framework/live_providers.h"

#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace zm::account {

using AccountRecordRows = fw::Shared<std::vector<db::LedgerRecord>>;

// An account's records as stored (newest first) and the same records as
// ledger entries, index for index. Shared, never copied.
struct AccountFlowRecords {
    AccountRecordRows rows;
    fw::Shared<std::vector<ledger::LedgerEntry>> entries;
    size_t size() const { return rows.size(); }
};
// Month groups over indices into AccountFlowRecords.
using AccountMonthGroups = std::vector<MonthFlowGroup<qsizetype>>;
using ReconciliationBalances = QHash<QString, BigInt>;

extern const fw::Provider<std::shared_ptr<AssetFlowQueries>> assetFlowQueriesProvider;
extern const fw::Provider<std::shared_ptr<CreditQueries>> creditQueriesProvider;

// Every category of every book, by sort then id.
extern const fw::Provider<std::vector<db::RecordCategory>> crossBookCategoriesProvider;
// The records naming the account in any account column, newest first.
extern const fw::StreamFamily<qint64, AccountRecordRows> assetRecordsProvider;
// The same records with their ledger entries; fails with the side-data
// failure of the first unreadable record.
extern const fw::FutureFamily<qint64, AccountFlowRecords> assetFlowRecordsProvider;
// Month groups of the account's records (empty when the account is gone).
extern const fw::FutureFamily<qint64, AccountMonthGroups> assetMonthGroupsProvider;
// Record id -> balance just after the record (empty when the account is gone).
extern const fw::FutureFamily<qint64, ReconciliationBalances> reconciliationBalancesProvider;
// The twelve statements of the selected fund year, December first.
extern const fw::FutureFamily<qint64, std::vector<FundMonthlyStatementItem>> fundMonthlyStatementsProvider;
// The selected years of the fund and the credit statements (today's year
// when they start).
extern const fw::Provider<int> fundSelectedYearProvider;
extern const fw::Provider<int> creditSelectedYearProvider;

// Every credit account of every book and status, by sort then id.
extern const fw::Provider<std::vector<db::Asset>> allCreditCardsProvider;
// The records naming the card, newest first.
extern const fw::StreamFamily<qint64, AccountRecordRows> creditCardRecordsProvider;
// The card statements of the selected credit year, over the account's own
// record list (assetFlowRecordsProvider: one read and one mapping serve the
// whole detail): empty without a bill day or when the card is gone; fails
// with corruptData for unreadable credit info or an unreadable record.
extern const fw::FutureFamily<qint64, std::vector<installment::CreditStatementItem>> creditStatementsProvider;
// The list summary of a card; never fails for unreadable side data.
extern const fw::FutureFamily<qint64, CreditCardListSummary> creditCardListSummaryProvider;
// The card's limit alone or in its group; fails with corruptData
// "账户附加信息格式损坏" for unreadable credit or extra info of any card.
extern const fw::FutureFamily<qint64, installment::SharedLimitResult> creditSharedLimitProvider;
// The oldest unpaid statement of the selected year when it is this year.
extern const fw::FutureFamily<qint64, std::optional<installment::CreditPendingBannerInfo>> creditPendingBannerProvider;

// True when the detail header marks `account` as the default account of new
// records: active, not a loan, and the preferences pick it by themselves.
bool isDefaultEntryAccount(const db::Asset& account, const std::optional<entry::DiyToolbarConfig>& config);

// The holders of the two selected years.
struct StatementYears {
    static void setFundYear(fw::ProviderContainer& c, int year);
    static void setCreditYear(fw::ProviderContainer& c, int year);
    // Both back to today's year (after the database was replaced, and when
    // an account detail opens); returns that year.
    static int reset(fw::ProviderContainer& c);
    // The credit year of the cycle that holds today for `card` (a cycle
    // closing next January belongs to next year); nothing for a card
    // without a bill day or with unreadable settings.
    static void openCreditOnToday(fw::ProviderContainer& c, const db::Asset& card);
};

CreditCardAccount creditCardAccountOf(const db::Asset& asset);

// The summary of `card` from its stored records. A record whose side data
// cannot be read does not fail it: the card then gets the summary of a card
// without due text and with nothing pending.
CreditCardListSummary creditCardListSummaryOf(const std::vector<db::Asset>& cards, const db::Asset& card,
                                              const std::vector<db::LedgerRecord>& records,
                                              const ledger::RateTable& rates, const QDateTime& now);

// After a replacement of the database (features/framework/after_replace.h): the statement
// years back to this year; the account flows, cross-book categories, credit
// cards and their statements, shared limits, banners and the fund
// statements invalidated.
void resetChoicesAfterReplace(fw::ProviderContainer& c);
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::account
