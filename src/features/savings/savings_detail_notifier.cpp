/*
 * Turns the followed plan detail and account list into a display-ready header, deposit rows and
 * slot texts, and runs the screen's writes as coroutines. An input change lands in
 * inputsChanged(), which sets the error, loading and view state; rebuild() then settles the mask
 * before it makes texts from the view. Header and deposit rows are stored, while slot rows are
 * made from m_view on demand. The writes share m_action and do not edit m_view: new figures come
 * in through the inputs. Screen writes report a refusal by failed(), dialog writes by
 * dialogFinished().
 */
#include "features/savings/savings_detail_notifier.h"

#include "core/failure.h"
#include "core/money.h"
#include "features/backup/backup_public.h"
#include "features/framework/command_ids.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>

#include <utility>

namespace zm::savings {

namespace {

// The calendar day is the one in the system's local time zone, so the same instant can read as
// another day elsewhere.
QString dayText(qint64 ms) { return ui::formatDate(QDateTime::fromMSecsSinceEpoch(ms).date()); }

// "+¥5.00" / "-¥5.00" (signed), or "¥5.00" / "-¥5.00" (unsigned).
QString signedAmount(const BigInt& minor, const QString& symbol, bool plusSign)
{
    // The sign goes before the symbol, so the minus is taken off the number first. Zero is not
    // negative and gets the plus when `plusSign` is set.
    if (minor < 0)
        return QStringLiteral("-") + symbol + ui::formatMinor(-minor);
    return (plusSign ? QStringLiteral("+") : QString()) + symbol + ui::formatMinor(minor);
}

} // namespace

SavingsDetailNotifier::SavingsDetailNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    // A check-in changes the detail view and the accounts one after another:
    // the screen is built once for both.
    coalesceInputChanges();
}

// The write bodies and their failure handlers capture `this`, so the action is told before the
// members go.
SavingsDetailNotifier::~SavingsDetailNotifier() { m_action.ownerGone(); }

void SavingsDetailNotifier::setPlanId(int id)
{
    if (m_planId == id)
        return;
    m_planId = id;
    emit changed();
}

bool SavingsDetailNotifier::isFree() const { return m_view && isFreeSavingsPlan(m_view->plan.planType); }

// The plan's provider is chosen by the current m_planId. The accounts are followed as well because
// their status takes part in the mask.
void SavingsDetailNotifier::followInputs()
{
    inputs().follow(savingsDetailViewProvider(m_planId));
    inputs().follow(assetsProvider);
}

void SavingsDetailNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const auto snapshot = c->snapshot(savingsDetailViewProvider(m_planId), false);
    // An error of the plan's own provider comes first; otherwise the text is whatever the inputs
    // as a whole report. Loading then means neither a value nor an error yet, so a failed load
    // does not look like a running one.
    m_error = snapshot.status == fw::ProviderStatus::error ? snapshot.errorMessage : inputs().errorMessage();
    m_loading = !snapshot.hasValue && m_error.isEmpty();
    // The provider's value is itself optional: no value yet and "no such plan" both become an
    // empty m_view. missing() tells them apart through m_loading and m_error, so those two must be
    // set in this same pass.
    m_view = inputs().valueOf(savingsDetailViewProvider(m_planId)).value_or(std::nullopt);
    rebuild();
}

QString SavingsDetailNotifier::money(const BigInt& minor) const
{
    // Without a view there is no currency symbol to format with, so the masked text stands in.
    return !m_view ? ui::maskedText()
                   : ui::amountText(ui::formatCurrencyMinor(minor, m_view->currencySymbol), m_masked);
}

void SavingsDetailNotifier::setHeader(SavingsDetailHeader header)
{
    // An equal header is dropped without a signal, so bindings on it are not re-evaluated when
    // another input changed.
    if (header == m_header)
        return;
    m_header = std::move(header);
    emit headerChanged();
}

