#include "features/record_detail/picker_style_writer.h"

#include "data/db/preferences.h"
#include "data/ledger/write_command.h"

namespace zm {

QCoro::Task<DiyToolbarConfig> readDiyToolbarConfig(DetailDatabase database)
{
    auto body = [](db::Connection& c) { return db::readPreference(c, db::prefs::entryPreferences); };
    const std::optional<QString> text = co_await database->read(body);
    DiyToolbarConfig config = DiyToolbarConfig::decode(text);
    co_return config;
}

std::unique_ptr<db::Subscription> watchDiyToolbarConfig(const DetailDatabase& database,
    std::function<void(DiyToolbarConfig)> onConfig)
{
    return database->watch([](db::Connection& c) { return db::readPreference(c, db::prefs::entryPreferences); },
        [onConfig](std::optional<QString> text) { onConfig(DiyToolbarConfig::decode(text)); });
}

QCoro::Task<> saveDiyToolbarConfig(DetailDatabase database, QString commandId, DiyToolbarConfig config)
{
    Json payload = Json::array({ "save-diy-toolbar-v1", config.toJson() });
    const QString text = config.encode();
    auto action = [text](db::Connection& c, qint64) {
        db::writePreference(c, db::prefs::entryPreferences, text);
        return QString();
    };
    auto ignore = [](const QString&) {};
    co_await runCommand<void>(database, commandId, std::move(payload), action, ignore);
}

PickerStyleWriter::PickerStyleWriter(DetailDatabase database) : m_state(std::make_shared<Queue>())
{
    m_state->db = std::move(database);
}

void PickerStyleWriter::persist(RecordDatePickerStyle date, RecordTimePickerStyle time,
    std::optional<DiyToolbarConfig> fallback)
{
    if (!m_state->db)
        return;
    m_state->queue.push_back(Job { date, time, std::move(fallback), m_counter++ });
    if (!m_state->running)
        drain(m_state);
}

QCoro::Task<> PickerStyleWriter::drain(std::shared_ptr<Queue> state)
{
    state->running = true;
    while (!state->queue.empty()) {
        const Job job = state->queue.front();
        state->queue.pop_front();
        try {
            DiyToolbarConfig stored = job.fallback.value_or(DiyToolbarConfig::defaults());
            try {
                stored = co_await readDiyToolbarConfig(state->db);
            } catch (...) {
            }
            const DiyToolbarConfig next = stored.copyWithStyles(job.date, job.time);
            Json payload = Json::array({ "detail-dialog-dt-style", job.seq, next.toJson() });
            const QString commandId = state->commandIds.forPayload(payload);
            co_await saveDiyToolbarConfig(state->db, commandId, next);
        } catch (...) {
            // A failed style save is silent; the dialog keeps its own styles.
        }
    }
    state->running = false;
}

} // namespace zm
