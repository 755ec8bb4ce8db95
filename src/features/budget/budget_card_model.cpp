/*
 * Builds the card's title, amounts and state from the budget overview of one offset, and starts
 * the carry-over into the current period. Input changes and both property setters lead to
 * refresh(), which rebuilds everything and emits changed(). The last overview of the current book
 * is kept, so a reload or an error does not blank the card. checkAutoCarryover() runs after a
 * fresh result at offset 0 and when a sync ends; its own guards and the set of tried keys make
 * these repeated calls harmless.
 */
#include "features/budget/budget_card_model.h"

#include "core/failure.h"
#include "data/budget/budget_service.h"
#include "features/backup/backup_public.h"
#include "ui/kit/display_format.h"

#include <algorithm>

namespace zm::budget {

using ui::formatCurrencyMinor;
using ui::formatDateTime;
using ui::formatMinor;

BudgetUsageTexts budgetUsageTexts(const BudgetUsage& usage)
{
    BudgetUsageTexts t;
    const double percent = usage.percent();
    // The bar stops at full while the text goes on: 150 percent gives a fraction of 1.0 and still
    // "150.0%". A negative percent gives an empty bar.
    t.fraction = std::clamp(percent / 100.0, 0.0, 1.0);
    t.overspent = usage.isOverspent();
    t.percentText = QString::number(percent, 'f', 1) + QLatin1Char('%');
    t.usedText = QStringLiteral("已用: ") + formatCurrencyMinor(usage.displayUsedMinor());
    // When overspent the remainder is negative, so it is negated to print without a minus: -5000
    // minor units read "超支: ¥50.00".
    t.rightText = t.overspent ? QStringLiteral("超支: ¥") + formatMinor(-usage.remainingMinor())
                              : QStringLiteral("剩余: ¥") + formatMinor(usage.remainingMinor());
    return t;
}

QString budgetPeriodLabel(ledger::BudgetMode mode, const ledger::BillingPeriod& period)
{
    if (mode == ledger::BudgetMode::yearly)
        return QStringLiteral("%1年").arg(period.year());
    return QStringLiteral("%1年%2月").arg(period.year()).arg(period.month());
}

BudgetSummaryCardModel::BudgetSummaryCardModel(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit changed(); })
{}

// The carry-over's coroutine captures `this`, so the action must learn that the card is going
// before the other members do.
BudgetSummaryCardModel::~BudgetSummaryCardModel() { m_action.ownerGone(); }

void BudgetSummaryCardModel::setFixedOffset(const QVariant& offset)
{
    // No value and 0 are different here: none follows the shared offset, 0 pins the card to the
    // current period. A variant that does not convert to a number counts as 0, as toLongLong()
    // returns that.
    std::optional<qint64> next;
    if (offset.isValid() && !offset.isNull())
        next = offset.toLongLong();
    if (next == m_fixedOffset)
        return;
    m_fixedOffset = next;
    refresh();
}

void BudgetSummaryCardModel::setHideWhenEmpty(bool hide)
{
    if (hide == m_hideWhenEmpty)
        return;
    m_hideWhenEmpty = hide;
    refresh();
}

qint64 BudgetSummaryCardModel::offset() const
{
    if (m_fixedOffset)
        return *m_fixedOffset;
    return inputs().valueOf(budgetOffsetProvider).value_or(0);
}

void BudgetSummaryCardModel::followInputs()
{
    inputs().follow(budgetOffsetProvider);
    inputs().follow(budgetModeProvider);
    inputs().follow(initialStartupSyncPendingProvider);
    inputs().follow(cloudSyncInProgressProvider);
}

void BudgetSummaryCardModel::inputsChanged()
{
    // The first start-up sync ending, and any sync run ending, are among the
    // carry-over's triggers.
    const bool pending = inputs().valueOf(initialStartupSyncPendingProvider).value_or(false)
        || inputs().valueOf(cloudSyncInProgressProvider).value_or(false);
    // Only the step from pending to not pending counts, so the previous state has to be read
    // before it is overwritten on the next line.
    const bool syncEnded = m_syncPending && !pending;
    m_syncPending = pending;
    refresh();
    if (syncEnded)
        checkAutoCarryover();
}

