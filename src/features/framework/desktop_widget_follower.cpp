/*
 * Collapses the matching table updates of one event-loop turn into a single push, scheduled with a
 * zero timer.
 */
#include "features/framework/desktop_widget_follower.h"

#include <QTimer>

namespace zm::fw {

DesktopWidgetFollower::DesktopWidgetFollower(QSet<QString> tables, Push push, QObject* parent)
    : QObject(parent), m_tables(std::move(tables)), m_push(std::move(push))
{}

void DesktopWidgetFollower::follow(db::AppDatabase* database)
{
    if (database == m_database)
        return;
    // Without this, a previous database that is still alive would go on causing pushes beside the
    // new one.
    if (m_connection)
        disconnect(m_connection);
    m_database = database;
    if (database)
        m_connection = connect(database, &db::AppDatabase::tablesUpdated, this,
                               [this](const QSet<QString>& tables) { onTablesUpdated(tables); });
}

void DesktopWidgetFollower::onTablesUpdated(const QSet<QString>& tables)
{
    if (m_pending || !tables.intersects(m_tables))
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the push, so an update that arrives during m_push can schedule another.
        m_pending = false;
        ++m_pushCount;
        if (m_push)
            m_push();
    });
}

} // namespace zm::fw
