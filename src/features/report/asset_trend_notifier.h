// The asset trend screen's view model (QML `AssetTrendNotifier`) and the
// statistics hub's overview card (QML `AssetTrendOverviewNotifier`).
//
// The trend screen reads the app-wide trend state and shows it: the title
// of the scope, the year chips, the perspective or currency switch, the
// distribution, the line chart with its selected point and the monthly
// flows, masked as the hide-money switch and the account list's display
// preferences ask. Opening it puts the scope back to the route's account
// (or all counted accounts) and the currency mode back to converted
// amounts; until those are written (after the first frame) the screen shows
// the opened scope, computing it itself when the app-wide scope differs.
// A first opening also restores the year mode from "asset_trend_mode".
#pragma once

#include "domain/account/account_overview.h"
#include "domain/report/asset_distribution.h"
#include "domain/report/asset_trend.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/report/asset_trend_providers.h"
#include "features/report/asset_trend_values.h"
#include "features/report/trend_charts.h"
#include "features/report/trend_rows_model.h"

#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>

namespace zm::report {

// The title of a scope; `account` is the single account when found.
QString assetTrendTitle(const AssetTrendFilter& scope, const TrendAccount* account);
// Whether a single account in `currency` offers its own currency: a code
// that normalises to anything but CNY, or a blank one.
bool offersOriginalCurrency(const std::optional<QString>& currency);
// The route's account id: a decimal integer, else none.
std::optional<qint64> parseTrendAssetId(const QVariant& value);
// "all", "category:N", "group:NAME" or "asset:ID".
QString trendScopeKey(const AssetTrendFilter& scope);
std::optional<AssetTrendFilter> trendScopeOfKey(const QString& key);
// The scope picker's account rows, one per account in `accounts` order: its
// scope key, name, balance text ("***" when hidden) and the icon and colour
// of its row in `rows` (empty when it has none). Linear in both lists.
QList<TrendPickerAccount> trendPickerAccountRows(const std::vector<TrendAccount>& accounts,
                                                 const std::vector<db::Asset>& rows, const QSet<qint64>& hiddenAmounts,
                                                 bool hideAll);

class AssetTrendNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariant assetId READ assetId WRITE setAssetId NOTIFY assetIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString scopeKey READ scopeKey NOTIFY changed)
    Q_PROPERTY(bool singleAccount READ singleAccount NOTIFY changed)
    Q_PROPERTY(bool showCurrencySwitch READ showCurrencySwitch NOTIFY changed)
    Q_PROPERTY(QString originalCurrencyLabel READ originalCurrencyLabel NOTIFY changed)
    Q_PROPERTY(bool useOriginalCurrency READ useOriginalCurrency NOTIFY changed)
    Q_PROPERTY(int perspective READ perspective NOTIFY changed)
    Q_PROPERTY(QList<zm::report::TrendYearChip> yearChips READ yearChips NOTIFY changed)
    Q_PROPERTY(bool showLiabilities READ showLiabilities WRITE setShowLiabilities NOTIFY changed)
    Q_PROPERTY(bool distributionReady READ distributionReady NOTIFY changed)
    Q_PROPERTY(bool distributionMasked READ distributionMasked NOTIFY changed)
    Q_PROPERTY(QString donutLabel READ donutLabel NOTIFY changed)
    Q_PROPERTY(QString donutAmount READ donutAmount NOTIFY changed)
    Q_PROPERTY(QList<double> donutShares READ donutShares NOTIFY changed)
    Q_PROPERTY(QList<zm::report::TrendLegendRow> legend READ legend NOTIFY changed)
    Q_PROPERTY(QString distributionEmptyText READ distributionEmptyText NOTIFY changed)
    Q_PROPERTY(bool trendReady READ trendReady NOTIFY changed)
    Q_PROPERTY(bool chartMasked READ chartMasked NOTIFY changed)
    Q_PROPERTY(QString chartTitle READ chartTitle NOTIFY changed)
    Q_PROPERTY(QList<zm::report::TrendChartPoint> chartPoints READ chartPoints NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectionChanged)
    Q_PROPERTY(int flowRowCount READ flowRowCount NOTIFY changed)
    Q_PROPERTY(TrendRowsModel* columnRows READ columnRows CONSTANT)
    Q_PROPERTY(TrendRowsModel* legendRows READ legendRows CONSTANT)
    Q_PROPERTY(TrendRowsModel* flowRowsModel READ flowRowsModel CONSTANT)
    Q_PROPERTY(QStringList pickerGroups READ pickerGroups NOTIFY changed)
    Q_PROPERTY(QList<zm::report::TrendPickerAccount> pickerAccounts READ pickerAccounts NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)

