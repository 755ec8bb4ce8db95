// The pictures placed over the rows of an XLSX workbook: for each sheet (by
// its 1-based position in the sheet list) the pictures of each row (0-based
// into the sheet's rows as the XLSX reader returns them, which begin at the
// sheet's first row element), left to right, at most 9 a row. Pictures come
// through the sheet's drawing parts and their relationships; charts, shapes
// and absolute anchors are ignored, and so are external targets and targets
// that leave the archive. Nothing fails here but the ZIP reader.
#pragma once

#include "data/import/zip_entries.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace zm::imports {

// Row index → pictures of that row.
using RowImages = QMap<int, QList<QByteArray>>;
// Sheet number → its rows' pictures; only sheets and rows with pictures.
using SheetImages = QMap<int, RowImages>;

inline constexpr int kMaxImagesPerRow = 9;

struct OoxmlRelationship {
    QString target; // resolved archive path
    QString type;
};

SheetImages extractXlsxEmbeddedImagesBySheetAndRow(const QByteArray& bytes);

// The pictures of one sheet by row.
RowImages extractSheetDrawingImages(bool singleSheet, const ZipEntryMap& entries, const QString& sheetPath,
                                    QStringView sheetXml);

// Id → resolved target and type of a relationships part; external targets
// and targets that leave the archive are left out.
QHash<QString, OoxmlRelationship> parseOoxmlRelationships(QStringView relsXml, const QString& partPath);
// The relationship order of the part's ids, as parseOoxmlRelationships reads
// them (first appearance).
QList<QString> ooxmlRelationshipOrder(QStringView relsXml);

// The archive path of `target` seen from `partPath`; empty when the target
// is empty or climbs above the archive root.
QString resolveOoxmlTarget(const QString& partPath, const QString& target);

// "dir/_rels/name.rels" of "dir/name"; "_rels/name.rels" without a folder.
QString relsPathForPart(const QString& partPath);

} // namespace zm::imports
