// The grammar of the application's own links, `zorvelmoor://<action>?...`,
// which other programs, shortcuts, scripts and the URL tester send: the
// action, a navigation route, the parameters of a record to write at once
// (addbill) or of a text to hand to bill capture (smartbill), and the rules
// for reminder targets. Pure: the executor runs the command, resolving book,
// category, account and tag names with the database.
//
// Every refusal is Failure(validation) with its Chinese message, thrown at
// the first problem. Text lengths are UTF-16 code units; an "integer text"
// is what backup::parseLenientInteger reads. Routes are written as a path,
// then "?" and name=value pairs joined by "&", each form-encoded (a space as
// "+", every UTF-8 byte other than ASCII letters, digits, "-", ".", "_", "~"
// as "%XX"). The link is first checked as an RFC 3986 URI (raw non-ASCII
// text counts as its UTF-8 escapes); its query is decoded as a form (a
// repeated name keeps its last value; names are case-insensitive, the
// spelling that appears first later in the query winning).
#pragma once

#include "core/money.h"
#include "core/ecma_regex.h"
#include "domain/automation/url_scheme_limits.h"
#include "domain/entry/keypad.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zm::automation {

// What a link asks for.
enum class UrlSchemeAction {
    addBill, // write a record, or open the editor with showsheet
    newBill, // open the record editor prefilled
    smartBill, // hand a text to bill capture, or open the smart-entry page
    home,
    calendar,
    stat,
    drafts,
    ocr,
    internalReminder, // a reminder action: open its target or nothing
};

// How a smartbill text is handled.
enum class SmartBillUrlMode {
    automatic, // wire key "auto": ingest, confirming when capture's rules allow
    draft, // "draft": ingest as a pending draft only
    confirm, // "confirm": open the smart-entry page for the user
};

// The mode whose wire key is the trimmed, lower-cased text; none otherwise.
std::optional<SmartBillUrlMode> smartBillUrlModeFromWireKey(const QString& text);
QString wireKey(SmartBillUrlMode mode);

// The largest amount, discount or fee a link may carry (88888888888.00).
inline constexpr qint64 maxUrlSchemeAmountMinor = entry::kMaxKeypadAmountMinor;

// A record to write at once. Amounts are the link's plain numbers in CNY;
// the bill's currency is `sourceCurrency`, settled by the executor.
struct UrlAddBillParams {
    int recordType = 0;
    Money money = Money::zero(); // above 0
    std::optional<Money> discount; // never zero
    std::optional<Money> fee; // never zero
    bool feeFromTarget = false;
    std::optional<QString> sourceCurrency;
    std::optional<QString> bookRef;
    std::optional<QString> categoryRef;
    std::optional<QString> fromAssetRef;
    std::optional<QString> toAssetRef;
    QString remark; // trimmed, at most 2000
    std::optional<qint64> recordTimeMs; // none: the executor's current time
    bool excludeBudget = false;
    bool excludeExIn = false;
    QStringList tagNames;

    // money − discount for an expense, income or transfer with a discount;
    // otherwise money.
    Money netMoney() const;
    bool operator==(const UrlAddBillParams&) const = default;
};

// A text for bill capture.
struct UrlSmartBillParams {
    std::optional<QString> text; // trimmed
    bool readClipboard = false;
    SmartBillUrlMode mode = SmartBillUrlMode::automatic;
    std::optional<QString> sourceApp;
    bool operator==(const UrlSmartBillParams&) const = default;
};

// One parsed link.
struct ParsedUrlSchemeCommand {
    QString rawUri; // trimmed; the executor hashes it
    UrlSchemeAction action = UrlSchemeAction::home;
    std::optional<QString> route;
    std::optional<UrlAddBillParams> addBill; // addbill without showsheet
    std::optional<int> year; // stat only
    std::optional<int> month; // stat only
    std::optional<QString> bookRef; // addbill, newbill, stat
    std::optional<UrlSmartBillParams> smartBill; // smartbill only
    bool operator==(const ParsedUrlSchemeCommand&) const = default;
};

// The decoded parameters of a link: lower-cased names with their values.
using UrlParameters = QList<std::pair<QString, QString>>;

// The decoded query of a link (no other check); escapes that are not
// well-formed UTF-8 throw Failure(validation, "URL 链接包含无效的 UTF-8 编码").
UrlParameters urlSchemeParameters(const QString& link);
// Every pattern of the grammar, for the engine check.
QList<NamedEcmaPattern> urlSchemePatterns();

// The command of a link; throws Failure(validation), first
// urlLinkTooLongMessage() for a link of more than kLongestUrlSchemeLinkBytes
// UTF-8 bytes.
ParsedUrlSchemeCommand parseUrlScheme(const QString& link);

// The route of a link that navigation alone can serve (no database: no
// write, no book, account, category or tag name to look up, no text to
// ingest); none otherwise. Never throws.
std::optional<QString> tryResolvePureUiUrlSchemeRoute(const QString& link);

// The trimmed reminder target: "/record/new", "/reminders", "/periodic", or
// an account, debt or deposit route with a positive id; throws
// "不支持的提醒跳转路由：…" otherwise.
QString validateReminderOpenRoute(const std::optional<QString>& route);

// The amount of a link's text: an optional "¥"/"￥" or "CNY"/"RMB" before,
// "元" after, grouping commas and a leading "+" allowed, rounded half up to
// cents; throws label + "不能为空", "格式无效：…", "不能为负数", "须大于 0" or
// "不能超过 88888888888.00".
Money parseUrlMoney(const QString& text, const QString& label, bool allowZero = false);
// Epoch ms of a link's time: 13 digits as ms, 10 as seconds, compact or
// separated local date-times (a date alone at 12:00), else ISO 8601; none
// when absent or blank; throws "日期时间格式无效：…", "日期时间超出有效范围：…"
// or "不存在的日历日期：…".
std::optional<qint64> parseUrlDateTimeMs(const std::optional<QString>& text);
// The record type code a word names (0 when absent or blank); throws
// "不支持的账单类型：…".
int parseUrlRecordType(const std::optional<QString>& text);
// True for "1", "true" and "yes" in any case; false for none.
bool parseBoolFlag(const std::optional<QString>& value);
// The first of the named parameters whose trimmed value is not empty.
std::optional<QString> firstNonBlank(const UrlParameters& parameters, std::initializer_list<const char*> names);
// The record editor's route of a newbill (or addbill with showsheet) link.
ParsedUrlSchemeCommand buildNewBillNavigation(UrlSchemeAction action, const UrlParameters& parameters,
                                              const QString& link);
// The command of a smartbill link.
ParsedUrlSchemeCommand buildSmartBill(const UrlParameters& parameters, const QString& link);
// Epoch ms of a local date-time after the range and calendar checks; the
// messages name `raw`.
qint64 validatedLocalDateTime(int year, int month, int day, int hour, int minute, int second, const QString& raw);

// A route: `path`, then "?" and the form-encoded pairs when there are any.
QString buildFormRoute(const QString& path, const UrlParameters& parameters);
// One name or value form-encoded.
QString formEncode(const QString& text);

} // namespace zm::automation
