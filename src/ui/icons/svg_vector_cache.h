#pragma once

// The process-wide cache of parsed vector icons. Everything runs on the UI
// event loop: the maps need no lock, and the in-flight map keeps concurrent
// callers of one path on a single read and parse.

#include "ui/icons/svg_vector.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zm::icons {

using SvgDocumentPtr = std::shared_ptr<const SvgVectorDocument>;

// Reads an asset's text by its asset path ("assets/icons/wechat.svg"); none
// when the asset is missing or unreadable.
using SvgAssetReader = std::function<std::optional<QString>(const QString& assetPath)>;

class SvgVectorCache {
public:
    // Most documents kept; the first one put is evicted first.
    static constexpr int kCapacity = 256;

    // The cached document of the path, or null. Never loads.
    static SvgDocumentPtr peek(const QString& assetPath);

    // The document of the path: the cached one, or a load already under way
    // joined, or a new read and parse (through `reader`, else the
    // application's resources) that is cached. Null when the asset is
    // missing, refused or unparsable; failures are not remembered.
    static QCoro::Task<SvgDocumentPtr> load(QString assetPath, SvgAssetReader reader = {});

    // The cached document of the path, else an immediate read and parse that
    // is cached; null on failure. For small glyphs that must draw at once.
    static SvgDocumentPtr loadNow(const QString& assetPath);

    // Stores a document. A full cache evicts its oldest entry first, unless
    // the path is already a key (its place in the order is kept).
    static void put(const QString& assetPath, SvgDocumentPtr document);

    // The platform icons and every reviewed bank logo, in catalogue order.
    static QStringList commonIconPaths();

    // Loads the common icons all at once and completes when every load has
    // settled; never fails.
    static QCoro::Task<> prewarmCommonIcons(SvgAssetReader reader = {});

    // Reads from the application's compiled-in resources (":/" + path).
    static std::optional<QString> readResourceAsset(const QString& assetPath);

    static int size();
    static bool isLoading(const QString& assetPath);
    // Empties the cache; for tests.
    static void clear();
};

} // namespace zm::icons
