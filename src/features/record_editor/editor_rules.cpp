/*
 * Turns keypad tokens into edits of an amount expression, checks and evaluates it, and settles
 * which accounts and budget default a new record starts with. An edit is built as a candidate
 * text, normalised by the entry functions and then checked operand by operand; if the check fails,
 * the caller gets its old value back, selection included. Evaluation is a separate step, so a
 * half-typed expression can stay in the field. The account rules combine the book bindings with
 * the account list, and reconciliation takes its usability test as a callback.
 */
#include "features/record_editor/editor_rules.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "data/ledger/ledger_records.h"
#include "domain/entry/keypad.h"
#include "domain/entry/plain_amount.h"

#include <Qt>

#include <algorithm>

namespace zm::editor {

namespace {

const QString kResultNegative = QStringLiteral("计算结果不能小于 0");
// Bound by reference, so the expression check reports the same text object as the plain amount
// rules.
const QString& kOverMaximum = entry::kPlainAmountOverMaximum;

// Knows only the normalised symbols × and ÷. Text that may hold * or / has to be converted before
// it is tested here.
bool isOperatorChar(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QChar(0x00D7) || c == QChar(0x00F7);
}

// Only the first character can be a sign; a + or - anywhere later counts as an operator and
// separates operands.
bool isSign(const QString& s, int i)
{
    return i == 0 && !s.isEmpty() && (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-'));
}

// A lone sign left by an edit becomes the empty text.
QString dropLoneSign(const QString& s)
{
    if (s == QLatin1String("-") || s == QLatin1String("+"))
        return QString();
    return s;
}

bool isBackspaceKey(const QString& key)
{
    return key.trimmed().toUpper() == QLatin1String("BACKSPACE") || key == QStringLiteral("⌫");
}

// Clamps the cursor into 0 to the text length, so callers may pass a position computed before the
// text got shorter, or -1, which becomes 0.
KeypadValue collapsed(const QString& text, int cursor)
{
    const int c = std::clamp(cursor, 0, int(text.size()));
    return {text, c, c};
}

// The ends may come in either order, so callers take min and max themselves. A range reaching past
// the text counts as no range.
bool hasRange(const KeypadValue& v)
{
    return v.selectionStart >= 0 && v.selectionEnd >= 0 && v.selectionStart != v.selectionEnd
        && std::max(v.selectionStart, v.selectionEnd) <= v.text.size();
}

// True only when a character follows the cursor. A cursor at the end, a missing selection (-1/-1)
// and an empty text all fail, and the callers then edit at the end.
bool hasInnerCursor(const KeypadValue& v)
{
    return v.selectionStart == v.selectionEnd && v.selectionStart >= 0 && v.selectionStart <= v.text.size() - 1;
}

KeypadValue applyBackspace(const KeypadValue& value)
{
    if (value.text.isEmpty())
        return collapsed(QString(), 0);
    if (hasRange(value)) {
        const int start = std::min(value.selectionStart, value.selectionEnd);
        const int end = std::max(value.selectionStart, value.selectionEnd);
        QString next = value.text;
        next.remove(start, end - start);
        next = dropLoneSign(entry::sanitizeKeypadExpression(next));
        // Deleting an operator joins its neighbours: without the + in 88888888888+1 the operand
        // becomes 888888888881, above the maximum, so the deletion is refused.
        if (!areAllOperandsValid(next))
            return value;
        // Normalising can shorten the text further, so the old start is capped at the new length.
        return collapsed(next, std::min(start, int(next.size())));
    }
    if (hasInnerCursor(value)) {
        const int at = value.selectionStart;
        if (at == 0)
            return value;
        QString next = value.text;
        next.remove(at - 1, 1);
        next = dropLoneSign(entry::sanitizeKeypadExpression(next));
        if (!areAllOperandsValid(next))
            return value;
        return collapsed(next, at - 1);
    }
    // With no range and no inner cursor the entry rules delete from the end; this also covers a
    // selection that does not fit the text.
    const QString next = entry::applyKeypadKey(value.text, QStringLiteral("BACKSPACE"));
    return KeypadValue::atEnd(next);
}

KeypadValue applyOneKey(const KeypadValue& value, const QString& key)
{
    const bool isOperator = entry::canonicalKeypadOperator(key.trimmed()).has_value();
    QString text = value.text;
    int position = -1; // -1: the end
    if (hasRange(value)) {
        // An operator does not replace a selection: the text stays whole and the operator goes to
        // its end. Other keys delete the selected part first.
        if (!isOperator) {
            const int start = std::min(value.selectionStart, value.selectionEnd);
            const int end = std::max(value.selectionStart, value.selectionEnd);
            text.remove(start, end - start);
            // If the selection ran to the end, nothing follows the gap and the position stays -1.
            // Selecting 34 in 12+34 leaves 12+ with start 3 equal to its size, so the key is
            // appended.
            if (start < text.size())
                position = start;
        }
    } else if (hasInnerCursor(value)) {
        position = value.selectionStart;
    }

    if (position >= 0 && position < text.size()) {
        const QString prefix = text.left(position);
        const QString suffix = text.mid(position);
        const QString edited = entry::applyKeypadKey(prefix, key);
        // An unchanged prefix means the key had no effect. Returning the original value also
        // brings back a selection that was removed from the local copy.
        if (edited == entry::sanitizeKeypadExpression(prefix))
            return value;
        const QString next = entry::sanitizeKeypadExpression(edited + suffix);
        // An insertion in the middle can change the operand that continues into the suffix, so the
        // whole expression is checked, not just its last operand.
        if (!areAllOperandsValid(next))
            return value;
        // The cursor lands behind the edited prefix, capped because normalising the joined text
        // may shorten it.
        return collapsed(next, std::min(int(edited.size()), int(next.size())));
    }
    const QString next = entry::applyKeypadKey(text, key);
    if (!isOperator && !isActiveOperandValid(next))
        return value;
    return KeypadValue::atEnd(next);
}

} // namespace

bool isEditorRecordType(int type)
{
    return std::find(std::begin(kEditorTypes), std::end(kEditorTypes), type) != std::end(kEditorTypes);
}

std::optional<int> categoryTypeForRecordType(int type)
{
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        return std::nullopt;
    if (ledger::recordTypeOf(type) == ledger::RecordType::income
        || ledger::recordTypeOf(type) == ledger::RecordType::advanceIncome)
        return 1;
    return 0;
}

bool isSegmentValid(const QString& operand)
{
    // Empty and lone-point operands must pass, or the expression could not be typed through states
    // such as 12+ or 12+. on the way to a number.
    if (operand.isEmpty() || operand == QLatin1String("."))
        return true;
    const int point = operand.indexOf(QLatin1Char('.'));
    // For 12.34 the count is 5 - 2 - 1 = 2 and passes; for 12.345 it is 6 - 2 - 1 = 3 and fails.
    if (point >= 0 && (operand.indexOf(QLatin1Char('.'), point + 1) >= 0 || operand.size() - point - 1 > 2))
        return false;
    try {
        return entry::BigRational::parseDecimal(operand).toMinorHalfUp() <= entry::maxKeypadAmountMinor();
    } catch (const Failure&) {
        return false;
    }
}

bool isActiveOperandValid(const QString& expression)
{
    const QString s = entry::sanitizeKeypadExpression(expression);
    if (s.isEmpty())
        return true;
    // Scans backwards to the nearest operator. In 12+3.4 it stops at index 2 and checks 3.4; in -5
    // the sign is no boundary, so the loop finds nothing and 5 is checked below.
    for (int i = s.size() - 1; i >= 0; --i) {
        if (isOperatorChar(s[i]) && !isSign(s, i))
            return isSegmentValid(s.mid(i + 1));
    }
    return isSegmentValid(isSign(s, 0) ? s.mid(1) : s);
}

bool areAllOperandsValid(const QString& expression)
{
    const QString s = entry::sanitizeKeypadExpression(expression);
    if (s.isEmpty())
        return true;
    int start = isSign(s, 0) ? 1 : 0;
    // Runs one step past the last character so that the final operand is checked too; the size
    // test must come first to keep s[i] in range. For 12+3 the pieces are 12 at i = 2 and 3 at i =
    // 4.
    for (int i = start; i <= s.size(); ++i) {
        if (i == s.size() || isOperatorChar(s[i])) {
            if (!isSegmentValid(s.mid(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

KeypadValue applyCustomKeypadValue(const KeypadValue& value, const QString& key)
{
    const QString word = key.trimmed().toUpper();
    if (word == QLatin1String("CLEAR"))
        return collapsed(QString(), 0);
    if (isBackspaceKey(key))
        return applyBackspace(value);
    // Two separate key presses, the second starting from the cursor the first left. Each can be
    // refused alone, so one zero may be kept where two would exceed the decimals or the maximum.
    if (key == QLatin1String("00"))
        return applyOneKey(applyOneKey(value, QStringLiteral("0")), QStringLiteral("0"));
    return applyOneKey(value, key);
}

std::optional<KeypadValue> filterAmountFieldEdit(const KeypadValue& edited)
{
    QString text = edited.text;
    // Each replacement swaps one character for one, so cursor positions stay valid. They come
    // before the character check, which knows only the normalised symbols.
    text.replace(QLatin1Char('*'), QChar(0x00D7));
    text.replace(QLatin1Char('/'), QChar(0x00F7));
    text.replace(QChar(0x2212), QLatin1Char('-'));
    for (QChar c : text) {
        // Compares code points rather than asking for any Unicode digit, so full-width and other
        // scripts' digits are refused.
        if (!(c.unicode() >= '0' && c.unicode() <= '9') && c != QLatin1Char('.') && !isOperatorChar(c))
            return std::nullopt;
    }
    // Text that needed no replacement keeps its selection; rewritten text gets a collapsed cursor
    // at the old selection end.
    if (text == edited.text)
        return edited;
    return collapsed(text, edited.selectionEnd);
}

std::optional<QString> inPlaceEvaluationError(const QString& expression)
{
    try {
        const entry::KeypadEvalResult r = entry::evaluateKeypadExpression(expression);
        if (r.dividedByZero)
            return kExpressionInvalid;
        if (r.belowZero)
            return kResultNegative;
        if (r.aboveMax)
            return kOverMaximum;
        return std::nullopt;
    } catch (const Failure& f) {
        // Only validation failures become a message for the user; any other failure goes on to the
        // caller.
        if (f.code() == FailureCode::validation)
            return kExpressionInvalid;
        throw;
    }
}

Money parseAmount(const QString& text) { return entry::parsePlainAmount(text); }

std::optional<BigInt> clampedExpressionMinor(const QString& expression)
{
    if (expression.trimmed().isEmpty())
        return std::nullopt;
    try {
        // The result flags are not looked at, so a value can come back for an expression that
        // inPlaceEvaluationError rejects. Every Failure, whatever its code, gives none.
        return entry::evaluateKeypadExpression(expression).clampedMinor;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

std::optional<bool> parseNib(const std::optional<QString>& extraInfo)
{
    if (!extraInfo || extraInfo->trimmed().isEmpty())
        return std::nullopt;
    const std::optional<Json> parsed = jsontext::tryParse(*extraInfo);
    // The contains test has to precede the lookup, because reading a missing key from a const JSON
    // object is not allowed.
    if (!parsed || !parsed->is_object() || !parsed->contains("nib"))
        return std::nullopt;
    const Json& v = (*parsed)["nib"];
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number_integer())
        return v.get<long long>() != 0;
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get<std::string>()).trimmed().toLower();
        if (s == QLatin1String("1") || s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("0") || s == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

bool categoryDefaultsExcludeBudget(const std::optional<QString>& categoryExtra,
                                   const std::optional<QString>& parentExtra)
{
    // Tests whether a value is present, not whether it is true: a category's own false wins over a
    // parent's true.
    if (const auto own = parseNib(categoryExtra))
        return *own;
    if (const auto parent = parseNib(parentExtra))
        return *parent;
    return false;
}

bool isAssetVisibleInBook(qint64 accountId, std::optional<qint64> bookId, const AccountBindings& bindings)
{
    const auto it = bindings.constFind(accountId);
    // An account without bindings is visible even when no book is given; a bound one then is not.
    if (it == bindings.constEnd() || it->isEmpty())
        return true;
    return bookId && it->contains(*bookId);
}

bool isSelectableBookAsset(qint64 accountId, const AccountBindings& bindings,
                           const std::vector<EditorAccount>& accounts, std::optional<qint64> bookId)
{
    if (accountId <= 0)
        return false;
    const auto it =
        std::find_if(accounts.begin(), accounts.end(), [&](const EditorAccount& a) { return a.id == accountId; });
    if (it == accounts.end())
        return false;
    return it->status == zm::ledger::kAccountActive && it->type != zm::ledger::kLoanAccountType
        && isAssetVisibleInBook(accountId, bookId, bindings);
}

qint64 effectiveDefaultAccountId(const AccountBindings& bindings, const std::vector<EditorAccount>& accounts,
                                 std::optional<qint64> bookId, const entry::DiyToolbarConfig& config)
{
    // Without a book there is nothing to resolve. Otherwise the accounts are reduced to id, status
    // and type, and the entry rules make the choice.
    if (!bookId)
        return -1;
    QList<entry::DiyAccountRef> refs;
    refs.reserve(qsizetype(accounts.size()));
    for (const EditorAccount& a : accounts)
        refs.append(entry::DiyAccountRef{a.id, int(a.status), int(a.type)});
    return resolveEffectiveDefaultAccountId(bindings, refs, *bookId, config);
}

ReconciledAccounts reconcileCreateModeAccounts(const FormAccounts& current, int type, bool accountsGiven, qint64 d,
                                               std::optional<qint64> previousDefaultId,
                                               const std::function<bool(qint64)>& selectable)
{
    // The previous default as a plain id, -1 for none.
    const qint64 p = previousDefaultId.value_or(-1);
    qint64 a = current.assetId;
    qint64 f = current.fromAssetId;
    qint64 t = current.toAssetId;
    const bool transfer = ledger::recordTypeOf(type) == ledger::RecordType::transfer;

    // The target is settled first because the source is compared with it below. It is only ever
    // dropped, never filled with the default.
    if (t != -1 && !selectable(t))
        t = -1;
    if (f != -1 && !selectable(f)) {
        // The default is not used when the target already holds it: with d = 5 and t = 5 the
        // source becomes -1, not a transfer from an account to itself.
        f = (accountsGiven || d == -1 || d == t) ? -1 : d;
    } else if (!accountsGiven && transfer && (f == -1 || (p != -1 && f == p))) {
        f = (d == -1 || d == t) ? -1 : d;
    }
    // Catches a source that was kept but equals the target; the target stays and the source is
    // cleared.
    if (f != -1 && f == t)
        f = -1;
    if (a == -1 || selectable(a)) {
        // With previous default 3 and new default 7, account 3 or an empty one becomes 7, while
        // account 4 stays. Without a previous default any chosen account stays. The default is
        // stored without a call to selectable.
        const bool keep = accountsGiven || transfer || (a != -1 && (p == -1 || a != p));
        if (!keep)
            a = d;
    } else {
        a = accountsGiven ? -1 : d;
    }
    ReconciledAccounts out;
    out.accounts = {a, f, t};
    out.changed = !(out.accounts == current);
    return out;
}

std::optional<QString> mapDesktopKeyToKeypadToken(int key, int modifiers, const QString& text, KeyPhase phase)
{
    if (phase == KeyPhase::up)
        return std::nullopt;
    // Shortcuts such as Ctrl+0 must not type into the amount.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return std::nullopt;
    const bool down = phase == KeyPhase::down;
    // With Shift held only + and × can result; every other combination, Shift+Backspace included,
    // gives none.
    if (modifiers & Qt::ShiftModifier) {
        if (key == Qt::Key_Equal || key == Qt::Key_Plus || text == QLatin1String("+"))
            return QStringLiteral("+");
        if (key == Qt::Key_8 || key == Qt::Key_Asterisk || text == QLatin1String("*"))
            return QStringLiteral("×");
        return std::nullopt;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar('0' + (key - Qt::Key_0)));
    if (key == Qt::Key_Period)
        return QStringLiteral(".");
    if (key == Qt::Key_Plus)
        return QStringLiteral("+");
    if (key == Qt::Key_Minus)
        return QStringLiteral("-");
    if (key == Qt::Key_Asterisk)
        return QStringLiteral("×");
    if (key == Qt::Key_Slash)
        return QStringLiteral("/");
    if (key == Qt::Key_Backspace)
        return QStringLiteral("⌫");
    // CLEAR and = answer the first press only, while digits, operators and backspace also repeat
    // when the key is held.
    if (key == Qt::Key_Delete)
        return down ? std::optional<QString>(QStringLiteral("CLEAR")) : std::nullopt;
    if (key == Qt::Key_Equal)
        return down ? std::optional<QString>(QStringLiteral("=")) : std::nullopt;
    // Falls back to the typed character for keyboard layouts whose key code matched nothing above.
    if (text == QLatin1String("+"))
        return QStringLiteral("+");
    if (text == QLatin1String("-") || text == QString(QChar(0x2212)))
        return QStringLiteral("-");
    if (text == QLatin1String("*"))
        return QStringLiteral("×");
    if (text == QLatin1String("/"))
        return QStringLiteral("/");
    if (text == QLatin1String("."))
        return QStringLiteral(".");
    if (text == QLatin1String("="))
        return down ? std::optional<QString>(QStringLiteral("=")) : std::nullopt;
    return std::nullopt;
}

bool isPrimarySubmitModifierPressed(int modifiers, bool macOS)
{
    // Checked before Control because AltGr can arrive as Control plus Alt on Windows.
    if (modifiers & Qt::AltModifier)
        return false;
    if (macOS)
        return (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::MetaModifier);
}

// Qt reports the main key as Key_Return and the numeric pad's as Key_Enter.
bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace zm::editor
