/*
 * Turns card edits into commands: a JSON payload that identifies the request, plus a function that
 * does the work on the connection and time it is given. The awaited methods build such a command
 * and run it under the caller's commandId, while the static builders hand out the same command for
 * use elsewhere. Saving and deleting check everything before their first write. Reads bypass the
 * commands: a query function is given to the database to be run once or watched.
 */
#include "data/bank_card/bank_card_service.h"

#include "core/json_text.h"
#include "data/ledger/ledger_records.h"
#include "data/command/tool_commands.h"
#include "domain/bank_card/bank_card_rules.h"

namespace zm::bank_card {

using db::Connection;

namespace {

// The callers here ignore the returned row and use this as an existence check. Without it, an edit
// or delete of a vanished card would match no row and still report success.
db::BankCard requireCard(Connection& db, qint64 id)
{
    auto rows = db.selectRows(db::BankCardsTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        throw Failure(FailureCode::conflict, QStringLiteral("银行卡记录不存在或已删除"));
    return rows.front();
}

Json cardSavePayload(std::optional<qint64> id, const BankCardDraft& draft)
{
    // The array has nine elements: command name, id, then the seven draft values. A new card puts
    // null in the id place, so later values keep their positions and a creation never equals an
    // edit. Reordering the elements would change the payload of an unchanged request.
    Json payload = Json::array({kSaveBankCardCommand, id ? Json(*id) : Json()});
    for (const Json& v : draft.payload())
        payload.push_back(v);
    return payload;
}

QString runSaveCard(Connection& db, qint64 nowMs, std::optional<qint64> id, const BankCardDraft& draft)
{
    // Existence is checked first, so editing a deleted card reports the conflict even when its
    // fields are invalid too.
    if (id)
        requireCard(db, *id);
    if (draft.cardType != qint64(BankCardType::debit) && draft.cardType != qint64(BankCardType::credit))
        throw Failure(FailureCode::validation, QStringLiteral("无效的银行卡类型 ") + QString::number(draft.cardType));
    // The normalisers run before any write, so a refused field leaves the table untouched.
    const QString name = normalizeBankCardName(draft.cardName);
    const QString number = normalizeBankCardNumber(draft.cardNo);
    const QString owner = normalizeBankCardOwner(draft.cardOwner);
    const QString remark = normalizeBankCardRemark(draft.remark);
    const std::optional<QString> color = normalizeCardColorHex(draft.cardColor);
    // kNoAccount means that the card has no linked account, so both account checks are skipped.
    if (draft.cardAssetId != ledger::kNoAccount) {
        const auto asset = ledger::findAsset(db, draft.cardAssetId);
        if (!asset)
            throw Failure(FailureCode::validation, QStringLiteral("关联的资产账户不存在"));
        if (asset->type == ledger::kLoanAccountType)
            throw Failure(FailureCode::validation, QStringLiteral("不能关联借贷账户"));
    }
    // sort and createDate are not set here. They are filled in below for a new card only, so an
    // edit supplies no new place or creation time.
    db::BankCardsCompanion row{.cardType = draft.cardType,
                               .cardName = name,
                               .cardNo = number,
                               .cardOwner = owner,
                               .remark = remark,
                               .cardColor = color,
                               .cardAssetId = draft.cardAssetId};
    if (id) {
        db.update(db::BankCardsTable(), row, QStringLiteral("id = ?"), {*id});
        return QString::number(*id);
    }
    // One below the smallest sort puts the new card first in the ascending list: with sorts 0, 1
    // and 2 it gets -1, and the next one -2. On an empty table COALESCE yields 0, so the first
    // card gets -1. The aggregate always returns one row, which makes front() valid.
    row.sort = db.select(QStringLiteral("SELECT COALESCE(MIN(sort), 0) AS s FROM bank_card"))
                   .front()
                   .intValue(u"s")
                   .value_or(0)
        - 1;
    row.createDate = nowMs;
    return QString::number(db.insert(db::BankCardsTable(), row));
}

QString runDeleteCard(Connection& db, qint64 id)
{
    requireCard(db, id);
    db.deleteWhere(db::BankCardsTable(), QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runReorderCards(Connection& db, const QList<qint64>& ids)
{
    db::writeSortByPlace(db, QStringLiteral("bank_card"), QStringLiteral("id"), ids);
    // Counts the ids as listed, repeated or unknown ones included: three ids give "3" even if one
    // matches no card.
    return QString::number(ids.size());
}

} // namespace

Json BankCardDraft::payload() const
{
    // Cleans up more lightly than runSaveCard, whose normalisers can refuse a field. A name typed
    // with outer spaces gives the same payload as without them, and a colour of blanks only
    // becomes an empty string, not null.
    return Json::array({cardType, jsontext::toStd(cardName.trimmed()), jsontext::toStd(stripCardSeparators(cardNo)),
                        jsontext::toStd(cardOwner.trimmed()), jsontext::toStd(remark.trimmed()),
                        cardColor ? Json(jsontext::toStd(cardColor->trimmed())) : Json(), cardAssetId});
}

Command BankCardService::saveBankCardCommand(std::optional<qint64> id, const BankCardDraft& draft)
{
    // id and draft are captured by value because the command can run after the caller's objects
    // are gone.
    return Command{cardSavePayload(id, draft),
                   [id, draft](Connection& c, qint64 nowMs) { return runSaveCard(c, nowMs, id, draft); }};
}

Command BankCardService::deleteBankCardCommand(qint64 id)
{
    return Command{Json::array({kDeleteBankCardCommand, id}),
                   [id](Connection& c, qint64) { return runDeleteCard(c, id); }};
}

Command BankCardService::reorderBankCardsCommand(const QList<qint64>& ids)
{
    return Command{Json::array({kReorderBankCardsCommand, idArray(ids)}),
                   [ids](Connection& c, qint64) { return runReorderCards(c, ids); }};
}

std::vector<db::BankCard> BankCardService::listBankCards(Connection& db, std::optional<qint64> cardType)
{
    // The leading space lets the text follow a WHERE clause, and it is trimmed off when the clause
    // stands alone. The id settles full ties: of cards 4 and 7 with equal sort and creation time,
    // 7 comes first.
    const QString order = QStringLiteral(" ORDER BY sort ASC, create_date DESC, id DESC");
    if (cardType)
        return db.selectRows(db::BankCardsTable(), QStringLiteral("WHERE card_type = ?1") + order, {*cardType});
    return db.selectRows(db::BankCardsTable(), order.trimmed());
}

// The parameters are taken by value so that they live in the coroutine across the co_await.
QCoro::Task<qint64> BankCardService::saveBankCard(QString commandId, std::optional<qint64> id, BankCardDraft draft)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), saveBankCardCommand(id, draft));
    co_return resultAsId(result);
}

QCoro::Task<> BankCardService::deleteBankCard(QString commandId, qint64 id)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteBankCardCommand(id));
}

