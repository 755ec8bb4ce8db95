#include "data/notebook/wish_service.h"

#include "data/command/tool_commands.h"
#include "domain/notebook/wish_note_rules.h"

#include <QUuid>

namespace zm {

using db::Connection;

namespace {

const QString kWishMissing = QStringLiteral("心愿不存在或已删除");

QString checkedId(const QString& id)
{
    if (id.trimmed().isEmpty())
        throw Failure(FailureCode::validation, QStringLiteral("心愿标识无效"));
    return id;
}

std::optional<db::Wish> findWish(Connection& db, const QString& id)
{
    auto rows = db.selectRows(db::WishesTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

Json optionalInteger(std::optional<qint64> v) { return v ? Json(*v) : Json(); }

Json wishCreatePayload(const QString& content, qint64 targetDate, const Money& value, const std::optional<QString>& icon,
                   std::optional<qint64> sort)
{
    return Json::array({kCreateWishCommand, tools::jsonText(content), value.toJson(), targetDate,
                        tools::jsonOptional(icon), optionalInteger(sort)});
}

Json wishUpdatePayload(const QString& id, const QString& content, const std::optional<QString>& icon, qint64 targetDate,
                   const Money& value, std::optional<qint64> sort)
{
    return Json::array({kUpdateWishCommand, tools::jsonText(id), tools::jsonText(content), value.toJson(), targetDate,
                        tools::jsonOptional(icon), optionalInteger(sort)});
}

Json realizedPayload(const QString& id, bool realized)
{
    return Json::array({kSetWishRealizedCommand, tools::jsonText(id), realized, nullptr});
}

QString runCreateWish(Connection& db, qint64 nowMs, const QString& content, qint64 targetDate, const Money& value,
                  const std::optional<QString>& icon, std::optional<qint64> sort)
{
    const ValidatedWishInput input = validateWishInput(content, icon, sort, targetDate, value);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    qint64 sortValue = 0;
    if (input.sort) {
        sortValue = *input.sort;
    } else {
        QList<qint64> sorts;
        for (const db::ResultRow& r : db.select(QStringLiteral("SELECT sort FROM wish")))
            sorts << r.intValue(u"sort").value_or(0);
        sortValue = nextTopWishSort(sorts);
    }
    db.insert(db::WishesTable(), db::WishesCompanion{.id = id,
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

QString runUpdateWish(Connection& db, qint64 nowMs, const QString& id, const QString& content,
                  const std::optional<QString>& icon, qint64 targetDate, const Money& value, std::optional<qint64> sort)
{
    checkedId(id);
    const ValidatedWishInput input = validateWishInput(content, icon, sort, targetDate, value);
    const auto stored = findWish(db, id);
    if (!stored)
        throw Failure(FailureCode::conflict, kWishMissing);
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
    db.update(db::WishesTable(),
              db::WishesCompanion{.isRealized = realized, .realizedDate = realized ? std::max<qint64>(nowMs, 1) : 0},
              QStringLiteral("id = ?"), {id});
    return id;
}

QString runDeleteWish(Connection& db, const QString& id)
{
    checkedId(id);
    db.deleteWhere(db::WishesTable(), QStringLiteral("id = ?"), {id});
    return id;
}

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

QList<db::Wish> WishService::listWishes(Connection& db, std::optional<bool> realized)
{
    std::vector<db::Wish> rows = realized
        ? db.selectRows(db::WishesTable(), QStringLiteral("WHERE is_realized = ?1"), {qint64(*realized ? 1 : 0)})
        : db.selectRows(db::WishesTable());
    return ordered(QList<db::Wish>(rows.begin(), rows.end()), realized);
}

QString WishService::createWishIn(Connection& db, qint64 nowMs, const QString& commandId, const QString& content,
                                  qint64 targetDate, const Money& value, const std::optional<QString>& icon,
                                  std::optional<qint64> sort)
{
    const CommandKey key = CommandKey::of(commandId, wishCreatePayload(content, targetDate, value, icon, sort));
    return executeCommand(db, key, nowMs, [&](Connection& c) {
               return runCreateWish(c, nowMs, content, targetDate, value, icon, sort);
           }).result;
}

void WishService::updateWishIn(Connection& db, qint64 nowMs, const QString& commandId, const QString& id,
                               const QString& content, const std::optional<QString>& icon, qint64 targetDate,
                               const Money& value, std::optional<qint64> sort)
{
    const CommandKey key = CommandKey::of(commandId, wishUpdatePayload(id, content, icon, targetDate, value, sort));
    executeCommand(db, key, nowMs,
                   [&](Connection& c) { return runUpdateWish(c, nowMs, id, content, icon, targetDate, value, sort); });
}

void WishService::deleteWishIn(Connection& db, qint64 nowMs, const QString& commandId, const QString& id)
{
    const CommandKey key = CommandKey::of(commandId, Json::array({kDeleteWishCommand, tools::jsonText(id)}));
    executeCommand(db, key, nowMs, [&](Connection& c) { return runDeleteWish(c, id); });
}

void WishService::setWishRealizedIn(Connection& db, qint64 nowMs, const QString& commandId, const QString& id,
                                    bool realized)
{
    const CommandKey key = CommandKey::of(commandId, realizedPayload(id, realized));
    executeCommand(db, key, nowMs, [&](Connection& c) { return runRealized(c, nowMs, id, realized); });
}

QCoro::Task<QString> WishService::createWish(QString commandId, QString content, qint64 targetDate, Money value,
                                             std::optional<QString> icon, std::optional<qint64> sort)
{
    Json payload = wishCreatePayload(content, targetDate, value, icon, sort);
    auto action = [=](Connection& c, qint64 nowMs) { return runCreateWish(c, nowMs, content, targetDate, value, icon, sort); };
    auto decode = [](const QString& id) { return id; };
    QString id = co_await runCommand<QString>(m_db, std::move(commandId), std::move(payload), action, decode);
    co_return id;
}

QCoro::Task<> WishService::updateWish(QString commandId, QString id, QString content, std::optional<QString> icon,
                                      qint64 targetDate, Money value, std::optional<qint64> sort)
{
    Json payload = wishUpdatePayload(id, content, icon, targetDate, value, sort);
    auto action = [=](Connection& c, qint64 nowMs) {
        return runUpdateWish(c, nowMs, id, content, icon, targetDate, value, sort);
    };
    co_await runCommand<void>(m_db, std::move(commandId), std::move(payload), action, tools::ignoreResult);
}

QCoro::Task<> WishService::deleteWish(QString commandId, QString id)
{
    Json payload = Json::array({kDeleteWishCommand, tools::jsonText(id)});
    auto action = [id](Connection& c, qint64) { return runDeleteWish(c, id); };
    co_await runCommand<void>(m_db, std::move(commandId), std::move(payload), action, tools::ignoreResult);
}

QCoro::Task<> WishService::setWishRealized(QString commandId, QString id, bool realized)
{
    Json payload = realizedPayload(id, realized);
    auto action = [id, realized](Connection& c, qint64 nowMs) { return runRealized(c, nowMs, id, realized); };
    co_await runCommand<void>(m_db, std::move(commandId), std::move(payload), action, tools::ignoreResult);
}

QCoro::Task<std::optional<db::Wish>> WishService::getWish(QString id)
{
    auto body = [id](Connection& c) { return findWish(c, id); };
    std::optional<db::Wish> wish = co_await m_db->read(std::move(body));
    co_return wish;
}

std::unique_ptr<db::Subscription> WishService::watchWish(QString id, std::function<void(std::optional<db::Wish>)> onResult,
                                                         std::function<void(std::exception_ptr)> onError)
{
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
    auto query = [](Connection& c) { return listWishes(c, std::nullopt); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

} // namespace zm