public:
    explicit AssetTrendNotifier(QObject* parent = nullptr);
    ~AssetTrendNotifier() override;

    QVariant assetId() const { return m_assetIdValue; }
    // The route's account (text or number); another account repeats the
    // opening (without reading the year mode) and clears the selection.
    void setAssetId(const QVariant& value);

    QString title() const;
    QString scopeKey() const { return trendScopeKey(effectiveScope()); }
    bool singleAccount() const { return effectiveScope().kind() == AssetTrendFilter::Kind::singleAsset; }
    bool showCurrencySwitch() const;
    QString originalCurrencyLabel() const;
    bool useOriginalCurrency() const;
    int perspective() const { return int(perspectiveValue()); }
    QList<TrendYearChip> yearChips() const;
    bool showLiabilities() const { return m_showLiabilities; }
    void setShowLiabilities(bool show);
    bool distributionReady() const { return distribution() != nullptr; }
    bool distributionMasked() const;
    QString donutLabel() const { return m_showLiabilities ? QStringLiteral("总负债") : QStringLiteral("总资产"); }
    QString donutAmount() const;
    QList<double> donutShares() const;
    QList<TrendLegendRow> legend() const;
    QString distributionEmptyText() const;
    bool trendReady() const { return trend() != nullptr; }
    bool chartMasked() const;
    QString chartTitle() const;
    QList<TrendChartPoint> chartPoints() const;
    int selectedIndex() const { return m_selected.value_or(-1); }
    QString selectedKey() const;
    // The flow rows as the list models show them.
    QList<TrendFlowRow> flowRows() const;
    // The number of flow rows (0 while the trend loads), without building them.
    int flowRowCount() const;
    // The list rows, kept in step on every `changed`: the narrow column's
    // (the legend, none for a single account; the cards between; the
    // monthly flows), the wide left pane's legend and right pane's flows.
    TrendRowsModel* columnRows() { return &m_columnRows; }
    TrendRowsModel* legendRows() { return &m_legendRows; }
    TrendRowsModel* flowRowsModel() { return &m_flowRows; }
    QStringList pickerGroups() const;
    QList<TrendPickerAccount> pickerAccounts() const;
    QString errorMessage() const;

    // Writes the opened scope and converted amounts into the app-wide state
    // (the screen calls it once its first frame is drawn); on a first
    // opening then restores the year mode.
    Q_INVOKABLE void firstFrameDrawn();
    // A chip: a year, or 0 for all years. The chosen chip again does nothing.
    Q_INVOKABLE void chooseYear(int year);
    Q_INVOKABLE void choosePerspective(int perspective);
    Q_INVOKABLE void chooseOriginalCurrency(bool original);
    // A scope key of the picker (trendScopeKey).
    Q_INVOKABLE void chooseScope(const QString& key);
    // A pointer at `x` on a chart `chartWidth` wide selects a point.
    Q_INVOKABLE void touchChart(double x, double chartWidth);
    Q_INVOKABLE void clearSelection();

    // For tests: the shown results.
    const AssetTrendResult* trend() const;
    const AssetDistributionResult* distribution() const;

