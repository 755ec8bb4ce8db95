/*
 * Rebuilds the plan cards and the total from the providers' current values and tells QML only
 * about the group that changed. followInputs names the providers; inputsChanged reads them,
 * settles which amounts are masked, makes the cards through planCard and passes the results to
 * showPlans and showSummary. The automatic saving runs beside this through m_action and hands back
 * nothing but a count: the plans it changes come in through the followed providers.
 */
#include "features/savings/savings_list_notifier.h"

#include "core/failure.h"
#include "features/backup/backup_public.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>

namespace zm::savings {

namespace {

QString kindLabel(qint64 planType)
{
    switch (planType) {
    case 1: return QStringLiteral("递增计划");
    case 2: return QStringLiteral("定额计划");
    case 3: return QStringLiteral("自由计划");
    default: return QStringLiteral("存钱计划");
    }
}

// Codes without a case, 4 among them, read as an unknown cycle; -1 is what a free plan is saved
// with.
QString cycleLabel(qint64 cycleType)
{
    switch (cycleType) {
    case 1: return QStringLiteral("每日");
    case 2: return QStringLiteral("每周");
    case 3: return QStringLiteral("每月");
    case 5: return QStringLiteral("每年");
    case -1: return QStringLiteral("自由");
    default: return QStringLiteral("未知周期");
    }
}

// The error text of a provider that failed, or empty.
template <typename T>
QString errorOf(fw::ProviderContainer* c, const fw::Provider<T>& p)
{
    const auto s = c->snapshot(p, false);
    return s.status == fw::ProviderStatus::error ? s.errorMessage : QString();
}

} // namespace

SavingsListNotifier::SavingsListNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// Runs before any member is destroyed: the automatic saving's body holds a bare `this` and may
// still be waiting on a step of m_action.
SavingsListNotifier::~SavingsListNotifier() { m_action.ownerGone(); }

// Keep this list in step with inputsChanged: a provider read there but not followed here would not
// bring the cards up to date when it changes.
void SavingsListNotifier::followInputs()
{
    inputs().follow(activeSavingsPlansProvider);
    inputs().follow(archivedSavingsPlansProvider);
    inputs().follow(savingsActiveSummaryProvider);
    inputs().follow(savingsHistoricalAssetIdsByPlanProvider);
    inputs().follow(currenciesProvider);
    inputs().follow(assetsProvider);
    inputs().follow(assetListDisplayPrefsProvider);
}

QString SavingsListNotifier::kindAndCycle(qint64 planType, qint64 cycleType)
{
    if (isFreeSavingsPlan(planType))
        return kindLabel(planType);
    return kindLabel(planType) + QStringLiteral(" · ") + cycleLabel(cycleType);
}

// Masking covers the bar and the percentage as well as the amounts, because a ratio beside a known
// target would give the saved sum away. Unmasked, 2500 saved of 10000 gives 250 permille.
SavingsPlanCardValue SavingsListNotifier::planCard(const db::MoneySavePlan& plan, const QString& symbol, bool masked,
                                                   const LocalCalendarDate& today)
{
    QString subtitle = kindAndCycle(plan.planType, plan.cycleType);
    const QString tip = formatConductTip(plan.endDate, plan.startDate, plan.status, today);
    if (!tip.isEmpty())
        subtitle += QStringLiteral("  ") + tip;
    const QString saved = ui::amountText(ui::formatCurrencyMinor(plan.savedMoneyMinor, symbol), masked);
    const QString target = ui::amountText(ui::formatCurrencyMinor(plan.planMoneyMinor, symbol), masked);
    SavingsPlanCardValue card;
    card.id = plan.id;
    card.name = plan.name;
    // An archived plan keeps its autoPlan flag but shows no badge.
    card.autoBadge = plan.autoPlan && plan.status == kSavingsPlanActive;
    card.subtitle = subtitle;
    card.permille = masked ? 0 : clampedProgressPermille(plan.savedMoneyMinor, plan.planMoneyMinor);
    card.amountLine = QStringLiteral("已存 ") + saved + QStringLiteral(" / 目标 ") + target;
    card.percentText = ui::amountText(formatProgressPercent(plan.savedMoneyMinor, plan.planMoneyMinor), masked);
    card.masked = masked;
    return card;
}

void SavingsListNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const auto active = inputs().valueOf(activeSavingsPlansProvider);
    const auto archived = inputs().valueOf(archivedSavingsPlansProvider);
    const auto summary = inputs().valueOf(savingsActiveSummaryProvider);
    const auto historical = inputs().valueOf(savingsHistoricalAssetIdsByPlanProvider);
    const auto assets = inputs().valueOf(assetsProvider);
    const std::vector<db::Currency> currencies =
        inputs().valueOf(currenciesProvider).value_or(std::vector<db::Currency>());
    const bool hideHeader =
        inputs().valueOf(assetListDisplayPrefsProvider).value_or(account::AssetListDisplayPrefs()).hideOverviewHeader();

    // One text serves both lists: the inputs' own error first, then the active plans', then the
    // archived plans'. Later ones are not shown while an earlier one stands.
    QString error = inputs().errorMessage();
    if (error.isEmpty())
        error = errorOf(c, activeSavingsPlansProvider);
    if (error.isEmpty())
        error = errorOf(c, archivedSavingsPlansProvider);
    // Kept out of `error`, so a total that cannot be computed is reported beside the total and
    // does not by itself mark the plan lists as failed.
    const QString summaryError = errorOf(c, savingsActiveSummaryProvider);

