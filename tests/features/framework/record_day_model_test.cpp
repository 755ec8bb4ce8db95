// The record list's entries as QML reads them: a header per day then its
// rows, maps made on first read; equal days announce nothing, a changed row
// or total announces its entry alone, rows and days come and go at their
// place without touching the entries that stay, and a change of most of a
// long list replaces it at once instead of announcing thousands of steps.
#include "features/framework/record_day_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::record_day_model_test {

HomeRow row(const QString& id, const char* title)
{
    HomeRow r;
    r.recordId = id;
    r.title = QString::fromUtf8(title);
    r.amountText = QStringLiteral("-12.50");
    r.category.text = QStringLiteral("餐饮");
    r.tags = {QStringLiteral("午饭")};
    r.actions.editable = true;
    return r;
}
HomeRow row(const char* id, const char* title) { return row(QString::fromUtf8(id), title); }

HomeDay day(int dayOfMonth, std::vector<HomeRow> rows)
{
    HomeDay d;
    d.day = QDate(2026, 12, dayOfMonth);
    d.expenseMinor = 1250 * BigInt(rows.size());
    d.rows = std::move(rows);
    return d;
}

QVariant at(const HomeDayModel& model, int i, HomeDayModel::Role role) { return model.data(model.index(i), role); }

// Each entry as text: "[day total]" for a header, "title" for a row, "title." for a day's last row.
QStringList entries(const HomeDayModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        if (at(model, i, HomeDayModel::HeaderRole).toBool()) {
            EXPECT_TRUE(at(model, i, HomeDayModel::RecordRole).toMap().isEmpty());
            out << QStringLiteral("[%1 %2]").arg(at(model, i, HomeDayModel::DayKeyRole).toString().right(2),
                                                 at(model, i, HomeDayModel::ExpenseRole).toString());
        } else {
            out << at(model, i, HomeDayModel::RecordRole).toMap().value(QStringLiteral("title")).toString()
                    + (at(model, i, HomeDayModel::LastOfDayRole).toBool() ? QStringLiteral(".") : QString());
        }
    }
    return out;
}

struct Announcements {
    explicit Announcements(HomeDayModel& m)
        : inserted(&m, &HomeDayModel::rowsInserted), removed(&m, &HomeDayModel::rowsRemoved),
          moved(&m, &HomeDayModel::rowsMoved), changed(&m, &HomeDayModel::dataChanged),
          reset(&m, &HomeDayModel::modelReset)
    {}
    QSignalSpy inserted, removed, moved, changed, reset;
    QList<int> changedRows() const
    {
        QList<int> out;
        for (const QList<QVariant>& args : changed)
            out << args.at(0).toModelIndex().row();
        return out;
    }
};

TEST(HomeDayModel, EachDayIsAHeaderThenItsRowsReadAsTheirMaps)
{
    HomeDayModel model;
    const std::vector<HomeDay> days{day(28, {row("a", "早餐"), row("b", "午餐")}), day(27, {row("c", "晚餐")})};
    model.setDays(days);
    EXPECT_EQ(entries(model), (QStringList{"[28 2500]", "早餐", "午餐.", "[27 1250]", "晚餐."}));
    EXPECT_EQ(at(model, 1, HomeDayModel::RecordRole).toMap(), HomeDayModel::rowMap(days[0].rows[0]));
    EXPECT_EQ(at(model, 4, HomeDayModel::DayKeyRole).toString(), QStringLiteral("2026-12-27"));
}

TEST(HomeDayModel, EqualDaysAnnounceNothingAndAChangeOnlyItsEntry)
{
    HomeDayModel model;
    model.setDays({day(28, {row("a", "早餐")}), day(27, {row("b", "晚餐")})});
    EXPECT_EQ(entries(model).at(1), QStringLiteral("早餐.")); // read before the change
    Announcements a(model);
    model.setDays({day(28, {row("a", "早餐")}), day(27, {row("b", "晚餐")})});
    EXPECT_EQ(a.changed.count(), 0);

    // Same totals, one row retitled: that row alone, and no map read earlier.
    model.setDays({day(28, {row("a", "早饭")}), day(27, {row("b", "晚餐")})});
    EXPECT_EQ(a.changedRows(), QList<int>{1});
    EXPECT_EQ(entries(model), (QStringList{"[28 1250]", "早饭.", "[27 1250]", "晚餐."}));

    // Another total: the header, and the row that is no longer the day's last.
    a.changed.clear();
    model.setDays({day(28, {row("a", "早饭"), row("c", "加餐")}), day(27, {row("b", "晚餐")})});
    EXPECT_EQ(entries(model), (QStringList{"[28 2500]", "早饭", "加餐.", "[27 1250]", "晚餐."}));
    EXPECT_EQ(a.changedRows(), (QList<int>{0, 1}));
    EXPECT_EQ(a.inserted.count(), 1);
    EXPECT_EQ(a.removed.count() + a.moved.count() + a.reset.count(), 0);
}

