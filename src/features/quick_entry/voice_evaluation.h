// What the voice screens (the inline overlay of the hold-to-talk add
// button and the voice record sheet) do with a recognised transcript: one
// bill is read from it (the bill reader under the voice policy,
// domain/auto_bill/bill_reader.h: no noise gate, the AI reader as
// configured), resolved against the learned rules and the book
// (domain/auto_bill/quick_entry_accounts.h), and either booked at once with
// an undo notice, when the user lets complete voice bills book themselves
// and the caller allows it, or handed back as an outcome for review.
//
// The evaluation keeps no state: the caller owns its save counter, its
// command ids and its notice host, and answers `shouldAbort` (screen gone,
// application inactive, app lock engaged) twice during a booking: before
// the command id is made and right before the save. The desktop widgets
// follow the booking and the undo by themselves (DesktopWidgetFollower).
#pragma once

#include "core/money.h"
#include "domain/recognition/speech_events.h"
#include "features/framework/command_ids.h"
#include "features/framework/provider_container.h"
#include "features/quick_entry/quick_entry_public.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace zm {
class ShellMessages;
}

namespace zm::quick_entry {

namespace voicecodes {
Q_NAMESPACE
QML_NAMED_ELEMENT(VoicePromotedKinds)
// What a voice capture or an evaluation came to.
enum class VoicePromotedKind : int { tooShort = 0, failed = 1, recorded = 2, parsedDraft = 3 };
Q_ENUM_NS(VoicePromotedKind)
} // namespace voicecodes
using voicecodes::VoicePromotedKind;

// "VoicePromotedKind." and the value's name.
QString voicePromotedKindText(VoicePromotedKind kind);

// The evaluated bill offered for review.
struct VoicePreParsedDraft {
    Q_GADGET
    QML_VALUE_TYPE(voicePreParsedDraft)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(QString amountText READ amountText CONSTANT)
    Q_PROPERTY(QString discountText READ discountText CONSTANT)
    Q_PROPERTY(QString currencyText READ currencyText CONSTANT)
    Q_PROPERTY(qint64 categoryIdOrNone READ categoryIdOrNone CONSTANT)
    Q_PROPERTY(qint64 assetIdOrNone READ assetIdOrNone CONSTANT)
    Q_PROPERTY(qint64 toAssetIdOrNone READ toAssetIdOrNone CONSTANT)
    Q_PROPERTY(qint64 recordTime MEMBER recordTime CONSTANT)
    Q_PROPERTY(QString remark MEMBER remark CONSTANT)
    Q_PROPERTY(QString transcript MEMBER transcript CONSTANT)
    Q_PROPERTY(QString ruleKeyword MEMBER ruleKeyword CONSTANT)
    Q_PROPERTY(QString engineLabel MEMBER engineLabel CONSTANT)
    Q_PROPERTY(QString statusMessage MEMBER statusMessage CONSTANT)

public:
    int type = 0; // 0 expense, 1 income, 2 transfer; a rule may name another code
    Money amount = Money::zero(); // gross, as parsed
    std::optional<Money> discount; // as parsed
    std::optional<QString> currency; // the code the reader or the transcript names
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId; // a transfer's paying account
    std::optional<qint64> toAssetId;
    qint64 recordTime = 0;
    QString remark;
    QString transcript; // trimmed
    QString ruleKeyword; // the key a remembered rule would use
    QString engineLabel; // "语音支付解析", "口语离线识账" or "AI 语音解析"
    QString statusMessage; // the line above the review form

    QString amountText() const { return amount.decimal(); }
    QString discountText() const { return discount ? discount->decimal() : QString(); }
    QString currencyText() const { return currency.value_or(QString()); }
    qint64 categoryIdOrNone() const { return categoryId.value_or(-1); }
    qint64 assetIdOrNone() const { return assetId.value_or(-1); }
    qint64 toAssetIdOrNone() const { return toAssetId.value_or(-1); }

    bool operator==(const VoicePreParsedDraft&) const = default;
};

// The values of an automatically booked bill, handed back after its undo so
// that the voice sheet reopens with them: the amount, discount and currency
// as spoken, before any conversion.
struct VoiceRestoredDraft {
    Q_GADGET
    QML_VALUE_TYPE(voiceRestoredDraft)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(QString amountText READ amountText CONSTANT)
    Q_PROPERTY(QString discountText READ discountText CONSTANT)
    Q_PROPERTY(QString currencyText READ currencyText CONSTANT)
    Q_PROPERTY(qint64 categoryIdOrNone READ categoryIdOrNone CONSTANT)
    Q_PROPERTY(qint64 assetIdOrNone READ assetIdOrNone CONSTANT)
    Q_PROPERTY(qint64 toAssetIdOrNone READ toAssetIdOrNone CONSTANT)
    Q_PROPERTY(QString remark MEMBER remark CONSTANT)
    Q_PROPERTY(qint64 recordTime MEMBER recordTime CONSTANT)
    Q_PROPERTY(QString transcript MEMBER transcript CONSTANT)
    Q_PROPERTY(QString ruleKeyword MEMBER ruleKeyword CONSTANT)
    Q_PROPERTY(QString engineLabel MEMBER engineLabel CONSTANT)

public:
    int type = 0;
    Money amount = Money::zero();
    std::optional<Money> discount;
    std::optional<QString> currency;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    QString remark;
    qint64 recordTime = 0;
    QString transcript;
    QString ruleKeyword;
    QString engineLabel;

