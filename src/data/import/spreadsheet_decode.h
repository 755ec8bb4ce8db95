// The one entry of the import's file readers: a bill file's bytes and name
// to its sheets. The type comes from the name alone ("csv", "xlsx", "xls");
// the content is only looked at to refuse web pages in disguise and by the
// XLS reader's signature check.
#pragma once

#include "domain/import/import_sheet.h"

#include <QByteArray>
#include <QString>

namespace zm::imports {

// The decoded file. Fails with the intake's size, empty-file and disguise
// failures, "不支持的文件格式，仅支持 .csv、.xlsx、.xls", and the CSV text, XLSX and
// XLS readers' own.
DecodedSpreadsheet decodeSpreadsheetFile(const QByteArray& bytes, const QString& fileName);

} // namespace zm::imports
