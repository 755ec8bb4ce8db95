/*
 * Turns an import file's bytes into sheets, plus embedded pictures and a picture resolver where
 * the format has them. A fixed table pairs each format with a name test, a sheet decoder and a
 * full reader. Full readers go back through decodeSpreadsheetFile, so a bill file taken out of a
 * bundle passes the same guards as one given directly. The table is the only shared state and is
 * never changed after it is built.
 */
#include "data/import/spreadsheet_decode.h"

#include "core/failure.h"
#include "data/import/xls_reader.h"
#include "data/import/xlsx_images.h"
#include "data/import/xlsx_reader.h"
#include "data/import/zip_bundle.h"
#include "domain/import/import_intake.h"

#include <QStringList>

#include <memory>

namespace zm::imports {

namespace {

// The bytes are ignored and taken only to fit canRead. The whole extension is compared, so "xlsx"
// never matches the "xls" test.
bool namedCsv(const QByteArray&, const QString& fileName) { return extractFileExtension(fileName) == u"csv"; }
bool namedXlsx(const QByteArray&, const QString& fileName) { return extractFileExtension(fileName) == u"xlsx"; }
bool namedXls(const QByteArray&, const QString& fileName) { return extractFileExtension(fileName) == u"xls"; }
bool namedZip(const QByteArray&, const QString& fileName) { return extractFileExtension(fileName) == u"zip"; }

DecodedSpreadsheet decodeCsvSheets(const QByteArray& bytes)
{
    DecodedCsvTable table = decodeCsvTable(bytes);
    DecodedSpreadsheet out;
    // Only the rows are moved out, so the encoding can still be read from the table below.
    out.sheets.append(TableSheet{1, QStringLiteral("Sheet1"), std::move(table.rows)});
    out.encoding = table.encoding;
    return out;
}

DecodedSpreadsheet decodeXlsxSheets(const QByteArray& bytes)
{
    DecodedSpreadsheet out;
    out.sheets = parseXlsxBytes(bytes);
    return out;
}

DecodedSpreadsheet decodeXlsSheets(const QByteArray& bytes)
{
    DecodedSpreadsheet out;
    out.sheets = parseXlsBytes(bytes);
    return out;
}

ImportFileReading readSheetsOnly(const QByteArray& bytes, const QString& fileName)
{
    return ImportFileReading{decodeSpreadsheetFile(bytes, fileName), {}, nullptr};
}

ImportFileReading readXlsxWithPictures(const QByteArray& bytes, const QString& fileName)
{
    // Decoding comes first so that a file the guards refuse fails before its pictures are
    // extracted.
    DecodedSpreadsheet spreadsheet = decodeSpreadsheetFile(bytes, fileName);
    return ImportFileReading{std::move(spreadsheet), extractXlsxEmbeddedImagesBySheetAndRow(bytes), nullptr};
}

// The bundle's bill file read as its own format reads it, with the
// bundle's pictures for the names its cells give.
ImportFileReading readZipBundle(const QByteArray& bytes, const QString&)
{
    // Shared ownership: the resolver returned below captures this pointer, which keeps the
    // pictures alive after this function returns.
    const auto bundle = std::make_shared<ZipSpreadsheetBundle>(extractZipSpreadsheetBundle(bytes));
    ImportFileReading reading;
    // The lookup in there leaves bundles out, so a bundle whose inner file is named ".zip" is
    // refused, not unpacked again.
    reading.spreadsheet = decodeSpreadsheetFile(bundle->bytes, bundle->fileName);
    if (bundle->extension == QLatin1String("xlsx"))
        reading.embeddedImages = extractXlsxEmbeddedImagesBySheetAndRow(bundle->bytes);
    reading.imageResolver = [bundle](const QString& name) { return bundle->resolveImage(name); };
    return reading;
}

bool isBundle(const ImportFileFormat& format) { return format.decodeSheets == nullptr; }

} // namespace

const QList<ImportFileFormat>& importFileFormats()
{
    // Built once, at the first call, and kept until the program ends, so pointers to its entries
    // stay valid.
    static const QList<ImportFileFormat> formats{
        {".csv", namedCsv, decodeCsvSheets, readSheetsOnly},
        {".xlsx", namedXlsx, decodeXlsxSheets, readXlsxWithPictures},
        {".xls", namedXls, decodeXlsSheets, readSheetsOnly},
        {".zip", namedZip, nullptr, readZipBundle},
    };
    return formats;
}

const ImportFileFormat* importFileFormatFor(const QByteArray& bytes, const QString& fileName, bool withBundle)
{
    for (const ImportFileFormat& format : importFileFormats()) {
        if ((withBundle || !isBundle(format)) && format.canRead(bytes, fileName))
            return &format;
    }
    return nullptr;
}

void refuseImportFileFormat(bool withBundle)
{
    QStringList labels;
    for (const ImportFileFormat& format : importFileFormats()) {
        if (withBundle || !isBundle(format))
            labels.append(QString::fromLatin1(format.label));
    }
    throwValidation(QStringLiteral("不支持的文件格式，仅支持 ") + labels.join(u'、'));
}

DecodedSpreadsheet decodeSpreadsheetFile(const QByteArray& bytes, const QString& fileName)
{
    guardImportFileBytes(bytes);
    const ImportFileFormat* format = importFileFormatFor(bytes, fileName, false);
    // The refusal never returns, so format is not null below.
    if (!format)
        refuseImportFileFormat(false);
    guardHtmlDisguisedTable(bytes, extractFileExtension(fileName));
    // Never a null call: the lookup without bundles skips entries that have no decodeSheets.
    return format->decodeSheets(bytes);
}

} // namespace zm::imports
