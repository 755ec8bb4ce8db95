// The record editor's pure rules: cursor-aware keypad editing of the amount
// expression, the plain amount parser of the discount, fee and converted
// fields, the category defaults, the account rules of a new record and the
// desktop key map. No state, no database: the model (record_editor_notifier.h)
// applies them to its form.
#pragma once

#include "core/money.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/entry/entry_preferences.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zm::editor {

// The message of an amount expression that cannot be evaluated.
inline const QString kExpressionInvalid = QStringLiteral("算式无效或除数不能为 0");

// The record types the editor offers, in the order of its type switcher.
inline constexpr int kEditorTypes[] = {0, 1, 2, 3, 16, 9};
bool isEditorRecordType(int type);
// The category type of a record type: 1 (income) for income and advance
// income, none for transfers, 0 (expense) for every other type.
std::optional<int> categoryTypeForRecordType(int type);

// ---- amount expression -------------------------------------------------------

// The amount field's value: its text and its selection (start == end is the
// cursor; -1/-1 means no selection).
struct KeypadValue {
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;

    static KeypadValue atEnd(const QString& text) { return {text, int(text.size()), int(text.size())}; }
    bool operator==(const KeypadValue&) const = default;
};

// An operand is valid when it is empty or ".", has at most one point with at
// most two characters after it, parses as a decimal and is at most
// 88888888888.00.
bool isSegmentValid(const QString& operand);
// The last operand of the normalised expression is valid (empty is valid).
bool isActiveOperandValid(const QString& expression);
// Every operand after the optional sign is valid (empty pieces included).
bool areAllOperandsValid(const QString& expression);

// One keypad key applied at the cursor or selection: digits, ".", "00",
// operators (with their aliases), "BACKSPACE"/"⌫" and "CLEAR". A refused key
// returns the value unchanged; the result always has a collapsed cursor
// except for refusals. Keys outside the key values fail with validation
// "不支持的键盘按键：<key>".
KeypadValue applyCustomKeypadValue(const KeypadValue& value, const QString& key);

// The input rule of the amount field for pasted or typed text: "*" → "×",
// "/" → "÷", "−" → "-"; any other character than digits, ".", "+", "-",
// "×", "÷" refuses the edit (returns none).
std::optional<KeypadValue> filterAmountFieldEdit(const KeypadValue& edited);

// The message of an in-place evaluation, or none when it may replace the
// expression: "算式无效或除数不能为 0", "计算结果不能小于 0",
// "金额不能超过 88888888888.00".
std::optional<QString> inPlaceEvaluationError(const QString& expression);

// The editor's parser of plain amounts (discount, fee, converted amount):
// parsePlainAmount in "CNY" (domain/entry/plain_amount.h): empty gives 0;
// fails with its validation and scale failures, and above 88888888888.00
// with validation "金额不能超过 88888888888.00". Negative amounts pass.
Money parseAmount(const QString& text);

// The clamped minor value of an expression, or none for an empty expression
// or one the evaluator refuses.
std::optional<BigInt> clampedExpressionMinor(const QString& expression);

// ---- categories --------------------------------------------------------------

// The "nib" (not in budget) value of a category's extra_info: a bool, an
// integer (non-zero = true) or the texts "1"/"true"/"0"/"false" (trimmed, any
// case); none for anything else, malformed JSON or blank text.
std::optional<bool> parseNib(const std::optional<QString>& extraInfo);
// The exclude-budget default of a category: its own "nib", else its parent's,
// else false.
bool categoryDefaultsExcludeBudget(const std::optional<QString>& categoryExtra,
                                   const std::optional<QString>& parentExtra = std::nullopt);

// ---- accounts ----------------------------------------------------------------

// Account facts the editor's rules read.
struct EditorAccount {
    qint64 id = -1;
    QString name;
    qint64 status = 0;
    qint64 type = 0;
    QString currency; // normalised, "CNY" when blank
    qint64 sort = 0;
    BigInt balanceMinor;
    QString icon;
    QString color;

    bool operator==(const EditorAccount&) const = default;
};

using AccountBindings = QHash<qint64, QSet<qint64>>;

// True when the account has no binding rows or is bound to the book.
bool isAssetVisibleInBook(qint64 accountId, std::optional<qint64> bookId, const AccountBindings& bindings);
// An account that may be put into the form: exists, active (status 0), no
// loan account, visible in the book. False for ids not above 0.
bool isSelectableBookAsset(qint64 accountId, const AccountBindings& bindings,
                           const std::vector<EditorAccount>& accounts, std::optional<qint64> bookId);
// The default account of the book under the entry configuration, or -1.
qint64 effectiveDefaultAccountId(const AccountBindings& bindings, const std::vector<EditorAccount>& accounts,
                                 std::optional<qint64> bookId, const entry::DiyToolbarConfig& config);

struct FormAccounts {
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    bool operator==(const FormAccounts&) const = default;
};
struct ReconciledAccounts {
    FormAccounts accounts;
    bool changed = false;
};

// Keeps the accounts of a new record valid: an unusable account is dropped;
// an empty account, or one still equal to the previous default, follows the
// book's default; accounts given explicitly are never replaced by it.
ReconciledAccounts reconcileCreateModeAccounts(const FormAccounts& current, int type, bool accountsGiven,
                                               qint64 defaultAccountId, std::optional<qint64> previousDefaultId,
                                               const std::function<bool(qint64)>& selectable);

// ---- desktop keyboard --------------------------------------------------------

enum class KeyPhase { down, repeat, up };

// The keypad token of a hardware key: "0"…"9", ".", "+", "-", "×", "/", "⌫",
// "CLEAR", "="; none for every other key. `key` is a Qt::Key, `modifiers`
// Qt::KeyboardModifiers (the keypad flag marks numeric-pad keys), `text` the
// character the event carries.
std::optional<QString> mapDesktopKeyToKeypadToken(int key, int modifiers, const QString& text, KeyPhase phase);
// The primary submit modifier: Control (or Command) on macOS; Control
// without Meta elsewhere; never with Alt. `modifiers` as Qt reports them
// (on macOS Qt swaps Control and Command, both count).
bool isPrimarySubmitModifierPressed(int modifiers, bool macOS);
bool isEnterKey(int key);

} // namespace zm::editor
