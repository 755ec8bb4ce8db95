// What the inline voice overlay and the voice sheet share around a capture:
// the outcome a capture hands over before it is known (VoicePendingOutcome),
// what the screens ask of the application (foreground, app lock, the
// automatic-confirmation setting as far as loaded), the gated start of a WAV
// recording or the system recogniser on the host, and the collection of a
// capture's text after the release.
//
// Everything runs on the UI event loop. A start re-checks after every wait
// whether it is still current (the caller's `stale`) and whether the lock
// is engaged; the caller keeps the generation counter and the flags.
#pragma once

#include "core/failure.h"
#include "data/recognition/speech_bridge.h"
#include "domain/recognition/engine_settings.h"
#include "features/quick_entry/voice_evaluation.h"
#include "features/framework/async_action.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::fw {
class AppLifecycle;
class ProviderContainer;
} // namespace zm::fw

namespace zm::quick_entry {

class VoiceHoldSessionController;

// A capture's outcome that may still be on its way: completed once, read by
// whoever waits for it (the overlay, then the sheet it was handed to).
class VoicePendingOutcome {
public:
    // Completes with `outcome` and runs the waiters; later calls do nothing.
    void complete(VoicePromotedOutcome outcome);
    // Runs `onOutcome` once the outcome is there, at once when it is.
    void whenComplete(std::function<void(const VoicePromotedOutcome&)> onOutcome);
    // An outcome known already.
    static std::shared_ptr<VoicePendingOutcome> completed(VoicePromotedOutcome outcome);

private:
    std::optional<VoicePromotedOutcome> m_value;
    std::vector<std::function<void(const VoicePromotedOutcome&)>> m_waiters;
};

// The application as the voice screens ask it.
struct VoiceScreenEnvironment {
    QPointer<fw::ProviderContainer> container;
    QPointer<fw::AppLifecycle> lifecycle; // none: always in the foreground
    std::shared_ptr<recognition::SpeechBridge> bridge;

    // Not in the foreground for the microphone: paused, or inactive while no
    // permission prompt may be up. Without a lifecycle: false.
    bool inactiveForMic(bool awaitingPermission) const;
    // The lock as its session decides it now (reading its settings when they
    // have not arrived); false without a container.
    QCoro::Task<bool> appLockedForMic() const;
    // The user lets complete voice bills book themselves, as far as the
    // capture settings are loaded (not loaded: false).
    bool autoConfirmWhenComplete() const;
};

// Whether a Failure of the capture offers the speech-engine settings.
bool failureOffersEngineSettings(const Failure& failure);

// What the gated start reports to its caller.
struct VoiceCaptureGates {
    // The start is no longer current (screen gone, superseded, background).
    std::function<bool()> stale;
    // A permission prompt may be up while true.
    std::function<void(bool)> setAwaitingPermission;
    // Asked after a granted prompt: whether the user let go meanwhile (the
    // start then ends without recording).
    std::function<bool()> releasedDuringPrompt;
};

// How a gated start ended.
enum class VoiceStartResult { abandoned, notConfigured, grantedAfterRelease, running };

struct VoiceStartOutcome {
    VoiceStartResult result = VoiceStartResult::abandoned;
    bool usingWavCapture = false;
};

// The texts a refused host start fails with: the overlay's and the sheet's.
struct VoiceStartTexts {
    FailureCode refusedCode = FailureCode::permissionDenied;
    QString wavRefused;
    QString listenRefused;
    // Whether a granted prompt after a release ends the start.
    bool endOnReleaseDuringPrompt = true;
};

// The texts of one screen: its refusal code and WAV text, the recogniser's
// refusal text both screens share ("无法启动语音识别，请检查麦克风权限").
VoiceStartTexts voiceStartTexts(FailureCode refusedCode, QString wavRefused, bool endOnReleaseDuringPrompt);

// Starts a capture through the gates: the lock, the speech settings (a
// custom engine without endpoint or model: notConfigured), the capability
// (not supported: Failure unsupportedCapability when permission is granted,
// else permissionDenied, with the status label or the default text), the
// permission prompt (refused: Failure permissionDenied
// "未获得麦克风权限，请在系统设置中授权"), then the host's start; a start that
// became stale or locked meanwhile is cancelled on the host and abandoned.
// Throws OwnerGone when `owner` went, Failures of the steps otherwise.
QCoro::Task<VoiceStartOutcome> startGatedCapture(const fw::AsyncAction& owner, VoiceScreenEnvironment env,
                                                 VoiceCaptureGates gates, VoiceStartTexts texts);

// Where a voice screen's capture stands. Every capture takes a new
// generation (`session`); a wait that resumes under an older one drops its
// result. The screen keeps its own flags beside these.
struct VoiceCaptureState {
    int session = 0;
    bool starting = false;
    bool listening = false;
    bool usingWav = false; // the WAV recording, else the system recogniser
    bool cancelArmed = false; // the hold moved up far enough to cancel
    bool awaitingPermission = false; // a permission prompt may be up
    bool releasePending = false; // the hold ended before the start did

