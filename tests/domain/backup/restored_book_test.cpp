/*
 * Checks which book becomes active after a restore: id 1 if present, otherwise the lowest sort
 * value with ties going to the lower id, and 1 for an empty list.
 */
#include "domain/backup/restored_book.h"

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

TEST(RestoredBookTest, BookOneWinsElseTheFirstBySortThenId)
{
    struct Case {
        std::vector<RestoredBook> books;
        qint64 expected;
    };
    // Each pair is id, then sort: {7, 0} sorts ahead of {1, 9}, yet 1 is chosen.
    const std::vector<Case> cases = {
        {{{3, 2}, {5, 1}}, 5}, {{{4, 1}, {2, 1}}, 2}, {{{7, 0}, {1, 9}}, 1}, {{{1, 5}}, 1}, {{}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveRestoredActiveBookId(c.books), c.expected) << c.books.size();
}

} // namespace
} // namespace zm::backup
