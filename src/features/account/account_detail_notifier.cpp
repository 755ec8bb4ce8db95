/*
 * Composes what one account's detail screen shows and runs the account's actions. Switching the
 * account changes the followed providers; inputsChanged then refreshes the error, the account, the
 * records and the label context, and rebuild turns them into header, banner and section,
 * signalling only the groups whose value differs. Building a section also updates the fold state
 * and the set of open months, which toggleCard later starts from. The actions are coroutines that
 * work on a copy of the account taken at their start and report through signals. Amounts pass the
 * account's mask on their way into the display texts, so a new figure needs the same treatment.
 */
#include "features/account/account_detail_notifier.h"

#include "core/failure.h"
#include "data/debt/debt_service.h"
#include "data/ledger/ledger_service.h"
#include "domain/account/account_adjustment.h"
#include "domain/stats/category_stats.h"
#include "features/debt/debt_public.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QUrlQuery>

#include <algorithm>

namespace zm::account {

namespace {

const QString kAdjustOfCard = QStringLiteral("填当前实际欠款（溢存款填负数）；会生成一条“余额变更”记录");
const QString kAdjustOfAccount = QStringLiteral("会生成一条“余额变更”记录");

// Formats without any mask. Use it where the mask was already checked or where the result still
// goes through ui::amountText; for everything else there is maskedMinor.
QString plain(const BigInt& minor) { return ui::formatMinor(minor); }
QString maskedMinor(const BigInt& minor, bool hide) { return ui::amountText(minor, hide); }

QString monthDay(const QDate& d) { return ui::two(d.month()) + QLatin1Char('-') + ui::two(d.day()); }

// " · 还款 05-18" or " · 还款 05-18~05-20"; empty without a due date.
QString dueSegment(const installment::CreditStatementPeriod& p)
{
    if (!p.hasDueDate)
        return QString();
    QString text = QStringLiteral(" · 还款 ") + monthDay(p.dueDate);
    // An end equal to the first due day, or no end at all, gives the single-day form: 05-18 with
    // end 05-18 reads "05-18", with end 05-20 "05-18~05-20".
    if (p.dueEndDate && *p.dueEndDate != p.dueDate)
        text += QLatin1Char('~') + monthDay(*p.dueEndDate);
    return text;
}

AccountFact fact(const QString& text, bool error = false)
{
    AccountFact out;
    out.text = text;
    out.error = error;
    return out;
}

// The tone is a plain word such as "positive", "muted" or "error"; an empty tone or note means
// there is none.
AccountMetric metric(const QString& label, const QString& value, bool emphasized, const QString& tone = {},
                     const QString& note = {})
{
    AccountMetric out;
    out.label = label;
    out.value = value;
    out.emphasized = emphasized;
    out.tone = tone;
    out.note = note;
    return out;
}

} // namespace

// Builds the address of a new record with the card on the receiving side. "from" is left out when
// the card names no repayment account, and both amounts are left out when amountMinor is 0 or
// below, which is how a masked or unreadable amount ends up as an empty field instead of a zero.
QString accountRepayRoute(qint64 cardId, std::optional<qint64> repayAssetId, const BigInt& amountMinor)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("type"), QStringLiteral("2"));
    q.addQueryItem(QStringLiteral("to"), QString::number(cardId));
    if (repayAssetId)
        q.addQueryItem(QStringLiteral("from"), QString::number(*repayAssetId));
    if (amountMinor > 0) {
        // Both sides of the transfer get the same figure; no rate is applied here.
        q.addQueryItem(QStringLiteral("amount"), plain(amountMinor));
        q.addQueryItem(QStringLiteral("toAmount"), plain(amountMinor));
    }
    q.addQueryItem(QStringLiteral("remark"), QStringLiteral("信用账户还款"));
    // The remark is Chinese text, so the query is fully percent-encoded before it is joined to the
    // path.
    return QStringLiteral("/record/new?") + q.toString(QUrl::FullyEncoded);
}

// Drops the folds when the account or the year differs from the last call and otherwise leaves
// them alone, so a rebuild caused by new data does not undo what the user opened. The section
// builders call it before they ask for the default expansion, because that reads `touched`.
void StatementFoldState::sync(qint64 accountId, int year)
{
    if (syncedAccount == accountId && syncedYear == year)
        return;
    syncedAccount = accountId;
    syncedYear = year;
    showAll = false;
    touched = false;
    expanded.clear();
}

// Starts from the months that are open on screen, not from `expanded`, which knows nothing of a
// default expansion. With month 5 open by default, a tap on 3 gives {5, 3} and a tap on 5 gives an
// empty set. From then on `touched` makes the default functions return this set as it is, even
// when empty.
void StatementFoldState::toggle(int month, const QSet<int>& effective)
{
    expanded = effective;
    if (expanded.contains(month))
        expanded.remove(month);
    else
        expanded.insert(month);
    touched = true;
}

// Picks the open months in this order: the user's own set, nothing for a year other than today's,
// the current month if it has records, the first listed month that has records, and last the
// current month. With today in May, no records in May and 3 in April, April opens if it comes
// first in the list among the months with records.
QSet<int> defaultFundExpansion(const StatementFoldState& state, int year,
                               const std::vector<FundMonthlyStatementItem>& statements, const QDateTime& now)
{
    if (state.touched)
        return state.expanded;
    const QDate today = now.date();
    if (year != today.year())
        return {};
    for (const auto& s : statements) {
        if (s.period.month == today.month() && s.recordCount > 0)
            return {today.month()};
    }
    for (const auto& s : statements) {
        if (s.recordCount > 0)
            return {s.period.month};
    }
    return {today.month()};
}

// The same idea for billing cycles. `statements` holds all cycles of the year and tells whether
// the current one is empty; `visible` holds the ones left after filtering, so a replacement is
// looked for there and is a card the user can see.
QSet<int> defaultCreditExpansion(const StatementFoldState& state, const ledger::CreditInfo& info, int year,
                                 const std::vector<installment::CreditStatementItem>& statements,
                                 const std::vector<installment::CreditStatementItem>& visible, qint64 nowMs)
{
    if (state.touched)
        return state.expanded;
    if (year != QDateTime::fromMSecsSinceEpoch(nowMs).date().year())
        return {};
    // The cycle that holds today may carry another year than the calendar does, for instance near
    // the turn of the year. The comparison with `year` below catches that, since its month number
    // would otherwise point at a wrong card of this year.
    const installment::CreditStatementPeriod current = installment::currentCreditPeriodForToday(info, nowMs);
    const auto hasBills = [](const installment::CreditStatementItem& s) {
        return s.billCount > 0 || s.statementAmount > 0;
    };
    if (current.year == year) {
        const auto it = std::find_if(statements.begin(), statements.end(),
                                     [&](const auto& s) { return s.period.month == current.month; });
        // The current cycle opens when it has bills or any non-zero amount, and also when it is
        // absent from the list, as then there is nothing to judge it by.
        if (it == statements.end() || it->billCount > 0 || it->statementAmount != 0)
            return {current.month};
        // The current cycle is known to be empty: take the first earlier one with bills, in the
        // order of the visible list. With month 5 current and empty, month 4 empty and month 3
        // billed, month 3 opens; without such a month it stays at 5.
        for (const auto& s : visible) {
            if (s.period.month < current.month && hasBills(s))
                return {s.period.month};
        }
        return {current.month};
    }
    // Reached only when today's cycle belongs to another year, so no month can be preferred and
    // the list order decides.
    for (const auto& s : visible) {
        if (hasBills(s))
            return {s.period.month};
    }
    // No visible cycle has bills. Fall back to the first visible one, then to the first of the
    // year, and to nothing only when the year has no cycles.
    if (!visible.empty())
        return {visible.front().period.month};
    if (!statements.empty())
        return {statements.front().period.month};
    return {};
}

