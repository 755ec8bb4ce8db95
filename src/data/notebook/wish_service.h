// WishService: the only writer of the wish table. Wishes are created,
// edited, deleted, marked realized and reopened as idempotent commands; a
// single wish and the three ordered lists are read once or watched.
#pragma once

#include "core/money.h"
#include "data/db/database.h"
#include "data/db/tables/wish_table.h"
#include "data/command/command.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::notebook {

inline const char* const kCreateWishCommand = "create-wish-v1";
inline const char* const kUpdateWishCommand = "update-wish-v1";
inline const char* const kDeleteWishCommand = "delete-wish-v1";
inline const char* const kSetWishRealizedCommand = "set-wish-realized-v1";

// A wish as the editor submits it (fields as typed; the commands check and
// trim them).
struct WishDraft {
    QString content{};
    qint64 targetDate = 0;
    Money value = Money::zero();
    std::optional<QString> icon{};
    std::optional<qint64> sort{}; // none: the top of the open list on create, kept on update
};

class WishService {
public:
    explicit WishService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Creates an open wish at the top of the open list (unless `sort` is
    // given); returns its id (a random UUID). Fails with the input checks'
    // validation failures and the command's.
    QCoro::Task<QString> createWish(QString commandId, WishDraft draft);
    // Rewrites content, amount, date, icon and sort (none keeps it). Fails
    // with validation "心愿标识无效", conflict "心愿不存在或已删除" and the checks.
    QCoro::Task<> updateWish(QString commandId, QString id, WishDraft draft);
    // A missing wish is no error; a blank id fails with "心愿标识无效".
    QCoro::Task<> deleteWish(QString commandId, QString id);
    QCoro::Task<> setWishRealized(QString commandId, QString id, bool realized);
    QCoro::Task<> markRealized(QString commandId, QString id) { return setWishRealized(commandId, id, true); }

    QCoro::Task<std::optional<db::Wish>> getWish(QString id);
    std::unique_ptr<db::Subscription> watchWish(QString id, std::function<void(std::optional<db::Wish>)> onResult,
                                                std::function<void(std::exception_ptr)> onError = nullptr);
    std::unique_ptr<db::Subscription> watchUnrealizedWishes(std::function<void(QList<db::Wish>)> onResult,
                                                            std::function<void(std::exception_ptr)> onError = nullptr);
    std::unique_ptr<db::Subscription> watchRealizedWishes(std::function<void(QList<db::Wish>)> onResult,
                                                          std::function<void(std::exception_ptr)> onError = nullptr);
    std::unique_ptr<db::Subscription> watchAllWishes(std::function<void(QList<db::Wish>)> onResult,
                                                     std::function<void(std::exception_ptr)> onError = nullptr);

    // ---- the commands as values (run awaited above, or with runCommandIn
    // inside a caller's transaction); each result is the wish's id ----
    static Command createWishCommand(const WishDraft& draft);
    static Command updateWishCommand(const QString& id, const WishDraft& draft);
    static Command deleteWishCommand(const QString& id);
    static Command setWishRealizedCommand(const QString& id, bool realized);

    // Open wishes in their order (realized false), realized ones in theirs
    // (true), or all (none).
    static QList<db::Wish> listWishes(db::Connection& db, std::optional<bool> realized);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::notebook