signals:
    void changed();
    // The chart's selected point; also on every `changed`. A pointer moving
    // over the chart emits only this, so the lists are not rebuilt.
    void selectionChanged();
    void assetIdChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    AssetTrendFilter effectiveScope() const;
    AssetTrendFilter providerScope() const;
    AssetTrendPerspective perspectiveValue() const;
    std::optional<int> selectedYear() const;
    const std::vector<TrendAccount>& accounts() const;
    const std::vector<TrendAccount>& matchingAccounts() const;
    // Forgets what the getters built for the last state; runs first on
    // every `changed`.
    void forgetShown();
    void refreshColumnRows();
    bool buildDistributionMasked() const;
    bool buildChartMasked() const;
    QList<TrendLegendRow> buildLegend() const;
    QList<TrendFlowRow> buildFlowRows() const;
    QList<TrendChartPoint> buildChartPoints() const;
    const TrendAccount* singleAccountRow(const std::vector<TrendAccount>& all) const;
    // The one amount mask (ScreenInputs::amountMask); nothing masked while it loads.
    account::AmountMask amountMask() const;
    bool hideMoney() const;
    account::AssetListDisplayPrefs displayPrefs() const;
    void scheduleOpening();
    void computeOwnResults();
    void refreshRecordYears();
    QCoro::Task<> restoreYearMode();
    void writeMode(const QString& mode);

    QVariant m_assetIdValue;
    std::optional<qint64> m_assetId;
    std::optional<AssetTrendFilter> m_pending;
    bool m_firstOpening = true;
    bool m_openedOnce = false;
    bool m_showLiabilities = false;
    std::optional<int> m_selected;
    // Results the screen computed itself while its opened scope was not yet
    // the app-wide one.
    std::optional<AssetTrendResult> m_ownTrend;
    std::optional<AssetDistributionResult> m_ownDistribution;
    mutable std::optional<AssetTrendResult> m_trendCache;
    mutable std::optional<AssetDistributionResult> m_distributionCache;
    // What the getters built since the last `changed`: every binding of the
    // page re-reads its property on each `changed`, and several read the
    // same ones (the accounts, the legend), so each is built once per state.
    mutable std::optional<std::vector<TrendAccount>> m_shownAccounts;
    mutable std::optional<std::vector<TrendAccount>> m_shownMatching;
    mutable std::optional<QList<TrendLegendRow>> m_shownLegend;
    mutable std::optional<QList<TrendFlowRow>> m_shownFlowRows;
    mutable std::optional<QList<TrendChartPoint>> m_shownChartPoints;
    mutable std::optional<bool> m_shownDistributionMasked;
    mutable std::optional<bool> m_shownChartMasked;
    // The local years of the records, kept per records value.
    TrendRecords m_yearsOf;
    std::set<int> m_recordYears;
    TrendRowsModel m_columnRows{true};
    TrendRowsModel m_legendRows{false};
    TrendRowsModel m_flowRows{false};
    // Last member: destroyed first, so pending reads end here.
    fw::AsyncAction m_action{[this]() { emit changed(); }};
};

// The overview card of the statistics hub: net worth, assets, liabilities
// and the ring. Its figures are the ones the home and the account list show:
// the overview of the current book's counted accounts, whose liabilities
// include the cards' unbilled instalments; masked as the account list's
// header is. ¥0.00 and an empty ring while the overview loads.
class AssetTrendOverviewNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool masked READ masked NOTIFY changed)
    Q_PROPERTY(QString netText READ netText NOTIFY changed)
    Q_PROPERTY(QString assetText READ assetText NOTIFY changed)
    Q_PROPERTY(bool showLiability READ showLiability NOTIFY changed)
    Q_PROPERTY(QString liabilityText READ liabilityText NOTIFY changed)
    Q_PROPERTY(double ringRatio READ ringRatio NOTIFY changed)
    // The trend behind the card rebuilds balances from the booked records
    // and leaves unbilled instalments out, so the card names the part of its
    // liabilities they make: "总负债含未入账分期 ¥5000.00" ("… ***" when
    // masked); empty without unbilled instalments.
    Q_PROPERTY(QString installmentNote READ installmentNote NOTIFY changed)

public:
    explicit AssetTrendOverviewNotifier(QObject* parent = nullptr) : fw::ScreenViewModel(parent) {}

    bool masked() const;
    QString netText() const;
    QString assetText() const;
    bool showLiability() const;
    QString liabilityText() const;
    double ringRatio() const;
    QString installmentNote() const;

signals:
    void changed();

protected:
    void followInputs() override;
    void inputsChanged() override { emit changed(); }

private:
    std::optional<account::AssetOverview> shown() const;
};

// The ring of the overview card: net ÷ assets clamped to 0..1, 0 when
// masked or without assets; a ratio above 0.98 and below 1 draws as 0.98.
double overviewRingRatio(const BigInt& netMinor, const BigInt& assetMinor, bool masked);

} // namespace zm::report