// The changes of a list and what it announces: every entry that stays keeps
// its place in the model (its delegate is not made again).
TEST(HomeDayModel, EntriesComeGoAndMoveInPlace)
{
    using Days = std::vector<HomeDay>;
    const Days start{day(28, {row("a", "一"), row("b", "二"), row("c", "三")}), day(26, {row("d", "四")})};
    const struct {
        const char* name;
        Days next;
        QStringList shown;
        int inserted, removed, moved;
    } cases[] = {
        {"a new newest record",
         {day(28, {row("n", "新"), row("a", "一"), row("b", "二"), row("c", "三")}), day(26, {row("d", "四")})},
         {"[28 5000]", "新", "一", "二", "三.", "[26 1250]", "四."},
         1,
         0,
         0},
        {"a removed record",
         {day(28, {row("a", "一"), row("c", "三")}), day(26, {row("d", "四")})},
         {"[28 2500]", "一", "三.", "[26 1250]", "四."},
         0,
         1,
         0},
        {"a record moved in time",
         {day(28, {row("c", "三"), row("a", "一"), row("b", "二")}), day(26, {row("d", "四")})},
         {"[28 3750]", "三", "一", "二.", "[26 1250]", "四."},
         0,
         0,
         1},
        {"a record moved to another day",
         {day(28, {row("a", "一"), row("b", "二")}), day(26, {row("c", "三"), row("d", "四")})},
         {"[28 2500]", "一", "二.", "[26 2500]", "三", "四."},
         0,
         0,
         1},
        {"a new day between",
         {day(28, {row("a", "一"), row("b", "二"), row("c", "三")}), day(27, {row("e", "五")}),
          day(26, {row("d", "四")})},
         {"[28 3750]", "一", "二", "三.", "[27 1250]", "五.", "[26 1250]", "四."},
         1,
         0,
         0},
        {"a day gone", {day(26, {row("d", "四")})}, {"[26 1250]", "四."}, 0, 1, 0},
        {"the same days", start, {"[28 3750]", "一", "二", "三.", "[26 1250]", "四."}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeDayModel model;
        model.setDays(start);
        Announcements a(model);
        model.setDays(c.next);
        EXPECT_EQ(entries(model), c.shown);
        EXPECT_EQ(a.inserted.count(), c.inserted);
        EXPECT_EQ(a.removed.count(), c.removed);
        EXPECT_EQ(a.moved.count(), c.moved);
        EXPECT_EQ(a.reset.count(), 0);
    }
}

// A month of thousands of records: one record more is one insertion; another
// month, or most rows reordered, is all rows out and all in (never a step
// per row, and never a model reset); an empty list and back too.
TEST(HomeDayModel, LargeChangesReplaceAllAndSmallOnesStayInPlace)
{
    const auto month = [](const QString& prefix, int perDay, int moved) {
        std::vector<HomeDay> days;
        for (int d = 28; d >= 1; --d) {
            std::vector<HomeRow> rows;
            for (int i = 0; i < perDay; ++i)
                rows.push_back(row(QStringLiteral("%1-%2-%3").arg(prefix).arg(d).arg(i), "账"));
            if (d == 28)
                std::reverse(rows.begin(), rows.begin() + moved);
            days.push_back(day(d, std::move(rows)));
        }
        return days;
    };
    HomeDayModel model;
    Announcements a(model);
    model.setDays(month(QStringLiteral("x"), 500, 0));
    EXPECT_EQ(model.rowCount(), 28 * 501);
    EXPECT_EQ(a.inserted.count(), 1);

    std::vector<HomeDay> more = month(QStringLiteral("x"), 500, 0);
    more[3].rows.insert(more[3].rows.begin() + 7, row("new", "新"));
    more[3].expenseMinor += 1250;
    model.setDays(more);
    EXPECT_EQ(a.inserted.count(), 2);
    EXPECT_EQ(a.removed.count(), 0);
    EXPECT_EQ(at(model, 3 * 501 + 8, HomeDayModel::RecordRole).toMap().value("recordId"), QStringLiteral("new"));

    // Hundreds of moves: a few steps at most, then everything at once.
    const auto steps = [&a] { return a.inserted.count() + a.removed.count() + a.moved.count(); };
    int before = steps();
    model.setDays(month(QStringLiteral("x"), 500, 300));
    EXPECT_LE(steps() - before, HomeDayModel::kMaxMoves + 3);
    EXPECT_EQ(at(model, 1, HomeDayModel::RecordRole).toMap().value("recordId"), QStringLiteral("x-28-299"));
    EXPECT_EQ(model.rowCount(), 28 * 501);
    before = steps();
    model.setDays(month(QStringLiteral("y"), 500, 0)); // another month
    EXPECT_EQ(steps() - before, 2);
    EXPECT_EQ(at(model, 1, HomeDayModel::RecordRole).toMap().value("recordId"), QStringLiteral("y-28-0"));
    model.setDays({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(steps() - before, 3);
    EXPECT_EQ(a.reset.count(), 0);
}

} // namespace zm::record_day_model_test
