#pragma once

// Recognised text to bill candidates: the pure rules that read the text of a
// photographed receipt, a screenshot of a bill list or a payment page (an OCR
// engine's answer, a pasted or shared text) into `OcrBillCandidate` values
// the user reviews before booking. They read no database, no settings and no
// clock: the caller hands in the text, the reference year (its local
// calendar year) and the current time.
//
// Four layouts are tried in order: a payment detail page (labelled fields
// and one headline amount), a bill list with signed amounts (one bill per
// amount line, titled by the lines above it), a shop receipt (its last total
// line) and, when none fits, each line read by the colloquial bill reader.
// Every pattern is ECMAScript source compiled once through core/ecma_regex
// (`\s` includes U+3000, `\d` is ASCII only). Dates are local wall-clock
// times (core/local_zone); a day past the month's end or seconds of 60 and
// more roll over as the calendar does. A month-day date whose year is the
// reference year (no month heading above it, no full date) and that lies
// more than 24 hours after now is taken in the previous year: a list read on
// 2 January that holds "12-30" means last December.
//
// Nothing here fails on text: an unreadable amount or date gives none, and a
// text that fits no layout gives no candidate.

#include "core/ecma_regex.h"
#include "core/money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::recognition {

struct OcrBillCandidateChange;

// One bill read from text, for review before booking.
struct OcrBillCandidate {
    int index = 0; // identifies the candidate within its list
    int type = 0; // 0 expense, 1 income
    Money money = Money::zero(); // positive; "CNY" from the text rules
    std::optional<Money> discount; // only AI bills carry one
    qint64 recordTime = 0; // epoch ms
    QString title;
    QString remark;
    std::optional<QString> categoryHint;
    std::optional<QString> assetHint;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<QString> currency; // named by the text; `money` stays "CNY"
    bool selected = true;

    // A copy with the given fields replaced; an absent one keeps its value,
    // so a copy never clears the category or the account.
    OcrBillCandidate copyWith(const OcrBillCandidateChange& change) const;

    bool operator==(const OcrBillCandidate&) const = default;
};

struct OcrBillCandidateChange {
    std::optional<qint64> assetId;
    std::optional<qint64> categoryId;
    std::optional<Money> money;
    std::optional<QString> remark;
    std::optional<bool> selected;
    std::optional<int> type;
};

// The candidates of the text (possibly none); `year` is the reference year.
QList<OcrBillCandidate> parseOcrBillCandidates(const QString& text, int year, qint64 nowMs);

// The layouts; `lines` are the trimmed non-empty lines, `text` the whole
// normalised text.
std::optional<OcrBillCandidate> parseBillDetailCandidate(const QStringList& lines, int year, qint64 nowMs,
                                                         const QString& text);
QList<OcrBillCandidate> parseLedgerListCandidates(const QStringList& lines, int year, qint64 nowMs);
std::optional<OcrBillCandidate> parseSingleReceiptCandidate(const QStringList& lines, int year, qint64 nowMs,
                                                            const QString& text);
QList<OcrBillCandidate> parseColloquialLines(const QStringList& lines, qint64 nowMs);

// The amount of a fragment ("1,234.5"): positive, at scale 2 rounded half up,
// within 64 bits, in "CNY"; else none.
std::optional<Money> parsePositiveMoney(const QString& text);

// The local time a line states: a full date, else a month and day in `year`;
// 12:00 without a time. With `pastOfMs`, a month-day date more than 24 hours
// after it is taken in the year before. None when the line states no date
// or an impossible one (month, day, hour or minute out of range).
std::optional<qint64> tryExtractLineDateMs(const QString& line, int year,
                                           std::optional<qint64> pastOfMs = std::nullopt);

// A heading, filter, summary, month heading, order number or status line.
bool isLedgerNoiseLine(const QString& line);

// The category name the text suggests ("餐饮", "交通", "购物", "娱乐", "医疗",
// "话费", "工资"), or none.
std::optional<QString> inferOcrCategory(const QString& text);

// The four shared patterns: a line that is only a signed amount; a signed
// amount with decimals inside a line; a detail page's field label; a
// detail page's headline amount.
const EcmaRegex& signedAmountWholeLinePattern();
const EcmaRegex& signedAmountInlinePattern();
const EcmaRegex& detailMarkerPattern();
const EcmaRegex& detailHeadlineAmountLinePattern();

// Every pattern the rules compile, once each (the benchmark's baseline).
QList<const EcmaRegex*> ocrBillPatterns();

} // namespace zm::recognition
