/*
 * Turns the data health report into what the page shows: a state, banner texts, metrics and a list
 * model of issue cards. The report and the inputs that decide which amounts are hidden are
 * followed together; a change in them leads to inputsChanged(), which settles the state and calls
 * rebuild(). maskState() supplies the hiding rules for the cards. recheck() and repair() do not
 * edit the cards: they invalidate providers, and the result returns by the same route.
 */
#include "features/settings/data_health_notifier.h"

#include "core/carried_error.h"
#include "core/failure.h"
#include "features/framework/app_providers.h"
#include "features/framework/command_ids.h"
#include "features/framework/provider_container.h"
#include "features/savings/savings_public.h"
#include "features/settings/settings_providers.h"
#include "domain/savings/savings_plan.h"

#include <QPointer>

#include <algorithm>

namespace zm::settings {

using namespace health;

// ---- the cards --------------------------------------------------------------

int DataHealthIssueModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: rows hang under the invalid root index only, so a card reports no
    // children.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant DataHealthIssueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_cards.size())
        return {};
    const DataHealthCard& card = m_cards.at(index.row());
    switch (role) {
    // Sent as a plain int so that QML can compare it with the DataHealthSeverities constants.
    case SeverityRole: return int(card.severity);
    case SeverityWordRole: return card.severityWord;
    case ChipRole: return card.chip;
    case TitleRole: return card.title;
    case DetailRole: return card.detail;
    case MaskedRole: return card.masked;
    case AutoRepairableRole: return card.autoRepairable;
    default: return {};
    }
}

QHash<int, QByteArray> DataHealthIssueModel::roleNames() const
{
    return {{SeverityRole, "severity"},
            {SeverityWordRole, "severityWord"},
            {ChipRole, "chip"},
            {TitleRole, "title"},
            {DetailRole, "detail"},
            {MaskedRole, "masked"},
            {AutoRepairableRole, "autoRepairable"}};
}

// Updates the rows in place instead of resetting the model, so views can keep unchanged delegates
// and their scroll position. Surplus rows are removed first, the shared rows are compared next and
// new rows are appended last. Going from 5 cards to 3 removes rows 3 to 4 and compares 0 to 2;
// going from 2 to 5 compares 0 to 1 and inserts 2 to 4.
void DataHealthIssueModel::setCards(QList<DataHealthCard> cards)
{
    const int common = int(std::min(cards.size(), m_cards.size()));
    if (cards.size() < m_cards.size()) {
        // The last argument is inclusive, hence the -1. The list may change only between the begin
        // and end calls, or attached views lose track of the rows.
        beginRemoveRows({}, int(cards.size()), int(m_cards.size()) - 1);
        m_cards.resize(cards.size());
        endRemoveRows();
    }
    int firstChanged = -1;
    int lastChanged = -1;
    for (int i = 0; i < common; ++i) {
        if (m_cards[i] == cards[i])
            continue;
        m_cards[i] = cards[i];
        if (firstChanged < 0)
            firstChanged = i;
        lastChanged = i;
    }
    // One signal spans the first to the last changed row: if rows 1 and 3 differ, it covers 1 to
    // 3, including the unchanged row 2.
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged), index(lastChanged));
    if (cards.size() > m_cards.size()) {
        beginInsertRows({}, int(m_cards.size()), int(cards.size()) - 1);
        for (qsizetype i = m_cards.size(); i < cards.size(); ++i)
            m_cards.append(cards[i]);
        endInsertRows();
    }
}

// ---- the page ---------------------------------------------------------------