    // The host runs the capture: listening, no longer starting.
    void run(bool wav);
    // The capture ended in this generation: neither starting nor listening.
    void end();

    // What a stopped capture leaves to cancel on the host.
    struct Stopped {
        bool onlyStarting = false;
        bool wav = false;
    };
    // Ends the capture under way: a new generation, neither starting nor
    // listening. None when no capture was under way.
    std::optional<Stopped> stop();
    // The same for a screen going away: a new generation in any case, so
    // that a collection still waiting drops its result too.
    std::optional<Stopped> abandon();
};

// Cancels a stopped capture on the host: both captures while it was still
// starting, else the WAV recording or the system recogniser. Nothing
// without a bridge. Throws OwnerGone when `owner` went.
QCoro::Task<> cancelHostCapture(const fw::AsyncAction& owner, std::shared_ptr<recognition::SpeechBridge> bridge,
                                VoiceCaptureState::Stopped stopped);
// The same for a screen going away: started at once, awaited by nobody.
void cancelHostCaptureDetached(std::shared_ptr<recognition::SpeechBridge> bridge, VoiceCaptureState::Stopped stopped);

// Connects the bridge's partial, final and error events to the handlers of
// `receiver` and keeps the connections in `connections`; nothing without a
// bridge.
template <typename Receiver>
void connectSpeechEvents(recognition::SpeechBridge* bridge, Receiver* receiver,
                         QList<QMetaObject::Connection>& connections, void (Receiver::*onPartial)(const QString&),
                         void (Receiver::*onFinal)(const QString&),
                         void (Receiver::*onError)(const recognition::SpeechErrorEvent&))
{
    if (!bridge)
        return;
    connections.append(QObject::connect(bridge, &recognition::SpeechBridge::speechPartial, receiver, onPartial));
    connections.append(QObject::connect(bridge, &recognition::SpeechBridge::speechFinal, receiver, onFinal));
    connections.append(QObject::connect(bridge, &recognition::SpeechBridge::speechError, receiver, onError));
}

// Undoes what a voice screen's opening attached: the listener on `hold`
// (when both are there; `holdListener` is 0 after) and every connection
// (`connections` is empty after).
void detachVoiceScreen(VoiceHoldSessionController* hold, int& holdListener,
                       QList<QMetaObject::Connection>& connections);

// The evaluation hooks of a voice screen whose work runs while `alive`: the
// evaluation aborts once `alive` ended, the screen is no longer `shown`, the
// application is inactive for the microphone (`awaitingPermission`) or the
// lock engages; `nextSequence` and `onBooked` are called only while alive
// (the counter is 0 after); `onUndone` as given.
struct VoiceScreenHooks {
    std::function<bool()> shown;
    std::function<bool()> awaitingPermission;
    std::function<qint64()> nextSequence;
    std::function<void()> onBooked;
    std::function<void(VoiceRestoredDraft)> onUndone;
};
VoiceEvaluationHooks voiceEvaluationHooks(fw::Liveness alive, VoiceScreenEnvironment env, VoiceScreenHooks screen);

// The system recogniser's final text after a stop: the first non-blank
// final text, else the latest text when 900 ms pass or an error comes after
// some text; an error before any text fails with it. The latest text is
// `partial` at first; with `followPartials` the partial texts that arrive
// during the wait replace it (the overlay's collection), without it they
// are ignored, as nothing listens any more (the sheet).
struct VoiceFinalWait {
    QString text;
    std::optional<recognition::SpeechErrorEvent> error;
};
QCoro::Task<VoiceFinalWait> stopListeningAndWaitForFinal(std::shared_ptr<recognition::SpeechBridge> bridge,
                                                         QString partial, bool followPartials, int waitMs = 900);

// After a release: the WAV recording stopped and transcribed through the
// app-wide transcriber with the speech settings read again, or the system
// recogniser stopped and its final text awaited. `recorded` with the text;
// `failed` with a recogniser error's message, a Failure's message, or
// "操作未完成，请重试。". Never fails; needs nothing of the screen that asked.
QCoro::Task<VoicePromotedOutcome> collectOutcomeFromBridge(QPointer<fw::ProviderContainer> container,
                                                           std::shared_ptr<recognition::SpeechBridge> bridge,
                                                           QString partial, bool wav);

// The text a screen shows for an error of its own waits.
inline const QString kVoiceOtherError = QStringLiteral("操作未完成，请重试。");
inline const QString kVoiceNotConfigured = QStringLiteral("尚未配置自定义语音接口地址与模型名称");
// What a long press on an add button says while speech input cannot be used.
inline const QString kVoiceNeedsEngineNotice =
    QStringLiteral("长按记一笔可语音记账：需先配置可用的语音识别引擎（自定义语音接口）");

} // namespace zm::quick_entry
