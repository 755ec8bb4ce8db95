// libFuzzer target over the import's readers of outside files: the CSV,
// XLSX and XLS decoding of one buffer, the ZIP bundle reader with its
// picture lookup, the embedded-picture reader and the GBK decoder. A
// refusal is a Failure (the shared-string reader's truncation a
// std::out_of_range, the GBK decoder's a GbkDecodeError); any other
// exception, a crash or a sanitizer report is a finding. So is a CSV table
// read from the bytes that differs from the whole text decoded and then
// split, or a refusal of one of the two that the other does not make.
#include "data/import/spreadsheet_decode.h"
#include "data/import/xlsx_images.h"
#include "data/import/zip_bundle.h"
#include "domain/import/gbk_codec.h"
#include "domain/import/import_intake.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace {

template <typename F>
void refusedOnlyByFailure(F&& f)
{
    try {
        f();
    } catch (const zm::Failure&) {
    } catch (const zm::imports::GbkDecodeError&) {
    } catch (const std::out_of_range&) {}
}

// Traps when the CSV reader and the whole text split disagree.
void csvReadersAgree(const QByteArray& bytes)
{
    using namespace zm::imports;
    std::optional<DecodedCsvText> text;
    std::optional<QString> textRefusal;
    try {
        text = decodeSmartText(bytes);
    } catch (const zm::Failure& f) {
        textRefusal = f.message();
    }
    try {
        const DecodedCsvTable table = decodeCsvTable(bytes);
        if (!text || table.encoding != text->encoding
            || !(table.rows == parseDelimitedTable(text->text, detectCsvDelimiter(text->text))))
            __builtin_trap();
    } catch (const zm::Failure& f) {
        if (!textRefusal || *textRefusal != f.message())
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    using namespace zm::imports;
    for (const char* name : {"bill.csv", "bill.xlsx", "bill.xls"})
        refusedOnlyByFailure([&] { decodeSpreadsheetFile(bytes, QString::fromLatin1(name)); });
    refusedOnlyByFailure([&] {
        const ZipSpreadsheetBundle bundle = extractZipSpreadsheetBundle(bytes);
        bundle.resolveImage(QStringLiteral("file://Pics/IMG.PNG?x=1"));
        bundle.resolveImage(QStringLiteral(".\\pics\\a.png"));
    });
    refusedOnlyByFailure([&] { extractXlsxEmbeddedImagesBySheetAndRow(bytes); });
    refusedOnlyByFailure([&] { GbkCodec::decode(bytes); });
    csvReadersAgree(bytes);
    return 0;
}
