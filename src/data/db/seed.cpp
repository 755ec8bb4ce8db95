/*
 * Fills a new database with one account book, its categories, one currency and the preference
 * naming the current book. The rows are tied together by the fixed book id 1, and the category
 * insert takes the book id as a parameter so that it also serves other books. Nothing here opens a
 * transaction or catches an error; both are left to the caller.
 */
#include "data/db/seed.h"

#include "data/db/preference_keys.h"
#include "data/db/tables/schema.h"

namespace zm::db {

namespace {

struct SeedCategory {
    const char16_t* name;
    qint64 type; // 0 expense, 1 income
};

// The sixteen top-level categories of the first book, in insert order.
constexpr SeedCategory kSeedCategories[] = {
    {u"餐饮", 0},     {u"购物", 0},   {u"交通", 0}, {u"娱乐", 0},   {u"零食", 0},   {u"日用品", 0},
    {u"生活居家", 0}, {u"话费", 0},   {u"运动", 0}, {u"医疗", 0},   {u"发红包", 0}, {u"捐款", 0},
    {u"工资", 1},     {u"零花钱", 1}, {u"奖金", 1}, {u"收红包", 1},
};

} // namespace

void insertDefaultCategories(Connection& db, qint64 bookId)
{
    // One running sort counter across both groups: expenses 0-11, incomes 12-15.
    qint64 sort = 0;
    // The array order becomes the stored sort order, so an entry added among the expenses shifts
    // every later one, incomes included.
    for (const SeedCategory& category : kSeedCategories) {
        db.insert(RecordCategoriesTable(),
                  RecordCategoriesCompanion{.name = QString::fromUtf16(category.name),
                                            .type = category.type,
                                            .sort = sort++,
                                            .accountBookId = bookId});
    }
}

void seedDefaults(Connection& db, qint64 createdAtMs)
{
    // The id is given explicitly because the categories and the preference below refer to it
    // without reading a generated key back.
    db.insert(AccountBooksTable(),
              AccountBooksCompanion{.id = 1, .name = QStringLiteral("日常账本"), .createDate = createdAtMs});

    insertDefaultCategories(db, 1);

    // The currency is its own anchor, hence the rate of 1.
    db.insert(CurrenciesTable(),
              CurrenciesCompanion{.code = QStringLiteral("CNY"),
                                  .name = QStringLiteral("人民币"),
                                  .symbol = QStringLiteral("¥"),
                                  .rateToAnchor = QStringLiteral("1"),
                                  .anchorCode = QStringLiteral("CNY")});

    // Preference values are text, so the book id is written as "1"; it must stay equal to the id
    // inserted above.
    db.insert(PreferencesTable(),
              PreferencesCompanion{.key = prefs::currentBookId.name(), .value = QStringLiteral("1")});
}

} // namespace zm::db
