/*
 * Keeps parsed SVG documents by asset path, in one shared state that holds the documents, their
 * insertion order and the loads under way. A request looks among the documents first; load then
 * joins a pending load or starts one, while loadNow reads and parses on the spot. Both go through
 * readAndParse, which turns a missing asset or a refused source into null, and both store only
 * successes through put.
 */
#include "ui/icons/svg_vector_cache.h"

#include "domain/account/bank_icon_catalog.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace zm::icons {

namespace {

// One load under way: callers that join it wait for `settled`.
class PendingLoad : public QObject {
    Q_OBJECT
public:
    SvgDocumentPtr result;
    bool done = false;
signals:
    // Carries no value: a woken joiner reads `result`, so load fills that field before it emits.
    void settled();
};

struct CacheState {
    QHash<QString, SvgDocumentPtr> docs;
    // Holds each key of `docs` exactly once; put relies on this to find what to evict.
    QList<QString> order; // insertion order of `docs`
    QHash<QString, std::shared_ptr<PendingLoad>> inflight;
};

CacheState& state()
{
    static CacheState s;
    return s;
}

SvgDocumentPtr readAndParse(const QString& assetPath, const SvgAssetReader& reader)
{
    const std::optional<QString> text = reader ? reader(assetPath) : SvgVectorCache::readResourceAsset(assetPath);
    if (!text)
        return nullptr;
    try {
        return std::make_shared<const SvgVectorDocument>(SvgVectorDocument::parse(*text, assetPath));
    } catch (const SvgFormatError&) {
        return nullptr;
    }
}

} // namespace

SvgDocumentPtr SvgVectorCache::peek(const QString& assetPath) { return state().docs.value(assetPath); }

// Both parameters are taken by value because the coroutine reads them again after suspending, when
// the caller's objects may be gone. A call that joins a pending load never uses its own reader.
QCoro::Task<SvgDocumentPtr> SvgVectorCache::load(QString assetPath, SvgAssetReader reader)
{
    if (SvgDocumentPtr cached = peek(assetPath))
        co_return cached;
    if (auto it = state().inflight.constFind(assetPath); it != state().inflight.constEnd()) {
        // This copy keeps the PendingLoad alive during the wait, since the starting call removes
        // it from the map before emitting.
        std::shared_ptr<PendingLoad> pending = *it;
        if (!pending->done)
            co_await qCoro(pending.get(), &PendingLoad::settled);
        SvgDocumentPtr joined = pending->result;
        co_return joined;
    }
    auto pending = std::make_shared<PendingLoad>();
    state().inflight.insert(assetPath, pending);
    // One turn of the event loop, so that callers asking for the same path
    // meanwhile join this load.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    SvgDocumentPtr document = readAndParse(assetPath, reader);
    if (document)
        put(assetPath, document);
    // Done after a failure too, so the next call for the path reads the asset again.
    state().inflight.remove(assetPath);
    pending->result = document;
    pending->done = true;
    emit pending->settled();
    co_return document;
}

SvgDocumentPtr SvgVectorCache::loadNow(const QString& assetPath)
{
    if (SvgDocumentPtr cached = peek(assetPath))
        return cached;
    SvgDocumentPtr document = readAndParse(assetPath, {});
    if (document)
        put(assetPath, document);
    return document;
}

void SvgVectorCache::put(const QString& assetPath, SvgDocumentPtr document)
{
    CacheState& s = state();
    // With 256 documents held, a new path first drops the oldest key, leaving 255 before the
    // insert. A known path only has its document replaced.
    if (!s.docs.contains(assetPath)) {
        while (s.docs.size() >= kCapacity && !s.order.isEmpty())
            s.docs.remove(s.order.takeFirst());
        s.order.append(assetPath);
    }
    s.docs.insert(assetPath, std::move(document));
}

QStringList SvgVectorCache::commonIconPaths()
{
    QStringList paths{QStringLiteral("assets/icons/wechat.svg"), QStringLiteral("assets/icons/alipay.svg"),
                      QStringLiteral("assets/icons/social/douyin.svg"),
                      QStringLiteral("assets/icons/social/xiaohongshu.svg")};
    for (const account::BankIconDescriptor& d : account::BankIconCatalog::bundled().reviewedEntries())
        paths.append(d.assetPath);
    return paths;
}

QCoro::Task<> SvgVectorCache::prewarmCommonIcons(SvgAssetReader reader)
{
    // Tasks start at once, so every load runs before the first is awaited.
    std::vector<QCoro::Task<SvgDocumentPtr>> loads;
    for (const QString& path : commonIconPaths())
        loads.push_back(load(path, reader));
    // Results are dropped, so a null for one icon does not stop the others.
    for (auto& task : loads)
        co_await std::move(task);
}

std::optional<QString> SvgVectorCache::readResourceAsset(const QString& assetPath)
{
    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

int SvgVectorCache::size() { return int(state().docs.size()); }

bool SvgVectorCache::isLoading(const QString& assetPath) { return state().inflight.contains(assetPath); }

void SvgVectorCache::clear()
{
    // Loads under way stay in `inflight` and still store their documents when they finish.
    state().docs.clear();
    state().order.clear();
}

} // namespace zm::icons

#include "svg_vector_cache.moc"
