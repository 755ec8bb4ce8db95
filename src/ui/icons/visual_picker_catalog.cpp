/*
 * Turns the bank, account, extra-vector and category catalogues into picker tiles and arranges
 * them in titled sections. The tile lists are function-local statics, built on first use and
 * handed out by reference, so later calls cost no rebuild and do not see later catalogue changes.
 * visiblePresetSections is where they meet: a search filters them through matchesQuery, while a
 * plain view picks whole lists by filter. orderedAccountSections puts the account groups in order
 * for both.
 */
#include "ui/icons/visual_picker_catalog.h"

#include "domain/account/account_overview.h"
#include "domain/account/bank_icon_catalog.h"
#include "ui/icons/catalog_icons.h"

#include <QHash>

namespace zm::icons {

namespace {

// Keeps the order of the entries. The bank code, where one exists, and the aliases serve only as
// search words and are not shown in the label.
QList<PickerTileSpec> bankTiles(const QList<account::BankIconDescriptor>& entries)
{
    QList<PickerTileSpec> tiles;
    for (const account::BankIconDescriptor& d : entries) {
        QStringList words;
        if (auto code = account::BankIconCatalog::codeFor(d.key))
            words.append(*code);
        words.append(d.aliases);
        tiles.append({d.key, QStringLiteral("visual-icon-") + d.key, d.displayName, d.defaultColorHex, words});
    }
    return tiles;
}

QList<PickerTileSpec> matching(const QList<PickerTileSpec>& tiles, const QString& query)
{
    QList<PickerTileSpec> out;
    for (const PickerTileSpec& t : tiles) {
        if (t.matchesQuery(query))
            out.append(t);
    }
    return out;
}

// The titles hold Chinese text as UTF-8 bytes, hence fromUtf8. For example, "常用银行" with 3 tiles
// gives "常用银行 (3)".
QString counted(const char* title, qsizetype n)
{
    return QString::fromUtf8(title) + QStringLiteral(" (") + QString::number(n) + u')';
}

} // namespace

bool PickerTileSpec::matchesQuery(const QString& query) const
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    if (label.toLower().contains(q) || iconKey.toLower().contains(q))
        return true;
    // Words are tested one by one, so a query cannot match across the end of one word and the
    // start of the next.
    for (const QString& word : searchWords) {
        if (word.toLower().contains(q))
            return true;
    }
    return false;
}

const QList<PickerTileSpec>& accountPickerTiles(const QString& group)
{
    static const QHash<QString, QList<PickerTileSpec>> byGroup = [] {
        QHash<QString, QList<PickerTileSpec>> h;
        for (const AssetIconSpec& entry : assetIconCatalog()) {
            QStringList words{entry.key};
            for (const account::ExtraVectorIconSpec& extra : account::extraVectorIconSpecs()) {
                // An extra icon that shares the entry's key gets no tile of its own; its key, name
                // and aliases make this tile searchable instead. extraVectorPickerTiles skips the
                // same icons.
                if (extra.canonicalKey == entry.key) {
                    words.append(extra.key);
                    words.append(extra.displayName);
                    words.append(extra.aliases);
                }
            }
            h[entry.group].append(
                {entry.key, QStringLiteral("visual-icon-") + entry.key, entry.label, entry.colorHex, words});
        }
        return h;
    }();
    // An unknown group needs an object that outlives the call, because the result is a reference.
    static const QList<PickerTileSpec> empty;
    const auto it = byGroup.constFind(group);
    return it == byGroup.constEnd() ? empty : *it;
}

const QList<PickerTileSpec>& reviewedBankPickerTiles()
{
    static const QList<PickerTileSpec> tiles = bankTiles(account::BankIconCatalog::bundled().reviewedEntries());
    return tiles;
}

const QList<PickerTileSpec>& libraryBankPickerTiles()
{
    static const QList<PickerTileSpec> tiles = bankTiles(account::BankIconCatalog::bundled().libraryEntries());
    return tiles;
}

