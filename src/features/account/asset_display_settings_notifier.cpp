/*
 * Shows a panel's switches and per-account masks, letting a change appear before its write ends.
 * apply and setBannerAsync first set an optimistic value, which the getters prefer to the stored
 * one, then launch the write; their failure handlers drop that value again. inputsChanged copies
 * the stored state and the active accounts, and rebuild derives the groups from them. Signals go
 * out only when the result differs from the last one announced.
 */
#include "features/account/asset_display_settings_notifier.h"

#include "core/failure.h"
#include "data/account/asset_list_store.h"
#include "data/settings/settings_service.h"
#include "domain/ledger/account_codes.h"
#include "features/framework/command_ids.h"

#include <stdexcept>

namespace zm::account {

QString showAllAmountsLabel(const AssetListDisplayPrefs& prefs, const QList<qint64>& activeIds)
{
    // With the header hidden, hidden ids 4, 7 and 9 and active ids 4 and 9, the count is 1 + 2 =
    // 3; id 7 is skipped because its account is not active.
    qsizetype n = prefs.hideOverviewHeader() ? 1 : 0;
    for (qint64 id : prefs.hiddenAmountAssetIds())
        n += activeIds.contains(id) ? 1 : 0;
    return n > 0 ? QStringLiteral("已隐藏 %1 项 · 全部显示").arg(n) : QStringLiteral("全部显示");
}

AssetDisplaySettingsNotifier::AssetDisplaySettingsNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

AssetDisplaySettingsNotifier::~AssetDisplaySettingsNotifier() { m_action.ownerGone(); }

void AssetDisplaySettingsNotifier::setList(AssetListNotifier* list)
{
    if (m_list == list)
        return;
    // Nothing is rebuilt, because the list only decides where apply sends its write.
    m_list = list;
    emit listChanged();
}

AssetDisplaySettingsNotifier::Switches AssetDisplaySettingsNotifier::switches() const
{
    // Uses the same getters as the properties. A new switch must be added here and to the struct,
    // or a change of it alone would go unannounced.
    Switches out;
    out.globalHidden = globalHidden();
    out.bannerOn = bannerOn();
    out.collapseZero = collapseZero();
    out.hideHeader = hideHeader();
    out.showReset = showReset();
    out.resetLabel = resetLabel();
    return out;
}

void AssetDisplaySettingsNotifier::noteSwitches()
{
    if (Switches now = switches(); now != m_switches) {
        // Stored before the signal, so a slot that leads back here finds no difference and the
        // signal does not repeat.
        m_switches = std::move(now);
        emit switchesChanged();
    }
}

void AssetDisplaySettingsNotifier::setError(const QString& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

AssetListDisplayPrefs AssetDisplaySettingsNotifier::prefs() const
{
    // The applied value wins over the stored one, and defaults stand in until stored preferences
    // arrive.
    if (m_optimisticPrefs)
        return *m_optimisticPrefs;
    return m_storedPrefs.value_or(AssetListDisplayPrefs::defaults());
}

QString AssetDisplaySettingsNotifier::resetLabel() const
{
    QList<qint64> ids;
    for (const db::Asset& a : m_active)
        ids << a.id;
    return showAllAmountsLabel(prefs(), ids);
}

void AssetDisplaySettingsNotifier::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    rebuild();
}

void AssetDisplaySettingsNotifier::followInputs()
{
    inputs().follow(bookAssetsProvider);
    inputs().follow(assetListDisplayPrefsProvider);
}

void AssetDisplaySettingsNotifier::inputsChanged()
{
    // When no settings are available the last ones stay, unlike the preferences and accounts
    // below, which fall back to defaults and an empty list.
    if (auto s = inputs().settings())
        m_settings = *s;
    // The applied banner value gives way only once the stored setting agrees, so an unrelated
    // input arriving during the write cannot flip the switch back.
    if (m_optimisticBanner && *m_optimisticBanner == m_settings.showHomeAssetSummaryBanner())
        m_optimisticBanner.reset();
    m_storedPrefs = inputs().valueOf(assetListDisplayPrefsProvider);
    m_active.clear();
    for (const db::Asset& a : inputs().valueOf(bookAssetsProvider).value_or(std::vector<db::Asset>())) {
        if (a.status == ledger::kAccountActive)
            m_active.push_back(a);
    }
    rebuild();
}

// The per-account rows by group in the preferences' group order, filtered
// by the trimmed, lower-cased search text.
void AssetDisplaySettingsNotifier::rebuild()
{
    const AssetListDisplayPrefs p = prefs();
    const QString needle = m_query.trimmed().toLower();
    QList<AssetMaskGroup> groups;
    // The order list drives the loop, so accounts whose group key it lacks get no row.
    for (const QString& key : p.groupOrder()) {
        QList<AssetMaskRow> rows;
        for (const db::Asset& a : m_active) {
            const QString k = a.type == ledger::kCreditAccountType ? QStringLiteral("credit")
                : a.type == ledger::kLoanAccountType               ? QStringLiteral("debts")
                                                                   : QStringLiteral("normal");
            // The search " Bank " becomes "bank" and finds "MyBank"; an empty search keeps each
            // account of the group.
            if (k != key || (!needle.isEmpty() && !a.name.toLower().contains(needle)))
                continue;
            AssetMaskRow row;
            row.id = int(a.id);
            row.name = a.name;
            row.type = int(a.type);
            row.subType = int(a.subType);
            row.icon = a.icon;
            row.color = a.color.value_or(QString());
            row.hidden = p.hiddenAmountAssetIds().contains(a.id);
            rows << row;
        }
        if (rows.isEmpty())
            continue;
        const QString title = key == QLatin1String("credit") ? QStringLiteral("信用账户")
            : key == QLatin1String("debts")                  ? QStringLiteral("借入 / 借出")
                                                             : QStringLiteral("资金账户");
        AssetMaskGroup group;
        group.key = key;
        // The count follows the search: five fund accounts of which two match give a title with 2.
        group.title = QStringLiteral("%1（%2）").arg(title).arg(rows.size());
        group.rows = rows;
        groups << group;
    }
    // Called whether or not the groups change, since the reset label also depends on the accounts
    // and preferences.
    noteSwitches();
    // The two flags share groupsChanged but can change alone: with a search that matches nothing,
    // going from 8 to 9 accounts leaves the groups equal yet makes showSearch true.
    if (groups != m_groups || hasAccounts() != m_shownHasAccounts || showSearch() != m_shownSearch) {
        m_groups = std::move(groups);
        m_shownHasAccounts = hasAccounts();
        m_shownSearch = showSearch();
        emit groupsChanged();
    }
}

QCoro::Task<bool> AssetDisplaySettingsNotifier::apply(AssetListDisplayPrefs prefs)
{
    // Must precede rebuild, which reads prefs() and so shows the new values at once.
    m_optimisticPrefs = prefs;
    setError(QString());
    rebuild();
    QPointer<AssetListNotifier> list = m_list;
    DatabasePtr database = inputs().database();
    std::function<QCoro::Task<>()> body = [this, list, database, prefs]() -> QCoro::Task<> {
        // A living list does the storing; without one the preferences go straight to the database.
        if (list) {
            const bool stored = co_await m_action.step(list->updateDisplayPrefs(prefs));
            // Turning the false result into an exception sends it down the same rollback path as
            // other failures.
            if (!stored)
                throw std::runtime_error("the preferences were not stored");
            co_return;
        }
        if (!database)
            throw std::runtime_error("the database is not open");
        co_await m_action.step(saveAssetListDisplayPrefs(database, prefs));
    };
    fw::AsyncAction::FailureHandler failed = [this, list](std::exception_ptr e) {
        // The list has reported its own failure already; the panel shows the
        // stored state again and the message in place.
        m_optimisticPrefs.reset();
        // The list's own message is preferred, because the exception thrown above says only that
        // nothing was stored.
        setError(list && !list->lastFailure().isEmpty() ? list->lastFailure() : failureMessageOf(e));
        rebuild();
    };
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

void AssetDisplaySettingsNotifier::setCollapseZero(bool on)
{
    AssetListDisplayPrefs::Changes c;
    c.collapseZeroBalanceAssets = on;
    // Builds on prefs(), so a quick second change includes the first: folding zeros and then
    // hiding the header writes both.
    apply(prefs().copyWith(c));
}

void AssetDisplaySettingsNotifier::setHideHeader(bool on)
{
    AssetListDisplayPrefs::Changes c;
    c.hideOverviewHeader = on;
    apply(prefs().copyWith(c));
}

void AssetDisplaySettingsNotifier::toggleAsset(int id) { apply(prefs().toggleAssetHidden(id)); }

void AssetDisplaySettingsNotifier::showAll() { apply(prefs().showAllAmounts()); }

void AssetDisplaySettingsNotifier::setBanner(bool on) { setBannerAsync(on); }

QCoro::Task<bool> AssetDisplaySettingsNotifier::setBannerAsync(bool on)
{
    m_optimisticBanner = on;
    setError(QString());
    // The banner appears in no row, so only the switches need comparing.
    noteSwitches();
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, on]() -> QCoro::Task<> {
        // Counts as a failure, so the handler puts the switch back.
        if (!c)
            throw std::runtime_error("no provider container");
        std::shared_ptr<settings::SettingsService> service =
            co_await m_action.step(c->read(appSettingsServiceProvider));
        // The base is read from the service at this moment, not taken from m_settings, and
        // `wanted` differs from it in the banner alone.
        const settings::AppSettings base = co_await m_action.step(service->getSettings());
        settings::AppSettingsChanges changes;
        changes.showHomeAssetSummaryBanner = on;
        const settings::AppSettings wanted = base.copyWith(changes);
        co_await m_action.step(service->changeSettings(fw::freshUuid(), base, wanted));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        // With the applied value gone, bannerOn falls back to m_settings, so this must come before
        // noteSwitches.
        m_optimisticBanner.reset();
        setError(failureMessageOf(e));
        noteSwitches();
    };
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

} // namespace zm::account
