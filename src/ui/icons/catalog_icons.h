// The icon tables of categories and accounts and the table-driven rules that
// read them: normalising a stored category icon key, matching a category or
// account name to an icon by keywords, and the fallback icon of an account
// kind. Constant data and pure functions; indexes are built once.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zm::icons {

// Category type codes of the category rules.
inline constexpr int kCategoryExpense = 0;
inline constexpr int kCategoryIncome = 1;

// One category catalogue entry. `glyph` is a Material icon name as
// ZorvelIcon reads it ("restaurant_rounded").
struct CategoryIconSpec {
    QString key;
    QString label;
    QString glyph;
    QString colorHex;
};

struct CategoryIconGroup {
    QString label;
    QList<CategoryIconSpec> entries;
};

// One account catalogue entry; group is "normal", "credit" or "debt".
struct AssetIconSpec {
    QString key;
    QString label;
    QString glyph;
    QString colorHex;
    QString group;
};

// A keyword hit: the colour of the deciding row and the catalogue key.
struct KeywordIconMatch {
    QString colorHex;
    QString iconKey;
    bool operator==(const KeywordIconMatch&) const = default;
};

// The 8 category groups, and their 60 entries joined in group order.
const QList<CategoryIconGroup>& categoryIconGroups();
const QList<CategoryIconSpec>& categoryIconCatalog();
// The category entry of an exact key; null when none.
const CategoryIconSpec* categorySpecByKey(const QString& key);

// The 32 account entries in catalogue order.
const QList<AssetIconSpec>& assetIconCatalog();
// The account entry of an exact key; null when none.
const AssetIconSpec* assetSpecByKey(const QString& key);

// The catalogue key a stored category icon key stands for (trimmed key,
// its lower-case form, an alias or numeric id, or camelCase turned into
// snake_case); the empty text when it stands for none.
QString normalizeIconKey(const QString& key);

// The default category name or the first keyword row that the trimmed name
// contains; none for a blank or unmatched name.
std::optional<KeywordIconMatch> matchCategoryByKeyword(const QString& name, int categoryType);

// The account entry the trimmed name's keywords point to; null when none.
const AssetIconSpec* matchAssetByKeyword(const QString& name, int accountType, std::optional<int> subType);

// The account entry of an account kind: credit_card for credit accounts,
// lend/borrow for loan accounts, bank_card otherwise. Never null.
const AssetIconSpec& fallbackAssetSpecForType(int accountType, std::optional<int> subType);

// Every Material glyph name the tables and visual rules use.
QStringList glyphNamesUsedByIconTables();

} // namespace zm::icons
