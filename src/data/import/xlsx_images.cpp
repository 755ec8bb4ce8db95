/*
 * Turns an XLSX archive into pictures grouped by sheet and row, by following relationships from
 * sheet to drawing to media entry. For each sheet the drawing paths are chosen first, then their
 * anchors are gathered into one list, which is sorted by position and cut to the limit per row.
 * Paths taken from a relationships part go through the same resolver, so lookups in the entry map
 * use normalised archive paths. What cannot be resolved is skipped, and the rest of the sheet
 * still yields its pictures.
 */
#include "data/import/xlsx_images.h"

#include "data/import/xlsx_reader.h"

#include <algorithm>
#include <vector>

namespace zm::imports {

namespace {

// One picture with its sort key. The row is already relative to the sheet's first row element, and
// `order` breaks ties between pictures with the same row, column and offset.
struct AnchoredImage {
    QByteArray bytes;
    qint64 col = 0;
    qint64 colOff = 0;
    int order = 0;
    qint64 row = 0;
};

// Accepts only ASCII digits with an optional leading minus, so "+5", "1.5" or an empty element
// count as absent.
std::optional<qint64> integerIn(QStringView xml, QStringView name, bool allowMinus)
{
    const auto element = firstXmlElement(xml, name);
    if (!element)
        return std::nullopt;
    const QStringView text = element->content.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i] >= u'0' && text[i] <= u'9') && !(allowMinus && i == 0 && text[i] == u'-'))
            return std::nullopt;
    // A lone "-" or a number beyond 64 bits passes the character check and is refused here.
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The drawing parts of a sheet, in the order of preference.
QList<QString> drawingPartsOf(bool singleSheet, const ZipEntryMap& entries, const QString& sheetPath,
                              QStringView sheetXml)
{
    QList<QString> parts;
    const QByteArray* rels = entries.find(relsPathForPart(sheetPath));
    if (!rels) {
        const QString only = QStringLiteral("xl/drawings/drawing1.xml");
        if (singleSheet && entries.contains(only))
            parts.append(only);
        return parts;
    }
    const QString relsXml = QString::fromUtf8(*rels);
    const auto relationships = parseOoxmlRelationships(relsXml, sheetPath);
    forEachXmlElement(sheetXml, u"drawing", [&](const XmlElement& drawing) {
        auto id = xmlAttr(drawing.attributes, u"r:id");
        if (!id)
            id = xmlAttr(drawing.attributes, u"id");
        if (!id)
            return;
        const auto rel = relationships.constFind(*id);
        if (rel != relationships.constEnd() && entries.contains(rel->target) && !parts.contains(rel->target))
            parts.append(rel->target);
    });
    // The relationships are searched only when no drawing element of the sheet led to an existing
    // entry.
    if (!parts.isEmpty())
        return parts;
    // Walks the ids in document order because a QHash iterates in arbitrary order, which would
    // make the order of the drawings unstable.
    for (const QString& id : ooxmlRelationshipOrder(relsXml)) {
        const auto rel = relationships.constFind(id);
        if (rel == relationships.constEnd())
            continue;
        const bool drawing =
            rel->type.endsWith(QLatin1String("/drawing")) || rel->target.contains(QLatin1String("/drawings/drawing"));
        if (drawing && entries.contains(rel->target) && !parts.contains(rel->target))
            parts.append(rel->target);
    }
    return parts;
}

