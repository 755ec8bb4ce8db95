/*
 * Turns the stored periodic rules into tab labels and cards and runs the screen's writes. Followed
 * providers drive inputsChanged, which rebuilds the labels and the three pages and signals the
 * group that differs. Writes go the other way: catchUp, pause, resume and deleteRule start
 * coroutines that run through m_action and fetch the service from the container, while selectTab
 * writes the tab provider. Without a container these calls do nothing.
 */
#include "features/periodic/periodic_list_notifier.h"
#include "features/backup/backup_public.h"

#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_labels.h"
#include "domain/periodic/periodic_records.h"
#include "domain/stats/category_stats.h"
#include "ui/kit/display_format.h"

namespace zm::periodic {

namespace {

// Indexed by the stored state number, as the pages are: 0 running, 1 ended, 2 disabled.
const std::array<QString, 3> kTabTitles{QStringLiteral("进行中"), QStringLiteral("已结束"), QStringLiteral("已停用")};

// The pointer leads into `accounts`, so it is valid while that vector lives unchanged; an unknown
// id gives nullptr.
const db::Asset* findPeriodicAsset(const std::vector<db::Asset>& accounts, qint64 id)
{
    for (const db::Asset& a : accounts) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

ui::OptionValue menuEntry(const char* value, const char* label)
{
    return ui::OptionValue{
        .value = QString::fromLatin1(value), .label = QString::fromUtf8(label), .subtitle = {}, .tileKey = {}};
}

} // namespace

// For a transfer, a missing account outranks an inactive one: with the source hidden and the
// target gone, the text is the deleted one.
QString periodicAccountIssue(const db::RecordPeriod& rule, const std::vector<db::Asset>& accounts)
{
    const QString deleted = QStringLiteral("关联账户已删除，暂停补记");
    const QString unusable = QStringLiteral("关联账户已隐藏或归档，暂停补记");
    if (rule.recordType == qint64(PeriodRecordType::transfer)) {
        const db::Asset* from = findPeriodicAsset(accounts, rule.assetId);
        const db::Asset* to = findPeriodicAsset(accounts, rule.assetId2);
        if (!from || !to)
            return deleted;
        if (from->status != ledger::kAccountActive || to->status != ledger::kAccountActive)
            return unusable;
        return {};
    }
    // Has to precede the lookup: a rule without an account has no issue, and a failed search for
    // kNoAccount would report it as deleted.
    if (rule.assetId == ledger::kNoAccount)
        return {};
    const db::Asset* a = findPeriodicAsset(accounts, rule.assetId);
    if (!a)
        return deleted;
    return a->status != ledger::kAccountActive ? unusable : QString();
}

PeriodicCard periodicCardOf(const db::RecordPeriod& r, std::span<const stats::CategoryMeta> categories,
                            std::span<const ledger::LabelAccount> accounts, const std::vector<db::Asset>& assets,
                            const std::vector<db::AccountBook>& books)
{
    const bool transfer = r.recordType == qint64(PeriodRecordType::transfer);
    const bool income = r.recordType == qint64(PeriodRecordType::income);
    const QString amount = ui::formatMinor(r.moneyMinor);
    QStringList detail;
    detail << (transfer ? assetName(accounts, r.assetId) + QStringLiteral(" → ") + assetName(accounts, r.assetId2)
                        : assetName(accounts, r.assetId));
    if (r.feeMinor > 0)
        detail << QStringLiteral("手续费 ¥") + ui::formatMinor(r.feeMinor);
    for (const db::AccountBook& book : books) {
        if (book.id == r.bookId) {
            detail << book.name;
            break;
        }
    }
    if (!r.remark.isEmpty())
        detail << r.remark;
    const QString schedule = formatPeriodCycleSummary(int(r.frequency), int(r.periodType), r.periodTypeDate)
        + QStringLiteral(" · ") + formatPeriodEndSummary(r.periodEndDate) + QStringLiteral(" · 已记 ")
        + QString::number(r.periodAddTimes) + QStringLiteral(" 次");
    // Ended and disabled rules get no next date, and neither does a running one for which
    // computeNextDueDate finds none.
    QString next;
    if (r.state == qint64(PeriodState::running)) {
        if (const auto due = computeNextDueDate(scheduleSpecOf(r)))
            next = QStringLiteral("下次: ") + due->formatIso();
    }
    // Entries appear in the order they are added. An ended rule gets neither pause nor resume, so
    // state 1 yields history, edit and delete.
    QList<ui::OptionValue> menu{menuEntry("history", "查看历史账单"), menuEntry("edit", "编辑")};
    if (r.state == qint64(PeriodState::running))
        menu << menuEntry("pause", "停用");
    if (r.state == qint64(PeriodState::disabled))
        menu << menuEntry("resume", "设为进行中");
    menu << menuEntry("delete", "删除");
    // A record type that is neither transfer nor income is shown as an expense, in both sign and
    // kind.
    return PeriodicCard{
        .id = r.id,
        .state = int(r.state),
        .title = transfer ? QStringLiteral("转账") : ledger::categoryName(categories, r.catId),
        .amount = transfer ? QStringLiteral("¥") + amount
            : income       ? QStringLiteral("+¥") + amount
                           : QStringLiteral("-¥") + amount,
        .amountKind = transfer ? QStringLiteral("transfer")
            : income           ? QStringLiteral("income")
                               : QStringLiteral("expense"),
        .detail = detail.join(QStringLiteral(" · ")),
        .schedule = schedule,
        .next = next,
        .issue = periodicAccountIssue(r, assets),
        .menu = menu,
    };
}

// Generated entries win over skipped ones: with 3 generated and 2 skipped, the text mentions the 3
// alone. The skipped count has its own place in the banner that catchUpAsync sets.
QString periodicCatchUpMessage(const CatchUpResult& result)
{
    if (result.generatedCount() > 0)
        return QStringLiteral("已自动补记 %1 笔到期周期账单").arg(result.generatedCount());
    if (result.skippedCount() == 0)
        return QStringLiteral("暂无需要补记的到期账单");
    return QStringLiteral("有 %1 条到期规则因账户或汇率不可用已跳过").arg(result.skippedCount());
}

PeriodicListNotifier::PeriodicListNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    for (const QString& title : kTabTitles)
        m_tabLabels << title;
}

// Tells m_action while the members still exist, because the bodies and handlers handed to it
// capture `this`.
PeriodicListNotifier::~PeriodicListNotifier() { m_action.ownerGone(); }

void PeriodicListNotifier::followInputs()
{
    inputs().follow(periodicTabProvider);
    inputs().follow(periodicStateCountsProvider);
    // All three states are followed, not just the shown one, because inputsChanged builds the
    // three pages together.
    for (qint64 state = 0; state < 3; ++state)
        inputs().follow(periodicRulesByStateProvider(state));
    inputs().follow(periodicAllCategoriesProvider);
    inputs().follow(assetsProvider);
    inputs().follow(booksProvider);
}

void PeriodicListNotifier::inputsChanged()
{
    // Copies of the old values, since m_tab and m_tabLabels are overwritten in place and compared
    // near the end.
    const qint64 shownTab = m_tab;
    const QStringList shownLabels = m_tabLabels;
    const qint64 tab = inputs().valueOf(periodicTabProvider).value_or(0);
    // Any other number, such as 5 or -1, falls back to the running tab.
    m_tab = tab == 1 || tab == 2 ? tab : 0;
    const auto counts = inputs().valueOf(periodicStateCountsProvider);
    m_tabLabels.clear();
    // The zeros used without counts are not shown, as the labels then stay bare; with 4 running
    // rules the first label reads "进行中 (4)".
    const std::array<qint64, 3> values = counts
        ? std::array<qint64, 3>{counts->runningCount, counts->endedCount, counts->disabledCount}
        : std::array<qint64, 3>{};
    for (int i = 0; i < 3; ++i)
        m_tabLabels << (counts ? kTabTitles[i] + QStringLiteral(" (%1)").arg(values[i]) : kTabTitles[i]);

    const auto categories = inputs().valueOf(periodicAllCategoriesProvider).value_or(std::vector<db::RecordCategory>());
    const auto assets = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>());
    const auto books = inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>());
    std::vector<stats::CategoryMeta> metas;
    for (const db::RecordCategory& c : categories)
        metas.push_back(stats::categoryMetaOf(c));
    std::vector<ledger::LabelAccount> accounts;
    for (const db::Asset& a : assets)
        accounts.push_back(ledger::labelAccountOf(a));

    QList<PeriodicPage> pages;
    for (qint64 state = 0; state < 3; ++state) {
        fw::ProviderContainer* c = container();
        const fw::ProviderSnapshot snap =
            c ? c->snapshot(periodicRulesByStateProvider(state), false) : fw::ProviderSnapshot();
        // A page that has a value keeps its cards and hides an error; loading needs both value and
        // error to be absent.
        PeriodicPage tabPage{.loading = !snap.hasValue && snap.errorMessage.isEmpty(),
                             .error = snap.hasValue ? QString() : snap.errorMessage,
                             .items = {}};
        for (const db::RecordPeriod& r :
             inputs().valueOf(periodicRulesByStateProvider(state)).value_or(std::vector<db::RecordPeriod>()))
            tabPage.items << periodicCardOf(r, metas, accounts, assets, books);
        pages << tabPage;
    }
    if (m_tab != shownTab || m_tabLabels != shownLabels)
        emit tabsChanged();
    if (pages != m_pages) {
        m_pages = std::move(pages);
        emit pagesChanged();
    }
}

