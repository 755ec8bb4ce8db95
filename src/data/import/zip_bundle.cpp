/*
 * Picks one spreadsheet out of a ZIP archive and indexes the pictures packed with it.
 * extractZipSpreadsheetBundle reads the entries through readZipEntries, returns early when the
 * archive is itself a workbook, and otherwise makes one pass that splits entries into candidates
 * and pictures before ranking the candidates. addPicture stores picture bytes in imagesByPath,
 * their positions in pathIndex, and a second lookup by bare name in imagesByName. resolveImage
 * normalises a reference and tries these from the strictest match to the loosest, so it depends on
 * the key forms addPicture writes.
 */
#include "data/import/zip_bundle.h"

#include "core/failure.h"
#include "data/import/zip_entries.h"

#include <QSet>

#include <algorithm>

namespace zm::imports {

namespace {

// Lower values win. The fallback 3 also means "not a spreadsheet": the extraction loop keeps only
// values below 3, so a new format needs a value under the fallback. Expects a lower-cased
// extension.
int extPriority(const QString& extension)
{
    if (extension == QLatin1String("xlsx"))
        return 0;
    if (extension == QLatin1String("xls"))
        return 1;
    if (extension == QLatin1String("csv"))
        return 2;
    return 3;
}

bool isPictureExtension(const QString& extension)
{
    static const QSet<QString> pictures = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                           QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                           QStringLiteral("heic")};
    return pictures.contains(extension);
}

struct Candidate {
    QString path;
    QString extension;
    QByteArray bytes;
};

void addPicture(ZipSpreadsheetBundle& bundle, const QString& path, const QString& fileName, const QByteArray& bytes)
{
    const auto put = [&](const QString& key, bool replace) {
        const auto found = bundle.pathIndex.constFind(key);
        if (found == bundle.pathIndex.constEnd()) {
            // The size before the append is the new element's position. Nothing here removes or
            // reorders elements, so stored positions stay valid.
            bundle.pathIndex.insert(key, qsizetype(bundle.imagesByPath.size()));
            bundle.imagesByPath.emplace_back(key, bytes);
        } else if (replace) {
            bundle.imagesByPath[size_t(*found)].second = bytes;
        }
    };
    // An exact path may overwrite, a lower-cased alias may not. With "A.png" followed by "a.png",
    // the first adds both keys with its own bytes, and the second then replaces those under
    // "a.png", so each exact path finds its own picture.
    put(path, true);
    put(path.toLower(), false);
    if (!bundle.imagesByName.contains(fileName))
        bundle.imagesByName.insert(fileName, bytes);
    if (!bundle.imagesByName.contains(fileName.toLower()))
        bundle.imagesByName.insert(fileName.toLower(), bytes);
}

} // namespace

ZipSpreadsheetBundle extractZipSpreadsheetBundle(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throwValidation(QStringLiteral("文件内容为空"));
    ZipEntryMap entries = readZipEntries(bytes, QStringLiteral(".zip"));
    if (entries.isEmpty())
        throwValidation(QStringLiteral("ZIP 压缩包内容为空"));
    ZipSpreadsheetBundle bundle;
    if (entries.contains(QStringLiteral("xl/workbook.xml"))
        && entries.contains(QStringLiteral("[Content_Types].xml"))) {
        // The workbook is the whole archive, so the input bytes are handed back unchanged under a
        // fixed name.
        bundle.fileName = QStringLiteral("workbook.xlsx");
        bundle.extension = QStringLiteral("xlsx");
        bundle.bytes = bytes;
        return bundle;
    }
    std::vector<Candidate> candidates;
    for (const auto& [path, data] : entries.entries()) {
        if (path.startsWith(QLatin1String("__MACOSX/")))
            continue;
        const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (fileName.isEmpty() || fileName.startsWith(QLatin1String("._")) || fileName == QLatin1String(".DS_Store"))
            continue;
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        // Drops names without a dot ("README"), with nothing before it (".csv") and with nothing
        // after it ("bill.").
        if (dot <= 0 || dot == fileName.size() - 1)
            continue;
        const QString extension = fileName.mid(dot + 1).toLower();
        if (extPriority(extension) < 3)
            candidates.push_back({path, extension, data});
        else if (isPictureExtension(extension) && !data.isEmpty())
            addPicture(bundle, path, fileName, data);
    }
    if (candidates.empty())
        throwValidation(QStringLiteral("ZIP 压缩包中未找到可识别的账单文件（.xlsx、.xls 或 .csv）"));
    // "x/a.xlsx" beats "b.csv" by format, and "b.csv" beats "x/c.csv" by having fewer slashes. The
    // stable sort leaves full ties in archive order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const int pa = extPriority(a.extension);
        const int pb = extPriority(b.extension);
        if (pa != pb)
            return pa < pb;
        const qsizetype da = a.path.count(QLatin1Char('/'));
        const qsizetype db = b.path.count(QLatin1Char('/'));
        if (da != db)
            return da < db;
        return a.bytes.size() > b.bytes.size();
    });
    bundle.fileName = candidates.front().path;
    bundle.extension = candidates.front().extension;
    bundle.bytes = candidates.front().bytes;
    return bundle;
}

std::optional<QByteArray> ZipSpreadsheetBundle::resolveImage(const QString& reference) const
{
    QString ref = reference.trimmed();
    if (ref.isEmpty())
        return std::nullopt;
    if (ref.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        ref.remove(0, 7);
    if (const qsizetype q = ref.indexOf(QLatin1Char('?')); q >= 0)
        ref.truncate(q);
    ref.replace(QLatin1Char('\\'), QLatin1Char('/'));
    ref = ref.trimmed();
    while (ref.startsWith(QLatin1String("./")))
        ref.remove(0, 2);
    qsizetype lead = 0;
    while (lead < ref.size() && ref[lead] == u'/')
        ++lead;
    ref.remove(0, lead);
    if (ref.isEmpty())
        return std::nullopt;
    const auto byPath = [&](const QString& key) -> std::optional<QByteArray> {
        const auto found = pathIndex.constFind(key);
        if (found == pathIndex.constEnd())
            return std::nullopt;
        return imagesByPath[size_t(*found)].second;
    };
    const QString lower = ref.toLower();
    if (auto hit = byPath(ref))
        return hit;
    if (auto hit = byPath(lower))
        return hit;
    // The leading slash makes the match start at a folder boundary: "a.png" matches "2024/a.png"
    // but not "2024/ba.png". The first match in archive order wins.
    const QString suffix = QLatin1Char('/') + lower;
    for (const auto& [key, data] : imagesByPath) {
        const QString k = key.toLower();
        if (k == lower || k.endsWith(suffix))
            return data;
    }
    const QString name = ref.mid(ref.lastIndexOf(QLatin1Char('/')) + 1);
    if (const auto found = imagesByName.constFind(name); found != imagesByName.constEnd())
        return *found;
    if (const auto found = imagesByName.constFind(name.toLower()); found != imagesByName.constEnd())
        return *found;
    return std::nullopt;
}

} // namespace zm::imports
