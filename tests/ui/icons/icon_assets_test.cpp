// Every icon the tables, the visual rules, the catalogues and the screens
// name resolves to a shipped file that the renderer accepts.
#include "domain/account/bank_icon_catalog.h"
#include "ui/icons/catalog_icons.h"
#include "ui/icons/material_icons.h"
#include "ui/icons/svg_vector.h"
#include "ui/icons/svg_vector_cache.h"
#include "ui/icons/visual_resolution.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Follows each name from the tables to a resource file and parses that file, so a misspelt name
// and an unusable drawing both fail here. Glyph names are first turned into paths by
// materialIconAssetPath, while catalogue entries bring their own path; both end in expectParses.
// Its ASSERT leaves only the helper, so the loops go on and one run reports all bad assets.
void expectParses(const QString& assetPath)
{
    const auto text = SvgVectorCache::readResourceAsset(assetPath);
    ASSERT_TRUE(text.has_value()) << "missing asset " << assetPath.toStdString();
    // An exception that got out would end the calling test at the first refused file; caught here,
    // it becomes one failure among others.
    try {
        const SvgVectorDocument doc = SvgVectorDocument::parse(*text, assetPath);
        // A file can parse and still draw nothing, which would show as an empty icon.
        EXPECT_FALSE(doc.ops().isEmpty()) << assetPath.toStdString();
    } catch (const SvgFormatError& e) {
        ADD_FAILURE() << e.what();
    }
}

TEST(IconAssets, EveryTableGlyphIsShipped)
{
    QStringList names = glyphNamesUsedByIconTables() + glyphNamesUsedByVisualRules();
    // With an empty list the loop below would pass without checking a single glyph.
    ASSERT_GT(names.size(), 80);
    for (const QString& name : names) {
        const QString path = materialIconAssetPath(name);
        EXPECT_FALSE(path.isEmpty()) << "no shipped file for glyph " << name.toStdString();
        // An empty path has been reported already; parsing it would only add a second failure for
        // the same glyph.
        if (!path.isEmpty())
            expectParses(path);
    }
}

TEST(IconAssets, EveryCatalogueAssetIsShipped)
{
    for (const account::BankIconDescriptor& d : account::BankIconCatalog::bundled().entries())
        expectParses(d.assetPath);
    for (const account::ExtraVectorIconSpec& s : account::extraVectorIconSpecs())
        expectParses(s.assetPath);
    // QFile opens these directly, hence the :/ prefix of Qt resources, which paths from
    // materialIconAssetPath do not carry.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/icons/banks/LICENSE.txt")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/material/LICENSE")));
}

TEST(IconAssets, MaterialNameStyles)
{
    // The ending picks the folder and is cut from the file name: _outlined leads to outlined,
    // _rounded to round, and no ending to filled.
    EXPECT_EQ(materialIconAssetPath(QStringLiteral("receipt_long_outlined")),
              QStringLiteral("assets/material/outlined/receipt_long.svg"));
    EXPECT_EQ(materialIconAssetPath(QStringLiteral("pie_chart")),
              QStringLiteral("assets/material/filled/pie_chart.svg"));
    EXPECT_EQ(materialIconAssetPath(QStringLiteral("tune_rounded")), QStringLiteral("assets/material/round/tune.svg"));
    // A known ending does not help an unknown icon: the answer is empty, not a path to a file that
    // does not exist.
    EXPECT_TRUE(materialIconAssetPath(QStringLiteral("no_such_icon_rounded")).isEmpty());
    EXPECT_TRUE(materialIconAssetPath(QString()).isEmpty());
}

} // namespace
} // namespace zm::icons
