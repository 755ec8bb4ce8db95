#include "features/record_detail/picker_style_writer.h"

#include "data/db/preferences.h"
#include "data/ledger/write_command.h"

namespace zm {

namespace {

const QString kEntryPreferenceKey = QStringLiteral("record_diy_toolbar");

} // namespace

QCoro::Task<DiyToolbarConfig> readDiyToolbarConfig(FeatureDatabase database)
{
    auto body = [](db::Connection& c) { return db::readPreference(c, kEntryPreferenceKey); };
    const std::optional<QString> text = co_await database->read(body);
    DiyToolbarConfig config = DiyToolbarConfig::decode(text);
    co_return config;
}

QCoro::Task<> saveDiyToolbarConfig(FeatureDatabase database, QString commandId, DiyToolbarConfig config)
{
    Json payload = Json::array({ "save-diy-toolbar-v1", config.toJson() });
    const QString text = config.encode();
    auto action = [text](db::Connection& c, qint64) {
        db::writePreference(c, kEntryPreferenceKey, text);
        return QString();
    };
    auto ignore = [](const QString&) {};
    co_await runCommand<void>(database, commandId, std::move(payload), action, ignore);
}

void PickerStyleWriter::persist(RecordDatePickerStyle date, RecordTimePickerStyle time,
    std::optional<DiyToolbarConfig> fallback)
{
    if (!m_db)
        return;
    m_queue.push_back(Job { date, time, std::move(fallback), m_counter++ });
    if (!m_running)
        drain(m_alive);
}

QCoro::Task<> PickerStyleWriter::drain(std::shared_ptr<bool> alive)
{
    m_running = true;
    while (*alive && !m_queue.empty()) {
        const Job job = m_queue.front();
        m_queue.pop_front();
        FeatureDatabase database = m_db;
        try {
            DiyToolbarConfig stored = job.fallback.value_or(DiyToolbarConfig::defaults());
            try {
                stored = co_await readDiyToolbarConfig(database);
            } catch (...) {
            }
            if (!*alive)
                co_return;
            const DiyToolbarConfig next = stored.copyWithStyles(job.date, job.time);
            Json payload = Json::array({ "detail-dialog-dt-style", job.seq, next.toJson() });
            const QString commandId = m_commandIds.forPayload(payload);
            co_await saveDiyToolbarConfig(database, commandId, next);
        } catch (...) {
            // A failed style save is silent; the dialog keeps its own styles.
        }
        if (!*alive)
            co_return;
    }
    m_running = false;
}

} // namespace zm
