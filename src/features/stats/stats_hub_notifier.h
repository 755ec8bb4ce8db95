// The statistics hub's view model (QML `StatsHubNotifier`, "/stats"): the
// hub's granularity, offset and dimension as it shows and writes them, the
// shown period (computed here while its provider loads), the cards' data
// shaped for QML (overview and trend, category ranking with its donut, top
// bills, the year's months, tags, accounts), each with its own loading and
// failure state, the cards' small states, and the one-way copy of the hub's
// choices into the category and tag screens' holders before they open.
#pragma once

#include "domain/report/annual_report.h"
#include "features/framework/annual_report_reads.h"
#include "features/framework/period_mark.h"
#include "features/framework/screen_inputs.h"
#include "features/stats/category_stats_providers.h"
#include "features/stats/stats_codes_qml.h"
#include "features/stats/stats_hub_cards.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::stats {

class StatsHubNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(zm::stats::statcodes::StatRangeKind granularity READ granularity NOTIFY changed)
    Q_PROPERTY(zm::stats::statcodes::StatDimension dimension READ dimension WRITE setDimension NOTIFY changed)
    Q_PROPERTY(int offset READ offset NOTIFY changed)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)
    Q_PROPERTY(QString bookTitle READ bookTitle NOTIFY changed)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantMap overview READ overview NOTIFY changed)
    Q_PROPERTY(QVariantMap category READ category NOTIFY changed)
    Q_PROPERTY(QVariantMap topBills READ topBills NOTIFY changed)
    Q_PROPERTY(QVariantMap monthly READ monthly NOTIFY changed)
    Q_PROPERTY(QVariantMap tags READ tags NOTIFY changed)
    Q_PROPERTY(QVariantMap accounts READ accounts NOTIFY changed)
    Q_PROPERTY(int trendIndex READ trendIndex WRITE setTrendIndex NOTIFY trendIndexChanged)
    Q_PROPERTY(bool categoryExpanded READ categoryExpanded WRITE setCategoryExpanded NOTIFY changed)
    Q_PROPERTY(bool topBillsExpanded READ topBillsExpanded WRITE setTopBillsExpanded NOTIFY changed)
    Q_PROPERTY(bool monthlyShowAll READ monthlyShowAll WRITE setMonthlyShowAll NOTIFY changed)

public:
    explicit StatsHubNotifier(QObject* parent = nullptr);

    StatRangeKind granularity() const;
    StatDimension dimension() const;
    void setDimension(StatDimension dimension);
    int offset() const;
    // "2025年3月" or "2025年" of the shown period.
    QString periodLabel() const;
    int year() const { return m_period.year(); }
    int month() const { return m_period.month(); }
    // The current book's name; "统计" without a book.
    QString bookTitle() const;
    // {loading, error, expenseText, incomeText, balanceText, balanceNegative}.
    QVariantMap summary() const { return m_summary; }
    // {loading, error, strip, buckets: [{label, amountText, display}]}.
    QVariantMap overview() const { return m_overview; }
    // {loading, error, title, emptyText, rows (the listed ones), uncategorized
    // (empty unless listed), slices, totalText, totalLabel, itemCount,
    // buttonText (empty: no button)}.
    QVariantMap category() const { return m_category; }
    // {loading, error, title, emptyText, rows, buttonText}.
    QVariantMap topBills() const { return m_topBills; }
    // {loading, error, title, totals, rows, buttonText}.
    QVariantMap monthly() const { return m_monthly; }
    // {loading, error, title, emptyText, rows}.
    QVariantMap tags() const { return m_tags; }
    QVariantMap accounts() const { return m_accounts; }
    int trendIndex() const { return m_cards.trendSelectedIndex.value_or(-1); }
    void setTrendIndex(int index);
    bool categoryExpanded() const { return m_cards.categoryExpanded; }
    void setCategoryExpanded(bool on);
    bool topBillsExpanded() const { return m_cards.topBillsExpanded; }
    void setTopBillsExpanded(bool on);
    bool monthlyShowAll() const { return m_cards.monthlyShowAllMonths; }
    void setMonthlyShowAll(bool on);

    // The period controls.
    Q_INVOKABLE void switchGranularity(zm::stats::statcodes::StatRangeKind kind);
    Q_INVOKABLE void previousPeriod();
    Q_INVOKABLE void nextPeriod();
    Q_INVOKABLE void resetPeriod();
    Q_INVOKABLE void pickYear(int year);
    Q_INVOKABLE void pickMonth(int year, int month);
    Q_INVOKABLE void jumpToMonth(int year, int month);
    // Today's billing month and year.
    Q_INVOKABLE zm::fw::PeriodMark currentPeriod() const;

    // The one-way copies into the detailed screens' holders.
    Q_INVOKABLE void syncCategoryStatsState();
    Q_INVOKABLE void syncTagStatsState();

signals:
    void changed();
    void trendIndexChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    template <typename T>
    T stateOf(const fw::Provider<T>& p, T fallback) const;
    template <typename T>
    QString errorOf(const fw::Provider<T>& p) const;
    qint64 nowMs() const;
    int startDay() const;
    void rebuild();
    void rebuildSummary();
    void rebuildOverview();
    void rebuildCategory();
    void rebuildTopBills();
    void rebuildMonthly();
    void rebuildTags();
    void rebuildAccounts();
    void applyCardInputs();
    void announce();

    ledger::BillingPeriod m_period;
    StatsHubCardStates m_cards;
    std::optional<StatsHubCardInputs> m_cardInputs;
    std::optional<AnnualReportKey> m_annualKey;
    std::map<qint64, db::RecordCategory> m_categories;
    QVariantMap m_summary;
    QVariantMap m_overview;
    QVariantMap m_category;
    QVariantMap m_topBills;
    QVariantMap m_monthly;
    QVariantMap m_tags;
    QVariantMap m_accounts;
    std::optional<QVariantMap> m_shown;
};

} // namespace zm::stats
