/*
 * Turns one recognised transcript into a booked record or an outcome for review. The entry
 * function trims the text and passes it to evaluateTrimmed, which gathers the inputs once, lets
 * the reader look for a bill, resolves that bill and then chooses the path. A complete bill goes
 * to tryDirectSaveAndShowUndo when both the setting and the caller allow it, and a booking made
 * there yields no outcome. If that attempt gives false, the same evaluated bill becomes the review
 * draft.
 */
#include "features/quick_entry/voice_evaluation.h"

#include "core/failure.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "data/ledger/ledger_service.h"
#include "data/auto_bill/bill_reading_service.h"
#include "domain/auto_bill/quick_entry_accounts.h"
#include "domain/ledger/rate_table.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"
#include "features/framework/failure_text.h"
#include "features/framework/shell_messages.h"

#include <QCryptographicHash>

namespace zm::quick_entry {

namespace {

const QString kAnchor = QStringLiteral("CNY");

// Everything an evaluation reads once, in step order.
struct EvaluationReads {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<ledger::LedgerService> ledger;
    // Stays positive: readInputs replaces zero or a negative id with 1.
    qint64 bookId = 1;
    std::shared_ptr<auto_bill::BillReadingService> reader;
    auto_bill::AutoBillSettings settings;
    auto_bill::QuickEntryReads rows;
    QList<auto_bill::CustomRegexExtractRule> customRules;
    // Empty unless the toolbar configuration has its default account selected automatically.
    std::optional<qint64> defaultAccountId;
    // The accounts a booking may name; accountRow finds nothing for an id outside this list.
    QList<automation::FundingAssetRef> candidates;
    auto_bill::BillNames names;
};

// The evaluated bill with what its booking needs.
struct EvaluatedBill {
    auto_bill::QuickParsedBill parsed;
    auto_bill::QuickResolvedBill resolved;
    QString transcript;
};

// Looks the id up among the candidates first and only then in the account rows, so an account that
// has a row but is no candidate gives null, just as a missing id does. The result comes from the
// rows held by `reads`, which must outlive its use.
const db::Asset* accountRow(const EvaluationReads& reads, std::optional<qint64> id)
{
    if (!id)
        return nullptr;
    for (const automation::FundingAssetRef& c : reads.candidates)
        if (c.id == *id)
            return reads.rows.accounts.find(*id);
    return nullptr;
}

// Step 2: the settings, the rows, the custom rules and the default
// account, with the names the readers are given.
QCoro::Task<EvaluationReads> readInputs(QPointer<fw::ProviderContainer> services)
{
    // The QPointer reads as null once the container is destroyed. The Failure thrown here reaches
    // the entry function, which shows its message as a failed outcome.
    if (!services)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("操作未完成，请重试。"));
    EvaluationReads r;
    r.database = co_await services->read(databaseProvider);
    r.ledger = co_await services->read(ledgerServiceProvider);
    const capture::AutoBillServicePtr service = co_await services->read(capture::autoBillServiceProvider);
    r.reader = service->billReader();
    r.bookId = co_await services->read(currentBookIdProvider);
    // The correction has to come before the rows and candidates are read, since both are asked for
    // by this id.
    if (r.bookId <= 0)
        r.bookId = 1;
    r.settings = co_await service->configuration().getSettings();
    r.rows = co_await auto_bill::readQuickEntryInputs(r.database, r.bookId);
    r.customRules = co_await service->configuration().getCustomRegexRules();
    const entry::DiyToolbarConfig config = co_await services->read(diyToolbarConfigProvider);
    if (config.autoSelectDefaultAccount())
        r.defaultAccountId = config.defaultAccountId();
    // The candidates are derived from the rows, and the names from the candidates, so these last
    // steps cannot change places.
    r.candidates = auto_bill::quickEntryCandidateAccounts(r.rows.accounts.refs, r.rows.accounts.links, r.bookId);
    r.names = auto_bill::quickEntryBillNames(r.rows.categories, r.candidates);
    co_return r;
}

// Steps 3 and 4: the reading of the transcript under the voice policy.
QCoro::Task<auto_bill::BillReading> readTranscript(QString transcript, EvaluationReads reads)
{
    // A named local of the coroutine, so the inputs last for the whole awaited reading.
    const auto_bill::BillReadInputs inputs =
        auto_bill::BillReadInputs::of(reads.settings, reads.customRules, reads.rows.nowMs);
    auto_bill::BillReading reading =
        co_await reads.reader->read(transcript, inputs, auto_bill::BillReadPolicy::voice(), reads.names);
    co_return reading;
}

// Collects what the undo hands back. The accounts are the automatic ones the booking used, while
// draftOutcome takes the draft ones; amount and discount come from the parsed bill, so they are
// not the converted values that were booked.
VoiceRestoredDraft restoredOf(const EvaluatedBill& bill)
{
    VoiceRestoredDraft d;
    d.type = bill.resolved.type;
    d.amount = bill.parsed.amount;
    d.discount = bill.parsed.discount;
    d.currency = bill.resolved.currency;
    d.categoryId = bill.resolved.categoryId;
    d.assetId = bill.resolved.autoAssetId;
    // Only a transfer hands back a receiving account; for another type a resolved one is dropped.
    d.toAssetId = ledger::recordTypeOf(bill.resolved.type) == ledger::RecordType::transfer ? bill.resolved.autoToAssetId
                                                                                           : std::nullopt;
    d.remark = bill.resolved.remark;
    d.recordTime = bill.parsed.recordTime;
    d.transcript = bill.transcript;
    d.ruleKeyword = bill.resolved.keyword;
    d.engineLabel = bill.parsed.engineLabel;
    return d;
}

// The undo of a booking, started from the notice: the record goes with its
// children; `onUndone` follows only a delete that succeeded.
void startUndo(std::shared_ptr<ledger::LedgerService> ledger, QString recordId, VoiceRestoredDraft restored,
               std::function<void(VoiceRestoredDraft)> onUndone)
{
    // This coroutine lambda captures nothing and takes its values as parameters, because
    // parameters are kept in the coroutine frame while captures would go with the temporary lambda
    // at the first suspension. The returned task is not kept; a QCoro task runs on without its
    // handle.
    [](std::shared_ptr<ledger::LedgerService> ledger, QString recordId, VoiceRestoredDraft restored,
       std::function<void(VoiceRestoredDraft)> onUndone) -> QCoro::Task<> {
        try {
            // The command id depends on the record alone, so a repeated undo of record "abc"
            // carries the same "voice-undo:abc".
            co_await ledger->deleteRecord(QStringLiteral("voice-undo:") + recordId, recordId);
        } catch (const Failure&) {
            // An undo that fails leaves the booking; nothing is handed back.
            co_return;
        }
        if (onUndone)
            onUndone(restored);
    }(std::move(ledger), std::move(recordId), std::move(restored), std::move(onUndone));
}

// Whether the caller asks to stop; a caller without the question never does.
QCoro::Task<bool> callerAborts(std::function<QCoro::Task<bool>()> shouldAbort)
{
    if (!shouldAbort)
        co_return false;
    const bool abort = co_await shouldAbort();
    co_return abort;
}

// The booking without review; true once the record is saved. A Failure
// before the save, or an abort, gives false with nothing booked.
QCoro::Task<bool> tryDirectSaveAndShowUndo(EvaluationReads reads, EvaluatedBill bill, QPointer<ShellMessages> messenger,
                                           std::shared_ptr<fw::CommandIds> commandIds, VoiceEvaluationHooks hooks)
{
    // `bill` is a by-value parameter in the coroutine frame, so this reference stays valid across
    // the awaits below.
    const auto_bill::QuickResolvedBill& r = bill.resolved;
    const bool transfer = ledger::recordTypeOf(r.type) == ledger::RecordType::transfer;
    // Declared outside the try because the save and the notice use them after the block.
    QString commandId;
    ledger::RecordDraft draft;
    try {
        // Stopping here leaves the caller's save counter untouched, as nextSequence is called only
        // further down.
        if (co_await callerAborts(hooks.shouldAbort))
            co_return false;
        const Money& amount = bill.parsed.amount;
        const std::optional<Money>& discount = bill.parsed.discount;
        // The subtraction is done in minor units: a gross of 1000 units with a discount of 200
        // gives a net of 800. A missing or zero discount leaves the amount as it is.
        const Money net = discount && !discount->isZero()
            ? Money::minor(amount.units() - discount->units(), amount.currency())
            : amount;
        const db::Asset* account = accountRow(reads, r.autoAssetId);
        const db::Asset* receiving = transfer ? accountRow(reads, r.autoToAssetId) : nullptr;
        const auto_bill::CurrencyBooking booking =
            co_await auto_bill::buildCurrencyExtra(reads.database, discount, r.currency, amount, net,
                                                   account ? std::optional<db::Asset>(*account) : std::nullopt, r.type,
                                                   receiving ? std::optional<db::Asset>(*receiving) : std::nullopt);

        // The values that tell one booking from another. With the counter in the payload, the same
        // bill spoken again gives a different payload once the counter has moved on; without the
        // hook that place holds 0, and bills equal in the other values give equal payloads. Absent
        // values are written as null so that the later ones keep their positions.
        const nlohmann::ordered_json payload = nlohmann::ordered_json::array(
            {"voice-auto-save", hooks.nextSequence ? hooks.nextSequence() : qint64(0), reads.bookId, r.type,
             amount.toJson(), discount ? discount->toJson() : nlohmann::ordered_json(nullptr),
             r.categoryId ? nlohmann::ordered_json(*r.categoryId) : nlohmann::ordered_json(nullptr),
             r.autoAssetId ? nlohmann::ordered_json(*r.autoAssetId) : nlohmann::ordered_json(nullptr),
             r.autoToAssetId ? nlohmann::ordered_json(*r.autoToAssetId) : nlohmann::ordered_json(nullptr),
             r.remark.toStdString(), bill.parsed.recordTime});
        commandId = hashedVoiceCommandId(QStringLiteral("voice-a:"), *commandIds, payload);
        // Asked again because the currency step suspended in between and the answer may have
        // changed. Nothing suspends between this answer and the call that saves.
        if (co_await callerAborts(hooks.shouldAbort))
            co_return false;

        draft.type = ledger::recordTypeOf(r.type);
        draft.bookId = reads.bookId;
        // Money, extra and discount are taken from the currency step and not from the parsed bill,
        // whose spoken values live on in the payload and the restored draft.
        draft.money = booking.money;
        draft.recordTime = bill.parsed.recordTime;
        draft.remark = r.remark;
        draft.extra = booking.extra;
        draft.discount = booking.discount;
        // -1 stands for no id. A transfer uses only the from/to pair: from account 5 to account 8
        // gives category -1, account -1, from 5, to 8. Other types set category and account and
        // leave the pair at the draft's defaults.
        if (transfer) {
            draft.categoryId = -1;
            draft.assetId = -1;
            draft.fromAssetId = r.autoAssetId.value_or(-1);
            draft.toAssetId = r.autoToAssetId.value_or(-1);
        } else {
            draft.categoryId = r.categoryId.value_or(-1);
            draft.assetId = r.autoAssetId.value_or(-1);
        }
    } catch (const Failure&) {
        co_return false;
    }

    std::optional<QString> recordId;
    try {
        recordId = co_await reads.ledger->createRecord(commandId, draft);
    } catch (const Failure&) {
        // A Failure from the save counts like one before it: the caller goes on to offer the bill
        // for review.
        co_return false;
    }

    // Booked: from here nothing turns the booking into a draft again (a
    // second booking of the same bill would follow its confirmation). A
    // symbol that cannot be read falls back to the code's own.
    const db::Asset* account = accountRow(reads, r.autoAssetId);
    // The symbol follows the booking account's currency and not the spoken one. Without an account
    // row, or with a currency that does not normalise, it is that of CNY.
    const QString code = (account ? ledger::normalizeCurrency(account->currency) : std::nullopt).value_or(kAnchor);
    QString symbol;
    try {
        symbol = co_await auto_bill::resolveCurrencySymbol(reads.database, code);
    } catch (const Failure&) {
        symbol = auto_bill::fallbackCurrencySymbol(code);
    }
    const VoiceRestoredDraft restored = restoredOf(bill);
    // Called whether or not a notice can be shown.
    if (hooks.onBooked)
        hooks.onBooked();
    // The message host may have gone during the awaits; the booking then stands without a notice
    // and its undo action.
    if (messenger) {
        messenger->clearAll();
        // The action can run long after this coroutine and `reads` have ended, so it captures its
        // own copies, including a share in the ledger service.
        const std::shared_ptr<ledger::LedgerService> ledger = reads.ledger;
        const QString id = *recordId;
        const std::function<void(VoiceRestoredDraft)> onUndone = hooks.onUndone;
        messenger->showPersistent(kVoiceBookedNoticeKey, QStringLiteral("语音已入账 ") + symbol + draft.money.decimal(),
                                  QStringLiteral("撤销"),
                                  [ledger, id, restored, onUndone] { startUndo(ledger, id, restored, onUndone); });
    }
    co_return true;
}

// Builds the review outcome from the draft accounts, which may differ from the automatic ones a
// booking would use. `autoConfirm` only picks the line above the form; it does not tell whether a
// booking was tried.
VoicePromotedOutcome draftOutcome(const EvaluatedBill& bill, bool autoConfirm)
{
    VoicePreParsedDraft d;
    d.type = bill.resolved.type;
    d.amount = bill.parsed.amount;
    d.discount = bill.parsed.discount;
    d.currency = bill.resolved.currency;
    d.categoryId = bill.resolved.categoryId;
    d.assetId = bill.resolved.draftAssetId;
    d.toAssetId = bill.resolved.draftToAssetId;
    d.recordTime = bill.parsed.recordTime;
    d.remark = bill.resolved.remark;
    d.transcript = bill.transcript;
    d.ruleKeyword = bill.resolved.keyword;
    d.engineLabel = bill.parsed.engineLabel;
    d.statusMessage = autoConfirm ? kVoiceReviewToComplete : kVoiceReviewParsed;
    VoicePromotedOutcome o;
    o.kind = VoicePromotedKind::parsedDraft;
    o.transcript = bill.transcript;
    o.draft = d;
    return o;
}

// Steps 2 to 10; throws what the reads and readers throw.
QCoro::Task<std::optional<VoicePromotedOutcome>>
evaluateTrimmed(bool allowDirectSave, QPointer<ShellMessages> messenger, std::shared_ptr<fw::CommandIds> commandIds,
                VoiceEvaluationHooks hooks, QString transcript, QPointer<fw::ProviderContainer> services)
{
    const EvaluationReads reads = co_await readInputs(services);
    const auto_bill::BillReading reading = co_await readTranscript(transcript, reads);
    // Tested before hasBill() so that an excluded transcript gets its own message and not the one
    // about a missing amount.
    if (reading.source == auto_bill::BillReadSource::excluded)
        co_return VoicePromotedOutcome::failure(kVoiceExcludedKeyword);
    if (!reading.hasBill())
        co_return VoicePromotedOutcome::failure(
            QStringLiteral("未能从“") + transcript
            + QStringLiteral("”中识别出金额，请包含数字或中文金额（如“早饭9块5”）"));

    auto_bill::QuickResolveInputs in;
    in.transcript = transcript;
    in.bookId = reads.bookId;
    in.categories = reads.rows.categories;
    in.candidates = reads.candidates;
    in.links = reads.rows.accounts.links;
    in.bankCards = reads.rows.accounts.cards;
    in.rules = reads.rows.rules;
    in.defaultAccountId = reads.defaultAccountId;
    in.keepRawTranscriptRemark = reads.settings.voiceKeepRawTranscriptRemark();
    // A payment takes precedence over the other kind of bill. One of the two is dereferenced here,
    // so the hasBill() test has to come first.
    const auto_bill::QuickParsedBill parsed = reading.payment
        ? auto_bill::QuickParsedBill::fromPayment(*reading.payment)
        : auto_bill::QuickParsedBill::fromSmart(*reading.bill);
    EvaluatedBill bill{parsed, auto_bill::resolveQuickParsedBill(parsed, in), transcript};

    const bool autoConfirm = reads.settings.voiceAutoConfirmWhenComplete();
    const auto_bill::QuickResolvedBill& r = bill.resolved;
    // Completeness is judged on the automatic accounts. A bill whose account is only a draft
    // suggestion therefore goes to review, even with the setting on.
    if (autoConfirm && allowDirectSave
        && auto_bill::areAllVoiceElementsComplete(r.autoAssetId, r.categoryId, bill.parsed.discount, bill.parsed.amount,
                                                  r.autoToAssetId, r.type)) {
        // `reads` and `bill` are copied into the call, so `bill` is still whole for the draft
        // below when this gives false.
        const bool booked = co_await tryDirectSaveAndShowUndo(reads, bill, messenger, commandIds, hooks);
        if (booked)
            co_return std::nullopt;
    }
    co_return draftOutcome(bill, autoConfirm);
}

} // namespace

