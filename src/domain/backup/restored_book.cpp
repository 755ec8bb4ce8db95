/*
 * Picks the current book after a restore, preferring id 1 and otherwise the lowest sort.
 */
#include "domain/backup/restored_book.h"

#include <algorithm>

namespace zm::backup {

qint64 resolveRestoredActiveBookId(const std::vector<RestoredBook>& books)
{
    if (books.empty())
        return 1;
    if (std::any_of(books.begin(), books.end(), [](const RestoredBook& b) { return b.id == 1; }))
        return 1;
    // The list is not empty here, so the iterator can be dereferenced. Books (id 5, sort 2) and
    // (id 3, sort 2) give 3.
    const auto first = std::min_element(books.begin(), books.end(), [](const RestoredBook& a, const RestoredBook& b) {
        return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
    });
    return first->id;
}

} // namespace zm::backup
