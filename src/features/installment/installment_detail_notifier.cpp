/*
 * Turns one instalment plan and the accounts, books, categories and tags around it into display
 * values, and runs the writes on that plan. A change of input or plan id leads to inputsChanged(),
 * which reloads m_view, lets rebuild() derive the liability, summary and period rows, and signals
 * only what differs. The dialog setups read the same m_view and m_liability, so they match what
 * was last rebuilt. Posting, settling and deleting share write(), which lets one action run at a
 * time and reports through message() or deleted().
 */
#include "features/installment/installment_detail_notifier.h"
#include "core/local_zone.h"

#include "domain/entry/plain_amount.h"
#include "features/backup/backup_public.h"
#include "features/installment/installment_list_notifier.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::installment {

QString installmentFeeWayLabel(qint64 code)
{
    // Code 1 and unknown codes share the default, the fee spread over the periods.
    switch (code) {
    case 0: return QStringLiteral("首期全额收取");
    case 2: return QStringLiteral("末期全额收取");
    default: return QStringLiteral("每期均摊收取");
    }
}

QString installmentRoundingLabel(qint64 code)
{
    // Code 2 and unknown codes share the default, two decimals rounded half up.
    switch (code) {
    case 0: return QStringLiteral("保留两位小数（舍去余数）");
    case 1: return QStringLiteral("取整（四舍五入）");
    case 3: return QStringLiteral("取整（舍去余数）");
    default: return QStringLiteral("保留两位小数（四舍五入）");
    }
}

QString installmentRemainderLabel(qint64 code)
{
    return code == 1 ? QStringLiteral("计入末期") : QStringLiteral("计入首期");
}

namespace {

QString dateText(qint64 ms) { return ui::formatDate(localZoneDateOf(ms)); }

// Whether a credited period without records went into the early settlement.
bool mergedIntoSettlement(const InstallmentExtra& extra, qint64 n)
{
    const auto p = extra.settledPeriod();
    if (!extra.settledEarly() || !p)
        return false;
    const auto merged = extra.settledMergedPeriods();
    // With a stored list, a period is merged if it is listed and is not the settlement period
    // itself; without one, every later period counts. Settled in period 4 of 6 with no list,
    // periods 5 and 6 are merged; with the list 2, 4, 5, periods 2 and 5 are.
    return merged ? (n != *p && merged->contains(n)) : n > *p;
}

} // namespace

InstallmentDetailNotifier::InstallmentDetailNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// The body of a running write holds this across its awaits, so the action is told before the
// members are destroyed.
InstallmentDetailNotifier::~InstallmentDetailNotifier() { m_action.ownerGone(); }

void InstallmentDetailNotifier::setPlanId(int id)
{
    if (id == m_planId)
        return;
    m_planId = id;
    emit planIdChanged();
    // The plan is followed first, then inputsChanged() runs at once, so the former plan's data is
    // gone before this setter returns.
    followPlan();
    inputsChanged();
}

void InstallmentDetailNotifier::followPlan()
{
    // Zero is the value before QML assigns an id, and it names no plan to follow.
    if (m_planId > 0)
        inputs().follow(installmentDetailProvider(m_planId));
}

void InstallmentDetailNotifier::followInputs()
{
    inputs().follow(assetsProvider);
    inputs().follow(booksProvider);
    inputs().follow(tagsProvider);
    // Follows a plan id that was set before the inputs were; setPlanId() covers one set or changed
    // later.
    followPlan();
}

QString InstallmentDetailNotifier::title() const
{
    return m_view ? m_view->summary.row.name : QStringLiteral("分期详情");
}

QString InstallmentDetailNotifier::currencyCode() const
{
    if (!m_view)
        return ledger::kAnchorCurrency;
    // A deleted account, a missing currency and one that does not normalise all fall back to the
    // anchor currency.
    const auto a = m_accounts.constFind(m_view->summary.row.assetId);
    return ledger::normalizeCurrency(a != m_accounts.constEnd() ? a->currency : std::nullopt)
        .value_or(ledger::kAnchorCurrency);
}

