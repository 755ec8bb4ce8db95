/*
 * Packs the text cells of rows into shared blocks of UTF-16 units and hands out strings that view
 * slices of them. A cell is tested first, then room is made, then it is decoded at the fill mark,
 * which moves past the text and its NUL. A cell that fails the tests takes the ordinary field
 * read. Block and fill mark carry over from one read to the next.
 */
#include "data/db/text_blocks.h"

#include <algorithm>
#include <cstring>

namespace zm::db {

namespace {

// The code units of one block: 32 KiB, below the size the allocator maps
// on its own, and as much as one surviving text keeps alive.
constexpr qsizetype kBlockUnits = 16 * 1024;

} // namespace

bool TextBlocks::isAscii(QByteArrayView bytes)
{
    // OR-ing all bytes together keeps the top bit if one byte has it, so a single comparison at
    // the end decides for the whole cell.
    unsigned char high = 0;
    for (const char c : bytes)
        high |= static_cast<unsigned char>(c);
    return !bytes.isEmpty() && high < 0x80;
}

bool TextBlocks::blockDecodable(QByteArrayView bytes)
{
    if (bytes.isEmpty() || std::memchr(bytes.data(), 0xed, static_cast<size_t>(bytes.size())))
        return false;
    if (bytes.startsWith("\xef\xbb\xbf"))
        return false;
    return bytes.isValidUtf8();
}

void TextBlocks::makeRoom(qsizetype units)
{
    if (!m_block.isNull() && m_block.size() - m_used >= units)
        return;
    // The old block is only let go here; texts cut from it keep it alive. A text longer than a
    // block gets one of its own size.
    m_block = QString(std::max(kBlockUnits, units), Qt::Uninitialized);
    m_used = 0;
}

void TextBlocks::read(const RowCursor& row, int pos, QString& out, const TableInfo& t, int col)
{
    if (row.kind(pos) == RowCursor::Kind::text) {
        const QByteArrayView bytes = row.utf8(pos);
        const bool ascii = isAscii(bytes);
        if (ascii || blockDecodable(bytes)) {
            // Valid UTF-8 gives at most one code unit per byte.
            makeRoom(bytes.size() + 1);
            // data_ptr() does not detach. A detaching access would copy the block as soon as one
            // earlier text shares it.
            QString::DataPointer& block = m_block.data_ptr();
            char16_t* const start = block.data() + m_used;
            char16_t* const end = ascii
                ? std::copy(reinterpret_cast<const unsigned char*>(bytes.begin()),
                            reinterpret_cast<const unsigned char*>(bytes.end()), start)
                : reinterpret_cast<char16_t*>(m_decoder.appendToBuffer(reinterpret_cast<QChar*>(start), bytes));
            *end = u'\0';
            const qsizetype size = end - start;
            m_used += size + 1;
            QString::DataPointer text(block.d_ptr(), start, size);
            // A pointer built from a raw header takes no reference, so it is counted by hand;
            // otherwise the block would be freed under its texts.
            text.ref();
            out = QString(std::move(text));
            return;
        }
    }
    detail::readField(row, pos, out, t, col);
}

} // namespace zm::db
