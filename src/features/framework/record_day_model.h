// The day cards of a record list as QML reads them (QML `HomeDayModel`),
// owned by the home and search view models, and the rows of one card
// (`HomeDayRowsModel`), which the card's Repeater shows.
#pragma once

#include "features/framework/record_days.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace zm {

// The rows of one day card, updated in place (rows matched by record id):
// a record added to a day of hundreds inserts one row, so the card's other
// rows, and those still being made, stay as they are. The one role,
// `record`, is the row's map (HomeDayModel::rowMap), made on first read.
class HomeDayRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { RecordRole = Qt::UserRole + 1 };
    explicit HomeDayRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows: kept records are updated (and moved where their
    // place changed), others removed or inserted. Returns whether anything
    // changed.
    bool setRows(const std::vector<HomeRow>& rows);
    const std::vector<HomeRow>& rows() const { return m_rows; }

private:
    std::vector<HomeRow> m_rows;
    mutable std::vector<std::optional<QVariantMap>> m_maps; // beside m_rows, made on first read
};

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
    // A removed day's rows go once the events of the removal have run: its
    // card may still hold them while it is taken down.
    struct LaterDelete {
        void operator()(QObject* o) const { o->deleteLater(); }
    };
    struct Item {
        QDate day;
        QString expense;
        QString income;
        // The card's rows (RowsRole); a kept day keeps its model, so its
        // card's Repeater follows the changes of its rows alone.
        std::unique_ptr<HomeDayRowsModel, LaterDelete> rows;
    };
    Item itemOf(const HomeDay& day);
    std::vector<Item> m_items;
};

} // namespace zm
