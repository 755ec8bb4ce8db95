// The day cards of a record list as QML reads them (QML `HomeDayModel`),
// owned by the home and search view models.
#pragma once

#include "features/framework/record_days.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace zm {

// The day cards of the list, updated in place so that a change of the
// records keeps the scroll position (days matched by date). Days are kept as
// rows and compared as such; a day's QML rows are made when a card first
// asks for them, so a period of 1,500 records builds only the days on show.
class HomeDayModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by HomeNotifier")

public:
    enum Role { DayRole = Qt::UserRole + 1, DayKeyRole, ExpenseRole, IncomeRole, RowsRole };
    explicit HomeDayModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the days: kept dates are updated, others removed or inserted.
    void setDays(const std::vector<HomeDay>& days);

    // The QML form of one row.
    static QVariantMap rowMap(const HomeRow& row);

private:
    struct Item {
        QDate day;
        QString expense;
        QString income;
        std::vector<HomeRow> rows;
        mutable std::optional<QVariantList> shownRows; // made on first read
    };
    static Item itemOf(const HomeDay& day);
    static QVariantList rowsOf(const Item& item);
    QList<Item> m_items;
};

} // namespace zm
