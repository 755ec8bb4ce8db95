// Builds BIFF8 workbook streams and OLE2 compound files for the XLS
// reader's tests: records as given (split shared strings, charts, odd
// lengths), the stream in ordinary sectors or in the mini stream.
#pragma once

#include "data/import/zip_builder.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

namespace zm::test {

// The length field has 16 bits, so data must stay below 65,536 bytes; longer data has to be split
// into several records by the caller.
inline QByteArray biffRecord(quint16 type, const QByteArray& data)
{
    QByteArray out;
    putU16(out, type);
    putU16(out, quint32(data.size()));
    return out + data;
}

inline QByteArray u16Bytes(quint32 v)
{
    QByteArray b;
    putU16(b, v);
    return b;
}

inline QByteArray u32Bytes(quint32 v)
{
    QByteArray b;
    putU32(b, v);
    return b;
}

// Copies the double as it lies in memory, which is the file's low-byte-first order on a
// little-endian host.
inline QByteArray f64Bytes(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

// A BIFF8 unicode string: count, flags, characters (one or two bytes each).
inline QByteArray biffString(const QString& text, bool wide)
{
    // The count is in UTF-16 units whatever the width: "中文" gives 2, followed by four bytes of
    // characters. The narrow form keeps the low byte of each unit, so it suits text up to U+00FF.
    QByteArray b = u16Bytes(quint32(text.size()));
    b.append(char(wide ? 1 : 0));
    for (QChar c : text) {
        if (wide)
            putU16(b, c.unicode());
        else
            b.append(char(c.unicode()));
    }
    return b;
}

// Opens a substream: 5 for the globals, 0x10 for a worksheet, 0x20 for a chart. Each needs its own
// end record, 0x000A.
inline QByteArray bofRecord(quint16 substream)
{
    return biffRecord(0x0809, u16Bytes(0x0600) + u16Bytes(substream) + QByteArray(12, '\0'));
}

// xf is an index into XlsWorkbookBuild::cellFormats, not a number format id.
inline QByteArray cellHeader(int row, int col, int xf) { return u16Bytes(row) + u16Bytes(col) + u16Bytes(xf); }

struct XlsSheetBuild {
    QString name;
    QByteArray cells; // the records between BOF and EOF
    int visibility = 0;
};

// A workbook stream: globals (date system, formats, cell formats, shared
// strings given as chunks, sheets) and the sheets.
struct XlsWorkbookBuild {
    bool date1904 = false;
    std::vector<std::pair<int, QString>> formats;
    std::vector<int> cellFormats; // number format id of each XF
    std::vector<QByteArray> sstChunks; // SST data, then CONTINUE data
    std::vector<XlsSheetBuild> sheets;
};

// The globals name the stream offset of each sheet before the sheets are written, so the offsets
// go out as zero and are filled in once each sheet's start is known.
inline QByteArray buildBiffWorkbook(const XlsWorkbookBuild& b)
{
    QByteArray globals = bofRecord(5);
    if (b.date1904)
        globals += biffRecord(0x0022, u16Bytes(1));
    for (const auto& [id, code] : b.formats)
        globals += biffRecord(0x041E, u16Bytes(id) + biffString(code, true));
    for (int id : b.cellFormats)
        globals += biffRecord(0x00E0, u16Bytes(0) + u16Bytes(id) + QByteArray(16, '\0'));
    for (size_t i = 0; i < b.sstChunks.size(); ++i)
        globals += biffRecord(i == 0 ? 0x00FC : 0x003C, b.sstChunks[i]);
    std::vector<qsizetype> positionAt;
    for (const XlsSheetBuild& s : b.sheets) {
        // The offset field comes right after the 4-byte record header. With no formats or strings,
        // the globals hold just the 20-byte BOF here, so the first field is at 24.
        positionAt.push_back(globals.size() + 4);
        QByteArray data = u32Bytes(0);
        data.append(char(s.visibility));
        data.append(char(0));
        // A sheet name has a one-byte count where biffString writes two, so it is put together by
        // hand.
        data.append(char(s.name.size()));
        data.append(char(1));
        for (QChar c : s.name)
            putU16(data, c.unicode());
        globals += biffRecord(0x0085, data);
    }
    globals += biffRecord(0x000A, QByteArray());
    QByteArray stream = globals;
    for (size_t i = 0; i < b.sheets.size(); ++i) {
        const QByteArray position = u32Bytes(quint32(stream.size()));
        stream.replace(positionAt[i], 4, position);
        stream += bofRecord(0x10) + b.sheets[i].cells + biffRecord(0x000A, QByteArray());
    }
    return stream;
}

// An OLE2 file of 512-byte sectors holding `stream` as "Workbook" (in the
// mini stream when shorter than 4,096 bytes).
inline QByteArray buildOle2(const QByteArray& stream, const QString& streamName = QStringLiteral("Workbook"))
{
    // The sectors go in the order FAT, one directory sector, mini FAT, data. Sector n starts at
    // byte (n + 1) * 512, because the header takes the first 512.
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatMark = 0xFFFFFFFD;
    const bool mini = stream.size() < 4096;
    const qsizetype miniSectors = mini ? (stream.size() + 63) / 64 : 0;
    const qsizetype miniFatSectors = mini ? (miniSectors + 127) / 128 : 0;
    const qsizetype dataBytes = mini ? miniSectors * 64 : stream.size();
    const qsizetype dataSectors = (dataBytes + 511) / 512;
    qsizetype fatSectors = 1;
    // The FAT maps its own sectors too, so its size is found by trying. One FAT sector has 128
    // entries: without a mini FAT, 126 data sectors fit beside the FAT and the directory, and 127
    // need a second FAT sector.
    while (fatSectors * 128 < fatSectors + 1 + miniFatSectors + dataSectors)
        ++fatSectors;
    const quint32 dirSector = quint32(fatSectors);
    const quint32 miniFatStart = dirSector + 1;
    const quint32 dataStart = miniFatStart + quint32(miniFatSectors);
    const qsizetype total = dataStart + dataSectors;

    std::vector<quint32> fat(size_t(fatSectors * 128), kFree);
    for (qsizetype i = 0; i < fatSectors; ++i)
        fat[size_t(i)] = kFatMark;
    fat[dirSector] = kEnd;
    for (qsizetype i = 0; i < miniFatSectors; ++i)
        fat[size_t(miniFatStart + i)] = i + 1 < miniFatSectors ? quint32(miniFatStart + i + 1) : kEnd;
    for (qsizetype i = 0; i < dataSectors; ++i)
        fat[size_t(dataStart + i)] = i + 1 < dataSectors ? quint32(dataStart + i + 1) : kEnd;

    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += QByteArray(16, '\0') + u16Bytes(0x3E) + u16Bytes(3) + u16Bytes(0xFFFE) + u16Bytes(9) + u16Bytes(6)
        + QByteArray(6, '\0') + u32Bytes(0) + u32Bytes(quint32(fatSectors)) + u32Bytes(dirSector) + u32Bytes(0)
        + u32Bytes(4096) + u32Bytes(mini ? miniFatStart : kEnd) + u32Bytes(quint32(miniFatSectors)) + u32Bytes(kEnd)
        + u32Bytes(0);
    // The header lists up to 109 FAT sectors and no further list is written, which limits a file
    // to 109 * 128 = 13,952 sectors, about 7 MB.
    for (int i = 0; i < 109; ++i)
        header += u32Bytes(i < fatSectors ? quint32(i) : kFree);

    // The name length counts bytes and includes the closing zero: "Root Entry" gives 22. The three
    // tree links all say none, so a stream is found by going through the entries, not by following
    // links.
    const auto dirEntry = [](const QString& name, int type, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (qsizetype i = 0; i < name.size(); ++i) {
            e[2 * i] = char(name[i].unicode() & 0xFF);
            e[2 * i + 1] = char(name[i].unicode() >> 8);
        }
        const QByteArray length = u16Bytes(quint32((name.size() + 1) * 2));
        e.replace(64, 2, length);
        e[66] = char(type);
        const QByteArray none = u32Bytes(kFree);
        e.replace(68, 4, none);
        e.replace(72, 4, none);
        e.replace(76, 4, none);
        e.replace(116, 4, u32Bytes(start));
        e.replace(120, 4, u32Bytes(size));
        return e;
    };
    // For a short stream the root entry owns the data sectors and the workbook starts at mini
    // sector 0; otherwise the workbook entry points at the data sectors itself. The 256 zero bytes
    // are two unused entries that fill the sector.
    QByteArray directory =
        dirEntry(QStringLiteral("Root Entry"), 5, mini ? dataStart : kEnd, quint32(mini ? dataBytes : 0))
        + dirEntry(streamName, 2, mini ? 0 : dataStart, quint32(stream.size())) + QByteArray(256, '\0');

    QByteArray out = header;
    for (quint32 v : fat)
        out += u32Bytes(v);
    out += directory;
    if (mini) {
        QByteArray miniFat;
        for (qsizetype i = 0; i < miniFatSectors * 128; ++i)
            miniFat += u32Bytes(i < miniSectors ? (i + 1 < miniSectors ? quint32(i + 1) : kEnd) : kFree);
        out += miniFat;
    }
    QByteArray data = stream;
    data.resize(dataSectors * 512, '\0');
    out += data;
    Q_ASSERT(out.size() == (total + 1) * 512);
    return out;
}

} // namespace zm::test
