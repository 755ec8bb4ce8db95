/*
 * Turns one parsed bill into a booked record, a pending draft or a duplicate notice, all on the
 * caller's connection. ingestCandidateIn checks the limits, reads the facts, lets guessBill
 * decide, looks for a repeat and only then calls bookRecordIn or queueDraftIn. Both writers append
 * to the recent capture log, which later ingests search for repeats, so a write without its log
 * entry would weaken that search. The outcome is also given a compact JSON form by encode, and
 * decode reads that form back along with two simpler ones.
 */
#include "data/auto_bill/candidate_ingest.h"
#include "domain/ledger/ledger_entry.h"

#include "core/failure.h"
#include "core/sha256.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/capture_duplicates.h"
#include "data/auto_bill/capture_log.h"
#include "data/auto_bill/capture_prefill.h"
#include "data/command/write_command.h"
#include "data/db/tables/auto_map_table.h"
#include "data/ledger/ledger_service.h"
#include "domain/auto_bill/bill_guess.h"
#include "domain/auto_bill/learned_rules.h"
#include "domain/ledger/rate_table.h"

namespace zm::auto_bill {

namespace {

// What the ingest reads before it decides: the settings, the facts of the
// guess, and the account rows the writes name and book in.
struct IngestReads {
    AutoBillSettings settings;
    BillGuessFacts guess;
    PrefillAccounts accounts;
};

// The texts the learned rules are matched against.
QStringList ruleTextsOf(const IngestCandidate& candidate)
{
    // Absent hints are left out, not added as empty texts. The same list serves both the loading
    // of rules and their matching, so the two steps see the same words.
    QStringList texts{candidate.merchant};
    for (const auto& t : {candidate.accountHint1, candidate.accountHint2, candidate.categoryHint})
        if (t)
            texts.append(*t);
    texts << candidate.sourceApp << candidate.rawText;
    return texts;
}

// Compares minor units as BigInt, so a huge amount cannot overflow before it is refused. An amount
// of 0 is refused, while a discount of 0 passes. A discount above the amount also passes here;
// bookRecordIn deals with it.
void checkIngestLimits(const IngestCandidate& candidate)
{
    const BigInt& max = ledger::maxStrictBillAmountMinor();
    if (candidate.amount.units() <= 0 || candidate.amount.units() > max)
        throwValidation(QStringLiteral("入账金额须大于 0 且不能超过 88888888888.00"));
    if (candidate.discount && (candidate.discount->units() < 0 || candidate.discount->units() > max))
        throwValidation(QStringLiteral("优惠金额无效"));
}

// The one read of what the guess and the writes need. The book follows
// the rules' match and the categories the bill's type, so the match is
// worked out here; a transfer reads no categories. Fails with the book's
// "当前尚无可用账本" and storage errors.
IngestReads readIngestFactsIn(db::Connection& c, const IngestCandidate& candidate)
{
    IngestReads r;
    r.settings = AutoBillSettings::parse(AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings));
    r.guess.autoConfirmMatchedRules = r.settings.autoConfirmMatchedRules();
    const QStringList texts = ruleTextsOf(candidate);
    // The match comes first because the next steps depend on it: a rule that names book 3 makes
    // the categories below come from book 3, not from the current book.
    r.guess.match = matchAutoMapRules(loadRulesMatchingIn(c, texts), texts);
    r.guess.bookId = AutoBillService::resolveBookIn(c, r.guess.match.bookId).id;
    const int type = guessedBillType(r.guess.match, candidate);
    // The last argument is the category type: 1 for income and 0 for the remaining types that are
    // not transfers.
    if (ledger::recordTypeOf(type) != ledger::RecordType::transfer)
        r.guess.categories =
            categoryRefsIn(c, r.guess.bookId, ledger::recordTypeOf(type) == ledger::RecordType::income ? 1 : 0);
    r.accounts = PrefillAccounts::readIn(c);
    // Copied, not moved: the writers still look up the funding and target rows in r.accounts after
    // the guess is made.
    r.guess.accounts = r.accounts;
    return r;
}

void writeRecentCaptureLogIn(db::Connection& c, const RecentCaptureLog& log)
{
    AutoBillService::writePreferenceIn(c, db::prefs::autoBillRecentCaptures, log.encode());
}

// Points to the earlier draft or record and carries no prompt, so a repeat asks for no new notice.
// The bill's own amount, type and merchant are not filled in.
IngestResult duplicateResultOf(const RepeatOf& repeat)
{
    AutoBillIngestOutcome o;
    o.kind = AutoBillIngestKind::duplicate;
    o.draftId = repeat.draftId;
    o.recordId = repeat.recordId;
    return IngestResult{o, std::nullopt};
}

// Gives none both without an id and for a category that no longer exists; the prompt then has an
// id but no name.
std::optional<QString> categoryNameIn(db::Connection& c, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    const auto rows = c.select(QStringLiteral("SELECT name FROM record_category WHERE id = ?1"), {*id});
    if (rows.empty())
        return std::nullopt;
    return rows.front().textValue(u"name");
}

// The result of a new draft or a booked record (`kind`) of `amount`: the
// outcome with the bill's type, merchant, accounts and parse source, and
// the prompt of that kind showing `category` (none: no category shown).
IngestResult newBillResult(db::Connection& c, AutoBillIngestKind kind, const IngestFacts& f, const Money& amount,
                           std::optional<qint64> category, std::optional<qint64> toAssetId,
                           AutoBillPromptRequest prompt, const QString& symbol)
{
    // The draft and record ids are still unset here. Each writer adds its own to the outcome and
    // to the prompt, and can dereference the prompt because this function always sets it.
    IngestResult result;
    AutoBillIngestOutcome& o = result.outcome;
    o.kind = kind;
    o.recordType = f.type;
    o.amount = amount;
    o.merchant = f.merchant;
    o.categoryId = category;
    o.assetId = f.funding.id;
    o.toAssetId = toAssetId;
    o.parseSource = f.candidate.parseSource;
    prompt.promptKind =
        kind == AutoBillIngestKind::autoConfirmed ? QStringLiteral("auto_confirmed") : QStringLiteral("draft");
    prompt.amountFormatted = amount.decimal();
    prompt.currencySymbol = symbol;
    if (category) {
        prompt.categoryId = category;
        prompt.categoryName = categoryNameIn(c, category);
    }
    result.prompt = std::move(prompt);
    return result;
}

// Leaves draftId and recordId unset; the caller fills in the one it has just created before adding
// the entry to the log.
RecentCaptureEntry logEntryOf(const IngestFacts& f)
{
    RecentCaptureEntry e;
    e.fingerprint = f.fingerprint;
    e.crossChannelFingerprint = f.crossFingerprint;
    e.channel = f.capture.channel;
    e.captureId = f.capture.captureId;
    e.capturedAtMs = f.capture.capturedAtMs;
    e.sourceApp = f.candidate.sourceApp;
    e.recordType = f.type;
    e.moneyMinor = f.amount;
    e.netMinor = f.net;
    e.merchant = f.merchant;
    return e;
}

// The prompt's account part, shown for a new draft or record.
AutoBillPromptRequest promptOf(const IngestFacts& f, const AutoBillSettings& settings, const db::Asset* fundingRow,
                               const db::Asset* targetRow)
{
    AutoBillPromptRequest prompt;
    prompt.promptMode = settings.promptMode();
    prompt.recordType = f.type;
    prompt.merchant = f.merchant;
    prompt.assetId = f.funding.id;
    // The row can be null while the id is set, so the id is stored separately and only the name
    // depends on the row.
    if (fundingRow)
        prompt.assetName = fundingRow->name;
    if (ledger::recordTypeOf(f.type) == ledger::RecordType::transfer) {
        prompt.toAssetId = f.target.id;
        if (targetRow)
            prompt.toAssetName = targetRow->name;
    }
    return prompt;
}

// The bill's currency when it names one: the parser's, else one the text
// names explicitly.
std::optional<QString> sourceCurrencyOf(const IngestCandidate& candidate)
{
    return candidate.sourceCurrency ? candidate.sourceCurrency : detectExplicitPaymentCurrency(candidate.rawText);
}

// Books the bill through the ledger (inner id "auto-rec:" + sha256 of the
// ingest's command id) in its account's currency and logs the record.
IngestResult bookRecordIn(db::Connection& c, qint64 nowMs, const IngestFacts& f, const IngestReads& reads,
                          RecentCaptureLog& log)
{
    const IngestCandidate& candidate = f.candidate;
    const db::Asset* fundingRow = f.funding.id ? reads.accounts.find(*f.funding.id) : nullptr;
    const db::Asset* targetRow = f.target.id ? reads.accounts.find(*f.target.id) : nullptr;
    AutoBillPromptRequest prompt = promptOf(f, reads.settings, fundingRow, targetRow);
    const QString symbol = currencySymbolForIn(c, fundingRow);

    // A discount is booked only if it is not zero, not above the amount and on a basic record
    // type. With an amount of 5000 minor units, a discount of 300 gives a net of 4700, while one
    // of 6000 is dropped and the net stays 5000.
    const bool applied = candidate.discount && candidate.discount->units() != 0
        && candidate.discount->units() <= f.amount && ledger::isBasicRecordType(ledger::recordTypeOf(f.type));
    const std::optional<Money> discount = applied ? candidate.discount : std::nullopt;
    const BigInt netBooked = applied ? f.amount - candidate.discount->units() : f.amount;
    // Only a transfer passes a target row, since the currency of a second account matters only
    // when money moves between two accounts.
    const CurrencyBooking booking =
        buildCurrencyExtraIn(c, discount, sourceCurrencyOf(candidate), f.amount, netBooked, fundingRow, f.type,
                             ledger::recordTypeOf(f.type) == ledger::RecordType::transfer ? targetRow : nullptr);
    ledger::RecordDraft draft;
    draft.type = ledger::RecordType(f.type);
    draft.bookId = f.bookId;
    draft.recordTime = candidate.occurredAtMs;
    draft.remark = f.merchant;
    draft.money = booking.money;
    draft.discount = booking.discount;
    draft.extra = booking.extra;
    // A transfer names two accounts and no category; other types name one account and a category,
    // with -1 when no rule supplied one. This uses ruleCategory, whereas a draft carries
    // categoryId, which the user can still change before confirming.
    if (ledger::recordTypeOf(f.type) == ledger::RecordType::transfer) {
        draft.fromAssetId = f.funding.id.value_or(ledger::kNoAccount);
        draft.toAssetId = f.target.id.value_or(ledger::kNoAccount);
    } else {
        draft.categoryId = f.ruleCategory.value_or(-1);
        draft.assetId = f.funding.id.value_or(ledger::kNoAccount);
    }
    // The inner id is derived from the capture's command id, so running the same ingest again
    // yields the same inner id and not a fresh one. The hash also gives it a fixed length whatever
    // the outer id looks like. The command runs on this same connection, and its result text is
    // the new record's id.
    const QString recordId =
        runCommandIn(c, nowMs, QStringLiteral("auto-rec:") + crypto::sha256HexOfText(f.capture.commandId),
                     ledger::LedgerService::createRecordCommand(draft));
    // Logged after the booking because the entry needs the record id, which a later repeat is
    // pointed to.
    RecentCaptureEntry entry = logEntryOf(f);
    entry.recordId = recordId;
    log.add(std::move(entry));
    writeRecentCaptureLogIn(c, log);

    IngestResult result =
        newBillResult(c, AutoBillIngestKind::autoConfirmed, f, booking.money,
                      ledger::recordTypeOf(f.type) != ledger::RecordType::transfer ? f.ruleCategory : std::nullopt,
                      ledger::recordTypeOf(f.type) == ledger::RecordType::transfer ? f.target.id : std::nullopt,
                      std::move(prompt), symbol);
    // For a transfer newBillResult was given no category, which keeps it out of the prompt; the
    // outcome still reports the rule's category, so it is set again here.
    result.outcome.categoryId = f.ruleCategory;
    result.outcome.recordId = recordId;
    result.prompt->recordId = recordId;
    return result;
}

// Stores the bill as a new pending draft with what a later repeat compares
// (fingerprints, channel, capture time and id) and logs the draft.
IngestResult queueDraftIn(db::Connection& c, const IngestFacts& f, const IngestReads& reads, RecentCaptureLog& log)
{
    const IngestCandidate& candidate = f.candidate;
    const IngestCapture& capture = f.capture;
    const db::Asset* fundingRow = f.funding.id ? reads.accounts.find(*f.funding.id) : nullptr;
    const db::Asset* targetRow = f.target.id ? reads.accounts.find(*f.target.id) : nullptr;
    AutoBillPromptRequest prompt = promptOf(f, reads.settings, fundingRow, targetRow);
    const std::optional<QString> sourceCurrency = sourceCurrencyOf(candidate);
    // The draft keeps the amount as the bill states it, without conversion, so the bill's own
    // currency decides the symbol. A bill of 12.00 USD on a CNY account is shown with the dollar
    // symbol; the account's symbol is used only when the bill names no currency.
    const QString symbol =
        sourceCurrency ? currencySymbolForCodeIn(c, sourceCurrency) : currencySymbolForIn(c, fundingRow);

    // Values without a draft field of their own go into this object. Optional keys are omitted
    // when unset, not written as null, and "cids" is an array even for a single capture id.
    Json extra = Json::object();
    extra["xcfp"] = jsontext::toStd(f.crossFingerprint);
    if (capture.channel)
        extra["channel"] = jsontext::toStd(*capture.channel);
    extra["capturedAtMs"] = capture.capturedAtMs;
    extra["parseSource"] = jsontext::toStd(candidate.parseSource);
    if (capture.captureId)
        extra["cids"] = Json::array({jsontext::toStd(*capture.captureId)});
    if (sourceCurrency)
        extra["sourceCurrency"] = jsontext::toStd(*sourceCurrency);
    AutoBillDraft draft;
    draft.assetId = f.funding.id;
    draft.bookId = f.bookId;
    draft.categoryId = f.categoryId;
    // Kept as the bill gave it, even when bookRecordIn would not apply it, for example when it
    // exceeds the amount.
    if (candidate.discount)
        draft.discount = Money::minor(candidate.discount->units());
    draft.money = Money::minor(f.amount);
    draft.date = candidate.occurredAtMs;
    draft.billType = f.type;
    // An empty merchant leaves the remark unset, so the draft does not hold a list with one blank
    // entry.
    if (!f.merchant.isEmpty())
        draft.remark = QStringList{f.merchant};
    draft.app = candidate.sourceApp;
    draft.toAssetId = f.target.id;
    draft.accountHint1 = candidate.accountHint1;
    draft.accountHint2 = candidate.accountHint2;
    draft.categoryHint = candidate.categoryHint;
    draft.rawText = candidate.rawText;
    draft.fingerprint = f.fingerprint;
    draft.captureId = capture.captureId;
    draft.isRefund = candidate.isRefund;
    draft.raw = std::move(extra);
    // The insert has to come first, since the log entry, the outcome and the prompt all carry the
    // row id it returns.
    const qint64 draftId = insertDraftRowIn(c, draft);
    RecentCaptureEntry entry = logEntryOf(f);
    entry.draftId = draftId;
    log.add(std::move(entry));
    writeRecentCaptureLogIn(c, log);

    IngestResult result = newBillResult(c, AutoBillIngestKind::draftQueued, f, Money::minor(f.amount), f.categoryId,
                                        f.target.id, std::move(prompt), symbol);
    result.outcome.draftId = draftId;
    result.prompt->draftId = draftId;
    return result;
}

} // namespace

