// Builds ZIP archives byte by byte for the import reader's tests, including
// the damaged and hostile ones no archiver writes: any name bytes, flags,
// method and declared sizes, stored or deflated data, an archive comment.
#pragma once

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <optional>
#include <vector>

namespace zm::test {

// One archive entry as buildZip writes it, with no check that its fields agree. With only a name
// and data set, the data is deflated and its true size declared.
struct ZipBuildEntry {
    QByteArray name{};
    QByteArray data{}; // the uncompressed bytes (ignored when `raw` is set)
    quint16 method = 8;
    quint16 flags = 0;
    // Once set it is used even when empty: an engaged empty array writes zero stored bytes. The
    // CRC and the default declared size still come from `data`.
    std::optional<QByteArray> raw{}; // the stored data as given
    std::optional<quint32> declaredSize{}; // the uncompressed size written
};

// Writes the low 16 bits, low byte first, as ZIP fields are laid out: 0x0800 becomes 00 08. Higher
// bits are dropped, so 65536 is written as 0.
inline void putU16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

inline void putU32(QByteArray& out, quint32 v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

// Raw DEFLATE of `data`.
inline QByteArray rawDeflate(const QByteArray& data)
{
    z_stream zs{};
    // Negative window bits give a bare DEFLATE stream without zlib header or trailer, which is
    // what a ZIP entry holds.
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after the init. It leaves
    // room for the whole result, so one Z_FINISH call completes the stream, and total_out then
    // gives the length to trim to.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// Raw DEFLATE of `count` zero bytes, made in slices (the zeros are never
// held at once).
inline QByteArray rawDeflateZeros(qint64 count)
{
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    qint64 left = count;
    for (;;) {
        // A slice is at most 1 MiB, the size of the zero block fed again on each pass. 129 MiB
        // takes 129 passes; a count of 0 goes straight to Z_FINISH with no input.
        const qint64 n = std::min<qint64>(left, zeros.size());
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        zs.avail_in = uInt(n);
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int ret;
        // A full buffer can mean that more output is waiting, so deflate runs again until it
        // leaves room. Only then may next_in be set for the next slice.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            ret = deflate(&zs, flush);
            out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
        if (flush == Z_FINISH && ret == Z_STREAM_END)
            break;
    }
    deflateEnd(&zs);
    return out;
}

// Each entry goes into `out` as local header, name and data while its directory record gathers in
// `central`, which follows the last entry. Names are not made unique, so a repeated name gives two
// entries.
inline QByteArray buildZip(const std::vector<ZipBuildEntry>& entries, const QByteArray& comment = QByteArray())
{
    QByteArray out;
    QByteArray central;
    for (const ZipBuildEntry& e : entries) {
        // A method other than 8 leaves the data as it is, so any method number can be declared
        // over plain bytes.
        const QByteArray stored = e.raw ? *e.raw : (e.method == 8 ? rawDeflate(e.data) : e.data);
        const quint32 crc =
            quint32(::crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
        const quint32 size = e.declaredSize.value_or(quint32(e.data.size()));
        // Taken before the local header is appended, because the directory record must point at
        // that header. The first entry gets 0; after a 5-byte name and 7 stored bytes the second
        // gets 30 + 5 + 7 = 42.
        const quint32 offset = quint32(out.size());
        out.append("PK\x03\x04", 4);
        putU16(out, 20);
        putU16(out, e.flags);
        putU16(out, e.method);
        putU32(out, 0);
        putU32(out, crc);
        putU32(out, quint32(stored.size()));
        putU32(out, size);
        putU16(out, quint32(e.name.size()));
        putU16(out, 0);
        out.append(e.name);
        out.append(stored);
        central.append("PK\x01\x02", 4);
        putU16(central, 20);
        putU16(central, 20);
        putU16(central, e.flags);
        putU16(central, e.method);
        putU32(central, 0);
        putU32(central, crc);
        putU32(central, quint32(stored.size()));
        putU32(central, size);
        putU16(central, quint32(e.name.size()));
        putU16(central, 0);
        putU16(central, 0);
        putU16(central, 0);
        putU16(central, 0);
        putU32(central, 0);
        putU32(central, offset);
        central.append(e.name);
    }
    const quint32 dirOffset = quint32(out.size());
    out.append(central);
    out.append("PK\x05\x06", 4);
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, quint32(entries.size()));
    putU16(out, quint32(entries.size()));
    putU32(out, quint32(central.size()));
    putU32(out, dirOffset);
    putU16(out, quint32(comment.size()));
    out.append(comment);
    return out;
}

// A minimal XLSX workbook: the given sheets (name, worksheet XML) with a
// workbook, its relationships, optional shared strings and styles.
struct XlsxBuild {
    std::vector<std::pair<QString, QString>> sheets;
    QString sharedStrings;
    QString styles;
    QString workbookPr;
    bool relationships = true;
    std::vector<ZipBuildEntry> extra;
};

inline QByteArray buildXlsx(const XlsxBuild& b)
{
    std::vector<ZipBuildEntry> entries;
    entries.push_back({"[Content_Types].xml", "<Types/>"});
    QString workbook = QStringLiteral("<?xml version=\"1.0\"?><workbook xmlns:r=\"r\">") + b.workbookPr + "<sheets>";
    QString rels = QStringLiteral("<Relationships>");
    for (size_t i = 0; i < b.sheets.size(); ++i) {
        const QString n = QString::number(i + 1);
        // Both values go in with one arg call, so a "%2" inside a sheet name is not replaced in
        // turn. The name is not escaped and must already be valid attribute text.
        workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(b.sheets[i].first, n);
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"t/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(n);
        entries.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(n).toUtf8(), b.sheets[i].second.toUtf8()});
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    entries.push_back({"xl/workbook.xml", workbook.toUtf8()});
    if (b.relationships)
        entries.push_back({"xl/_rels/workbook.xml.rels", rels.toUtf8()});
    if (!b.sharedStrings.isEmpty())
        entries.push_back({"xl/sharedStrings.xml", b.sharedStrings.toUtf8()});
    if (!b.styles.isEmpty())
        entries.push_back({"xl/styles.xml", b.styles.toUtf8()});
    for (const ZipBuildEntry& e : b.extra)
        entries.push_back(e);
    return buildZip(entries);
}

} // namespace zm::test
