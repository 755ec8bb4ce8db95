// Which account book is current after the whole ledger was replaced.
#pragma once

#include <QtGlobal>

#include <vector>

namespace zm::backup {

// A restored account book as the choice of the current book sees it.
struct RestoredBook {
    qint64 id = 0;
    qint64 sort = 0;
};

// 1 when there is no book or book 1 is among them; otherwise the id of the
// first book by sort ascending, ties by id ascending. Reads nothing.
qint64 resolveRestoredActiveBookId(const std::vector<RestoredBook>& books);

} // namespace zm::backup
