#include "data/db/seed.h"

#include "data/db/tables/schema.h"

namespace zm::db {

// Only the preference of the current book so far: the book, category and
// currency rows come with their tables.
void seedDefaults(Connection& db, qint64 createdAtMs)
{
    Q_UNUSED(createdAtMs);
    db.insert(PreferencesTable(),
              PreferencesCompanion{.key = QStringLiteral("current_book_id"), .value = QStringLiteral("1")});
}

} // namespace zm::db
