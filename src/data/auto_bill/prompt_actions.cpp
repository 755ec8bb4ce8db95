/*
 * Turns prompt taps into draft commands or routes, and passes two reads on to AutoBillQueries. A
 * tap first gets a command id hashed from its values, then its action text picks the branch, and
 * the draft commands run under that id. The batch entry point takes the pending taps from the
 * bridge and awaits them one by one through the same path, so results come back in tap order. No
 * state is kept here beyond the reference to the service.
 */
#include "data/auto_bill/prompt_actions.h"

#include "data/auto_bill/auto_bill_service.h"

#include "core/failure.h"
#include "core/sha256.h"

#include <QUrl>

namespace zm::auto_bill {

namespace {

// An absent value still fills its place in the key, so a lone 5 as category and a lone 5 as asset
// give different keys ("5|null" and "null|5").
QString valueText(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
QString valueText(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

} // namespace

QString PromptActions::promptActionCommandId(const AutoBillPromptActionEvent& e)
{
    const QChar bar = QLatin1Char('|');
    QString key = e.action + bar + valueText(e.draftId) + bar + valueText(e.recordId) + bar
        + QString::number(e.actionAtMs) + bar + valueText(e.categoryId) + bar + valueText(e.assetId) + bar
        + valueText(e.remark);
    // Appended only when set, so a tap without it hashes just the seven fields above. Changing the
    // order or format gives a redelivered tap a new id, and it would no longer count as a replay.
    if (e.toAssetId)
        key += bar + QString::number(*e.toAssetId);
    return QStringLiteral("prompt:") + crypto::sha256HexOfText(key).left(48);
}

// Each branch also needs the id it acts on: "confirm_draft" without a draftId falls through to the
// validation failure. The event is taken by value so it lives in the coroutine frame across the
// awaits.
QCoro::Task<AutoBillPromptActionResult> PromptActions::executePromptAction(AutoBillPromptActionEvent event)
{
    AutoBillPromptActionResult result;
    result.action = event.action;
    const QString commandId = promptActionCommandId(event);
    if (event.action == QLatin1String("confirm_draft") && event.draftId) {
        ConfirmDraftOverrides overrides;
        overrides.categoryId = event.categoryId;
        overrides.assetId = event.assetId;
        overrides.toAssetId = event.toAssetId;
        overrides.remark = event.remark;
        co_await m_service.drafts().confirmDraft(commandId, *event.draftId, overrides);
        co_await m_service.notifyChanged();
        result.draftId = event.draftId;
    } else if (event.action == QLatin1String("ignore_draft") && event.draftId) {
        co_await m_service.drafts().deleteDraft(commandId, *event.draftId);
        co_await m_service.notifyChanged();
        result.draftId = event.draftId;
    } else if (event.action == QLatin1String("edit_draft") && event.draftId) {
        result.draftId = event.draftId;
        result.route = QStringLiteral("/automation/auto-bill?draftId=") + QString::number(*event.draftId);
    } else if (event.action == QLatin1String("undo_record") && event.recordId) {
        // No notifyChanged here, unlike the two draft branches, because the undo command notifies
        // by itself.
        result.draftId = co_await m_service.drafts().undoAutoConfirmedRecord(commandId, *event.recordId);
    } else if (event.action == QLatin1String("edit_record") && event.recordId) {
        // A slash in the id is encoded, so "a/b" becomes "a%2Fb" and stays one path segment; the
        // listed marks are left as they are.
        result.route = QStringLiteral("/record/")
            + QString::fromLatin1(QUrl::toPercentEncoding(*event.recordId, QByteArrayLiteral("!*'()")));
    } else {
        throwValidation(QStringLiteral("不支持的提醒操作：") + event.action);
    }
    co_return result;
}

QCoro::Task<QList<AutoBillPromptActionResult>> PromptActions::consumeAndExecutePendingPromptActions()
{
    const QList<AutoBillPromptActionEvent> events = co_await m_service.bridge()->consumePendingPromptActions();
    QList<AutoBillPromptActionResult> results;
    for (const AutoBillPromptActionEvent& event : events) {
        try {
            results.append(co_await executePromptAction(event));
        } catch (const Failure& f) {
            AutoBillPromptActionResult refused;
            refused.action = event.action;
            refused.draftId = event.draftId;
            refused.message = f.message();
            results.append(std::move(refused));
        }
    }
    co_return results;
}

QCoro::Task<std::optional<qint64>> PromptActions::resolveDraftIdForCaptureId(QString captureId)
{
    co_return co_await AutoBillQueries(m_service.database()).resolveDraftIdForCaptureId(std::move(captureId));
}

QCoro::Task<QList<RecentAutoConfirmedBill>> PromptActions::listRecentAutoConfirmedBills()
{
    co_return co_await AutoBillQueries(m_service.database()).listRecentAutoConfirmedBills();
}

} // namespace zm::auto_bill
