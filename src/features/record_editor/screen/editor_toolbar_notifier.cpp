/*
 * Keeps the toolbar items and picker styles on screen in step with the stored document, while the
 * user's own style switches apply at once. Database and document arrive through inputsChanged; a
 * switch enters through storeStyles, which sets overrides and queues a job. A single coroutine per
 * Writer drains that queue and calls back after each job. Every path ends in announce, which
 * compares the current values with those last shown and emits signals just for the differences.
 */
#include "features/record_editor/screen/editor_toolbar_notifier.h"

#include "core/dropped.h"
#include "data/settings/settings_service.h"
#include "features/framework/app_providers.h"

#include <deque>

namespace zm::editor {

// The style writes of one editor, shared with the coroutine that runs them
// so that they outlive the editor.
struct EditorToolbarNotifier::Writer {
    struct Job {
        // Numbers the switches of one writer and goes into the command id's payload.
        int sequence = 0;
        entry::RecordDatePickerStyle date = entry::RecordDatePickerStyle::calendar;
        entry::RecordTimePickerStyle time = entry::RecordTimePickerStyle::wheel;
        // The document as this editor knew it when the job was queued, passed to the save as its
        // fallback; empty if none had been read.
        std::optional<entry::DiyToolbarConfig> snapshot;
    };

    std::shared_ptr<db::AppDatabase> db;
    fw::CommandIds commandIds;
    std::deque<Job> jobs;
    int sequence = 0;
    // Jobs waiting plus the one being written, so it stays above zero until the last write has
    // ended.
    int pending = 0;
    // Set while a coroutine drains the queue; it keeps storeStyles from starting a second one that
    // would break the order.
    bool running = false;
    // Tells the editor that a write ended; does nothing once it is gone.
    std::function<void()> announce;
};

EditorToolbarNotifier::EditorToolbarNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    // The defaults' items until the document is read.
    for (const entry::DiyToolbarItem& item : config().items())
        m_items.append(EditorToolbarItem{entry::diyToolbarActionKey(item.action), item.enabled});
}

EditorToolbarNotifier::~EditorToolbarNotifier() = default;

void EditorToolbarNotifier::followInputs() { inputs().follow(diyToolbarConfigProvider); }

void EditorToolbarNotifier::inputsChanged()
{
    // Without a database the defaults stand; style writes made meanwhile
    // stay with the database they were made on.
    std::shared_ptr<db::AppDatabase> database = inputs().database();
    // A different database gets a fresh Writer. A coroutine still running holds the old one and
    // finishes its jobs there, and its pending writes no longer count for this editor.
    if (database && database != m_db) {
        m_db = database;
        m_writer = std::make_shared<Writer>();
        m_writer->db = m_db;
        m_writer->announce = m_action.guard([this] { announce(); });
    }
    std::optional<entry::DiyToolbarConfig> config = inputs().valueOf(diyToolbarConfigProvider);
    // An unchanged document is not delivered again, so a notification about some other input
    // leaves the overrides alone.
    if (config && config != m_config)
        deliver(std::move(*config));
}

void EditorToolbarNotifier::deliver(entry::DiyToolbarConfig config)
{
    m_config = std::move(config);
    // A document arriving between two queued writes may hold the earlier choice. If the user picks
    // wheel and then calendar, dropping the overrides now would briefly show wheel again.
    if (pendingStyleSaves() == 0) {
        m_dateOverride.reset();
        m_timeOverride.reset();
    }
    announce();
}