void PeriodicListNotifier::setSyncing(bool syncing)
{
    if (m_syncing == syncing)
        return;
    m_syncing = syncing;
    emit syncingChanged();
}

void PeriodicListNotifier::setBanner(const QString& banner)
{
    if (m_banner == banner)
        return;
    m_banner = banner;
    emit bannerChanged();
}

// m_tab is not touched here: the choice goes to the tab provider and comes back through
// inputsChanged.
void PeriodicListNotifier::selectTab(int tab)
{
    if (container())
        PeriodicTabNotifier::select(*container(), tab);
}

void PeriodicListNotifier::catchUp(bool notify, bool initial)
{
    // Returns early only when the pending flag is known and true; a snapshot without a value lets
    // the catch-up run.
    if (initial && container()) {
        const fw::ProviderSnapshot pending = container()->snapshot(initialStartupSyncPendingProvider, false);
        if (pending.hasValue && pending.value.toBool())
            return;
    }
    catchUpAsync(notify);
}

QCoro::Task<> PeriodicListNotifier::catchUpAsync(bool notify)
{
    fw::ProviderContainer* c = container();
    if (!c)
        co_return;
    // Comes after the container check, so that early return cannot leave syncing on; the body and
    // the failure handler both clear it again.
    setSyncing(true);
    std::function<QCoro::Task<>()> body = [this, c, notify]() -> QCoro::Task<> {
        std::shared_ptr<PeriodicService> service = co_await m_action.step(c->read(periodicServiceProvider));
        const CatchUpResult result = co_await m_action.step(service->runCatchUp(true));
        setSyncing(false);
        // A throttled result leaves the banner as it was; any other sets it or, with nothing
        // skipped, empties it.
        if (!result.throttled) {
            setBanner(result.skippedCount() > 0
                          ? QStringLiteral("有 %1 条到期周期规则因关联账户不可用或外币汇率缺失已跳过自动入账。")
                                .arg(result.skippedCount())
                          : QString());
        }
        if (notify)
            emit message(periodicCatchUpMessage(result));
    };
    fw::AsyncAction::FailureHandler failed = [this, notify](std::exception_ptr e) {
        setSyncing(false);
        if (notify)
            emit message(QStringLiteral("补记失败: ") + failureMessageOf(e));
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

QCoro::Task<> PeriodicListNotifier::ruleActionAsync(QString action, qint64 id)
{
    fw::ProviderContainer* c = container();
    if (!c)
        co_return;
    std::function<QCoro::Task<>()> body = [this, c, action, id]() -> QCoro::Task<> {
        std::shared_ptr<PeriodicService> service = co_await m_action.step(c->read(periodicServiceProvider));
        // The fresh uuid makes the payload differ per request, so pausing the same rule twice does
        // not present the same payload to m_commandIds.
        const QString commandId =
            m_commandIds.forPayload(Json::array({action.toStdString(), id, fw::freshUuid().toStdString()}));
        // Whatever is not pause or resume deletes the rule, so a new action needs its own branch
        // before the last one.
        if (action == QLatin1String("pause"))
            co_await m_action.step(service->pausePeriod(commandId, id));
        else if (action == QLatin1String("resume"))
            co_await m_action.step(service->resumePeriod(commandId, id));
        else
            co_await m_action.step(service->deletePeriod(commandId, id));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.launch(std::move(body), std::move(failed));
}

// The returned task is dropped here and in the two calls below: success sends no message, a
// failure arrives through `message`.
void PeriodicListNotifier::pause(int id) { ruleActionAsync(QStringLiteral("pause"), id); }
void PeriodicListNotifier::resume(int id) { ruleActionAsync(QStringLiteral("resume"), id); }
void PeriodicListNotifier::deleteRule(int id) { ruleActionAsync(QStringLiteral("delete"), id); }

} // namespace zm::periodic