void InstallmentDetailNotifier::inputsChanged()
{
    // Refilled before anything else, because currencyCode() and rebuild() look the plan's account
    // up here.
    m_accounts.clear();
    for (const db::Asset& a : inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>{}))
        m_accounts.insert(a.id, a);
    // The old status is taken before the fields are overwritten, so that statusChanged goes out
    // only on a real difference.
    const bool wasFound = found();
    const QString wasError = m_error, wasTitle = title();
    const bool wasLoading = m_loading;
    m_error.clear();
    m_view.reset();
    // A screen without a plan id counts as loading, not as a plan that was not found.
    m_loading = m_planId <= 0;
    if (m_planId > 0 && container()) {
        const fw::ProviderSnapshot s = container()->snapshot(installmentDetailProvider(m_planId), false);
        // Tested before hasValue: a snapshot in error shows its message and no plan, even if it
        // also carries a value.
        if (s.status == fw::ProviderStatus::error) {
            m_error = s.errorMessage;
        } else if (s.hasValue) {
            // The value may itself be empty, which leaves loading false, error empty and found()
            // false: the plan does not exist.
            m_view = fw::detail::fromVariant<std::optional<InstallmentDetailView>>(s.value);
        } else {
            m_loading = true;
        }
        // The categories are keyed by the plan's book, so they can be followed only once the plan
        // is known.
        if (m_view)
            inputs().follow(categoriesProvider(m_view->summary.row.bookId));
    }
    // Sent before rebuild(), so a handler of this signal still reads the former summary and
    // periods.
    if (wasFound != found() || wasError != m_error || wasTitle != title() || wasLoading != m_loading)
        emit statusChanged();
    // Copies of the old values, compared member by member after the rebuild; an input change that
    // alters no shown text sends neither signal.
    const InstallmentDetailSummary summary = m_summary;
    const QList<InstallmentPeriodRow> periods = m_periods;
    rebuild();
    if (summary != m_summary)
        emit summaryChanged();
    if (periods != m_periods)
        emit periodsChanged();
}

