// Wish and note input checks, amounts, orders, deadlines, totals and the
// note title, preview and search.
#include "domain/notebook/wish_note_rules.h"
#include "support/failure_expect.h"
#include "support/local_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::notebook;
namespace {

// A valid amount of one whole unit, since amounts count hundredths (12.5 parses to 1250 units
// below). The checks on content, icon and date pass it so that the amount cannot be what fails.
const Money kOne = Money::minor(100);

TEST(WishRulesTest, InputChecksCountCodePoints)
{
    EXPECT_EQ(validateWishInput(QString(100, QLatin1Char('a')), std::nullopt, std::nullopt, 0, kOne).content.size(),
              100);
    EXPECT_FAILURE(validateWishInput(QString(101, QLatin1Char('a')), std::nullopt, std::nullopt, 0, kOne), validation,
                   "心愿内容不能超过 100 个字符");
    // This emoji takes two UTF-16 units, so the finished string has size() 200 while holding 100
    // code points. A limit based on size() would refuse it.
    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji += QStringLiteral("😀");
    EXPECT_NO_THROW(validateWishInput(emoji, std::nullopt, std::nullopt, 0, kOne));
    EXPECT_FAILURE(validateWishInput(QStringLiteral("  "), std::nullopt, std::nullopt, 0, kOne), validation,
                   "请输入心愿内容");
    EXPECT_EQ(validateWishInput(QStringLiteral(" 车 "), std::nullopt, std::nullopt, 0, kOne).content,
              QStringLiteral("车"));
    // -1 is accepted and comes back as 0, the value that the deadline check reports as unset. -2
    // is refused rather than treated the same way.
    EXPECT_EQ(validateWishInput(QStringLiteral("a"), std::nullopt, std::nullopt, -1, kOne).targetDate, 0);
    EXPECT_EQ(validateWishInput(QStringLiteral("a"), std::nullopt, std::nullopt, 5, kOne).targetDate, 5);
    EXPECT_FAILURE(validateWishInput(QStringLiteral("a"), std::nullopt, std::nullopt, -2, kOne), validation,
                   "目标日期无效");
    EXPECT_FAILURE(validateWishInput(QStringLiteral("a"), std::nullopt, std::nullopt, 0, Money::minor(-1)), validation,
                   "心愿金额不能为负数");
    // A blank icon turns into no icon at all, while the length limit lets 64 characters through
    // and refuses 65.
    EXPECT_EQ(validateWishInput(QStringLiteral("a"), QStringLiteral("  "), std::nullopt, 0, kOne).icon, std::nullopt);
    EXPECT_NO_THROW(validateWishInput(QStringLiteral("a"), QString(64, QLatin1Char('i')), std::nullopt, 0, kOne));
    EXPECT_FAILURE(validateWishInput(QStringLiteral("a"), QString(65, QLatin1Char('i')), std::nullopt, 0, kOne),
                   validation, "心愿图标标识过长");
}

TEST(WishRulesTest, AmountsAndSorts)
{
    EXPECT_TRUE(parseWishAmount(QStringLiteral("0")).isZero());
    EXPECT_EQ(parseWishAmount(QStringLiteral(" 12.5 ")).units(), 1250);
    EXPECT_FAILURE(parseWishAmount(QStringLiteral("-1")), validation, "心愿金额不能为负数");
    EXPECT_FAILURE(parseWishAmount(QStringLiteral(" ")), validation, "请输入目标金额");
    // A third decimal is not rounded away: it fails with scaleMismatch, a different code from the
    // validation failures above.
    EXPECT_EQ(failureOf([] { parseWishAmount(QStringLiteral("1.005")); }).code(), FailureCode::scaleMismatch);
    // An empty list starts at 0; otherwise the result is one below the smallest value, here -2 - 1
    // = -3.
    EXPECT_EQ(nextTopWishSort({}), 0);
    EXPECT_EQ(nextTopWishSort({3, -2, 7}), -3);
    // The smallest value saturates instead of wrapping round.
    EXPECT_EQ(nextTopWishSort({std::numeric_limits<qint64>::min(), 4}), std::numeric_limits<qint64>::min());

    struct W {
        QString id;
        qint64 sort;
        qint64 created;
        bool realized;
        qint64 realizedAt;
        qint64 value;
    };
    // The three open wishes share sort 1, so the later creation time puts c first, and the tie at
    // 10 between a and b falls to the id. d and e are realized and follow the open ones, the later
    // realizedAt first (50 before 40), although e has the lowest sort value.
    const QList<W> wishes{{QStringLiteral("b"), 1, 10, false, 0, 100},
                          {QStringLiteral("a"), 1, 10, false, 0, 200},
                          {QStringLiteral("c"), 1, 20, false, 0, 300},
                          {QStringLiteral("d"), 9, 1, true, 50, 400},
                          {QStringLiteral("e"), -9, 1, true, 40, 500}};
    const QList<W> sorted = sortWishes<W>(
        wishes, [](const W& w) { return w.realized; }, [](const W& w) { return w.realizedAt; },
        [](const W& w) { return w.sort; }, [](const W& w) { return w.created; }, [](const W& w) { return w.id; });
    QStringList ids;
    for (const W& w : sorted)
        ids << w.id;
    EXPECT_EQ(ids,
              (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"),
                           QStringLiteral("e")}));
    const WishSummary s = summarizeWishes<W>(
        wishes, [](const W& w) { return w.realized; }, [](const W& w) { return BigInt(w.value); });
    // Open and realized wishes are counted and summed apart: 100 + 200 + 300 = 600 for the three
    // open ones, 400 + 500 = 900 for the two realized.
    EXPECT_EQ(s, (WishSummary{3, 2, 600, 900}));
}

