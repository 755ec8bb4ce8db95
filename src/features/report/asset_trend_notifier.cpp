/*
 * Turns the trend providers into finished texts and rows for the trend screen, and the asset
 * overview into a few figures. Input changes arrive in inputsChanged, which refreshes the caches
 * and calls publish; publish builds each group, stores what differs and then emits. Until the
 * opening scope has been written into the shared filter after the first frame, m_pending holds it,
 * and results for it are computed here whenever the shared filter differs. Choices of year,
 * perspective, currency and scope write provider state and come back through the followed inputs.
 */
#include "features/report/asset_trend_notifier.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/settings/settings_service.h"
#include "features/framework/shown_groups.h"
#include "features/report/trend_chart_geometry.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>

#include <algorithm>

namespace zm::report {

namespace {

// The stored values of the year mode. restoreYearMode tests only for this one, so any other stored
// text opens on the current year.
const QString kAllTimeMode = QStringLiteral("1");
const QString kYearMode = QStringLiteral("0");

// Copies the fields across so that shouldMaskAssetOverviewSummary, which works on overview
// accounts, can judge trend accounts too.
account::OverviewAccount overviewOf(const TrendAccount& a)
{
    account::OverviewAccount o;
    o.id = a.id;
    o.type = a.type;
    o.subType = a.subType;
    o.balanceMinor = a.balanceMinor;
    o.isEffectiveAsset = a.isEffectiveAsset;
    o.status = a.status;
    o.currency = a.currency;
    o.creditInfo = a.creditInfo;
    return o;
}

std::vector<account::OverviewAccount> overviewsOf(const std::vector<TrendAccount>& accounts)
{
    std::vector<account::OverviewAccount> out;
    out.reserve(accounts.size());
    for (const TrendAccount& a : accounts)
        out.push_back(overviewOf(a));
    return out;
}

// Carries no currency symbol; buildFlowRows puts the symbol of the trend result in front.
QString plainAmount(const BigInt& minor) { return scaledDecimalText(minor, 2); }

int trendScreenYear() { return QDate::currentDate().year(); }

// The local time zone decides the year: a record made late on 31 December in UTC already belongs
// to the next year in a zone ahead of it.
int localYearOf(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).date().year(); }

} // namespace

// ---- rules of the screen ---------------------------------------------------------

QString assetTrendTitle(const AssetTrendFilter& scope, const TrendAccount* account)
{
    switch (scope.kind()) {
    case AssetTrendFilter::Kind::singleAsset:
        // The account is null while the list loads or when the id is not in it; the general title
        // stands in until a later publish finds the name.
        return account ? account->name + QStringLiteral(" 趋势") : QStringLiteral("单账户趋势");
    case AssetTrendFilter::Kind::customGroup: return scope.groupName().value_or(QString()) + QStringLiteral(" 趋势");
    case AssetTrendFilter::Kind::category:
        switch (scope.categoryValue()) {
        case 0: return QStringLiteral("普通资金趋势");
        case 6: return QStringLiteral("信用账户趋势");
        case 99: return QStringLiteral("借出债权趋势");
        case 100: return QStringLiteral("借入债务趋势");
        default: return QStringLiteral("分类资产趋势");
        }
    case AssetTrendFilter::Kind::allEffective: break;
    }
    return QStringLiteral("资产趋势");
}

// True for any code other than CNY and also for a text that cannot be normalised to a code. An
// account without a currency offers no switch.
bool offersOriginalCurrency(const std::optional<QString>& currency)
{
    if (!currency)
        return false;
    const std::optional<QString> code = ledger::normalizeCurrency(*currency);
    return !code || *code != QLatin1String("CNY");
}