void SavingsDetailNotifier::setRows(QList<SavingsDepositRow> free, QList<SavingsDepositRow> extra)
{
    // Both lists share one signal, so they are compared together and replaced together before it
    // is sent.
    if (free == m_freeRows && extra == m_extraRows)
        return;
    m_freeRows = std::move(free);
    m_extraRows = std::move(extra);
    emit rowsChanged();
}

void SavingsDetailNotifier::rebuild()
{
    // Raised on each rebuild without comparing the slots, as these are not stored as rows. The new
    // number reaches QML with changed() at the end, when the mask and view that slotAt() reads are
    // already in place.
    ++m_revision;
    if (!m_view) {
        m_masked = false;
        setHeader({});
        setRows({}, {});
        emit changed();
        return;
    }
    const db::MoneySavePlan& plan = m_view->plan;
    // The plan's amounts hide with either linked account, any account it
    // moved money through before, or an account hidden from the lists.
    account::AmountMask mask = inputs().amountMask().value_or(account::AmountMask());
    // Accounts with status 1 join the mask's hidden ids, so a plan tied to one is masked even if
    // the settings do not list it.
    for (const db::Asset& a : inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>()))
        if (a.status == 1)
            mask.hiddenAccountIds.insert(a.id);
    // One hidden account among the source, the target and the historical ones is enough to mask
    // the amounts of the whole plan. This must come before the first money() call below, which
    // reads m_masked.
    QList<qint64> involved{plan.fromAssetId, plan.toAssetId};
    involved.append(QList<qint64>(m_view->historicalAssetIds.begin(), m_view->historicalAssetIds.end()));
    m_masked = mask.hidesAny(involved);

    const bool archived = plan.status == kSavingsPlanArchived;
    const QDate localToday = inputs().localDate();
    const LocalCalendarDate today(localToday.year(), localToday.month(), localToday.day());
    QString accounts;
    // One linked side is enough for the line, and the other then reads 未绑定. With neither side
    // linked the text stays empty.
    if (m_view->fromAsset || m_view->toAsset)
        accounts = QStringLiteral("账户联动：")
            + (m_view->fromAsset ? m_view->fromAsset->name : QStringLiteral("未绑定")) + QStringLiteral(" → ")
            + (m_view->toAsset ? m_view->toAsset->name : QStringLiteral("未绑定"));
    // The percentage passes through the mask too, since it would otherwise tell how far the hidden
    // amounts have come.
    const QString target = QStringLiteral("目标金额 ") + money(plan.planMoneyMinor) + QStringLiteral(" · 进度 ")
        + ui::amountText(formatProgressPercent(plan.savedMoneyMinor, plan.planMoneyMinor), m_masked);
    SavingsDetailHeader header;
    header.name = plan.name;
    header.archived = archived;
    header.statusText = archived ? QStringLiteral("已归档") : QStringLiteral("进行中");
    header.conductTip = formatConductTip(plan.endDate, plan.startDate, plan.status, today);
    header.savedText = money(plan.savedMoneyMinor);
    header.targetLine = target;
    // Progress is 0 while masked, so a drawn bar or ring cannot show what the texts hide.
    header.permille = m_masked ? 0 : int(clampedProgressPermille(plan.savedMoneyMinor, plan.planMoneyMinor));
    header.accountsLine = accounts;
    header.remarkLine = plan.remark.isEmpty() ? QString() : QStringLiteral("备注：") + plan.remark;
    setHeader(std::move(header));

    const QString& symbol = m_view->currencySymbol;
    QList<SavingsDepositRow> freeRows;
    QList<SavingsDepositRow> extraRows;
    for (const auto& free : std::as_const(m_view->schedule.freeRows)) {
        const db::MoneySavePlanRecord& r = free.record;
        QString subtitle = dayText(r.recordDate) + QStringLiteral(" · 累计 ") + money(free.cumulativeMinor);
        // The transfer note needs a non-empty record id that is still among the live transfers; a
        // deposit whose transfer is no longer in that set goes without it.
        if (r.recordId && !r.recordId->isEmpty() && m_view->liveTransferIds.contains(*r.recordId))
            subtitle += QStringLiteral(" · 已生成转账");
        if (!r.remark.isEmpty())
            subtitle += QStringLiteral(" · ") + r.remark;
        freeRows << SavingsDepositRow{r.id, ui::amountText(signedAmount(r.recordMoneyMinor, symbol, true), m_masked),
                                      subtitle};
    }
    for (const db::MoneySavePlanRecord& r : std::as_const(m_view->schedule.extraRecords)) {
        QString subtitle = dayText(r.recordDate);
        if (!r.remark.isEmpty())
            subtitle += QStringLiteral(" · ") + r.remark;
        // Extra deposits carry no plus sign, unlike the free rows above, but a negative amount
        // still gets its minus.
        extraRows << SavingsDepositRow{r.id, ui::amountText(signedAmount(r.recordMoneyMinor, symbol, false), m_masked),
                                       subtitle};
    }
    setRows(std::move(freeRows), std::move(extraRows));
    emit changed();
}

