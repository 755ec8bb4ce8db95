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
#include "features/stats/stats_codes_qml.h"

#include <QDate>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::stats {

class CategoryStatsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(zm::stats::statcodes::StatDimension dimension READ dimension WRITE setDimension NOTIFY changed)
    Q_PROPERTY(zm::stats::statcodes::StatRangeKind rangeKind READ rangeKind NOTIFY changed)
    Q_PROPERTY(int offset READ offset NOTIFY changed)
    Q_PROPERTY(bool flatten READ flatten WRITE setFlatten NOTIFY changed)
    Q_PROPERTY(bool smoothing READ smoothing NOTIFY changed)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
    Q_PROPERTY(QVariantMap period READ period NOTIFY changed)
    Q_PROPERTY(bool resultLoading READ resultLoading NOTIFY changed)
    Q_PROPERTY(QString resultError READ resultError NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList trend READ trend NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantMap uncategorized READ uncategorized NOTIFY changed)
    Q_PROPERTY(QString flatTotalText READ flatTotalText NOTIFY changed)
    Q_PROPERTY(QVariantList slices READ slices NOTIFY changed)
    Q_PROPERTY(QVariantMap filter READ filter NOTIFY changed)
    Q_PROPERTY(QVariantMap filterOptions READ filterOptions NOTIFY changed)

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
    // {loaded, start, end (QDate), year, month}: the shown period.
    QVariantMap period() const { return m_period; }
    bool resultLoading() const;
    QString resultError() const;
    bool hasResult() const { return m_result.has_value(); }
    // {totalText, totalLabel, changeText, changeTone (1 rise, -1 fall, 0),
    // dailyAverageText, countText, elapsedText}.
    QVariantMap summary() const { return m_summary; }
    // Per bucket {label, amountText, display (number), capped}.
    QVariantList trend() const { return m_trend; }
    // The ranking rows (flat or first-level) with their children.
    QVariantList rows() const { return m_rows; }
    // The uncategorised row when it has bills, else empty.
    QVariantMap uncategorized() const { return m_uncategorized; }
    QString flatTotalText() const { return m_flatTotalText; }
    // The donut's slices {label, ratioText, color ("" = the outline colour),
    // basisPoints}: the parts of one whole ring.
    QVariantList slices() const { return m_slices; }
    // {books, assets, tags (lists of ids), includeExcludeBudget}.
    QVariantMap filter() const;
    // Per field {options: [{value, label}], loading, error}.
    QVariantMap filterOptions() const;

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
    Q_INVOKABLE void setFilterBooks(const QVariantList& ids);
    Q_INVOKABLE void setFilterAssets(const QVariantList& ids);
    Q_INVOKABLE void setFilterTags(const QVariantList& ids);
    Q_INVOKABLE void setIncludeExcludeBudget(bool on);
    Q_INVOKABLE void resetFilter();

    // The drill-down of category `id` (-1: the uncategorised bills) in the
    // current result: the row found as the route page finds it (flattened
    // rows first when flattened, else first-level rows and their children).
    Q_INVOKABLE QVariantMap drilldown(int categoryId) const;

signals:
    void changed();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    template <typename T>
    T stateOf(const fw::Provider<T>& p, T fallback) const;
    void rebuild();
    void rebuildRows(const CategoryStatsResult& r);
    QVariantMap rowMap(const CategoryRowItem& row, bool isIncome) const;
    QVariantMap billMap(const CategoryBill& bill, const QString& title, bool uncategorizedMode,
                        const QVariantMap& pageLook) const;

    std::optional<CategoryStatsResult> m_result;
    std::map<qint64, db::RecordCategory> m_categories;
    QVariantMap m_period;
    QVariantMap m_summary;
    QVariantList m_trend;
    QVariantList m_rows;
    QVariantMap m_uncategorized;
    QString m_flatTotalText;
    QVariantList m_slices;
    std::optional<QVariantMap> m_shown; // what `changed` last announced
};

} // namespace zm::stats
