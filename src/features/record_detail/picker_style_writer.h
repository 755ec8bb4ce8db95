// The record-entry preference document as the detail's dialogs store it: a
// read, an idempotent save command, and the writer of the date-time picker
// styles a dialog remembers. Style saves run one after another in the order
// the user switched, so a quick second switch can never be overwritten by
// the first one finishing late.
#pragma once

#include "domain/rules/entry_preferences.h"
#include "features/common/command_ids.h"
#include "features/record_detail/feature_database.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zm {

// The stored document ("record_diy_toolbar"); the defaults when absent.
// Storage errors propagate.
QCoro::Task<DiyToolbarConfig> readDiyToolbarConfig(FeatureDatabase database);

// Stores the document as the command ("save-diy-toolbar-v1", document).
QCoro::Task<> saveDiyToolbarConfig(FeatureDatabase database, QString commandId, DiyToolbarConfig config);

class PickerStyleWriter {
public:
    explicit PickerStyleWriter(FeatureDatabase database) : m_db(std::move(database)) {}

    // Queues a save of both styles: the stored document (or `fallback`, or
    // the defaults, when it cannot be read) with the styles replaced, under
    // the command id of ("detail-dialog-dt-style", counter, document); the
    // counter is taken before it grows. Errors are dropped.
    void persist(RecordDatePickerStyle date, RecordTimePickerStyle time, std::optional<DiyToolbarConfig> fallback);

    // No save is queued or running.
    bool idle() const { return !m_running && m_queue.empty(); }
    qint64 counter() const { return m_counter; }

private:
    struct Job {
        RecordDatePickerStyle date;
        RecordTimePickerStyle time;
        std::optional<DiyToolbarConfig> fallback;
        qint64 seq;
    };
    QCoro::Task<> drain(std::shared_ptr<bool> alive);

    FeatureDatabase m_db;
    ui::CommandIds m_commandIds;
    qint64 m_counter = 0;
    std::deque<Job> m_queue;
    bool m_running = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~PickerStyleWriter() { *m_alive = false; }
};

} // namespace zm
