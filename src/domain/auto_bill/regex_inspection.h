#pragma once

// The safety and dialect check of the user's own patterns. A user pattern
// runs on every captured payment text, in our engine and in the capture
// side's; the check admits only syntax that means the same in both and that
// cannot backtrack catastrophically, and it asks for at least one capture
// group. One left-to-right scan over UTF-16 code units, no compilation.
//
// It refuses back-references and octal escapes, named back-references, the
// anchors \A \Z \z \G, letter escapes outside d D w W s S n r t f b B x u,
// malformed \x and \u escapes, empty or unclosed brackets, "[" and set
// operators inside brackets, inline modifiers and other "(?" forms than
// (?: (?= (?! (?<= (?<! and named groups, group names other than a Latin
// letter and Latin letters or digits, unbalanced parentheses, literal
// braces, quantifiers with nothing to repeat, counts above 200 or reversed,
// possessive and doubled quantifiers, variable quantifiers in look-behinds,
// repeated groups holding variable quantifiers or empty or overlapping
// branches, unbounded quantifiers on the same atom kind back to back, more
// than 3 adjacent overlapping unbounded quantifiers, two unbounded
// wildcards separated only by white space or zero-width items, more than 4
// unbounded wildcards, and patterns without a capture group.

#include <QString>

#include <optional>

namespace zm::auto_bill {

// None for an acceptable pattern, else the Chinese message of the first
// problem met (shown to the user as it stands).
std::optional<QString> inspectCustomRegexSafetyAndDialect(const QString& pattern);

} // namespace zm::auto_bill