// One write changes a dozen followed values in one turn of the event loop
// (the account, its records, every value derived from them): the state is
// built once after them, not once per value.
AccountDetailNotifier::AccountDetailNotifier(QObject* parent) : fw::ScreenViewModel(parent) { coalesceInputChanges(); }

// The action bodies capture `this` and touch members after their awaits, so the action must learn
// that its owner is going while the members still exist.
AccountDetailNotifier::~AccountDetailNotifier() { m_action.ownerGone(); }

// Moves the screen to another account. The old providers are unfollowed while m_accountId still
// holds the old id, and the per-account state is cleared before the new providers are read.
void AccountDetailNotifier::setAccountId(int id)
{
    if (m_accountId == id)
        return;
    unfollowAccount(m_accountId);
    m_accountId = id;
    m_reconciliationMode = false;
    m_fold = StatementFoldState();
    // inputsChanged keeps the last account and records while their providers have no value.
    // Without clearing them here, the previous account's data would stand under the new id until
    // the new data has loaded.
    m_account.reset();
    m_records = {};
    m_loading = true;
    if (container()) {
        StatementYears::reset(*container());
        followInputs();
        inputsChanged();
        emit accountSwitched();
    }
    emit accountIdChanged();
    // Without a container this is the only rebuild of the switch, and it empties the groups of the
    // previous account.
    rebuild();
}

// Must name every provider that followInputs follows by account id. One that is left out would
// keep the old account's changes coming in after a switch.
void AccountDetailNotifier::unfollowAccount(qint64 id)
{
    inputs().unfollow(assetProvider(id));
    inputs().unfollow(assetFlowRecordsProvider(id));
    inputs().unfollow(reconciliationBalancesProvider(id));
    inputs().unfollow(assetMonthGroupsProvider(id));
    inputs().unfollow(fundMonthlyStatementsProvider(id));
    inputs().unfollow(creditStatementsProvider(id));
    inputs().unfollow(creditSharedLimitProvider(id));
    inputs().unfollow(creditPendingBannerProvider(id));
}

void AccountDetailNotifier::followInputs()
{
    if (container())
        StatementYears::reset(*container());
    // Asks the next inputsChanged that knows the account to choose the starting year of a card. It
    // cannot be done here, because the billing data comes with the account row.
    m_creditYearPending = true;
    const qint64 id = m_accountId;
    inputs().follow(assetProvider(id));
    inputs().follow(assetFlowRecordsProvider(id));
    // The running balances (a map over every record) only while the
    // reconciliation switch is on.
    if (m_reconciliationMode)
        inputs().follow(reconciliationBalancesProvider(id));
    inputs().follow(assetMonthGroupsProvider(id));
    inputs().follow(fundMonthlyStatementsProvider(id));
    inputs().follow(creditStatementsProvider(id));
    inputs().follow(creditSharedLimitProvider(id));
    inputs().follow(creditPendingBannerProvider(id));
    // From here on the values do not depend on the account id, so unfollowAccount leaves them
    // followed.
    inputs().follow(fundSelectedYearProvider);
    inputs().follow(creditSelectedYearProvider);
    inputs().follow(assetsProvider);
    inputs().follow(crossBookCategoriesProvider);
    inputs().follow(rateTableProvider);
    inputs().follow(diyToolbarConfigProvider);
}

// Takes the followed values over into members and then rebuilds. The order matters: the card's
// year is set before the section is built for that year, and the label context before the record
// rows that read it.
void AccountDetailNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    const fw::ProviderSnapshot account = c ? c->snapshot(assetProvider(m_accountId), false) : fw::ProviderSnapshot();
    // Only the account or the database fail the whole screen; a failing
    // section reports in place.
    m_error = account.errorMessage;
    if (m_error.isEmpty() && c)
        m_error = c->snapshot(databaseProvider, false).errorMessage;
    // Loading means neither a value nor an error. A provider that reloads but still has its old
    // value does not bring the loading state back.
    m_loading = !account.hasValue && m_error.isEmpty();
    // A loaded provider can hold no row, and m_account becomes empty then. That differs from a
    // provider without a value, where the account known so far stays.
    if (account.hasValue)
        m_account = inputs().valueOf(assetProvider(m_accountId)).value_or(std::nullopt);
    // A card opens on the cycle that holds today, once its row is known.
    if (m_creditYearPending && m_account && c) {
        // Cleared before the year is set, because the year is itself a followed input, and cleared
        // for other account types too. So the year is chosen once per followInputs and a year the
        // user picks later is not overwritten.
        m_creditYearPending = false;
        if (m_account->type == ledger::kCreditAccountType)
            StatementYears::openCreditOnToday(*c, *m_account);
    }
    // The records stay as they were while the flow provider has no value, so count and rows do not
    // drop to nothing in between.
    if (auto flow = inputs().valueOf(assetFlowRecordsProvider(m_accountId)))
        m_records = *flow;
    m_recordCount = int(m_records.size());
    buildLabelContext();
    rebuild();
}

// Rebuilds from scratch what recordRow needs: the metas and accounts for the title and subtitle,
// and the map by id for the avatar's name, icon and colour. A list that has not loaded counts as
// empty.
void AccountDetailNotifier::buildLabelContext()
{
    m_categoryMetas.clear();
    m_categories.clear();
    for (const db::RecordCategory& cat :
         inputs().valueOf(crossBookCategoriesProvider).value_or(std::vector<db::RecordCategory>())) {
        m_categoryMetas.push_back(stats::categoryMetaOf(cat));
        m_categories.insert(cat.id, cat);
    }
    m_labelAccounts.clear();
    for (const db::Asset& a : inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>()))
        m_labelAccounts.push_back(ledger::labelAccountOf(a));
}