// ---- outcome ----

QString ingestKindName(AutoBillIngestKind kind)
{
    // These names are stored by encode and compared by decode, so renaming one would make outcomes
    // already stored under the old name lose their kind. The switch has no default, which lets the
    // compiler warn when a new kind is not handled.
    switch (kind) {
    case AutoBillIngestKind::draftQueued: return QStringLiteral("draftQueued");
    case AutoBillIngestKind::autoConfirmed: return QStringLiteral("autoConfirmed");
    case AutoBillIngestKind::duplicate: return QStringLiteral("duplicate");
    case AutoBillIngestKind::skipped: break;
    }
    return QStringLiteral("skipped");
}

const AutoBillIngestOutcome& AutoBillIngestOutcome::skippedOutcome()
{
    // A function-local static is built once, on first use, so the returned reference stays valid
    // for the callers.
    static const AutoBillIngestOutcome o;
    return o;
}

namespace {

// Text needs its own branch because the JSON type takes std::string, not QString; numbers convert
// directly. An unset value becomes JSON null, so encode writes the same set of keys for each
// outcome.
template <typename T>
Json orNull(const std::optional<T>& v)
{
    if (!v)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return jsontext::toStd(*v);
    else
        return *v;
}

const Failure& outcomeCorrupt()
{
    static const Failure f(FailureCode::corruptData, kCommandResultCorruptMessage);
    return f;
}

// Tells an absent value from a wrong one: absent gives none, while a text or a fraction such as
// 1.5 throws. Since encode writes null for unset fields, this relies on presentMember reporting a
// null as absent.
std::optional<qint64> outcomeInteger(const Json& o, const char* key)
{
    const Json* v = jsontext::presentMember(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        throw outcomeCorrupt();
    // The JSON parser stores non-negative integers as unsigned and negative ones as signed, so
    // each is read in its own type before becoming qint64.
    return v->is_number_unsigned() ? qint64(v->get<quint64>()) : v->get<qint64>();
}

std::optional<QString> outcomeText(const Json& o, const char* key)
{
    const Json* v = jsontext::presentMember(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw outcomeCorrupt();
    return jsontext::stringOf(*v);
}

} // namespace

// The amount is written as text in minor units, for example 1234 units as "1234", because a BigInt
// may not fit a JSON number. decode looks up the same one-letter keys, so both must change
// together.
QString AutoBillIngestOutcome::encode() const
{
    Json o = Json::object();
    o["k"] = jsontext::toStd(ingestKindName(kind));
    o["d"] = orNull(draftId);
    o["r"] = orNull(recordId);
    o["t"] = orNull(recordType);
    o["m"] = amount ? Json(bigIntStdText(amount->units())) : Json(nullptr);
    o["n"] = orNull(merchant);
    o["c"] = orNull(categoryId);
    o["a"] = orNull(assetId);
    o["b"] = orNull(toAssetId);
    o["s"] = orNull(parseSource);
    return jsontext::dump(o);
}

// Accepts three forms: blank text gives a default outcome, a bare integer such as "42" gives a
// duplicate of draft 42, and anything else must be a JSON object or it throws the corrupt data
// Failure.
AutoBillIngestOutcome AutoBillIngestOutcome::decode(const QString& text)
{
    const QString trimmed = text.trimmed();
    AutoBillIngestOutcome out;
    if (trimmed.isEmpty())
        return out;
    bool isInteger = false;
    const qint64 draft = trimmed.toLongLong(&isInteger);
    // Tested before the JSON parsing, because "42" is also valid JSON but not an object and would
    // be refused there.
    if (isInteger) {
        out.kind = AutoBillIngestKind::duplicate;
        out.draftId = draft;
        return out;
    }
    const auto parsed = jsontext::tryParse(trimmed);
    if (!parsed || !parsed->is_object())
        throw outcomeCorrupt();
    const Json& o = *parsed;
    // A missing or unknown kind name does not throw; the outcome then keeps its default kind. A
    // kind that is not text does throw.
    const std::optional<QString> kind = outcomeText(o, "k");
    for (AutoBillIngestKind k : {AutoBillIngestKind::draftQueued, AutoBillIngestKind::autoConfirmed,
                                 AutoBillIngestKind::duplicate, AutoBillIngestKind::skipped})
        if (kind == ingestKindName(k))
            out.kind = k;
    // Text that is not a whole number leaves the amount unset, whereas a value of another JSON
    // type throws.
    if (const std::optional<QString> m = outcomeText(o, "m"))
        if (const auto units = parseBigInt(*m))
            out.amount = Money::minor(*units);
    out.draftId = outcomeInteger(o, "d");
    out.recordType = outcomeInteger(o, "t");
    out.categoryId = outcomeInteger(o, "c");
    out.assetId = outcomeInteger(o, "a");
    out.toAssetId = outcomeInteger(o, "b");
    out.recordId = outcomeText(o, "r");
    out.merchant = outcomeText(o, "n");
    out.parseSource = outcomeText(o, "s");
    return out;
}

// ---- the ingest of one candidate ----

IngestResult ingestCandidateIn(db::Connection& c, qint64 nowMs, const IngestCandidate& candidate,
                               const IngestCapture& capture)
{
    // Comes before the reads, so a bill outside the limits fails without touching the database.
    checkIngestLimits(candidate);
    const IngestReads reads = readIngestFactsIn(c, candidate);
    const BillGuess guess = guessBill(candidate, reads.guess);
    // Joins the candidate, the capture and the guess with the resolved book, so that the repeat
    // search and both writers work from the same values.
    const IngestFacts f(candidate, capture, guess, reads.guess.bookId);

    RecentCaptureLog log =
        RecentCaptureLog::parse(AutoBillService::readPreferenceIn(c, db::prefs::autoBillRecentCaptures));
    // Must come before either writer: each adds this bill to the log, and a search made afterwards
    // could find the bill itself.
    if (const std::optional<RepeatOf> repeat = findRepeatIn(c, nowMs, f, log))
        return duplicateResultOf(*repeat);
    // Both conditions are needed. A bill whose rules confirm it still becomes a draft when the
    // capture does not allow automatic booking.
    if (capture.allowAutoConfirm && guess.rulesConfirm)
        return bookRecordIn(c, nowMs, f, reads, log);
    return queueDraftIn(c, f, reads, log);
}

// Drafts share the auto map table with other rows and are told apart by their key, with the whole
// draft encoded in one column. Each call adds a new row without looking for an equal one, so the
// search for repeats has to be done before.
qint64 insertDraftRowIn(db::Connection& c, const AutoBillDraft& draft)
{
    return c.insert(db::AutoMapsTable(),
                    db::AutoMapsCompanion{.key = QString::fromLatin1(kAutoMapDraftKey),
                                          .draft = std::optional<QString>(draft.encode())});
}

} // namespace zm::auto_bill
