#pragma once

// Pure rules of wishes (savings goals with a target amount and date) and
// notes (free text with a trash): editor input checks, the typed target
// amount, list orders, the sort value of a new wish, the deadline state and
// its label, wish totals, and the title, preview and search of notes.
// Lengths are counted in Unicode code points.

#include "core/decimal.h"
#include "core/money.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace zm::notebook {

struct ValidatedWishInput {
    QString content; // trimmed, 1 to 100 code points
    BigInt valueMinor; // at least 0, within signed 64 bits
    qint64 targetDate = 0; // 0: none
    std::optional<QString> icon;
    std::optional<qint64> sort;
};

struct ValidatedNoteInput {
    std::optional<QString> title; // trimmed, none when blank
    QString content; // unchanged
};

enum class WishDeadlineStatus { unset, upcoming, dueToday, overdue, realized };

struct WishDeadlineInfo {
    WishDeadlineStatus status = WishDeadlineStatus::unset;
    std::optional<qint64> days; // target day minus today; none without target
    // "剩余 N 天", "今天到期", "已逾期 N 天", or none.
    std::optional<QString> label() const;
    bool operator==(const WishDeadlineInfo&) const = default;
};

struct WishSummary {
    qint64 unrealizedCount = 0;
    qint64 realizedCount = 0;
    BigInt unrealizedTotalMinor = 0;
    BigInt realizedTotalMinor = 0;
    bool operator==(const WishSummary&) const = default;
};
size_t qHash(const WishSummary& summary, size_t seed = 0) noexcept;

// The number of Unicode code points of the text.
qsizetype codePointCount(const QString& text);

// Throws Failure(validation) "请输入心愿内容", "心愿内容不能超过 100 个字符",
// "金额超出可存储范围", "心愿金额不能为负数", "目标日期无效" or "心愿图标标识过长".
ValidatedWishInput validateWishInput(const QString& content, const std::optional<QString>& icon,
                                     std::optional<qint64> sort, qint64 targetDate, const Money& value);
// The typed target amount in CNY. Throws "请输入目标金额", the decimal
// parser's failures, "金额超出可存储范围" or "心愿金额不能为负数".
Money parseWishAmount(const QString& text);
// Throws Failure(validation) "便签标题不能超过 100 个字符", "请输入便签内容" or
// "便签内容不能超过 20000 个字符".
ValidatedNoteInput validateNoteInput(const QString& content, const std::optional<QString>& title);

// 0 without values, else the smallest minus 1 (saturating at the smallest
// 64-bit value).
qint64 nextTopWishSort(const QList<qint64>& sorts);

// Target date < 1: realized or unset without days; otherwise the calendar
// days between today and the target (local dates) and the state.
WishDeadlineInfo evaluateWishDeadline(bool isRealized, qint64 nowMs, qint64 targetDateMs);

// Whitespace runs collapsed to one space, trimmed, cut to `maxChars` code
// points followed by "…".
QString buildNoteSnippet(const QString& text, int maxChars = 80);
// The trimmed title, else the first non-blank content line cut to 24, else
// "无标题便签".
QString resolveNoteDisplayTitle(const QString& content, const std::optional<QString>& title);

// ---- orders, generic over the item type (the input is not changed) ----

// `items` in the order of `before` (a strict weak order; items it does not
// tell apart keep their order). Sorts positions and moves each item once.
template <typename T, typename Before>
QList<T> stableSortedBy(QList<T> items, Before before)
{
    std::vector<qsizetype> order(static_cast<size_t>(items.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    const QList<T>& view = items;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return before(view[a], view[b]); });
    QList<T> out;
    out.reserve(items.size());
    for (const qsizetype i : order)
        out.push_back(std::move(items[i]));
    return out;
}

template <typename T>
QList<T> sortUnrealizedWishes(QList<T> items, std::function<qint64(const T&)> sortOf,
                              std::function<qint64(const T&)> createDateOf, std::function<QString(const T&)> idOf)
{
    return stableSortedBy(std::move(items), [&](const T& a, const T& b) {
        if (sortOf(a) != sortOf(b))
            return sortOf(a) < sortOf(b);
        if (createDateOf(a) != createDateOf(b))
            return createDateOf(a) > createDateOf(b);
        return idOf(a) < idOf(b);
    });
}

