// The cell converters of the import: a date (with the pattern the first
// date of a sheet locks), an amount in minor units, a currency code, a flag,
// tags, the bill images of a row and a cut by code points. A converter that
// cannot read its cell returns none (or an empty list); the analysis turns
// that into the row's failure. Pure; only SheetDateParser keeps state.
#pragma once

#include "core/decimal.h"
#include "domain/import/import_sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>

namespace zm::imports {

// Reads the dates of one sheet. The first date that reads locks its
// pattern; from then on that pattern is tried first, leniently: the three
// hours-and-minutes forms then also take seconds, which are checked and
// dropped. A text the locked pattern refuses is read by the other forms,
// strictly, as an unlocked parser reads it (no text reads in two forms);
// the lock stays. Dates outside 1900–9999 or that do not exist give none.
class SheetDateParser {
public:
    // A parser that has locked `locked` (none: not yet locked).
    explicit SheetDateParser(std::optional<ImportDatePattern> locked = std::nullopt) : m_locked(locked) {}

    // Epoch milliseconds of the local date and time; none when the text
    // does not read.
    std::optional<qint64> parseMs(QStringView text);
    std::optional<ImportDatePattern> lockedPattern() const { return m_locked; }

private:
    qint64 localMs(const QDate& date, int secondOfDay);

    std::optional<ImportDatePattern> m_locked;
    // The last day converted: its local midnight and whether its clock
    // runs without a change of offset.
    qint64 m_day = std::numeric_limits<qint64>::min();
    qint64 m_dayStartMs = 0;
    bool m_dayRunsEvenly = false;
};

// The amount in minor units (scale 2): thousands commas, currency signs,
// "金额" and "元" and all white space are removed, then an optional "-",
// digits, an optional fraction and an optional exponent (−20..20) must
// remain; extra places round half away from zero. None for anything else
// and for values past 64 bits (checked before any arithmetic).
std::optional<BigInt> parseImportAmountMinor(QStringView text);

// The currency code a cell names: an alias ("¥", "RMB", "澳门元", …, also
// in upper case), a code of 3 to 8 letters (RMB and CNH as CNY, NTD as TWD),
// a catalogue currency's Chinese name or symbol, else the text upper-cased.
// None for a blank cell.
std::optional<QString> normalizeImportCurrencyCode(const QString& text);

// True for "1", "是", "true", "yes", "y" (trimmed, any case).
bool parseImportBool(QStringView text);

// The tags of a cell: comma-separated, "#" prefixes dropped, each cut to 20
// code points, each once, at most 8.
QStringList parseImportTags(const QString& text);

// The image names of a cell without a bundle: comma-separated, trimmed, at
// most 3; not validated.
QStringList parseImportImages(const QString& text);

// The images of a row: either attachment file names or image contents,
// never both.
struct ImportCellImages {
    QStringList fileNames;
    QList<QByteArray> images;
};

// The picture a name in a cell stands for in a bundle, or none.
using ImportImageResolver = std::function<std::optional<QByteArray>(const QString&)>;

// A row's images: its embedded pictures (at most 9), topped up with the
// resolver's pictures for the names of the cell (split at commas,
// semicolons and line breaks). Without any picture the names themselves,
// web addresses and invalid file names dropped, each once, at most 9.
ImportCellImages resolveImportCellImages(const ImportImageResolver& resolver, const QList<QByteArray>& embeddedImages,
                                         const QString& text);

// The text cut to at most `max` code points; a surrogate pair stays whole.
QString truncateRunes(const QString& text, int max);

} // namespace zm::imports