// Empty until the account is known. Every type other than credit and loan counts as a fund
// account, so a new type would get the fund layout without further changes.
QString AccountDetailNotifier::kind() const
{
    if (!m_account)
        return QString();
    if (m_account->type == ledger::kCreditAccountType)
        return QStringLiteral("credit");
    if (m_account->type == ledger::kLoanAccountType)
        return QStringLiteral("loan");
    return QStringLiteral("fund");
}

// Either the amount mask names the account or its status is hidden; one of them is enough. A mask
// that has not loaded counts as the default one.
bool AccountDetailNotifier::masked() const
{
    if (!m_account)
        return false;
    return inputs().amountMask().value_or(AmountMask()).hides(m_account->id)
        || m_account->status == ledger::kAccountHidden;
}

// The limit needs a wider mask than the balance: cards of one pool share the remaining limit, so a
// visible card would give away the figure of a masked one. Example: card A is visible and card B
// of the same pool is masked; once the propagation puts A into the set, A keeps its balance
// visible but not its limit. Needs m_account to be set.
bool AccountDetailNotifier::limitMasked() const
{
    if (masked())
        return true;
    const ledger::CreditInfo info = safeCreditInfo(m_account->creditInfo);
    const auto shared = inputs().valueOf(creditSharedLimitProvider(m_accountId));
    // Until the shared-limit provider has a value, the card's own data tells whether it belongs to
    // a pool.
    const bool isShared = shared ? shared->isShared : info.sharedLimitAssetId().has_value();
    if (!isShared)
        return false;
    const auto accounts = inputs().valueOf(assetsProvider);
    if (!accounts)
        return true; // still loading: the pool's masks are not known yet
    std::vector<OverviewAccount> overview;
    for (const db::Asset& a : *accounts)
        overview.push_back(overviewAccountOf(a));
    const AmountMask mask = inputs().amountMask().value_or(AmountMask());
    return propagateSharedCreditPoolMaskedAssetIds(overview, mask.hiddenAccountIds).contains(m_account->id);
}

QString AccountDetailNotifier::collapsedPill() const
{
    if (!m_account)
        return QString();
    const bool credit = m_account->type == ledger::kCreditAccountType;
    if (masked())
        return credit ? ui::maskedText() : QStringLiteral("余额 ") + ui::maskedText();
    return credit ? creditBalanceLabel(m_account->balanceMinor)
                  : QStringLiteral("余额 ") + plain(m_account->balanceMinor);
}

// Cards and other accounts keep separate years. The account type decides, not the layout, so a
// card without a billing day that is shown by calendar month still uses the credit year. While the
// account is unknown the fund year is returned.
int AccountDetailNotifier::selectedYear() const
{
    const bool credit = m_account && m_account->type == ledger::kCreditAccountType;
    return inputs()
        .valueOf(credit ? creditSelectedYearProvider : fundSelectedYearProvider)
        .value_or(QDate::currentDate().year());
}

// Has to write to the same provider that selectedYear reads. Nothing is rebuilt here: the years
// are followed inputs, and the change comes back through them.
void AccountDetailNotifier::setSelectedYear(int year)
{
    if (!container() || year == selectedYear())
        return;
    if (m_account && m_account->type == ledger::kCreditAccountType)
        StatementYears::setCreditYear(*container(), year);
    else
        StatementYears::setFundYear(*container(), year);
}

// Turning it on follows the balances and rebuilds at once. Until they have loaded, recordRow finds
// no entry for a record and leaves its balance text empty.
void AccountDetailNotifier::setReconciliationMode(bool on)
{
    if (m_reconciliationMode == on)
        return;
    m_reconciliationMode = on;
    if (on && container())
        inputs().follow(reconciliationBalancesProvider(m_accountId));
    rebuild();
}

// The status is a single value, so each of the two pairs looks only at its own state. A hidden
// account is offered "unhide" and "settle", and settling it replaces the hidden status. Loan
// accounts have no balance adjustment.
QList<AccountMenuEntry> AccountDetailNotifier::menuEntries() const
{
    QList<AccountMenuEntry> out;
    if (!m_account)
        return out;
    const auto add = [&](const char* action, const char* label) {
        AccountMenuEntry entry;
        entry.action = QString::fromUtf8(action);
        entry.label = QString::fromUtf8(label);
        out << entry;
    };
    add("trend", "资产趋势");
    add("edit", "编辑账户");
    add("customizeIcon", "更换图标");
    if (m_account->type != ledger::kLoanAccountType)
        add("adjust", "调整余额");
    if (m_account->status == ledger::kAccountHidden)
        add("unhide", "取消隐藏");
    else
        add("hide", "隐藏账户");
    if (m_account->status == ledger::kAccountSettled)
        add("unsettle", "恢复为正常");
    else
        add("settle", "标记为已结清");
    add("delete", "删除账户");
    return out;
}

// Gathers what accountChanged stands for, so that one comparison in rebuild decides about the
// signal. A value that is read on accountChanged but not put in here would change without notice.
// controls() does the same for controlsChanged.
AccountDetailNotifier::Shown AccountDetailNotifier::shown() const
{
    Shown out;
    out.loading = loading();
    out.missing = missing();
    out.error = error();
    out.kind = kind();
    out.title = title();
    out.pill = collapsedPill();
    out.menu = menuEntries();
    return out;
}

AccountDetailNotifier::Controls AccountDetailNotifier::controls() const
{
    Controls out;
    out.recordCount = m_recordCount;
    out.year = selectedYear();
    out.reconciliation = m_reconciliationMode;
    return out;
}

// Rebuilds every group and emits the signal of each group that changed.
void AccountDetailNotifier::rebuild()
{
    // These stay at their defaults when there is no account, which is what clears the screen after
    // a switch or when the row disappears.
    AccountDetailHeader header;
    AccountPendingBanner banner;
    AccountDetailSection section;
    if (m_account) {
        header = buildHeader();
        if (m_account->type == ledger::kCreditAccountType) {
            section = buildCreditSection();
            banner = buildBanner();
        } else if (m_account->type == ledger::kLoanAccountType) {
            section = buildLoanSection();
        } else {
            section = buildFundSection(selectedYear(), false);
        }
    }
    // Each group is stored before its signal goes out, so a handler that reads it back gets the
    // new value.
    if (Shown now = shown(); now != m_shown) {
        m_shown = std::move(now);
        emit accountChanged();
    }
    if (Controls now = controls(); now != m_controls) {
        m_controls = now;
        emit controlsChanged();
    }
    if (header != m_header) {
        m_header = std::move(header);
        emit headerChanged();
    }
    if (banner != m_banner) {
        m_banner = std::move(banner);
        emit bannerChanged();
    }
    // The check for an empty list is for the first build: a default section equals the stored
    // default one, yet the list still needs its "top" row. accountSectionEntriesOf returns at
    // least that row, so later only a real difference counts.
    if (section != m_section || m_entries.count() == 0) {
        m_entries.setRows(accountSectionEntriesOf(section), &accountSectionEntryKey);
        if (section != m_section) {
            m_section = std::move(section);
            emit sectionChanged();
        }
    }
}

