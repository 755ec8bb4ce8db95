// What the statistics hub's cards show, as StatsHubNotifier hands it to
// QML: one value per card (with its own loading and failure state) and the
// rows of each card. The category ranking's and the top bills' rows can be
// long: the view model gives them as StatsRowsModels of the row values
// here; the other cards list at most twelve rows and keep them in the value.
#pragma once

#include "features/stats/stats_chart_values.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::stats {

// "收支概览": the period's totals.
class StatsHubSummary {
    Q_GADGET
    QML_VALUE_TYPE(statsHubSummary)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString expenseText MEMBER expenseText CONSTANT)
    Q_PROPERTY(QString incomeText MEMBER incomeText CONSTANT)
    Q_PROPERTY(QString balanceText MEMBER balanceText CONSTANT)
    Q_PROPERTY(bool balanceNegative MEMBER balanceNegative CONSTANT)

public:
    bool loading = true;
    QString error, expenseText, incomeText, balanceText;
    bool balanceNegative = false;

    friend bool operator==(const StatsHubSummary&, const StatsHubSummary&) = default;
};

// The trend under the totals: the strip text and the buckets.
class StatsHubOverview {
    Q_GADGET
    QML_VALUE_TYPE(statsHubOverview)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString strip MEMBER strip CONSTANT)
    Q_PROPERTY(QList<zm::stats::StatsTrendBucket> buckets MEMBER buckets CONSTANT)

public:
    bool loading = true;
    QString error, strip;
    QList<StatsTrendBucket> buckets;

    friend bool operator==(const StatsHubOverview&, const StatsHubOverview&) = default;
};

// A row of the category ranking; `ratio` in basis points.
class StatsHubCategoryRow {
    Q_GADGET
    QML_VALUE_TYPE(statsHubCategoryRow)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(int ratio MEMBER ratio CONSTANT)

public:
    qint64 categoryId = 0;
    QString name, iconKey, colorHex;
    QColor color;
    int count = 0;
    QString amountText;
    int ratio = 0;

    friend bool operator==(const StatsHubCategoryRow&, const StatsHubCategoryRow&) = default;
};

// The uncategorised bills' row; `shown` false when it is not listed.
class StatsHubUncategorizedRow {
    Q_GADGET
    QML_VALUE_TYPE(statsHubUncategorizedRow)
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(int ratio MEMBER ratio CONSTANT)

public:
    bool shown = false;
    QString label;
    int count = 0;
    QString amountText;
    int ratio = 0;

    friend bool operator==(const StatsHubUncategorizedRow&, const StatsHubUncategorizedRow&) = default;
};

// The category ranking card (its rows are the view model's categoryRows);
// `buttonText` empty: no expand button.
class StatsHubCategory {
    Q_GADGET
    QML_VALUE_TYPE(statsHubCategory)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(zm::stats::StatsHubUncategorizedRow uncategorized MEMBER uncategorized CONSTANT)
    Q_PROPERTY(QList<zm::stats::StatsDonutSlice> slices MEMBER slices CONSTANT)
    Q_PROPERTY(QString totalText MEMBER totalText CONSTANT)
    Q_PROPERTY(QString totalLabel MEMBER totalLabel CONSTANT)
    Q_PROPERTY(int itemCount MEMBER itemCount CONSTANT)
    Q_PROPERTY(QString buttonText MEMBER buttonText CONSTANT)

public:
    bool loading = true;
    QString error, title, emptyText;
    StatsHubUncategorizedRow uncategorized;
    QList<StatsDonutSlice> slices;
    QString totalText, totalLabel;
    int itemCount = 0;
    QString buttonText;

    friend bool operator==(const StatsHubCategory&, const StatsHubCategory&) = default;
};

// A ranked bill; `recordType` the stored code.
class StatsHubBill {
    Q_GADGET
    QML_VALUE_TYPE(statsHubBill)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(int rank MEMBER rank CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString categoryLabel MEMBER categoryLabel CONSTANT)
    Q_PROPERTY(int recordType MEMBER recordType CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString parentIconKey MEMBER parentIconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QString ratioText MEMBER ratioText CONSTANT)

public:
    QString recordId;
    int rank = 0;
    QString title, subtitle, categoryLabel;
    int recordType = 0;
    int subType = 0;
    QString iconKey, parentIconKey, colorHex, amountText, ratioText;

    friend bool operator==(const StatsHubBill&, const StatsHubBill&) = default;
};

// The top bills card (its rows are the view model's topBillRows); `count`
// all ranked bills.
class StatsHubTopBills {
    Q_GADGET
    QML_VALUE_TYPE(statsHubTopBills)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString buttonText MEMBER buttonText CONSTANT)

public:
    bool loading = true;
    QString error, title, emptyText;
    int count = 0;
    QString buttonText;

    friend bool operator==(const StatsHubTopBills&, const StatsHubTopBills&) = default;
};