// Reads the account id of a route, which may come as a number or as text: 12, 12.0 and " 12 " give
// 12, while 12.5, "abc", null and an undefined value give none. None opens the screen on all
// accounts.
std::optional<qint64> parseTrendAssetId(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
        || value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // The round trip through an integer tells whole numbers from fractions: 12.5 becomes 12,
        // which differs, so it is refused instead of opening account 12.
        if (d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    bool ok = false;
    const qint64 id = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The text form of a scope, such as "category:6", "asset:12" or "all", which trendScopeOfKey reads
// back. trendPickerAccountRows writes the asset form itself, so a change of format touches all
// three functions.
QString trendScopeKey(const AssetTrendFilter& scope)
{
    switch (scope.kind()) {
    case AssetTrendFilter::Kind::category: return QStringLiteral("category:") + QString::number(scope.categoryValue());
    case AssetTrendFilter::Kind::customGroup: return QStringLiteral("group:") + scope.groupName().value_or(QString());
    case AssetTrendFilter::Kind::singleAsset: return QStringLiteral("asset:") + QString::number(scope.assetId());
    case AssetTrendFilter::Kind::allEffective: break;
    }
    return QStringLiteral("all");
}

std::optional<AssetTrendFilter> trendScopeOfKey(const QString& key)
{
    if (key == QLatin1String("all"))
        return AssetTrendFilter::allEffective();
    // Splits at the first colon only, so a group name may contain colons: "group:a:b" gives the
    // group "a:b". A key without a colon other than "all" is no scope.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString kind = key.left(colon);
    const QString rest = key.mid(colon + 1);
    bool ok = false;
    if (kind == QLatin1String("group"))
        return AssetTrendFilter::customGroup(rest);
    if (kind == QLatin1String("category")) {
        const int category = rest.toInt(&ok);
        // A number that does not parse gives no scope, and chooseScope then leaves the filter as
        // it is.
        return ok ? std::optional(AssetTrendFilter::category(category)) : std::nullopt;
    }
    if (kind == QLatin1String("asset")) {
        const qint64 id = rest.toLongLong(&ok);
        return ok ? std::optional(AssetTrendFilter::singleAsset(id)) : std::nullopt;
    }
    return std::nullopt;
}

// The filled part of the overview ring, net worth over assets within 0..1. Masked amounts give 0,
// so the ring does not hint at them, and assets of 0 or less give 0 before the division. A
// negative net worth is clamped to 0.
double overviewRingRatio(const BigInt& netMinor, const BigInt& assetMinor, bool masked)
{
    if (masked || assetMinor <= 0)
        return 0;
    const double ratio = std::clamp(netMinor.convert_to<double>() / assetMinor.convert_to<double>(), 0.0, 1.0);
    // Keeps a visible gap while there is any debt: net 995 of assets 1000 is 0.995 and becomes
    // 0.98. Only a ratio of exactly 1 fills the ring.
    return ratio > 0.98 && ratio < 1.0 ? 0.98 : ratio;
}

// ---- AssetTrendNotifier --------------------------------------------------------------

AssetTrendNotifier::AssetTrendNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_pending(AssetTrendFilter::allEffective())
{
    // The trend and the distribution recompute on each change: a refresh's
    // burst computes them once.
    foldDeferredInputChanges();
    // m_pending already holds the scope of all accounts, so a screen opened without an account id
    // also has a scope to hand over in firstFrameDrawn.
    publish();
}

void AssetTrendNotifier::publish()
{
    // The account list and its matching part are kept for one publish, because several groups read
    // them. Emptying them first drops what a call between two publishes may have left; emptying
    // them after the builds keeps later readers from getting old accounts.
    m_shownAccounts.reset();
    m_shownMatching.reset();
    HeaderShown header = buildHeader();
    DistributionShown distribution = buildDistribution();
    ChartShown chart = buildChart();
    PickerShown picker = buildPicker();
    QString error = buildErrorMessage();
    m_shownAccounts.reset();
    m_shownMatching.reset();

    // Every group is stored before any signal goes out, so a handler that
    // reads another group sees the same state.
    const bool headerMoved = fw::replaceIfDifferent(m_header, std::move(header));
    const bool distributionMoved = fw::replaceIfDifferent(m_distribution, std::move(distribution));
    const bool chartMoved = fw::replaceIfDifferent(m_chart, std::move(chart));
    const bool pickerMoved = fw::replaceIfDifferent(m_picker, std::move(picker));
    const bool errorMoved = fw::replaceIfDifferent(m_error, std::move(error));
    // The row models combine parts of these groups, so a change in any of them sets the rows
    // again. The header counts because a single account shows no legend. This happens before the
    // signals, so that handlers find the rows up to date.
    if (headerMoved || distributionMoved || chartMoved) {
        const QList<TrendLegendRow> shownLegend =
            m_header.singleAccount ? QList<TrendLegendRow>() : m_distribution.legend;
        m_columnRows.setRows(shownLegend, m_chart.flowRows);
        m_legendRows.setRows(shownLegend, {});
        m_flowRows.setRows({}, m_chart.flowRows);
    }
    if (headerMoved)
        emit headerChanged();
    if (distributionMoved)
        emit distributionChanged();
    if (chartMoved)
        emit chartChanged();
    if (pickerMoved)
        emit pickerChanged();
    if (errorMoved)
        emit errorChanged();
    // The points may have changed under a selected index, so its key is looked up again even when
    // the index stayed the same.
    publishSelection();
}

void AssetTrendNotifier::publishSelection()
{
    SelectionShown selection;
    // -1 stands for no selection.
    selection.index = m_selected.value_or(-1);
    const AssetTrendResult* t = trend();
    // A shorter trend can leave the index past its end: with index 11 and 3 points the key stays
    // empty instead of reading outside the list.
    if (t && m_selected && *m_selected >= 0 && *m_selected < int(t->points.size()))
        selection.key = t->points[size_t(*m_selected)].key;
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    emit selectionChanged();
}

// The coroutines of restoreYearMode and writeMode capture this object, so the action must learn
// that its owner goes; they see it as OwnerGone.
AssetTrendNotifier::~AssetTrendNotifier() { m_action.ownerGone(); }

// Follows the providers that this class reads through inputs().valueOf. A newly read provider
// belongs in this list as well, otherwise its changes do not reach inputsChanged.
void AssetTrendNotifier::followInputs()
{
    inputs().follow(trendFilterProvider);
    inputs().follow(trendPerspectiveProvider);
    inputs().follow(trendSelectedYearProvider);
    inputs().follow(trendUseOriginalCurrencyProvider);
    inputs().follow(trendAccountsProvider);
    inputs().follow(trendRecordsProvider);
    inputs().follow(trendRateTableProvider);
    inputs().follow(trendBookStartDaysProvider);
    inputs().follow(assetTrendResultProvider);
    inputs().follow(assetDistributionProvider);
    inputs().follow(assetListDisplayPrefsProvider);
    inputs().follow(assetsProvider);
}

void AssetTrendNotifier::setAssetId(const QVariant& value)
{
    const std::optional<qint64> id = parseTrendAssetId(value);
    // The raw value is kept before the comparison, so the property reads back what was written
    // even when it parses to the same id.
    m_assetIdValue = value;
    // m_openedOnce lets writes before the first frame through even for an equal id. After it, the
    // same account again is ignored and the shared filter stays as the user left it.
    if (id == m_assetId && m_openedOnce)
        return;
    const bool changedAccount = m_openedOnce && id != m_assetId;
    m_assetId = id;
    m_pending = id ? AssetTrendFilter::singleAsset(*id) : AssetTrendFilter::allEffective();
    emit assetIdChanged();
    if (changedAccount) {
        // The same screen opened for another account: the opening repeats
        // without reading the year mode.
        m_selected.reset();
        m_firstOpening = false;
        // Runs before the publish below, so the new account's title appears with its own figures
        // or none, not with those of the former account.
        computeOwnResults();
        // Queued, so the shared filter is written once the current event is done and not in the
        // middle of the property write. With this object as context the call is dropped if the
        // object is destroyed first.
        QTimer::singleShot(0, this, [this] { firstFrameDrawn(); });
        publish();
    }
}

// Hands the pending scope over to the shared filter. Without a container or a pending scope it
// does nothing, so a repeated call cannot overwrite a scope chosen since.
void AssetTrendNotifier::firstFrameDrawn()
{
    fw::ProviderContainer* c = container();
    if (!c || !m_pending)
        return;
    m_openedOnce = true;
    // Copied, because m_pending is emptied before the writes: an inputsChanged that they set off
    // must already take the branch for the shared results.
    const AssetTrendFilter scope = *m_pending;
    // The own results stay until the app-wide ones follow the new scope.
    m_pending.reset();
    c->setState(trendFilterProvider, scope);
    // The switch belongs to one account's currency, so a choice made for an earlier scope is not
    // carried into this one.
    c->setState(trendUseOriginalCurrencyProvider, false);
    if (m_firstOpening) {
        m_firstOpening = false;
        // Not awaited: the screen goes on with the year held now and follows the stored mode when
        // it has been read.
        QCoro::Task<> read = restoreYearMode();
        Q_UNUSED(read);
    }
    // Publishes at once for the handed-over scope instead of waiting for the providers to report.
    inputsChanged();
}

QCoro::Task<> AssetTrendNotifier::restoreYearMode()
{
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        try {
            fw::ProviderContainer* c = container();
            if (!c)
                co_return;
            QCoro::Task<std::shared_ptr<AssetTrendQueries>> reading = c->read(assetTrendQueriesProvider);
            std::shared_ptr<AssetTrendQueries> q = co_await m_action.step(std::move(reading));
            QCoro::Task<QString> modeRead = q->getAssetTrendMode();
            const QString mode = co_await m_action.step(std::move(modeRead));
            // The container is asked for again, since it may have gone during the two waits. An
            // empty year stands for all time.
            if (fw::ProviderContainer* now = container())
                now->setState(trendSelectedYearProvider,
                              mode == kAllTimeMode ? std::optional<int>() : std::optional<int>(trendScreenYear()));
        } catch (const fw::OwnerGone&) {
            // The end of the owner is not a failed read: it goes on to the action that launched
            // the body and is not counted here.
            throw;
        } catch (const Failure&) {
            // A failed read changes nothing and shows nothing.
            countDropped(DropReason::displayFallback);
        }
    };
    co_await m_action.launch(std::move(body));
}

void AssetTrendNotifier::writeMode(const QString& mode)
{
    // The mode is captured by value, because the body goes on after this call and the caller's
    // string may be gone by then.
    std::function<QCoro::Task<>()> body = [this, mode]() -> QCoro::Task<> {
        try {
            fw::ProviderContainer* c = container();
            if (!c)
                co_return;
            QCoro::Task<std::shared_ptr<settings::SettingsService>> reading = c->read(appSettingsServiceProvider);
            std::shared_ptr<settings::SettingsService> service = co_await m_action.step(std::move(reading));
            QCoro::Task<> write = service->setAssetTrendMode(mode);
            co_await m_action.step(std::move(write));
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (const Failure&) {
            // Not reported: the next choice writes it again.
            countDropped(DropReason::backgroundChore);
        }
    };
    QCoro::Task<bool> run = m_action.launch(std::move(body));
    Q_UNUSED(run);
}

void AssetTrendNotifier::inputsChanged()
{
    // Record years and caches are renewed before publish, which builds the year chips and the
    // figures from them.
    refreshRecordYears();
    m_trendCache = inputs().valueOf(assetTrendResultProvider);
    m_distributionCache = inputs().valueOf(assetDistributionProvider);
    if (m_pending) {
        computeOwnResults();
    } else if (fw::ProviderContainer* c = container()) {
        // The app-wide results follow the written scope once recomputed.
        const bool trendSettled = c->snapshot(assetTrendResultProvider, false).status == fw::ProviderStatus::data;
        const bool distributionSettled =
            c->snapshot(assetDistributionProvider, false).status == fw::ProviderStatus::data;
        // Each own result goes only when its provider has settled on data. A provider still
        // recomputing may hold figures of the former scope, which trend() or distribution() would
        // then show under the new title.
        if (trendSettled)
            m_ownTrend.reset();
        if (distributionSettled)
            m_ownDistribution.reset();
    }
    publish();
}

void AssetTrendNotifier::computeOwnResults()
{
    m_ownTrend.reset();
    m_ownDistribution.reset();
    // When the pending scope equals the shared one, the provider results already fit and nothing
    // is computed twice.
    if (!m_pending || *m_pending == providerScope())
        return;
    const std::optional<std::vector<TrendAccount>> all = inputs().valueOf(trendAccountsProvider);
    const std::optional<ledger::RateTable> rates = inputs().valueOf(trendRateTableProvider);
    const std::optional<TrendRecords> records = inputs().valueOf(trendRecordsProvider);
    if (!all || !rates)
        return;
    std::vector<TrendAccount> matching;
    for (const TrendAccount& a : *all)
        if (m_pending->matches(a))
            matching.push_back(a);
    // Needs only accounts and rates, so the donut can appear while the records are still loading;
    // the trend below has to wait for them.
    m_ownDistribution = computeAssetDistribution(matching, *rates);
    if (!records)
        return;
    const std::optional<std::map<qint64, int>> startDays = inputs().valueOf(trendBookStartDaysProvider);
    // Gets all accounts together with the scope, unlike the distribution, which gets the matching
    // ones. Start days that are not there yet count as an empty map and do not hold up the trend.
    m_ownTrend =
        computeAssetTrend(*all, inputs().currentBookId(), startDays.value_or(std::map<qint64, int>{}), *m_pending,
                          perspectiveValue(), *rates, std::span<const TrendEntry>(**records), selectedYear(), false);
}

void AssetTrendNotifier::refreshRecordYears()
{
    const std::optional<TrendRecords> records = inputs().valueOf(trendRecordsProvider);
    // Compares the handle to the record list rather than its entries, so a change of another input
    // skips the scan of all records.
    if (!records || *records == m_yearsOf)
        return;
    m_yearsOf = *records;
    m_recordYears.clear();
    // The chips span every year between the oldest and the newest record.
    std::optional<qint64> oldest, newest;
    for (const TrendEntry& r : **records) {
        // Times of 0 or less do not count; one such record would stretch the year chips back to
        // 1970 or earlier.
        if (r.recordTime < 1)
            continue;
        oldest = oldest ? std::min(*oldest, r.recordTime) : r.recordTime;
        newest = newest ? std::max(*newest, r.recordTime) : r.recordTime;
    }
    if (oldest) {
        // Only the two end years are stored and buildHeader fills the gap: records from 2019 to
        // 2023 leave 2019 and 2023 here and give five chips.
        m_recordYears.insert(localYearOf(*oldest));
        m_recordYears.insert(localYearOf(*newest));
    }
}

AssetTrendFilter AssetTrendNotifier::providerScope() const
{
    return inputs().valueOf(trendFilterProvider).value_or(AssetTrendFilter::allEffective());
}

// The pending scope goes first, so the title, accounts and masks fit the opened account while the
// shared filter still holds an earlier scope.
AssetTrendFilter AssetTrendNotifier::effectiveScope() const { return m_pending ? *m_pending : providerScope(); }

AssetTrendPerspective AssetTrendNotifier::perspectiveValue() const
{
    return inputs().valueOf(trendPerspectiveProvider).value_or(AssetTrendPerspective::netWorth);
}

std::optional<int> AssetTrendNotifier::selectedYear() const
{
    // The outer optional tells whether the provider has a value, the inner one whether a year is
    // chosen. No value yet means the current year; a held empty year means all time.
    const std::optional<std::optional<int>> held = inputs().valueOf(trendSelectedYearProvider);
    return held ? *held : std::optional<int>(trendScreenYear());
}

// Answers a reference into the list that publish empties, so neither it nor a pointer to one of
// its accounts may be kept beyond the build that asked for it.
const std::vector<TrendAccount>& AssetTrendNotifier::accounts() const
{
    if (!m_shownAccounts)
        m_shownAccounts = inputs().valueOf(trendAccountsProvider).value_or(std::vector<TrendAccount>{});
    return *m_shownAccounts;
}

const std::vector<TrendAccount>& AssetTrendNotifier::matchingAccounts() const
{
    if (!m_shownMatching) {
        const AssetTrendFilter scope = effectiveScope();
        std::vector<TrendAccount> out;
        for (const TrendAccount& a : accounts())
            if (scope.matches(a))
                out.push_back(a);
        m_shownMatching = std::move(out);
    }
    return *m_shownMatching;
}

// The answer points into the given list and lives no longer than it. It is null for other scopes
// and when the account is not in the list.
const TrendAccount* AssetTrendNotifier::singleAccountRow(const std::vector<TrendAccount>& all) const
{
    const AssetTrendFilter scope = effectiveScope();
    if (scope.kind() != AssetTrendFilter::Kind::singleAsset)
        return nullptr;
    for (const TrendAccount& a : all)
        if (a.id == scope.assetId())
            return &a;
    return nullptr;
}

account::AmountMask AssetTrendNotifier::amountMask() const
{
    return inputs().amountMask().value_or(account::AmountMask());
}

bool AssetTrendNotifier::hideMoney() const { return amountMask().hideAll; }

account::AssetListDisplayPrefs AssetTrendNotifier::displayPrefs() const
{
    return inputs().valueOf(assetListDisplayPrefsProvider).value_or(account::AssetListDisplayPrefs());
}

// An own result wins, then comes the cached provider result. Null means not ready: while the
// pending scope differs from the shared one, the cache belongs to another scope and must not be
// shown.
const AssetTrendResult* AssetTrendNotifier::trend() const
{
    if (m_ownTrend)
        return &*m_ownTrend;
    if (m_pending && *m_pending != providerScope())
        return nullptr; // the own computation waits for its data
    return m_trendCache ? &*m_trendCache : nullptr;
}

// Chooses as trend() does but on its own, so the distribution may be there while the trend is
// still null.
const AssetDistributionResult* AssetTrendNotifier::distribution() const
{
    if (m_ownDistribution)
        return &*m_ownDistribution;
    if (m_pending && *m_pending != providerScope())
        return nullptr;
    return m_distributionCache ? &*m_distributionCache : nullptr;
}

AssetTrendNotifier::HeaderShown AssetTrendNotifier::buildHeader() const
{
    const AssetTrendFilter scope = effectiveScope();
    const std::vector<TrendAccount>& all = accounts();
    const TrendAccount* account = singleAccountRow(all);
    HeaderShown header;
    header.title = assetTrendTitle(scope, account);
    header.scopeKey = trendScopeKey(scope);
    header.singleAccount = scope.kind() == AssetTrendFilter::Kind::singleAsset;
    header.showCurrencySwitch = account && offersOriginalCurrency(account->currency);
    header.originalCurrencyLabel =
        QStringLiteral("原币 (") + currencySymbolOf(account ? account->currency : QString()) + QStringLiteral(")");
    // Reads as off while a scope is pending, since firstFrameDrawn is about to switch the shared
    // value off.
    header.useOriginalCurrency = !m_pending && inputs().valueOf(trendUseOriginalCurrencyProvider).value_or(false);
    header.perspective = int(perspectiveValue());

    const std::optional<int> selected = selectedYear();
    // The range starts from the current year, so that year has a chip even without records.
    int low = trendScreenYear();
    int high = low;
    for (int y : m_recordYears) {
        low = std::min(low, y);
        high = std::max(high, y);
    }
    // The chosen year may lie outside the records and still needs its marked chip. With 2025 as
    // the current year, records from 2021 to 2023 and 2019 chosen, the chips run from 2025 down to
    // 2019.
    if (selected) {
        low = std::min(low, *selected);
        high = std::max(high, *selected);
    }
    QList<TrendYearChip> chips;
    // Year 0 stands for all time and chooseYear turns it back into an empty year. The chip is
    // marked when no year is selected.
    chips.append(TrendYearChip{QStringLiteral("trend-year-all"), QStringLiteral("所有时间"), 0, !selected});
    for (int y = high; y >= low; --y)
        chips.append(TrendYearChip{QStringLiteral("trend-year-") + QString::number(y),
                                   QString::number(y) + QStringLiteral("年"), y, selected == y});
    header.yearChips = std::move(chips);
    return header;
}

void AssetTrendNotifier::setShowLiabilities(bool show)
{
    if (show == m_showLiabilities)
        return;
    m_showLiabilities = show;
    // Both sides are in the same distribution result, so publishing again is enough and no
    // provider is written.
    publish();
}

bool AssetTrendNotifier::buildDistributionMasked() const
{
    const account::AmountMask mask = amountMask();
    const bool allScope = effectiveScope().kind() == AssetTrendFilter::Kind::allEffective;
    // The preference to hide the overview header counts only for the scope of all accounts; a
    // group, category or single account is judged by its accounts and the amount mask.
    return shouldMaskAssetOverviewSummary(overviewsOf(matchingAccounts()), mask.hiddenAccountIds, mask.hideAll,
                                          allScope && displayPrefs().hideOverviewHeader());
}

bool AssetTrendNotifier::buildChartMasked() const
{
    const account::AmountMask mask = amountMask();
    if (mask.hideAll)
        return true;
    if (effectiveScope().kind() == AssetTrendFilter::Kind::allEffective && displayPrefs().hideOverviewHeader())
        return true;
    // One account with a hidden amount or hidden status masks the whole chart: in a scope of ten
    // accounts a single hidden one is enough.
    for (const TrendAccount& a : matchingAccounts())
        if (mask.hides(a.id) || a.status == ledger::kAccountHidden)
            return true;
    return false;
}

AssetTrendNotifier::DistributionShown AssetTrendNotifier::buildDistribution() const
{
    const AssetDistributionResult* d = distribution();
    DistributionShown shown;
    // Not ready means the result is still missing. The labels, the empty text and the mask are set
    // all the same, so the card has its texts while it waits.
    shown.ready = d != nullptr;
    shown.donutLabel = m_showLiabilities ? QStringLiteral("总负债") : QStringLiteral("总资产");
    shown.emptyText = QStringLiteral("暂无相关") + (m_showLiabilities ? QStringLiteral("负债") : QStringLiteral("资产"))
        + QStringLiteral("记录");
    shown.masked = buildDistributionMasked();
    if (!d)
        return shown;
    const BigInt& total = m_showLiabilities ? d->totalLiabilityMinor : d->totalAssetMinor;
    shown.donutAmount = ui::amountText(shown.masked ? QString() : ui::formatCurrencyMinor(total), shown.masked);
    // Leaves before the shares and the legend are filled, since proportions and names would tell
    // about the amounts that the mask hides.
    if (shown.masked)
        return shown;
    // A total of 0 or less gives no shares to draw, though the legend below still lists its items.
    if (total > 0) {
        for (const AssetDistributionItem& item : m_showLiabilities ? d->liabilityItems : d->assetItems)
            shown.donutShares.append(item.share);
    }
    shown.legend = buildLegend(d, shown.masked);
    return shown;
}

QList<TrendLegendRow> AssetTrendNotifier::buildLegend(const AssetDistributionResult* d, bool masked) const
{
    QList<TrendLegendRow> out;
    if (!d || masked)
        return out;
    const auto& items = m_showLiabilities ? d->liabilityItems : d->assetItems;
    int i = 0;
    for (const AssetDistributionItem& item : items) {
        // A share of 0.256 reads "25.6%". The colour goes by position, and the rows come in the
        // same item order as the donut shares, so the two can be matched by index.
        out.append(TrendLegendRow{item.name, QString::number(item.share * 100, 'f', 1) + QLatin1Char('%'),
                                  ui::formatCurrencyMinor(item.amountMinor), trendchart::paletteColor(i)});
        ++i;
    }
    return out;
}

AssetTrendNotifier::ChartShown AssetTrendNotifier::buildChart() const
{
    const AssetTrendResult* t = trend();
    ChartShown shown;
    shown.ready = t != nullptr;
    shown.masked = buildChartMasked();
    // A credit view shows what is owed, so its title goes before the chosen perspective.
    if (t && t->isCreditView) {
        shown.title = QStringLiteral("欠款趋势");
    } else {
        switch (perspectiveValue()) {
        case AssetTrendPerspective::totalAsset: shown.title = QStringLiteral("总资产趋势"); break;
        case AssetTrendPerspective::totalLiability: shown.title = QStringLiteral("总负债趋势"); break;
        case AssetTrendPerspective::netWorth: shown.title = QStringLiteral("净资产趋势"); break;
        }
    }
    shown.points = buildChartPoints(t, shown.masked);
    shown.flowRows = buildFlowRows(t, shown.masked);
    return shown;
}

QList<TrendChartPoint> AssetTrendNotifier::buildChartPoints(const AssetTrendResult* t, bool masked) const
{
    QList<TrendChartPoint> out;
    if (!t)
        return out;
    // The same for each point, so it is built once ahead of the loop.
    const QString maskedBalance =
        (t->isCreditView ? QStringLiteral("欠款：") : QStringLiteral("余额：")) + ui::maskedText();
    for (const TrendPoint& p : t->points)
        out.append(TrendChartPoint{p.key, p.month, bigIntText(p.balanceMinor),
                                   masked ? maskedBalance
                                          : formatTrendBalance(p.balanceMinor, t->isCreditView, t->currencySymbol)});
    return out;
}

QList<TrendFlowRow> AssetTrendNotifier::buildFlowRows(const AssetTrendResult* t, bool masked) const
{
    QList<TrendFlowRow> out;
    if (!t)
        return out;
    for (const TrendPoint& p : t->flowRows) {
        TrendFlowRow row;
        row.key = p.key;
        row.carried = p.isCarriedForward;
        row.masked = masked;
        // A masked row keeps its key and carried flag and loses only the amounts, so the list has
        // the same rows either way.
        if (masked) {
            row.inflowText = QStringLiteral("流入：") + ui::maskedText();
            row.outflowText = QStringLiteral("流出：") + ui::maskedText();
            row.balanceText =
                (t->isCreditView ? QStringLiteral("欠款：") : QStringLiteral("余额：")) + ui::maskedText();
        } else {
            row.inflowText = QStringLiteral("流入：") + t->currencySymbol + plainAmount(p.inflowMinor);
            row.outflowText = QStringLiteral("流出：") + t->currencySymbol + plainAmount(p.outflowMinor);
            row.balanceText = formatTrendBalance(p.balanceMinor, t->isCreditView, t->currencySymbol);
        }
        out.append(row);
    }
    return out;
}

QList<TrendPickerAccount> trendPickerAccountRows(const std::vector<TrendAccount>& accounts,
                                                 const std::vector<db::Asset>& rows, const QSet<qint64>& hiddenAmounts,
                                                 bool hideAll)
{
    // The account rows by id, built once: a search of the list per account
    // grew with the square of the number of accounts.
    QHash<qint64, const db::Asset*> rowById;
    rowById.reserve(qsizetype(rows.size()));
    // The map points into the given rows, which outlive it within this call.
    for (const db::Asset& r : rows)
        rowById.insert(r.id, &r);
    QList<TrendPickerAccount> out;
    out.reserve(qsizetype(accounts.size()));
    for (const TrendAccount& a : accounts) {
        // An account without a row still gets its entry, only with empty icon and colour.
        const db::Asset* row = rowById.value(a.id, nullptr);
        const QString symbol = currencySymbolOf(a.currency);
        QString balance;
        // The order of the cases matters: the mask is tested first, so a hidden credit account
        // does not show what it owes.
        if (hideAll || hiddenAmounts.contains(a.id) || a.status == ledger::kAccountHidden)
            balance = ui::maskedText();
        else if (a.type == ledger::kCreditAccountType)
            balance = formatTrendBalance(a.balanceMinor, true, symbol);
        else
            balance = ui::formatCurrencyMinor(a.balanceMinor, symbol);
        TrendPickerAccount shown;
        shown.scopeKey = QStringLiteral("asset:") + QString::number(a.id);
        shown.id = a.id;
        shown.name = a.name;
        shown.hidden = a.status == ledger::kAccountHidden;
        shown.subtitle = shown.hidden ? QStringLiteral("已隐藏") : a.currency;
        shown.balanceText = balance;
        shown.iconKey = row ? row->icon : QString();
        shown.colorHex = row ? row->color.value_or(QString()) : QString();
        shown.type = int(a.type);
        shown.subType = int(a.subType);
        out.append(shown);
    }
    return out;
}

AssetTrendNotifier::PickerShown AssetTrendNotifier::buildPicker() const
{
    PickerShown shown;
    // Each group name appears once, in the order of its first account; accounts without a group or
    // with an empty name add nothing.
    for (const TrendAccount& a : accounts())
        if (a.groupName && !a.groupName->isEmpty() && !shown.groups.contains(*a.groupName))
            shown.groups.append(*a.groupName);
    const std::vector<db::Asset> rows = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>{});
    const account::AmountMask mask = amountMask();
    // The picker gets the accounts of every scope, not just the matching ones, so another account
    // can be chosen from a narrow scope.
    shown.accounts = trendPickerAccountRows(accounts(), rows, mask.hiddenAccountIds, mask.hideAll);
    return shown;
}

QString AssetTrendNotifier::buildErrorMessage() const
{
    const QString failed = inputs().errorMessage();
    if (!failed.isEmpty())
        return failed;
    if (fw::ProviderContainer* c = container()) {
        const fw::ProviderSnapshot s = c->snapshot(assetTrendResultProvider, false);
        // A failed trend that still holds an earlier value is not reported here, as there are
        // figures left to show. A failure of the followed inputs goes first.
        if (s.status == fw::ProviderStatus::error && !s.hasValue)
            return s.errorMessage;
    }
    return QString();
}

void AssetTrendNotifier::chooseYear(int year)
{
    fw::ProviderContainer* c = container();
    const std::optional<int> value = year == 0 ? std::nullopt : std::optional<int>(year);
    // Choosing the year already shown neither writes the mode again nor clears the selected point.
    if (!c || value == selectedYear())
        return;
    c->setState(trendSelectedYearProvider, value);
    // Stores only whether a year was chosen, not which: after choosing 2021 the next opening shows
    // the current year.
    writeMode(value ? kYearMode : kAllTimeMode);
    // The index counts the points of the former range and would mark a different point in the new
    // one.
    clearSelection();
}

void AssetTrendNotifier::choosePerspective(int perspective)
{
    fw::ProviderContainer* c = container();
    // Checked before the cast, which would accept any number as a perspective.
    if (!c || perspective < 0 || perspective > 2)
        return;
    c->setState(trendPerspectiveProvider, AssetTrendPerspective(perspective));
    clearSelection();
}

void AssetTrendNotifier::chooseOriginalCurrency(bool original)
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    c->setState(trendUseOriginalCurrencyProvider, original);
    clearSelection();
}

