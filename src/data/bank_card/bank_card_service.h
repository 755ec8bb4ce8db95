// BankCardService: the user's bank-card memos (table bank_card). Cards are
// created and edited after every field is normalised, deleted and
// reordered as idempotent commands; single cards and the list are read once
// or watched.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/bank_card_table.h"
#include "data/command/command.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::bank_card {

inline const char* const kSaveBankCardCommand = "bank-card-save-v1";
inline const char* const kDeleteBankCardCommand = "bank-card-delete-v1";
inline const char* const kReorderBankCardsCommand = "bank-card-reorder-v1";

// A card as the editor submits it (fields as typed).
struct BankCardDraft {
    qint64 cardType = 0;
    QString cardName;
    QString cardNo;
    QString cardOwner;
    QString remark;
    std::optional<QString> cardColor;
    qint64 cardAssetId = -1;

    // The 7 values of the command hash: type, trimmed name, number without
    // separators, trimmed holder, trimmed remark, trimmed colour or null,
    // linked account.
    Json payload() const;
};

class BankCardService {
public:
    explicit BankCardService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Creates (no id; the card goes to the top of the list) or edits a card;
    // returns its id. Fails with conflict "银行卡记录不存在或已删除", validation
    // "无效的银行卡类型 <type>", the field refusals, "关联的资产账户不存在",
    // "不能关联借贷账户", and the command's failures.
    QCoro::Task<qint64> saveBankCard(QString commandId, std::optional<qint64> id, BankCardDraft draft);
    // Fails with conflict "银行卡记录不存在或已删除".
    QCoro::Task<> deleteBankCard(QString commandId, qint64 id);
    // Gives each listed card its position as sort; unknown ids change nothing.
    QCoro::Task<> reorderBankCards(QString commandId, QList<qint64> ids);

    QCoro::Task<std::optional<db::BankCard>> getBankCard(qint64 id);
    std::unique_ptr<db::Subscription> watchBankCard(qint64 id,
                                                    std::function<void(std::optional<db::BankCard>)> onResult,
                                                    std::function<void(std::exception_ptr)> onError = nullptr);
    // All cards, or those of the type, by sort, newest first, id descending.
    std::unique_ptr<db::Subscription> watchBankCards(std::optional<qint64> cardType,
                                                     std::function<void(std::vector<db::BankCard>)> onResult,
                                                     std::function<void(std::exception_ptr)> onError = nullptr);

    // ---- the commands as values (run awaited above, or with runCommandIn
    // inside a caller's transaction); results: the card's id as decimal
    // text (resultAsId), the deleted id, the number of listed ids ----
    static Command saveBankCardCommand(std::optional<qint64> id, const BankCardDraft& draft);
    static Command deleteBankCardCommand(qint64 id);
    static Command reorderBankCardsCommand(const QList<qint64>& ids);

    static std::vector<db::BankCard> listBankCards(db::Connection& db, std::optional<qint64> cardType);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::bank_card
