#include "data/db/errors.h"

#include <sqlite3.h>

namespace zm {

SqliteError::SqliteError(int extendedCode, const QString& message)
    : std::runtime_error(QStringLiteral("SqliteError(%1): %2").arg(extendedCode).arg(message).toStdString()),
      m_extendedCode(extendedCode), m_message(message)
{}

SqliteError SqliteError::fromHandle(sqlite3* db, int rc)
{
    if (!db)
        return SqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    const int extended = sqlite3_extended_errcode(db);
    // The handle's code can lag behind when the failing call was not the last
    // one on it; trust the call's own code when the primary codes disagree.
    const int code = (extended & 0xff) == (rc & 0xff) ? extended : rc;
    return SqliteError(code, QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace zm