    // A plan's amounts hide with either linked account, any account it moved
    // money through before, or an account hidden from the lists; until the
    // accounts and the deposits' accounts are known every amount stays hidden.
    account::AmountMask mask = inputs().amountMask().value_or(account::AmountMask());
    mask.hideAll = mask.hideAll || !assets || !historical;
    for (const db::Asset& a : assets.value_or(std::vector<db::Asset>())) {
        if (a.status == 1)
            mask.hiddenAccountIds.insert(a.id);
    }
    const auto symbols = savingsCurrencySymbols(currencies);
    const QDate localToday = inputs().localDate();
    const LocalCalendarDate today(localToday.year(), localToday.month(), localToday.day());
    auto cardsOf = [&](const std::vector<db::MoneySavePlan>& plans, bool* anyMasked) {
        QList<SavingsPlanCardValue> out;
        for (const db::MoneySavePlan& plan : plans) {
            // A plan without past deposits gives an empty set. An unknown history does too, but
            // then hideAll is already set, so the gap cannot uncover an amount.
            const QSet<qint64> used = historical ? historical->value(plan.id) : QSet<qint64>();
            QList<qint64> involved{plan.fromAssetId, plan.toAssetId};
            involved.append(QList<qint64>(used.begin(), used.end()));
            const bool masked = mask.hidesAny(involved);
            // Only the active call passes a flag, since archived plans are not part of the total
            // and must not mask it.
            if (anyMasked)
                *anyMasked = *anyMasked || masked;
            out << planCard(plan, resolveCurrencySymbol(savingsPlanCurrency(plan), symbols), masked, today);
        }
        return out;
    };
    bool anyActiveMasked = false;
    QList<SavingsPlanCardValue> activeCards =
        cardsOf(active.value_or(std::vector<db::MoneySavePlan>()), &anyActiveMasked);
    QList<SavingsPlanCardValue> archivedCards = cardsOf(archived.value_or(std::vector<db::MoneySavePlan>()), nullptr);
    // One masked active plan masks the whole total. With visible cards of 100 and 50 and a total
    // of 180, the hidden 30 could be found by subtraction.
    const bool summaryMasked = mask.hideAll || hideHeader || anyActiveMasked;
    const QString total =
        summary ? ui::amountText(ui::formatCurrencyMinor(summary->totalMinor), summaryMasked) : QString();
    const QString missingRate = summary && !summary->missingRateCurrencies.isEmpty() ? QStringLiteral("缺少有效汇率（")
            + summary->missingRateCurrencies.join(QStringLiteral("、")) + QStringLiteral("），外币计划未计入折算汇总")
                                                                                     : QString();
    // A list counts as loading only while it has neither a value nor an error, so a failure of
    // either list ends the loading state of both.
    showPlans(error, !active && error.isEmpty(), !archived && error.isEmpty(), std::move(activeCards),
              std::move(archivedCards));
    showSummary(!summary && summaryError.isEmpty(), summaryError, total, missingRate);
}

void SavingsListNotifier::showPlans(const QString& error, bool activeLoading, bool archivedLoading,
                                    QList<SavingsPlanCardValue> active, QList<SavingsPlanCardValue> archived)
{
    // Providers can report without changing anything visible; returning here spares QML a rebuild
    // of the lists. The comparison has to come before the moves below, and the signal after all
    // five members are set, so that a handler reads one consistent state.
    if (error == m_error && activeLoading == m_activeLoading && archivedLoading == m_archivedLoading
        && active == m_active && archived == m_archived)
        return;
    m_error = error;
    m_activeLoading = activeLoading;
    m_archivedLoading = archivedLoading;
    m_active = std::move(active);
    m_archived = std::move(archived);
    emit plansChanged();
}

void SavingsListNotifier::showSummary(bool loading, const QString& error, const QString& total,
                                      const QString& missingRate)
{
    if (loading == m_summaryLoading && error == m_summaryError && total == m_total && missingRate == m_missingRate)
        return;
    m_summaryLoading = loading;
    m_summaryError = error;
    m_total = total;
    m_missingRate = missingRate;
    emit summaryChanged();
}

// For QML, which does not await: a QCoro task starts at once and runs on after its Task object is
// dropped.
void SavingsListNotifier::openingAutoSave() { openingAutoSaveAsync(); }

QCoro::Task<> SavingsListNotifier::openingAutoSaveAsync()
{
    QPointer<fw::ProviderContainer> c = container();
    if (!c || m_autoSaveStarted)
        co_return;
    // Set before the sync check, so a call that finds the sync pending uses up this notifier's
    // single attempt, and later calls return at once.
    m_autoSaveStarted = true;
    const auto pending = c->snapshot(initialStartupSyncPendingProvider, true);
    if (pending.hasValue && pending.value.toBool())
        co_return;
    // The container is held through a QPointer and tested again inside, as it may be gone by the
    // time the body runs.
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<SavingsService> service = co_await m_action.step(c->read(savingsServiceProvider));
        const AutoSaveResult result = co_await m_action.step(service->runAutoSave());
        // A pass that saves nothing leaves the count at 0 and emits no signal.
        if (result.savedCount != m_autoSaved) {
            m_autoSaved = result.savedCount;
            emit autoSavedChanged();
        }
    };
    fw::AsyncAction::FailureHandler dropped = [](std::exception_ptr) {};
    co_await m_action.launch(std::move(body), std::move(dropped));
}

} // namespace zm::savings
