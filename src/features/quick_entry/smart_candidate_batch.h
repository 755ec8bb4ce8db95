// The smart quick entry's batch booking of its candidate list: the command
// payload of the ticked candidates, one `confirmCandidates` command, the
// notice, and what the booking leaves of the list. Every press is its own
// command (the panel's counter is in the payload); once the service
// returned, the booking stands and the booked candidates leave the list
// they were submitted from.
#pragma once

#include "data/recognition/ocr_service.h"
#include "features/quick_entry/smart_quick_rules.h"
#include "features/framework/command_ids.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zm {
class ShellMessages;
}

namespace zm::quick_entry {

// The batch command's payload: "smart-quick-batch", the counter value, the
// book id, the default account or null, then [index, type, money JSON,
// category or null, account or null, remark] per ticked candidate in list
// order.
nlohmann::ordered_json batchPayload(qint64 sequence, qint64 bookId, std::optional<qint64> defaultAssetId,
                                    const QList<recognition::OcrBillCandidate>& candidates);

// The default account a press uses: the stored one while it is still a
// candidate account, else none.
std::optional<qint64> usableBatchDefault(std::optional<qint64> stored, const QList<CandidateAccount>& accounts);

// What a batch booking needs of its panel.
struct SmartBatchContext {
    std::shared_ptr<recognition::OcrService> ocr;
    std::shared_ptr<fw::CommandIds> commandIds;
    std::function<qint64()> nextSequence; // the panel's counter
    QPointer<ShellMessages> messenger;
    std::function<bool()> isShown;
};

// The panel's list and banners as a batch booking sees them.
struct SmartBatchState {
    SmartCandidateList list;
    bool submitting = false;
    std::optional<QString> error;
    std::optional<QString> info;
    bool inputCleared = false; // set when a booking emptied the list
};

// Books the ticked candidates of `state.list` (the default account as
// `usableBatchDefault` gives it). Nothing ticked: the error
// "请至少勾选一笔需要入账的记录". Does nothing while a booking runs. After
// the service returned: the notice "已成功批量入账 n 笔账单"; without
// `hasOnCompleted` the booked candidates leave the list they came from (a
// list a parse put in meanwhile stays whole, with the input) and the
// notice is the info; returns true when the host's onCompleted is to be
// called. A Failure's message is the error and the list stays; any other
// error passes on, with `submitting` still set (the caller shows it and
// clears the flag, as SmartCandidateListModel::confirmBatch does). After
// the wait `state` is touched only while `isShown` holds, so a panel that
// goes away ends it untouched.
QCoro::Task<bool> confirmSmartBatch(SmartBatchState* state, qint64 bookId, std::optional<qint64> defaultAssetId,
                                    bool hasOnCompleted, SmartBatchContext context);

} // namespace zm::quick_entry
