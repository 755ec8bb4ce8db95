/*
 * Keeps a watch on the stored toolbar document and a style writer, both tied to the current
 * database. When the inputs bring another database, the watch and the writer are replaced
 * together.
 */
#include "features/record_detail/detail_picker_styles_notifier.h"

namespace zm::record_detail {

DetailPickerStylesNotifier::DetailPickerStylesNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

DetailPickerStylesNotifier::~DetailPickerStylesNotifier() = default;

void DetailPickerStylesNotifier::inputsChanged()
{
    DatabasePtr db = inputs().database();
    // Other inputs change too; restarting only for a different database keeps the running watch
    // and writer.
    if (db == m_db)
        return;
    m_db = std::move(db);
    onDatabase();
}

void DetailPickerStylesNotifier::onDatabase()
{
    // Ends the old watch first, so it can't go on feeding m_config from the previous database.
    m_configSub.reset();
    const DatabasePtr& database = m_db;
    // Saves already queued finish on the database they were queued for.
    m_writer = database ? std::make_unique<PickerStyleWriter>(database) : nullptr;
    if (!database)
        return;
    m_configSub = watchDiyToolbarConfig(database, m_action.guard([this](entry::DiyToolbarConfig config) {
        m_config = std::move(config);
        emit changed();
    }));
}

void DetailPickerStylesNotifier::persist(bool dateWheelStyle, bool timeDialStyle)
{
    if (!m_writer)
        return;
    // m_config is passed as an optional, still empty if no document has loaded yet.
    m_writer->persist(dateWheelStyle ? entry::RecordDatePickerStyle::wheel : entry::RecordDatePickerStyle::calendar,
                      timeDialStyle ? entry::RecordTimePickerStyle::dial : entry::RecordTimePickerStyle::wheel,
                      m_config);
}

} // namespace zm::record_detail
