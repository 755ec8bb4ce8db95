// The icon library of the account and bank-card visual pickers: the tile
// lists built from the catalogues, the account sections ordered by account
// kind, and the sections visible for a search query or filter.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zm::icons {

// One tile: the key applied when tapped, the tile's control key, its label,
// colour and search words.
struct PickerTileSpec {
    QString iconKey;
    QString testKey;
    QString label;
    QString colorHex;
    QStringList searchWords;

    // True for a blank query, or when the trimmed lower-cased query is in the
    // lower-cased label, icon key or any search word.
    bool matchesQuery(const QString& query) const;
};

struct PickerSection {
    QString title;
    QList<PickerTileSpec> tiles;
};

enum class AssetPresetFilter { all, banks, accounts, general };

// The tiles of the account catalogue group "normal", "credit" or "debt".
const QList<PickerTileSpec>& accountPickerTiles(const QString& group);
const QList<PickerTileSpec>& reviewedBankPickerTiles();
const QList<PickerTileSpec>& libraryBankPickerTiles();
// Extra vector icons whose canonical key is not an account catalogue key.
const QList<PickerTileSpec>& extraVectorPickerTiles();
const QList<PickerTileSpec>& categoryPickerTiles();

// "资金账户", "信用账户" and "借贷账户", the account kind's own first.
QList<PickerSection> orderedAccountSections(int accountType);

// The sections the preset mode shows: by query when it is not blank (the
// filter is then ignored), else by filter. Empty when nothing matches.
QList<PickerSection> visiblePresetSections(const QString& query, AssetPresetFilter filter, int accountType);

} // namespace zm::icons
