#pragma once

// The apps capture can monitor, grouped as the strategy sheet shows them:
// four categories (payment tools, bank apps, system SMS, shopping and
// entertainment), each with its options, each option with one or more
// package ids. The table covers exactly the 40 known packages
// (autoBillKnownPackages); the default-on categories are exactly the 32
// packages monitored by default. The list operations are pure.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zm::auto_bill {

// One choice of the monitored-apps page: a chip.
struct AutoBillAppOption {
    QString id;
    QString label;
    QStringList packages;
};

// One block of the monitored-apps page.
struct AutoBillAppCategory {
    QString id;
    QString title;
    QString subtitle;
    bool defaultOn = false;
    QList<AutoBillAppOption> options;

    // Every package of the options, in option order.
    QStringList allPackages() const;
    // How many options have all their packages in `monitored`.
    int enabledOptionCount(const QSet<QString>& monitored) const;
    // Whether any package of any option is in `monitored`.
    bool anyMonitored(const QSet<QString>& monitored) const;
};

// The four categories in their fixed order.
const QList<AutoBillAppCategory>& autoBillAppCategories();
// The category or option of an id; null for an unknown id.
const AutoBillAppCategory* autoBillAppCategoryById(const QString& id);
const AutoBillAppOption* autoBillAppOptionById(const QString& id);

// Whether every package of the option is in `monitored`.
bool isAppOptionEnabled(const AutoBillAppOption& option, const QSet<QString>& monitored);
// The options, over all categories, whose packages are all in the list.
int countEnabledApps(const QStringList& effectivePackages);
// The packages of `monitored` that the table holds, in table order (walking
// categories, options and each option's packages); anything else falls out.
QStringList orderedMonitoredPackages(const QSet<QString>& monitored);
// The list after switching a whole category or one option on (its packages
// added) or off (removed), in table order. An unknown id changes nothing
// but the order.
QStringList withAppCategory(const QStringList& effectivePackages, const QString& categoryId, bool on);
QStringList withAppOption(const QStringList& effectivePackages, const QString& optionId, bool on);

} // namespace zm::auto_bill
