/*
 * Turns the live overview of one account filter into the texts, cards and options the list shows,
 * and runs the settle, delete and open-income actions. Changes of the followed inputs and of the
 * overview meet in inputsChanged(), which rebuilds the whole state and signals the groups that
 * differ. The actions are coroutines run through m_action; after a write they invalidate the
 * overviews, and the new figures come back through the listener. m_listened and m_overviewHandle
 * describe one subscription and change together in listenToOverview(), which has to run again when
 * the filter or the container changes.
 */
#include "features/deposit/fixed_deposit_list_notifier.h"

#include "core/failure.h"
#include "features/backup/backup_public.h"
#include "core/local_zone.h"
#include "features/backup/backup_public.h"
#include "features/framework/command_ids.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>

namespace zm::deposit {

namespace {

QString dateText(const LocalClock& clock, qint64 ms) { return ui::formatDate(clock.dateOf(ms)); }

// "¥" for CNY, else the code and a blank ("USD ").
QString depositSymbol(const QString& currency)
{
    return currency == QStringLiteral("CNY") ? QStringLiteral("¥") : currency + QLatin1Char(' ');
}

// Unit 1 counts months and any other unit counts years: 6 with unit 1 gives "6个月", 3 with unit 2
// gives "3年".
QString termText(const FixedDepositItem& item)
{
    return QString::number(item.periodCount) + (item.periodUnit == 1 ? QStringLiteral("个月") : QStringLiteral("年"));
}

} // namespace

FixedDepositListNotifier::FixedDepositListNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

FixedDepositListNotifier::~FixedDepositListNotifier()
{
    // Comes first, because the guarded listener and the action bodies capture `this`.
    m_action.ownerGone();
    // m_listened is a QPointer, so it reads null when the container was destroyed earlier; handle
    // 0 means there is no subscription.
    if (m_listened && m_overviewHandle)
        m_listened->unlisten(m_overviewHandle);
}

void FixedDepositListNotifier::setFilter(int filter)
{
    // Every negative number means "no filter": -1 and -5 both become nullopt, so going from one to
    // the other emits nothing.
    const std::optional<qint64> next = filter < 0 ? std::nullopt : std::optional<qint64>(filter);
    if (next == m_filter)
        return;
    m_filter = next;
    emit filterChanged();
    // Needs the new m_filter already stored, as the provider key is made from it.
    listenToOverview();
}

void FixedDepositListNotifier::followInputs()
{
    // The overview is not followed here: its provider changes with the filter, so
    // listenToOverview() holds that subscription itself.
    inputs().follow(eligibleDepositAssetsProvider);
    inputs().follow(assetListDisplayPrefsProvider);
}

// Follows the overview member of the current filter instead of the last one.
void FixedDepositListNotifier::listenToOverview()
{
    fw::ProviderContainer* c = container();
    // The handle belongs to the container that issued it, which may differ from the current one,
    // so it is given back to m_listened and not to `c`.
    if (m_listened && m_overviewHandle)
        m_listened->unlisten(m_overviewHandle);
    m_overviewHandle = 0;
    // Must be set before inputsChanged() runs below: that method calls back here while m_listened
    // differs from the container, and the two would recurse without end.
    m_listened = c;
    if (!c)
        return;
    const auto provider = fixedDepositOverviewProvider(depositFilterKey(m_filter));
    m_overviewHandle = c->listen(provider.def, m_action.guard([this] { inputsChanged(); }));
    c->snapshot(provider, true);
    // Shows the new filter's state at once instead of waiting for the listener to fire.
    inputsChanged();
}

// Uses no notifier state. `masked` reaches the principal and the income; the rate line, source and
// remark are built without it.
FixedDepositCard FixedDepositListNotifier::cardOf(const FixedDepositEntry& entry, bool masked, const LocalClock& clock)
{
    const FixedDepositItem& item = entry.deposit;
    const QString symbol = depositSymbol(entry.effectiveCurrency());
    const bool settled = item.status == 1;
    // Trimming just decides whether there is a remark: "  " gives an empty line, while " a" is
    // shown with its leading blank.
    const QString remark = item.remark.trimmed().isEmpty() ? QString() : QStringLiteral("备注：") + item.remark;
    const QString source = entry.sourceAssetName ? QStringLiteral("转出账户：") + *entry.sourceAssetName : QString();
    const QString amount = ui::amountText(symbol + ui::formatMinor(item.expectedIncomeMinor), masked);
    FixedDepositCard out;
    // Host 12 with index 0 gives "12_0". The key names a position, not a deposit: after a delete
    // the next deposit of that host takes over the freed index and this key.
    out.key = QStringLiteral("%1_%2").arg(entry.hostAsset.id).arg(entry.depositIndex);
    out.hostId = int(entry.hostAsset.id);
    out.index = int(entry.depositIndex);
    out.hostName = entry.hostAsset.name;
    out.settled = settled;
    out.statusText = settled ? QStringLiteral("已结束") : QStringLiteral("进行中");
    out.principalText = QStringLiteral("本金 ") + ui::amountText(symbol + ui::formatMinor(item.moneyMinor), masked);
    out.incomeText = (settled ? QStringLiteral("已结收益 ") : QStringLiteral("预期收益 ")) + amount;
    // With a rate text of "2.5" and a term of 6 months this reads "年化 2.5% · 存期 6个月 · ", then the
    // deposit date, " 至 " and the due date.
    out.rateLine = QStringLiteral("年化 ") + annualRateToPercentString(item.annualRate) + QStringLiteral("% · 存期 ")
        + termText(item) + QStringLiteral(" · ") + dateText(clock, item.depositDate) + QStringLiteral(" 至 ")
        + dateText(clock, item.dueDate);
    out.sourceLine = source;
    out.remarkLine = remark;
    out.masked = masked;
    return out;
}

void FixedDepositListNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    if (m_listened != c) {
        listenToOverview(); // attached now: follow the current filter's overview
        // listenToOverview() has already run this method again with m_listened up to date, so
        // nothing is left to do.
        return;
    }
    // Read for its status and error, because the overview is not among the followed inputs whose
    // errors inputs() reports.
    const auto snapshot = c->snapshot(fixedDepositOverviewProvider(depositFilterKey(m_filter)), false);
    m_overview = inputs().valueOf(fixedDepositOverviewProvider(depositFilterKey(m_filter)));
    QString error = inputs().errorMessage();
    // An error of a followed input wins; the overview's own error fills in when there is none.
    if (error.isEmpty() && snapshot.status == fw::ProviderStatus::error)
        error = snapshot.errorMessage;
    // Either a value or an error ends loading. When both are present the error is reported and the
    // cards are still built.
    const bool loading = !m_overview && error.isEmpty();
    if (error != m_error || loading != m_loading) {
        m_error = error;
        m_loading = loading;
        emit statusChanged();
    }
    const account::AmountMask mask = inputs().amountMask().value_or(account::AmountMask());
    const bool hideHeader =
        inputs().valueOf(assetListDisplayPrefsProvider).value_or(account::AssetListDisplayPrefs()).hideOverviewHeader();
    const auto option = [](qint64 value, const QString& label) {
        ui::OptionValue o;
        o.value = int(value);
        o.label = label;
        return o;
    };
    QList<ui::OptionValue> options{option(kAllDepositHosts, QStringLiteral("全部合格账户"))};
    int shownFilter = -1;
    QList<FixedDepositCard> entries;
    // Starts from the totals on display, so they stay as they are while there is no overview. The
    // cards start empty and are cleared in that case.
    QString principal = m_principal, pending = m_pending, settled = m_settled;
    if (m_overview) {
        for (const db::Asset& a : m_overview->eligibleAssets) {
            options << option(a.id, a.name);
            if (m_filter && a.id == *m_filter)
                shownFilter = int(a.id);
        }
        // The totals hide with the header, the filtered account or any listed host.
        bool summaryMasked = mask.hideAll || hideHeader || (m_filter && mask.hides(*m_filter));
        const LocalClock clock; // two dates per card: one zone read for the list
        // Each card follows its own host's mask, but one hidden host masks all three totals: with
        // hosts 3 and 7 listed and 7 hidden, the cards of 3 stay readable and the totals do not.
        for (const FixedDepositEntry& e : m_overview->entries) {
            const bool hidden = mask.hides(e.hostAsset.id);
            summaryMasked = summaryMasked || hidden;
            entries << cardOf(e, hidden, clock);
        }
        // Used after the loop, when summaryMasked is final; totals made earlier could miss a
        // hidden host further down.
        auto total = [&](const BigInt& minor) { return ui::amountText(ui::formatCurrencyMinor(minor), summaryMasked); };
        principal = total(m_overview->header.activePrincipalMinor);
        pending = total(m_overview->header.activeExpectedIncomeMinor);
        settled = total(m_overview->header.settledIncomeMinor);
        // Without eligible accounts even the "all" choice goes. Before an overview arrives that
        // choice stands alone.
        if (m_overview->eligibleAssets.empty())
            options.clear();
    }
    if (options != m_options || shownFilter != m_shownFilter) {
        m_options = std::move(options);
        m_shownFilter = shownFilter;
        emit optionsChanged();
    }
    if (entries != m_entries || principal != m_principal || pending != m_pending || settled != m_settled) {
        m_entries = std::move(entries);
        m_principal = principal;
        m_pending = pending;
        m_settled = settled;
        emit entriesChanged();
    }
}

