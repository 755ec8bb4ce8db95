// The import's readers and the CSV export against the bare work they wrap,
// in one process: the export of the generated 100,000-record ledger (about
// 12 MB) decoded and split against a bare split of the same bytes into
// QString cells (target 3x, 0.6 s); a 100,000-row XLSX written by openpyxl
// against inflating its entries and one scan for "<c" (2x, 1.5 s); a
// 60,000-row XLS written by xlwt against a bare BIFF record walk (2x); GBK
// decoding of 16 MiB against glibc's iconv (1.5x); exportCsv's rows against
// the bare SELECT of the same columns written by hand as lines of every
// selected column (2x, 1.5 s);
// and the peak resident memory of decoding and splitting a 64 MiB CSV as a
// multiple of its size (counter peak_ratio, target 5), of reading the 100,000-row XLSX as a multiple of its
// inflated sheet XML (xlsx_peak, counter peak_over_xml, target 1.5), and of refusing a ZIP entry of 129 MiB
// of zeros that declares 1 KB (counter peak_mib, target below 200). The workbooks are made at start by
// Debian's /usr/bin/python3 (openpyxl, xlwt).
#include "import_bench_support.h"

#include "data/db/database.h"
#include "data/import/csv_excel_service.h"
#include "data/import/xls_reader.h"
#include "data/import/xlsx_reader.h"
#include "data/import/zip_entries.h"
#include "domain/import/gbk_codec.h"
#include "domain/import/import_intake.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <iconv.h>
#include <zlib.h>

#include <vector>

namespace {

using namespace zm;

QByteArray pythonWorkbook(const QString& script, const QString& name)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    p.waitForFinished(600000);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

const QByteArray& xlsxBytes()
{
    static const QByteArray bytes = pythonWorkbook(
        QStringLiteral(
            "import sys, datetime, openpyxl\n"
            "wb = openpyxl.Workbook(write_only=True); ws = wb.create_sheet('账单')\n"
            "ws.append(['日期','类型','金额','账户','备注'])\n"
            "for i in range(100000):\n"
            "    ws.append([datetime.datetime(2026,1,1) + datetime.timedelta(minutes=i), '支出', i * 0.25, '现金', '备注%d' % (i % 500)])\n"
            "wb.save(sys.argv[1])\n"),
        QStringLiteral("rows.xlsx"));
    return bytes;
}

const QByteArray& xlsBytes()
{
    static const QByteArray bytes = pythonWorkbook(
        QStringLiteral("import sys, xlwt\n"
                       "b = xlwt.Workbook(encoding='utf-8'); s = b.add_sheet('账单')\n"
                       "for i in range(60000):\n"
                       "    s.write(i, 0, '备注%d' % (i % 500)); s.write(i, 1, i * 0.25); s.write(i, 2, i)\n"
                       "b.save(sys.argv[1])\n"),
        QStringLiteral("rows.xls"));
    return bytes;
}

// Splits the text at commas and line breaks into cells, quotes ignored:
// the least a CSV reader does.
size_t bareSplit(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    size_t rows = 0;
    QStringList row;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u',' || c == u'\n') {
            row.append(text.mid(start, i - start));
            start = i + 1;
            if (c == u'\n') {
                ++rows;
                row.clear();
            }
        }
    }
    return rows;
}

void csvOurs(benchmark::State& st)
{
    const QByteArray& bytes = bench::generatedLedgerExport();
    const size_t expected = size_t(bytes.count('\n'));
    bench::timeBestOf(
        st, [&] { return size_t(imports::decodeCsvTable(bytes).rows.size()); }, expected);
}

void csvBaseline(benchmark::State& st)
{
    const QByteArray& bytes = bench::generatedLedgerExport();
    bench::timeBestOf(
        st, [&] { return bareSplit(bytes); }, size_t(bytes.count('\n')));
}

void xlsxOurs(benchmark::State& st)
{
    bench::timeBestOf(
        st, [] { return size_t(imports::parseXlsxBytes(xlsxBytes()).front().rows.size()); }, 100001);
}

void xlsxBaseline(benchmark::State& st)
{
    bench::timeBestOf(
        st,
        [] {
            const imports::ZipEntryMap entries = imports::readZipEntries(xlsxBytes());
            const QString sheet = QString::fromUtf8(*entries.find(QStringLiteral("xl/worksheets/sheet1.xml")));
            (void)sheet.count(QLatin1String("<c"));
            return size_t(100001);
        },
        100001);
}