QCoro::Task<> BankCardService::reorderBankCards(QString commandId, QList<qint64> ids)
{
    co_await awaitCommand(m_db, std::move(commandId), reorderBankCardsCommand(ids));
}

QCoro::Task<std::optional<db::BankCard>> BankCardService::getBankCard(qint64 id)
{
    auto body = [id](Connection& c) -> std::optional<db::BankCard> {
        auto rows = c.selectRows(db::BankCardsTable(), QStringLiteral("WHERE id = ?1"), {id});
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    };
    std::optional<db::BankCard> card = co_await m_db->read(std::move(body));
    co_return card;
}

std::unique_ptr<db::Subscription>
BankCardService::watchBankCard(qint64 id, std::function<void(std::optional<db::BankCard>)> onResult,
                               std::function<void(std::exception_ptr)> onError)
{
    // A card that is gone is reported to the watcher as an empty optional, not as an error.
    auto query = [id](Connection& c) -> std::optional<db::BankCard> {
        auto rows = c.selectRows(db::BankCardsTable(), QStringLiteral("WHERE id = ?1"), {id});
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription>
BankCardService::watchBankCards(std::optional<qint64> cardType, std::function<void(std::vector<db::BankCard>)> onResult,
                                std::function<void(std::exception_ptr)> onError)
{
    // Captures the filter only and not the service, which works because listBankCards is static.
    auto query = [cardType](Connection& c) { return listBankCards(c, cardType); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

} // namespace zm::bank_card
