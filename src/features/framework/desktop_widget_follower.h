// The desktop widget's one observer: it follows the database's
// `tablesUpdated` and, when a finished write touched a table the widget
// snapshot reads (WidgetSnapshotService::tablesRead), asks for one push at the
// end of the event-loop turn, however many writes the turn saw. No writer
// pushes the snapshot by hand.
#pragma once

#include "data/db/database.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

namespace zm::fw {

class DesktopWidgetFollower : public QObject {
public:
    using Push = std::function<void()>;

    // Follows nothing until follow(). `tables` are the tables the snapshot
    // reads; `push` starts one best-effort push.
    DesktopWidgetFollower(QSet<QString> tables, Push push, QObject* parent = nullptr);

    // Follows `database` (none: stops following); a pending push stays.
    void follow(db::AppDatabase* database);

    // Pushes asked for so far (each one per turn with a matching write).
    int pushCount() const { return m_pushCount; }

private:
    void onTablesUpdated(const QSet<QString>& tables);

    QSet<QString> m_tables;
    Push m_push;
    QPointer<db::AppDatabase> m_database;
    QMetaObject::Connection m_connection;
    bool m_pending = false;
    int m_pushCount = 0;
};

} // namespace zm::fw
