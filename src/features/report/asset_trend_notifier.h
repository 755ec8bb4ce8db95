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
    // The header: the scope, its title, the currency switch, the perspective
    // and the year chips.
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString scopeKey READ scopeKey NOTIFY headerChanged)
    Q_PROPERTY(bool singleAccount READ singleAccount NOTIFY headerChanged)
    Q_PROPERTY(bool showCurrencySwitch READ showCurrencySwitch NOTIFY headerChanged)
    Q_PROPERTY(QString originalCurrencyLabel READ originalCurrencyLabel NOTIFY headerChanged)
    Q_PROPERTY(bool useOriginalCurrency READ useOriginalCurrency NOTIFY headerChanged)
    Q_PROPERTY(int perspective READ perspective NOTIFY headerChanged)
    Q_PROPERTY(QList<zm::report::TrendYearChip> yearChips READ yearChips NOTIFY headerChanged)
    // The distribution card: the donut and its legend.
    Q_PROPERTY(bool showLiabilities READ showLiabilities WRITE setShowLiabilities NOTIFY distributionChanged)
    Q_PROPERTY(bool distributionReady READ distributionReady NOTIFY distributionChanged)
    Q_PROPERTY(bool distributionMasked READ distributionMasked NOTIFY distributionChanged)
    Q_PROPERTY(QString donutLabel READ donutLabel NOTIFY distributionChanged)
    Q_PROPERTY(QString donutAmount READ donutAmount NOTIFY distributionChanged)
    Q_PROPERTY(QList<double> donutShares READ donutShares NOTIFY distributionChanged)
    Q_PROPERTY(QList<zm::report::TrendLegendRow> legend READ legend NOTIFY distributionChanged)
    Q_PROPERTY(QString distributionEmptyText READ distributionEmptyText NOTIFY distributionChanged)
    // The trend chart and the monthly flows.
    Q_PROPERTY(bool trendReady READ trendReady NOTIFY chartChanged)
    Q_PROPERTY(bool chartMasked READ chartMasked NOTIFY chartChanged)
    Q_PROPERTY(QString chartTitle READ chartTitle NOTIFY chartChanged)
    Q_PROPERTY(QList<zm::report::TrendChartPoint> chartPoints READ chartPoints NOTIFY chartChanged)
    Q_PROPERTY(int flowRowCount READ flowRowCount NOTIFY chartChanged)
    // The chart's selected point.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectionChanged)
    Q_PROPERTY(TrendRowsModel* columnRows READ columnRows CONSTANT)
    Q_PROPERTY(TrendRowsModel* legendRows READ legendRows CONSTANT)
    Q_PROPERTY(TrendRowsModel* flowRowsModel READ flowRowsModel CONSTANT)
    // The scope picker's groups and accounts.
    Q_PROPERTY(QStringList pickerGroups READ pickerGroups NOTIFY pickerChanged)
    Q_PROPERTY(QList<zm::report::TrendPickerAccount> pickerAccounts READ pickerAccounts NOTIFY pickerChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    explicit AssetTrendNotifier(QObject* parent = nullptr);
    ~AssetTrendNotifier() override;

    QVariant assetId() const { return m_assetIdValue; }
    // The route's account (text or number); another account repeats the
    // opening (without reading the year mode) and clears the selection.
    void setAssetId(const QVariant& value);

    // The shown values: each group as it was last published.
    QString title() const { return m_header.title; }
    QString scopeKey() const { return m_header.scopeKey; }
    bool singleAccount() const { return m_header.singleAccount; }
    bool showCurrencySwitch() const { return m_header.showCurrencySwitch; }
    QString originalCurrencyLabel() const { return m_header.originalCurrencyLabel; }
    bool useOriginalCurrency() const { return m_header.useOriginalCurrency; }
    int perspective() const { return m_header.perspective; }
    QList<TrendYearChip> yearChips() const { return m_header.yearChips; }
    bool showLiabilities() const { return m_showLiabilities; }
    void setShowLiabilities(bool show);
    bool distributionReady() const { return m_distribution.ready; }
    bool distributionMasked() const { return m_distribution.masked; }
    QString donutLabel() const { return m_distribution.donutLabel; }
    QString donutAmount() const { return m_distribution.donutAmount; }
    QList<double> donutShares() const { return m_distribution.donutShares; }
    QList<TrendLegendRow> legend() const { return m_distribution.legend; }
    QString distributionEmptyText() const { return m_distribution.emptyText; }
    bool trendReady() const { return m_chart.ready; }
    bool chartMasked() const { return m_chart.masked; }
    QString chartTitle() const { return m_chart.title; }
    QList<TrendChartPoint> chartPoints() const { return m_chart.points; }
    int selectedIndex() const { return m_selection.index; }
    QString selectedKey() const { return m_selection.key; }
    // The flow rows as the list models show them.
    QList<TrendFlowRow> flowRows() const { return m_chart.flowRows; }
    // The number of flow rows (0 while the trend loads).
    int flowRowCount() const { return int(m_chart.flowRows.size()); }
    // The list rows, kept in step with the distribution and the chart: the
    // narrow column's (the legend, none for a single account; the cards
    // between; the monthly flows), the wide left pane's legend and right
    // pane's flows.
    TrendRowsModel* columnRows() { return &m_columnRows; }
    TrendRowsModel* legendRows() { return &m_legendRows; }
    TrendRowsModel* flowRowsModel() { return &m_flowRows; }
    QStringList pickerGroups() const { return m_picker.groups; }
    QList<TrendPickerAccount> pickerAccounts() const { return m_picker.accounts; }
    QString errorMessage() const { return m_error; }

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
    // One per group, each emitted only when a value of its group changed.
    void headerChanged();
    void distributionChanged();
    void chartChanged();
    // The chart's selected point. A pointer moving over the chart emits only
    // this, so the lists are not rebuilt.
    void selectionChanged();
    void pickerChanged();
    void errorChanged();
    void assetIdChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    struct HeaderShown {
        QString title, scopeKey;
        bool singleAccount = false, showCurrencySwitch = false;
        QString originalCurrencyLabel;
        bool useOriginalCurrency = false;
        int perspective = 0;
        QList<TrendYearChip> yearChips;
        bool operator==(const HeaderShown&) const = default;
    };
    struct DistributionShown {
        bool ready = false, masked = false;
        QString donutLabel, donutAmount;
        QList<double> donutShares;
        QList<TrendLegendRow> legend;
        QString emptyText;
        bool operator==(const DistributionShown&) const = default;
    };
    struct ChartShown {
        bool ready = false, masked = false;
        QString title;
        QList<TrendChartPoint> points;
        QList<TrendFlowRow> flowRows;
        bool operator==(const ChartShown&) const = default;
    };
    struct SelectionShown {
        int index = -1;
        QString key;
        bool operator==(const SelectionShown&) const = default;
    };
    struct PickerShown {
        QStringList groups;
        QList<TrendPickerAccount> accounts;
        bool operator==(const PickerShown&) const = default;
    };

    AssetTrendFilter effectiveScope() const;
    AssetTrendFilter providerScope() const;
    AssetTrendPerspective perspectiveValue() const;
    std::optional<int> selectedYear() const;
    const std::vector<TrendAccount>& accounts() const;
    const std::vector<TrendAccount>& matchingAccounts() const;
    // Builds every group from the current state and emits the signal of
    // each group whose values differ from the shown ones; the list models
    // follow in place.
    void publish();
    // The same for the selected point alone.
    void publishSelection();
    HeaderShown buildHeader() const;
    DistributionShown buildDistribution() const;
    ChartShown buildChart() const;
    PickerShown buildPicker() const;
    QString buildErrorMessage() const;
    bool buildDistributionMasked() const;
    bool buildChartMasked() const;
    QList<TrendLegendRow> buildLegend(const AssetDistributionResult* d, bool masked) const;
    QList<TrendFlowRow> buildFlowRows(const AssetTrendResult* t, bool masked) const;
    QList<TrendChartPoint> buildChartPoints(const AssetTrendResult* t, bool masked) const;
    const TrendAccount* singleAccountRow(const std::vector<TrendAccount>& all) const;
    // The one amount mask (ScreenInputs::amountMask); nothing masked while it loads.
    account::AmountMask amountMask() const;
    bool hideMoney() const;
    account::AssetListDisplayPrefs displayPrefs() const;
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
    // The accounts read once per publish: several groups read them.
    mutable std::optional<std::vector<TrendAccount>> m_shownAccounts;
    mutable std::optional<std::vector<TrendAccount>> m_shownMatching;
    HeaderShown m_header;
    DistributionShown m_distribution;
    ChartShown m_chart;
    SelectionShown m_selection;
    PickerShown m_picker;
    QString m_error;
    // The local years of the records, kept per records value.
    TrendRecords m_yearsOf;
    std::set<int> m_recordYears;
    TrendRowsModel m_columnRows{true};
    TrendRowsModel m_legendRows{false};
    TrendRowsModel m_flowRows{false};
    // Last member: destroyed first, so pending reads end here.
    fw::AsyncAction m_action{[this]() { publish(); }};
};