QString voicePromotedKindText(VoicePromotedKind kind)
{
    switch (kind) {
    case VoicePromotedKind::tooShort: return QStringLiteral("VoicePromotedKind.tooShort");
    case VoicePromotedKind::failed: return QStringLiteral("VoicePromotedKind.failed");
    case VoicePromotedKind::recorded: return QStringLiteral("VoicePromotedKind.recorded");
    case VoicePromotedKind::parsedDraft: return QStringLiteral("VoicePromotedKind.parsedDraft");
    }
    // Reached only by a value outside the enumerators, such as one cast from another number.
    return QString();
}

VoicePromotedOutcome VoicePromotedOutcome::failure(const QString& message, bool showEngineSettings)
{
    VoicePromotedOutcome o;
    o.kind = VoicePromotedKind::failed;
    o.errorMessage = message;
    o.showEngineSettings = showEngineSettings;
    return o;
}

VoicePromotedOutcome VoicePromotedOutcome::tooShortWith(const QString& hint)
{
    VoicePromotedOutcome o;
    o.kind = VoicePromotedKind::tooShort;
    o.hint = hint;
    return o;
}

VoicePromotedOutcome VoicePromotedOutcome::recordedWith(const QString& transcript)
{
    VoicePromotedOutcome o;
    o.kind = VoicePromotedKind::recorded;
    o.transcript = transcript;
    return o;
}

