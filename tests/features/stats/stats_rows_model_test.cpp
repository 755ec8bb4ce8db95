// The statistics screens' row model: a new list of rows is applied in
// place, so a row that stays at its place is neither reset nor announced,
// a changed row is announced as changed and only the tail is inserted or
// removed; rows matched by key are inserted and removed where their key
// comes and goes.
#include "features/stats/stats_chart_values.h"
#include "features/stats/stats_rows_model.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace zm::test {
using namespace zm::stats;
namespace {

// "a" is the row labelled a; "a=2" the row labelled a with another amount.
QList<StatsTrendBucket> bucketsOf(const QStringList& labels)
{
    QList<StatsTrendBucket> out;
    for (const QString& label : labels) {
        const QStringList parts = label.split(QLatin1Char('='));
        out.append(StatsTrendBucket{parts[0], parts.value(1, parts[0]) + QStringLiteral("元"), 1, false});
    }
    return out;
}

// What the model announced while one list was applied.
struct Announced {
    QString changed; // "first-last" of each dataChanged, space-separated
    QString inserted;
    QString removed;
    int resets = 0;
    int countChanges = 0;
    bool operator==(const Announced&) const = default;
};

void PrintTo(const Announced& a, std::ostream* os)
{
    *os << "changed [" << a.changed.toStdString() << "] inserted [" << a.inserted.toStdString() << "] removed ["
        << a.removed.toStdString() << "] resets " << a.resets << " count changes " << a.countChanges;
}

// Connects to every signal of `model` that announces a change of its rows.
void watch(StatsRowsModel& model, Announced& seen)
{
    const auto span = [](QString& into, int first, int last) {
        into += (into.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("%1-%2").arg(first).arg(last);
    };
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged,
        [&seen, span](const QModelIndex& a, const QModelIndex& b) { span(seen.changed, a.row(), b.row()); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&seen, span](const QModelIndex&, int first, int last) { span(seen.inserted, first, last); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&seen, span](const QModelIndex&, int first, int last) { span(seen.removed, first, last); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&seen] { ++seen.resets; });
    QObject::connect(&model, &StatsRowsModel::countChanged, [&seen] { ++seen.countChanges; });
}

struct UpdateCase {
    const char* name;
    QStringList before;
    QStringList after;
    Announced announced;
    bool answer; // what setRows answers: whether any row changed
};

TEST(StatsRowsModelTest, NewRowsAreAppliedInPlace)
{
    const UpdateCase cases[] = {
        {"the same rows", {"a", "b", "c"}, {"a", "b", "c"}, {}, false},
        {"one row changed", {"a", "b", "c"}, {"a", "x", "c"}, {"1-1", "", "", 0, 0}, true},
        {"a changed range", {"a", "b", "c", "d"}, {"a", "x", "c", "y"}, {"1-3", "", "", 0, 0}, true},
        {"rows added at the end", {"a"}, {"a", "b", "c"}, {"", "1-2", "", 0, 1}, true},
        {"rows removed from the end", {"a", "b", "c"}, {"a"}, {"", "", "1-2", 0, 1}, true},
        {"changed and shorter", {"a", "b", "c"}, {"x"}, {"0-0", "", "1-2", 0, 1}, true},
        {"from none", {}, {"a", "b"}, {"", "0-1", "", 0, 1}, true},
        {"to none", {"a", "b"}, {}, {"", "", "0-1", 0, 1}, true},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        StatsRowsModel model;
        model.setRows(bucketsOf(c.before));
        Announced seen;
        watch(model, seen);

        EXPECT_EQ(model.setRows(bucketsOf(c.after)), c.answer);
        EXPECT_EQ(seen, c.announced);
        // The model holds the new rows, readable through its one role.
        ASSERT_EQ(model.rowCount(), c.after.size());
        for (int i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(model.rowAt<StatsTrendBucket>(i).label, c.after[i]);
            EXPECT_EQ(model.data(model.index(i), StatsRowsModel::RowRole).value<StatsTrendBucket>().label, c.after[i]);
        }
    }
}

TEST(StatsRowsModelTest, RowsWithKeysAreMatchedByKey)
{
    const auto byLabel = [](const StatsTrendBucket& b) { return b.label; };
    const UpdateCase cases[] = {
        {"the same rows", {"a", "b", "c"}, {"a", "b", "c"}, {}, false},
        {"one row changed", {"a", "b", "c"}, {"a", "b=2", "c"}, {"1-1", "", "", 0, 0}, true},
        {"a new first row", {"b", "c"}, {"a", "b", "c"}, {"", "0-0", "", 0, 1}, true},
        {"a new row between", {"a", "c"}, {"a", "b", "c"}, {"", "1-1", "", 0, 1}, true},
        {"a row gone from between", {"a", "b", "c"}, {"a", "c"}, {"", "", "1-1", 0, 1}, true},
        {"the first row replaced", {"a", "b"}, {"x", "b"}, {"", "0-0", "0-0", 0, 0}, true},
        {"the last row moved first", {"a", "b", "c"}, {"c", "a", "b"}, {"", "0-0", "3-3", 0, 0}, true},
        {"gone and changed", {"a", "b", "c"}, {"b=2", "c"}, {"0-0", "", "0-0", 0, 1}, true},
        {"from none", {}, {"a", "b"}, {"", "0-0 1-1", "", 0, 1}, true},
        {"to none", {"a", "b"}, {}, {"", "", "0-1", 0, 1}, true},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        StatsRowsModel model;
        model.setRows(bucketsOf(c.before), byLabel);
        Announced seen;
        watch(model, seen);

        EXPECT_EQ(model.setRows(bucketsOf(c.after), byLabel), c.answer);
        EXPECT_EQ(seen, c.announced);
        const QList<StatsTrendBucket> after = bucketsOf(c.after);
        ASSERT_EQ(model.rowCount(), after.size());
        for (int i = 0; i < after.size(); ++i)
            EXPECT_EQ(model.rowAt<StatsTrendBucket>(i), after[i]);
    }
}

TEST(StatsRowsModelTest, ReadsOutsideTheRowsGiveNothing)
{
    StatsRowsModel model;
    model.setRows(bucketsOf({"a"}));
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), StatsRowsModel::RowRole).isValid());
    EXPECT_EQ(model.rowAt<StatsTrendBucket>(1), StatsTrendBucket{});
    EXPECT_EQ(model.rowAt<StatsTrendBucket>(-1), StatsTrendBucket{});
    EXPECT_EQ(model.roleNames().value(StatsRowsModel::RowRole), QByteArray("row"));
}

} // namespace
} // namespace zm::test