// Flattens the section into list rows: one "top", then for each card its head and, if it is open,
// its records and an "end". Two fund cards, the first open with 3 records, give 1 + 1 + 3 + 1 + 1
// = 7 rows. Cards of kind "flow" do not use the open flag and list their records regardless.
QList<AccountSectionEntry> accountSectionEntriesOf(const AccountDetailSection& section)
{
    QList<AccountSectionEntry> out;
    out.append(AccountSectionEntry{QStringLiteral("top"), section.kind, {}, {}});
    for (const AccountStatementCard& card : section.cards) {
        out.append(AccountSectionEntry{QStringLiteral("card"), section.kind, card, {}});
        if (section.kind != QLatin1String("flow") && !card.open)
            continue;
        // The rows below the head name their card only.
        AccountStatementCard of;
        // With only these three fields set, a new sum or chip changes the head row while the
        // record rows compare equal and can stay untouched.
        of.key = card.key;
        of.year = card.year;
        of.month = card.month;
        for (const AccountRecordRow& record : card.records)
            out.append(AccountSectionEntry{QStringLiteral("record"), section.kind, of, record});
        out.append(AccountSectionEntry{QStringLiteral("end"), section.kind, of, {}});
    }
    return out;
}

// Identifies a row by its place and not by its content, so a row whose amount changes keeps its
// key. Flow cards are told apart by their own key because they carry no year and month. An open
// May 2024 card with record r1 gives "record", "2024-5" and "r1", joined by a separator that keeps
// the parts from running together.
QString accountSectionEntryKey(const AccountSectionEntry& entry)
{
    const QString card = entry.cardKind == QLatin1String("flow")
        ? entry.card.key
        : QStringLiteral("%1-%2").arg(entry.card.year).arg(entry.card.month);
    return entry.part + QLatin1Char('\x01') + card + QLatin1Char('\x01') + entry.record.id;
}

AccountPendingBanner AccountDetailNotifier::buildBanner() const
{
    AccountPendingBanner out;
    const auto banner = inputs().valueOf(creditPendingBannerProvider(m_accountId));
    // No value yet and a value that says nothing is pending both leave the banner hidden.
    if (!banner || !*banner)
        return out;
    const installment::CreditPendingBannerInfo& b = **banner;
    const bool hide = masked();
    out.shown = true;
    out.text = QStringLiteral("第 %1 期账单待还 ").arg(b.period.month) + maskedMinor(b.remaining, hide);
    out.overdue = b.overdue;
    out.overdueText = b.overdue ? QStringLiteral("已逾期 %1 天").arg(b.overdueDays) : QString();
    // The amount in minor units as text, meant for repayRoute. When masked it is "0", so the
    // repayment form opens without an amount and does not reveal the hidden one.
    out.repayAmount = hide ? QStringLiteral("0") : QString::fromStdString(b.remaining.str());
    return out;
}

// Needs m_account; rebuild calls it only when there is one.
AccountDetailHeader AccountDetailNotifier::buildHeader() const
{
    const db::Asset& a = *m_account;
    const bool hide = masked();
    const QString k = kind();
    AccountDetailHeader h;
    h.valid = true;
    h.kindLabel = k == QLatin1String("credit") ? QStringLiteral("信用账户")
        : k == QLatin1String("loan")           ? QStringLiteral("借贷账户")
                                               : QStringLiteral("资金账户");
    h.currency = a.currency.value_or(QString()).trimmed();
    h.statusText = a.status == ledger::kAccountHidden ? QStringLiteral("已隐藏")
        : a.status == ledger::kAccountSettled         ? QStringLiteral("已结清")
                                                      : QString();
    // The flag reads the other way round for loans: 0 is the counted case there, while other
    // accounts are counted at 1. So the "not counted" mark appears on a loan with 1 and on a fund
    // account with 0.
    const bool counted = k == QLatin1String("loan") ? a.isEffectiveAsset == 0 : a.isEffectiveAsset == 1;
    h.notCounted = !counted;
    h.isDefault = isDefaultEntryAccount(a, inputs().valueOf(diyToolbarConfigProvider));
    h.icon = a.icon;
    h.color = a.color.value_or(QString());
    h.type = int(a.type);
    h.subType = int(a.subType);
    h.masked = hide;
    QList<AccountFact>& facts = h.facts;
    const QDateTime now = QDateTime::currentDateTime();
    if (k == QLatin1String("credit")) {
        const ledger::CreditInfo info = safeCreditInfo(a.creditInfo);
        const ledger::AssetExtra extra = safeAssetExtra(a.extraInfo);
        const qint64 nowMs = now.toMSecsSinceEpoch();
        const bool temp = extra.activeTempAmount(nowMs) > 0;
        // The interest-free days are worked out only for a card with its billing data set; 0 days
        // leave the text empty.
        const int freeDays = info.configured() ? installment::calculateInterestFreeDays(info, nowMs) : 0;
        h.interestFree = freeDays > 0 ? QStringLiteral("今日享 %1 天免息期").arg(freeDays) : QString();
        installment::SharedLimitResult limit;
        if (auto shared = inputs().valueOf(creditSharedLimitProvider(m_accountId))) {
            limit = *shared;
        } else {
            // Stands in until the shared-limit provider has a value and knows this card only. The
            // balance is negative for debt, so it is added: limit 10000 plus active temporary 2000
            // with a display balance of -3000 gives 12000 in total and 9000 available.
            limit.limit = a.initMoneyMinor + extra.activeTempAmount(nowMs);
            limit.available =
                limit.limit + installment::calculateCardDisplayBalance(a.balanceMinor, info.installments());
            limit.isShared = info.sharedLimitAssetId().has_value();
        }
        const bool lm = limitMasked();
        // A positive balance on a card is money overpaid. A masked card is labelled as debt
        // whatever its sign, so the label does not tell which it is. The value is shown without a
        // sign because the label already carries it.
        h.leftLabel = !hide && a.balanceMinor > 0 ? QStringLiteral("当前溢存款") : QStringLiteral("当前欠款");
        // Boost's abs may return an expression object and not a number, hence the explicit BigInt.
        h.leftValue = ui::amountText(BigInt(boost::multiprecision::abs(a.balanceMinor)), hide);
        h.rightLabel = limit.isShared ? QStringLiteral("共享剩余额度") : QStringLiteral("可用额度");
        h.rightValue = maskedMinor(limit.available, lm);
        facts << fact((temp ? QStringLiteral("总额度(含临额) ") : QStringLiteral("总额度 "))
                      + maskedMinor(limit.limit, lm));
        // A billing day of -1 means that none is set; a single hint then replaces both days.
        facts << fact(info.billDay() == -1 ? QStringLiteral("尚未设置账单日与还款日")
                                           : QStringLiteral("账单日 ") + creditDayLabel(info.billDay())
                              + QStringLiteral(" · 还款日 ") + creditRepaymentSummaryLabel(info));
        const BigInt uncredited = installment::calculateTotalUncreditedInstallments(info.installments());
        if (uncredited > 0)
            facts << fact(QStringLiteral("分期未入账 ") + maskedMinor(uncredited, hide), true);
    } else {
        h.balance = maskedMinor(a.balanceMinor, hide);
        if (k == QLatin1String("fund")) {
            // The flows of the calendar month that holds today. They stay 0 when the account has
            // no group for this month, and the search ends at the first match.
            BigInt in = 0, out = 0;
            for (const auto& g :
                 inputs().valueOf(assetMonthGroupsProvider(m_accountId)).value_or(AccountMonthGroups())) {
                if (g.year == now.date().year() && g.month == now.date().month()) {
                    in = g.inflowMinor;
                    out = g.outflowMinor;
                    break;
                }
            }
            // The sign is put in front here, also before a masked amount.
            h.inflow = QStringLiteral("+") + maskedMinor(in, hide);
            h.outflow = QStringLiteral("-") + maskedMinor(out, hide);
        }
        // Only for an account in a currency other than the anchor. When masked, the line appears
        // whether or not a rate exists, as no conversion is needed.
        const std::optional<QString> currency = ledger::normalizeCurrency(a.currency);
        if (currency && *currency != ledger::kAnchorCurrency) {
            const ledger::RateTable rates = inputs().valueOf(rateTableProvider).value_or(ledger::RateTable::usable({}));
            // Without a usable rate the amount would read as CNY unconverted:
            // leave the line out instead.
            if (hide)
                facts << fact(QStringLiteral("折合 CNY ") + ui::maskedText());
            else if (rates.hasValidPositiveRate(*currency))
                facts << fact(QStringLiteral("折合 CNY ")
                              + plain(rates.convert(a.balanceMinor, *currency, ledger::kAnchorCurrency)));
        }
        facts << fact(QStringLiteral("累计 %1 笔流水").arg(m_recordCount));
    }
    const QString remark = a.remark.value_or(QString()).trimmed();
    if (!remark.isEmpty())
        facts << fact(remark);
    return h;
}