namespace {

// Loaded or failed, in the container of the page.
template <typename T>
bool settled(fw::ProviderContainer* c, const fw::Provider<T>& p)
{
    const fw::ProviderSnapshot s = c->snapshot(p, false);
    // A value counts whatever the status, so a provider that is loading again but still holds its
    // earlier value is settled.
    return s.status == fw::ProviderStatus::data || s.status == fw::ProviderStatus::error || s.hasValue;
}

// The failed state's text form of an error: a Failure's code marker.
QString errorTextOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& f) {
        return f.toText();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

DataHealthNotifier::DataHealthNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_issues(new DataHealthIssueModel(this)),
      m_action([this] { emit repairingChanged(); })
{
    coalesceInputChanges();
}

// Runs before the members are destroyed, so m_action is told while it still exists. The repair's
// body and handler both hold `this`.
DataHealthNotifier::~DataHealthNotifier() { m_action.ownerGone(); }

// Besides the report these are inputs of maskState(). They are followed so that a change of
// accounts, display preferences or savings plans masks the cards anew even when the report stays
// the same.
void DataHealthNotifier::followInputs()
{
    inputs().follow(settings::dataHealthReportProvider);
    inputs().follow(assetsProvider);
    inputs().follow(assetListDisplayPrefsProvider);
    inputs().follow(savings::activeSavingsPlansProvider);
    inputs().follow(savings::archivedSavingsPlansProvider);
    inputs().follow(savings::savingsHistoricalAssetIdsByPlanProvider);
}

HealthMaskState DataHealthNotifier::maskState() const
{
    HealthMaskState state;
    fw::ProviderContainer* c = container();
    const account::AmountMask mask = inputs().amountMask().value_or(account::AmountMask{});
    state.hideAll = mask.hideAll;
    const std::vector<db::Asset> assets = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>{});
    std::vector<account::OverviewAccount> accounts;
    accounts.reserve(assets.size());
    for (const db::Asset& a : assets)
        accounts.push_back(overviewAccountOf(a));
    // The hidden accounts are widened across shared credit pools before the plans are looked at,
    // because the plan test below reads the widened set.
    state.maskedAccountIds = account::propagateSharedCreditPoolMaskedAssetIds(accounts, mask.hiddenAccountIds);

    const auto historical = inputs().valueOf(savings::savingsHistoricalAssetIdsByPlanProvider);
    for (const auto* plans : {&savings::activeSavingsPlansProvider, &savings::archivedSavingsPlansProvider}) {
        for (const db::MoneySavePlan& plan : inputs().valueOf(*plans).value_or(std::vector<db::MoneySavePlan>{})) {
            // A plan without an entry gets an empty set, and so does every plan while the history
            // has not arrived; savingsPending below tells that second case apart.
            const QSet<qint64> used = historical ? historical->value(plan.id) : QSet<qint64>{};
            if (savings::isSavingsPlanAmountMasked(plan.fromAssetId, plan.toAssetId, state.maskedAccountIds,
                                                   state.hideAll, used))
                state.maskedPlanIds.insert(plan.id);
        }
    }
    // The pending flags separate "nothing is hidden" from "not known yet": the fallbacks above
    // turn missing inputs into empty lists, which look the same as real empty ones.
    if (c && inputs().database()) {
        state.accountsPending = !settled(c, assetsProvider) || !settled(c, appSettingsProvider)
            || !settled(c, assetListDisplayPrefsProvider);
        state.savingsPending = !settled(c, savings::activeSavingsPlansProvider)
            || !settled(c, savings::archivedSavingsPlansProvider)
            || !settled(c, savings::savingsHistoricalAssetIdsByPlanProvider);
    }
    return state;
}

void DataHealthNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const fw::ProviderSnapshot s = c->snapshot(settings::dataHealthReportProvider, false);
    m_report = inputs().valueOf(settings::dataHealthReportProvider);
    // A report in hand wins over an error status, so the page fails only when there is nothing to
    // show. The stored exception is required too, because errorTextOf() rethrows it. Any other
    // case counts as loading.
    if (m_report) {
        m_state = m_report->issues.empty() ? DataHealthReportState::clean : DataHealthReportState::findings;
        m_failureText.clear();
    } else if (s.status == fw::ProviderStatus::error && s.error) {
        m_state = DataHealthReportState::failed;
        m_failureText = QStringLiteral("体检读取失败：") + errorTextOf(s.error);
    } else {
        m_state = DataHealthReportState::loading;
        m_failureText.clear();
    }
    rebuild();
}