void FixedDepositListNotifier::setSettling(bool settling)
{
    if (settling == m_settling)
        return;
    m_settling = settling;
    emit settlingChanged(settling);
}

void FixedDepositListNotifier::chooseFilter(int filter)
{
    // Comes before the settlement, which copies m_filter. Choosing the current filter again
    // changes nothing here but still settles.
    setFilter(filter);
    triggerSettle();
}

void FixedDepositListNotifier::openingSettle()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const auto pending = c->snapshot(initialStartupSyncPendingProvider, true);
    // A provider without a value counts as "no sync pending", so settling goes ahead.
    if (pending.hasValue && pending.value.toBool())
        return;
    triggerSettle();
}

void FixedDepositListNotifier::triggerSettle() { triggerSettleAsync(); }

QCoro::Task<> FixedDepositListNotifier::triggerSettleAsync()
{
    QPointer<fw::ProviderContainer> c = container();
    if (!c || m_settling)
        co_return;
    // Set before the first co_await, so that a second call made during the run sees it and
    // returns.
    setSettling(true);
    // Fixes the scope of this run; a filter chosen while it is under way does not alter which
    // deposits it settles.
    const std::optional<qint64> filter = m_filter;
    std::function<QCoro::Task<>()> body = [this, c, filter]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<FixedDepositService> service = co_await m_action.step(c->read(fixedDepositServiceProvider));
        const DepositSettlement settled = co_await m_action.step(service->settleDueDeposits(filter));
        // The deposits that could not be booked stay active; say which.
        if (const QString notice = depositSettleFailureNotice(settled); !notice.isEmpty())
            emit message(notice);
        // When nothing was booked the overviews stay valid. The container is tested again because
        // it may have gone during the awaits.
        if (settled.settled > 0) {
            if (c)
                invalidateDepositOverviews(*c);
        }
    };
    // Taken before the await: afterwards the notifier may be destroyed, and m_settling could not
    // be touched to find out.
    const fw::Liveness alive = m_action.liveness();
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.launch(std::move(body), std::move(failed));
    if (alive)
        setSettling(false);
}