// Shows the overview of the card's offset, or the kept one while it loads or
// fails; the current book's change drops the kept one.
void BudgetSummaryCardModel::refresh()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const qint64 shownOffset = offset();
    const auto overviewProvider = budgetOverviewForOffsetProvider(shownOffset);
    // An offset is followed once, on its first showing, and stays followed when the card moves on
    // to another.
    if (!m_followedOffsets.contains(shownOffset)) {
        m_followedOffsets.insert(shownOffset);
        inputs().follow(overviewProvider);
    }
    const std::optional<qint64> book = inputs().currentBookId();
    // Without this the figures of the previous book would stand under the new one until its
    // overview arrives.
    if (m_keptBook != book) {
        m_kept.reset();
        m_keptBook = book;
    }
    const fw::ProviderSnapshot snap = c->snapshot(overviewProvider, false);
    const std::optional<BudgetOverview> current = inputs().valueOf(overviewProvider);
    // A value alone is not enough: a provider that reloads or fails can still hold its earlier
    // one. Such a value is shown but neither sets the period nor starts the carry-over.
    const bool fresh = current.has_value() && snap.status == fw::ProviderStatus::data;
    if (current)
        m_kept = current;

    m_errorText.clear();
    if (!m_kept) {
        // In the hide-when-empty form even an error leaves the card hidden, though errorText is
        // still filled.
        if (snap.status == fw::ProviderStatus::error) {
            m_state = m_hideWhenEmpty ? QStringLiteral("hidden") : QStringLiteral("error");
            m_errorText = QStringLiteral("加载预算失败: ") + snap.errorMessage;
        } else {
            m_state = m_hideWhenEmpty ? QStringLiteral("hidden") : QStringLiteral("loading");
        }
        emit changed();
        return;
    }
    const ledger::BudgetMode mode = inputs().valueOf(budgetModeProvider).value_or(m_kept->mode);
    const std::optional<db::AccountBook> bookRow = inputs().currentBook();
    // While the overview is not fresh the period is computed from the offset and mode, so the
    // title moves at once although the amounts are still the kept ones.
    const ledger::BillingPeriod period = fresh
        ? m_kept->period
        : budgetPeriodForOffset(mode, shownOffset, bookRow ? int(bookRow->startDay) : 1, inputs().localDate());
    const QString label = budgetPeriodLabel(mode, period);
    if (!m_kept->hasTotal()) {
        m_state = m_hideWhenEmpty ? QStringLiteral("hidden") : QStringLiteral("empty");
        m_title = label + QStringLiteral("预算");
        m_amountText.clear();
        m_texts = {};
    } else {
        m_state = QStringLiteral("progress");
        m_title = label + QStringLiteral("总预算");
        m_amountText = QStringLiteral("¥") + formatMinor(m_kept->totalBudget->amountMinor);
        m_texts = budgetUsageTexts(*m_kept->totalUsage);
    }
    emit changed();
    if (fresh && shownOffset == 0)
        checkAutoCarryover();
}

void BudgetSummaryCardModel::checkAutoCarryover()
{
    // The call from inputsChanged() comes without a look at the offset, so it is tested here too.
    if (offset() != 0 || !container())
        return;
    // A sync run may replace the ledger under the carry-over.
    if (inputs().valueOf(initialStartupSyncPendingProvider).value_or(false)
        || inputs().valueOf(cloudSyncInProgressProvider).value_or(false))
        return;
    const std::optional<db::AccountBook> book = inputs().currentBook();
    const std::optional<ledger::BudgetMode> mode = inputs().valueOf(budgetModeProvider);
    if (!book || !mode)
        return;
    const int startDay = int(book->startDay);
    // The period is taken from the clock, not from the overview shown. A new section or a changed
    // mode therefore gives a new key and another attempt.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const ledger::BillingPeriod period = *mode == ledger::BudgetMode::yearly
        ? ledger::BillingPeriod::containingYear(nowMs, startDay)
        : ledger::BillingPeriod::containing(nowMs, startDay);
    const QString key = QStringLiteral("%1-%2-%3")
                            .arg(book->id)
                            .arg(ledger::budgetModeValue(*mode))
                            .arg(ledger::budgetSectionFor(*mode, period));
    if (m_tried.contains(key))
        return;
    m_tried.insert(key); // before the work: a failed attempt is not repeated by this card
    // The command id is derived from the key and not random, so another card sends the same id for
    // the same book, mode and section.
    runCarryover(book->id, QStringLiteral("auto-carryover-") + key, period, *mode, startDay);
}

QCoro::Task<> BudgetSummaryCardModel::runCarryover(qint64 bookId, QString commandId, ledger::BillingPeriod period,
                                                   ledger::BudgetMode mode, int startDay)
{
    std::function<QCoro::Task<>()> body = [this, bookId, commandId, period, mode, startDay]() -> QCoro::Task<> {
        std::shared_ptr<BudgetService> service = co_await m_action.step(container()->read(budgetServiceProvider));
        BackupServicePtr backup = co_await m_action.step(container()->read(zorvelBackupServiceProvider));
        // The carried budgets start no automatic backup or sync.
        std::function<QCoro::Task<>()> carry = [service, bookId, commandId, period, mode, startDay]() -> QCoro::Task<> {
            co_await service->ensureAutoCarryoverIfNeeded(bookId, commandId, period, mode, startDay);
        };
        // Without a backup service the carry-over runs directly. A lambda's coroutine reads its
        // captures from the lambda object, so `carry` has to live in this frame until the await
        // below is over.
        auto task = backup ? backup->runInSilentMaintenanceScope(std::move(carry)) : carry();
        co_await m_action.attempt(std::move(task)); // a failure is neither shown nor retried
    };
    // Failures while reading the two services end here, unseen like those of the carry-over
    // itself.
    auto failed = [](std::exception_ptr) {};
    co_await m_action.launch(std::move(body), std::move(failed));
}

} // namespace zm::budget
