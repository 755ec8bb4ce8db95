// A ZIP bill bundle: one bill file (XLSX before XLS before CSV, then the
// shallowest, then the largest) and the pictures its rows refer to, found
// by path, by a path relative to any folder, or by file name. An archive
// that is itself an XLSX workbook is that workbook, without pictures (its
// own are read by xlsx_images.h). macOS metadata ("__MACOSX/", "._*",
// ".DS_Store") is ignored.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zm::imports {

struct ZipSpreadsheetBundle {
    QString fileName; // the bill file's path in the archive
    QString extension; // "xlsx", "xls" or "csv"
    QByteArray bytes;
    // Pictures by exact and lower-cased path, in archive order.
    std::vector<std::pair<QString, QByteArray>> imagesByPath;
    QHash<QString, qsizetype> pathIndex;
    // Pictures by file name and lower-cased file name; the first one wins.
    QHash<QString, QByteArray> imagesByName;

    // The picture a cell's reference names ("file://…", "./pics\\a.png",
    // "a.png"); none when nothing matches. Never fails.
    std::optional<QByteArray> resolveImage(const QString& reference) const;
};

// The bundle of the archive in `bytes`. Fails with "文件内容为空", the ZIP
// reader's messages under ".zip", "ZIP 压缩包内容为空" and
// "ZIP 压缩包中未找到可识别的账单文件（.xlsx、.xls 或 .csv）".
ZipSpreadsheetBundle extractZipSpreadsheetBundle(const QByteArray& bytes);

} // namespace zm::imports
