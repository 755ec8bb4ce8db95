#include "data/auto_bill/capture_duplicates.h"
#include "domain/ledger/ledger_entry.h"

#include "core/calendar.h"
#include "core/ecma_regex.h"
#include "core/dropped.h"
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

// The draft's net amount, none when its amount does not fit storage.
std::optional<BigInt> storableNetOf(const AutoBillDraft& draft)
{
    if (!fitsStorageMinor(draft.money.units()))
        return std::nullopt;
    return draft.netMoney().units();
}

struct ParsedDraft {
    qint64 rowId = 0;
    AutoBillDraft draft;
    // The draft's net amount; none when its amount is beyond what a record
    // can store (a draft written by hand or by an older version), which no
    // amount can then repeat.
    std::optional<BigInt> net;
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
            AutoBillDraft draft = AutoBillDraft::parse(QString::fromUtf8(bytes), nowMs, id);
            const std::optional<BigInt> net = storableNetOf(draft);
            out.push_back(ParsedDraft{id, std::move(draft), net, std::nullopt, std::nullopt});
        } catch (const Failure&) {
            // A draft the strict reader refuses is damaged: it takes no part
            // in the search, so that one damaged row never refuses a capture.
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
    if (!parsed.net || !merchantsCompatibleWith(f, parsed))
        return false;
    const BigInt& otherNet = *parsed.net;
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
        && parsed.net && *parsed.net == f.net;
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

// Traces the capture id to the draft in the log and writes the log when
// that changed it.
void bindCaptureIdIn(db::Connection& c, const IngestFacts& f, RecentCaptureLog& log, qint64 draftId)
{
    if (f.capture.captureId && log.bindCaptureIdToDraft(*f.capture.captureId, draftId))
        AutoBillService::writePreferenceIn(c, db::prefs::autoBillRecentCaptures, log.encode());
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

// Pass 1 and 2: the pending draft the candidate repeats, by fingerprint or
// twin rules, else (for a screen capture on either side) by day, amount and
// merchant.
const ParsedDraft* repeatedDraftOf(const IngestFacts& f, const std::vector<ParsedDraft>& drafts)
{
    for (const ParsedDraft& d : drafts)
        if (repeatsDraft(f, d))
            return &d;
    for (const ParsedDraft& d : drafts)
        if (repeatsDraftOnScreen(f, d))
            return &d;
    return nullptr;
}

// Pass 3: a record booked within 90 s of the same day that a screen
// capture repeats, with the newest log entry of that record when it has
// one.
std::optional<db::LedgerRecord> repeatedNearRecordIn(db::Connection& c, const IngestFacts& f,
                                                     const RecentCaptureLog& log, bool& logged)
{
    const qint64 at = f.candidate.occurredAtMs;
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
        if (!app.isEmpty() && !areSourcesCompatibleFor90sDetail(f.candidate.sourceApp, app))
            continue;
        if (!merchantsCompatibleWith(f, QString(), record.remark, app))
            continue;
        if (!recordAmountMatches(record, f))
            continue;
        logged = entry != nullptr;
        return record;
    }
    return std::nullopt;
}

// Pass 4: whether the log entry reports the same payment.
bool repeatsLogEntry(const IngestFacts& f, const RecentCaptureEntry& entry)
{
    if (entry.undone)
        return false;
    if (entry.fingerprint == f.fingerprint)
        return true;
    if (!merchantsCompatibleWith(f, QString(), entry.merchant.value_or(QString()), entry.sourceApp.value_or(QString())))
        return false;
    const IngestCapture& capture = f.capture;
    const std::optional<BigInt> otherNet = entry.netMinor ? entry.netMinor : entry.moneyMinor;
    return isCrossChannelTwin(f.crossFingerprint, capture.channel, capture.capturedAtMs, f.net,
                              entry.crossChannelFingerprint, entry.channel, entry.capturedAtMs, otherNet)
        || (entry.recordType && entry.moneyMinor
            && isCrossAppPaymentTwin(capture.capturedAtMs, capture.channel, f.net, entry.capturedAtMs, entry.channel,
                                     *otherNet, *entry.recordType, entry.sourceApp.value_or(QString()), f.type,
                                     f.candidate.sourceApp));
}

} // namespace

IngestFacts::IngestFacts(const IngestCandidate& cand, const IngestCapture& cap, const BillGuess& guess, qint64 book)
    : candidate(cand), capture(cap), type(guess.type), amount(cand.amount.units()), merchant(guess.merchant),
      bookId(book), ruleCategory(guess.ruleCategory), categoryId(guess.categoryId), funding(guess.funding),
      target(guess.target), ruleGaveAsset(guess.ruleGaveAsset)
{
    const bool discountApplies = cand.discount && cand.discount->units() != 0 && cand.discount->units() <= amount;
    net = discountApplies ? amount - cand.discount->units() : amount;
    twinMerchant = normalizeMerchantForTwin(merchant);
    fingerprint = draftFingerprint(cand.sourceApp, type, net, amount, cand.merchant, cap.capturedAtMs);
    crossFingerprint = computeCrossChannelPaymentFingerprint(net, type, cand.sourceApp);
}

std::optional<RepeatOf> findRepeatIn(db::Connection& c, qint64 nowMs, const IngestFacts& f, RecentCaptureLog& log)
{
    const std::vector<ParsedDraft> drafts = readDraftsIn(c, nowMs, f);
    if (const ParsedDraft* d = repeatedDraftOf(f, drafts)) {
        maybeEnrichExistingDraftIn(c, d->draft, d->rowId, f);
        bindCaptureIdIn(c, f, log, d->rowId);
        return RepeatOf{d->rowId, std::nullopt};
    }
    if (f.capture.channel == kAccessibility) {
        bool logged = false;
        if (const std::optional<db::LedgerRecord> record = repeatedNearRecordIn(c, f, log, logged)) {
            if (logged)
                fillRecordRemarkIn(c, nowMs, *record, f);
            return RepeatOf{std::nullopt, record->recordId};
        }
    }
    for (const RecentCaptureEntry& entry : log.entries()) {
        if (!repeatsLogEntry(f, entry))
            continue;
        if (entry.recordId) {
            const std::optional<db::LedgerRecord> record = recordByIdIn(c, *entry.recordId);
            if (!record)
                continue;
            fillRecordRemarkIn(c, nowMs, *record, f);
            return RepeatOf{std::nullopt, record->recordId};
        }
        if (entry.draftId) {
            const qint64 draftId = *entry.draftId;
            bindCaptureIdIn(c, f, log, draftId);
            return RepeatOf{draftId, std::nullopt};
        }
    }
    return std::nullopt;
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