void EditorToolbarNotifier::announce()
{
    QList<EditorToolbarItem> items;
    for (const entry::DiyToolbarItem& item : config().items())
        items.append(EditorToolbarItem{entry::diyToolbarActionKey(item.action), item.enabled});
    // The shown copies are updated before each signal, so a handler that leads back here finds
    // nothing new to report.
    if (items != m_items || loaded() != m_shownLoaded) {
        m_items = std::move(items);
        m_shownLoaded = loaded();
        emit itemsChanged();
    }
    if (dateWheelStyle() != m_shownDateWheel || timeDialStyle() != m_shownTimeDial) {
        m_shownDateWheel = dateWheelStyle();
        m_shownTimeDial = timeDialStyle();
        emit stylesChanged();
    }
    if (pendingStyleSaves() != m_shownPending) {
        m_shownPending = pendingStyleSaves();
        emit pendingStyleSavesChanged();
    }
}

const entry::DiyToolbarConfig& EditorToolbarNotifier::config() const
{
    // The reference returned points either to this shared default or into m_config, so it must not
    // be kept across a delivery.
    static const entry::DiyToolbarConfig defaults = entry::DiyToolbarConfig::defaults();
    return m_config ? *m_config : defaults;
}

bool EditorToolbarNotifier::dateWheelStyle() const
{
    return m_dateOverride.value_or(config().datePickerStyle()) == entry::RecordDatePickerStyle::wheel;
}

bool EditorToolbarNotifier::timeDialStyle() const
{
    return m_timeOverride.value_or(config().timePickerStyle()) == entry::RecordTimePickerStyle::dial;
}

int EditorToolbarNotifier::pendingStyleSaves() const { return m_writer ? m_writer->pending : 0; }

void EditorToolbarNotifier::storeStyles(bool dateWheel, bool timeDial)
{
    const entry::RecordDatePickerStyle date =
        dateWheel ? entry::RecordDatePickerStyle::wheel : entry::RecordDatePickerStyle::calendar;
    const entry::RecordTimePickerStyle time =
        timeDial ? entry::RecordTimePickerStyle::dial : entry::RecordTimePickerStyle::wheel;
    m_dateOverride = date;
    m_timeOverride = time;
    // Without a database the choice holds for this editor but is not stored.
    if (m_writer) {
        // The sequence number gives switching to wheel, back and to wheel again distinct payloads
        // even though the styles repeat.
        Writer::Job job{m_writer->sequence++, date, time, m_config};
        m_writer->jobs.push_back(std::move(job));
        ++m_writer->pending;
        // The coroutine runs at once up to its first suspension. If one is already active, it
        // reaches the new job by itself.
        if (!m_writer->running)
            runStyleWrites(m_writer);
    }
    announce();
}

QCoro::Task<> EditorToolbarNotifier::runStyleWrites(std::shared_ptr<Writer> writer)
{
    writer->running = true;
    settings::SettingsService service(writer->db);
    while (!writer->jobs.empty()) {
        // The job is copied out before the pop because its values are needed across the suspension
        // below, while storeStyles may be adding to the queue.
        const Writer::Job job = writer->jobs.front();
        writer->jobs.pop_front();
        try {
            const entry::RecordPickerStyles styles{job.date, job.time};
            const entry::DiyToolbarConfig fallback = job.snapshot ? *job.snapshot : entry::DiyToolbarConfig::defaults();
            // Captures the writer and the number by value, so the callback depends neither on the
            // editor nor on the loop's variables.
            auto commandIdFor = [writer, sequence = job.sequence](const entry::DiyToolbarConfig& copy) {
                return writer->commandIds.forPayload(
                    nlohmann::ordered_json::array({"editor-dt-style", sequence, copy.toJson()}));
            };
            auto save = service.savePickerStyles(commandIdFor, styles, fallback);
            co_await std::move(save);
        } catch (const Failure&) {
            // A failed style write is dropped; the next editor starts with
            // the styles last stored.
            countDropped(DropReason::backgroundChore);
        }
        // Counted down after failure as well as success, and before announcing, so that the editor
        // sees the new count.
        --writer->pending;
        writer->announce();
    }
    // Nothing suspends between finding the queue empty and this line, so a job queued later sees
    // the flag cleared and starts a new run.
    writer->running = false;
}

} // namespace zm::editor
