// Patterns written in the ECMAScript dialect, run on QRegularExpression.
//
// The payment-text readers quote their patterns in ECMAScript source (non-
// Unicode mode, over UTF-16 code units). PCRE2, as Qt 6.4 configures it,
// reads the same text with another meaning in a few places: its `\s` misses
// U+3000, U+00A0, U+FEFF and U+2028; `.` matches "\r" and U+2028; `$` also
// matches before a final "\n"; `\v` is a class; `[]` and `[^]` do not parse;
// in a case-insensitive pattern its case folding joins a few units that
// ECMAScript keeps apart (k and the Kelvin sign, s and the long s, å and the
// Angstrom sign, ω and the Ohm sign, ß and ẞ, the Greek letters with iota
// subscript) and keeps apart a few that it joins. EcmaRegex translates the source once so that it matches what
// ECMAScript matches, and never sets the Unicode-properties option (that
// would make `\d` match full-width digits).
//
// Translation: `\s`/`\S` become the ECMAScript white-space set inside and
// outside brackets; `.` becomes [^\n\r\x{2028}\x{2029}]; `$` is the end of
// input only (`\z`), and in a multi-line pattern `^`/`$` stand at those four
// line terminators only; `\uXXXX` becomes `\x{XXXX}`, `\v` U+000B, `\0`
// U+0000; another escaped letter stands for the letter itself, as
// ECMAScript's identity escapes do; a literal `[` inside brackets is escaped.
// Case-insensitive: a listed unit whose ECMAScript case class differs from
// PCRE2's becomes a case-sensitive class of its ECMAScript class, and a
// bracket that PCRE2 would fold otherwise matches those units case-
// sensitively as ECMAScript folds them (a back reference still compares
// with PCRE2's folding).
//
// Subjects: PCRE2 finds no match at all in invalid UTF-16, so a lone
// surrogate in a subject is replaced by U+FFFD before matching (same length:
// offsets hold). Accepted difference: a character outside the BMP counts once
// in `.`, a bracket or a count (twice in ECMAScript).
//
// Named patterns are process-wide constants compiled on first use: declare
// `const EcmaRegex& fooPattern();` and define it with ZM_ECMA_REGEX, the
// source written in a raw string literal exactly as the rule quotes it.
// Matching a compiled pattern is thread-safe.
#pragma once

#include <QFlags>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace zm {

class EcmaRegex {
public:
    enum class Flag { ignoreCase = 1, multiline = 2 };
    Q_DECLARE_FLAGS(Flags, Flag)

    // Translates and compiles `source` at once (the JIT included). A
    // source PCRE2 cannot compile leaves isValid() false; it then matches
    // nothing.
    explicit EcmaRegex(QStringView source, Flags flags = {});

    // The PCRE2 text that means what the ECMAScript `source` means.
    static QString translate(QStringView source, Flags flags = {});

    const QString& source() const { return m_source; }
    Flags flags() const { return m_flags; }
    const QString& translated() const { return m_translated; }
    // The compiled PCRE2 pattern (a subject must be well-formed UTF-16).
    const QRegularExpression& compiled() const { return m_regex; }
    bool isValid() const { return m_regex.isValid(); }
    QString errorString() const { return m_regex.errorString(); }

    // The first match in `subject` at or after `from` (UTF-16 offsets; a
    // lone surrogate reads as U+FFFD). hasMatch() false when there is none.
    QRegularExpressionMatch match(const QString& subject, qsizetype from = 0) const;
    // Whether the pattern finds a match anywhere in `subject`.
    bool matchesIn(const QString& subject) const { return match(subject).hasMatch(); }
    // Every match from the start, in order (as a global search does).
    QRegularExpressionMatchIterator globalMatch(const QString& subject) const;
    // `subject` with every match replaced by the literal `with` (no group
    // references), the rest copied from `subject` unchanged.
    QString replaceAll(const QString& subject, QStringView with) const;

    // `subject` with each lone surrogate replaced by U+FFFD; the same string
    // (shared, not copied) when it has none.
    static QString wellFormed(const QString& subject);

private:
    QString m_source;
    Flags m_flags;
    QString m_translated;
    QRegularExpression m_regex;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EcmaRegex::Flags)

// A named pattern as the checks against an ECMAScript engine and the
// benchmarks walk them: its function's name and the function.
struct NamedEcmaPattern {
    const char* name;
    const EcmaRegex& (*pattern)();
};

} // namespace zm

// Defines `const zm::EcmaRegex& name()`: `source` (a char16_t literal)
// compiled with the optional flags on first use, thread-safe.
#define ZM_ECMA_REGEX(name, source, ...)                                    \
    const ::zm::EcmaRegex& name()                                           \
    {                                                                       \
        static const ::zm::EcmaRegex re(source __VA_OPT__(, ) __VA_ARGS__); \
        return re;                                                          \
    }
