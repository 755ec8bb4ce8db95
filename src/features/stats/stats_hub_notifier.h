// The statistics hub's view model (QML `StatsHubNotifier`, "/stats"): the
// hub's granularity, offset and dimension as it shows and writes them, the
// shown period (computed here while its provider loads), the cards' data
// shaped for QML (overview and trend, category ranking with its donut, top
// bills, the year's months, tags, accounts), each with its own loading and
// failure state, the cards' small states, and the one-way copy of the hub's
// choices into the category and tag screens' holders before they open.
#pragma once

#include "domain/report/annual_report.h"
#include "features/report/report_public.h"
#include "features/framework/period_mark.h"
#include "features/framework/screen_inputs.h"
#include "features/stats/category_stats_providers.h"
#include "features/stats/stats_codes_qml.h"
#include "features/stats/stats_hub_cards.h"
#include "features/stats/stats_hub_values.h"
#include "features/stats/stats_rows_model.h"

#include <QtQml/qqmlregistration.h>

#include <optional>
#include <tuple>

namespace zm::stats {

class StatsHubNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The shown period and book.
    Q_PROPERTY(zm::stats::statcodes::StatRangeKind granularity READ granularity NOTIFY periodChanged)
    Q_PROPERTY(zm::stats::statcodes::StatDimension dimension READ dimension WRITE setDimension NOTIFY periodChanged)
    Q_PROPERTY(int offset READ offset NOTIFY periodChanged)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY periodChanged)
    Q_PROPERTY(int year READ year NOTIFY periodChanged)
    Q_PROPERTY(int month READ month NOTIFY periodChanged)
    Q_PROPERTY(QString bookTitle READ bookTitle NOTIFY periodChanged)
    // The cards, each with its own signal.
    Q_PROPERTY(zm::stats::StatsHubSummary summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(zm::stats::StatsHubOverview overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(zm::stats::StatsHubCategory category READ category NOTIFY categoryChanged)
    // StatsHubCategoryRow per listed category.
    Q_PROPERTY(zm::stats::StatsRowsModel* categoryRows READ categoryRows CONSTANT)
    Q_PROPERTY(zm::stats::StatsHubTopBills topBills READ topBills NOTIFY topBillsChanged)
    // StatsHubBill per listed bill.
    Q_PROPERTY(zm::stats::StatsRowsModel* topBillRows READ topBillRows CONSTANT)
    Q_PROPERTY(zm::stats::StatsHubMonthly monthly READ monthly NOTIFY monthlyChanged)
    Q_PROPERTY(zm::stats::StatsHubTags tags READ tags NOTIFY tagsChanged)
    Q_PROPERTY(zm::stats::StatsHubAccounts accounts READ accounts NOTIFY accountsChanged)
    // The cards' small states.
    Q_PROPERTY(int trendIndex READ trendIndex WRITE setTrendIndex NOTIFY trendIndexChanged)
    Q_PROPERTY(bool categoryExpanded READ categoryExpanded WRITE setCategoryExpanded NOTIFY cardStatesChanged)
    Q_PROPERTY(bool topBillsExpanded READ topBillsExpanded WRITE setTopBillsExpanded NOTIFY cardStatesChanged)
    Q_PROPERTY(bool monthlyShowAll READ monthlyShowAll WRITE setMonthlyShowAll NOTIFY cardStatesChanged)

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
    StatsHubSummary summary() const { return m_summary; }
    StatsHubOverview overview() const { return m_overview; }
    StatsHubCategory category() const { return m_category; }
    StatsRowsModel* categoryRows() { return &m_categoryRows; }
    StatsHubTopBills topBills() const { return m_topBills; }
    StatsRowsModel* topBillRows() { return &m_topBillRows; }
    StatsHubMonthly monthly() const { return m_monthly; }
    StatsHubTags tags() const { return m_tags; }
    StatsHubAccounts accounts() const { return m_accounts; }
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
    void periodChanged();
    void summaryChanged();
    void overviewChanged();
    void categoryChanged();
    void topBillsChanged();
    void monthlyChanged();
    void tagsChanged();
    void accountsChanged();
    void cardStatesChanged();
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
    std::optional<report::AnnualReportKey> m_annualKey;
    std::map<qint64, db::RecordCategory> m_categories;
    StatsHubSummary m_summary;
    StatsHubOverview m_overview;
    StatsHubCategory m_category;
    StatsRowsModel m_categoryRows;
    StatsHubTopBills m_topBills;
    StatsRowsModel m_topBillRows;
    StatsHubMonthly m_monthly;
    StatsHubTags m_tags;
    StatsHubAccounts m_accounts;
    // What the signals announced last, group by group.
    struct ShownPeriod {
        StatRangeKind granularity = StatRangeKind::month;
        StatDimension dimension = StatDimension::expense;
        int offset = 0;
        QString label;
        int year = 0;
        int month = 0;
        QString bookTitle;
        bool operator==(const ShownPeriod&) const = default;
    };
    struct Shown {
        ShownPeriod period;
        StatsHubSummary summary;
        StatsHubOverview overview;
        StatsHubCategory category;
        StatsHubTopBills topBills;
        StatsHubMonthly monthly;
        StatsHubTags tags;
        StatsHubAccounts accounts;
        std::tuple<bool, bool, bool> cardStates;
    };
    std::optional<Shown> m_shown;
};

} // namespace zm::stats
