// What the category statistics screen shows, as CategoryStatsNotifier hands
// it to QML: the shown period, the summary, the ranking's rows (a
// StatsRowsModel of CategoryStatsRow), the uncategorised row, the filter
// and its options, and the drill-down of one category.
#pragma once

#include "ui/kit/option_value.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::stats {

// The shown period; `loaded` false while it is worked out.
class CategoryStatsPeriod {
    Q_GADGET
    QML_VALUE_TYPE(categoryStatsPeriod)
    Q_PROPERTY(bool loaded MEMBER loaded CONSTANT)
    Q_PROPERTY(QDate start MEMBER start CONSTANT)
    Q_PROPERTY(QDate end MEMBER end CONSTANT)
    Q_PROPERTY(int year MEMBER year CONSTANT)
    Q_PROPERTY(int month MEMBER month CONSTANT)

public:
    bool loaded = false;
    QDate start, end;
    int year = 0;
    int month = 0;

    friend bool operator==(const CategoryStatsPeriod&, const CategoryStatsPeriod&) = default;
};

// The summary card's texts (all empty without a result); `changeTone` 1 for
// a rise, -1 for a fall, else 0.
class CategoryStatsSummary {
    Q_GADGET
    QML_VALUE_TYPE(categoryStatsSummary)
    Q_PROPERTY(QString totalText MEMBER totalText CONSTANT)
    Q_PROPERTY(QString totalLabel MEMBER totalLabel CONSTANT)
    Q_PROPERTY(QString changeText MEMBER changeText CONSTANT)
    Q_PROPERTY(int changeTone MEMBER changeTone CONSTANT)
    Q_PROPERTY(QString dailyAverageText MEMBER dailyAverageText CONSTANT)
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)
    Q_PROPERTY(QString elapsedText MEMBER elapsedText CONSTANT)

public:
    QString totalText, totalLabel, changeText;
    int changeTone = 0;
    QString dailyAverageText, countText, elapsedText;

    friend bool operator==(const CategoryStatsSummary&, const CategoryStatsSummary&) = default;
};

// A sub-category of a ranking row (and the look of a drilled-down
// category): `colorHex` the stored fill, `color` the resolved colour,
// `ratio` in basis points.
class CategoryStatsChildRow {
    Q_GADGET
    QML_VALUE_TYPE(categoryStatsChildRow)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString parentIconKey MEMBER parentIconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(bool isDirect MEMBER isDirect CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(bool positive MEMBER positive CONSTANT)
    Q_PROPERTY(int ratio MEMBER ratio CONSTANT)
    Q_PROPERTY(QString ratioText MEMBER ratioText CONSTANT)

public:
    qint64 categoryId = 0;
    QString name, iconKey, parentIconKey, colorHex;
    QColor color;
    bool isDirect = false;
    int count = 0;
    QString amountText;
    bool positive = false;
    int ratio = 0;
    QString ratioText;

    friend bool operator==(const CategoryStatsChildRow&, const CategoryStatsChildRow&) = default;
};

struct CategoryStatsChildRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::CategoryStatsChildRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::CategoryStatsChildRow)
};

// A row of the ranking, with its sub-categories (none when flattened).
class CategoryStatsRow {
    Q_GADGET
    QML_VALUE_TYPE(categoryStatsRow)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString parentIconKey MEMBER parentIconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(bool isDirect MEMBER isDirect CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(bool positive MEMBER positive CONSTANT)
    Q_PROPERTY(int ratio MEMBER ratio CONSTANT)
    Q_PROPERTY(QString ratioText MEMBER ratioText CONSTANT)
    Q_PROPERTY(QList<zm::stats::CategoryStatsChildRow> children MEMBER children CONSTANT)

public:
    qint64 categoryId = 0;
    QString name, iconKey, parentIconKey, colorHex;
    QColor color;
    bool isDirect = false;
    int count = 0;
    QString amountText;
    bool positive = false;
    int ratio = 0;
    QString ratioText;
    QList<CategoryStatsChildRow> children;

    friend bool operator==(const CategoryStatsRow&, const CategoryStatsRow&) = default;
};

// The uncategorised bills' row; `label` empty when it has no bills.
class CategoryStatsUncategorized {
    Q_GADGET
    QML_VALUE_TYPE(categoryStatsUncategorized)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QString ratioText MEMBER ratioText CONSTANT)

public:
    QString label;
    int count = 0;
    QString amountText, ratioText;

