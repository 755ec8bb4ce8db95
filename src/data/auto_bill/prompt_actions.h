#pragma once

// PromptActions: the job of AutoBillService that answers taps on capture
// prompts. Each tap becomes a draft command under a command id made of the
// tap's values (a tap the host delivers twice runs once), or a route to
// open; and the reads a prompt's host asks for (the draft of a capture id,
// the bills capture booked lately).

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/auto_bill_queries.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace zm::auto_bill {

class AutoBillService;

// What a tap on a capture prompt became: the draft acted on (for an undo the
// draft it made), a route to open, or the message of the refusal.
struct AutoBillPromptActionResult {
    QString action;
    std::optional<qint64> draftId;
    std::optional<QString> route;
    std::optional<QString> message;
    bool operator==(const AutoBillPromptActionResult&) const = default;
};

class PromptActions {
public:
    // Works in the frame of `service`, which owns it and outlives it.
    explicit PromptActions(AutoBillService& service) : m_service(service) {}
    PromptActions(const PromptActions&) = delete;
    PromptActions& operator=(const PromptActions&) = delete;

    // "prompt:" + the first 48 hex digits of sha256 of the event's values.
    static QString promptActionCommandId(const AutoBillPromptActionEvent& event);
    // Runs the tap: a confirmation or deletion of its draft, an undo, or the
    // route of an edit. Fails with validation "不支持的提醒操作：" + action and
    // with the draft commands' Failures.
    QCoro::Task<AutoBillPromptActionResult> executePromptAction(AutoBillPromptActionEvent event);
    // Runs every tap the bridge kept, in order; a refused one becomes a
    // result with its message. Other errors pass through.
    QCoro::Task<QList<AutoBillPromptActionResult>> consumeAndExecutePendingPromptActions();
    // The pending draft a captured notification became (AutoBillQueries).
    QCoro::Task<std::optional<qint64>> resolveDraftIdForCaptureId(QString captureId);
    // The newest ten bills capture booked that are still in the ledger.
    QCoro::Task<QList<RecentAutoConfirmedBill>> listRecentAutoConfirmedBills();

private:
    AutoBillService& m_service;
};

} // namespace zm::auto_bill