// Turns one record into its row as seen from this account. On a masked account only balance
// adjustments lose their amount, along with every running balance; ordinary records keep theirs.
// Needs m_account and the label context.
AccountRecordRow AccountDetailNotifier::recordRow(const db::LedgerRecord& r,
                                                  const ReconciliationBalances& balances) const
{
    const db::Asset& a = *m_account;
    const bool hide = masked();
    const ledger::RecordLabel label = ledger::recordLabelOf(r, m_categoryMetas, m_labelAccounts, a.id);
    const bool adjustment = r.type == ledger::recordTypeCode(ledger::RecordType::balanceAdjustment);
    const QString amount = ui::amountText(label.amountText, hide && adjustment);
    QString balance;
    // A record without an entry in the map gets no balance text. This also covers balances that
    // are still loading, which arrive here as an empty map.
    if (m_reconciliationMode && balances.contains(r.recordId)) {
        const BigInt b = balances.value(r.recordId);
        if (a.type == ledger::kCreditAccountType)
            balance = ui::amountText(creditBalanceLabel(b), hide);
        else if (a.type == ledger::kLoanAccountType)
            balance = QStringLiteral("剩余本金：") + maskedMinor(b, hide);
        else
            balance = QStringLiteral("余额：") + maskedMinor(b, hide);
    }
    // The avatar: the category's name (under its parent's), icon and colour,
    // the parent's colour where the category has none.
    QString category;
    QString color;
    QString icon;
    QString parentIcon;
    // constEnd stands for "no category", both for a record without one and for an id that is not
    // in the map, so a single check below covers the two.
    const auto cat =
        r.recordCatId != ledger::kNoCategory ? m_categories.constFind(r.recordCatId) : m_categories.constEnd();
    if (cat != m_categories.constEnd()) {
        const auto parent = cat->parentCatId != ledger::kNoCategory ? m_categories.constFind(cat->parentCatId)
                                                                    : m_categories.constEnd();
        const bool hasParent = parent != m_categories.constEnd();
        // Only the direct parent is named: 午餐 under 餐饮 gives "餐饮 · 午餐".
        category = hasParent ? parent->name + QStringLiteral(" · ") + cat->name : cat->name;
        icon = cat->icon;
        color = cat->colorFill.value_or(QString()).trimmed();
        if (hasParent) {
            parentIcon = parent->icon;
            if (color.isEmpty())
                color = parent->colorFill.value_or(QString()).trimmed();
        }
    }
    const ledger::RecordType type = ledger::recordTypeOf(r.type);
    // An expense or income below 0 is a refund-like entry.
    const bool negative =
        (type == ledger::RecordType::expense || type == ledger::RecordType::income) && r.moneyMinor < 0;
    QString subtitle = ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(r.recordTime));
    if (!label.subtitle.isEmpty())
        subtitle += QStringLiteral(" · ") + label.subtitle;
    AccountRecordRow out;
    out.id = r.recordId;
    out.type = int(r.type);
    out.title = label.title;
    out.subtitle = subtitle;
    out.subType = int(r.subType);
    out.category = category;
    out.icon = icon;
    out.parentIcon = parentIcon;
    out.negative = negative;
    out.color = color;
    out.amount = amount;
    // Taken from the leading "+" of the finished text. A masked adjustment is never marked
    // positive, so its look does not tell the direction that the mask hides.
    out.positive = !(hide && adjustment) && amount.startsWith(QLatin1Char('+'));
    out.balance = balance;
    return out;
}

// The indices are positions in m_records.rows and must come from the records held now. The order
// of the indices is the order of the rows, and the balances are fetched once for the whole batch.
QList<AccountRecordRow> AccountDetailNotifier::recordRows(const std::vector<qsizetype>& indices) const
{
    QList<AccountRecordRow> rows;
    // Comes before any access because m_records may have been cleared and then has no rows to
    // read.
    if (m_records.size() == 0)
        return rows;
    const ReconciliationBalances balances = m_reconciliationMode
        ? inputs().valueOf(reconciliationBalancesProvider(m_accountId)).value_or(ReconciliationBalances())
        : ReconciliationBalances();
    for (qsizetype i : indices)
        rows << recordRow((*m_records.rows)[size_t(i)], balances);
    return rows;
}