const QList<PickerTileSpec>& extraVectorPickerTiles()
{
    static const QList<PickerTileSpec> tiles = [] {
        QList<PickerTileSpec> list;
        for (const account::ExtraVectorIconSpec& s : account::extraVectorIconSpecs()) {
            // Already present as an account tile, where accountPickerTiles has merged its search
            // words.
            if (assetSpecByKey(s.canonicalKey))
                continue;
            list.append({s.canonicalKey, QStringLiteral("visual-icon-") + s.canonicalKey, s.displayName,
                         s.defaultColorHex, QStringList{s.key} + s.aliases});
        }
        return list;
    }();
    return tiles;
}

const QList<PickerTileSpec>& categoryPickerTiles()
{
    static const QList<PickerTileSpec> tiles = [] {
        QList<PickerTileSpec> list;
        // The "cat:" prefix marks the key as a category key: resolveAssetVisual strips it and
        // looks up the rest among the categories.
        for (const CategoryIconSpec& s : categoryIconCatalog())
            list.append({QStringLiteral("cat:") + s.key, QStringLiteral("visual-icon-cat-") + s.key, s.label,
                         s.colorHex, QStringList{s.key}});
        return list;
    }();
    return tiles;
}

// The other two groups keep their relative order: a credit account gives credit, normal, debt, and
// a loan account gives debt, normal, credit. Other types start with the normal group.
QList<PickerSection> orderedAccountSections(int accountType)
{
    const PickerSection normal{QStringLiteral("资金账户"), accountPickerTiles(QStringLiteral("normal"))};
    const PickerSection credit{QStringLiteral("信用账户"), accountPickerTiles(QStringLiteral("credit"))};
    const PickerSection debt{QStringLiteral("借贷账户"), accountPickerTiles(QStringLiteral("debt"))};
    if (accountType == ledger::kCreditAccountType)
        return {credit, normal, debt};
    if (accountType == ledger::kLoanAccountType)
        return {debt, normal, credit};
    return {normal, credit, debt};
}

QList<PickerSection> visiblePresetSections(const QString& query, AssetPresetFilter filter, int accountType)
{
    QList<PickerSection> sections;
    if (!query.trimmed().isEmpty()) {
        // Adds a section only when it has hits, and the number in its title counts the hits, not
        // the whole list.
        auto add = [&](const char* title, const QList<PickerTileSpec>& tiles) {
            const QList<PickerTileSpec> hits = matching(tiles, query);
            if (!hits.isEmpty())
                sections.append({counted(title, hits.size()), hits});
        };
        add("常用银行", reviewedBankPickerTiles());
        // A search merges the three account groups and the extra icons into one section; the
        // account type still decides which hits come first.
        QList<PickerTileSpec> accounts;
        for (const PickerSection& s : orderedAccountSections(accountType))
            accounts.append(s.tiles);
        accounts.append(extraVectorPickerTiles());
        add("支付与账户", accounts);
        add("扩展银行与机构库", libraryBankPickerTiles());
        add("通用图标", categoryPickerTiles());
        return sections;
    }
    // Without a query nothing is filtered, so this title counts the full library.
    const PickerSection library{counted("扩展银行与机构库", libraryBankPickerTiles().size()), libraryBankPickerTiles()};
    const PickerSection general{QStringLiteral("更多通用图标"), categoryPickerTiles()};
    switch (filter) {
    case AssetPresetFilter::all:
        sections = orderedAccountSections(accountType);
        sections.append({QStringLiteral("常用银行与平台"), reviewedBankPickerTiles() + extraVectorPickerTiles()});
        sections.append(general);
        sections.append(library);
        break;
    case AssetPresetFilter::banks:
        sections.append({counted("常用商业银行", reviewedBankPickerTiles().size()), reviewedBankPickerTiles()});
        sections.append(library);
        break;
    case AssetPresetFilter::accounts:
        // For a credit account this shows 信用账户, 资金账户, 借贷账户 and then the platform logos.
        sections = orderedAccountSections(accountType);
        sections.append({QStringLiteral("支付与平台徽标"), extraVectorPickerTiles()});
        break;
    case AssetPresetFilter::general: sections.append(general); break;
    }
    return sections;
}

} // namespace zm::icons