void AssetTrendNotifier::chooseScope(const QString& key)
{
    fw::ProviderContainer* c = container();
    const std::optional<AssetTrendFilter> scope = trendScopeOfKey(key);
    if (!c || !scope)
        return;
    // A choice made before the first frame replaces the opening scope. With m_pending empty,
    // firstFrameDrawn returns early and cannot write the opening scope over it.
    if (m_pending) {
        m_pending.reset();
        m_ownTrend.reset();
        m_ownDistribution.reset();
    }
    if (*scope != providerScope())
        c->setState(trendFilterProvider, *scope);
}

void AssetTrendNotifier::touchChart(double x, double chartWidth)
{
    const AssetTrendResult* t = trend();
    if (!t)
        return;
    // The plot's left edge as the chart draws it: after the room its axis
    // labels take.
    std::vector<double> values;
    const bool masked = chartMasked();
    // Turns minor units into whole ones, 12345 into 123.45, for the axis labels. A masked chart is
    // measured with zeros, so its real range does not move the plot's edge.
    for (const TrendChartPoint& v : chartPoints())
        values.push_back(masked ? 0.0 : v.balance.toDouble() / 100.0);
    const double inset =
        trendchart::leftInsetFor(trendchart::axisLabels(trendchart::valueRange(values), masked), chartWidth);
    const std::optional<int> index = trendchart::touchedIndex(x, int(t->points.size()), chartWidth, inset);
    // A finger moving within the reach of the same point emits nothing, and a touch that hits no
    // point keeps the selection.
    if (!index || index == m_selected)
        return;
    m_selected = index;
    publishSelection();
}

