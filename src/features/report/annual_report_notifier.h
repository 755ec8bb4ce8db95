// The annual report screen's view model (QML `AnnualReportNotifier`): the
// shown year (the route's year until it has been written into the app-wide
// selected year after the first frame, then that year), the book scope
// (the current book, or every book with the pill on), the live report of
// (book, start day, year) and the texts of both tabs, the yearly bills and
// the review. While the current book is still loading the screen waits;
// when its read failed it shows that failure: the figures of other books
// never appear under the current book's name.
#pragma once

#include "domain/report/annual_report.h"
#include "features/framework/screen_inputs.h"
#include "features/report/annual_bar_chart.h"
#include "features/report/annual_report_providers.h"

#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::report {

// A cell of the month table: its text and tone ("income", "expense",
// "teal", "muted" or "plain").
class AnnualCell {
    Q_GADGET
    QML_VALUE_TYPE(annualCell)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString tone MEMBER tone CONSTANT)

public:
    QString text, tone;

    friend bool operator==(const AnnualCell&, const AnnualCell&) = default;
};

// One row of the month table.
class AnnualMonthRow {
    Q_GADGET
    QML_VALUE_TYPE(annualMonthRow)
    Q_PROPERTY(int month MEMBER month CONSTANT)
    Q_PROPERTY(QString monthText MEMBER monthText CONSTANT)
    Q_PROPERTY(zm::report::AnnualCell income MEMBER income CONSTANT)
    Q_PROPERTY(zm::report::AnnualCell expense MEMBER expense CONSTANT)
    Q_PROPERTY(zm::report::AnnualCell balance MEMBER balance CONSTANT)

public:
    int month = 0;
    QString monthText;
    AnnualCell income, expense, balance;

    friend bool operator==(const AnnualMonthRow&, const AnnualMonthRow&) = default;
};

struct AnnualMonthRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::report::AnnualMonthRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::report::AnnualMonthRow)
};

// The bills tab's figures; texts empty while the report loads.
class AnnualSummary {
    Q_GADGET
    QML_VALUE_TYPE(annualSummary)
    Q_PROPERTY(QString balanceText MEMBER balanceText CONSTANT)
    Q_PROPERTY(bool balanceNegative MEMBER balanceNegative CONSTANT)
    Q_PROPERTY(QString expenseText MEMBER expenseText CONSTANT)
    Q_PROPERTY(QString incomeText MEMBER incomeText CONSTANT)
    Q_PROPERTY(QString averageSurplusText MEMBER averageSurplusText CONSTANT)
    Q_PROPERTY(QString averageExpenseText MEMBER averageExpenseText CONSTANT)
    Q_PROPERTY(QString averageIncomeText MEMBER averageIncomeText CONSTANT)

public:
    QString balanceText;
    bool balanceNegative = false;
    QString expenseText, incomeText, averageSurplusText, averageExpenseText, averageIncomeText;

    friend bool operator==(const AnnualSummary&, const AnnualSummary&) = default;
};

// The largest expense or income of the year; `shown` false when there is
// none.
class AnnualHighlight {
    Q_GADGET
    QML_VALUE_TYPE(annualHighlight)
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(QString category MEMBER category CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)

public:
    bool shown = false;
    QString recordId, category, amountText;

    friend bool operator==(const AnnualHighlight&, const AnnualHighlight&) = default;
};

// One of the top five expense categories; `share` within 0..1.
class AnnualCategoryRow {
    Q_GADGET
    QML_VALUE_TYPE(annualCategoryRow)
    Q_PROPERTY(int rank MEMBER rank CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString shareText MEMBER shareText CONSTANT)
    Q_PROPERTY(double share MEMBER share CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)

public:
    int rank = 0;
    QString name, shareText;
    double share = 0;
    QString amountText;

    friend bool operator==(const AnnualCategoryRow&, const AnnualCategoryRow&) = default;
};

struct AnnualCategoryRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::report::AnnualCategoryRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::report::AnnualCategoryRow)
};

// The review tab's texts; empty while the report loads. `topAssetTitle`
// and `topAssetSubtitle` are empty without a most used account,
// `discountText` without discounts.
class AnnualReview {
    Q_GADGET
    QML_VALUE_TYPE(annualReview)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString intro MEMBER intro CONSTANT)
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)
    Q_PROPERTY(QString savingsText MEMBER savingsText CONSTANT)
    Q_PROPERTY(QString activeDaysText MEMBER activeDaysText CONSTANT)
    Q_PROPERTY(QString busiestLine MEMBER busiestLine CONSTANT)
    Q_PROPERTY(zm::report::AnnualHighlight maxExpense MEMBER maxExpense CONSTANT)
    Q_PROPERTY(zm::report::AnnualHighlight maxIncome MEMBER maxIncome CONSTANT)
    Q_PROPERTY(QString peakExpenseMonth MEMBER peakExpenseMonth CONSTANT)
    Q_PROPERTY(QString peakExpenseAmount MEMBER peakExpenseAmount CONSTANT)
    Q_PROPERTY(QString peakIncomeMonth MEMBER peakIncomeMonth CONSTANT)
    Q_PROPERTY(QString peakIncomeAmount MEMBER peakIncomeAmount CONSTANT)
    Q_PROPERTY(QList<zm::report::AnnualCategoryRow> categories MEMBER categories CONSTANT)
    Q_PROPERTY(bool hasTopAsset MEMBER hasTopAsset CONSTANT)
    Q_PROPERTY(QString topAssetTitle MEMBER topAssetTitle CONSTANT)
    Q_PROPERTY(QString topAssetSubtitle MEMBER topAssetSubtitle CONSTANT)
    Q_PROPERTY(QString discountText MEMBER discountText CONSTANT)
    Q_PROPERTY(bool accountsEmpty MEMBER accountsEmpty CONSTANT)
    Q_PROPERTY(QString closing MEMBER closing CONSTANT)

