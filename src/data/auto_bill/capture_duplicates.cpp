#include "data/auto_bill/capture_duplicates.h"

#include "core/calendar.h"
#include "core/dropped.h"
#include "core/ecma_regex.h"
#include "core/failure.h"
#include "core/sha256.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/capture_log.h"
#include "data/command/write_command.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_edit.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/auto_bill/learned_rules.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/rate_table.h"

#include <QDateTime>

#include <cstring>
#include <functional>

namespace zm::auto_bill {

namespace {

const QString kAccessibility = QStringLiteral("accessibility");
constexpr qint64 kSlotMs = 15000;
constexpr qint64 kNearMs = 90000;

bool nonEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// A draft extra's text, when it is a non-empty text.
std::optional<QString> extraText(const Json& raw, const char* key)
{
    const Json* v = jsontext::presentMember(raw, key);
    if (!v || !v->is_string())
        return std::nullopt;
    QString s = jsontext::stringOf(*v);
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

// A draft extra's time: an integer, or the integer its text form reads as.
std::optional<qint64> extraTime(const Json& raw, const char* key)
{
    const Json* v = jsontext::presentMember(raw, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->is_number_unsigned() ? qint64(v->get<quint64>()) : v->get<qint64>();
    bool ok = false;
    const qint64 at = (v->is_string() ? jsontext::stringOf(*v) : jsontext::textForm(*v)).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return at;
}

const Failure& storableFailure()
{
    static const Failure f(FailureCode::validation, QStringLiteral("金额超出可存储范围"));
    return f;
}

BigInt draftNet(const AutoBillDraft& draft)
{
    const BigInt net = draft.netMoney().units();
    if (!fitsStorageMinor(draft.money.units()))
        throw storableFailure();
    return net;
}

// The values computed once per ingest.
struct IngestFacts {
    IngestFacts(const IngestCandidate& cand, const IngestCapture& cap) : candidate(cand), capture(cap) {}
    const IngestCandidate& candidate;
    const IngestCapture& capture;
    int type = 0;
    BigInt amount;
    BigInt net;
    QString merchant;
    QString fingerprint;
    QString crossFingerprint;
    qint64 bookId = 0;
    std::optional<qint64> ruleCategory;
    std::optional<qint64> categoryId;
    AccountChoice funding;
    AccountChoice target;
    bool ruleGaveAsset = false;
    // The candidate's side of the merchant rules, computed once: the
    // merchant as the twin rules compare it, and whether its text is a
    // goods-only detail screen (first asked).
    QString twinMerchant;
    mutable std::optional<bool> itemOnlyText;
};

struct ParsedDraft {
    qint64 rowId = 0;
    AutoBillDraft draft;
    // The draft's side of the merchant rules, computed when first asked
    // (passes 1 and 2 both ask).
    mutable std::optional<QString> twinMerchant;
    mutable std::optional<bool> itemOnlyText;
};

// areMerchantsCompatibleFor90sDetail of an existing bill (its text, merchant
// and app) and the candidate, with the candidate's side computed once.
// `existingTwinMerchant` and `existingItemOnly` give the existing side when
// known.
bool merchantsCompatibleWith(const IngestFacts& f, const QString& existingText, const QString& existingTwinMerchant,
                             const QString& existingApp, const std::function<bool()>& existingItemOnly)
{
    const QString& x = f.twinMerchant;
    const QString& y = existingTwinMerchant;
    if (x.isEmpty() || y.isEmpty() || x == y || x.contains(y) || y.contains(x))
        return true;
    const QString& newApp = f.candidate.sourceApp;
    if (!existingApp.isEmpty() && !newApp.isEmpty() && existingApp != newApp)
        return false;
    if (!f.itemOnlyText)
        f.itemOnlyText = isItemOnlyDetailText(f.candidate.rawText);
    return *f.itemOnlyText || (existingItemOnly ? existingItemOnly() : isItemOnlyDetailText(existingText));
}

bool merchantsCompatibleWith(const IngestFacts& f, const QString& existingText, const QString& existingMerchant,
                             const QString& existingApp)
{
    return merchantsCompatibleWith(f, existingText, normalizeMerchantForTwin(existingMerchant), existingApp, {});
}

bool merchantsCompatibleWith(const IngestFacts& f, const ParsedDraft& d)
{
    if (!d.twinMerchant)
        d.twinMerchant = normalizeMerchantForTwin(d.draft.primaryRemark());
    return merchantsCompatibleWith(f, QString(), *d.twinMerchant, d.draft.app, [&d] {
        if (!d.itemOnlyText)
            d.itemOnlyText = isItemOnlyDetailText(d.draft.rawText.value_or(QString()));
        return *d.itemOnlyText;
    });
}

// The position of `needle` in `text` at or after `from`, npos when absent.
// glibc's memmem skips ahead where string_view::find stops at every first
// character (a quote, in JSON, begins every key).
size_t findIn(std::string_view text, std::string_view needle, size_t from = 0)
{
    if (from > text.size())
        return std::string_view::npos;
    const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? size_t(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
}

// The integer value of the only member `"key"` in a draft's text (quoted or
// not), or none when the key is absent; `unsure` is set when it occurs more
// than once or holds anything else, so that the caller reads the draft whole.
// An escaped quote inside a text value never matches the key's quotes.
std::optional<qint64> scanInteger(std::string_view text, std::string_view key, bool& unsure)
{
    const size_t at = findIn(text, key);
    if (at == std::string_view::npos)
        return std::nullopt;
    if (findIn(text, key, at + key.size()) != std::string_view::npos) {
        unsure = true;
        return std::nullopt;
    }
    size_t i = at + key.size();
    const auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    skipSpace();
    if (i >= text.size() || text[i] != ':') {
        unsure = true;
        return std::nullopt;
    }
    ++i;
    skipSpace();
    const bool quoted = i < text.size() && text[i] == '"';
    if (quoted)
        ++i;
    const size_t start = i;
    if (i < text.size() && text[i] == '-')
        ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    bool ok = false;
    const qint64 value = QByteArrayView(text.substr(start, i - start)).toLongLong(&ok);
    if (quoted) {
        ok = ok && i < text.size() && text[i] == '"';
    } else {
        skipSpace();
        ok = ok && i < text.size() && (text[i] == ',' || text[i] == '}');
    }
    if (!ok) {
        unsure = true;
        return std::nullopt;
    }
    return value;
}

// Whether a stored draft may repeat the candidate in pass 1 or 2, read from
// its UTF-8 text alone: its fingerprint, or a capture time within 15 s (every
// twin rule needs one), or for a screen capture a bill time within 90 s. A
// text this cannot read surely is read whole.
bool mayRepeat(std::string_view text, const QByteArray& fingerprint, const IngestFacts& f, qint64 nowMs)
{
    if (findIn(text, std::string_view(fingerprint.constData(), size_t(fingerprint.size()))) != std::string_view::npos)
        return true;
    bool unsure = false;
    const std::optional<qint64> at = scanInteger(text, "\"capturedAtMs\"", unsure);
    if (unsure || (at && isWithinCrossChannelWindow(*at, f.capture.capturedAtMs)))
        return true;
    if (f.capture.channel != kAccessibility && findIn(text, "\"accessibility\"") == std::string_view::npos)
        return false;
    const std::optional<qint64> date = scanInteger(text, "\"date\"", unsure);
    // A missing or unusable date reads as the present time.
    const qint64 when = date && *date >= 1 ? *date : nowMs;
    return unsure || qAbs(when - f.candidate.occurredAtMs) <= kNearMs;
}

// `at` moved by `delta` ms, held within the range of a stored integer.
qint64 shifted(qint64 at, qint64 delta)
{
    qint64 out = 0;
    if (__builtin_add_overflow(at, delta, &out))
        return delta < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return out;
}

// The drafts that may repeat the candidate, read strictly; an unreadable
// draft takes no part. Only the drafts the indices over the draft keys name
// are read (the stored fingerprint, a capture time within 15 s, a bill time
// within 90 s, or a draft that must be read whole): every repeat of passes
// 1 and 2 needs one of them. Their texts are looked at as stored and
// decoded only for the drafts that may repeat. Throws the SqliteError of a
// failing statement.
std::vector<ParsedDraft> readDraftsIn(db::Connection& c, qint64 nowMs, const IngestFacts& f)
{
    static const QString sql = QStringLiteral(
        "SELECT id, draft FROM auto_map WHERE key = 'KEY_DRAFT' AND ((" ZM_AUTO_MAP_DRAFT_FINGERPRINT_KEY
        ") = ?1 OR (" ZM_AUTO_MAP_DRAFT_CAPTURED_AT_KEY ") BETWEEN ?2 AND ?3 OR (" ZM_AUTO_MAP_DRAFT_DATE_KEY
        ") BETWEEN ?4 AND ?5 OR (" ZM_AUTO_MAP_DRAFT_DATE_KEY ") = '*') ORDER BY id ASC");
    const qint64 capturedAt = f.capture.capturedAtMs;
    const qint64 billAt = f.candidate.occurredAtMs;
    const db::SqlArgs args{f.fingerprint, shifted(capturedAt, -kSlotMs), shifted(capturedAt, kSlotMs),
                           shifted(billAt, -kNearMs), shifted(billAt, kNearMs)};
    std::vector<ParsedDraft> out;
    const QByteArray fingerprint = f.fingerprint.toUtf8();
    c.forEachRow(sql, args, [&](const db::RowCursor& row) {
        if (row.isNull(1))
            return;
        const QByteArrayView bytes = row.utf8(1);
        if (!mayRepeat(std::string_view(bytes.data(), size_t(bytes.size())), fingerprint, f, nowMs))
            return;
        const qint64 id = row.integer(0);
        try {
            out.push_back(
                ParsedDraft{id, AutoBillDraft::parse(QString::fromUtf8(bytes), nowMs, id), std::nullopt, std::nullopt});
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
    });
    return out;
}

bool repeatsDraft(const IngestFacts& f, const ParsedDraft& parsed)
{
    const AutoBillDraft& draft = parsed.draft;
    if (draft.fingerprint && *draft.fingerprint == f.fingerprint)
        return true;
    if (!merchantsCompatibleWith(f, parsed))
        return false;
    const BigInt otherNet = draftNet(draft);
    return isCrossChannelTwin(f.crossFingerprint, f.capture.channel, f.capture.capturedAtMs, f.net,
                              extraText(draft.raw, "xcfp"), extraText(draft.raw, "channel"),
                              extraTime(draft.raw, "capturedAtMs"), otherNet)
        || isCrossAppPaymentTwin(f.capture.capturedAtMs, f.capture.channel, f.net, extraTime(draft.raw, "capturedAtMs"),
                                 extraText(draft.raw, "channel"), otherNet, draft.billType, draft.app, f.type,
                                 f.candidate.sourceApp);
}

bool repeatsDraftOnScreen(const IngestFacts& f, const ParsedDraft& parsed)
{
    const AutoBillDraft& draft = parsed.draft;
    if (f.capture.channel != kAccessibility && extraText(draft.raw, "channel") != kAccessibility)
        return false;
    return draft.billType == f.type && isSameDayWithin90s(f.candidate.occurredAtMs, draft.date)
        && areSourcesCompatibleFor90sDetail(f.candidate.sourceApp, draft.app) && merchantsCompatibleWith(f, parsed)
        && draftNet(draft) == f.net;
}

const QStringList& walletHints()
{
    static const QStringList hints{QStringLiteral("微信零钱"), QStringLiteral("支付宝")};
    return hints;
}

// Rewrites the draft with what the repeat adds; nothing when nothing changes.
void maybeEnrichExistingDraftIn(db::Connection& c, const AutoBillDraft& draft, qint64 draftId, const IngestFacts& f)
{
    const IngestCandidate& cand = f.candidate;
    const bool bankOverGateway = isBankOrSmsSourceApp(cand.sourceApp) && isGatewaySourceApp(draft.app);
    const bool betterWallet = cand.sourceApp == draft.app && draft.accountHint1
        && walletHints().contains(*draft.accountHint1) && cand.accountHint1
        && *cand.accountHint1 != *draft.accountHint1;
    const bool preferNew = bankOverGateway || betterWallet;

    AutoBillDraft next = draft;
    const QString& newMerchant = f.twinMerchant;
    if (!newMerchant.isEmpty()
        && (normalizeMerchantForTwin(draft.primaryRemark()).isEmpty()
            || (cand.sourceApp == draft.app && isItemOnlyDetailText(draft.rawText.value_or(QString()))
                && !isItemOnlyDetailText(cand.rawText))))
        next.remark = QStringList{f.merchant};

    if (!draft.discount && cand.discount && cand.discount->units() != 0 && cand.discount->units() <= cand.amount.units()
        && cand.amount.units() - cand.discount->units() == draft.money.units()) {
        next.money = Money::minor(cand.amount.units());
        next.discount = Money::minor(cand.discount->units());
    }
    if (!next.categoryId)
        next.categoryId = f.categoryId;
    if (!next.categoryHint)
        next.categoryHint = cand.categoryHint;
    if (!next.accountHint2)
        next.accountHint2 = cand.accountHint2;
    if (!next.toAssetId)
        next.toAssetId = f.target.id;
    if (!next.captureId)
        next.captureId = f.capture.captureId;
    if (!draft.assetId)
        next.assetId = f.funding.id;
    else if (preferNew && f.funding.id && !f.ruleGaveAsset)
        next.assetId = f.funding.id;
    if (!draft.accountHint1)
        next.accountHint1 = cand.accountHint1;
    else if (preferNew && cand.accountHint1)
        next.accountHint1 = cand.accountHint1;

    const std::optional<QString>& newId = f.capture.captureId;
    if (newId && !newId->trimmed().isEmpty()) {
        QStringList merged;
        if (draft.captureId && !draft.captureId->isEmpty())
            merged.append(*draft.captureId);
        if (const Json* cids = jsontext::presentMember(draft.raw, "cids"); cids && cids->is_array()) {
            for (const Json& id : *cids) {
                if (!id.is_string())
                    continue;
                // Each id once: the draft's own id is also its first "cids" entry.
                const QString t = jsontext::stringOf(id).trimmed();
                if (!t.isEmpty() && !merged.contains(t))
                    merged.append(t);
            }
        }
        if (!merged.contains(*newId)) {
            merged.append(*newId);
            Json list = Json::array();
            for (const QString& id : merged)
                list.push_back(jsontext::toStd(id));
            next.raw["cids"] = std::move(list);
        }
    }

    const bool changed = next.remark != draft.remark || next.money != draft.money || next.discount != draft.discount
        || next.categoryId != draft.categoryId || next.categoryHint != draft.categoryHint
        || next.accountHint2 != draft.accountHint2 || next.toAssetId != draft.toAssetId
        || next.captureId != draft.captureId || next.assetId != draft.assetId || next.accountHint1 != draft.accountHint1
        || next.raw != draft.raw;
    if (!changed)
        return;
    c.update(db::AutoMapsTable(), db::AutoMapsCompanion{.draft = std::optional<QString>(next.encode())},
             QStringLiteral("id = ?"), {draftId});
}

void writeLogIn(db::Connection& c, const RecentCaptureLog& log)
{
    AutoBillService::writePreferenceIn(c, db::prefs::autoBillRecentCaptures, log.encode());
}

IngestResult duplicateOfDraft(qint64 draftId)
{
    AutoBillIngestOutcome o;
    o.kind = AutoBillIngestKind::duplicate;
    o.draftId = draftId;
    return IngestResult{o, std::nullopt};
}

IngestResult duplicateOfRecord(const QString& recordId)
{
    AutoBillIngestOutcome o;
    o.kind = AutoBillIngestKind::duplicate;
    o.recordId = recordId;
    return IngestResult{o, std::nullopt};
}

// Fills the empty remark of a record a capture booked with the merchant,
// and its category with the rule's when the record is no transfer of the
// resolved book.
void fillRecordRemarkIn(db::Connection& c, qint64 nowMs, const db::LedgerRecord& record, const IngestFacts& f)
{
    if (!normalizeMerchantForTwin(record.remark).isEmpty() || f.twinMerchant.isEmpty())
        return;
    ledger::RecordEdit change;
    change.remark = f.merchant;
    if (f.ruleCategory && ledger::recordTypeOf(record.type) != ledger::RecordType::transfer
        && record.accountBookId == f.bookId)
        change.categoryId = *f.ruleCategory;
    const ledger::EditedRecord edit{record, std::move(change), std::nullopt};
    ledger::editRecords(c, std::span(&edit, 1), ledger::RecordEditOptions{ledger::RecordWriter{QString(), nowMs}});
}

std::optional<db::LedgerRecord> recordByIdIn(db::Connection& c, const QString& id)
{
    auto rows = c.selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = ?1"), {id});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

bool recordAmountMatches(const db::LedgerRecord& record, const IngestFacts& f)
{
    if (record.moneyMinor == f.net)
        return true;
    const ledger::RecordExtra extra = ledger::RecordExtra::parse(record.extraInfo);
    const std::optional<ledger::CurrencySnapshot> snap = extra.currency();
    if (!snap || snap->sourceCurrency.trimmed().isEmpty())
        return false;
    const bool positiveDiscount = record.discountMinor && *record.discountMinor > 0;
    if (!positiveDiscount)
        return snap->sourceMinor == f.net;
    return f.net != f.amount && snap->sourceMinor == f.amount;
}

const RecentCaptureEntry* newestEntryOfRecord(const RecentCaptureLog& log, const QString& recordId)
{
    const QList<RecentCaptureEntry>& entries = log.entries();
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (!entries[i].undone && entries[i].recordId == recordId)
            return &entries[i];
    return nullptr;
}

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

} // namespace

// ---- outcome ----

QString ingestKindName(AutoBillIngestKind kind)
{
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
    static const AutoBillIngestOutcome o;
    return o;
}

namespace {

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

std::optional<qint64> outcomeInteger(const Json& o, const char* key)
{
    const Json* v = jsontext::presentMember(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        throw outcomeCorrupt();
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

AutoBillIngestOutcome AutoBillIngestOutcome::decode(const QString& text)
{
    const QString trimmed = text.trimmed();
    AutoBillIngestOutcome out;
    if (trimmed.isEmpty())
        return out;
    bool isInteger = false;
    const qint64 draft = trimmed.toLongLong(&isInteger);
    if (isInteger) {
        out.kind = AutoBillIngestKind::duplicate;
        out.draftId = draft;
        return out;
    }
    const auto parsed = jsontext::tryParse(trimmed);
    if (!parsed || !parsed->is_object())
        throw outcomeCorrupt();
    const Json& o = *parsed;
    const std::optional<QString> kind = outcomeText(o, "k");
    for (AutoBillIngestKind k : {AutoBillIngestKind::draftQueued, AutoBillIngestKind::autoConfirmed,
                                 AutoBillIngestKind::duplicate, AutoBillIngestKind::skipped})
        if (kind == ingestKindName(k))
            out.kind = k;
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
    const BigInt& max = ledger::maxStrictBillAmountMinor();
    // Limits.
    if (candidate.amount.units() <= 0 || candidate.amount.units() > max)
        throwValidation(QStringLiteral("入账金额须大于 0 且不能超过 " ZM_MAX_AMOUNT_TEXT));
    if (candidate.discount && (candidate.discount->units() < 0 || candidate.discount->units() > max))
        throwValidation(QStringLiteral("优惠金额无效"));

    // Settings and rules.
    const AutoBillSettings settings =
        AutoBillSettings::parse(AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings));
    QStringList texts{candidate.merchant};
    for (const auto& t : {candidate.accountHint1, candidate.accountHint2, candidate.categoryHint})
        if (t)
            texts.append(*t);
    texts << candidate.sourceApp << candidate.rawText;
    const AutoMapMatchResult match = matchAutoMapRules(loadRulesMatchingIn(c, texts), texts);

    // Book, type, category and accounts.
    IngestFacts f(candidate, capture);
    f.bookId = AutoBillService::resolveBookIn(c, match.bookId).id;
    f.type = match.recordType.value_or(candidate.type);
    f.ruleCategory = tryPreMatchCategoryIn(c, f.bookId, match.categoryId, f.type);
    f.categoryId = f.ruleCategory ? f.ruleCategory : inferDraftPrefillCategoryIn(c, f.bookId, candidate, f.type);
    const PrefillAccounts accounts = PrefillAccounts::readIn(c);
    f.funding = fundingAccountChain(accounts, f.bookId, match.assetId, candidate);
    f.target = targetAccountChain(accounts, f.bookId, match.toAssetId, candidate);
    f.ruleGaveAsset = match.assetId.has_value();

    // Merchant, net and fingerprints.
    f.amount = candidate.amount.units();
    const bool discountApplies =
        candidate.discount && candidate.discount->units() != 0 && candidate.discount->units() <= f.amount;
    f.net = discountApplies ? f.amount - candidate.discount->units() : f.amount;
    f.merchant = (match.remark && !match.remark->trimmed().isEmpty() ? *match.remark : candidate.merchant).trimmed();
    f.twinMerchant = normalizeMerchantForTwin(f.merchant);
    f.fingerprint =
        draftFingerprint(candidate.sourceApp, f.type, f.net, f.amount, candidate.merchant, capture.capturedAtMs);
    f.crossFingerprint = computeCrossChannelPaymentFingerprint(f.net, f.type, candidate.sourceApp);

    RecentCaptureLog log =
        RecentCaptureLog::parse(AutoBillService::readPreferenceIn(c, db::prefs::autoBillRecentCaptures));
    const std::vector<ParsedDraft> drafts = readDraftsIn(c, nowMs, f);

    const auto onDraftRepeat = [&](const ParsedDraft& d) {
        maybeEnrichExistingDraftIn(c, d.draft, d.rowId, f);
        if (capture.captureId && log.bindCaptureIdToDraft(*capture.captureId, d.rowId))
            writeLogIn(c, log);
        return duplicateOfDraft(d.rowId);
    };

    // Pass 1: pending drafts.
    for (const ParsedDraft& d : drafts) {
        try {
            if (repeatsDraft(f, d))
                return onDraftRepeat(d);
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
    }
    // Pass 2: accessibility repeats of drafts.
    for (const ParsedDraft& d : drafts) {
        try {
            if (repeatsDraftOnScreen(f, d))
                return onDraftRepeat(d);
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
    }
    // Pass 3: records booked a moment ago, for an accessibility capture.
    if (capture.channel == kAccessibility) {
        const qint64 at = candidate.occurredAtMs;
        const auto near =
            c.selectRows(db::RecordsTable(),
                         QStringLiteral("WHERE account_book_id IN (SELECT id FROM account_book) AND type = ?1 "
                                        "AND record_time BETWEEN ?2 AND ?3"),
                         {qint64(f.type), at - kNearMs, at + kNearMs});
        for (const db::LedgerRecord& record : near) {
            if (!isSameDayWithin90s(at, record.recordTime))
                continue;
            const RecentCaptureEntry* entry = newestEntryOfRecord(log, record.recordId);
            const QString app = entry ? entry->sourceApp.value_or(QString()).trimmed() : QString();
            if (!app.isEmpty() && !areSourcesCompatibleFor90sDetail(candidate.sourceApp, app))
                continue;
            if (!merchantsCompatibleWith(f, QString(), record.remark, app))
                continue;
            if (!recordAmountMatches(record, f))
                continue;
            if (entry)
                fillRecordRemarkIn(c, nowMs, record, f);
            return duplicateOfRecord(record.recordId);
        }
    }
    // Pass 4: the recent capture log.
    for (const RecentCaptureEntry& entry : log.entries()) {
        if (entry.undone)
            continue;
        bool repeats = entry.fingerprint == f.fingerprint;
        if (!repeats
            && merchantsCompatibleWith(f, QString(), entry.merchant.value_or(QString()),
                                       entry.sourceApp.value_or(QString()))) {
            const std::optional<BigInt> otherNet = entry.netMinor ? entry.netMinor : entry.moneyMinor;
            repeats = isCrossChannelTwin(f.crossFingerprint, capture.channel, capture.capturedAtMs, f.net,
                                         entry.crossChannelFingerprint, entry.channel, entry.capturedAtMs, otherNet)
                || (entry.recordType && entry.moneyMinor
                    && isCrossAppPaymentTwin(capture.capturedAtMs, capture.channel, f.net, entry.capturedAtMs,
                                             entry.channel, *otherNet, *entry.recordType,
                                             entry.sourceApp.value_or(QString()), f.type, candidate.sourceApp));
        }
        if (!repeats)
            continue;
        if (entry.recordId) {
            const std::optional<db::LedgerRecord> record = recordByIdIn(c, *entry.recordId);
            if (!record)
                continue;
            fillRecordRemarkIn(c, nowMs, *record, f);
            return duplicateOfRecord(record->recordId);
        }
        if (entry.draftId) {
            const qint64 draftId = *entry.draftId;
            if (capture.captureId && log.bindCaptureIdToDraft(*capture.captureId, draftId))
                writeLogIn(c, log);
            return duplicateOfDraft(draftId);
        }
    }

    // Decision.
    const bool autoConfirm = capture.allowAutoConfirm
        && match.canAutoConfirm(settings.autoConfirmMatchedRules(), f.funding.confirmable, f.type, f.ruleCategory,
                                f.target.confirmable);
    const db::Asset* fundingRow = f.funding.id ? accounts.find(*f.funding.id) : nullptr;
    const db::Asset* targetRow = f.target.id ? accounts.find(*f.target.id) : nullptr;
    const std::optional<QString> sourceCurrency =
        candidate.sourceCurrency ? candidate.sourceCurrency : detectExplicitPaymentCurrency(candidate.rawText);
    QString symbol = currencySymbolForIn(c, fundingRow);

    AutoBillPromptRequest prompt;
    prompt.promptMode = settings.promptMode();
    prompt.recordType = f.type;
    prompt.merchant = f.merchant;
    prompt.assetId = f.funding.id;
    if (fundingRow)
        prompt.assetName = fundingRow->name;
    if (ledger::recordTypeOf(f.type) == ledger::RecordType::transfer) {
        prompt.toAssetId = f.target.id;
        if (targetRow)
            prompt.toAssetName = targetRow->name;
    }

    if (autoConfirm) {
        const bool applied = candidate.discount && candidate.discount->units() != 0
            && candidate.discount->units() <= f.amount && ledger::isBasicRecordType(ledger::recordTypeOf(f.type));
        const std::optional<Money> discount = applied ? candidate.discount : std::nullopt;
        const BigInt netBooked = applied ? f.amount - candidate.discount->units() : f.amount;
        const CurrencyBooking booking =
            buildCurrencyExtraIn(c, discount, sourceCurrency, f.amount, netBooked, fundingRow, f.type,
                                 ledger::recordTypeOf(f.type) == ledger::RecordType::transfer ? targetRow : nullptr);
        ledger::RecordDraft draft;
        draft.type = ledger::RecordType(f.type);
        draft.bookId = f.bookId;
        draft.recordTime = candidate.occurredAtMs;
        draft.remark = f.merchant;
        draft.money = booking.money;
        draft.discount = booking.discount;
        draft.extra = booking.extra;
        if (ledger::recordTypeOf(f.type) == ledger::RecordType::transfer) {
            draft.fromAssetId = f.funding.id.value_or(ledger::kNoAccount);
            draft.toAssetId = f.target.id.value_or(ledger::kNoAccount);
        } else {
            draft.categoryId = f.ruleCategory.value_or(-1);
            draft.assetId = f.funding.id.value_or(ledger::kNoAccount);
        }
        const QString recordId =
            runCommandIn(c, nowMs, QStringLiteral("auto-rec:") + crypto::sha256HexOfText(capture.commandId),
                         ledger::LedgerService::createRecordCommand(draft));
        RecentCaptureEntry entry = logEntryOf(f);
        entry.recordId = recordId;
        log.add(std::move(entry));
        writeLogIn(c, log);

        IngestResult result =
            newBillResult(c, AutoBillIngestKind::autoConfirmed, f, booking.money,
                          ledger::recordTypeOf(f.type) != ledger::RecordType::transfer ? f.ruleCategory : std::nullopt,
                          ledger::recordTypeOf(f.type) == ledger::RecordType::transfer ? f.target.id : std::nullopt,
                          std::move(prompt), symbol);
        result.outcome.categoryId = f.ruleCategory;
        result.outcome.recordId = recordId;
        result.prompt->recordId = recordId;
        return result;
    }

    // Draft branch.
    if (sourceCurrency)
        symbol = currencySymbolForCodeIn(c, sourceCurrency);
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
    if (candidate.discount)
        draft.discount = Money::minor(candidate.discount->units());
    draft.money = Money::minor(f.amount);
    draft.date = candidate.occurredAtMs;
    draft.billType = f.type;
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
    const qint64 draftId = insertDraftRowIn(c, draft);
    RecentCaptureEntry entry = logEntryOf(f);
    entry.draftId = draftId;
    log.add(std::move(entry));
    writeLogIn(c, log);

    IngestResult result = newBillResult(c, AutoBillIngestKind::draftQueued, f, Money::minor(f.amount), f.categoryId,
                                        f.target.id, std::move(prompt), symbol);
    result.outcome.draftId = draftId;
    result.prompt->draftId = draftId;
    return result;
}

qint64 insertDraftRowIn(db::Connection& c, const AutoBillDraft& draft)
{
    return c.insert(db::AutoMapsTable(),
                    db::AutoMapsCompanion{.key = QString::fromLatin1(kAutoMapDraftKey),
                                          .draft = std::optional<QString>(draft.encode())});
}

// ---- the twin rules ----

namespace {

ZM_ECMA_REGEX(
    bareSenderAppLabelInTwin,
    uR"re(^(?:(?:中国)?(?:招商|工商|建设|农业|中国|交通|邮储|邮政储蓄|中信|光大|浦发|民生|兴业|平安|华夏|广发|浙商|渤海|恒丰|北京|上海|江苏|宁波|南京|杭州|徽商|众安|微众|网商)银行(?:信用卡|掌上生活|买单吧|动卡空间|发现精彩|口袋银行|缤纷生活)?|掌上生活|买单吧|动卡空间|发现精彩|平安口袋银行|缤纷生活|微信|微信支付|支付宝|云闪付|数字人民币)$)re")
ZM_ECMA_REGEX(detailPageTitleCue, uR"re(账单详情|交易详情|收款详情|红包详情|退款详情)re")
ZM_ECMA_REGEX(itemOnlyCue, uR"re((?:商品说明|商品名称|商品详情)[：:\s]+\S)re")
ZM_ECMA_REGEX(explicitMerchantCue, uR"re((?:收款方|收款方全称|商户名称|商户全称|商户|对方账户|交易对象)[：:\s]+\S)re")

} // namespace

bool isWithinCrossChannelWindow(qint64 a, qint64 b) { return qAbs(a - b) <= kSlotMs; }

QString computeCrossChannelPaymentFingerprint(const BigInt& net, int type, const QString& app)
{
    QString name;
    for (const QChar ch : friendlyAutoBillAppName(app).toLower())
        if (!ch.isSpace())
            name.append(ch);
    return QStringLiteral("xc1|") + name + QLatin1Char('|') + QString::number(type) + QLatin1Char('|')
        + bigIntText(net);
}

QString draftFingerprint(const QString& sourceApp, int type, const BigInt& net, const BigInt& amount,
                         const QString& merchant, qint64 capturedAtMs)
{
    const QString text = sourceApp + QLatin1Char('|') + QString::number(type) + QLatin1Char('|') + bigIntText(net)
        + QLatin1Char('|') + bigIntText(amount) + QLatin1Char('|') + merchant + QLatin1Char('|')
        + QString::number(capturedAtMs / kSlotMs);
    return crypto::sha256HexOfText(text).left(32);
}

bool isCrossChannelTwin(const QString& fp, const std::optional<QString>& channel, qint64 at, const BigInt& net,
                        const std::optional<QString>& otherFp, const std::optional<QString>& otherChannel,
                        std::optional<qint64> otherAt, const std::optional<BigInt>& otherNet)
{
    if (!channel || !nonEmpty(otherChannel) || *channel == *otherChannel)
        return false;
    if (otherNet && *otherNet != net)
        return false;
    if (otherFp != fp)
        return false;
    if (!otherAt)
        return false;
    return isWithinCrossChannelWindow(*otherAt, at);
}

bool isCrossAppPaymentTwin(qint64 at, const std::optional<QString>& channel, const BigInt& net,
                           std::optional<qint64> otherAt, const std::optional<QString>& otherChannel,
                           const BigInt& otherNet, int otherType, const QString& otherApp, int type, const QString& app)
{
    if (!channel || !nonEmpty(otherChannel))
        return false;
    if (app == otherApp || type != otherType)
        return false;
    if (!otherAt || !isWithinCrossChannelWindow(*otherAt, at))
        return false;
    if ((isGatewaySourceApp(app) && isBankOrSmsSourceApp(otherApp))
        || (isGatewaySourceApp(otherApp) && isBankOrSmsSourceApp(app)))
        return net == otherNet;
    return false;
}

bool isGatewaySourceApp(const QString& s)
{
    static const QStringList gateways{QStringLiteral("微信"),  QStringLiteral("支付宝"), QStringLiteral("云闪付"),
                                      QStringLiteral("抖音"),  QStringLiteral("美团"),   QStringLiteral("京东"),
                                      QStringLiteral("拼多多")};
    return gateways.contains(s.trimmed());
}

bool isBankOrSmsSourceApp(const QString& s)
{
    static const QStringList words{QStringLiteral("招行"),     QStringLiteral("工行"),     QStringLiteral("建行"),
                                   QStringLiteral("农行"),     QStringLiteral("中行"),     QStringLiteral("交行"),
                                   QStringLiteral("邮储"),     QStringLiteral("掌上生活"), QStringLiteral("买单吧"),
                                   QStringLiteral("发现精彩"), QStringLiteral("动卡空间"), QStringLiteral("缤纷生活"),
                                   QStringLiteral("口袋银行")};
    const QString t = s.trimmed();
    if (t == QStringLiteral("短信") || t.contains(QStringLiteral("银行")))
        return true;
    for (const QString& w : words)
        if (t.contains(w))
            return true;
    return false;
}

bool areSourcesCompatibleFor90sDetail(const QString& a, const QString& b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (x.isEmpty() || y.isEmpty() || x == y)
        return true;
    return (isGatewaySourceApp(x) && isBankOrSmsSourceApp(y)) || (isGatewaySourceApp(y) && isBankOrSmsSourceApp(x));
}

QString normalizeMerchantForTwin(const QString& s)
{
    static const QStringList generic{QStringLiteral("商户"), QStringLiteral("消费"), QStringLiteral("支出"),
                                     QStringLiteral("收款"), QStringLiteral("收入"), QStringLiteral("转账")};
    const QString trimmed = s.trimmed();
    const QString lower = trimmed.toLower();
    if (lower.isEmpty() || generic.contains(lower) || bareSenderAppLabelInTwin().matchesIn(trimmed))
        return QString();
    return lower;
}

bool areMerchantsCompatibleForTwin(const QString& a, const QString& b)
{
    const QString x = normalizeMerchantForTwin(a);
    const QString y = normalizeMerchantForTwin(b);
    return x.isEmpty() || y.isEmpty() || x == y || x.contains(y) || y.contains(x);
}

bool areMerchantsCompatibleFor90sDetail(const QString& existingText, const QString& existingMerchant,
                                        const QString& existingApp, const QString& newText, const QString& newMerchant,
                                        const QString& newApp)
{
    if (areMerchantsCompatibleForTwin(newMerchant, existingMerchant))
        return true;
    if (!existingApp.isEmpty() && !newApp.isEmpty() && existingApp != newApp)
        return false;
    return isItemOnlyDetailText(newText) || isItemOnlyDetailText(existingText);
}

bool isItemOnlyDetailText(const QString& s)
{
    return !s.isEmpty() && detailPageTitleCue().matchesIn(s) && itemOnlyCue().matchesIn(s)
        && !explicitMerchantCue().matchesIn(s);
}

bool isSameDayWithin90s(qint64 a, qint64 b)
{
    if (qAbs(a - b) > kNearMs)
        return false;
    return localDateOf(a) == localDateOf(b);
}

} // namespace zm::auto_bill