SavingsSlotRow SavingsDetailNotifier::slotAt(int index) const
{
    SavingsSlotRow row;
    // The index is checked against the current view because a delegate may ask with an index from
    // before the schedule shrank. The default row returned then has not had `valid` set.
    if (!m_view || index < 0 || size_t(index) >= m_view->schedule.scheduleSlots.size())
        return row;
    const auto& merged = m_view->schedule.scheduleSlots[size_t(index)];
    const SavingsScheduleSlot& slot = merged.slot;
    const bool saved = merged.record.has_value();
    // A saved slot shows what was really deposited, an open one the planned amount: planned 1000
    // and recorded 1200 minor units gives 1200 in the title. The running total in the subtitle
    // stays the slot's planned one.
    const BigInt amount = saved ? BigInt(merged.record->recordMoneyMinor) : BigInt(slot.amountMinor);
    QString subtitle = slot.date.toString() + QStringLiteral(" · 累计 ") + money(slot.cumulativeMinor);
    if (saved && !merged.record->remark.isEmpty())
        subtitle += QStringLiteral(" · ") + merged.record->remark;
    row.valid = true;
    row.index = index;
    row.title = QStringLiteral("第%1期 · ").arg(index + 1) + money(amount);
    row.subtitle = subtitle;
    row.saved = saved;
    // -1 marks a slot without a deposit, so there is nothing to pass to cancelDeposit().
    row.depositId = saved ? int(merged.record->id) : -1;
    return row;
}

SavingsSlotDialogSetup SavingsDetailNotifier::slotDialogSetup(int index) const
{
    SavingsSlotDialogSetup setup;
    if (!m_view || index < 0 || size_t(index) >= m_view->schedule.scheduleSlots.size())
        return setup;
    const SavingsScheduleSlot& slot = m_view->schedule.scheduleSlots[size_t(index)].slot;
    setup.index = index;
    setup.title = QStringLiteral("第 %1 期打卡（").arg(index + 1) + slot.date.toString() + QStringLiteral("）");
    setup.symbol = m_view->currencySymbol;
    // The field is prefilled with the slot's planned amount, without the symbol, which travels
    // separately. While masked it stays empty so that opening the dialog does not reveal the
    // amount.
    setup.amount = m_masked ? QString() : ui::formatMinor(slot.amountMinor);
    return setup;
}

SavingsFreeDialogSetup SavingsDetailNotifier::freeDialogSetup() const
{
    SavingsFreeDialogSetup setup;
    if (!m_view)
        return setup;
    setup.symbol = m_view->currencySymbol;
    setup.savedText =
        m_masked ? QString() : ui::formatCurrencyMinor(m_view->plan.savedMoneyMinor, m_view->currencySymbol);
    setup.masked = m_masked;
    return setup;
}