public:
    QString title, intro, countText, savingsText, activeDaysText, busiestLine;
    AnnualHighlight maxExpense, maxIncome;
    QString peakExpenseMonth, peakExpenseAmount, peakIncomeMonth, peakIncomeAmount;
    QList<AnnualCategoryRow> categories;
    bool hasTopAsset = false;
    QString topAssetTitle, topAssetSubtitle, discountText;
    bool accountsEmpty = false;
    QString closing;

    friend bool operator==(const AnnualReview&, const AnnualReview&) = default;
};

// The savings rate with one decimal and "%": "0.0%" for −0.0005 < x ≤ 0
// and never "-0.0%".
QString formatAnnualSavingsRate(double rate);
// "¥" and the amount, "-¥" and its magnitude when negative.
QString annualAmountText(const BigInt& minor);
// One row of the month table.
AnnualMonthRow annualMonthRow(const MonthlyBucketSummary& month);
// The route's year: a decimal integer within 1..9999, else none.
std::optional<int> parseReportYear(const QVariant& value);

class AnnualReportNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariant routeYear READ routeYear WRITE setRouteYear NOTIFY routeYearChanged)
    // The shown year and the year switch.
    Q_PROPERTY(int year READ year NOTIFY yearChanged)
    Q_PROPERTY(bool isCurrentYear READ isCurrentYear NOTIFY yearChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY yearChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY yearChanged)
    // The book scope.
    Q_PROPERTY(bool allBooks READ allBooks NOTIFY scopeChanged)
    Q_PROPERTY(QString bookLabel READ bookLabel NOTIFY scopeChanged)
    // Whether the report is there, loads or failed.
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY statusChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY statusChanged)
    // The report's texts, and the table's order.
    Q_PROPERTY(bool descending READ descending NOTIFY reportChanged)
    Q_PROPERTY(zm::report::AnnualSummary summary READ summary NOTIFY reportChanged)
    Q_PROPERTY(QList<zm::report::AnnualBarMonth> chartMonths READ chartMonths NOTIFY reportChanged)
    Q_PROPERTY(QList<zm::report::AnnualMonthRow> monthRows READ monthRows NOTIFY reportChanged)
    Q_PROPERTY(zm::report::AnnualReview review READ review NOTIFY reportChanged)

public:
    explicit AnnualReportNotifier(QObject* parent = nullptr);
    ~AnnualReportNotifier() override;

    QVariant routeYear() const { return m_routeYearValue; }
    // Another route year opens the page again on it.
    void setRouteYear(const QVariant& value);
    int year() const;
    bool isCurrentYear() const { return year() == QDate::currentDate().year(); }
    bool canGoBack() const { return year() > AnnualReportYearNotifier::kFirstYear; }
    bool canGoForward() const { return year() < AnnualReportYearNotifier::kLastYear; }
    bool allBooks() const { return m_allBooks; }
    QString bookLabel() const;
    bool loading() const;
    QString errorMessage() const;
    bool hasReport() const { return m_report.has_value(); }
    bool descending() const { return m_descending; }
    AnnualSummary summary() const { return m_shown.summary; }
    QList<AnnualBarMonth> chartMonths() const { return m_shown.chartMonths; }
    QList<AnnualMonthRow> monthRows() const { return m_shown.monthRows; }
    AnnualReview review() const { return m_shown.review; }

    // Writes the opening year into the selected year (after the first frame).
    Q_INVOKABLE void firstFrameDrawn();
    Q_INVOKABLE void previousYear();
    Q_INVOKABLE void nextYear();
    Q_INVOKABLE void resetYear();
    Q_INVOKABLE void chooseYear(int year);
    Q_INVOKABLE void toggleAllBooks();
    Q_INVOKABLE void toggleOrder();

    // For tests: the shown report and its key.
    const std::optional<AnnualReportResult>& report() const { return m_report; }
    std::optional<AnnualReportKey> key() const { return m_key; }

signals:
    void routeYearChanged();
    void yearChanged();
    void scopeChanged();
    void statusChanged();
    void reportChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // What the screen shows, group by group.
    struct Shown {
        int year = 0;
        bool isCurrentYear = false, canGoBack = false, canGoForward = false;
        bool allBooks = false;
        QString bookLabel;
        bool loading = true;
        QString errorMessage;
        bool hasReport = false;
        bool descending = false;
        AnnualSummary summary;
        QList<AnnualBarMonth> chartMonths;
        QList<AnnualMonthRow> monthRows;
        AnnualReview review;
    };
    // Rebuilds what the screen shows and emits the signal of each group in
    // which a value changed.
    void publish();
    AnnualSummary buildSummary() const;
    QList<AnnualBarMonth> buildChartMonths() const;
    QList<AnnualMonthRow> buildMonthRows() const;
    AnnualReview buildReview() const;

    int openingYear() const;
    void setSelectedYear(int year);
    // The key to read, or none while the current book is not known.
    std::optional<AnnualReportKey> wantedKey() const;
    void followReport();
    void readReport();
    fw::ProviderStatus bookStatus() const;

    QVariant m_routeYearValue;
    std::optional<int> m_routeYear;
    bool m_yearInitialized = false;
    bool m_allBooks = false;
    bool m_descending = false;
    std::optional<AnnualReportKey> m_key;
    quint64 m_listen = 0;
    bool m_listening = false;
    std::optional<AnnualReportResult> m_report;
    QString m_reportError;
    bool m_reportLoading = true;
    Shown m_shown;
};

} // namespace zm::report
