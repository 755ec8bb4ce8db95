/*
 * Builds what the account list shows: collapsible groups, or the two manager sections, with rows,
 * subtotals, the header totals and the two-pane selection. inputsChanged() copies the followed
 * values into members, and rebuild() derives all shown state from those members and signals what
 * changed. User actions first put their result into an optimistic member and rebuild, then write
 * through m_action; a failed write takes the optimistic value back, rebuilds and emits a message.
 * An optimistic value otherwise stays until the followed inputs agree with it. buildSection() also
 * records each section's row ids and full ids, which moveRowAsync() needs to turn row positions
 * into an account order.
 */
#include "features/account/asset_list_notifier.h"

#include "core/failure.h"
#include "data/account/asset_list_store.h"
#include "data/ledger/ledger_service.h"
#include "data/settings/settings_service.h"
#include "domain/ledger/account_codes.h"
#include "features/account/account_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/command_ids.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QPointer>

#include <algorithm>
#include <utility>
#include <stdexcept>

namespace zm::account {

namespace {

// The first three keys are matched against the preferences' groupOrder(), so they must stay equal
// to the keys used there; a key without a matching group is skipped by rebuild(). The fourth
// exists in manager mode only.
const QString kNormalKey = QStringLiteral("normal");
const QString kCreditKey = QStringLiteral("credit");
const QString kDebtsKey = QStringLiteral("debts");
const QString kSpendableKey = QStringLiteral("spendable");

QString assetGroupTitle(const QString& key)
{
    if (key == kNormalKey)
        return QStringLiteral("资金账户");
    if (key == kCreditKey)
        return QStringLiteral("信用账户");
    if (key == kDebtsKey)
        return QStringLiteral("借入 / 借出");
    if (key == kSpendableKey)
        return QStringLiteral("记账可用账户");
    // An unknown key becomes its own title instead of an empty one.
    return key;
}

// The group of an active account outside manager mode.
QString assetGroupKeyOf(const db::Asset& a)
{
    if (a.type == ledger::kLoanAccountType)
        return kDebtsKey;
    // Every type other than loan and credit falls into the normal group, so an account of a new
    // type still appears in the list.
    return a.type == ledger::kCreditAccountType ? kCreditKey : kNormalKey;
}

// Keeps the order of the accounts: callers compare the result with another order and use its
// positions as indexes.
QList<qint64> assetIdsOf(const std::vector<db::Asset>& accounts)
{
    QList<qint64> ids;
    ids.reserve(qsizetype(accounts.size()));
    for (const db::Asset& a : accounts)
        ids << a.id;
    return ids;
}

std::vector<OverviewAccount> overviewAccountsOf(const std::vector<db::Asset>& accounts)
{
    std::vector<OverviewAccount> out;
    out.reserve(accounts.size());
    for (const db::Asset& a : accounts)
        out.push_back(overviewAccountOf(a));
    return out;
}

} // namespace

// The folding, subtitle and amount rules get this one extract of the account, so a field that one
// of them comes to need has to be copied here.
AccountListRow accountListRowOf(const db::Asset& asset)
{
    AccountListRow row;
    row.id = asset.id;
    row.type = asset.type;
    row.subType = asset.subType;
    row.balanceMinor = asset.balanceMinor;
    row.currency = asset.currency;
    row.remark = asset.remark;
    row.creditInfo = asset.creditInfo;
    return row;
}

// A write can make every followed value emit one after another (the
// accounts, the overview, each card's records and summary): the inputs are
// read and the list rebuilt once per turn of the event loop.
AssetListNotifier::AssetListNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_rates(usableRateTable({}))
{
    coalesceInputChanges();
}

// The command bodies and failure handlers capture a bare `this`, so the action is told that its
// owner is going while the members still exist.
AssetListNotifier::~AssetListNotifier() { m_action.ownerGone(); }

void AssetListNotifier::setManagerMode(bool on)
{
    if (m_managerMode == on)
        return;
    m_managerMode = on;
    emit managerModeChanged();
    // The rebuild swaps the set of groups, and when manager mode goes on it also ends a group
    // reorder in progress.
    rebuild();
}

void AssetListNotifier::setTwoPane(bool on)
{
    if (m_twoPane == on)
        return;
    m_twoPane = on;
    emit twoPaneChanged();
    // The selection is shown in two panes only. m_selectedId is kept when the second pane goes, so
    // the same account is picked again when it returns.
    rebuild();
}

bool AssetListNotifier::hideAll() const { return m_optimisticHidden.value_or(m_settings.hideAssetMoney()); }

AssetListDisplayPrefs AssetListNotifier::displayPrefs() const
{
    // A change still being written wins over the stored preferences, and the defaults stand in
    // until the stored ones have been read. Edits start from this value, so quick successive edits
    // add up.
    if (m_optimisticPrefs)
        return *m_optimisticPrefs;
    return m_storedPrefs.value_or(AssetListDisplayPrefs::defaults());
}

void AssetListNotifier::followInputs()
{
    // The card summaries depend on which cards exist, so they are followed later, in
    // followCardSummaries().
    inputs().follow(bookAssetsProvider);
    inputs().follow(assetOverviewProvider);
    inputs().follow(rateTableProvider);
    inputs().follow(assetListDisplayPrefsProvider);
    inputs().follow(allCreditCardsProvider);
}

// Follows the list summary of every active card of the book (new cards as
// they appear).
void AssetListNotifier::followCardSummaries()
{
    for (const db::Asset& a : m_bookAssets) {
        if (a.status == ledger::kAccountActive && a.type == ledger::kCreditAccountType
            && !m_followedCards.contains(a.id)) {
            // The set remembers which cards are followed already, as this runs on every input
            // change.
            m_followedCards.insert(a.id);
            inputs().follow(creditCardListSummaryProvider(a.id));
        }
    }
}

void AssetListNotifier::inputsChanged()
{
    const auto assets = inputs().valueOf(bookAssetsProvider);
    const QString error = inputs().errorMessage();
    // An error ends the loading state even without accounts. While no accounts are available,
    // m_bookAssets keeps the last list received.
    const bool loading = !assets && error.isEmpty();
    if (error != m_error || loading != m_loading) {
        m_error = error;
        m_loading = loading;
        emit statusChanged();
    }
    if (assets) {
        m_bookAssets = *assets;
        // A drop's order goes once the accounts come in it (or the group
        // changed).
        if (!m_order.isEmpty()) {
            // The dropped order is held against the stored one, hence buildGroups(false): with the
            // optimistic order applied, it would be compared with itself. Only the groups of the
            // current mode are reconciled.
            for (const Group& g : buildGroups(false))
                m_order.reconcile(g.key, assetIdsOf(g.accounts));
        }
    }
    if (auto s = inputs().settings())
        m_settings = *s;
    // Preferences, overview and the list of all cards become empty when they have no value,
    // whereas settings and rates keep their last one.
    m_storedPrefs = inputs().valueOf(assetListDisplayPrefsProvider);
    m_overview = inputs().valueOf(assetOverviewProvider);
    if (auto rates = inputs().valueOf(rateTableProvider))
        m_rates = *rates;
    m_allCards = inputs().valueOf(allCreditCardsProvider);
    // The optimistic value goes only once the stored one equals it. Dropping it as soon as the
    // write ended could show the old state until the new input arrives.
    if (m_optimisticHidden && *m_optimisticHidden == m_settings.hideAssetMoney())
        m_optimisticHidden.reset();
    if (m_optimisticPrefs && m_storedPrefs && *m_optimisticPrefs == *m_storedPrefs)
        m_optimisticPrefs.reset();
    // Has to run before the summaries are read below, so that a card that has just appeared is
    // followed by then.
    followCardSummaries();
    // Rebuilt from nothing, so archived or removed cards leave no summary behind. A card whose
    // summary has no value gets no entry, and summaryOf() then returns nullopt.
    m_summaries.clear();
    for (const db::Asset& a : m_bookAssets) {
        if (a.type != ledger::kCreditAccountType || a.status != ledger::kAccountActive)
            continue;
        if (auto s = inputs().valueOf(creditCardListSummaryProvider(a.id)))
            m_summaries.insert(a.id, *s);
    }
    rebuild();
}

// Puts the accounts into the order of a drop that is not yet stored. With stored ids 4, 7, 9 and
// shown ids 9, 4, 7, the positions looked up are 2, 0, 1. The shown order may hold only stored
// ids, because an unknown one would look up position 0.
std::vector<db::Asset> AssetListNotifier::withOptimisticOrder(const QString& key, std::vector<db::Asset> accounts) const
{
    const QList<qint64> stored = assetIdsOf(accounts);
    const QList<qint64> shown = m_order.shown(key, stored);
    if (shown == stored)
        return accounts;
    QHash<qint64, qsizetype> at;
    for (qsizetype i = 0; i < stored.size(); ++i)
        at.insert(stored[i], i);
    std::vector<db::Asset> out;
    out.reserve(accounts.size());
    for (qint64 id : shown)
        out.push_back(accounts[size_t(at.value(id))]);
    return out;
}

// Splits the active accounts into the groups of the current mode, keeping the book's order within
// each. Groups without accounts are returned too; rebuild() leaves them out.
std::vector<AssetListNotifier::Group> AssetListNotifier::buildGroups(bool optimistic) const
{
    std::vector<Group> groups;
    const QStringList keys =
        m_managerMode ? QStringList{kSpendableKey, kDebtsKey} : QStringList{kNormalKey, kCreditKey, kDebtsKey};
    for (const QString& key : keys) {
        Group g{key, assetGroupTitle(key), {}};
        for (const db::Asset& a : m_bookAssets) {
            if (a.status != ledger::kAccountActive)
                continue;
            // The spendable group takes normal and credit accounts together in book order, so the
            // two kinds can alternate in it.
            const bool member = key == kSpendableKey ? a.type != ledger::kLoanAccountType : assetGroupKeyOf(a) == key;
            if (member)
                g.accounts.push_back(a);
        }
        if (optimistic)
            g.accounts = withOptimisticOrder(key, std::move(g.accounts));
        groups.push_back(std::move(g));
    }
    return groups;
}

// Returns nullopt both for accounts that are not cards and for cards whose summary is not there
// yet, so callers must cope with a card without a summary.
std::optional<CreditCardListSummary> AssetListNotifier::summaryOf(const db::Asset& asset) const
{
    if (asset.type != ledger::kCreditAccountType)
        return std::nullopt;
    const auto it = m_summaries.constFind(asset.id);
    if (it == m_summaries.constEnd())
        return std::nullopt;
    return *it;
}

// Reads m_shownMask, so rebuild() must have set the mask first. Whether folding is on at all is
// for the caller to check.
bool AssetListNotifier::isFoldedAway(const db::Asset& asset, const AssetListDisplayPrefs& prefs, bool debtSection) const
{
    const bool hidden = m_shownMask.hiddenAccountIds.contains(asset.id);
    return isZeroIdleAccount(accountListRowOf(asset), summaryOf(asset), hidden,
                             debtSection || asset.type == ledger::kLoanAccountType);
}

// Callers pass the whole group, so folded rows count towards the subtotal as well.
QString AssetListNotifier::subtotalOf(const std::vector<db::Asset>& accounts, const AssetListDisplayPrefs& prefs) const
{
    return formatAssetGroupSubtotal(overviewAccountsOf(accounts), m_shownMask.hiddenAccountIds, m_shownMask.hideAll,
                                    m_rates);
}

AssetsHeader AssetListNotifier::buildHeader(const AssetListDisplayPrefs& prefs) const
{
    AssetsHeader out;
    // Must be set before the texts below, since the lambda reads it for each amount.
    out.masked = shouldMaskAssetOverviewSummary(overviewAccountsOf(m_bookAssets), m_shownMask.hiddenAccountIds,
                                                m_shownMask.hideAll, prefs.hideOverviewHeader());
    // Without an overview the texts stay empty rather than showing a zero total; the BigInt(0)
    // arguments below are only placeholders for that case.
    const auto text = [&](const BigInt& v) { return !m_overview ? QString() : ui::amountText(v, out.masked); };
    out.net = text(m_overview ? m_overview->netAsset() : BigInt(0));
    out.assets = text(m_overview ? m_overview->assetSumMinor : BigInt(0));
    out.liabilities = text(m_overview ? m_overview->liabilitySumMinor : BigInt(0));
    if (m_overview && !m_overview->missingRateCurrencies.isEmpty())
        out.missingRates = QStringLiteral("缺少汇率：") + m_overview->missingRateCurrencies.join(QStringLiteral("、"))
            + QStringLiteral("（暂按 1:1 计算）");
    return out;
}

// The cards whose remaining limit is masked through a shared limit: every
// card of the list of all cards (the book's cards while it loads), hidden
// ones and cards of status 1 spread along the "share_amt_asset" links.
QSet<qint64> AssetListNotifier::sharedPoolMaskedIds(const AssetListDisplayPrefs& prefs) const
{
    std::vector<OverviewAccount> cards;
    // A loaded but empty list is used as it is; only a list without a value falls back to the
    // cards of the book.
    if (m_allCards) {
        cards = overviewAccountsOf(*m_allCards);
    } else {
        for (const db::Asset& a : m_bookAssets) {
            if (a.type == ledger::kCreditAccountType)
                cards.push_back(overviewAccountOf(a));
        }
    }
    return propagateSharedCreditPoolMaskedAssetIds(cards, m_shownMask.hiddenAccountIds);
}

AssetsRow AssetListNotifier::rowOf(const db::Asset& asset, const AssetListDisplayPrefs& prefs, bool debtSection,
                                   bool creditBadge, const QSet<qint64>& poolMasked) const
{
    const bool loan = debtSection || asset.type == ledger::kLoanAccountType;
    const bool individuallyHidden = m_shownMask.hiddenAccountIds.contains(asset.id);
    const bool masked = m_shownMask.hides(asset.id);
    const std::optional<CreditCardListSummary> summary = summaryOf(asset);
    bool remainingMasked = masked;
    // A visible card can still have its remaining limit masked: if it shares a limit and its id is
    // in the pool set, the remaining limit is hidden while its own amounts stay readable.
    // Otherwise the hidden card's limit could be read off the visible one.
    if (!masked && summary && summary->sharesLimit)
        remainingMasked = poolMasked.contains(asset.id);
    const AccountListRow row = accountListRowOf(asset);
    const AccountRowSubtitle sub = accountRowSubtitle(row, summary, masked, remainingMasked, loan);
    const AccountRowAmount amount = accountRowAmount(row, summary, masked, loan);
    QString rest = sub.text;
    // Cuts the due text off the front of the subtitle, so it has to be the prefix, followed by a
    // three-character separator if more text comes. A due text of 5 characters in a subtitle of 12
    // leaves the text from position 8; when both are equally long, the rest is empty.
    if (!sub.dueText.isEmpty())
        rest = sub.text.mid(sub.dueText.size() + (sub.text.size() > sub.dueText.size() ? 3 : 0));
    AssetsRow out;
    out.id = int(asset.id);
    out.name = asset.name;
    out.type = int(asset.type);
    out.subType = int(asset.subType);
    out.icon = asset.icon;
    out.color = asset.color.value_or(QString());
    out.subtitle = sub.text;
    out.dueText = sub.dueText;
    out.dueOverdue = sub.dueOverdue;
    out.subtitleRest = rest;
    out.amount = amount.amount;
    out.pending = amount.pending;
    out.pendingAlert = amount.pendingAlert;
    out.quiet = amount.quiet;
    out.loan = loan;
    // Reports the account's own switch, which is separate from `masked`, the state that decides
    // how the amounts are shown.
    out.hidden = individuallyHidden;
    out.creditBadge = creditBadge && asset.type == ledger::kCreditAccountType;
    out.selected = m_twoPane && !loan && m_shownSelected == asset.id;
    return out;
}

// Builds one section and, as a side effect, records its ids for moveRowAsync(). rebuild() clears
// those records before the first section, so entries of sections no longer shown do not linger.
AssetsSection AssetListNotifier::buildSection(const Group& group, const AssetListDisplayPrefs& prefs, bool collapsible,
                                              bool debtSection, bool creditBadge, const QString& subtitle)
{
    const bool collapsed = collapsible && prefs.isGroupCollapsed(group.key);
    // Nothing is folded while all amounts are hidden, as a folded row would tell that its account
    // is at zero. A collapsed group is not folded either, and its rows are still filled in.
    const bool folding = collapsible && !collapsed && !hideAll() && prefs.collapseZeroBalanceAssets();
    std::vector<db::Asset> shown;
    int folded = 0;
    for (const db::Asset& a : group.accounts) {
        if (folding && isFoldedAway(a, prefs, debtSection))
            ++folded;
        else
            shown.push_back(a);
    }
    const bool foldActive = folded > 0;
    const bool expanded = m_expandedZeroGroups.contains(group.key);
    // Expanding returns to the full list in its own order instead of appending the folded rows. Of
    // 5 accounts with 2 folded, 3 rows are shown, or 5 when expanded; the count says 5 in both
    // cases.
    const std::vector<db::Asset>& rows = foldActive && !expanded ? shown : group.accounts;
    const QSet<qint64> pool = sharedPoolMaskedIds(prefs);
    AssetsSection out;
    for (const db::Asset& a : rows) {
        out.rows << rowOf(a, prefs, debtSection, creditBadge, pool);
        out.rowIds << int(a.id);
    }
    // Row positions coming from the view refer to the shown ids, while a new order has to cover
    // the whole group, so both lists are kept.
    m_shownIds.insert(group.key, assetIdsOf(rows));
    m_groupIds.insert(group.key, assetIdsOf(group.accounts));
    if (foldActive)
        out.foldText = expanded ? QStringLiteral("收起零额账户") : QStringLiteral("已折叠 %1 个零额账户").arg(folded);
    out.key = group.key;
    out.title = group.title;
    out.subtitle = subtitle;
    out.collapsible = collapsible;
    out.collapsed = collapsed;
    out.count = int(group.accounts.size());
    out.subtotal = collapsible ? subtotalOf(group.accounts, prefs) : QString();
    return out;
}

// Picks the account for the second pane. The user's choice wins while it is still a candidate, and
// loans are no candidates. Otherwise it is the first account whose row is visible, then the first
// in a group that is not collapsed, even if folded, and finally the first candidate of all.
std::optional<qint64> AssetListNotifier::pickSelected(const std::vector<Group>& groups,
                                                      const AssetListDisplayPrefs& prefs) const
{
    std::vector<db::Asset> candidates;
    const QStringList order = m_managerMode ? QStringList{kSpendableKey} : prefs.groupOrder();
    for (const QString& key : order) {
        for (const Group& g : groups) {
            if (g.key == key && key != kDebtsKey)
                candidates.insert(candidates.end(), g.accounts.begin(), g.accounts.end());
        }
    }
    if (candidates.empty())
        return std::nullopt;
    // A choice that is not a candidate is passed over but not cleared, so it takes effect again if
    // the account comes back.
    if (m_selectedId) {
        for (const db::Asset& a : candidates) {
            if (a.id == *m_selectedId)
                return a.id;
        }
    }
    if (!m_managerMode) {
        const bool folding = !hideAll() && prefs.collapseZeroBalanceAssets();
        for (const db::Asset& a : candidates) {
            const QString key = assetGroupKeyOf(a);
            const bool foldedAway = folding && !m_expandedZeroGroups.contains(key) && isFoldedAway(a, prefs, false);
            if (!prefs.isGroupCollapsed(key) && !foldedAway)
                return a.id;
        }
        for (const db::Asset& a : candidates) {
            if (!prefs.isGroupCollapsed(assetGroupKeyOf(a)))
                return a.id;
        }
    }
    return candidates.front().id;
}

// Recomputes all shown state from the members. The order matters: the mask comes before everything
// that reads it, and the selection before the rows, because rowOf() marks the selected one.
void AssetListNotifier::rebuild()
{
    const AssetListDisplayPrefs prefs = displayPrefs();
    m_shownMask = AmountMask::of(hideAll(), prefs);
    const std::vector<Group> groups = buildGroups();
    const auto groupOf = [&](const QString& key) -> const Group* {
        for (const Group& g : groups) {
            if (g.key == key)
                return &g;
        }
        return nullptr;
    };
    const int wasActive = m_activeCount, wasArchived = m_archivedCount;
    const bool wasEmpty = m_listEmpty, wasReordering = m_groupReorderShown;
    // The previous lists are moved out to be compared at the end, so that a rebuild with an equal
    // result emits no listChanged.
    const QList<AssetsSection> wasSections = std::exchange(m_sections, {});
    const QList<AssetsGroupCard> wasCards = std::exchange(m_groupCards, {});
    const std::optional<qint64> wasSelected = m_shownSelected;
    m_activeCount = 0;
    m_archivedCount = 0;
    // Any status other than active counts as archived here.
    for (const db::Asset& a : m_bookAssets)
        (a.status == ledger::kAccountActive ? m_activeCount : m_archivedCount) += 1;
    m_listEmpty = m_activeCount == 0;
    // Reordering needs groups to move, so the mode ends for good when the last active account goes
    // or manager mode starts; it does not resume by itself.
    if (m_groupReorderMode && (m_listEmpty || m_managerMode))
        m_groupReorderMode = false;
    m_groupReorderShown = m_groupReorderMode;
    AssetsHeader header = buildHeader(prefs);
    // hideAll() is compared on its own, since it can change while the header's contents stay
    // equal.
    if (header != m_header || hideAll() != m_headerHideAll) {
        m_header = std::move(header);
        m_headerHideAll = hideAll();
        emit headerChanged();
    }
    m_shownSelected = m_twoPane ? pickSelected(groups, prefs) : std::nullopt;
    m_visibleKeys.clear();
    m_shownIds.clear();
    m_groupIds.clear();
    if (m_managerMode) {
        for (const QString& key : {kSpendableKey, kDebtsKey}) {
            const Group* g = groupOf(key);
            if (g && !g->accounts.empty())
                m_sections << buildSection(*g, prefs, false, key == kDebtsKey, key == kSpendableKey,
                                           key == kSpendableKey ? QStringLiteral("可跨资金/信用穿插排序") : QString());
        }
    } else {
        for (const QString& key : prefs.groupOrder()) {
            const Group* g = groupOf(key);
            if (!g || g->accounts.empty())
                continue;
            // Holds only the groups with accounts, in their shown order; moveGroup() takes its
            // positions from this list. It stays empty in manager mode, which makes moveGroup() do
            // nothing there.
            m_visibleKeys << key;
            // Either cards or full sections are filled, not both. While groups are being reordered
            // there are no sections, and so no recorded row ids.
            if (m_groupReorderShown) {
                AssetsGroupCard card;
                card.key = key;
                card.title = g->title;
                card.count = int(g->accounts.size());
                card.subtotal = subtotalOf(g->accounts, prefs);
                m_groupCards << card;
            } else {
                m_sections << buildSection(*g, prefs, true, key == kDebtsKey, false, QString());
            }
        }
    }
    if (m_sections != wasSections || m_groupCards != wasCards || m_activeCount != wasActive
        || m_archivedCount != wasArchived || m_listEmpty != wasEmpty || m_groupReorderShown != wasReordering)
        emit listChanged();
    if (m_shownSelected != wasSelected)
        emit selectionChanged();
}

QStringList AssetListNotifier::sectionKeys() const
{
    QStringList keys;
    for (const AssetsSection& s : m_sections)
        keys << s.key;
    return keys;
}

void AssetListNotifier::select(int id)
{
    // The id is not checked here; pickSelected() ignores one that is no candidate.
    m_selectedId = id;
    rebuild();
}

void AssetListNotifier::toggleHideAll() { toggleHideAllAsync(); }

QCoro::Task<bool> AssetListNotifier::toggleHideAllAsync()
{
    const bool next = !hideAll();
    // Shown at once, before the write starts. The target value is fixed in `next`, so the write
    // does not depend on what hideAll() returns later.
    m_optimisticHidden = next;
    rebuild();
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, next]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<settings::SettingsService> service =
            co_await m_action.step(c->read(appSettingsServiceProvider));
        // The settings are read afresh just before the write, so only the hide switch differs
        // between `base` and `wanted`.
        const settings::AppSettings base = co_await m_action.step(service->getSettings());
        settings::AppSettingsChanges changes;
        changes.hideAssetMoney = next;
        const settings::AppSettings wanted = base.copyWith(changes);
        co_await m_action.step(service->changeSettings(fw::freshUuid(), base, wanted));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        m_optimisticHidden.reset();
        rebuild();
        report(e);
    };
    // A coroutine lambda reads its captures through the closure object, which therefore has to
    // live until the coroutine ends; the closure is handed to launch() by move.
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

