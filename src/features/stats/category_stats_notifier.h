// The category statistics screen's view model (QML `CategoryStatsNotifier`):
// the page's choices (dimension, period kind and offset, custom range,
// smoothing, flattening, filter) as it shows and writes them, and the
// statistics result shaped for the summary, trend, donut and ranking cards,
// the drill-down and the filter sheet. Reads the app-wide statistics
// providers; writes only their state.
#pragma once

#include "features/framework/period_mark.h"
#include "features/framework/screen_inputs.h"
#include "features/stats/category_stats_providers.h"
#include "features/stats/category_stats_values.h"
#include "features/stats/stats_chart_values.h"
#include "features/stats/stats_codes_qml.h"
#include "features/stats/stats_rows_model.h"

#include <QDate>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <tuple>

namespace zm::stats {

class CategoryStatsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The page's choices.
    Q_PROPERTY(zm::stats::statcodes::StatDimension dimension READ dimension WRITE setDimension NOTIFY choicesChanged)
    Q_PROPERTY(zm::stats::statcodes::StatRangeKind rangeKind READ rangeKind NOTIFY choicesChanged)
    Q_PROPERTY(int offset READ offset NOTIFY choicesChanged)
    Q_PROPERTY(bool flatten READ flatten WRITE setFlatten NOTIFY choicesChanged)
    Q_PROPERTY(bool smoothing READ smoothing NOTIFY choicesChanged)
    // The shown period.
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY periodChanged)
    Q_PROPERTY(zm::stats::CategoryStatsPeriod period READ period NOTIFY periodChanged)
    // Whether the result is there, loads or failed.
    Q_PROPERTY(bool resultLoading READ resultLoading NOTIFY statusChanged)
    Q_PROPERTY(QString resultError READ resultError NOTIFY statusChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY statusChanged)
    // The result's cards; the ranking's rows update in place (a change of
    // theirs also emits resultChanged, which the drill-down follows).
    Q_PROPERTY(zm::stats::CategoryStatsSummary summary READ summary NOTIFY resultChanged)
    Q_PROPERTY(QList<zm::stats::StatsTrendBucket> trend READ trend NOTIFY resultChanged)
    // CategoryStatsRow per ranked category (flat or first-level).
    Q_PROPERTY(zm::stats::StatsRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(zm::stats::CategoryStatsUncategorized uncategorized READ uncategorized NOTIFY resultChanged)
    Q_PROPERTY(QString flatTotalText READ flatTotalText NOTIFY resultChanged)
    Q_PROPERTY(QList<zm::stats::StatsDonutSlice> slices READ slices NOTIFY resultChanged)
    // The filter sheet.
    Q_PROPERTY(zm::stats::CategoryStatsFilter filter READ filter NOTIFY filterChanged)
    Q_PROPERTY(zm::stats::CategoryFilterOptions filterOptions READ filterOptions NOTIFY filterChanged)
    // The drill-down the page shows: the category it opens (-1: the
    // uncategorised bills; nothing is drilled into until it is written), the
    // order of its bills, its texts and its bills (CategoryDrillBill each,
    // newest or largest first), updated in place as the result changes.
    Q_PROPERTY(int drillCategoryId READ drillCategoryId WRITE setDrillCategoryId NOTIFY drillChanged)
    Q_PROPERTY(bool drillByAmount READ drillByAmount WRITE setDrillByAmount NOTIFY drillChanged)
    Q_PROPERTY(zm::stats::CategoryDrilldown drill READ drill NOTIFY drillChanged)
    Q_PROPERTY(zm::stats::StatsRowsModel* drillBills READ drillBills CONSTANT)

public:
    explicit CategoryStatsNotifier(QObject* parent = nullptr);

    StatDimension dimension() const;
    void setDimension(StatDimension dimension);
    StatRangeKind rangeKind() const;
    int offset() const;
    bool flatten() const;
    void setFlatten(bool flatten);
    bool smoothing() const;
    // "加载中…" while the period has no value; "2025年3月", "2025年" or
    // "2025-03-01 ~ 2025-03-31 (31天)".
    QString periodLabel() const;
    CategoryStatsPeriod period() const { return m_period; }
    bool resultLoading() const;
    QString resultError() const;
    bool hasResult() const { return m_result.has_value(); }
    CategoryStatsSummary summary() const { return m_summary; }
    QList<StatsTrendBucket> trend() const { return m_trend; }
    StatsRowsModel* rows() { return &m_rows; }
    // The uncategorised row when it has bills, else empty.
    CategoryStatsUncategorized uncategorized() const { return m_uncategorized; }
    QString flatTotalText() const { return m_flatTotalText; }
    // The donut's slices: the parts of one whole ring.
    QList<StatsDonutSlice> slices() const { return m_slices; }
    CategoryStatsFilter filter() const;
    CategoryFilterOptions filterOptions() const;
    int drillCategoryId() const { return m_drillId.value_or(-1); }
    void setDrillCategoryId(int categoryId);
    bool drillByAmount() const { return m_drillByAmount; }
    void setDrillByAmount(bool byAmount);
    CategoryDrilldown drill() const { return m_drill; }
    StatsRowsModel* drillBills() { return &m_drillBills; }

    // The period bar's writes.
    Q_INVOKABLE void chooseRangeKind(zm::stats::statcodes::StatRangeKind kind);
    Q_INVOKABLE void chooseCustomRange(const QDate& start, const QDate& end);
    Q_INVOKABLE void previousPeriod();
    Q_INVOKABLE void nextPeriod();
    Q_INVOKABLE void resetPeriod();
    Q_INVOKABLE void pickYear(int year);
    Q_INVOKABLE void pickMonth(int year, int month);
    // Today's billing month and year for the pickers.
    Q_INVOKABLE zm::fw::PeriodMark currentPeriod() const;
    Q_INVOKABLE void toggleSmoothing();
    // After the first frame: a custom range back to months, an offset back
    // to 0.
    Q_INVOKABLE void resetOnOpen();

    // The filter sheet's writes; an empty list clears the selection.
    Q_INVOKABLE void setFilterBooks(const QList<qint64>& ids);
    Q_INVOKABLE void setFilterAssets(const QList<qint64>& ids);
    Q_INVOKABLE void setFilterTags(const QStringList& ids);
    Q_INVOKABLE void setIncludeExcludeBudget(bool on);
    Q_INVOKABLE void resetFilter();

    // The drill-down of category `id` (-1: the uncategorised bills) in the
    // current result: the row found as the route page finds it (flattened
    // rows first when flattened, else first-level rows and their children).
    // Its bills, in the row's order, go to `bills` when given.
    CategoryDrilldown drilldown(int categoryId, QList<CategoryDrillBill>* bills = nullptr) const;

signals:
    void choicesChanged();
    void periodChanged();
    void statusChanged();
    void resultChanged();
    void filterChanged();
    void drillChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    template <typename T>
    T stateOf(const fw::Provider<T>& p, T fallback) const;
    void rebuild();
    void rebuildRows(const CategoryStatsResult& r);
    // Rebuilds the drill-down and its bills; emits drillChanged when its
    // choices or texts show otherwise than announced last.
    void rebuildDrill();
    CategoryStatsChildRow rowLook(const CategoryRowItem& row, bool isIncome) const;
    CategoryStatsRow rowOf(const CategoryRowItem& row, bool isIncome) const;
    CategoryDrillBill billOf(const CategoryBill& bill, const QString& title, bool uncategorizedMode,
                             const CategoryStatsChildRow& pageLook) const;

    std::optional<CategoryStatsResult> m_result;
    std::map<qint64, db::RecordCategory> m_categories;
    CategoryStatsPeriod m_period;
    CategoryStatsSummary m_summary;
    QList<StatsTrendBucket> m_trend;
    StatsRowsModel m_rows;
    bool m_rowsMoved = false; // the last rebuild changed a row
    CategoryStatsUncategorized m_uncategorized;
    QString m_flatTotalText;
    QList<StatsDonutSlice> m_slices;
    std::optional<int> m_drillId;
    bool m_drillByAmount = false;
    CategoryDrilldown m_drill;
    StatsRowsModel m_drillBills;
    std::optional<std::tuple<int, bool, CategoryDrilldown>> m_shownDrill;
    // What the signals announced last, group by group.
    struct Shown {
        std::tuple<StatDimension, StatRangeKind, int, bool, bool> choices;
        CategoryStatsPeriod period;
        QString periodLabel;
        std::tuple<bool, QString, bool> status;
        CategoryStatsSummary summary;
        QList<StatsTrendBucket> trend;
        CategoryStatsUncategorized uncategorized;
        QString flatTotalText;
        QList<StatsDonutSlice> slices;
        CategoryStatsFilter filter;
        CategoryFilterOptions filterOptions;
    };
    std::optional<Shown> m_shown;
};

} // namespace zm::stats
