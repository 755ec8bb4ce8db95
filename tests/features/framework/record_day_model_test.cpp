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

QStringList titlesAt(const HomeDayModel& model, int i)
{
    QStringList out;
    for (const QVariant& v : model.data(model.index(i), HomeDayModel::RowsRole).toList())
        out << v.toMap().value(QStringLiteral("title")).toString();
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
    const QVariantList rows = model.data(model.index(0), HomeDayModel::RowsRole).toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toMap(), HomeDayModel::rowMap(days[0].rows[0]));
    EXPECT_EQ(rows.at(1).toMap(), HomeDayModel::rowMap(days[0].rows[1]));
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

    model.setDays({day(28, {row("a", "早饭")}), day(27, {row("b", "晚餐")})});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(titlesAt(model, 0), QStringList{QStringLiteral("早饭")}); // not the rows read earlier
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

} // namespace zm::record_day_model_test