void FixedDepositListNotifier::editorClosed()
{
    // Done before settling, since a deposit just added or edited may already be due.
    if (container())
        invalidateDepositOverviews(*container());
    triggerSettle();
}

void FixedDepositListNotifier::deleteDeposit(int hostId, int index) { deleteDepositAsync(hostId, index); }

QCoro::Task<bool> FixedDepositListNotifier::deleteDepositAsync(qint64 hostId, qint64 index)
{
    QPointer<fw::ProviderContainer> c = container();
    // A fresh id per confirmed delete: after a delete the next deposit moves
    // into the freed index, so an id made of host, index and date would be
    // answered from the journal and delete nothing. A failed delete rolled
    // back, so a new id for its retry is safe.
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<>()> body = [this, c, hostId, index, commandId]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<FixedDepositService> service = co_await m_action.step(c->read(fixedDepositServiceProvider));
        co_await m_action.step(service->deleteDeposit(hostId, commandId, index));
        if (c)
            invalidateDepositOverviews(*c);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    // Nothing after this await touches `this`, so no liveness check is needed as in
    // triggerSettleAsync().
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

// Returns a copy, because inputsChanged() may replace m_overview while a caller is suspended.
// Gives nullopt without an overview or a match.
std::optional<FixedDepositEntry> FixedDepositListNotifier::entryAt(qint64 hostId, qint64 index) const
{
    if (!m_overview)
        return std::nullopt;
    for (const FixedDepositEntry& e : m_overview->entries) {
        if (e.hostAsset.id == hostId && e.depositIndex == index)
            return e;
    }
    return std::nullopt;
}

void FixedDepositListNotifier::openIncome(int hostId, int index) { openIncomeAsync(hostId, index); }

QCoro::Task<> FixedDepositListNotifier::openIncomeAsync(qint64 hostId, qint64 index)
{
    const auto entry = entryAt(hostId, index);
    // A running deposit, or a settled one without a record id, is passed over without a message.
    if (!entry || entry->deposit.status != 1 || !entry->deposit.incomeRecordId
        || entry->deposit.incomeRecordId->isEmpty())
        co_return;
    QPointer<fw::ProviderContainer> c = container();
    const QString recordId = *entry->deposit.incomeRecordId;
    std::function<QCoro::Task<>()> body = [this, c, recordId]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<FixedDepositQueries> q = co_await m_action.step(c->read(fixedDepositQueriesProvider));
        // The overview holds just the id, and the record may have been deleted since the
        // settlement, so it is looked up before the screen is told to open it.
        const auto record = co_await m_action.step(q->getLiveRecord(recordId));
        if (!record)
            emit message(QStringLiteral("账单已不存在"));
        else
            emit openRecord(recordId);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.launch(std::move(body), std::move(failed));
}

} // namespace zm::deposit
