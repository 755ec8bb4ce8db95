/*
 * Checks and normalises what the wish and note editors submit, and derives what the lists show
 * from stored values. The validators trim, measure in code points and throw at the first broken
 * rule, so the order of their tests decides which message the user sees. Deadlines are worked out
 * as whole local calendar days, and label turns the result into text. Note titles fall back to the
 * content through buildNoteSnippet.
 */
#include "domain/notebook/wish_note_rules.h"

#include "core/failure.h"

#include <QDateTime>
#include <QHashFunctions>

namespace zm::notebook {

namespace {

// The first `count` code points of the text.
QString leftCodePoints(const QString& text, qsizetype count)
{
    qsizetype i = 0;
    qsizetype seen = 0;
    while (i < text.size() && seen < count) {
        // A surrogate pair advances two units but counts once, so the cut never falls inside a
        // pair; a lone surrogate counts as one, just as in codePointCount.
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        ++seen;
    }
    return text.left(i);
}

// Days since the epoch of the local calendar date of the moment.
qint64 localDayNumber(qint64 ms)
{
    // Going through the local date makes 23:59 and 00:01 of the next day one day apart, though
    // only two minutes lie between them.
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    return date.toJulianDay();
}

} // namespace

std::optional<QString> WishDeadlineInfo::label() const
{
    switch (status) {
    // The number is guarded because days is optional and the fields can be set independently of
    // status; a mismatch shows 0 instead of a negative count.
    case WishDeadlineStatus::upcoming: return QStringLiteral("剩余 %1 天").arg(days && *days >= 1 ? *days : 0);
    case WishDeadlineStatus::dueToday: return QStringLiteral("今天到期");
    case WishDeadlineStatus::overdue: return QStringLiteral("已逾期 %1 天").arg(days && *days < 0 ? -*days : 0);
    default: return std::nullopt;
    }
}

size_t qHash(const WishSummary& s, size_t seed) noexcept
{
    // The totals are hashed through their decimal text. All four fields that operator== compares
    // take part, so equal summaries hash alike.
    return qHashMulti(seed, s.unrealizedCount, s.realizedCount, bigIntText(s.unrealizedTotalMinor),
                      bigIntText(s.realizedTotalMinor));
}

qsizetype codePointCount(const QString& text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

ValidatedWishInput validateWishInput(const QString& content, const std::optional<QString>& icon,
                                     std::optional<qint64> sort, qint64 targetDate, const Money& value)
{
    ValidatedWishInput out;
    out.content = content.trimmed();
    if (codePointCount(out.content) == 0)
        throw validationFailure(QStringLiteral("请输入心愿内容"));
    if (codePointCount(out.content) > 100)
        throw validationFailure(QStringLiteral("心愿内容不能超过 100 个字符"));
    out.valueMinor = value.storageMinor();
    if (out.valueMinor < 0)
        throw validationFailure(QStringLiteral("心愿金额不能为负数"));
    // Both -1 and 0 are accepted as "no date" and stored as 0; -2 and below are refused.
    if (targetDate < -1)
        throw validationFailure(QStringLiteral("目标日期无效"));
    out.targetDate = targetDate > 0 ? targetDate : 0;
    // A blank icon leaves the field empty and is not an error.
    if (icon && !icon->trimmed().isEmpty()) {
        out.icon = icon->trimmed();
        if (codePointCount(*out.icon) > 64)
            throw validationFailure(QStringLiteral("心愿图标标识过长"));
    }
    out.sort = sort;
    return out;
}

Money parseWishAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw validationFailure(QStringLiteral("请输入目标金额"));
    const Money money = Money::parse(t, QStringLiteral("CNY"));
    // Called only for the failure it throws when the amount does not fit the storage range; the
    // value itself is not needed here.
    money.storageMinor();
    if (money.units() < 0)
        throw validationFailure(QStringLiteral("心愿金额不能为负数"));
    return money;
}

ValidatedNoteInput validateNoteInput(const QString& content, const std::optional<QString>& title)
{
    ValidatedNoteInput out;
    if (title && !title->trimmed().isEmpty()) {
        out.title = title->trimmed();
        if (codePointCount(*out.title) > 100)
            throw validationFailure(QStringLiteral("便签标题不能超过 100 个字符"));
    }
    if (content.trimmed().isEmpty())
        throw validationFailure(QStringLiteral("请输入便签内容"));
    // The length counts the content as typed, surrounding whitespace included, because it is
    // stored untrimmed.
    if (codePointCount(content) > 20000)
        throw validationFailure(QStringLiteral("便签内容不能超过 20000 个字符"));
    out.content = content;
    return out;
}

qint64 nextTopWishSort(const QList<qint64>& sorts)
{
    if (sorts.isEmpty())
        return 0;
    const qint64 smallest = *std::min_element(sorts.begin(), sorts.end());
    // Subtracting 1 from the smallest value would overflow, which is undefined for signed
    // integers. In the normal case sorts of 3 and -2 give -3, which sortUnrealizedWishes places
    // first.
    if (smallest == std::numeric_limits<qint64>::min())
        return smallest;
    return smallest - 1;
}

WishDeadlineInfo evaluateWishDeadline(bool isRealized, qint64 nowMs, qint64 targetDateMs)
{
    if (targetDateMs < 1)
        return {isRealized ? WishDeadlineStatus::realized : WishDeadlineStatus::unset, std::nullopt};
    const qint64 days = localDayNumber(targetDateMs) - localDayNumber(nowMs);
    // A realized wish keeps its day count but never becomes overdue, so this test stands before
    // those on the sign. With a target on the 10th and today the 13th, days is -3: an open wish is
    // overdue by 3.
    if (isRealized)
        return {WishDeadlineStatus::realized, days};
    if (days > 0)
        return {WishDeadlineStatus::upcoming, days};
    if (days == 0)
        return {WishDeadlineStatus::dueToday, 0};
    return {WishDeadlineStatus::overdue, days};
}

QString buildNoteSnippet(const QString& text, int maxChars)
{
    if (maxChars <= 0)
        return QString();
    // The Unicode option lets \s match spaces beyond ASCII as well, such as the full-width space
    // U+3000.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString collapsed = text;
    collapsed.replace(spaces, QStringLiteral(" "));
    collapsed = collapsed.trimmed();
    if (codePointCount(collapsed) <= maxChars)
        return collapsed;
    // The ellipsis comes on top of the limit: a text of 30 code points cut to 24 returns 25.
    return leftCodePoints(collapsed, maxChars) + QChar(0x2026);
}

QString resolveNoteDisplayTitle(const QString& content, const std::optional<QString>& title)
{
    if (title && !title->trimmed().isEmpty())
        return title->trimmed();
    static const QRegularExpression lineEnd(QStringLiteral("\\r?\\n"));
    // Leading blank lines are skipped, so "\n  \nMilk" gives "Milk". Content of whitespace alone
    // falls through to the fixed title.
    for (const QString& line : content.split(lineEnd)) {
        if (!line.trimmed().isEmpty())
            return buildNoteSnippet(line.trimmed(), 24);
    }
    return QStringLiteral("无标题便签");
}

} // namespace zm::notebook