void xlsOurs(benchmark::State& st)
{
    bench::timeBestOf(
        st, [] { return size_t(imports::parseXlsBytes(xlsBytes()).front().rows.size()); }, 60000);
}

void xlsBaseline(benchmark::State& st)
{
    bench::timeBestOf(
        st,
        [] {
            const QByteArray stream = imports::extractOle2WorkbookStream(xlsBytes());
            size_t records = 0;
            for (qsizetype p = 0; p + 4 <= stream.size(); ++records)
                p += 4 + (quint8(stream[p + 2]) | (quint8(stream[p + 3]) << 8));
            return records > 0 ? size_t(60000) : 0;
        },
        60000);
}

const QByteArray& gbkBytes()
{
    static const QByteArray bytes = [] {
        const QByteArray line =
            imports::GbkCodec::encode(QStringLiteral("2026-03-03,支出,日常账本,餐饮,午餐,35.80,现金,备注文字\r\n"));
        QByteArray out;
        while (out.size() < (16 << 20))
            out += line;
        return out;
    }();
    return bytes;
}

void gbkOurs(benchmark::State& st)
{
    bench::timeBestOf(
        st, [] { return size_t(imports::GbkCodec::decode(gbkBytes()).size() > 0); }, 1);
}

void gbkBaseline(benchmark::State& st)
{
    bench::timeBestOf(
        st,
        [] {
            iconv_t cd = iconv_open("UTF-16LE", "GBK");
            QByteArray out(gbkBytes().size() * 2, Qt::Uninitialized);
            char* src = const_cast<char*>(gbkBytes().constData());
            char* dst = out.data();
            size_t inLeft = size_t(gbkBytes().size());
            size_t outLeft = size_t(out.size());
            iconv(cd, &src, &inLeft, &dst, &outLeft);
            iconv_close(cd);
            return size_t(inLeft == 0);
        },
        1);
}

void exportOurs(benchmark::State& st)
{
    auto database = bench::openAwake(bench::generatedLedgerFile());
    imports::CsvExcelService service(database);
    bench::timeBestOf(
        st, [&] { return size_t(bench::block(service.exportCsv({})).rowCount > 0); }, 1);
    bench::block(database->close());
}

void exportBaseline(benchmark::State& st)
{
    auto database = bench::openAwake(bench::generatedLedgerFile());
    bench::timeBestOf(
        st,
        [&] {
            return size_t(
                bench::block(database->read([](db::Connection& c) {
                    QString text;
                    for (const auto& r : c.select(QStringLiteral(
                             "SELECT record_time, type, account_book_id, record_cat_id, money_minor, asset_id, "
                             "from_asset_id, to_asset_id, remark, discount_minor, exclude_budget, exclude_ex_in, "
                             "extra_info, rel_info FROM record WHERE type IN (0, 1, 2) ORDER BY record_time DESC, "
                             "create_date DESC, record_id DESC"))) {
                        // Every selected column, as SQLite stored it.
                        for (int i = 0; i < r.size(); ++i) {
                            if (i > 0)
                                text += QLatin1Char(',');
                            const db::SqlValue& v = r.at(i);
                            if (const auto* n = std::get_if<qint64>(&v))
                                text += QString::number(*n);
                            else if (const auto* t = std::get_if<QString>(&v))
                                text += *t;
                            else if (const auto* d = std::get_if<double>(&v))
                                text += QString::number(*d);
                        }
                        text += QLatin1String("\r\n");
                    }
                    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
                })).size()
                > 0);
        },
        1);
    bench::block(database->close());
}

void csvMemory(benchmark::State& st)
{
    QByteArray bytes;
    while (bytes.size() < (64 << 20) - bench::generatedLedgerExport().size())
        bytes += bench::generatedLedgerExport();
    const qint64 rise = bench::peakRiseOf([&] {
        bench::timeBestOf(
            st, [&] { return size_t(!imports::decodeCsvTable(bytes).rows.isEmpty()); }, 1);
    });
    st.counters["peak_ratio"] = double(rise) / double(bytes.size());
}

// The inflated bytes of the 100,000-row workbook's sheet XML.
qint64 xlsxSheetXmlBytes()
{
    static const qint64 size =
        imports::readZipEntries(xlsxBytes()).find(QStringLiteral("xl/worksheets/sheet1.xml"))->size();
    return size;
}