void InstallmentDetailNotifier::rebuild()
{
    m_summary = {};
    m_periods.clear();
    // Without a plan the summary and periods stay empty. m_liability keeps its last value, so its
    // readers must test m_view first, as settleSetup() does.
    if (!m_view)
        return;
    const InstallmentSummaryView& sv = m_view->summary;
    const db::Installment& p = sv.row;
    const bool hidden = inputs().amountMask().value_or(account::AmountMask()).hides(p.assetId);
    const QString symbol = installmentCurrencySymbol(currencyCode());
    auto money = [&](const BigInt& m) { return formatInstallmentAmount(m, symbol, hidden); };

    // Periods that still have at least one record. Groups numbered outside 1 to p.periods are left
    // out: in a 12-period plan, a group 0 or 13 does not count.
    QSet<qint64> live;
    for (const auto& group : m_view->recordsByPeriod) {
        if (!group.records.empty() && group.period >= 1 && group.period <= p.periods)
            live.insert(group.period);
    }
    // What is still owed depends on both the credited periods and those with live records, so
    // deleting a record can change it without a change to the plan's own progress. The casts turn
    // the stored codes into the rule enums.
    m_liability = computeEffectiveLiveInstallmentLiability(
        static_cast<InstallmentRounding>(p.calWay), p.chargeMinor, static_cast<FeeCharging>(p.chargeWay),
        sv.progress.creditedPeriods, sv.extra, live, p.periods, p.principalMinor,
        static_cast<RemainderPeriod>(p.remainderIn), p.startDate);
    const qint64 c = m_liability.effectiveCredited.size();
    const bool settled = sv.extra.settledEarly();
    const bool settleAllowed = !settled && !m_liability.isFinished;
    const qint64 next = sv.progress.nextPeriod;

    QHash<qint64, QString> books, categories;
    for (const auto& b : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>{}))
        books.insert(b.id, b.name);
    for (const auto& cat : inputs().valueOf(categoriesProvider(p.bookId)).value_or(std::vector<db::RecordCategory>{}))
        categories.insert(cat.id, cat.name);
    QHash<QString, QString> tagNames;
    for (const auto& t : inputs().valueOf(tagsProvider).value_or(std::vector<db::Tag>{}))
        tagNames.insert(t.tagId, t.name);
    const auto account = m_accounts.constFind(p.assetId);
    // Having no account is a state of its own, told apart from an account id that is no longer
    // found.
    const QString accountName = p.assetId == ledger::kNoAccount ? QStringLiteral("无账户")
        : account != m_accounts.constEnd()                      ? account->name
                                                                : QStringLiteral("账户已删除");
    // A plan without a category is named as a bill instalment; an id missing from the book's
    // categories reads as uncategorised.
    const QString categoryText = p.catId == ledger::kNoCategory ? QStringLiteral("账单分期")
                                                                : categories.value(p.catId, QStringLiteral("未分类"));
    QStringList tagChips;
    // A tag id with no known tag is shown as the id itself, so no chip disappears.
    for (const QString& id : parseInstallmentTags(p.tags))
        tagChips << tagNames.value(id, id);
    QString banner;
    if (settled) {
        const QString period =
            sv.extra.settledPeriod() ? QString::number(*sv.extra.settledPeriod()) : QStringLiteral("-");
        if (hidden) {
            // Placeholder %2 stands twice, so one masked text fills both amounts. A waived fee is
            // not mentioned here, which keeps even its existence hidden.
            banner =
                QStringLiteral("已于第 %1 期提前结清：结清本金 %2，实收结清手续费 %2").arg(period, ui::maskedText());
        } else {
            // An absent waived fee counts as zero, and the bracketed part appears only above zero.
            const BigInt waived = sv.extra.waivedFeeMinor().value_or(BigInt(0));
            banner = QStringLiteral("已于第 %1 期提前结清：结清本金 %2，实收结清手续费 %3%4")
                         .arg(period, money(sv.extra.settledPrincipalMinor().value_or(BigInt(0))),
                              money(sv.extra.settledFeeMinor().value_or(BigInt(0))),
                              waived > 0 ? QStringLiteral("（已免除手续费 %1）").arg(money(waived)) : QString());
        }
    }
    InstallmentDetailSummary& out = m_summary;
    out.label = m_liability.isFinished ? QStringLiteral("分期已完结") : QStringLiteral("剩余待入账总额");
    out.progressText = settled ? QStringLiteral("提前结清") : QStringLiteral("%1/%2 期").arg(c).arg(p.periods);
    // A finished plan shows a literal zero instead of the computed remainder.
    out.main = m_liability.isFinished ? ui::amountText(symbol + QStringLiteral("0.00"), hidden)
                                      : money(m_liability.remainingTotalMinor);
    out.done = int(c);
    // With 12 periods and 5 counted as credited this gives 7; the lower bound keeps a larger count
    // from going negative.
    out.remaining = int(qMax<qint64>(0, p.periods - c));
    out.principal = QStringLiteral("总本金: ") + money(p.principalMinor);
    out.fee = QStringLiteral("总手续费: ") + money(p.chargeMinor);
    out.remainingPrincipal = QStringLiteral("剩余本金: ") + money(m_liability.remainingPrincipalMinor);
    out.remainingFee = QStringLiteral("剩余手续费: ") + money(m_liability.remainingFeeMinor);
    // One arg() call with all three names substitutes them in a single pass, so a name containing
    // "%2" stays as typed.
    out.info = QStringLiteral("扣款账户：%1 · 分类：%2 · 账本：%3")
                   .arg(accountName, categoryText, books.value(p.bookId, QStringLiteral("默认账本")));
    out.rules = QStringLiteral("规则：%1 · %2 · 余数%3")
                    .arg(installmentFeeWayLabel(p.chargeWay), installmentRoundingLabel(p.calWay),
                         installmentRemainderLabel(p.remainderIn));
    out.tags = tagChips;
    out.banner = banner;
    // A next period beyond the last means none is left to post: with 12 periods, 13 hides the post
    // button. The actions as a whole stay visible while settling is still possible.
    out.showActions = next <= p.periods || settleAllowed;
    out.showPostNext = next <= p.periods;
    out.nextPeriod = int(next);
    out.postNextText = QStringLiteral("本期入账（第%1期）").arg(next);
    out.settleAllowed = settleAllowed;
    out.heading = QStringLiteral("分期还款计划（%1 期）").arg(p.periods);

    for (const InstallmentPeriodItem& item : sv.schedule) {
        const qint64 n = item.period;
        QString state;
        QList<InstallmentPostedRecord> rows;
        const auto& records = m_view->recordsOfPeriod(n);
        // The order decides the state: pending wins over everything, existing records over a
        // merge, and only a credited period with neither is called deleted.
        if (item.pending) {
            state = QStringLiteral("pending");
        } else if (!records.empty()) {
            state = QStringLiteral("records");
            for (const db::LedgerRecord& r : records) {
                // The fee type is tested before the category, so a fee record is titled as a fee
                // whatever its category.
                const bool fee = r.type == qint64(ledger::RecordType::fee);
                const QString title = fee                  ? QStringLiteral("分期手续费")
                    : r.recordCatId == ledger::kNoCategory ? QStringLiteral("分期还款本金")
                                                           : categories.value(r.recordCatId, QStringLiteral("未分类"));
                const QDateTime time = QDateTime::fromMSecsSinceEpoch(r.recordTime);
                // Without a remark the time has room and is shown in full; with one, only the date
                // follows it.
                const QString subtitle = r.remark.isEmpty()
                    ? ui::formatDateTime(time)
                    : r.remark + QStringLiteral(" · ") + ui::formatDate(time.date());
                // A positive amount is money spent and gets a minus sign; a negative one is
                // negated and gets a plus, so -500 minor units read as plus 500.
                const BigInt amount = r.moneyMinor;
                const QString amountText =
                    ui::amountText(amount < 0 ? QStringLiteral("+") + symbol + ui::formatMinor(-amount)
                                              : QStringLiteral("-") + symbol + ui::formatMinor(amount),
                                   hidden);
                InstallmentPostedRecord row;
                row.id = r.recordId;
                row.fee = fee;
                row.title = title;
                row.subtitle = subtitle;
                row.amount = amountText;
                rows << row;
            }
        } else if (mergedIntoSettlement(sv.extra, n)) {
            state = QStringLiteral("merged");
        } else {
            state = QStringLiteral("deleted");
        }
        // A period without a fee names the principal alone.
        const QString planned = item.feeMinor == 0
            ? QStringLiteral("计划本金 ") + money(item.principalMinor)
            : QStringLiteral("计划本金 %1 + 手续费 %2").arg(money(item.principalMinor), money(item.feeMinor));
        InstallmentPeriodRow row;
        row.n = int(n);
        row.header = QStringLiteral("第 %1/%2 期 · %3").arg(n).arg(p.periods).arg(dateText(item.dateMs));
        row.status = item.pending ? QStringLiteral("待入账") : QStringLiteral("已入账");
        row.planned = planned;
        row.total = money(item.totalMinor());
        row.state = state;
        // Filled for every row, posted ones included; only the next period gets the regular
        // wording, the others read as posted ahead.
        row.postText = n == next ? QStringLiteral("本期入账") : QStringLiteral("提前入账");
        // The fallback 0 only fills rows of a plan with no settlement period, and those never have
        // the merged state.
        row.mergedText = QStringLiteral("已随第 %1 期合并提前结清").arg(sv.extra.settledPeriod().value_or(0));
        row.records = rows;
        m_periods << row;
    }
}

