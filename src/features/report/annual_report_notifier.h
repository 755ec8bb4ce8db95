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
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::report {

// The savings rate with one decimal and "%": "0.0%" for −0.0005 < x ≤ 0
// and never "-0.0%".
QString formatAnnualSavingsRate(double rate);
// "¥" and the amount, "-¥" and its magnitude when negative.
QString annualAmountText(const BigInt& minor);
// One row of the month table: {month, monthText, income, expense, balance},
// each cell {text, tone}; tone "income", "expense", "teal", "muted" or
// "plain".
QVariantMap annualMonthRow(const MonthlyBucketSummary& month);
// The route's year: a decimal integer within 1..9999, else none.
std::optional<int> parseReportYear(const QVariant& value);

class AnnualReportNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariant routeYear READ routeYear WRITE setRouteYear NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(bool isCurrentYear READ isCurrentYear NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(bool allBooks READ allBooks NOTIFY changed)
    Q_PROPERTY(QString bookLabel READ bookLabel NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(bool descending READ descending NOTIFY changed)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    Q_PROPERTY(QList<zm::report::AnnualBarMonth> chartMonths READ chartMonths NOTIFY changed)
    Q_PROPERTY(QVariantList monthRows READ monthRows NOTIFY changed)
    Q_PROPERTY(QVariantMap review READ review NOTIFY changed)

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
    QVariantMap summary() const;
    QList<AnnualBarMonth> chartMonths() const;
    QVariantList monthRows() const;
    QVariantMap review() const;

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
    void changed();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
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
};

} // namespace zm::report