// The message passes through unchanged; the event's code alone decides whether the settings are
// offered.
VoicePromotedOutcome VoicePromotedOutcome::ofSpeechError(const recognition::SpeechErrorEvent& event)
{
    return failure(event.message, auto_bill::shouldShowEngineSettingsForErrorCode(event.code));
}

// Gives an id of fixed length however large the payload is: the digest has 64 hex digits, 48 are
// kept, and with the 8 characters of "voice-a:" that makes 56. Equal ids from `ids` give equal
// results under the same prefix.
QString hashedVoiceCommandId(const QString& prefix, fw::CommandIds& ids, const nlohmann::ordered_json& payload)
{
    const QString id = ids.forPayload(payload);
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex();
    return prefix + QString::fromLatin1(digest.left(48));
}

QCoro::Task<std::optional<VoicePromotedOutcome>>
evaluateTranscriptAndMaybeAutoBook(bool allowDirectSave, QPointer<ShellMessages> messenger,
                                   std::shared_ptr<fw::CommandIds> commandIds, VoiceEvaluationHooks hooks,
                                   QString transcript, QPointer<fw::ProviderContainer> services)
{
    // Trimmed once here, so the reader, the messages and the drafts all see the same text, and a
    // transcript of spaces ends before any service is read.
    const QString trimmed = transcript.trimmed();
    if (trimmed.isEmpty())
        co_return VoicePromotedOutcome::failure(kVoiceNothingHeard);
    try {
        // Awaited inside the try so that a Failure from the reads or the reader lands in this
        // catch. Those met while booking do not get here when tryDirectSaveAndShowUndo has already
        // turned them into false.
        co_return co_await evaluateTrimmed(allowDirectSave, messenger, commandIds, hooks, trimmed, services);
    } catch (const Failure& f) {
        co_return VoicePromotedOutcome::failure(f.message());
    }
}

} // namespace zm::quick_entry