InstallmentPostSetup InstallmentDetailNotifier::postSetup(int period, bool repost) const
{
    // Also guards the lookup below, which expects the schedule in period order from 1: period 3 is
    // at index 2.
    if (!m_view || period < 1 || period > m_view->summary.schedule.size())
        return {};
    const db::Installment& p = m_view->summary.row;
    const InstallmentPeriodItem& item = m_view->summary.schedule.at(period - 1);
    const QString symbol = installmentCurrencySymbol(currencyCode());
    // A repost is worded as such even if its period is also the next one.
    const QString title = repost                        ? QStringLiteral("补记第 %1 期账单？").arg(period)
        : period == m_view->summary.progress.nextPeriod ? QStringLiteral("确认本期入账？")
                                                        : QStringLiteral("提前入账第 %1 期？").arg(period);
    // The line break belongs to the fee line, so a period without a fee leaves no blank line in
    // the body.
    const QString feeLine =
        item.feeMinor == 0 ? QString() : QStringLiteral("\n手续费：") + formatInstallmentAmount(item.feeMinor, symbol);
    InstallmentPostSetup out;
    out.title = title;
    out.body = QStringLiteral("分期：%1（第 %2/%3 期）\n本金：%4%5\n入账后将生成对应账单并更新账户余额。")
                   .arg(p.name)
                   .arg(period)
                   .arg(p.periods)
                   .arg(formatInstallmentAmount(item.principalMinor, symbol), feeLine);
    return out;
}

InstallmentSettleSetup InstallmentDetailNotifier::settleSetup() const
{
    if (!m_view)
        return {};
    const db::Installment& p = m_view->summary.row;
    const QString code = currencyCode();
    const QString symbol = installmentCurrencySymbol(code);
    // A negative remainder becomes zero, since checkSettleFee() would reject a negative default.
    const BigInt defaultFee = m_liability.remainingFeeMinor > 0 ? m_liability.remainingFeeMinor : BigInt(0);
    InstallmentSettleSetup out;
    out.text = QStringLiteral("分期：%1\n剩余未入账期数：%2 期\n一次性结清剩余本金：%3")
                   .arg(p.name)
                   .arg(p.periods - m_liability.effectiveCredited.size())
                   .arg(formatInstallmentAmount(m_liability.remainingPrincipalMinor, symbol));
    // Carries no currency sign, because the dialog gets that separately as prefix.
    out.defaultFee = ui::formatMinor(defaultFee);
    out.prefix = code == ledger::kAnchorCurrency ? QStringLiteral("¥ ") : code + QLatin1Char(' ');
    return out;
}

