// The sharing the readers apply to the texts of a column: a cell equal to
// one of the last few texts of its column takes that text's place in its
// table instead of a copy. Most columns of a bill file repeat (type, book,
// category, currency, account), and a shared text costs neither a copy nor
// its memory.
#pragma once

#include "domain/import/import_sheet.h"

#include <QStringView>

#include <array>
#include <vector>

namespace zm::imports {

class ColumnTexts {
public:
    explicit ColumnTexts(SheetRows& table) : m_table(table) {}

    // The text of a cell of `column`: an equal one among the last texts of
    // that column when there is one, else a new text of the table
    // remembered in place of the oldest. Equal in any case to `text`.
    SheetText cell(qsizetype column, QStringView text);
    // The same for the `length` characters a reader wrote at `room`, the
    // start of its table's textRoom(): an equal recent text, or those
    // characters committed as a new text.
    SheetText cellInRoom(qsizetype column, const char16_t* room, qsizetype length);
    // A new text, not remembered.
    SheetText text(QStringView text) { return m_table.addText(text); }
    SheetRows& table() { return m_table; }

private:
    static constexpr int kRecentTexts = 32;
    static constexpr qsizetype kRecentColumns = 64;
    // A column whose texts seldom repeat (times, remarks) is not looked up:
    // after a window of kWindow new-or-shared texts with fewer than kFewHits
    // shared, the next kRest texts of it are written without a look.
    static constexpr int kWindow = 256;
    static constexpr int kFewHits = 16;
    static constexpr int kRest = 4096;
    struct Recent {
        std::array<SheetText, kRecentTexts> texts{};
        int next = 0;
        int looks = 0; // in the current window
        int hits = 0; // in the current window
        int resting = 0; // texts still to write without a look
    };

    // The text of cell() for `text`, made by `store` when no recent one
    // reads the same.
    template <typename Store>
    SheetText lookUp(qsizetype column, QStringView text, Store store);

    SheetRows& m_table;
    std::vector<Recent> m_recent;
};

} // namespace zm::imports