QString SavingsDetailNotifier::cumulativePreview(const QString& targetText) const
{
    const QString none = QStringLiteral("请输入大于当前已存的目标累计金额");
    if (!m_view || targetText.trimmed().isEmpty())
        return none;
    // A Failure from parsing or from the delta gives the same prompt as empty input, so half-typed
    // text raises no error. Other exceptions pass through.
    try {
        const BigInt target = parseDepositMinor(targetText);
        const BigInt delta = computeFreePlanDeltaMinor(m_view->plan.savedMoneyMinor, target);
        return QStringLiteral("本次反算存入：") + ui::formatCurrencyMinor(delta, m_view->currencySymbol);
    } catch (const Failure&) {
        return none;
    }
}

BigInt SavingsDetailNotifier::parseDepositMinor(const QString& text) { return parseSavingsDepositMinor(text); }

qint64 SavingsDetailNotifier::slotCheckInTime(const LocalCalendarDate& slotDate, qint64 nowMs)
{
    return slotDate.withWallClockMs(nowMs);
}

// ---- writes -------------------------------------------------------------------------

QCoro::Task<bool> SavingsDetailNotifier::runScreenWrite(ScreenWrite write)
{
    // The container is held weakly because it may be destroyed while the write waits. If it is
    // gone when the body starts, the body ends without a write and without failed().
    QPointer<fw::ProviderContainer> c = container();
    // The body keeps its own copy of `write`: a coroutine lambda reads its captures from the
    // closure object, which has to outlive each suspension.
    std::function<QCoro::Task<>()> body = [this, c, write]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<SavingsService> s = co_await m_action.step(c->read(savingsServiceProvider));
        // The id is made per run, once the service is there, and stored before the write starts,
        // so lastCommandId() names the attempt even if it fails.
        m_lastCommandId = fw::freshUuid();
        co_await m_action.step(write(s, m_lastCommandId, c));
    };
    fw::AsyncAction::FailureHandler failedHandler = [this](std::exception_ptr e) { emit failed(failureMessageOf(e)); };
    const bool ok = co_await m_action.run(std::move(body), std::move(failedHandler));
    co_return ok;
}

QCoro::Task<bool> SavingsDetailNotifier::setArchivedAsync(bool archived)
{
    // The id is copied at the call, so a change of planId while the write waits cannot turn it to
    // another plan.
    const qint64 planId = m_planId;
    ScreenWrite write = [this, archived, planId](std::shared_ptr<SavingsService> s, QString id,
                                                 QPointer<fw::ProviderContainer>) -> QCoro::Task<> {
        co_await m_action.step(s->setPlanArchived(archived, id, planId));
    };
    const bool ok = co_await runScreenWrite(std::move(write));
    co_return ok;
}

QCoro::Task<bool> SavingsDetailNotifier::deletePlanAsync(bool deleteTransfers)
{
    const qint64 planId = m_planId;
    ScreenWrite write = [this, deleteTransfers, planId](std::shared_ptr<SavingsService> s, QString id,
                                                        QPointer<fw::ProviderContainer>) -> QCoro::Task<> {
        co_await m_action.step(s->deletePlan(id, deleteTransfers, planId));
        // Reached when the deletion step came back without throwing; a refusal skips it and ends
        // in failed().
        emit deleted();
    };
    const bool ok = co_await runScreenWrite(std::move(write));
    co_return ok;
}

QCoro::Task<bool> SavingsDetailNotifier::cancelDepositAsync(qint64 depositId)
{
    ScreenWrite write = [this, depositId](std::shared_ptr<SavingsService> s, QString id,
                                          QPointer<fw::ProviderContainer>) -> QCoro::Task<> {
        co_await m_action.step(s->cancelDeposit(id, depositId));
    };
    const bool ok = co_await runScreenWrite(std::move(write));
    co_return ok;
}

// These three drop the returned task. A QCoro task starts at once and runs on without its handle,
// so QML learns the outcome from the signals.
void SavingsDetailNotifier::setArchived(bool archived) { setArchivedAsync(archived); }
void SavingsDetailNotifier::deletePlan(bool deleteTransfers) { deletePlanAsync(deleteTransfers); }
void SavingsDetailNotifier::cancelDeposit(int depositId) { cancelDepositAsync(depositId); }