AccountDetailSection AccountDetailNotifier::buildLoanSection() const
{
    AccountDetailSection s;
    s.kind = QStringLiteral("flow");
    const auto snapshot =
        container() ? container()->snapshot(assetFlowRecordsProvider(m_accountId), false) : fw::ProviderSnapshot();
    // Without a value, an error message separates a failure from a load in progress. Once there is
    // a value it is shown, even if a later reload failed.
    if (!snapshot.hasValue) {
        s.loading = snapshot.errorMessage.isEmpty();
        s.error = snapshot.errorMessage;
        return s;
    }
    const bool hide = masked();
    const bool loan = m_account->type == ledger::kLoanAccountType;
    QList<AccountStatementCard>& cards = s.cards;
    for (const auto& g : inputs().valueOf(assetMonthGroupsProvider(m_accountId)).value_or(AccountMonthGroups())) {
        const QString summary = loan ? QStringLiteral("本金增加 %1  本金归还 %2")
                                           .arg(maskedMinor(g.inflowMinor, hide), maskedMinor(g.outflowMinor, hide))
                                     : QStringLiteral("流入 %1  流出 %2")
                                           .arg(maskedMinor(g.inflowMinor, hide), maskedMinor(g.outflowMinor, hide));
        AccountStatementCard card;
        // A flow card sets neither year nor month, so this key is what keeps the rows of different
        // months apart in accountSectionEntryKey.
        card.key = QStringLiteral("flow-month-header-%1-%2").arg(g.year).arg(g.month);
        card.title = QStringLiteral("%1年%2月").arg(g.year).arg(g.month);
        card.summary = summary;
        // The items of a group are positions in the record list, so the groups and m_records have
        // to come from the same state of the flow.
        card.records = recordRows(g.items);
        cards << card;
    }
    s.emptyText = cards.isEmpty() ? QStringLiteral("暂无账单明细") : QString();
    return s;
}

