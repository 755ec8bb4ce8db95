/*
 * Turns each wish change into a Command that pairs a JSON payload, the command name followed by
 * its arguments, with a closure doing the work on a connection. The awaited methods build such a
 * command and hand it to awaitCommand with the caller's command id. Building one checks nothing:
 * ids and drafts are checked when the closure runs, before it writes. Reads go around the commands
 * through findWish and listWishes, which serve one-time and watched reads alike.
 */
#include "data/notebook/wish_service.h"

#include "data/catalog/command_values.h"
#include "data/command/tool_commands.h"
#include "domain/notebook/wish_note_rules.h"

#include <QUuid>

namespace zm::notebook {

using db::Connection;

namespace {

const QString kWishMissing = QStringLiteral("心愿不存在或已删除");

// Trimming serves the blank test only. The id comes back as given, so " a " passes and is then
// looked up with its spaces.
QString checkedId(const QString& id)
{
    if (id.trimmed().isEmpty())
        throw Failure(FailureCode::validation, QStringLiteral("心愿标识无效"));
    return id;
}

// Gives none for an unknown id. Update and the realized switch turn that into the conflict
// failure, while getWish and watchWish pass it on as a normal result.
std::optional<db::Wish> findWish(Connection& db, const QString& id)
{
    auto rows = db.selectRows(db::WishesTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// An absent value stays distinct from 0, so a draft without a sort does not get the payload of a
// draft with sort 0.
Json optionalInteger(std::optional<qint64> v) { return v ? Json(*v) : Json(); }

// Holds the draft as submitted, since validateWishInput runs only later inside the closure.
Json wishCreatePayload(const WishDraft& d)
{
    return Json::array({kCreateWishCommand, catalog::jsonText(d.content), d.value.toJson(), d.targetDate,
                        catalog::jsonOptional(d.icon), optionalInteger(d.sort)});
}

Json wishUpdatePayload(const QString& id, const WishDraft& d)
{
    return Json::array({kUpdateWishCommand, catalog::jsonText(id), catalog::jsonText(d.content), d.value.toJson(),
                        d.targetDate, catalog::jsonOptional(d.icon), optionalInteger(d.sort)});
}

// The realized time is not part of the payload; it comes from the nowMs given to the closure.
Json realizedPayload(const QString& id, bool realized)
{
    return Json::array({kSetWishRealizedCommand, catalog::jsonText(id), realized, nullptr});
}

QString runCreateWish(Connection& db, qint64 nowMs, const WishDraft& d)
{
    const ValidatedWishInput input = validateWishInput(d.content, d.icon, d.sort, d.targetDate, d.value);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    qint64 sortValue = 0;
    if (input.sort) {
        sortValue = *input.sort;
    } else {
        QList<qint64> sorts;
        // The query has no filter, so realized wishes count too when the new top sort is worked
        // out. A null sort is read as 0.
        for (const db::ResultRow& r : db.select(QStringLiteral("SELECT sort FROM wish")))
            sorts << r.intValue(u"sort").value_or(0);
        sortValue = nextTopWishSort(sorts);
    }
    db.insert(db::WishesTable(),
              db::WishesCompanion{.id = id,
                                  .content = input.content,
                                  .valueMinor = input.valueMinor,
                                  .createDate = nowMs,
                                  .isRealized = false,
                                  .realizedDate = qint64(0),
                                  .sort = sortValue,
                                  .icon = input.icon,
                                  .targetDate = input.targetDate});
    return id;
}

// The checks run in a fixed order: blank id, draft, then existence. A bad draft for a missing wish
// therefore fails on the draft, not with the conflict.
QString runUpdateWish(Connection& db, qint64 nowMs, const QString& id, const WishDraft& d)
{
    checkedId(id);
    const ValidatedWishInput input = validateWishInput(d.content, d.icon, d.sort, d.targetDate, d.value);
    const auto stored = findWish(db, id);
    if (!stored)
        throw Failure(FailureCode::conflict, kWishMissing);
    // Keeps the date in step with the realized flag, which this update does not set. An open wish
    // gets 0, and a realized one keeps its date if that is at least 1, otherwise it takes the
    // current time. With a stored date of 0 and nowMs 5000, a realized wish is written with 5000.
    qint64 realizedDate = 0;
    if (stored->isRealized)
        realizedDate = stored->realizedDate >= 1 ? stored->realizedDate : std::max<qint64>(nowMs, 1);
    db.update(db::WishesTable(),
              db::WishesCompanion{.content = input.content,
                                  .valueMinor = input.valueMinor,
                                  .realizedDate = realizedDate,
                                  .sort = input.sort.value_or(stored->sort),
                                  .icon = input.icon,
                                  .targetDate = input.targetDate},
              QStringLiteral("id = ?"), {id});
    return id;
}

QString runRealized(Connection& db, qint64 nowMs, const QString& id, bool realized)
{
    checkedId(id);
    if (!findWish(db, id))
        throw Failure(FailureCode::conflict, kWishMissing);
    // Marking an already realized wish again under a new command replaces its date with the new
    // time. Reopening resets the date to 0, and the lower bound of 1 keeps a realized wish from
    // ever getting that value here.
    db.update(db::WishesTable(),
              db::WishesCompanion{.isRealized = realized, .realizedDate = realized ? std::max<qint64>(nowMs, 1) : 0},
              QStringLiteral("id = ?"), {id});
    return id;
}

// Does no lookup first: for an unknown id the delete matches no row and the id is still returned.
QString runDeleteWish(Connection& db, const QString& id)
{
    checkedId(id);
    db.deleteWhere(db::WishesTable(), QStringLiteral("id = ?"), {id});
    return id;
}

// The accessors tell the sort templates where db::Wish keeps each key. Only the mixed list needs
// the realized flag, and the open list also leaves out the realized date.
QList<db::Wish> ordered(QList<db::Wish> rows, std::optional<bool> realized)
{
    auto sortOf = [](const db::Wish& w) { return w.sort; };
    auto createOf = [](const db::Wish& w) { return w.createDate; };
    auto idOf = [](const db::Wish& w) { return w.id; };
    auto realizedDateOf = [](const db::Wish& w) { return w.realizedDate; };
    auto isRealized = [](const db::Wish& w) { return w.isRealized; };
    if (!realized)
        return sortWishes<db::Wish>(rows, isRealized, realizedDateOf, sortOf, createOf, idOf);
    if (*realized)
        return sortRealizedWishes<db::Wish>(rows, realizedDateOf, sortOf, createOf, idOf);
    return sortUnrealizedWishes<db::Wish>(rows, sortOf, createOf, idOf);
}

} // namespace

// The SQL asks for no order; `ordered` alone sets it, so both must be given the same filter.
QList<db::Wish> WishService::listWishes(Connection& db, std::optional<bool> realized)
{
    std::vector<db::Wish> rows = realized
        ? db.selectRows(db::WishesTable(), QStringLiteral("WHERE is_realized = ?1"), {qint64(*realized ? 1 : 0)})
        : db.selectRows(db::WishesTable());
    return ordered(QList<db::Wish>(rows.begin(), rows.end()), realized);
}

Command WishService::createWishCommand(const WishDraft& draft)
{
    // The closure captures the draft by value because it can run after the caller's reference has
    // ended.
    return Command{wishCreatePayload(draft),
                   [draft](Connection& c, qint64 nowMs) { return runCreateWish(c, nowMs, draft); }};
}

Command WishService::updateWishCommand(const QString& id, const WishDraft& draft)
{
    return Command{wishUpdatePayload(id, draft),
                   [id, draft](Connection& c, qint64 nowMs) { return runUpdateWish(c, nowMs, id, draft); }};
}

Command WishService::deleteWishCommand(const QString& id)
{
    return Command{Json::array({kDeleteWishCommand, catalog::jsonText(id)}),
                   [id](Connection& c, qint64) { return runDeleteWish(c, id); }};
}

Command WishService::setWishRealizedCommand(const QString& id, bool realized)
{
    return Command{realizedPayload(id, realized),
                   [id, realized](Connection& c, qint64 nowMs) { return runRealized(c, nowMs, id, realized); }};
}

// The parameters are taken by value so that they live in the coroutine frame across the co_await;
// a reference could dangle once the caller moves on.
QCoro::Task<QString> WishService::createWish(QString commandId, WishDraft draft)
{
    const QString id = co_await awaitCommand(m_db, std::move(commandId), createWishCommand(draft));
    co_return id;
}

QCoro::Task<> WishService::updateWish(QString commandId, QString id, WishDraft draft)
{
    co_await awaitCommand(m_db, std::move(commandId), updateWishCommand(id, draft));
}

QCoro::Task<> WishService::deleteWish(QString commandId, QString id)
{
    // The command's result, the id, is dropped here because the caller already has it.
    co_await awaitCommand(m_db, std::move(commandId), deleteWishCommand(id));
}

QCoro::Task<> WishService::setWishRealized(QString commandId, QString id, bool realized)
{
    co_await awaitCommand(m_db, std::move(commandId), setWishRealizedCommand(id, realized));
}

QCoro::Task<std::optional<db::Wish>> WishService::getWish(QString id)
{
    auto body = [id](Connection& c) { return findWish(c, id); };
    std::optional<db::Wish> wish = co_await m_db->read(std::move(body));
    co_return wish;
}

std::unique_ptr<db::Subscription> WishService::watchWish(QString id,
                                                         std::function<void(std::optional<db::Wish>)> onResult,
                                                         std::function<void(std::exception_ptr)> onError)
{
    // Captures its own copy of the id, so the query does not depend on this call's parameter after
    // the return.
    auto query = [id](Connection& c) { return findWish(c, id); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> WishService::watchUnrealizedWishes(std::function<void(QList<db::Wish>)> onResult,
                                                                     std::function<void(std::exception_ptr)> onError)
{
    auto query = [](Connection& c) { return listWishes(c, false); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> WishService::watchRealizedWishes(std::function<void(QList<db::Wish>)> onResult,
                                                                   std::function<void(std::exception_ptr)> onError)
{
    auto query = [](Connection& c) { return listWishes(c, true); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> WishService::watchAllWishes(std::function<void(QList<db::Wish>)> onResult,
                                                              std::function<void(std::exception_ptr)> onError)
{
    // Passing none selects every row and the mixed order, whereas false or true would filter.
    auto query = [](Connection& c) { return listWishes(c, std::nullopt); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

} // namespace zm::notebook