QCoro::Task<bool> SavingsDetailNotifier::runDialog(std::function<QCoro::Task<>(std::shared_ptr<SavingsService>)> write)
{
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, write]() -> QCoro::Task<> {
        // This throws where runScreenWrite() returns quietly: the dialog waits for
        // dialogFinished(), and the exception reaches it through the failure handler below.
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<SavingsService> s = co_await m_action.step(c->read(savingsServiceProvider));
        co_await m_action.step(write(s));
        // Success is announced from inside the body, after the write; each exception before this
        // point goes to the handler instead.
        emit dialogFinished(true, QString());
    };
    fw::AsyncAction::FailureHandler failedHandler = [this](std::exception_ptr e) {
        emit dialogFinished(false, failureMessageOf(e));
    };
    const bool ok = co_await m_action.run(std::move(body), std::move(failedHandler));
    co_return ok;
}

QCoro::Task<bool> SavingsDetailNotifier::submitSlotCheckInAsync(int index, QString amountText, QString remark,
                                                                qint64 nowMs)
{
    // The slot's date is copied out before anything is awaited, as m_view may be replaced
    // meanwhile. Without a view or with an index outside the schedule it stays empty, and
    // slotCheckInOf() is given that.
    std::optional<LocalCalendarDate> slotDate;
    if (m_view && index >= 0 && size_t(index) < m_view->schedule.scheduleSlots.size())
        slotDate = m_view->schedule.scheduleSlots[size_t(index)].slot.date;
    SavingsCheckInOutcome outcome = slotCheckInOf({amountText, remark}, slotDate, nowMs);
    QCoro::Task<bool> submit = submitCheckIn(std::move(outcome));
    const bool ok = co_await std::move(submit);
    co_return ok;
}

QCoro::Task<bool> SavingsDetailNotifier::submitFreeCheckInAsync(bool cumulative, QString amountText, QString remark,
                                                                qint64 nowMs)
{
    SavingsCheckInOutcome outcome = freeCheckInOf({amountText, remark}, cumulative, nowMs);
    QCoro::Task<bool> submit = submitCheckIn(std::move(outcome));
    const bool ok = co_await std::move(submit);
    co_return ok;
}

QCoro::Task<bool> SavingsDetailNotifier::submitCheckIn(SavingsCheckInOutcome outcome)
{
    const qint64 planId = m_planId;
    std::function<QCoro::Task<>(std::shared_ptr<SavingsService>)> write =
        [this, planId, outcome](std::shared_ptr<SavingsService> s) -> QCoro::Task<> {
        // Refused input is thrown inside the write, so it reaches the dialog by the same path as a
        // refusal of the service.
        if (!outcome.isCheckIn())
            throw Failure(outcome.code, outcome.message);
        const SavingsCheckIn& c = *outcome.checkIn;
        // Made after the refusal check, so refused input leaves the last command id as it was.
        m_lastCommandId = fw::freshUuid();
        // The reference `c` points into the captured copy of `outcome`, which has to live until
        // this call is done. The action's step is applied by runDialog() around the whole write.
        co_await s->checkIn(m_lastCommandId, planId, c.atMs, c.remark, c.amount, c.target);
    };
    QCoro::Task<bool> run = runDialog(std::move(write));
    const bool ok = co_await std::move(run);
    co_return ok;
}

void SavingsDetailNotifier::submitSlotCheckIn(int index, const QString& amountText, const QString& remark)
{
    // The time is read at the moment of submitting and handed down, so waiting for the service
    // does not shift the check-in's instant.
    submitSlotCheckInAsync(index, amountText, remark, QDateTime::currentMSecsSinceEpoch());
}

void SavingsDetailNotifier::submitFreeCheckIn(bool cumulative, const QString& amountText, const QString& remark)
{
    submitFreeCheckInAsync(cumulative, amountText, remark, QDateTime::currentMSecsSinceEpoch());
}

} // namespace zm::savings
