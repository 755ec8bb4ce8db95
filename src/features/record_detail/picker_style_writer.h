// The record-entry preference document as the detail's dialogs use it: a
// read, a live watch, and the writer of the date-time picker styles a dialog
// remembers. Style saves run one after another in the order the user
// switched, so a quick second switch can never be overwritten by the first
// one finishing late; each writes the two styles alone (SettingsService), so
// preferences changed elsewhere meanwhile survive.
#pragma once

#include "domain/entry/entry_preferences.h"
#include "features/framework/command_ids.h"
#include "features/framework/app_providers.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zm::record_detail {

// The stored document ("record_diy_toolbar"); the defaults when absent.
// Storage errors propagate.
QCoro::Task<entry::DiyToolbarConfig> readDiyToolbarConfig(DatabasePtr database);

// Calls `onConfig` with the stored document now and after every change of
// it (the defaults when absent); a failed read calls nothing. Ends with the
// subscription.
std::unique_ptr<db::Subscription> watchDiyToolbarConfig(const DatabasePtr& database,
                                                        std::function<void(entry::DiyToolbarConfig)> onConfig);

class PickerStyleWriter {
public:
    explicit PickerStyleWriter(DatabasePtr database);

    // Queues a save of both styles (SettingsService::savePickerStyles): the
    // command's document is the stored one (or `fallback`, or the defaults,
    // when it cannot be read) with the styles replaced, under the command id
    // of ("detail-dialog-dt-style", counter, document); the counter is taken
    // before it grows. Queued saves finish also after the writer is gone.
    // Errors are dropped. Without a database nothing happens.
    void persist(entry::RecordDatePickerStyle date, entry::RecordTimePickerStyle time,
                 std::optional<entry::DiyToolbarConfig> fallback);

    // No save is queued or running.
    bool idle() const { return !m_state->running && m_state->queue.empty(); }
    qint64 counter() const { return m_counter; }

private:
    struct Job {
        entry::RecordDatePickerStyle date;
        entry::RecordTimePickerStyle time;
        std::optional<entry::DiyToolbarConfig> fallback;
        qint64 seq;
    };
    struct Queue {
        DatabasePtr db;
        fw::CommandIds commandIds;
        std::deque<Job> queue;
        bool running = false;
    };
    static QCoro::Task<> drain(std::shared_ptr<Queue> state);

    std::shared_ptr<Queue> m_state;
    qint64 m_counter = 0;
};

} // namespace zm::record_detail
