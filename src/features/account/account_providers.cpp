/*
 * Builds the account detail's state as a chain of providers, from two query objects at the root to
 * statements, limits and banners at the leaves. Stored rows are mapped to ledger entries in one
 * step, and the month groups, running balances, fund statements and card statements all work on
 * that one mapping. The coroutines in the unnamed namespace do the work, and the provider
 * definitions below bind each of them to a key. The two selected years are mutable state that
 * steers the statements, and StatementYears writes them. The list summary takes its own path from
 * raw rows, so that it can survive a record the shared mapping refuses.
 */
#include "features/account/account_providers.h"

#include "features/framework/after_replace.h"
#include "core/failure.h"
#include "data/settings/settings_service.h"
#include "features/framework/provider_streams.h"

#include <QDate>
#include <QDateTime>

namespace zm::account {

namespace {

int todaysYear() { return QDate::currentDate().year(); }

// The rows as ledger entries; an unreadable side column fails.
std::vector<ledger::LedgerEntry> entriesOf(const std::vector<db::LedgerRecord>& rows)
{
    std::vector<ledger::LedgerEntry> entries;
    entries.reserve(rows.size());
    // Every row yields exactly one entry, in row order, or the whole call throws. Skipping a bad
    // row here would shift the later entries away from their rows and break all use of a common
    // index.
    for (const db::LedgerRecord& r : rows)
        entries.push_back(ledger::ledgerEntryOf(r, ledger::BadSideData::refuse));
    return entries;
}

QCoro::Task<AccountFlowRecords> computeFlowRecords(fw::Ref ref, qint64 id)
{
    AccountRecordRows rows = co_await ref.watch(assetRecordsProvider(id));
    // The rows are handed on as the same shared list, beside the entries made from it. A Failure
    // from the mapping leaves through this task, so the computations that await it fail too.
    AccountFlowRecords out{rows, fw::Shared<std::vector<ledger::LedgerEntry>>(entriesOf(*rows))};
    co_return out;
}

bool isLoan(const db::Asset& a) { return a.type == ledger::kLoanAccountType; }

QCoro::Task<AccountMonthGroups> computeMonthGroups(fw::Ref ref, qint64 id)
{
    const std::optional<db::Asset> account = co_await ref.watch(assetProvider(id));
    AccountMonthGroups groups;
    // A missing account ends the work before its records are watched.
    if (!account)
        co_return groups;
    const AccountFlowRecords flow = co_await ref.watch(assetFlowRecordsProvider(id));
    // Grouping moves positions instead of entries. Three records give 0, 1, 2, and a group holding
    // 0 and 2 then means the first and third record, in the rows as well as in the entries.
    std::vector<qsizetype> indices(flow.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = qsizetype(i);
    const QString currency = account->currency.value_or(QString());
    const bool loan = isLoan(*account);
    // Refers into the list that flow shares, so flow has to stay alive while the two lambdas below
    // run.
    const std::vector<ledger::LedgerEntry>& entries = *flow.entries;
    // The first lambda gives the time that places a record in a month, the second the change the
    // record makes as seen from this account.
    groups = groupItemsByMonth(
        indices, [&entries](qsizetype i) { return entries[size_t(i)].recordTime; },
        [&](qsizetype i) { return recordForwardDelta(currency, id, entries[size_t(i)], loan); });
    co_return groups;
}

QCoro::Task<ReconciliationBalances> computeBalances(fw::Ref ref, qint64 id)
{
    const std::optional<db::Asset> account = co_await ref.watch(assetProvider(id));
    ReconciliationBalances balances;
    if (!account)
        co_return balances;
    const AccountFlowRecords flow = co_await ref.watch(assetFlowRecordsProvider(id));
    // Starts from the balance stored on the account, so account and records must both be current
    // for the running figures to agree.
    balances = computeReconciliationBalances(account->currency.value_or(QString()), id, account->balanceMinor,
                                             account->fixedDepositInfo, isLoan(*account), *flow.entries);
    co_return balances;
}

QCoro::Task<std::vector<FundMonthlyStatementItem>> computeFundStatements(fw::Ref ref, qint64 id)
{
    const std::optional<db::Asset> account = co_await ref.watch(assetProvider(id));
    std::vector<FundMonthlyStatementItem> items;
    if (!account)
        co_return items;
    const AccountFlowRecords flow = co_await ref.watch(assetFlowRecordsProvider(id));
    // The year is watched here and not in the mapping step, so choosing another year recalculates
    // from entries that are already mapped.
    const int year = co_await ref.watch(fundSelectedYearProvider);
    items =
        calculateFundMonthlyStatements(account->currency.value_or(QString()), id, account->balanceMinor, *flow.entries,
                                       year, QDateTime::currentDateTime(), account->fixedDepositInfo);
    co_return items;
}

QCoro::Task<std::vector<installment::CreditStatementItem>> computeCreditStatements(fw::Ref ref, qint64 id)
{
    const std::optional<db::Asset> card = co_await ref.watch(assetProvider(id));
    std::vector<installment::CreditStatementItem> items;
    if (!card)
        co_return items;
    // Unreadable settings throw here and are not caught, which makes the statements fail instead
    // of looking empty.
    const ledger::CreditInfo info = ledger::CreditInfo::parse(card->creditInfo);
    // An unconfigured card returns before its records and the year are watched.
    if (!info.configured())
        co_return items;
    // The detail's own record list, read and mapped once for every section
    // (newest first, as the statements search it).
    const AccountFlowRecords flow = co_await ref.watch(assetFlowRecordsProvider(id));
    const int year = co_await ref.watch(creditSelectedYearProvider);
    // The tag states the order the entries already have. It holds because the record query
    // delivers newest first and the mapping keeps that order; a change to either must change the
    // tag.
    const installment::RecordsByTime byTime(*flow.entries, installment::RecordsByTime::NewestFirst{});
    // The year's statements are calculated in full first, then those from before the card's
    // creation date are dropped.
    items = installment::dropStatementsBeforeCard(
        calculateCreditStatements(card->balanceMinor, id, info, byTime, year, QDateTime::currentMSecsSinceEpoch()),
        card->createDate);
    co_return items;
}

// The card row: from the card list, else the account itself.
QCoro::Task<std::optional<db::Asset>> cardOf(fw::Ref ref, qint64 id, const std::vector<db::Asset>& cards)
{
    // The list is taken by reference into a coroutine, which is sound because both callers await
    // the result at once and keep the list in their own frame.
    for (const db::Asset& c : cards) {
        if (c.id == id)
            co_return std::optional<db::Asset>(c);
    }
    // Reached when the id is not in the card list; the result may still be empty, so callers have
    // to test it.
    std::optional<db::Asset> account = co_await ref.watch(assetProvider(id));
    co_return account;
}

// Watches the card's raw rows and not assetFlowRecordsProvider, which fails on the first
// unreadable record; the mapping happens inside creditCardListSummaryOf, where that failure is
// turned into a fallback.
QCoro::Task<CreditCardListSummary> computeSummary(fw::Ref ref, qint64 id)
{
    const std::vector<db::Asset> cards = co_await ref.watch(allCreditCardsProvider);
    const std::optional<db::Asset> card = co_await cardOf(ref, id, cards);
    CreditCardListSummary summary;
    if (!card)
        co_return summary;
    const ledger::RateTable rates = co_await ref.watch(rateTableProvider);
    const AccountRecordRows rows = co_await ref.watch(creditCardRecordsProvider(id));
    summary = creditCardListSummaryOf(cards, *card, *rows, rates, QDateTime::currentDateTime());
    co_return summary;
}

QCoro::Task<installment::SharedLimitResult> computeSharedLimit(fw::Ref ref, qint64 id)
{
    const std::vector<db::Asset> cards = co_await ref.watch(allCreditCardsProvider);
    const std::optional<db::Asset> card = co_await cardOf(ref, id, cards);
    const ledger::RateTable rates = co_await ref.watch(rateTableProvider);
    installment::SharedLimitResult result;
    if (!card)
        co_return result;
    // Takes in the whole card list, this card included when it is listed. The card is also passed
    // separately below, so one found only through the fallback lookup still gets a result.
    std::vector<installment::SharedGroupCard> group;
    for (const db::Asset& c : cards)
        group.push_back(sharedGroupCardOf(creditCardAccountOf(c), true));
    result = installment::calculateSharedLimit(group, QDateTime::currentMSecsSinceEpoch(), rates,
                                               sharedGroupCardOf(creditCardAccountOf(*card), true));
    co_return result;
}

QCoro::Task<std::optional<installment::CreditPendingBannerInfo>> computeBanner(fw::Ref ref, qint64 id)
{
    // The banner is picked from the finished statements, so it reads no records itself and fails
    // whenever they fail.
    const std::vector<installment::CreditStatementItem> statements = co_await ref.watch(creditStatementsProvider(id));
    const int year = co_await ref.watch(creditSelectedYearProvider);
    std::optional<installment::CreditPendingBannerInfo> banner =
        findPendingRepaymentBanner(year, statements, QDateTime::currentMSecsSinceEpoch());
    co_return banner;
}

} // namespace

// Objects at namespace scope in one file are initialised from top to bottom, so the two query
// providers must stay above the live providers that take them as arguments. The coroutines may
// name providers defined further down, since they run later.
const fw::Provider<std::shared_ptr<AssetFlowQueries>> assetFlowQueriesProvider =
    fw::overDatabase<AssetFlowQueries>(QStringLiteral("assetFlowQueries"));
const fw::Provider<std::shared_ptr<CreditQueries>> creditQueriesProvider =
    fw::overDatabase<CreditQueries>(QStringLiteral("creditQueries"));
const fw::Provider<std::vector<db::RecordCategory>> crossBookCategoriesProvider =
    fw::liveProvider(QStringLiteral("crossBookCategories"), assetFlowQueriesProvider,
                     &AssetFlowQueries::watchAllCategories, fw::ProviderLifetime::kept);
const fw::StreamFamily<qint64, AccountRecordRows> assetRecordsProvider = fw::liveFamily<AccountRecordRows>(
    QStringLiteral("assetRecords"), assetFlowQueriesProvider, &AssetFlowQueries::watchAssetRecords);
const fw::FutureFamily<qint64, AccountFlowRecords> assetFlowRecordsProvider{
    QStringLiteral("assetFlowRecords"), &computeFlowRecords, fw::ProviderLifetime::autoDispose};
const fw::FutureFamily<qint64, AccountMonthGroups> assetMonthGroupsProvider{
    QStringLiteral("assetMonthGroups"), &computeMonthGroups, fw::ProviderLifetime::autoDispose};
const fw::FutureFamily<qint64, ReconciliationBalances> reconciliationBalancesProvider{
    QStringLiteral("reconciliationBalances"), &computeBalances, fw::ProviderLifetime::autoDispose};
const fw::FutureFamily<qint64, std::vector<FundMonthlyStatementItem>> fundMonthlyStatementsProvider{
    QStringLiteral("fundMonthlyStatements"), &computeFundStatements, fw::ProviderLifetime::autoDispose};
// Receives the function and not its result, so the year is the one current when the provider
// starts, not when the program loads.
const fw::Provider<int> fundSelectedYearProvider =
    fw::lazyStateProvider<int>(QStringLiteral("fundSelectedYear"), &todaysYear);
const fw::Provider<int> creditSelectedYearProvider =
    fw::lazyStateProvider<int>(QStringLiteral("creditSelectedYear"), &todaysYear);
const fw::Provider<std::vector<db::Asset>> allCreditCardsProvider =
    fw::liveProvider(QStringLiteral("allCreditCards"), creditQueriesProvider, &CreditQueries::watchCreditCards,
                     fw::ProviderLifetime::kept);
// Feeds the list summary, while the card's statements read the account's own record list.
const fw::StreamFamily<qint64, AccountRecordRows> creditCardRecordsProvider = fw::liveFamily<AccountRecordRows>(
    QStringLiteral("creditCardRecords"), creditQueriesProvider, &CreditQueries::watchCardRecords);
const fw::FutureFamily<qint64, std::vector<installment::CreditStatementItem>> creditStatementsProvider{
    QStringLiteral("creditStatements"), &computeCreditStatements, fw::ProviderLifetime::autoDispose};
const fw::FutureFamily<qint64, CreditCardListSummary> creditCardListSummaryProvider{
    QStringLiteral("creditCardListSummary"), &computeSummary, fw::ProviderLifetime::autoDispose};
const fw::FutureFamily<qint64, installment::SharedLimitResult> creditSharedLimitProvider{
    QStringLiteral("creditSharedLimit"), &computeSharedLimit, fw::ProviderLifetime::autoDispose};
const fw::FutureFamily<qint64, std::optional<installment::CreditPendingBannerInfo>> creditPendingBannerProvider{
    QStringLiteral("creditPendingBanner"), &computeBanner, fw::ProviderLifetime::autoDispose};

bool isDefaultEntryAccount(const db::Asset& account, const std::optional<entry::DiyToolbarConfig>& config)
{
    // The test of config stands before both uses of it, so missing preferences give false without
    // a dereference.
    return account.status == ledger::kAccountActive && account.type != ledger::kLoanAccountType && config
        && config->autoSelectDefaultAccount() && config->defaultAccountId() == account.id;
}

void StatementYears::setFundYear(fw::ProviderContainer& c, int year) { c.setState(fundSelectedYearProvider, year); }

// Moves the statements and the pending banner together, as both watch this year.
void StatementYears::setCreditYear(fw::ProviderContainer& c, int year) { c.setState(creditSelectedYearProvider, year); }

int StatementYears::reset(fw::ProviderContainer& c)
{
    // Read once for both holders, so they cannot end up in different years if the call runs across
    // New Year.
    const int year = todaysYear();
    // A holder without a value counts as different and is written. With 2024 as today's year, a
    // holder at 2023 is set and one already at 2024 is left alone, which spares its dependents a
    // needless write.
    const auto differs = [&](const fw::Provider<int>& p) {
        const fw::ProviderSnapshot s = c.snapshot(p, false);
        return !s.hasValue || s.value.toInt() != year;
    };
    if (differs(fundSelectedYearProvider))
        c.setState(fundSelectedYearProvider, year);
    if (differs(creditSelectedYearProvider))
        c.setState(creditSelectedYearProvider, year);
    return year;
}

// Where a caller also uses reset, this has to come after it, because reset puts the plain calendar
// year back.
void StatementYears::openCreditOnToday(fw::ProviderContainer& c, const db::Asset& card)
{
    int year = 0;
    try {
        const ledger::CreditInfo info = ledger::CreditInfo::parse(card.creditInfo);
        if (!info.configured())
            return;
        // With a bill day on the 10th, 20 December 2024 lies in the cycle closing on 10 January
        // 2025, so the year is 2025 where reset would give 2024.
        year = installment::creditStatementYearOfToday(info, QDateTime::currentMSecsSinceEpoch());
    } catch (const Failure&) {
        return; // the section reports the unreadable settings itself
    }
    const fw::ProviderSnapshot s = c.snapshot(creditSelectedYearProvider, false);
    if (!s.hasValue || s.value.toInt() != year)
        c.setState(creditSelectedYearProvider, year);
}

CreditCardAccount creditCardAccountOf(const db::Asset& asset)
{
    CreditCardAccount c;
    c.id = asset.id;
    c.balanceMinor = asset.balanceMinor;
    // For a credit account the initial-money column serves as the credit limit.
    c.limitMinor = asset.initMoneyMinor;
    c.status = asset.status;
    c.currency = asset.currency;
    // Both info columns go over unparsed, so this conversion does not fail on damaged content;
    // that shows only where they are parsed.
    c.creditInfo = asset.creditInfo;
    c.extraInfo = asset.extraInfo;
    return c;
}

CreditCardListSummary creditCardListSummaryOf(const std::vector<db::Asset>& cards, const db::Asset& card,
                                              const std::vector<db::LedgerRecord>& records,
                                              const ledger::RateTable& rates, const QDateTime& now)
{
    std::vector<CreditCardAccount> accounts;
    accounts.reserve(cards.size());
    for (const db::Asset& c : cards)
        accounts.push_back(creditCardAccountOf(c));
    const CreditCardAccount self = creditCardAccountOf(card);
    std::vector<ledger::LedgerEntry> entries;
    // Only the mapping is guarded, so a Failure thrown while the summary is built still reaches
    // the caller. The mapping is all or nothing: one bad record among 200 sends the card to the
    // fallback, not to a summary of the other 199.
    try {
        entries = entriesOf(records);
    } catch (const Failure&) {
        // One unreadable record must not take the whole list down; the
        // card's statements still report it in its detail.
        return fallbackCreditCardListSummary(accounts, self, rates, now);
    }
    return buildCreditCardListSummary(accounts, self, entries, rates, now);
}

void resetChoicesAfterReplace(fw::ProviderContainer& c) { StatementYears::reset(c); }

// Leaves the selected years alone, which resetChoicesAfterReplace handles. The flow records are
// not named because they watch assetRecordsProvider, and the month groups and running balances
// follow from them.
void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, assetRecordsProvider, crossBookCategoriesProvider, creditCardRecordsProvider,
                            allCreditCardsProvider, creditStatementsProvider, creditCardListSummaryProvider,
                            creditSharedLimitProvider, creditPendingBannerProvider, fundMonthlyStatementsProvider);
}

} // namespace zm::account