// The year's totals of the monthly card.
class StatsHubYearTotals {
    Q_GADGET
    QML_VALUE_TYPE(statsHubYearTotals)
    Q_PROPERTY(QString incomeText MEMBER incomeText CONSTANT)
    Q_PROPERTY(QString expenseText MEMBER expenseText CONSTANT)
    Q_PROPERTY(QString balanceText MEMBER balanceText CONSTANT)
    Q_PROPERTY(bool balanceNegative MEMBER balanceNegative CONSTANT)

public:
    QString incomeText, expenseText, balanceText;
    bool balanceNegative = false;

    friend bool operator==(const StatsHubYearTotals&, const StatsHubYearTotals&) = default;
};

// A month of the monthly card; the texts carry no currency sign.
class StatsHubMonthRow {
    Q_GADGET
    QML_VALUE_TYPE(statsHubMonthRow)
    Q_PROPERTY(int year MEMBER year CONSTANT)
    Q_PROPERTY(int month MEMBER month CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
    Q_PROPERTY(QString incomeText MEMBER incomeText CONSTANT)
    Q_PROPERTY(bool incomePositive MEMBER incomePositive CONSTANT)
    Q_PROPERTY(QString expenseText MEMBER expenseText CONSTANT)
    Q_PROPERTY(bool expensePositive MEMBER expensePositive CONSTANT)
    Q_PROPERTY(QString balanceText MEMBER balanceText CONSTANT)
    Q_PROPERTY(bool balanceNegative MEMBER balanceNegative CONSTANT)

public:
    int year = 0;
    int month = 0;
    bool selected = false;
    QString incomeText;
    bool incomePositive = false;
    QString expenseText;
    bool expensePositive = false;
    QString balanceText;
    bool balanceNegative = false;

    friend bool operator==(const StatsHubMonthRow&, const StatsHubMonthRow&) = default;
};

struct StatsHubMonthRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::StatsHubMonthRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::StatsHubMonthRow)
};

// "YYYY年账单统计": the months of the shown year.
class StatsHubMonthly {
    Q_GADGET
    QML_VALUE_TYPE(statsHubMonthly)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(zm::stats::StatsHubYearTotals totals MEMBER totals CONSTANT)
    Q_PROPERTY(QList<zm::stats::StatsHubMonthRow> rows MEMBER rows CONSTANT)
    Q_PROPERTY(QString buttonText MEMBER buttonText CONSTANT)

public:
    bool loading = true;
    QString error, title;
    StatsHubYearTotals totals;
    QList<StatsHubMonthRow> rows;
    QString buttonText;

    friend bool operator==(const StatsHubMonthly&, const StatsHubMonthly&) = default;
};

// A tag of the tag card; `color` the tag's colour text, empty for none.
class StatsHubTagRow {
    Q_GADGET
    QML_VALUE_TYPE(statsHubTagRow)
    Q_PROPERTY(QString tagId MEMBER tagId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(int ratio MEMBER ratio CONSTANT)

public:
    QString tagId, name, color;
    int count = 0;
    QString amountText;
    int ratio = 0;

    friend bool operator==(const StatsHubTagRow&, const StatsHubTagRow&) = default;
};

struct StatsHubTagRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::StatsHubTagRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::StatsHubTagRow)
};

// An account of the account card; `type` and `subType` the stored codes;
// `unlinked` the bills without an account.
class StatsHubAccountRow {
    Q_GADGET
    QML_VALUE_TYPE(statsHubAccountRow)
    Q_PROPERTY(qint64 accountId MEMBER accountId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(bool unlinked MEMBER unlinked CONSTANT)
    Q_PROPERTY(bool tappable MEMBER tappable CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(int ratio MEMBER ratio CONSTANT)

public:
    qint64 accountId = 0;
    QString name, iconKey, colorHex;
    int type = 0;
    int subType = 0;
    bool unlinked = false;
    bool tappable = false;
    QColor color;
    int count = 0;
    QString amountText;
    int ratio = 0;

    friend bool operator==(const StatsHubAccountRow&, const StatsHubAccountRow&) = default;
};

struct StatsHubAccountRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::StatsHubAccountRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::StatsHubAccountRow)
};

// The tag card and the account card: a title, the empty text and at most
// five rows.
class StatsHubTags {
    Q_GADGET
    QML_VALUE_TYPE(statsHubTags)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(QList<zm::stats::StatsHubTagRow> rows MEMBER rows CONSTANT)

public:
    bool loading = true;
    QString error, title, emptyText;
    QList<StatsHubTagRow> rows;

    friend bool operator==(const StatsHubTags&, const StatsHubTags&) = default;
};

class StatsHubAccounts {
    Q_GADGET
    QML_VALUE_TYPE(statsHubAccounts)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(QList<zm::stats::StatsHubAccountRow> rows MEMBER rows CONSTANT)

public:
    bool loading = true;
    QString error, title, emptyText;
    QList<StatsHubAccountRow> rows;

    friend bool operator==(const StatsHubAccounts&, const StatsHubAccounts&) = default;
};

} // namespace zm::stats