// The peak resident memory of reading the 100,000-row workbook, over its
// inflated sheet XML (counter peak_over_xml, target 1.5), reported as the
// time in GB of memory: parseXlsxBytes, which reads the sheet as a stream of
// rows (ours), against the reading of the whole text (every entry inflated,
// the sheet decoded whole, then its rows read; the baseline).
void xlsxPeak(benchmark::State& st, bool streamed)
{
    const QByteArray& bytes = xlsxBytes();
    const qint64 xml = xlsxSheetXmlBytes();
    qint64 rise = 0;
    for (auto _ : st) {
        size_t rows = 0;
        rise = bench::peakRiseOf([&] {
            if (streamed) {
                rows = size_t(imports::parseXlsxBytes(bytes).front().rows.size());
                return;
            }
            const imports::ZipEntryMap entries = imports::readZipEntries(bytes);
            const auto part = [&](const char* name) {
                const QByteArray* found = entries.find(QString::fromLatin1(name));
                return found ? QString::fromUtf8(*found) : QString();
            };
            const QStringList shared = imports::parseSharedStrings(part("xl/sharedStrings.xml"));
            const QSet<int> dates = imports::parseDateStyleIndices(part("xl/styles.xml"));
            const QString sheet = part("xl/worksheets/sheet1.xml");
            imports::WorkbookCellBudget budget(QStringLiteral("big"));
            rows = size_t(imports::parseWorksheetXml(sheet, false, dates, shared, budget).size());
        });
        if (rows != 100001)
            st.SkipWithError("wrong row count");
        st.SetIterationTime(double(rise) / 1e9);
    }
    st.counters["peak_mib"] = double(rise) / (1 << 20);
    st.counters["xml_mib"] = double(xml) / (1 << 20);
    st.counters["peak_over_xml"] = double(rise) / double(xml);
}
void xlsxPeakOurs(benchmark::State& st) { xlsxPeak(st, true); }
void xlsxPeakBaseline(benchmark::State& st) { xlsxPeak(st, false); }

// The peak resident memory of refusing an entry of 129 MiB of zeros that
// declares 1 KB (counter peak_mib, target below 200).
void zipBomb(benchmark::State& st)
{
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray deflated;
    std::vector<char> buffer(1 << 16);
    for (int i = 0; i < 129; ++i) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        zs.avail_in = uInt(zeros.size());
        const int flush = i == 128 ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zs.avail_out = uInt(buffer.size());
            deflate(&zs, flush);
            deflated.append(buffer.data(), qsizetype(buffer.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    QByteArray zip;
    const auto u16 = [&](quint32 v) { zip.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    const auto u32 = [&](quint32 v) { u16(v & 0xFFFF), u16(v >> 16); };
    zip.append("PK\x03\x04", 4), u16(20), u16(0), u16(8), u32(0), u32(0), u32(quint32(deflated.size())), u32(1024),
        u16(8), u16(0), zip.append("bomb.bin").append(deflated);
    const qsizetype dir = zip.size();
    zip.append("PK\x01\x02", 4), u16(20), u16(20), u16(0), u16(8), u32(0), u32(0), u32(quint32(deflated.size())),
        u32(1024), u16(8), u16(0), u16(0), u16(0), u16(0), u32(0), u32(0), zip.append("bomb.bin");
    const qsizetype dirSize = zip.size() - dir;
    zip.append("PK\x05\x06", 4), u16(0), u16(0), u16(1), u16(1), u32(quint32(dirSize)), u32(quint32(dir)), u16(0);
    const qint64 rise = bench::peakRiseOf([&] {
        bench::timeBestOf(
            st,
            [&] {
                try {
                    imports::readZipEntries(zip, QStringLiteral(".zip"));
                } catch (const Failure&) {
                    return size_t(1);
                }
                return size_t(0);
            },
            1);
    });
    st.counters["peak_mib"] = double(rise) / (1 << 20);
}

} // namespace

BENCHMARK(zipBomb)->Name("zip_bomb_129mib")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(csvOurs)->Name("csv_decode/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(csvBaseline)->Name("csv_decode/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(xlsxOurs)->Name("xlsx/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(xlsxBaseline)->Name("xlsx/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(xlsxPeakBaseline)->Name("xlsx_peak/baseline")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(xlsxPeakOurs)->Name("xlsx_peak/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(xlsOurs)->Name("xls/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(xlsBaseline)->Name("xls/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(gbkOurs)->Name("gbk_decode/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(gbkBaseline)->Name("gbk_decode/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(exportOurs)->Name("export/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(exportBaseline)->Name("export/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(csvMemory)->Name("csv_memory_64mib")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

ZM_BENCH_MAIN()