// The overview card of the statistics hub: net worth, assets, liabilities
// and the ring. Its figures are the ones the home and the account list show:
// the overview of the current book's counted accounts, whose liabilities
// include the cards' unbilled instalments; masked as the account list's
// header is. ¥0.00 and an empty ring while the overview loads.
class AssetTrendOverviewNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The figures and the ring.
    Q_PROPERTY(bool masked READ masked NOTIFY figuresChanged)
    Q_PROPERTY(QString netText READ netText NOTIFY figuresChanged)
    Q_PROPERTY(QString assetText READ assetText NOTIFY figuresChanged)
    Q_PROPERTY(bool showLiability READ showLiability NOTIFY figuresChanged)
    Q_PROPERTY(QString liabilityText READ liabilityText NOTIFY figuresChanged)
    Q_PROPERTY(double ringRatio READ ringRatio NOTIFY figuresChanged)
    // The trend behind the card rebuilds balances from the booked records
    // and leaves unbilled instalments out, so the card names the part of its
    // liabilities they make: "总负债含未入账分期 ¥5000.00" ("… ***" when
    // masked); empty without unbilled instalments.
    Q_PROPERTY(QString installmentNote READ installmentNote NOTIFY installmentNoteChanged)

public:
    explicit AssetTrendOverviewNotifier(QObject* parent = nullptr);

    bool masked() const { return m_figures.masked; }
    QString netText() const { return m_figures.netText; }
    QString assetText() const { return m_figures.assetText; }
    bool showLiability() const { return m_figures.showLiability; }
    QString liabilityText() const { return m_figures.liabilityText; }
    double ringRatio() const { return m_figures.ringRatio; }
    QString installmentNote() const { return m_installmentNote; }

signals:
    // Each emitted only when a value of its group changed.
    void figuresChanged();
    void installmentNoteChanged();

protected:
    void followInputs() override;
    void inputsChanged() override { publish(); }

private:
    struct Figures {
        bool masked = false;
        QString netText, assetText;
        bool showLiability = false;
        QString liabilityText;
        double ringRatio = 0;
        bool operator==(const Figures&) const = default;
    };
    // Builds both groups from the followed values and emits what changed.
    void publish();
    bool buildMasked() const;

    Figures m_figures;
    QString m_installmentNote;
};

// The ring of the overview card: net ÷ assets clamped to 0..1, 0 when
// masked or without assets; a ratio above 0.98 and below 1 draws as 0.98.
double overviewRingRatio(const BigInt& netMinor, const BigInt& assetMinor, bool masked);

} // namespace zm::report