// `drawingXml` must view the same buffer as `whole`, since an anchor's place is the distance
// between two pointers into it.
void collectAnchors(QStringView drawingXml, QStringView anchorName, const QHash<QString, OoxmlRelationship>& rels,
                    const ZipEntryMap& entries, qint64 offset, std::vector<std::pair<qsizetype, AnchoredImage>>& out,
                    QStringView whole)
{
    forEachXmlElement(drawingXml, anchorName, [&](const XmlElement& anchor) {
        const auto from = firstXmlElement(anchor.content, u"from");
        if (!from)
            return;
        const auto row = integerIn(from->content, u"row", false);
        // Without a usable row the anchor is dropped, and so is one above the first row element.
        // With offset 4, anchor row 3 gives -1 and is skipped, while row 4 becomes row 0.
        if (!row || *row - offset < 0)
            return;
        // A missing or malformed column only affects sorting, so it falls back to 0 and the
        // picture is kept. The offset within the column may be negative.
        const qint64 col = integerIn(from->content, u"col", false).value_or(0);
        const qint64 colOff = integerIn(from->content, u"colOff", true).value_or(0);
        forEachXmlElement(anchor.content, u"blip", [&](const XmlElement& blip) {
            auto id = xmlAttr(blip.attributes, u"r:embed");
            if (!id)
                id = xmlAttr(blip.attributes, u"embed");
            if (!id)
                return;
            const auto rel = rels.constFind(*id);
            if (rel == rels.constEnd())
                return;
            const QByteArray* bytes = entries.find(rel->target);
            if (!bytes || bytes->isEmpty())
                return;
            // Document order across both anchor kinds: the anchor's place.
            const qsizetype place = anchor.content.constData() - whole.constData();
            // The order stays 0 here; extractSheetDrawingImages sets it once the anchors of both
            // kinds are merged.
            out.push_back({place, AnchoredImage{*bytes, col, colOff, 0, *row - offset}});
        });
    });
}

} // namespace

QString relsPathForPart(const QString& partPath)
{
    const qsizetype slash = partPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("_rels/") + partPath + QStringLiteral(".rels");
    return partPath.left(slash) + QStringLiteral("/_rels/") + partPath.mid(slash + 1) + QStringLiteral(".rels");
}

// Joins the folder of `partPath` with the target and then folds the segments: "../media/a.png"
// seen from "xl/drawings/drawing1.xml" becomes "xl/media/a.png".
QString resolveOoxmlTarget(const QString& partPath, const QString& target)
{
    QString t = target;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    t = t.trimmed();
    if (t.isEmpty())
        return QString();
    QStringList segments;
    if (t.startsWith(QLatin1Char('/'))) {
        // A leading slash means the archive root, so the folder of `partPath` plays no part.
        segments = t.mid(1).split(QLatin1Char('/'));
    } else {
        const qsizetype slash = partPath.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            segments = partPath.left(slash).split(QLatin1Char('/'));
        segments += t.split(QLatin1Char('/'));
    }
    QStringList kept;
    for (const QString& s : segments) {
        if (s.isEmpty() || s == QLatin1String("."))
            continue;
        if (s == QLatin1String("..")) {
            // One step above the root refuses the whole target, even if later segments would lead
            // back down.
            if (kept.isEmpty())
                return QString();
            kept.removeLast();
            continue;
        }
        kept.append(s);
    }
    return kept.join(QLatin1Char('/'));
}

// Also lists ids that parseOoxmlRelationships leaves out, so callers must look each one up and
// expect misses.
QList<QString> ooxmlRelationshipOrder(QStringView relsXml)
{
    QList<QString> ids;
    forEachXmlElement(relsXml, u"Relationship", [&](const XmlElement& rel) {
        if (const auto id = xmlAttr(rel.attributes, u"Id"); id && !ids.contains(*id))
            ids.append(*id);
    });
    return ids;
}

QHash<QString, OoxmlRelationship> parseOoxmlRelationships(QStringView relsXml, const QString& partPath)
{
    QHash<QString, OoxmlRelationship> out;
    forEachXmlElement(relsXml, u"Relationship", [&](const XmlElement& rel) {
        const auto id = xmlAttr(rel.attributes, u"Id");
        const auto target = xmlAttr(rel.attributes, u"Target");
        if (!id || !target || target->trimmed().isEmpty())
            return;
        if (xmlAttr(rel.attributes, u"TargetMode").value_or(QString()).toLower() == QLatin1String("external"))
            return;
        // Entities are decoded before the path is split, so that "&amp;" in a target matches an
        // entry name holding "&".
        const QString resolved = resolveOoxmlTarget(partPath, unescapeXml(*target));
        if (resolved.isEmpty())
            return;
        // A repeated id keeps its last usable target, though ooxmlRelationshipOrder lists it at
        // its first appearance.
        out.insert(*id, OoxmlRelationship{resolved, xmlAttr(rel.attributes, u"Type").value_or(QString())});
    });
    return out;
}

