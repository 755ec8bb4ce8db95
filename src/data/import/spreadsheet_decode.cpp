#include "data/import/spreadsheet_decode.h"

#include "core/failure.h"
#include "data/import/xls_reader.h"
#include "data/import/xlsx_reader.h"
#include "domain/import/import_intake.h"

namespace zm::imports {

DecodedSpreadsheet decodeSpreadsheetFile(const QByteArray& bytes, const QString& fileName)
{
    guardImportFileBytes(bytes);
    const QString extension = extractFileExtension(fileName);
    if (extension != QLatin1String("csv") && extension != QLatin1String("xlsx") && extension != QLatin1String("xls"))
        throwValidation(QStringLiteral("不支持的文件格式，仅支持 .csv、.xlsx、.xls"));
    guardHtmlDisguisedTable(bytes, extension);
    DecodedSpreadsheet out;
    if (extension == QLatin1String("csv")) {
        DecodedCsvTable table = decodeCsvTable(bytes);
        out.sheets.append(TableSheet{1, QStringLiteral("Sheet1"), std::move(table.rows)});
        out.encoding = table.encoding;
        return out;
    }
    out.sheets = extension == QLatin1String("xlsx") ? parseXlsxBytes(bytes) : parseXlsBytes(bytes);
    return out;
}

} // namespace zm::imports