InstallmentDeleteSetup InstallmentDetailNotifier::deleteSetup() const
{
    if (!m_view)
        return {};
    // Taken from allRecords, not from the rows built for the schedule.
    const qint64 count = qint64(m_view->allRecords.size());
    InstallmentDeleteSetup out;
    out.text = QStringLiteral("确定删除“%1”？信用卡未入账分期负债将同步移除。").arg(m_view->summary.row.name);
    out.recordCount = int(count);
    out.checkboxText = QStringLiteral("同时删除已生成的关联账单（共 %1 笔）并恢复账户余额").arg(count);
    return out;
}

InstallmentFeeCheck InstallmentDetailNotifier::checkSettleFee(const QString& feeText, bool waive) const
{
    InstallmentFeeCheck out;
    try {
        // Waiving makes the fee zero without parsing, so unreadable text left in the field does
        // not block the dialog.
        const Money fee = waive ? Money::zero() : entry::parsePlainAmount(feeText);
        if (fee.units() < 0)
            out.error = QStringLiteral("结清手续费不能为负数");
        else
            out.ok = true;
    } catch (const Failure&) {
        // std::current_exception() is non-null only while the exception is being handled, so the
        // text must be made inside the catch.
        out.error = failureMessageOf(std::current_exception());
    }
    return out;
}

// The returned task is not awaited; write() turns failures of the action into messages. The
// deletion flag and the fee are fillers that the post branch ignores.
void InstallmentDetailNotifier::post(int period) { write(QStringLiteral("post"), period, false, Money::zero()); }

void InstallmentDetailNotifier::settle(const QString& feeText, bool waive)
{
    Money fee = Money::zero();
    try {
        // The text is parsed anew, as checkSettleFee() hands back only a verdict. A parse failure
        // becomes a message and nothing is written.
        fee = waive ? Money::zero() : entry::parsePlainAmount(feeText);
    } catch (const Failure&) {
        emit message(failureMessageOf(std::current_exception()));
        return;
    }
    // Keeps the parsed units but labels them with the plan's currency; period 0 is a filler here.
    write(QStringLiteral("settle"), 0, false, Money::minor(fee.units(), currencyCode()));
}

void InstallmentDetailNotifier::deleteInstallment(bool deleteRecords)
{
    write(QStringLiteral("delete"), 0, deleteRecords, Money::zero());
}

// The parameters are taken by value because the coroutine can outlive the call and its arguments.
QCoro::Task<> InstallmentDetailNotifier::write(QString kind, qint64 period, bool deleteRecords, Money fee)
{
    fw::ProviderContainer* c = container();
    // A call made while another write runs is dropped without a message.
    if (!c || m_action.busy() || m_planId <= 0)
        co_return;
    // Copied, because m_planId may change while the action waits; the write stays with the plan it
    // was started on.
    const qint64 planId = m_planId;
    // Raised for each accepted write and put into the payload of its command id. Posting period 3,
    // deleting its records and posting it again thus gives two different payloads.
    const qint64 counter = ++m_counter;
    // The captures live in the closure, not in the coroutine's frame, so the closure has to
    // outlast every await inside it.
    std::function<QCoro::Task<>()> body = [this, c, kind, period, deleteRecords, fee, planId,
                                           counter]() -> QCoro::Task<> {
        std::shared_ptr<InstallmentService> s = co_await m_action.step(c->read(installmentServiceProvider));
        if (kind == QLatin1String("post")) {
            const QString id = m_commandIds.forPayload(Json::array({"post", planId, period, counter}));
            // The success message follows only when this step returns; an exception skips it and
            // goes to the failure handler.
            co_await m_action.step(s->postPeriod(id, planId, period));
            emit message(QStringLiteral("第 %1 期已入账").arg(period));
        } else if (kind == QLatin1String("settle")) {
            const QString id = m_commandIds.forPayload(Json::array({"settle-early", planId, fee.toJson(), counter}));
            co_await m_action.step(s->settleEarly(id, planId, fee));
            emit message(QStringLiteral("已完成提前结清"));
        } else {
            // This branch takes every kind other than post and settle, so a new kind needs its own
            // test above it.
            const QString id = m_commandIds.forPayload(Json::array({"delete", planId, deleteRecords, counter}));
            co_await m_action.step(s->deleteInstallment(id, deleteRecords, planId));
            // Success is told by this signal alone, with no message text.
            emit deleted();
        }
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        // Clears the error held by the action, so the failure is shown once as a message and does
        // not linger as state.
        m_action.clearError();
        emit message(failureMessageOf(e));
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::installment
