// The texts of a decoded file's cells, made without an allocation each: a
// cell's QString points into a block of characters that many cells share
// (Qt's own string header and reference count, so copies, edits and
// lifetimes behave as for any QString; an edit of a shared text copies it
// first). A block lives while any of its texts does. Each text in a block
// ends with a NUL, so utf16() reads a terminated string as usual.
//
// CellTexts adds the sharing the readers apply to columns: a cell equal to
// one of the last few texts of its column is that text.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <vector>

namespace zm::imports {

class CellTextArena {
public:
    CellTextArena() = default;
    CellTextArena(const CellTextArena&) = delete;
    CellTextArena& operator=(const CellTextArena&) = delete;

    // A text equal to `text`; an empty text (not null, as
    // QStringView::toString gives) for an empty one.
    QString text(QStringView text);
    // A text of the Latin-1 characters [p, p + n).
    QString latin1(const char* p, qsizetype n);

    // Room for at most `n` characters of the next text, to be written by
    // the caller and ended by commit(); valid until the next call.
    char16_t* room(qsizetype n);
    // The text of the first `length` characters written into room(n),
    // length ≤ n; an empty text for length 0.
    QString commit(qsizetype length);

private:
    static constexpr qsizetype kBlockChars = 16384;
    // Texts longer than this get a string of their own.
    static constexpr qsizetype kLongText = kBlockChars / 8;

    QStringPrivate m_block; // holds one reference to the current block
    qsizetype m_used = 0;
    QString m_long; // the room of a long text
    bool m_inLong = false;
};

class CellTexts {
public:
    // The text of a cell of `column`: an equal one among the last texts of
    // that column when there is one, else a new text remembered in place of
    // the oldest. Equal in any case to `text`.
    QString cell(qsizetype column, QStringView text);
    // A new text, not remembered.
    QString text(QStringView text) { return m_arena.text(text); }
    CellTextArena& arena() { return m_arena; }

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
        std::array<QString, kRecentTexts> texts;
        int next = 0;
        int looks = 0; // in the current window
        int hits = 0; // in the current window
        int resting = 0; // texts still to write without a look
    };

    CellTextArena m_arena;
    std::vector<Recent> m_recent;
};

} // namespace zm::imports
