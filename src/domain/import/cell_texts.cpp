/*
 * Finds or stores the text of a cell through one lookup, where the caller's store step either
 * copies the text or commits characters already in the table's room. Each column keeps its own
 * ring of recent texts and its own hit statistics.
 */
#include "domain/import/cell_texts.h"

#include <cstring>

namespace zm::imports {

template <typename Store>
SheetText ColumnTexts::lookUp(qsizetype column, QStringView text, Store store)
{
    // Returns before store runs, so an empty cell adds nothing to the table.
    if (text.isEmpty())
        return SheetText{};
    if (column >= kRecentColumns)
        return store();
    if (qsizetype(m_recent.size()) <= column)
        m_recent.resize(size_t(column) + 1);
    Recent& recent = m_recent[size_t(column)];
    if (recent.resting > 0) {
        --recent.resting;
        return store();
    }
    // With 15 hits at the 256th look, the next 4096 texts skip the search; this look still
    // searches, and its hit counts towards the new window.
    if (++recent.looks == kWindow) {
        if (recent.hits < kFewHits)
            recent.resting = kRest;
        recent.looks = recent.hits = 0;
    }
    // Compared by hand: QStringView's comparison is a call of its own.
    for (const SheetText& known : recent.texts) {
        if (qsizetype(known.size) == text.size()
            && std::memcmp(m_table.textOf(known).utf16(), text.utf16(), size_t(text.size()) * sizeof(char16_t)) == 0) {
            ++recent.hits;
            return known;
        }
    }
    // Reached only without a match, so characters in the room stay uncommitted when a known text
    // is shared.
    const SheetText made = store();
    recent.texts[size_t(recent.next)] = made;
    recent.next = (recent.next + 1) % kRecentTexts;
    return made;
}

SheetText ColumnTexts::cell(qsizetype column, QStringView text)
{
    return lookUp(column, text, [&] { return m_table.addText(text); });
}

SheetText ColumnTexts::cellInRoom(qsizetype column, const char16_t* room, qsizetype length)
{
    return lookUp(column, QStringView(room, length), [&] { return m_table.commitText(length); });
}

} // namespace zm::imports
