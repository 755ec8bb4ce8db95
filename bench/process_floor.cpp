// The floor of a process on this stack, for bench_stats_process's
// open-and-close: the `sqlite3` shell's read of the schema version through
// the SQLite C API and nothing of ours. Built twice from this file:
//  - zm_process_floor_c: linking SQLite and the C library alone (a process
//    as small as the shell);
//  - zm_process_floor_qt (ZM_FLOOR_QT): the same linking Qt Core and making
//    a QCoreApplication first, as every program of ours does. What it costs
//    above the shell is the least any process of ours can cost.
// Usage: zm_process_floor_… FILE; exits 0 when the read gave a version.
#include <sqlite3.h>

#ifdef ZM_FLOOR_QT
#include <QCoreApplication>
#endif

int main(int argc, char** argv)
{
#ifdef ZM_FLOOR_QT
    QCoreApplication app(argc, argv);
#endif
    if (argc != 2)
        return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 1;
    }
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return version > 0 ? 0 : 1;
}
