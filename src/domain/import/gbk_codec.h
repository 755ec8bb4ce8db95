// GBK (code page 936) without platform code pages: a strict decoder for bill
// files and ZIP entry names and a lenient encoder for the CSV export. One
// byte is ASCII; two bytes map through a table of 23,940 positions (lead
// 0x81-0xFE, trail 0x40-0x7E and 0x80-0xFE) generated from glibc's iconv
// (tools/make-gbk-table), whose user-defined areas stay unmapped. The tables
// are built once, on first use, and only read afterwards.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace zm::imports {

// A byte sequence that is not GBK. Not a Failure: callers catch it and try
// another encoding.
class GbkDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GbkCodec {
public:
    GbkCodec() = delete;

    // The text of `bytes`. Throws GbkDecodeError at the first bad byte:
    // "Unexpected NUL byte in GBK text", "Invalid GBK byte" (0x80, 0xFF),
    // "Truncated GBK double-byte sequence" (a last lead byte) or
    // "Invalid GBK byte pair" (a trail out of range or an unmapped position).
    static QString decode(const QByteArray& bytes);
    static QString decode(const char* data, qsizetype size);

    // The GBK bytes of `text`; never fails. U+00A5 is written A3 A4; a code
    // point without a GBK code (every one above U+FFFF, lone surrogates)
    // becomes "?".
    static QByteArray encode(const QString& text);

    // Number of positions of the two-byte table.
    static constexpr int kPositions = 126 * 190;
    // The UTF-16 unit of a position (0: unmapped), for the table's tests.
    static char16_t unitAt(int position);
    // The two bytes of a position (lead × 256 + trail).
    static quint16 codeOfPosition(int position);
};

} // namespace zm::imports
