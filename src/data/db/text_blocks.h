// TextBlocks: the text cells of a long read decoded into a few shared
// blocks instead of one string allocation per cell. Each text is a QString
// that views its own part of a block (its characters followed by a NUL, as
// every QString's are) and holds the block alive; it behaves as any other
// QString: a change copies it out first. A read of twenty thousand records
// with an id and a remark each then makes a few dozen allocations instead
// of forty thousand, and frees them as quickly.
#pragma once

#include "data/db/sql_value.h"
#include "data/db/table.h"

#include <QString>
#include <QStringDecoder>

namespace zm::db {

class TextBlocks {
public:
    // Reads cell `pos` of `row` (column `col` of `t`) into `out` exactly as
    // the table's own read does (detail::readField: the same text, the same
    // refusal of a NULL); texts the plain UTF-8 decoding gives alike go into
    // a block, every other cell takes the table's read.
    void read(const RowCursor& row, int pos, QString& out, const TableInfo& t, int col);

private:
    // Whether `bytes` are non-empty ASCII: each byte one code unit.
    static bool isAscii(QByteArrayView bytes);
    // Whether `bytes` decode into a block: non-empty valid UTF-8, without
    // the byte that starts the stored form of a lone surrogate and without a
    // leading byte-order mark.
    static bool blockDecodable(QByteArrayView bytes);
    // Room for `units` code units and the NUL after them in the current
    // block, a new block when it has not.
    void makeRoom(qsizetype units);

    QString m_block;
    qsizetype m_used = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

} // namespace zm::db
