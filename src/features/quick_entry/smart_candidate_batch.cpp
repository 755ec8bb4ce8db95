/*
 * Books the ticked candidates with one awaited service call and writes the result into the
 * caller's SmartBatchState. confirmSmartBatch marks the state as submitting, keeps a copy of the
 * list and its generation, and derives the command id from batchPayload before it waits. After the
 * wait it asks whether the screen is still shown before it touches the state again, and then trims
 * the list or leaves the rest to the caller.
 */
#include "features/quick_entry/smart_candidate_batch.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "features/framework/shell_messages.h"

namespace zm::quick_entry {

using recognition::OcrBillCandidate;

namespace {

// Gives a missing id as JSON null instead of leaving it out, so the values after it keep their
// place in the array.
nlohmann::ordered_json batchIdOrNull(std::optional<qint64> id)
{
    return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json batchPayload(qint64 sequence, qint64 bookId, std::optional<qint64> defaultAssetId,
                                    const QList<OcrBillCandidate>& candidates)
{
    nlohmann::ordered_json payload = nlohmann::ordered_json::array();
    payload.push_back("smart-quick-batch");
    payload.push_back(sequence);
    payload.push_back(bookId);
    payload.push_back(batchIdOrNull(defaultAssetId));
    for (const OcrBillCandidate& c : candidates) {
        // Only ticked candidates shape the command id, although confirmCandidates is handed the
        // whole submitted list.
        if (!c.selected)
            continue;
        nlohmann::ordered_json item = nlohmann::ordered_json::array();
        item.push_back(c.index);
        item.push_back(c.type);
        item.push_back(c.money.toJson());
        item.push_back(batchIdOrNull(c.categoryId));
        item.push_back(batchIdOrNull(c.assetId));
        item.push_back(jsontext::toStd(c.remark));
        payload.push_back(std::move(item));
    }
    return payload;
}

std::optional<qint64> usableBatchDefault(std::optional<qint64> stored, const QList<CandidateAccount>& accounts)
{
    if (!stored)
        return std::nullopt;
    for (const CandidateAccount& a : accounts)
        if (a.id == *stored)
            return stored;
    return std::nullopt;
}

QCoro::Task<bool> confirmSmartBatch(SmartBatchState* state, qint64 bookId, std::optional<qint64> defaultAssetId,
                                    bool hasOnCompleted, SmartBatchContext ctx)
{
    const auto shown = [&ctx] { return !ctx.isShown || ctx.isShown(); };
    if (state->submitting)
        co_return false;
    if (state->list.tickedCount() == 0) {
        state->error = kSmartQuickNoneTicked;
        co_return false;
    }
    // Set before the first wait, so a second call made meanwhile returns at the check above.
    state->submitting = true;
    state->error.reset();

    // The list as submitted: what a returned booking removes.
    const QList<OcrBillCandidate> submitted = state->list.items;
    const quint64 generation = state->list.generation;
    std::optional<QStringList> recordIds;
    try {
        const nlohmann::ordered_json payload = batchPayload(ctx.nextSequence(), bookId, defaultAssetId, submitted);
        const QString commandId = ctx.commandIds->forPayload(payload);
        recordIds = co_await ctx.ocr->confirmCandidates(bookId, submitted, commandId, defaultAssetId);
    } catch (const Failure& f) {
        if (shown())
            state->error = f.message();
    }
    // Asked before any write: once the screen is gone, `state` may point into a destroyed model.
    if (!shown())
        co_return false;
    state->submitting = false;
    if (!recordIds)
        co_return false;

    // Booked: from here the booking stands, so the next press cannot book
    // the same candidates again.
    const QString notice = QStringLiteral("已成功批量入账 %1 笔账单").arg(recordIds->size());
    if (ctx.messenger)
        ctx.messenger->showShort(notice);
    // The host takes over here, so the list and the info stay as they were.
    if (hasOnCompleted)
        co_return true;
    if (removeBookedCandidates(state->list, generation, submitted))
        state->inputCleared = true;
    state->info = notice;
    co_return false;
}

} // namespace zm::quick_entry
