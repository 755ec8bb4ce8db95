// The list rows of the asset trend screen (QML `TrendRowsModel`): the
// distribution's legend rows, optionally one row holding the cards between
// the legend and the monthly flows, then the flow rows. The narrow column
// lists all three; each wide pane lists one part. A list view over it builds
// only the rows on screen. Rows are updated in place, so a change of the
// data keeps the list's scroll position.
#pragma once

#include "features/report/asset_trend_values.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace zm::report {

class TrendRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by AssetTrendNotifier")

public:
    // `kind` is "legend", "cards" or "flow"; `row` the TrendLegendRow or
    // TrendFlowRow (an empty object for the cards); `rowIndex` its position among its
    // kind.
    enum Role { KindRole = Qt::UserRole + 1, RowRole, RowIndexRole };

    // `withCards`: one cards row sits between the legend and the flows.
    explicit TrendRowsModel(bool withCards, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_withCards(withCards)
    {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the legend and the flow rows. Rows equal to the old ones at
    // the same position stay as they are, changed ones report a change, and
    // only the tail of each part is inserted or removed.
    void setRows(const QList<TrendLegendRow>& legend, const QList<TrendFlowRow>& flows);

private:
    int cardsCount() const { return m_withCards ? 1 : 0; }
    // Brings one part (starting at model row `first`) from `old` to `rows`.
    template <typename Row>
    void updatePart(QList<Row>& old, const QList<Row>& rows, int first);

    bool m_withCards;
    QList<TrendLegendRow> m_legend;
    QList<TrendFlowRow> m_flows;
};

} // namespace zm::report