RowImages extractSheetDrawingImages(bool singleSheet, const ZipEntryMap& entries, const QString& sheetPath,
                                    QStringView sheetXml)
{
    RowImages rows;
    const QList<QString> drawings = drawingPartsOf(singleSheet, entries, sheetPath, sheetXml);
    if (drawings.isEmpty())
        return rows;
    const auto firstRow = firstWorksheetRowNumber(sheetXml);
    // Anchor rows count from 0 at the top of the sheet, while the result counts from the first row
    // element. If that is row 5, the offset is 4; a missing number or row 1 gives 0.
    const qint64 offset = firstRow && *firstRow >= 2 ? *firstRow - 1 : 0;
    std::vector<AnchoredImage> images;
    for (const QString& drawing : drawings) {
        const QByteArray* relsBytes = entries.find(relsPathForPart(drawing));
        if (!relsBytes)
            continue;
        const auto rels = parseOoxmlRelationships(QString::fromUtf8(*relsBytes), drawing);
        // The lookup is dereferenced unchecked because drawingPartsOf returns only paths it found
        // in `entries`.
        const QString xml = QString::fromUtf8(*entries.find(drawing));
        std::vector<std::pair<qsizetype, AnchoredImage>> found;
        collectAnchors(xml, u"twoCellAnchor", rels, entries, offset, found, xml);
        collectAnchors(xml, u"oneCellAnchor", rels, entries, offset, found, xml);
        // Merges the two anchor kinds into document order. Pictures of one anchor share a place,
        // and the stable sort keeps their sequence.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [place, image] : found) {
            // The number runs on across drawings, so at an equal position the earlier drawing
            // comes first. Being unique, it also makes the later unstable sort deterministic.
            image.order = int(images.size());
            images.push_back(std::move(image));
        }
    }
    std::sort(images.begin(), images.end(), [](const AnchoredImage& a, const AnchoredImage& b) {
        return std::tie(a.row, a.col, a.colOff, a.order) < std::tie(b.row, b.col, b.colOff, b.order);
    });
    for (const AnchoredImage& image : images) {
        // Keeps the narrowing to the int key from wrapping onto another row.
        if (image.row > INT_MAX)
            continue;
        QList<QByteArray>& row = rows[int(image.row)];
        // The list is sorted from left to right, so the rightmost pictures are the ones dropped at
        // the limit.
        if (row.size() < kMaxImagesPerRow)
            row.append(image.bytes);
    }
    return rows;
}

SheetImages extractXlsxEmbeddedImagesBySheetAndRow(const QByteArray& bytes)
{
    SheetImages out;
    const QString label = QStringLiteral(".xlsx");
    // A sheet's text is read only when it can anchor pictures: with its
    // relationships, or as the one sheet beside the first drawing.
    ZipEntryMap entries = readZipEntries(bytes, label, &isWorksheetPart);
    if (entries.isEmpty())
        return out;
    const auto sheets = resolveWorkbookSheets(entries);
    for (size_t k = 0; k < sheets.size(); ++k) {
        const QString& path = sheets[k].second;
        const QByteArray* part = entries.find(path);
        if (!part)
            continue;
        const bool single = sheets.size() == 1;
        // Mirrors the two ways drawingPartsOf can find a drawing, which spares inflating sheets
        // that could yield nothing.
        if (!entries.contains(relsPathForPart(path))
            && !(single && entries.contains(QStringLiteral("xl/drawings/drawing1.xml"))))
            continue;
        // Each sheet from the count of the other entries: a part two sheets
        // name counts once, as when every entry was read whole.
        QByteArray inflated;
        const qint64 counted = entries.archiveBytes();
        if (entries.deferredPlace(path))
            inflateDeferredEntry(bytes, entries, path, label,
                                 [&inflated](const char* data, qsizetype size) { inflated.append(data, size); });
        entries.setArchiveBytes(counted);
        const QString xml = QString::fromUtf8(entries.deferredPlace(path) ? inflated : *part);
        RowImages rows = extractSheetDrawingImages(single, entries, path, xml);
        // The key is the position in the sheet list, so skipped sheets leave gaps: pictures on the
        // first and third sheets give keys 1 and 3.
        if (!rows.isEmpty())
            out.insert(int(k + 1), std::move(rows));
    }
    return out;
}

} // namespace zm::imports
