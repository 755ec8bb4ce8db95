// The day cards' model as QML reads it: rows are handed out as maps made on
// first read, equal days announce nothing, a changed day announces itself
// alone and then shows its new rows, and days come and go at their place.
#include "features/framework/record_day_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::record_day_model_test {

HomeRow row(const char* id, const char* title)
{
    HomeRow r;
    r.recordId = QString::fromUtf8(id);
    r.title = QString::fromUtf8(title);
    r.amountText = QStringLiteral("-12.50");
    r.category.text = QStringLiteral("餐饮");
    r.tags = {QStringLiteral("午饭")};
    r.actions.editable = true;
    return r;
}

HomeDay day(int dayOfMonth, std::vector<HomeRow> rows)
{
    HomeDay d;
    d.day = QDate(2026, 12, dayOfMonth);
    d.expenseMinor = 1250 * BigInt(rows.size());
    d.rows = std::move(rows);
    return d;
}

HomeDayRowsModel* rowsAt(const HomeDayModel& model, int i)
{
    return qobject_cast<HomeDayRowsModel*>(model.data(model.index(i), HomeDayModel::RowsRole).value<QObject*>());
}

QVariantMap rowMapAt(const HomeDayRowsModel& rows, int i)
{
    return rows.data(rows.index(i), HomeDayRowsModel::RecordRole).toMap();
}

QStringList titlesAt(const HomeDayModel& model, int i)
{
    QStringList out;
    const HomeDayRowsModel* rows = rowsAt(model, i);
    for (int r = 0; rows && r < rows->rowCount(); ++r)
        out << rowMapAt(*rows, r).value(QStringLiteral("title")).toString();
    return out;
}

QStringList dayKeys(const HomeDayModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), HomeDayModel::DayKeyRole).toString();
    return out;
}

TEST(HomeDayModel, RowsReadAsTheMapsOfTheirRows)
{
    HomeDayModel model;
    const std::vector<HomeDay> days{day(28, {row("a", "早餐"), row("b", "午餐")})};
    model.setDays(days);
    const HomeDayRowsModel* rows = rowsAt(model, 0);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rowMapAt(*rows, 0), HomeDayModel::rowMap(days[0].rows[0]));
    EXPECT_EQ(rowMapAt(*rows, 1), HomeDayModel::rowMap(days[0].rows[1]));
    EXPECT_EQ(model.data(model.index(0), HomeDayModel::ExpenseRole).toString(), QStringLiteral("2500"));
}

TEST(HomeDayModel, EqualDaysAnnounceNothingAndAChangedDayOnlyItself)
{
    HomeDayModel model;
    model.setDays({day(28, {row("a", "早餐")}), day(27, {row("b", "晚餐")})});
    EXPECT_EQ(titlesAt(model, 0), QStringList{QStringLiteral("早餐")}); // read before the change

    QSignalSpy changed(&model, &HomeDayModel::dataChanged);
    QSignalSpy inserted(&model, &HomeDayModel::rowsInserted);
    QSignalSpy removed(&model, &HomeDayModel::rowsRemoved);
    model.setDays({day(28, {row("a", "早餐")}), day(27, {row("b", "晚餐")})});
    EXPECT_EQ(changed.count(), 0);

    // Same totals, one row retitled: the day's rows announce it, the day not.
    QSignalSpy rowChanged(rowsAt(model, 0), &HomeDayRowsModel::dataChanged);
    model.setDays({day(28, {row("a", "早饭")}), day(27, {row("b", "晚餐")})});
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(rowChanged.count(), 1);
    EXPECT_EQ(rowChanged.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(titlesAt(model, 0), QStringList{QStringLiteral("早饭")}); // not the map read earlier

    // Another total: the day announces it, for its totals alone.
    model.setDays({day(28, {row("a", "早饭"), row("c", "加餐")}), day(27, {row("b", "晚餐")})});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(),
              (QList<int>{HomeDayModel::ExpenseRole, HomeDayModel::IncomeRole}));
    EXPECT_EQ(titlesAt(model, 1), QStringList{QStringLiteral("晚餐")});
    EXPECT_EQ(inserted.count() + removed.count(), 0);
}

