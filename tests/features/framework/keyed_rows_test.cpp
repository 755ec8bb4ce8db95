// Replacing a list model's rows by key: the model ends equal to the new list
// through changes a view can follow (checked by Qt's model tester), a kept
// row is announced only when it changed, and a single row taken elsewhere is
// one move however far it goes.
#include "features/framework/keyed_rows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// The key tells which row it is, the text what it shows. Equality compares both, so a row with the
// same key and another text is a kept row that changed.
struct Row {
    int key = 0;
    QString text;
    friend bool operator==(const Row&, const Row&) = default;
};

class RowsModel : public QAbstractListModel {
public:
    // A flat list: rows have no children, so a valid parent has none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole && index.row() >= 0 && index.row() < rowCount() ? rows[index.row()].text
                                                                                       : QVariant();
    }
    // Hands the helper the live rows, the target list, a key function and an equality. Steps
    // brackets each change with the model's begin and end calls and does the inserts and
    // assignments. It has no step for erasing or for dataChanged, so both are left to the helper,
    // which gets the list and the model for that.
    void set(const QList<Row>& next)
    {
        struct Steps {
            RowsModel* m;
            void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
            void endRemove() { m->endRemoveRows(); }
            void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
            void insert(int i, const Row& r) { m->rows.insert(i, r); }
            void endInsert() { m->endInsertRows(); }
            void assign(int i, const Row& r) { m->rows[i] = r; }
            // Qt counts the destination before the row is taken out: sending row 0 to the end of
            // five rows needs to = 5, and a destination of from or from + 1 is refused.
            void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
            void endMove() { m->endMoveRows(); }
        };
        fw::replaceKeyedRows(
            this, rows, next, [](const Row& r) { return r.key; }, [](const Row& a, const Row& b) { return a == b; },
            Steps{this});
    }
    QList<Row> rows;
};

// The text follows from the key, so lists built with the same suffix differ only in order and
// membership, and a moved row compares equal to its old self.
QList<Row> rowsOf(const QList<int>& keys, const QString& suffix = {})
{
    QList<Row> out;
    for (int k : keys)
        out << Row{k, QString::number(k) + suffix};
    return out;
}

QList<int> iota(int n)
{
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out << i;
    return out;
}

TEST(KeyedRowsTest, EveryChangeEndsAtTheNewListThroughConsistentSignals)
{
    struct Case {
        const char* what;
        QList<int> before, after;
    };
    const Case cases[] = {
        {"first to last", {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}},
        {"last to first", {1, 2, 3, 4, 5}, {5, 1, 2, 3, 4}},
        {"reversed", {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
        {"swapped pairs", {1, 2, 3, 4}, {2, 1, 4, 3}},
        {"inserted and removed", {1, 2, 3, 4}, {7, 2, 4, 8, 1}},
        {"all new", {1, 2}, {3, 4, 5}},
        {"emptied", {1, 2, 3}, {}},
        {"from nothing", {}, {1, 2}},
        {"rotated with a new row", {1, 2, 3, 4, 5, 6}, {4, 5, 9, 6, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        RowsModel model;
        // Attached while the model is still empty, so filling it is checked as well as the change
        // under test. Fatal mode ends the run at the first inconsistent signal.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.set(rowsOf(c.before));
        model.set(rowsOf(c.after));
        EXPECT_EQ(model.rows, rowsOf(c.after)) << c.what;
    }
}

TEST(KeyedRowsTest, ASingleDraggedRowIsOneMoveAndAChangedRowOneChange)
{
    RowsModel model;
    model.set(rowsOf(iota(500)));
    // The spies start after the first fill, so its insertions are not counted.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QList<int> keys = iota(500);
    // Key 0 goes behind key 499. Putting rows right one by one from the front would take 499 moves
    // here; one is expected.
    keys.append(keys.takeFirst());
    model.set(rowsOf(keys));
    EXPECT_EQ(moved.size(), 1);
    keys.prepend(keys.takeLast());
    model.set(rowsOf(keys));
    EXPECT_EQ(moved.size(), 2);
    // A move inside the list: key 10 lands at index 300 and the keys 11 to 300 each slip up one
    // place.
    keys.move(10, 300);
    model.set(rowsOf(keys));
    EXPECT_EQ(moved.size(), 3);
    EXPECT_EQ(model.rows, rowsOf(keys));
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(changed.isEmpty());

    QList<Row> edited = rowsOf(keys);
    // Index 42 holds key 43 after the move above. The order stays the same, so one dataChanged is
    // expected and the move count stays at 3.
    edited[42].text = QStringLiteral("changed");
    model.set(edited);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 42);
    EXPECT_EQ(moved.size(), 3);
}

} // namespace
} // namespace zm::test
