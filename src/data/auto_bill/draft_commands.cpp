// The write side of the pending-draft inbox: each operation is one
// journalled command over the "KEY_DRAFT" rows of auto_map.
#include "core/failure.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/db/tables/auto_map_table.h"
#include "domain/auto_bill/auto_map_keys.h"

namespace zm::auto_bill {

namespace {

constexpr qint64 kMaxDraftMinor = 8888888888800;

// The amount and discount limits of a draft about to be stored.
void checkDraftAmounts(const AutoBillDraft& draft)
{
    if (draft.money.units() <= 0 || draft.money.storageMinor() > kMaxDraftMinor)
        throwValidation(QStringLiteral("待确认账单金额须大于 0 且不能超过 88888888888.00"));
    if (!draft.discount)
        return;
    if (draft.discount->units() < 0 || draft.discount->storageMinor() > kMaxDraftMinor)
        throwValidation(QStringLiteral("优惠金额无效"));
    if (draft.discount->units() > draft.money.units())
        throwValidation(QStringLiteral("优惠金额不能大于待确认账单金额"));
}

} // namespace

Command AutoBillService::saveDraftCommand(const AutoBillDraft& draft)
{
    const QString encoded = draft.encode();
    Command command;
    command.payload =
        Json::array({"auto-bill-save-draft-v1", draft.id ? Json(*draft.id) : Json(nullptr), jsontext::toStd(encoded)});
    command.action = [draft, encoded](db::Connection& c, qint64) {
        checkDraftAmounts(draft);
        if (!draft.id)
            return QString::number(insertDraftRowIn(c, draft));
        const int changed =
            c.update(db::AutoMapsTable(), db::AutoMapsCompanion{.draft = std::optional<QString>(encoded)},
                     QStringLiteral("id = ? AND key = ?"), {*draft.id, QString::fromLatin1(kAutoMapDraftKey)});
        if (changed == 0)
            throw Failure(FailureCode::conflict, QStringLiteral("该待确认账单不存在或已处理"));
        return QString::number(*draft.id);
    };
    return command;
}

QCoro::Task<qint64> AutoBillService::saveDraft(QString commandId, AutoBillDraft draft)
{
    auto task = command(std::move(commandId), saveDraftCommand(draft));
    const QString result = co_await std::move(task);
    co_return result.toLongLong();
}

} // namespace zm::auto_bill