TEST(HomeDayModel, DaysComeAndGoAtTheirPlace)
{
    HomeDayModel model;
    model.setDays({day(28, {row("a", "一")}), day(26, {row("b", "二")}), day(24, {row("c", "三")})});
    QSignalSpy inserted(&model, &HomeDayModel::rowsInserted);
    QSignalSpy removed(&model, &HomeDayModel::rowsRemoved);
    model.setDays({day(27, {row("d", "四")}), day(26, {row("b", "二")}), day(25, {row("e", "五")})});
    EXPECT_EQ(dayKeys(model),
              (QStringList{QStringLiteral("2026-12-27"), QStringLiteral("2026-12-26"), QStringLiteral("2026-12-25")}));
    EXPECT_EQ(titlesAt(model, 0), QStringList{QStringLiteral("四")});
    EXPECT_EQ(titlesAt(model, 2), QStringList{QStringLiteral("五")});
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(removed.count(), 2);

    model.setDays({});
    EXPECT_EQ(model.rowCount(), 0);
}

// The changes of one kept day's rows and what its rows model announces:
// each row that stays keeps its place in the model (a card's row delegates,
// some still being made, are not made again).
TEST(HomeDayModel, AKeptDayChangesItsRowsInPlace)
{
    using Rows = std::vector<HomeRow>;
    const Rows start{row("a", "一"), row("b", "二"), row("c", "三")};
    const struct {
        const char* name;
        Rows next;
        int inserted, removed, moved, changed;
    } cases[] = {
        {"a new newest record", {row("n", "新"), row("a", "一"), row("b", "二"), row("c", "三")}, 1, 0, 0, 0},
        {"a record in the middle", {row("a", "一"), row("n", "新"), row("b", "二"), row("c", "三")}, 1, 0, 0, 0},
        {"a removed record", {row("a", "一"), row("c", "三")}, 0, 1, 0, 0},
        {"a retitled record", {row("a", "一"), row("b", "二改"), row("c", "三")}, 0, 0, 0, 1},
        {"a record moved in time", {row("c", "三"), row("a", "一"), row("b", "二")}, 0, 0, 1, 0},
        {"one of each", {row("c", "三改"), row("n", "新"), row("a", "一")}, 1, 1, 1, 1},
        {"the same rows", start, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeDayModel model;
        model.setDays({day(28, start)});
        HomeDayRowsModel* rows = rowsAt(model, 0);
        ASSERT_NE(rows, nullptr);
        QSignalSpy inserted(rows, &HomeDayRowsModel::rowsInserted);
        QSignalSpy removed(rows, &HomeDayRowsModel::rowsRemoved);
        QSignalSpy moved(rows, &HomeDayRowsModel::rowsMoved);
        QSignalSpy changed(rows, &HomeDayRowsModel::dataChanged);
        QSignalSpy reset(rows, &HomeDayRowsModel::modelReset);
        model.setDays({day(28, c.next)});
        EXPECT_EQ(rowsAt(model, 0), rows);
        EXPECT_EQ(inserted.count(), c.inserted);
        EXPECT_EQ(removed.count(), c.removed);
        EXPECT_EQ(moved.count(), c.moved);
        EXPECT_EQ(changed.count(), c.changed);
        EXPECT_EQ(reset.count(), 0);
        ASSERT_EQ(rows->rowCount(), int(c.next.size()));
        for (int i = 0; i < rows->rowCount(); ++i)
            EXPECT_EQ(rowMapAt(*rows, i), HomeDayModel::rowMap(c.next[size_t(i)]));
    }
}

} // namespace zm::record_day_model_test
