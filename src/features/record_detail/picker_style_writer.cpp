/*
 * Reads and watches the stored entry preferences and saves picker styles through a queue. persist
 * adds a job and starts drain when none is running; drain takes jobs from the front, one at a
 * time, until the queue is empty. The queue lives in a shared Queue object that writer and
 * coroutine own jointly.
 */
#include "features/record_detail/picker_style_writer.h"

#include "core/dropped.h"
#include "data/settings/settings_service.h"

namespace zm::record_detail {

QCoro::Task<entry::DiyToolbarConfig> readDiyToolbarConfig(DatabasePtr database)
{
    settings::SettingsService settings(std::move(database));
    entry::DiyToolbarConfig config = co_await settings.getEntryPreferences();
    co_return config;
}

std::unique_ptr<db::Subscription> watchDiyToolbarConfig(const DatabasePtr& database,
                                                        std::function<void(entry::DiyToolbarConfig)> onConfig)
{
    return settings::SettingsService(database).watchEntryPreferences(std::move(onConfig));
}

PickerStyleWriter::PickerStyleWriter(DatabasePtr database) : m_state(std::make_shared<Queue>())
{
    m_state->db = std::move(database);
}

void PickerStyleWriter::persist(entry::RecordDatePickerStyle date, entry::RecordTimePickerStyle time,
                                std::optional<entry::DiyToolbarConfig> fallback)
{
    if (!m_state->db)
        return;
    m_state->queue.push_back(Job{date, time, std::move(fallback), m_counter++});
    // drain sets `running` before its first suspension, so a persist made during a save just adds
    // its job to the loop already going.
    if (!m_state->running)
        drain(m_state);
}

// Takes the shared pointer by value: the coroutine frame keeps the queue and its command ids alive
// once the writer is destroyed.
QCoro::Task<> PickerStyleWriter::drain(std::shared_ptr<Queue> state)
{
    state->running = true;
    settings::SettingsService settings(state->db);
    while (!state->queue.empty()) {
        const Job job = state->queue.front();
        state->queue.pop_front();
        try {
            const entry::RecordPickerStyles styles{job.date, job.time};
            const entry::DiyToolbarConfig fallback = job.fallback.value_or(entry::DiyToolbarConfig::defaults());
            // `seq` keeps payloads apart when the user switches from one style to another and
            // back.
            auto commandIdFor = [state, seq = job.seq](const entry::DiyToolbarConfig& next) {
                return state->commandIds.forPayload(Json::array({"detail-dialog-dt-style", seq, next.toJson()}));
            };
            auto save = settings.savePickerStyles(commandIdFor, styles, fallback);
            co_await std::move(save);
        } catch (const Failure&) {
            // A failed style save is silent; the dialog keeps its own styles.
            countDropped(DropReason::backgroundChore);
        }
    }
    state->running = false;
}

} // namespace zm::record_detail