    QString amountText() const { return amount.decimal(); }
    QString discountText() const { return discount ? discount->decimal() : QString(); }
    QString currencyText() const { return currency.value_or(QString()); }
    qint64 categoryIdOrNone() const { return categoryId.value_or(-1); }
    qint64 assetIdOrNone() const { return assetId.value_or(-1); }
    qint64 toAssetIdOrNone() const { return toAssetId.value_or(-1); }

    bool operator==(const VoiceRestoredDraft&) const = default;
};

// The result of a capture or an evaluation, as the voice screens show it.
struct VoicePromotedOutcome {
    Q_GADGET
    QML_VALUE_TYPE(voicePromotedOutcome)
    Q_PROPERTY(zm::quick_entry::voicecodes::VoicePromotedKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(bool hasDraft READ hasDraft CONSTANT)
    Q_PROPERTY(zm::quick_entry::VoicePreParsedDraft draftValue READ draftValue CONSTANT)
    Q_PROPERTY(QString transcript MEMBER transcript CONSTANT)
    Q_PROPERTY(QString errorMessage MEMBER errorMessage CONSTANT)
    Q_PROPERTY(bool showEngineSettings MEMBER showEngineSettings CONSTANT)
    Q_PROPERTY(QString hint MEMBER hint CONSTANT)

public:
    std::optional<VoicePreParsedDraft> draft; // parsedDraft only
    VoicePromotedKind kind = VoicePromotedKind::failed;
    QString transcript; // recorded: the text heard; parsedDraft: the text evaluated
    QString errorMessage; // failed only
    bool showEngineSettings = false; // failed: the speech-engine settings can fix it
    QString hint; // tooShort only

    bool hasDraft() const { return draft.has_value(); }
    VoicePreParsedDraft draftValue() const { return draft.value_or(VoicePreParsedDraft()); }

    static VoicePromotedOutcome failure(const QString& message, bool showEngineSettings = false);
    static VoicePromotedOutcome tooShortWith(const QString& hint);
    static VoicePromotedOutcome recordedWith(const QString& transcript);
    // A recogniser error before any text was heard: its message, the engine
    // settings offered when its code names a fixable cause.
    static VoicePromotedOutcome ofSpeechError(const recognition::SpeechErrorEvent& event);

    bool operator==(const VoicePromotedOutcome&) const = default;
};

// The shared outcomes' texts.
inline const QString kVoiceNothingHeard = QStringLiteral("未识别到有效语音内容，请靠近麦克风再试一次");
inline const QString kVoiceExcludedKeyword = QStringLiteral("当前语音内容命中排除词规则，已跳过识别");
inline const QString kVoiceTooShort = QStringLiteral("说话时间过短，请按住麦克风说话后松开");
inline const QString kVoicePermissionGranted = QStringLiteral("已授予麦克风权限，请按住重新说话");
// The review line when complete bills book themselves, and when they do not.
inline const QString kVoiceReviewToComplete = QStringLiteral("请核对或补充分类、账户信息后确认入账");
inline const QString kVoiceReviewParsed = QStringLiteral("已识别语音账单，请核对后确认入账");
// The key of the booking's notice in the shell's message host.
inline const QString kVoiceBookedNoticeKey = QStringLiteral("voice-auto-booked");

// What the caller of an evaluation answers and hears.
struct VoiceEvaluationHooks {
    // True when the caller's screen is gone, the application is inactive
    // for the microphone or the app lock is engaged.
    std::function<QCoro::Task<bool>()> shouldAbort;
    // The caller's save counter: returns its value, then increments it.
    std::function<qint64()> nextSequence;
    // After a booking without review.
    std::function<void()> onBooked;
    // After a successful undo, with the booked bill's spoken values.
    std::function<void(VoiceRestoredDraft)> onUndone;
};

// The "voice-a:"/"voice-m:" style id of a payload: `prefix` and the first 48
// lower-case hex digits of the SHA-256 of the id `ids` gives the payload.
QString hashedVoiceCommandId(const QString& prefix, fw::CommandIds& ids, const nlohmann::ordered_json& payload);

// Evaluates `transcript` over the services and state of `services`: a
// `failed` or `parsedDraft` outcome, or none when the bill was booked at
// once (only with `allowDirectSave`, the setting on and the bill complete
// with accounts it may book under). A booking shows "语音已入账 " with the
// symbol and amount on `messenger` with the action "撤销" when there is a
// messenger; the undo deletes the record under "voice-undo:" + its id and
// then calls `onUndone`. Never throws: a Failure gives `failed` with its
// message, anything else "操作未完成，请重试。".
QCoro::Task<std::optional<VoicePromotedOutcome>>
evaluateTranscriptAndMaybeAutoBook(bool allowDirectSave, QPointer<ShellMessages> messenger,
                                   std::shared_ptr<fw::CommandIds> commandIds, VoiceEvaluationHooks hooks,
                                   QString transcript, QPointer<fw::ProviderContainer> services);

} // namespace zm::quick_entry