void AssetTrendNotifier::clearSelection()
{
    if (!m_selected)
        return;
    m_selected.reset();
    publishSelection();
}

// ---- AssetTrendOverviewNotifier ---------------------------------------------------

void AssetTrendOverviewNotifier::followInputs()
{
    inputs().follow(assetOverviewProvider);
    inputs().follow(bookAssetsProvider);
    inputs().follow(assetListDisplayPrefsProvider);
}

// Publishes once without waiting for the inputs, so bindings find complete texts from the start; a
// missing overview counts as amounts of 0.
AssetTrendOverviewNotifier::AssetTrendOverviewNotifier(QObject* parent) : fw::ScreenViewModel(parent) { publish(); }

bool AssetTrendOverviewNotifier::buildMasked() const
{
    const std::optional<account::AmountMask> mask = inputs().amountMask();
    return isAssetOverviewMasked(
        inputs().valueOf(bookAssetsProvider).value_or(std::vector<db::Asset>{}),
        inputs().valueOf(assetListDisplayPrefsProvider).value_or(account::AssetListDisplayPrefs()),
        mask && mask->hideAll);
}

void AssetTrendOverviewNotifier::publish()
{
    const std::optional<account::AssetOverview> o = inputs().valueOf(assetOverviewProvider);
    const bool masked = buildMasked();
    const BigInt assets = o ? o->assetSumMinor : BigInt(0);
    const BigInt liabilities = o ? o->liabilitySumMinor : BigInt(0);
    Figures figures;
    figures.masked = masked;
    figures.netText = masked ? ui::maskedText() : ui::formatCurrencyMinor(o ? o->netAsset() : BigInt(0));
    figures.assetText = QStringLiteral("总资产 ") + (masked ? ui::maskedText() : ui::formatCurrencyMinor(assets));
    // Masked, the liability line is shown even without debts, so its absence does not give away
    // that there are none.
    figures.showLiability = masked || liabilities > 0;
    figures.liabilityText =
        QStringLiteral("总负债 ") + (masked ? ui::maskedText() : ui::formatCurrencyMinor(liabilities));
    figures.ringRatio = o ? overviewRingRatio(o->netAsset(), o->assetSumMinor, masked) : 0;
    QString note;
    // The note stays empty without such instalments. Under a mask its wording remains and only the
    // amount is hidden.
    if (o && o->uncreditedInstallmentSumMinor > 0)
        note = QStringLiteral("总负债含未入账分期 ")
            + ui::amountText(ui::formatCurrencyMinor(o->uncreditedInstallmentSumMinor), masked);

    // Both comparisons and both stores come before the first signal, so a handler of one signal
    // does not read an old value of the other.
    const bool figuresMoved = figures != m_figures;
    const bool noteMoved = note != m_installmentNote;
    if (figuresMoved)
        m_figures = std::move(figures);
    if (noteMoved)
        m_installmentNote = std::move(note);
    if (figuresMoved)
        emit figuresChanged();
    if (noteMoved)
        emit installmentNoteChanged();
}

} // namespace zm::report