// Shows the new preferences at once and writes them as a whole. They are taken by value because
// the coroutine outlives the caller's expression.
QCoro::Task<bool> AssetListNotifier::updateDisplayPrefs(AssetListDisplayPrefs prefs)
{
    m_optimisticPrefs = prefs;
    // Switching folding off forgets which groups were expanded, so they start folded when it is
    // switched on again.
    if (!prefs.collapseZeroBalanceAssets())
        m_expandedZeroGroups.clear();
    rebuild();
    DatabasePtr database = inputs().database();
    std::function<QCoro::Task<>()> body = [this, database, prefs]() -> QCoro::Task<> {
        // Thrown rather than returned, so that a missing database counts as a failed write and not
        // as a success.
        if (!database)
            throw std::runtime_error("the database is not open");
        co_await m_action.step(saveAssetListDisplayPrefs(database, prefs));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        m_optimisticPrefs.reset();
        rebuild();
        report(e);
    };
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

void AssetListNotifier::toggleGroupCollapsed(const QString& key)
{
    updateDisplayPrefs(displayPrefs().toggleGroupCollapsed(key));
}

// Starts from displayPrefs(): hiding account 5 while hiding account 3 is still being written keeps
// both hidden.
void AssetListNotifier::toggleAssetHidden(int id) { updateDisplayPrefs(displayPrefs().toggleAssetHidden(id)); }

void AssetListNotifier::toggleZeroGroup(const QString& key)
{
    // remove() returns false if the key was not in the set, which makes this a toggle. The state
    // is kept in memory only and is not part of the preferences.
    if (!m_expandedZeroGroups.remove(key))
        m_expandedZeroGroups.insert(key);
    rebuild();
}

void AssetListNotifier::enterGroupReorder()
{
    if (m_groupReorderMode)
        return;
    // The mode holds only if the rebuild accepts it: in manager mode or with an empty list it is
    // cleared again at once.
    m_groupReorderMode = true;
    rebuild();
}

void AssetListNotifier::exitGroupReorder()
{
    if (!m_groupReorderMode)
        return;
    m_groupReorderMode = false;
    rebuild();
}

// Returns true when the back action was used up by leaving the reorder mode, false when the screen
// may handle it as usual.
bool AssetListNotifier::refuseBack()
{
    if (!m_groupReorderShown || m_managerMode || m_activeCount == 0)
        return false;
    exitGroupReorder();
    return true;
}

void AssetListNotifier::moveRow(const QString& key, int from, int to) { moveRowAsync(key, from, to); }

QCoro::Task<bool> AssetListNotifier::moveRowAsync(QString key, int from, int to)
{
    // Translates positions among the shown rows into an order of the whole group, folded accounts
    // included. Without a result nothing is changed or written.
    const std::optional<QList<qint64>> ids = reorderedGroupIds(m_groupIds.value(key), m_shownIds.value(key), from, to);
    if (!ids)
        co_return false;
    m_order.set(key, *ids);
    rebuild();
    QPointer<fw::ProviderContainer> c = container();
    const QList<qint64> ordered = *ids;
    std::function<QCoro::Task<>()> body = [this, c, ordered]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<ledger::LedgerService> service = co_await m_action.step(c->read(ledgerServiceProvider));
        co_await m_action.step(service->reorderAssets(fw::freshUuid(), ordered));
    };
    fw::AsyncAction::FailureHandler failed = [this, key, ordered](std::exception_ptr e) {
        // The failed list is passed along with the key, to say which order of that group did not
        // get stored.
        m_order.dropFailed(key, ordered);
        rebuild();
        report(e);
    };
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

void AssetListNotifier::moveGroup(int from, int to)
{
    const QStringList visible = m_visibleKeys;
    // Also covers an empty list, where every position is out of range.
    if (from == to || from < 0 || to < 0 || from >= visible.size() || to >= visible.size())
        return;
    QStringList moved = visible;
    moved.move(from, to);
    const AssetListDisplayPrefs prefs = displayPrefs();
    QStringList order;
    qsizetype next = 0;
    // Only the slots of visible groups are refilled; empty groups keep their place. With the order
    // normal, credit, debts and no credit accounts, moving position 0 to 1 gives debts, credit,
    // normal.
    for (const QString& key : prefs.groupOrder())
        order << (visible.contains(key) ? moved.at(next++) : key);
    AssetListDisplayPrefs::Changes changes;
    changes.groupOrder = order;
    updateDisplayPrefs(prefs.copyWith(changes));
}

void AssetListNotifier::customizeIcon(int id, const QString& icon, const QString& colorHex)
{
    for (const db::Asset& a : m_bookAssets) {
        if (a.id == id) {
            // saveIcon() takes the account by value, as m_bookAssets may be replaced while the
            // write is waiting. An unknown id does nothing.
            saveIcon(a, icon, colorHex);
            return;
        }
    }
}

QCoro::Task<> AssetListNotifier::saveIcon(db::Asset account, QString icon, QString colorHex)
{
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, account, icon, colorHex]() -> QCoro::Task<> {
        if (!c)
            co_return;
        // Only icon and colour are new. The other fields are copied from the account so that the
        // update carries their present values.
        ledger::AssetChanges changes;
        changes.fields.name = account.name;
        changes.fields.icon = icon;
        // A blank colour is sent as no colour, not as an empty text.
        changes.fields.color = colorHex.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(colorHex);
        changes.fields.currency = account.currency;
        changes.fields.remark = account.remark;
        changes.fields.creditInfo = account.creditInfo;
        changes.fields.extraInfo = account.extraInfo;
        // Stored inverted for loans: the flag read back as it is stored.
        changes.fields.countedInTotals =
            account.type == ledger::kLoanAccountType ? account.isEffectiveAsset == 0 : account.isEffectiveAsset == 1;
        changes.groupName = account.groupName;
        changes.subType = account.subType;
        std::shared_ptr<ledger::LedgerService> service = co_await m_action.step(c->read(ledgerServiceProvider));
        co_await m_action.step(service->updateAsset(fw::freshUuid(), account.id, changes));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { report(e); };
    co_await m_action.launch(std::move(body), std::move(failed));
}

void AssetListNotifier::report(std::exception_ptr failure)
{
    // Stored before the signal, so a handler that reads the last failure gets this one.
    m_lastFailure = failureMessageOf(failure);
    emit message(m_lastFailure);
}

} // namespace zm::account
