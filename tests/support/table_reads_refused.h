// Refuses every read of one table on the database's reader connection while
// it lives (the writer keeps its own connection), so that a read coming after
// a save fails the way an unreadable table would. Installed and removed
// through reads of the database; a second one at a time replaces the first.
#pragma once

#include "data/db/database.h"
#include "support/test_support.h"

#include <QByteArray>

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <utility>

namespace zm::test {

class TableReadsRefused {
public:
    TableReadsRefused(std::shared_ptr<db::AppDatabase> database, QByteArray table)
        : m_db(std::move(database)), m_table(std::move(table))
    {
        const char* name = m_table.constData();
        await(m_db->read([name](db::Connection& c) {
            sqlite3_set_authorizer(
                c.handle(),
                [](void* refused, int action, const char* table, const char*, const char*, const char*) {
                    return action == SQLITE_READ && table && std::strcmp(table, static_cast<const char*>(refused)) == 0
                        ? SQLITE_DENY
                        : SQLITE_OK;
                },
                const_cast<char*>(name));
            return 0;
        }));
    }
    ~TableReadsRefused()
    {
        await(m_db->read([](db::Connection& c) {
            sqlite3_set_authorizer(c.handle(), nullptr, nullptr);
            return 0;
        }));
    }
    TableReadsRefused(const TableReadsRefused&) = delete;
    TableReadsRefused& operator=(const TableReadsRefused&) = delete;

private:
    std::shared_ptr<db::AppDatabase> m_db;
    QByteArray m_table;
};

} // namespace zm::test