    friend bool operator==(const CategoryStatsUncategorized&, const CategoryStatsUncategorized&) = default;
};

// The filter as chosen; an empty list is no restriction.
class CategoryStatsFilter {
    Q_GADGET
    QML_VALUE_TYPE(categoryStatsFilter)
    Q_PROPERTY(QList<qint64> books MEMBER books CONSTANT)
    Q_PROPERTY(QList<qint64> assets MEMBER assets CONSTANT)
    Q_PROPERTY(QStringList tags MEMBER tags CONSTANT)
    Q_PROPERTY(bool includeExcludeBudget MEMBER includeExcludeBudget CONSTANT)

public:
    QList<qint64> books, assets;
    QStringList tags;
    bool includeExcludeBudget = true;

    friend bool operator==(const CategoryStatsFilter&, const CategoryStatsFilter&) = default;
};

// One field of the filter sheet: its choices, or that they load or failed.
class CategoryFilterField {
    Q_GADGET
    QML_VALUE_TYPE(categoryFilterField)
    Q_PROPERTY(QList<zm::ui::OptionValue> options MEMBER options CONSTANT)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)

public:
    QList<ui::OptionValue> options;
    bool loading = false;
    QString error;

    friend bool operator==(const CategoryFilterField&, const CategoryFilterField&) = default;
};

class CategoryFilterOptions {
    Q_GADGET
    QML_VALUE_TYPE(categoryFilterOptions)
    Q_PROPERTY(zm::stats::CategoryFilterField books MEMBER books CONSTANT)
    Q_PROPERTY(zm::stats::CategoryFilterField assets MEMBER assets CONSTANT)
    Q_PROPERTY(zm::stats::CategoryFilterField tags MEMBER tags CONSTANT)

public:
    CategoryFilterField books, assets, tags;

    friend bool operator==(const CategoryFilterOptions&, const CategoryFilterOptions&) = default;
};

// A bill of a drill-down: `categoryLabel` "parent · name" (empty for an
// uncategorised bill in the uncategorised view), `amount` its value for
// the sort by amount, `timeMs` for the sort by time.
class CategoryDrillBill {
    Q_GADGET
    QML_VALUE_TYPE(categoryDrillBill)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(double timeMs MEMBER timeMs CONSTANT)
    Q_PROPERTY(double amount MEMBER amount CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QString categoryLabel MEMBER categoryLabel CONSTANT)
    Q_PROPERTY(int recordType MEMBER recordType CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(bool refund MEMBER refund CONSTANT)
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString parentIconKey MEMBER parentIconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)

public:
    QString recordId, title, subtitle;
    double timeMs = 0;
    double amount = 0;
    QString amountText, categoryLabel;
    int recordType = 0;
    int subType = 0;
    bool refund = false;
    QString iconKey, parentIconKey, colorHex;

    friend bool operator==(const CategoryDrillBill&, const CategoryDrillBill&) = default;
};

// The drill-down of one category or of the uncategorised bills (`ready`
// false without a result; `found` false when the current result has no
// such row); its bills are the view model's `drillBills`.
class CategoryDrilldown {
    Q_GADGET
    QML_VALUE_TYPE(categoryDrilldown)
    Q_PROPERTY(bool ready MEMBER ready CONSTANT)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(bool uncategorized MEMBER uncategorized CONSTANT)
    Q_PROPERTY(bool found MEMBER found CONSTANT)
    Q_PROPERTY(bool isIncome MEMBER isIncome CONSTANT)
    Q_PROPERTY(zm::stats::CategoryStatsChildRow look MEMBER look CONSTANT)
    Q_PROPERTY(QString totalText MEMBER totalText CONSTANT)
    Q_PROPERTY(QString shareText MEMBER shareText CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QList<zm::stats::CategoryStatsChildRow> children MEMBER children CONSTANT)

public:
    bool ready = false;
    qint64 categoryId = 0;
    QString title;
    bool uncategorized = false;
    bool found = false;
    bool isIncome = false;
    CategoryStatsChildRow look;
    QString totalText, shareText;
    int count = 0;
    QList<CategoryStatsChildRow> children;

    friend bool operator==(const CategoryDrilldown&, const CategoryDrilldown&) = default;
};

} // namespace zm::stats