TEST(WishRulesTest, DeadlinesCountCalendarDays)
{
    // The zone must be in place before now and at() are evaluated, because QDateTime uses it to
    // turn local times into milliseconds.
    ScopedTimeZone zone("Europe/Berlin");
    const qint64 now = QDateTime(QDate(2026, 3, 28), QTime(23, 30)).toMSecsSinceEpoch();
    auto at = [](int month, int day, int hour) {
        return QDateTime(QDate(2026, month, day), QTime(hour, 0)).toMSecsSinceEpoch();
    };
    // The two times are 90 minutes apart, but midnight lies between them, which makes it one day.
    const WishDeadlineInfo tomorrow = evaluateWishDeadline(false, now, at(3, 29, 1)); // across the clock change
    EXPECT_EQ(tomorrow, (WishDeadlineInfo{WishDeadlineStatus::upcoming, 1}));
    EXPECT_EQ(tomorrow.label(), QStringLiteral("剩余 1 天"));
    // This target passed 23.5 hours ago, yet it falls on the same date and so is not overdue.
    EXPECT_EQ(evaluateWishDeadline(false, now, at(3, 28, 0)).label(), QStringLiteral("今天到期"));
    EXPECT_EQ(evaluateWishDeadline(false, now, at(3, 25, 23)).label(), QStringLiteral("已逾期 3 天"));
    // Being realized wins over the missing target date and leaves neither a day count nor a label.
    EXPECT_EQ(evaluateWishDeadline(true, now, 0), (WishDeadlineInfo{WishDeadlineStatus::realized, std::nullopt}));
    EXPECT_EQ(evaluateWishDeadline(true, now, 0).label(), std::nullopt);
    EXPECT_EQ(evaluateWishDeadline(false, now, 0).status, WishDeadlineStatus::unset);
}

TEST(NoteRulesTest, InputTitlesSnippetsAndSearch)
{
    EXPECT_FAILURE(validateNoteInput(QStringLiteral("\n\n"), std::nullopt), validation, "请输入便签内容");
    // Note content keeps its outer spaces, unlike wish content, and a blank title is accepted.
    EXPECT_EQ(validateNoteInput(QStringLiteral(" a "), QStringLiteral("  ")).content, QStringLiteral(" a "));
    EXPECT_FAILURE(validateNoteInput(QStringLiteral("a"), QString(101, QLatin1Char('t'))), validation,
                   "便签标题不能超过 100 个字符");
    EXPECT_FAILURE(validateNoteInput(QString(20001, QLatin1Char('c')), std::nullopt), validation,
                   "便签内容不能超过 20000 个字符");

    EXPECT_EQ(buildNoteSnippet(QStringLiteral("a \n\t b")), QStringLiteral("a b"));
    // The ellipsis comes on top of the limit: 81 characters become 80 plus one. A limit of 0 gives
    // an empty string without it.
    EXPECT_EQ(buildNoteSnippet(QString(81, QLatin1Char('x'))), QString(80, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(buildNoteSnippet(QStringLiteral("abc"), 0), QString());
    // Without a title, the first line that is not blank is used, trimmed.
    EXPECT_EQ(resolveNoteDisplayTitle(QStringLiteral("\n \n   第一行  \n第二行"), std::nullopt),
              QStringLiteral("第一行"));
    EXPECT_EQ(resolveNoteDisplayTitle(QStringLiteral("x"), QString(30, QLatin1Char('t'))),
              QString(30, QLatin1Char('t')));
    // A title taken from the content is cut to 24 characters plus an ellipsis, whereas the
    // explicit 30-character title above stays whole.
    EXPECT_EQ(resolveNoteDisplayTitle(QString(30, QLatin1Char('l')), std::nullopt),
              QString(24, QLatin1Char('l')) + QChar(0x2026));
    EXPECT_EQ(resolveNoteDisplayTitle(QStringLiteral("\r"), std::nullopt), QStringLiteral("无标题便签"));

    struct N {
        QString content;
        std::optional<QString> title;
    };
    const QList<N> notes{{QStringLiteral("buy applesauce"), std::nullopt},
                         {QStringLiteral("x"), QStringLiteral("Apple")},
                         {QStringLiteral("y"), std::nullopt}};
    auto content = [](const N& n) { return n.content; };
    auto title = [](const N& n) { return n.title; };
    // The query is trimmed and matched without regard to case, inside words too: it finds
    // "applesauce" in a content and "Apple" in a title. A blank query filters nothing.
    EXPECT_EQ(filterNotesByQuery<N>(notes, QStringLiteral(" APPLE "), content, title).size(), 2);
    EXPECT_EQ(filterNotesByQuery<N>(notes, QStringLiteral("   "), content, title).size(), 3);
}

} // namespace
} // namespace zm::test