// Builds the cards by calendar month, for fund accounts and, with asCreditFallback, for cards
// without a billing day. It is not const because it updates the fold state and m_effective, which
// the next toggleCard relies on.
AccountDetailSection AccountDetailNotifier::buildFundSection(int year, bool asCreditFallback)
{
    AccountDetailSection s;
    s.kind = QStringLiteral("fund");
    const auto snapshot =
        container() ? container()->snapshot(assetFlowRecordsProvider(m_accountId), false) : fw::ProviderSnapshot();
    if (!snapshot.hasValue) {
        s.loading = snapshot.errorMessage.isEmpty();
        if (!snapshot.errorMessage.isEmpty())
            s.error = QStringLiteral("月度账单加载出错: ") + snapshot.errorMessage;
        return s;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const db::Asset& a = *m_account;
    std::vector<FundMonthlyStatementItem> statements;
    if (asCreditFallback) {
        // The fallback computes the statements here from the loaded records for the year passed
        // in, which for a card is the credit year; the other branch takes them from the provider.
        statements = calculateFundMonthlyStatements(a.currency.value_or(QString()), a.id, a.balanceMinor,
                                                    *m_records.entries, year, now);
    } else {
        statements = inputs().valueOf(fundMonthlyStatementsProvider(m_accountId)).value_or(statements);
    }
    if (statements.empty()) {
        s.emptyText = QStringLiteral("本年度暂无账单数据");
        return s;
    }
    // Must precede the default expansion: a `touched` left over from another account or year would
    // otherwise open that one's months.
    m_fold.sync(a.id, year);
    m_effective = defaultFundExpansion(m_fold, year, statements, now);
    const VisibleFundStatements visible = filterVisibleFundMonthlyStatements(m_fold.showAll, statements, now);
    const bool hide = masked();
    const bool credit = a.type == ledger::kCreditAccountType;
    QList<AccountStatementCard>& cards = s.cards;
    for (const FundMonthlyStatementItem& item : visible.visible) {
        const BigInt net = item.netFlowMinor();
        const bool open = m_effective.contains(item.period.month);
        // The sign is written separately and the amount without it: a net of -500 is formatted as
        // "-" plus the text of 500. The mask covers the finished text, so the sign disappears with
        // the amount.
        const QString chip = ui::amountText(net > 0       ? QStringLiteral("+") + plain(net)
                                                : net < 0 ? QStringLiteral("-") + plain(-net)
                                                          : QStringLiteral("0.00"),
                                            hide);
        // The dash stays when the month has no closing balance, even on a masked account, as there
        // is no figure to hide. The metric is then muted and not emphasized.
        QString closing = QStringLiteral("—");
        if (item.closingBalanceMinor)
            closing = ui::amountText(
                credit ? creditBalanceLabel(*item.closingBalanceMinor) : plain(*item.closingBalanceMinor), hide);
        AccountStatementCard card;
        card.year = item.period.year;
        card.month = item.period.month;
        card.title = QStringLiteral("%1月账单").arg(item.period.month);
        card.current = item.isCurrent;
        card.count = QStringLiteral("%1 笔").arg(item.recordCount);
        card.chip = chip;
        // The masked case is tested first, otherwise the colour would still tell whether the month
        // ended with more or less money.
        card.chipTone = hide ? QStringLiteral("neutral")
            : net > 0        ? QStringLiteral("positive")
            : net < 0        ? QStringLiteral("normal")
                             : QStringLiteral("muted");
        card.open = open;
        // Only open cards get metrics and records. Each open card scans the whole record list, and
        // a closed card's records would not be listed by accountSectionEntriesOf anyway.
        if (open) {
            card.metrics = {
                metric(QStringLiteral("本月流入"), maskedMinor(item.inflowMinor, hide), false,
                       !hide && item.inflowMinor > 0 ? QStringLiteral("positive") : QString()),
                metric(QStringLiteral("本月流出"), maskedMinor(item.outflowMinor, hide), false),
                metric(credit ? QStringLiteral("月末状态") : QStringLiteral("月末余额"), closing,
                       item.closingBalanceMinor.has_value(),
                       item.closingBalanceMinor ? QString() : QStringLiteral("muted")),
            };
            std::vector<qsizetype> indices;
            for (size_t i = 0; i < m_records.size(); ++i) {
                if (item.period.contains((*m_records.rows)[i].recordTime))
                    indices.push_back(qsizetype(i));
            }
            card.records = recordRows(indices);
            card.emptyText = QStringLiteral("暂无账单明细");
        }
        cards << card;
    }
    if (cards.isEmpty())
        s.emptyText = QStringLiteral("本年度暂无流水记录（已收起 %1 个空白月）").arg(visible.hiddenCount);
    // The toggle depends on hiddenCount alone, also while all months are shown. The filter has to
    // keep counting the empty months then, or there would be no way to fold them again.
    if (visible.hiddenCount > 0)
        s.toggleText = m_fold.showAll
            ? QStringLiteral("收起无流水月份")
            : QStringLiteral("展开全年 12 个月（已收起 %1 个空白月）").arg(visible.hiddenCount);
    return s;
}

AccountDetailSection AccountDetailNotifier::buildCreditSection()
{
    const db::Asset& a = *m_account;
    ledger::CreditInfo info;
    // The strict parse is wanted here: unreadable billing data becomes an error inside this
    // section, while the header reads the same data through safeCreditInfo and stays on screen.
    try {
        info = ledger::CreditInfo::parse(a.creditInfo);
    } catch (const Failure& f) {
        AccountDetailSection failed;
        failed.kind = QStringLiteral("credit");
        failed.error = QStringLiteral("账单加载出错: ") + f.message();
        return failed;
    }
    const int year = selectedYear();
    // Without a billing day there are no cycles, so the calendar-month layout takes over. The hint
    // is added to whatever comes back, including a section that is still loading or has failed.
    if (!info.configured()) {
        AccountDetailSection s = buildFundSection(year, true);
        s.hint = QStringLiteral("尚未设置账单日，当前按自然月展示流水；补充账单日后可按账期核对账单。");
        return s;
    }
    AccountDetailSection s;
    s.kind = QStringLiteral("credit");
    const auto snapshot =
        container() ? container()->snapshot(creditStatementsProvider(m_accountId), false) : fw::ProviderSnapshot();
    // The error is checked before the value here, so a failed reload replaces the old statements
    // with a message. The fund and loan sections keep showing their old value in that case.
    if (!snapshot.errorMessage.isEmpty()) {
        s.error = QStringLiteral("账单加载出错: ") + snapshot.errorMessage;
        return s;
    }
    if (!snapshot.hasValue) {
        s.loading = true;
        return s;
    }
    const auto statements = inputs()
                                .valueOf(creditStatementsProvider(m_accountId))
                                .value_or(std::vector<installment::CreditStatementItem>());
    if (statements.empty()) {
        s.emptyText = QStringLiteral("本年度暂无账单数据");
        return s;
    }
    // Taken once so that the filter and the default expansion agree on which cycle is current.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    m_fold.sync(a.id, year);
    // Runs before the default expansion, unlike in the fund section, because that one chooses
    // among the visible cycles.
    const installment::VisibleCreditStatements visible =
        installment::filterVisibleCreditStatements(m_fold.showAll, statements, nowMs);
    m_effective = defaultCreditExpansion(m_fold, info, year, statements, visible.visible, nowMs);
    const bool hide = masked();
    const settings::AppSettings settings = inputs().settings().value_or(settings::AppSettings());
    QList<AccountStatementCard>& cards = s.cards;
    for (const installment::CreditStatementItem& item : visible.visible) {
        const installment::CreditStatementPeriod& p = item.period;
        const bool open = m_effective.contains(p.month);
        // A cycle that is still open counts as not pending, whatever it has collected so far. The
        // dot can also be turned off in the settings, which does not change `pending`.
        const bool pending = item.isIssued && item.remaining > 0;
        AccountStatementCard card;
        card.year = p.year;
        card.month = p.month;
        card.title = QStringLiteral("第 %1 期账单").arg(p.month);
        card.issued = item.isIssued;
        card.pendingDot = pending && settings.showBadgeDots();
        card.paidOff = item.isPaidOff();
        card.pending = pending;
        // As in the banner, "0" keeps a masked amount out of the repayment form.
        card.repayAmount = hide ? QStringLiteral("0") : QString::fromStdString(item.remaining.str());
        card.amount = maskedMinor(item.statementAmount, hide);
        card.amountMuted = !hide && item.statementAmount == 0;
        card.open = open;
        if (open) {
            // After the range of the cycle come the statement day, the due part if there is one,
            // and the count if it is at least 1, for example "· 出账 05-05 · 还款 05-25 · 12笔".
            QString detail = ui::formatDate(p.start.date()) + QStringLiteral(" 至 ") + ui::formatDate(p.end.date())
                + QStringLiteral(" · 出账 ") + monthDay(p.statementDate) + dueSegment(p);
            if (item.billCount >= 1)
                detail += QStringLiteral(" · %1笔").arg(item.billCount);
            card.detail = detail;
            card.metrics = {
                metric(QStringLiteral("账单金额"), maskedMinor(item.statementAmount, hide), true, QString(),
                       item.installmentAmount > 0
                           ? QStringLiteral("含分期 ") + maskedMinor(item.installmentAmount, hide)
                           : QString()),
                metric(QStringLiteral("已还金额"), maskedMinor(item.paid, hide), false),
                metric(QStringLiteral("剩余待还"), maskedMinor(item.remaining, hide), item.remaining > 0,
                       item.remaining > 0 && !hide ? QStringLiteral("error") : QString()),
            };
            // The rows are chosen by time alone, whereas the amounts and the bill count come from
            // the statement item.
            std::vector<qsizetype> indices;
            for (size_t i = 0; i < m_records.size(); ++i) {
                if (p.contains((*m_records.rows)[i].recordTime))
                    indices.push_back(qsizetype(i));
            }
            card.records = recordRows(indices);
            card.emptyText = QStringLiteral("本期暂无账单明细");
        }
        cards << card;
    }
    // Happens when the filter leaves no cycle, for example in a year that lies ahead; the text
    // then gives the number of cycles that have not begun.
    if (cards.isEmpty())
        s.emptyText = QStringLiteral("本年度 %1 期账单尚未开始").arg(visible.futureEmptyCount);
    if (visible.futureEmptyCount > 0)
        s.toggleText = m_fold.showAll
            ? QStringLiteral("收起 %1 期未开始账单").arg(visible.futureEmptyCount)
            : QStringLiteral("查看全年 12 期（已收起 %1 期未开始）").arg(visible.futureEmptyCount);
    return s;
}

void AccountDetailNotifier::toggleCard(int month)
{
    // m_effective is the set of the last build and so what the user saw when tapping. The rebuild
    // keeps the new set because account and year are unchanged for sync.
    m_fold.toggle(month, m_effective);
    rebuild();
}

void AccountDetailNotifier::toggleShowAll()
{
    // Does not set `touched`, so as long as no card was tapped the default expansion is worked out
    // again for the longer or shorter list.
    m_fold.showAll = !m_fold.showAll;
    rebuild();
}

// Takes the amount in minor units as text, as the banner, the cards and headerRepayAmount provide
// it. Text that is not a number counts as 0, and the route then carries no amount.
QString AccountDetailNotifier::repayRoute(const QString& amountMinorText) const
{
    if (!m_account)
        return QString();
    BigInt amount = 0;
    try {
        amount = BigInt(amountMinorText.toStdString());
    } catch (const std::exception&) {
        amount = 0;
    }
    return accountRepayRoute(m_account->id, safeAssetExtra(m_account->extraInfo).repayAssetId(), amount);
}

// The whole debt of the card: a balance of -12345 gives "12345". Zero, an overpaid card, a masked
// one and a missing account give "0".
QString AccountDetailNotifier::headerRepayAmount() const
{
    if (!m_account || masked() || m_account->balanceMinor >= 0)
        return QStringLiteral("0");
    return QString::fromStdString(BigInt(-m_account->balanceMinor).str());
}

AccountAdjustSetup AccountDetailNotifier::adjustSetup() const
{
    AccountAdjustSetup out;
    if (!m_account)
        return out;
    out.credit = m_account->type == ledger::kCreditAccountType;
    out.title = QStringLiteral("调整“") + m_account->name + QStringLiteral("”")
        + (out.credit ? QStringLiteral("欠款") : QStringLiteral("余额"));
    // The credit flag must be the same as the one submitAdjustAsync passes to adjustmentTargetOf,
    // since a card's figure is entered as debt, with an overpayment as a negative number.
    out.initialText = adjustmentInitialText(m_account->balanceMinor, out.credit);
    out.helper = out.credit ? kAdjustOfCard : kAdjustOfAccount;
    return out;
}

// The returned task is dropped on purpose: a QCoro task starts when it is called and runs on
// without its handle. The outcome arrives through the signals. The same holds for the five methods
// below.
void AccountDetailNotifier::submitAdjust(const QString& text) { submitAdjustAsync(text); }

void AccountDetailNotifier::hideAccount() { runActionAsync(Action::hide); }
void AccountDetailNotifier::unhideAccount() { runActionAsync(Action::unhide); }
void AccountDetailNotifier::settleAccount() { runActionAsync(Action::settle); }
void AccountDetailNotifier::unsettleAccount() { runActionAsync(Action::unsettle); }
void AccountDetailNotifier::deleteAccount() { runActionAsync(Action::remove); }

// The text is taken by value because the coroutine goes on after the caller has returned, when a
// reference could point at nothing.
QCoro::Task<bool> AccountDetailNotifier::submitAdjustAsync(QString text)
{
    fw::ProviderContainer* c = container();
    // A copy, so the action stays with the account it was started on even if the screen switches
    // to another one while it waits.
    const std::optional<db::Asset> account = m_account;
    std::function<QCoro::Task<>()> body = [this, c, account, text]() -> QCoro::Task<> {
        if (!c || !account)
            co_return;
        const bool credit = account->type == ledger::kCreditAccountType;
        const Money target = adjustmentTargetOf(text, credit);
        // Keep each await of the bodies inside m_action.step, as all of them are here: the lines
        // that follow use members of this object.
        std::shared_ptr<ledger::LedgerService> service = co_await m_action.step(c->read(ledgerServiceProvider));
        const qint64 bookId = co_await m_action.step(c->read(currentBookIdProvider));
        const qint64 seq = m_opSeq++;
        const qint64 at = QDateTime::currentMSecsSinceEpoch();
        // The sequence number and the time make the payload unique, so entering the same target
        // twice gives two commands and not a repeat of the first.
        const QString id = m_commandIds.forPayload(Json::array({"adjust", account->id, target.toJson(), at, seq}));
        co_await m_action.step(service->adjustBalance(id, account->id, bookId, at, target));
        // The empty text reports success without a message to show. A failed step throws past this
        // line and ends in the handler below, which emits failed() instead.
        emit message(QString());
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit this->failed(failureMessageOf(e)); };
    const bool ok = co_await m_action.run(std::move(body), std::move(failed));
    co_return ok;
}

// Deleting, settling and reopening a loan go through the debt service; everything else, including
// hiding a loan, goes through the ledger service.
QCoro::Task<bool> AccountDetailNotifier::runActionAsync(Action action)
{
    fw::ProviderContainer* c = container();
    const std::optional<db::Asset> account = m_account;
    std::function<QCoro::Task<>()> body = [this, c, account, action]() -> QCoro::Task<> {
        if (!c || !account)
            co_return;
        const qint64 id = account->id;
        const bool loan = account->type == ledger::kLoanAccountType;
        if (action == Action::remove) {
            if (loan) {
                std::shared_ptr<debt::DebtService> debts = co_await m_action.step(c->read(debt::debtServiceProvider));
                // No sequence number here, unlike the other actions: a repeated delete of the same
                // account yields the same payload.
                const QString cid = m_commandIds.forPayload(Json::array({"delete-debt", id}));
                co_await m_action.step(debts->deleteDebt(cid, id));
            } else {
                std::shared_ptr<ledger::LedgerService> ledger = co_await m_action.step(c->read(ledgerServiceProvider));
                const QString cid = m_commandIds.forPayload(Json::array({"delete", id}));
                co_await m_action.step(ledger->deleteAsset(cid, id));
            }
            // A deletion reports through deleted() alone and returns before the common message()
            // at the end.
            emit deleted();
            co_return;
        }
        // Tells repeated changes apart. Hide, unhide and hide again would otherwise give the first
        // and the third command the same payload.
        const qint64 seq = m_opSeq++;
        if (loan && action == Action::settle) {
            std::shared_ptr<debt::DebtService> debts = co_await m_action.step(c->read(debt::debtServiceProvider));
            const QString cid = m_commandIds.forPayload(Json::array({"settle-debt", id, seq}));
            co_await m_action.step(debts->settleDebt(cid, id));
        } else if (loan && action == Action::unsettle) {
            std::shared_ptr<debt::DebtService> debts = co_await m_action.step(c->read(debt::debtServiceProvider));
            const QString cid = m_commandIds.forPayload(Json::array({"reopen-debt", id, seq}));
            co_await m_action.step(debts->reopenDebt(cid, id));
        } else {
            // Loans get here only to be hidden or shown again, as their other cases are handled
            // above. Unhide and unsettle both lead to the active status.
            const qint64 status = action == Action::hide ? ledger::kAccountHidden
                : action == Action::settle               ? ledger::kAccountSettled
                                                         : ledger::kAccountActive;
            std::shared_ptr<ledger::LedgerService> ledger = co_await m_action.step(c->read(ledgerServiceProvider));
            const QString cid = m_commandIds.forPayload(Json::array({"status", id, status, seq}));
            co_await m_action.step(ledger->setAssetStatus(cid, id, status));
        }
        emit message(QString());
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit this->failed(failureMessageOf(e)); };
    const bool ok = co_await m_action.run(std::move(body), std::move(failed));
    co_return ok;
}

} // namespace zm::account
