#pragma once

// The category lexicon: 39 keyword groups (31 for expenses, 8 for income)
// that turn the words of a payment text (merchants, brands, goods,
// services) into the names of the categories a bill most likely belongs to,
// and, given the user's categories, pick one visible category. Meals follow
// the words of the text or, for the dining groups that ask for it, the time
// of day. Pure and in memory; the compiled rule list is built once, on first
// use, and kept for the life of the process. Nothing here fails: no match
// gives an empty list or none.

#include "core/ecma_regex.h"
#include "domain/ledger/ledger_entry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace zm::auto_bill {

// One keyword group.
struct CategoryLexiconGroup {
    QString key; // fixed identifier, such as "expense_breakfast"
    bool isIncome = false;
    QStringList candidateNames; // category names to try, in order
    QString parentName;
    QStringList keywords; // the group's own keywords
    bool mealByTime = false; // take the meal from the time when the text names none
};

// One compiled word (trimmed, lower-cased) and its group.
struct CompiledLexiconRule {
    QString keyword;
    const CategoryLexiconGroup* group = nullptr;
};

// One of the user's categories as the matcher sees it.
struct CategoryLexiconItem {
    qint64 id = 0;
    QString name; // trimmed
    qint64 type = 0; // stored category type: the record type code of expense or income
    qint64 parentId = 0; // 0 or less: top level
    bool isHidden = false;
};

// The groups in table order.
const QList<CategoryLexiconGroup>& categoryLexiconGroups();
// The brand names and the common words that add to a group's own keywords.
QStringList categoryLexiconBrandNames(const QString& key);
QStringList categoryLexiconGenericWords(const QString& key);

// The rule list: the groups in table order with the two low-priority groups
// last, each group's own keywords, brand names and common words (trimmed,
// lower-cased, blanks and words already taken for the same kind skipped),
// sorted longest word first, stably.
QList<CompiledLexiconRule> buildCompiledRules();
// buildCompiledRules(), built once.
const QList<CompiledLexiconRule>& compiledLexiconRules();

// The group of the first rule of the kind whose word the (lower-cased) text
// contains; an e-commerce match yields to a later match of another group
// whose word has at least two code points. None without a match.
const CategoryLexiconGroup* matchBestLexiconGroup(const QString& text, bool isIncome);

// The category names to try for a text, most specific first: for expenses a
// meal (named in the text, or by time for the groups that ask for it), then
// the group's candidate names and its parent; empty without a match.
// Payment-method lines, bank names and wallet names are scrubbed first.
QStringList inferCategoryCandidatesFromLexicon(const QString& text, bool isIncome, std::optional<qint64> recordTimeMs);

// 早餐 05:00–10:29, 午餐 10:30–14:29, 晚餐 16:30–20:59, 夜宵 21:00–04:59 local
// time; none between 14:30 and 16:29 and for no time or a time not above 0.
std::optional<QString> inferMealSubcategoryForTime(std::optional<qint64> recordTimeMs);
// The meal a text names (breakfast, lunch, dinner, late-night words in that
// order), or none.
std::optional<QString> explicitMealInText(const QString& text);

// Hotpot and barbecue specialty cues (case-insensitive).
const EcmaRegex& hotpotSpecialtyCue();
const EcmaRegex& barbecueSpecialtyCue();

// The id of the user's category the lexicon picks for a bill of `type` (a
// transfer gives none; income reads the income groups, any other type the
// expense groups): the first preference (a
// specialty cue's names, then the candidates; 火锅 only with the hotpot cue)
// that equals the name of a usable subcategory, else of any usable
// category. Usable: of the bill's kind, not hidden, and under a visible
// parent of the same kind when it has one.
std::optional<qint64> matchVisibleCategoryFromLexicon(const QString& text, const QList<CategoryLexiconItem>& categories,
                                                      std::optional<qint64> recordTimeMs, ledger::RecordType type);

// The same over any sequence of the caller's category objects, read through
// accessors (id, hidden flag, name, parent id, category type).
template <typename Range, typename IdOf, typename HiddenOf, typename NameOf, typename ParentOf, typename TypeOf>
std::optional<qint64> matchVisibleCategoryFromLexicon(const QString& text, const Range& categories, IdOf idOf,
                                                      HiddenOf hiddenOf, NameOf nameOf, ParentOf parentIdOf,
                                                      std::optional<qint64> recordTimeMs, ledger::RecordType type,
                                                      TypeOf typeOf)
{
    QList<CategoryLexiconItem> items;
    for (const auto& c : categories)
        items.append(CategoryLexiconItem{qint64(idOf(c)), QString(nameOf(c)).trimmed(), qint64(typeOf(c)),
                                         qint64(parentIdOf(c)), bool(hiddenOf(c))});
    return matchVisibleCategoryFromLexicon(text, items, recordTimeMs, type);
}

} // namespace zm::auto_bill