template <typename T>
QList<T> sortRealizedWishes(QList<T> items, std::function<qint64(const T&)> realizedDateOf,
                            std::function<qint64(const T&)> sortOf, std::function<qint64(const T&)> createDateOf,
                            std::function<QString(const T&)> idOf)
{
    return stableSortedBy(std::move(items), [&](const T& a, const T& b) {
        if (realizedDateOf(a) != realizedDateOf(b))
            return realizedDateOf(a) > realizedDateOf(b);
        if (sortOf(a) != sortOf(b))
            return sortOf(a) < sortOf(b);
        if (createDateOf(a) != createDateOf(b))
            return createDateOf(a) > createDateOf(b);
        return idOf(a) < idOf(b);
    });
}

// Open wishes in their order, then realized ones in theirs.
template <typename T>
QList<T> sortWishes(const QList<T>& items, std::function<bool(const T&)> isRealized,
                    std::function<qint64(const T&)> realizedDateOf, std::function<qint64(const T&)> sortOf,
                    std::function<qint64(const T&)> createDateOf, std::function<QString(const T&)> idOf)
{
    QList<T> open;
    QList<T> done;
    for (const T& item : items)
        (isRealized(item) ? done : open).push_back(item);
    QList<T> out = sortUnrealizedWishes(open, sortOf, createDateOf, idOf);
    out += sortRealizedWishes(done, realizedDateOf, sortOf, createDateOf, idOf);
    return out;
}

template <typename T>
QList<T> sortActiveNotes(QList<T> items, std::function<qint64(const T&)> updateTimeOf,
                         std::function<qint64(const T&)> createTimeOf, std::function<qint64(const T&)> idOf)
{
    return stableSortedBy(std::move(items), [&](const T& a, const T& b) {
        if (updateTimeOf(a) != updateTimeOf(b))
            return updateTimeOf(a) > updateTimeOf(b);
        if (createTimeOf(a) != createTimeOf(b))
            return createTimeOf(a) > createTimeOf(b);
        return idOf(a) > idOf(b);
    });
}

template <typename T>
QList<T> sortTrashedNotes(QList<T> items, std::function<qint64(const T&)> trashTimeOf,
                          std::function<qint64(const T&)> updateTimeOf, std::function<qint64(const T&)> idOf)
{
    return stableSortedBy(std::move(items), [&](const T& a, const T& b) {
        if (trashTimeOf(a) != trashTimeOf(b))
            return trashTimeOf(a) > trashTimeOf(b);
        if (updateTimeOf(a) != updateTimeOf(b))
            return updateTimeOf(a) > updateTimeOf(b);
        return idOf(a) > idOf(b);
    });
}

template <typename T>
WishSummary summarizeWishes(const QList<T>& items, std::function<bool(const T&)> isRealized,
                            std::function<BigInt(const T&)> valueMinor)
{
    WishSummary s;
    for (const T& item : items) {
        if (isRealized(item)) {
            ++s.realizedCount;
            s.realizedTotalMinor += valueMinor(item);
        } else {
            ++s.unrealizedCount;
            s.unrealizedTotalMinor += valueMinor(item);
        }
    }
    return s;
}

// What the texts a note filter reads are: as stored (lower-cased for each
// test) or lower-cased already by the caller (a list lowered once when it
// arrives and filtered again on every keystroke).
enum class NoteTextCase { asStored, lowered };

// Every item when the trimmed query is empty; otherwise those whose title or
// content holds the lower-cased query (plain substring test).
template <typename T>
QList<T> filterNotesByQuery(const QList<T>& items, const QString& query, std::function<QString(const T&)> contentOf,
                            std::function<std::optional<QString>(const T&)> titleOf,
                            NoteTextCase texts = NoteTextCase::asStored)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return items;
    const auto holds = [&](const QString& text) {
        return texts == NoteTextCase::lowered ? text.contains(q) : text.toLower().contains(q);
    };
    QList<T> out;
    for (const T& item : items) {
        const std::optional<QString> title = titleOf(item);
        if ((title && holds(*title)) || holds(contentOf(item)))
            out.push_back(item);
    }
    return out;
}

} // namespace zm::notebook
