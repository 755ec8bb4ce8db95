/*
 * Maps one flat row number onto the legend, the optional cards row and the flows, and brings the
 * stored lists up to date by small edits. data() derives the part from the current list sizes, so
 * each size change has to be announced to the views in the same step. setRows() hands each list to
 * updatePart(), which does both.
 */
#include "features/report/trend_rows_model.h"

namespace zm::report {

int TrendRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_legend.size()) + cardsCount() + int(m_flows.size());
}

QVariant TrendRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const int legend = int(m_legend.size());
    const bool isLegend = row < legend;
    const bool isCards = !isLegend && row < legend + cardsCount();
    // With 3 legend rows and a cards row, model row 5 is flow 5 - 3 - 1 = 1.
    const int inPart = isLegend ? row : isCards ? 0 : row - legend - cardsCount();
    switch (role) {
    case KindRole:
        return isLegend ? QStringLiteral("legend") : isCards ? QStringLiteral("cards") : QStringLiteral("flow");
    case RowRole:
        // The cards row has no row value: an empty object, so the delegate's
        // required `row` is set like the others.
        return isLegend ? QVariant::fromValue(m_legend.at(inPart))
            : isCards   ? QVariant(QVariantMap())
                        : QVariant::fromValue(m_flows.at(inPart));
    case RowIndexRole: return inPart;
    default: return {};
    }
}

QHash<int, QByteArray> TrendRowsModel::roleNames() const
{
    return {{KindRole, "kind"}, {RowRole, "row"}, {RowIndexRole, "rowIndex"}};
}

void TrendRowsModel::setRows(const QList<TrendLegendRow>& legend, const QList<TrendFlowRow>& flows)
{
    updatePart(m_legend, legend, 0);
    // The flows' first row is computed after the legend was resized; the old legend size would
    // send signals for the wrong rows.
    updatePart(m_flows, flows, int(m_legend.size()) + cardsCount());
}

template <typename Row>
void TrendRowsModel::updatePart(QList<Row>& old, const QList<Row>& rows, int first)
{
    const int common = int(std::min(old.size(), rows.size()));
    int changedFrom = -1;
    int changedTo = -1;
    for (int i = 0; i < common; ++i) {
        if (old.at(i) == rows.at(i))
            continue;
        old[i] = rows.at(i);
        if (changedFrom < 0)
            changedFrom = i;
        changedTo = i;
    }
    // One range spans the first to the last change: if rows 1 and 4 differ, 1 to 4 are reported,
    // unchanged ones included.
    if (changedFrom >= 0)
        emit dataChanged(index(first + changedFrom), index(first + changedTo));
    if (rows.size() > old.size()) {
        beginInsertRows({}, first + int(old.size()), first + int(rows.size()) - 1);
        old.append(rows.mid(old.size()));
        endInsertRows();
    } else if (rows.size() < old.size()) {
        // Going from 5 rows to 3 with `first` 0 removes model rows 3 to 4; the bounds are
        // inclusive.
        beginRemoveRows({}, first + int(rows.size()), first + int(old.size()) - 1);
        old.erase(old.begin() + rows.size(), old.end());
        endRemoveRows();
    }
}

} // namespace zm::report
