// The trend screen's list rows: the legend, the cards row and the flows are
// updated in place (changed rows report a change, only tails are inserted
// or removed), so a list over them never resets and keeps its place.
#include "features/report/trend_rows_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::report;
namespace {

QList<TrendLegendRow> legendNamed(const QStringList& names)
{
    QList<TrendLegendRow> rows;
    for (const QString& name : names)
        rows.append(TrendLegendRow{name, {}, {}, {}});
    return rows;
}

QList<TrendFlowRow> flowsNamed(const QStringList& months)
{
    QList<TrendFlowRow> rows;
    for (const QString& month : months) {
        TrendFlowRow row;
        row.key = month;
        rows.append(row);
    }
    return rows;
}

// A row's name: a legend row's name, a flow row's month, "" for the cards.
QString nameOf(const QVariant& row)
{
    if (row.metaType() == QMetaType::fromType<TrendLegendRow>())
        return row.value<TrendLegendRow>().name;
    if (row.metaType() == QMetaType::fromType<TrendFlowRow>())
        return row.value<TrendFlowRow>().key;
    return {};
}

// Each row as "kind:rowIndex:name".
QStringList trendRowsShown(const TrendRowsModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex i = model.index(r);
        out << QStringLiteral("%1:%2:%3")
                   .arg(model.data(i, TrendRowsModel::KindRole).toString())
                   .arg(model.data(i, TrendRowsModel::RowIndexRole).toInt())
                   .arg(nameOf(model.data(i, TrendRowsModel::RowRole)));
    }
    return out;
}

TEST(TrendRowsModelTest, UpdatesEachPartInPlaceAroundTheCardsRow)
{
    TrendRowsModel model(true);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(trendRowsShown(model), QStringList{QStringLiteral("cards:0:")});
    const QPersistentModelIndex cards(model.index(0));

    struct Step {
        QStringList legend;
        QStringList flows;
        QStringList rows;
        int inserts;
        int removals;
        std::vector<std::pair<int, int>> changes; // first and last changed row
    };
    const Step steps[] = {
        {{"a", "b"}, {"x"}, {"legend:0:a", "legend:1:b", "cards:0:", "flow:0:x"}, 2, 0, {}},
        // One legend row changed, one flow month added.
        {{"a", "B"}, {"x", "y"}, {"legend:0:a", "legend:1:B", "cards:0:", "flow:0:x", "flow:1:y"}, 1, 0, {{1, 1}}},
        // A changed flow and a legend that grows, both at once.
        {{"a", "B", "c"},
         {"X", "y"},
         {"legend:0:a", "legend:1:B", "legend:2:c", "cards:0:", "flow:0:X", "flow:1:y"},
         1,
         0,
         {{4, 4}}},
        // Shrinking parts remove their tails only.
        {{"a"}, {}, {"legend:0:a", "cards:0:"}, 0, 2, {}},
        // The same rows again: nothing to report.
        {{"a"}, {}, {"legend:0:a", "cards:0:"}, 0, 0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rows.join(QLatin1Char(' ')).toStdString());
        inserted.clear();
        removed.clear();
        changed.clear();
        model.setRows(legendNamed(step.legend), flowsNamed(step.flows));
        EXPECT_EQ(trendRowsShown(model), step.rows);
        EXPECT_EQ(inserted.size(), step.inserts);
        EXPECT_EQ(removed.size(), step.removals);
        std::vector<std::pair<int, int>> changes;
        for (const QList<QVariant>& c : changed)
            changes.emplace_back(c.at(0).toModelIndex().row(), c.at(1).toModelIndex().row());
        EXPECT_EQ(changes, step.changes);
        // The cards row is the same row throughout, moved only by the legend.
        ASSERT_TRUE(cards.isValid());
        EXPECT_EQ(cards.row(), int(step.legend.size()));
    }
    EXPECT_EQ(resets.size(), 0);
}

TEST(TrendRowsModelTest, OnePartWithoutTheCardsRow)
{
    TrendRowsModel flows(false);
    QAbstractItemModelTester tester(&flows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(flows.rowCount(), 0);
    flows.setRows({}, flowsNamed({QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(trendRowsShown(flows), (QStringList{QStringLiteral("flow:0:x"), QStringLiteral("flow:1:y")}));
    flows.setRows({}, {});
    EXPECT_EQ(flows.rowCount(), 0);
}

} // namespace
} // namespace zm::test
