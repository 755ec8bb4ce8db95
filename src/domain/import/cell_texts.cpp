#include "domain/import/cell_texts.h"

#include <cstring>

namespace zm::imports {

namespace {

QString emptyText() { return QString(reinterpret_cast<const QChar*>(u""), 0); }

} // namespace

char16_t* CellTextArena::room(qsizetype n)
{
    if (n > kLongText) {
        m_long = QString(n, Qt::Uninitialized);
        m_inLong = true;
        return reinterpret_cast<char16_t*>(m_long.data());
    }
    m_inLong = false;
    // A text and its NUL always fit in a fresh block.
    if (!m_block.d_ptr() || m_used + n + 1 > m_block.constAllocatedCapacity()) {
        m_block = QStringPrivate(QTypedArrayData<char16_t>::allocate(kBlockChars));
        m_used = 0;
    }
    return m_block.data() + m_used;
}

QString CellTextArena::commit(qsizetype length)
{
    if (m_inLong) {
        m_inLong = false;
        m_long.truncate(length);
        return length == 0 ? emptyText() : std::move(m_long);
    }
    if (length == 0)
        return emptyText();
    char16_t* start = m_block.data() + m_used;
    start[length] = 0;
    m_used += length + 1;
    m_block.d_ptr()->ref();
    return QString(QStringPrivate(m_block.d_ptr(), start, length));
}

QString CellTextArena::text(QStringView text)
{
    if (text.isEmpty())
        return emptyText();
    char16_t* out = room(text.size());
    std::memcpy(out, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return commit(text.size());
}

QString CellTextArena::latin1(const char* p, qsizetype n)
{
    if (n == 0)
        return emptyText();
    char16_t* out = room(n);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char16_t(quint8(p[i]));
    return commit(n);
}

QString CellTexts::cell(qsizetype column, QStringView text)
{
    if (text.isEmpty() || column >= kRecentColumns)
        return m_arena.text(text);
    if (qsizetype(m_recent.size()) <= column)
        m_recent.resize(size_t(column) + 1);
    Recent& recent = m_recent[size_t(column)];
    if (recent.resting > 0) {
        --recent.resting;
        return m_arena.text(text);
    }
    if (++recent.looks == kWindow) {
        if (recent.hits < kFewHits)
            recent.resting = kRest;
        recent.looks = recent.hits = 0;
    }
    // Compared by hand: QString's comparison is a call of its own.
    for (const QString& known : recent.texts) {
        if (known.size() == text.size()
            && std::memcmp(known.constData(), text.utf16(), size_t(text.size()) * sizeof(char16_t)) == 0) {
            ++recent.hits;
            return known;
        }
    }
    QString made = m_arena.text(text);
    recent.texts[size_t(recent.next)] = made;
    recent.next = (recent.next + 1) % kRecentTexts;
    return made;
}

} // namespace zm::imports