// Without a report `cards` stays empty and setCards() removes all rows, while the banner, metrics
// and heading are left as they were; m_state tells the page which of them apply. reportChanged
// comes last, when the model and all texts already agree.
void DataHealthNotifier::rebuild()
{
    QList<DataHealthCard> cards;
    if (m_report) {
        const DataHealthReport& r = *m_report;
        m_cleanLine = cleanHealthLine(r);
        m_banner.style = healthBannerStyle(r);
        m_banner.headline = healthBannerHeadline(r);
        m_banner.line = healthBannerLine(r);
        m_banner.repairableCount = r.autoRepairableCount();
        m_banner.repairLabel = healthRepairLabel(r);
        auto metric = [](const QString& label, int value) {
            DataHealthMetric m;
            m.label = label;
            m.value = QString::number(value);
            return m;
        };
        m_metrics = {metric(QStringLiteral("已检账户"), r.checkedAssetCount),
                     metric(QStringLiteral("已检流水"), r.checkedRecordCount),
                     metric(QStringLiteral("可自动修复"), r.autoRepairableCount()),
                     metric(QStringLiteral("提示信息"), r.infoCount())};
        m_heading = QStringLiteral("诊断明细（共 %1 项）").arg(r.issues.size());
        m_confirmLines = healthRepairConfirmLines(r);
        // Computed once for the whole list, since it walks all accounts and plans and is the same
        // for every issue.
        const HealthMaskState mask = maskState();
        cards.reserve(qsizetype(r.issues.size()));
        for (const DataHealthIssue& issue : r.issues) {
            DataHealthCard card;
            card.severity = issue.severity;
            card.severityWord = healthSeverityWord(issue.severity);
            card.chip = healthIssueChip(issue);
            card.title = issue.title;
            card.masked = shouldMaskHealthIssue(issue, mask);
            // The masking happens before the card reaches the model, so QML never receives the
            // unmasked detail of a masked card.
            card.detail = card.masked ? maskHealthDetail(issue.detail) : issue.detail;
            card.autoRepairable = issue.autoRepairable;
            cards.append(std::move(card));
        }
    }
    m_issues->setCards(std::move(cards));
    m_dropCounts.clear();
    // The cast relies on the reasons being numbered from 0 without gaps. The counts are read at
    // this moment, so drops counted later show only after the next rebuild.
    for (int i = 0; i < kDropReasonCount; ++i) {
        DataHealthMetric line;
        line.label = dropReasonLabel(DropReason(i));
        line.value = QString::number(droppedCount(DropReason(i)));
        m_dropCounts.append(std::move(line));
    }
    emit reportChanged();
}

// Only marks the report as stale; as a followed input its new value comes back through
// inputsChanged().
void DataHealthNotifier::recheck()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(settings::dataHealthReportProvider);
}

void DataHealthNotifier::repair()
{
    if (m_action.busy() || !container() || !m_report)
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // Task object.
    repairAsync();
}

QCoro::Task<> DataHealthNotifier::repairAsync()
{
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        std::shared_ptr<DataHealthService> service =
            co_await m_action.step(c->read(settings::dataHealthServiceProvider));
        // Created inside the body, so each repair run has its own id, and kept in a local that
        // lives in the coroutine frame until the service's task is done.
        const QString commandId = fw::freshUuid();
        auto repairing = service->repairDataHealth(commandId);
        const DataHealthRepairResult result = co_await m_action.step(std::move(repairing));
        // The container can go away during the awaits above; the QPointer is then null and there
        // is nothing to refresh.
        if (c) {
            // The report and the accounts are both read again, since the findings on show and the
            // masking derived from the accounts date from before the repair.
            c->invalidate(settings::dataHealthReportProvider);
            c->invalidate(assetsProvider);
        }
        emit message(healthRepairDoneMessage(result));
    };
    // Only a Failure is shown; anything else ends the repair unshown.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        if (const std::optional<Failure> f = errorAs<Failure>(e))
            emit message(f->message());
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::settings
