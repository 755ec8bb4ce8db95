#pragma once

// The word lists behind the category lexicon (category_lexicon.h), kept in a
// data file of their own.

#include <vector>

namespace zm::auto_bill {

struct LexiconWordList {
    const char* key; // the group's key
    std::vector<const char16_t*> own; // the group's own keywords
    std::vector<const char16_t*> brands; // brand and shop names
    std::vector<const char16_t*> generic; // common words
};

// The 39 groups' words in table order.
const std::vector<LexiconWordList>& categoryLexiconWords();

} // namespace zm::auto_bill
