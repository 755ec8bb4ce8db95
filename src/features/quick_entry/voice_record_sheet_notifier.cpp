/*
 * Runs the voice entry sheet: it records speech, has the transcript parsed, and then either closes
 * after booking or offers an editable review form that can be confirmed. Control moves through
 * m_capture, m_parsing, m_reviewing and m_saving, and the handlers test these flags to decide
 * whether an event still counts. Slow work runs as coroutines started through launch(), so state
 * can change at each co_await and is checked again after it. m_capture.session numbers the
 * captures, which lets a start that resumes late see that it was overtaken. open() attaches the
 * sheet to its sources, and remove() detaches it, whether reached by close() or by the destructor.
 */
#include "features/quick_entry/voice_record_sheet_notifier.h"

#include "core/carried_error.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"
#include "data/recognition/speech_bridge.h"
#include "data/auto_bill/auto_bill_queries.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "domain/auto_bill/quick_entry_accounts.h"
#include "features/framework/account_picker_entry.h"
#include "features/framework/app_lifecycle.h"
#include "features/framework/app_lock_probe.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"
#include "features/framework/shell_messages.h"
#include "ui/kit/display_format.h"
#include "ui/kit/kit_rules.h"

#include <QDateTime>
#include <QTimer>

namespace zm::quick_entry {

namespace {

// The key stays the same whichever book is current; followBookCategories() passes it again with
// another provider when the book changes.
const QString kSheetCategories = QStringLiteral("voiceSheetCategories");
const QString kSlideCancelled = QStringLiteral("已上滑取消本次语音");
const QString kCaptureCancelled = QStringLiteral("已取消本次录音");
const QString kRestoredNotice = QStringLiteral("已撤销自动入账，可修改后重新确认");

VoiceStartTexts sheetStartTexts()
{
    return voiceStartTexts(FailureCode::validation, QStringLiteral("无法启动麦克风录音，请检查权限"), false);
}

catalog::CategoryRef refOf(const db::RecordCategory& c)
{
    return catalog::CategoryRef{c.id, c.name, c.type, c.parentCatId, c.isHide};
}

} // namespace

// Nothing is connected or started here; that waits for open(). The record time is preset to now
// and stands until a draft replaces the whole form or setRecordTime() changes it. The command ids
// are held by shared pointer because the closures given to the parse and confirm steps keep them
// as well.
VoiceRecordSheetNotifier::VoiceRecordSheetNotifier(VoiceScreenEnvironment env, Inputs inputs, QObject* parent)
    : fw::ScreenViewModel(parent), m_env(std::move(env)), m_in(std::move(inputs)),
      m_commandIds(std::make_shared<fw::CommandIds>())
{
    m_form.recordTime = QDateTime::currentMSecsSinceEpoch();
}

// ownerGone() comes first, so the coroutines of m_action learn that their owner is going before
// the state is taken down. remove() then cleans up a sheet that was destroyed without being
// closed; onClose is not called on this path.
VoiceRecordSheetNotifier::~VoiceRecordSheetNotifier()
{
    m_action.ownerGone();
    remove();
}

bool VoiceRecordSheetNotifier::externalHoldActive() const
{
    return m_in.holdController && m_in.holdController->holding();
}

QString VoiceRecordSheetNotifier::statusLine() const
{
    // The order of the tests is the priority of the texts: parsing hides the capture hints, and an
    // armed cancel hides the plain listening hint.
    if (m_parsing)
        return QStringLiteral("正在解析语音内容…");
    if (m_capture.cancelArmed)
        return QStringLiteral("松开手指取消本次语音");
    if (m_capture.starting || m_capture.listening)
        return QStringLiteral("正在聆听… 松开识别，上滑取消");
    return QStringLiteral("按住说话，或轻点开始录音");
}

QString VoiceRecordSheetNotifier::engineChipLabel() const
{
    // Until the speech settings have a value, the chip shows the system engine's label.
    const std::optional<recognition::SpeechEngineConfig> config = inputs().valueOf(capture::speechEngineConfigProvider);
    return config && config->mode == recognition::SpeechEngineMode::customHttp ? QStringLiteral("自定义接口")
                                                                               : QStringLiteral("系统端侧");
}

void VoiceRecordSheetNotifier::show()
{
    updateBusy();
    emit changed();
}

// Listening alone is not busy, and a sheet that is no longer shown is never busy, whatever its
// flags say.
void VoiceRecordSheetNotifier::updateBusy() { m_busy.set(shown() && (m_capture.starting || m_parsing || m_saving)); }

void VoiceRecordSheetNotifier::launch(std::function<QCoro::Task<>()> body) { m_action.launch(std::move(body)); }

// ---- opening and closing ----

void VoiceRecordSheetNotifier::open()
{
    // This comes before the container is set, so that inputs arriving from then on find the form
    // filled and m_reviewing true, and inputsChanged() starts no preflight over a restored draft.
    if (m_in.restoredDraft)
        applyRestored(*m_in.restoredDraft);
    if (m_env.container)
        setContainer(m_env.container);
    if (m_env.lifecycle)
        m_connections.append(connect(m_env.lifecycle, &fw::AppLifecycle::stateChanged, this,
                                     &VoiceRecordSheetNotifier::onLifecycleChanged));
    if (fw::AppLockProbe* probe = fw::appLockProbe(m_env.container.data()))
        m_connections.append(
            connect(probe, &fw::AppLockProbe::lockedChanged, this, &VoiceRecordSheetNotifier::onLockChanged));
    connectSpeechEvents(m_env.bridge.get(), this, m_connections, &VoiceRecordSheetNotifier::onPartial,
                        &VoiceRecordSheetNotifier::onFinal, &VoiceRecordSheetNotifier::onError);
    // A restored draft goes straight to the review form: no preflight, no capture, and a promoted
    // outcome or hold controller is not consulted.
    if (m_in.restoredDraft) {
        rebuildView();
        show();
        return;
    }
    if (m_in.promotedOutcome) {
        // The flag is set before the callback is registered, so an outcome that arrives at once
        // ends the parsing state instead of being overwritten by it.
        m_parsing = true;
        show();
        consumePromoted(m_in.promotedOutcome);
    } else if (m_in.holdController) {
        VoiceHoldSessionController* hold = m_in.holdController;
        m_holdListener = hold->addListener([this] { onHoldChanged(); });
        if (hold->cancelled()) {
            // Closing waits for the next turn of the event loop, so onClose does not run while
            // open() is still at work. With this object as the timer's context, the call is
            // dropped if the object is destroyed first.
            QTimer::singleShot(0, this, [this] {
                if (shown())
                    close(false);
            });
        } else if (hold->holding()) {
            // The finger is already down when the sheet opens, so capture starts without another
            // touch. A hold that has already ended without being cancelled gets only the
            // preflight.
            m_capture.cancelArmed = hold->cancelArmed();
            startCaptureNow();
        } else {
            launch([this]() -> QCoro::Task<> { co_await preflight(false); });
        }
    } else {
        launch([this]() -> QCoro::Task<> { co_await preflight(false); });
    }
    rebuildView();
    show();
}

void VoiceRecordSheetNotifier::remove()
{
    // close() and the destructor both lead here, so a later call must do nothing once the sheet is
    // closed and neither connections nor a hold listener remain.
    if (m_closed && m_connections.isEmpty() && !m_holdListener)
        return;
    m_closed = true;
    if (m_in.releaseMarker)
        m_in.releaseMarker();
    detachVoiceScreen(m_in.holdController.data(), m_holdListener, m_connections);
    // The host is told to stop through the detached call and not through m_action, because the
    // destructor has already declared the owner gone by the time it gets here.
    if (const std::optional<VoiceCaptureState::Stopped> stopped = m_capture.abandon(); stopped && m_env.bridge)
        cancelHostCaptureDetached(m_env.bridge, *stopped);
    m_parsing = false;
    m_saving = false;
    updateBusy();
}

void VoiceRecordSheetNotifier::close(std::optional<bool> result)
{
    // remove() sets m_closed, so close() reports to onClose at most once, and the callback meets a
    // sheet that is already detached. The result is true after a booking, false after a cancelled
    // hold and empty after dismiss().
    if (m_closed)
        return;
    remove();
    if (m_in.onClose)
        m_in.onClose(result);
}

void VoiceRecordSheetNotifier::dismiss() { close(std::nullopt); }

// ---- the review form's values ----

void VoiceRecordSheetNotifier::applyRestored(const VoiceRestoredDraft& draft)
{
    // Only fields are set here; open() rebuilds the view and shows it once the container is in
    // place.
    m_reviewing = true;
    m_form = reviewFormOfRestored(draft);
    m_engineLabel = draft.engineLabel;
    m_transcript = draft.transcript;
    m_infoText = kRestoredNotice;
}

void VoiceRecordSheetNotifier::applyDraft(const VoicePreParsedDraft& draft)
{
    m_parsing = false;
    m_reviewing = true;
    m_form = reviewFormOf(draft);
    // Whatever the draft holds, learning a rule starts switched off and needs an explicit
    // setRememberRule(true).
    m_form.learnRule = false;
    m_engineLabel = draft.engineLabel;
    m_transcript = draft.transcript;
    m_infoText = draft.statusMessage;
    rebuildView();
    show();
}

void VoiceRecordSheetNotifier::applyOutcome(const VoicePromotedOutcome& outcome)
{
    switch (outcome.kind) {
    case VoicePromotedKind::tooShort:
        m_parsing = false;
        m_infoText = outcome.hint;
        show();
        return;
    case VoicePromotedKind::failed:
        m_parsing = false;
        m_errorText = outcome.errorMessage;
        m_showEngineSettings = outcome.showEngineSettings;
        show();
        return;
    // consumePromoted() handles this kind itself, so the case is reached only through
    // parseAndApply(). It brings no draft to the form; it just ends the parsing state.
    case VoicePromotedKind::recorded:
        m_parsing = false;
        show();
        return;
    case VoicePromotedKind::parsedDraft:
        if (outcome.draft)
            applyDraft(*outcome.draft);
        return;
    }
}

void VoiceRecordSheetNotifier::consumePromoted(std::shared_ptr<VoicePendingOutcome> pending)
{
    const fw::Liveness alive = m_action.liveness();
    // The outcome may arrive after this object is destroyed. The liveness token is therefore
    // tested first, and shown() is called only when the object still exists.
    pending->whenComplete([this, alive](const VoicePromotedOutcome& outcome) {
        if (!alive || !shown())
            return;
        // A recorded outcome carries only a transcript, which still has to be parsed here. The
        // other kinds are finished results and go to applyOutcome().
        if (outcome.kind != VoicePromotedKind::recorded) {
            applyOutcome(outcome);
            return;
        }
        const QString text = outcome.transcript.trimmed();
        if (text.isEmpty()) {
            m_parsing = false;
            m_errorText = kVoiceNothingHeard;
            show();
            return;
        }
        m_transcript = text;
        show();
        launch([this, text]() -> QCoro::Task<> { co_await parseAndApply(text); });
    });
}

// ---- preflight ----

QCoro::Task<> VoiceRecordSheetNotifier::preflight(bool clearStaleError)
{
    // The user can start recording, or a draft can arrive, while the preflight waits for the
    // settings or the host. The test is repeated after those waits so that a late answer does not
    // put an error over the newer state.
    const auto blocked = [this] {
        return !shown() || m_capture.starting || m_capture.listening || m_reviewing || m_parsing;
    };
    try {
        if (!m_env.container || !m_env.bridge)
            co_return;
        const capture::OcrServicePtr ocr = co_await m_action.step(m_env.container->read(capture::ocrServiceProvider));
        const recognition::SpeechEngineConfig config = co_await m_action.step(ocr->getSpeechConfig());
        if (blocked())
            co_return;
        bool supported = false;
        bool granted = false;
        QString label;
        QString fallback;
        // The two engines need different abilities: the custom interface needs a configured
        // endpoint and WAV recording, the system engine needs speech recognition on the device. An
        // unconfigured endpoint is reported before the host is asked at all.
        if (config.mode == recognition::SpeechEngineMode::customHttp) {
            if (!config.isCustomHttpConfigured()) {
                m_errorText = kVoiceNotConfigured;
                m_showEngineSettings = true;
                show();
                co_return;
            }
            const recognition::WavCaptureCapability c = co_await m_action.step(m_env.bridge->getWavCaptureCapability());
            supported = c.supported;
            granted = c.permissionGranted;
            label = c.statusLabel;
            fallback = QStringLiteral("当前设备未检测到可用麦克风录音能力");
        } else {
            const recognition::SpeechSttCapability c = co_await m_action.step(m_env.bridge->getCapability());
            supported = c.supported;
            granted = c.permissionGranted;
            label = c.statusLabel;
            fallback = QStringLiteral("当前设备不支持系统端侧语音识别，可切换自定义语音接口");
        }
        // A missing permission is no error at this point; startCapture() deals with permission
        // when the user really records.
        Q_UNUSED(granted);
        if (blocked())
            co_return;
        if (!supported) {
            // The host's own label wins unless it is blank: a label of two spaces trims to
            // nothing, so the fallback text is shown.
            m_errorText = label.trimmed().isEmpty() ? fallback : label.trimmed();
            m_showEngineSettings = true;
            // Only an error that offered the engine settings is cleared. One without that offer,
            // such as nothing having been heard, has no link to the device check and stays.
            show();
        } else if (clearStaleError && m_showEngineSettings) {
            m_errorText.reset();
            m_showEngineSettings = false;
            show();
        }
    } catch (const fw::OwnerGone&) {
        throw;
    } catch (const Failure&) {
        // The preflight only explains; its own failures change nothing.
        countDropped(DropReason::outsideRefusal);
    } catch (const recognition::SpeechChannelError&) {
        // Nor does a host answer out of its protocol.
        countDropped(DropReason::outsideRefusal);
    }
}

// ---- capture ----

void VoiceRecordSheetNotifier::startCaptureNow()
{
    launch([this]() -> QCoro::Task<> { co_await startCapture(); });
}

QCoro::Task<> VoiceRecordSheetNotifier::startCapture()
{
    // A second start is refused here while one is starting, listening, parsing or saving, so
    // callers such as pressMicrophone() need not check for a running capture.
    if (m_capture.starting || m_capture.listening || m_parsing || m_saving
        || m_env.inactiveForMic(m_capture.awaitingPermission) || !shown())
        co_return;
    // The number is taken before the first wait. If this start gets 5 and onError() then raises
    // the session to 6, current() turns false and the resumed start leaves the newer state alone.
    const int g = ++m_capture.session;
    m_capture.starting = true;
    m_errorText.reset();
    m_infoText.reset();
    m_showEngineSettings = false;
    m_capture.cancelArmed =
        m_in.holdController && m_in.holdController->holding() ? m_in.holdController->cancelArmed() : false;
    m_transcript.clear();
    show();

    const auto current = [this, g] { return shown() && m_capture.session == g; };
    const auto abandon = [this, current] {
        if (current()) {
            m_capture.starting = false;
            show();
        }
        if (shown())
            m_capture.releasePending = false;
    };
    VoiceCaptureGates gates;
    gates.stale = [this, current] { return !current() || m_env.inactiveForMic(m_capture.awaitingPermission); };
    gates.setAwaitingPermission = [this](bool on) { m_capture.awaitingPermission = on; };
    // A release during the start is not reported through the gate: onHoldChanged() keeps it in
    // releasePending, and releaseMicrophone() cancels the capture. A grant after release is thus
    // handled like an abandoned start.
    gates.releasedDuringPrompt = [] { return false; };

    try {
        const VoiceStartOutcome started = co_await startGatedCapture(m_action, m_env, gates, sheetStartTexts());
        switch (started.result) {
        case VoiceStartResult::abandoned:
        case VoiceStartResult::grantedAfterRelease: abandon(); co_return;
        case VoiceStartResult::notConfigured:
            if (current()) {
                m_capture.starting = false;
                m_errorText = kVoiceNotConfigured;
                m_showEngineSettings = true;
                m_capture.releasePending = false;
                show();
            }
            co_return;
        case VoiceStartResult::running: break;
        }
        m_capture.run(started.usingWavCapture);
        // The finger may have moved during the waits above, so the armed state is read again from
        // the hold.
        if (m_in.holdController && m_in.holdController->holding())
            m_capture.cancelArmed = m_in.holdController->cancelArmed();
        show();
        // The hold ended while the microphone was still starting. The release was only noted then
        // and is carried out now that there is a capture to finish.
        if (m_capture.releasePending && shown()) {
            m_capture.releasePending = false;
            co_await finishCaptureAndParse();
        }
    } catch (const fw::OwnerGone&) {
        throw;
    } catch (const Failure&) {
        // An error from an overtaken start is ignored; showing it would end or mislabel whatever
        // replaced that start.
        if (!current())
            co_return;
        m_capture.releasePending = false;
        m_capture.end();
        showFailure(std::current_exception());
    } catch (const recognition::SpeechChannelError&) {
        if (!current())
            co_return;
        m_capture.releasePending = false;
        m_capture.end();
        showFailure(std::current_exception());
    }
}

// A Failure brings its own message and decides whether the engine settings are offered. Anything
// else gets the general text without that offer. The callers pass std::current_exception(), so
// they must call this from inside their catch blocks.
void VoiceRecordSheetNotifier::showFailure(std::exception_ptr error)
{
    if (const std::optional<Failure> f = errorAs<Failure>(error)) {
        m_errorText = f->message();
        m_showEngineSettings = failureOffersEngineSettings(*f);
    } else {
        m_errorText = kVoiceOtherError;
        m_showEngineSettings = false;
    }
    show();
}

QCoro::Task<> VoiceRecordSheetNotifier::finishCaptureAndParse()
{
    // The microphone is not running yet, so there is no speech to parse; the start is cancelled
    // and explained as too short.
    if (m_capture.starting && !m_capture.listening) {
        co_await cancelCapture(false, kVoiceTooShort);
        co_return;
    }
    // A second stop, for example a tap on top of a release, finds listening ended or parsing begun
    // and does nothing.
    if (!m_capture.listening || m_parsing)
        co_return;
    // The state is switched before the first wait. Partial texts arriving from here on are ignored
    // by onPartial(), and a further stop is turned away above. The engine kind is read before
    // end() closes the capture state.
    ++m_capture.session;
    const bool wav = m_capture.usingWav;
    m_capture.end();
    m_capture.cancelArmed = false;
    m_parsing = true;
    m_errorText.reset();
    show();
    try {
        QString text;
        if (wav) {
            // With a custom interface there are no live texts: the whole recording comes back on
            // stop, and the settings are read afresh for its transcription.
            const QByteArray audio = co_await m_action.step(m_env.bridge->stopWavRecording());
            const capture::OcrServicePtr ocr =
                co_await m_action.step(m_env.container->read(capture::ocrServiceProvider));
            const recognition::SpeechEngineConfig config = co_await m_action.step(ocr->getSpeechConfig());
            const capture::SpeechTranscriberPtr transcriber =
                co_await m_action.step(m_env.container->read(capture::speechTranscriberProvider));
            text = co_await m_action.step(transcriber->transcribeWav(audio, config));
        } else {
            // The partial texts after the stop count no more: the sheet no
            // longer listens, and only a final text replaces what it showed.
            m_waitingFinal = true;
            // While m_waitingFinal is set, onFinal() and onError() leave the result to this wait,
            // so the text is not parsed twice. The flag must drop on failures too, as the catch
            // blocks do; otherwise later events would be swallowed.
            const VoiceFinalWait heard =
                co_await m_action.step(stopListeningAndWaitForFinal(m_env.bridge, m_transcript, false));
            m_waitingFinal = false;
            if (heard.error) {
                if (!shown())
                    co_return;
                m_parsing = false;
                m_errorText = heard.error->message;
                m_showEngineSettings = auto_bill::shouldShowEngineSettingsForErrorCode(heard.error->code);
                show();
                co_return;
            }
            text = heard.text;
        }
        if (!shown())
            co_return;
        // This must be settled here: parseAndApply() returns at once on blank text without
        // clearing m_parsing, and the sheet would stay in its parsing state.
        if (text.trimmed().isEmpty()) {
            m_parsing = false;
            m_errorText = kVoiceNothingHeard;
            show();
            co_return;
        }
        m_transcript = text;
        show();
        co_await parseAndApply(text);
    } catch (const fw::OwnerGone&) {
        throw;
    } catch (const Failure&) {
        m_waitingFinal = false;
        if (!shown())
            co_return;
        m_parsing = false;
        showFailure(std::current_exception());
    } catch (const recognition::SpeechChannelError&) {
        m_waitingFinal = false;
        if (!shown())
            co_return;
        m_parsing = false;
        showFailure(std::current_exception());
    }
}

QCoro::Task<> VoiceRecordSheetNotifier::parseAndApply(QString text)
{
    // The promoted transcript, a finished capture and a final text from the engine all meet here,
    // so they share the same evaluation and hooks.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !shown())
        co_return;
    m_parsing = true;
    m_errorText.reset();
    m_infoText.reset();
    show();

    // The hooks get the liveness token because the evaluation may outlast the sheet. onBooked
    // closes the sheet with true, after which the shown() test below discards the outcome.
    VoiceEvaluationHooks hooks =
        voiceEvaluationHooks(m_action.liveness(), m_env,
                             {.shown = [this] { return shown(); },
                              .awaitingPermission = [this] { return m_capture.awaitingPermission; },
                              .nextSequence = [this] { return m_commandSeq++; },
                              .onBooked = [this] { close(true); },
                              .onUndone = m_in.onReopenDraft});
    std::optional<VoicePromotedOutcome> outcome = co_await m_action.step(evaluateTranscriptAndMaybeAutoBook(
        !m_in.onPrefill, m_in.messenger, m_commandIds, std::move(hooks), trimmed, m_env.container));
    if (!outcome || !shown())
        co_return;
    applyOutcome(*outcome);
}

QCoro::Task<> VoiceRecordSheetNotifier::cancelCapture(bool bySlideUp, std::optional<QString> customInfo)
{
    // When stop() returns nothing there is no capture to cancel, and the texts stay as they are.
    // This makes repeated cancels harmless.
    const std::optional<VoiceCaptureState::Stopped> stopped = m_capture.stop();
    if (!stopped)
        co_return;
    m_capture.cancelArmed = false;
    m_transcript.clear();
    // A given text wins over the slide text, which wins over the general one. The sheet is updated
    // before the host is awaited, so the user sees the cancel without waiting for it.
    m_infoText = customInfo ? *customInfo : (bySlideUp ? kSlideCancelled : kCaptureCancelled);
    show();
    co_await cancelHostCapture(m_action, m_env.bridge, *stopped);
}

// ---- events ----

void VoiceRecordSheetNotifier::onHoldChanged()
{
    if (!shown() || !m_in.holdController)
        return;
    VoiceHoldSessionController* hold = m_in.holdController;
    // Cancelling is tested before ending. Clearing releasePending keeps a start still under way
    // from finishing and parsing afterwards, and the sheet closes only once cancelCapture() has
    // returned.
    if (hold->cancelled()) {
        m_capture.releasePending = false;
        launch([this]() -> QCoro::Task<> {
            co_await cancelCapture(true, std::nullopt);
            if (shown())
                close(false);
        });
        return;
    }
    // Ending during the start is only noted, and startCapture() finishes the capture later. This
    // differs from releaseMicrophone(), where a release during the start ends as too short.
    if (hold->ended()) {
        if (m_capture.starting && !m_capture.listening)
            m_capture.releasePending = true;
        else if (m_capture.listening)
            launch([this]() -> QCoro::Task<> { co_await finishCaptureAndParse(); });
        emit changed();
        return;
    }
    if (hold->cancelArmed() != m_capture.cancelArmed) {
        m_capture.cancelArmed = hold->cancelArmed();
        show();
    }
}

void VoiceRecordSheetNotifier::onLifecycleChanged()
{
    if (!m_env.lifecycle || (!m_capture.starting && !m_capture.listening))
        return;
    const fw::LifecycleState s = m_env.lifecycle->state();
    // The system's permission prompt can itself make the app inactive, so that state is tolerated
    // while permission is awaited. Being paused cancels the capture in either case.
    if (s == fw::LifecycleState::paused || (s == fw::LifecycleState::inactive && !m_capture.awaitingPermission))
        launch([this]() -> QCoro::Task<> { co_await cancelCapture(false, std::nullopt); });
}

void VoiceRecordSheetNotifier::onLockChanged()
{
    fw::AppLockProbe* probe = fw::appLockProbe(m_env.container.data());
    // Only locking matters; the signal also comes on unlocking, which changes nothing here.
    if (probe && probe->isLocked() && (m_capture.starting || m_capture.listening))
        launch([this]() -> QCoro::Task<> { co_await cancelCapture(false, std::nullopt); });
}

void VoiceRecordSheetNotifier::onPartial(const QString& text)
{
    // Partial texts count only while the system engine listens; a WAV capture has no text until
    // its recording is transcribed.
    if (shown() && m_capture.listening && !m_capture.usingWav) {
        m_transcript = text;
        show();
    }
}

void VoiceRecordSheetNotifier::onFinal(const QString& text)
{
    // A blank final text does not erase the partial one. If the last partial was "lunch 20" and
    // the final is empty, "lunch 20" is kept and parsed below.
    if (!text.trimmed().isEmpty())
        m_transcript = text.trimmed();
    if (m_waitingFinal)
        return; // the wait after the stop takes it
    // The engine ended by itself, without a release or a tap, so this handler takes over the stop:
    // it ends listening, raises the session and starts parsing.
    if (shown() && m_capture.listening && !m_capture.usingWav) {
        m_capture.listening = false;
        ++m_capture.session;
        show();
        if (!m_transcript.trimmed().isEmpty()) {
            const QString heard = m_transcript;
            launch([this, heard]() -> QCoro::Task<> { co_await parseAndApply(heard); });
        }
    }
}

void VoiceRecordSheetNotifier::onError(const recognition::SpeechErrorEvent& event)
{
    if (m_waitingFinal)
        return; // the wait after the stop takes it
    // An error can also arrive during the start. Raising the session then makes the waiting
    // startCapture() see itself as overtaken, so it does not report a second error.
    if (!shown() || (!m_capture.starting && !m_capture.listening))
        return;
    ++m_capture.session;
    m_capture.end();
    m_parsing = false;
    m_errorText = event.message;
    m_showEngineSettings = auto_bill::shouldShowEngineSettingsForErrorCode(event.code);
    show();
}

// ---- the microphone button ----

void VoiceRecordSheetNotifier::tapMicrophone()
{
    if (m_parsing || m_reviewing)
        return;
    // A tap toggles. During the start it counts as a stop, which finishCaptureAndParse() turns
    // into a cancel with the too-short text.
    if (m_capture.starting || m_capture.listening)
        launch([this]() -> QCoro::Task<> { co_await finishCaptureAndParse(); });
    else
        startCaptureNow();
}

void VoiceRecordSheetNotifier::pressMicrophone()
{
    if (m_parsing || m_reviewing)
        return;
    startCaptureNow();
}

void VoiceRecordSheetNotifier::moveMicrophonePress(double dy)
{
    if (!m_capture.starting && !m_capture.listening)
        return;
    // Upward movement is negative. A slide of exactly the cancel distance does not arm yet, and
    // sliding back below it disarms again, since only the state at release decides.
    const bool armed = dy < -VoiceHoldSessionController::kCancelSlideDistance;
    if (armed != m_capture.cancelArmed) {
        m_capture.cancelArmed = armed;
        show();
    }
}

void VoiceRecordSheetNotifier::releaseMicrophone()
{
    if (!m_capture.starting && !m_capture.listening)
        return;
    if (m_capture.cancelArmed)
        launch([this]() -> QCoro::Task<> { co_await cancelCapture(true, std::nullopt); });
    else
        launch([this]() -> QCoro::Task<> { co_await finishCaptureAndParse(); });
}

void VoiceRecordSheetNotifier::abandonMicrophonePress()
{
    // The press was lost and not released, so the speech is dropped rather than parsed, with the
    // general cancel text instead of the slide one.
    if (!m_capture.starting && !m_capture.listening)
        return;
    launch([this]() -> QCoro::Task<> { co_await cancelCapture(false, std::nullopt); });
}

void VoiceRecordSheetNotifier::cancelCaptureByButton()
{
    launch([this]() -> QCoro::Task<> { co_await cancelCapture(false, std::nullopt); });
}

void VoiceRecordSheetNotifier::finishCapture()
{
    launch([this]() -> QCoro::Task<> { co_await finishCaptureAndParse(); });
}

// ---- the review form ----

void VoiceRecordSheetNotifier::retry()
{
    // This returns to the microphone, which is blocked while m_reviewing is set. The form keeps
    // its values until the next draft replaces them.
    if (m_saving || !m_reviewing)
        return;
    m_reviewing = false;
    m_errorText.reset();
    m_infoText.reset();
    show();
}

void VoiceRecordSheetNotifier::chooseType(int type)
{
    // Types outside the basic ones are ignored. The chosen category is kept in the form, even if
    // the new type does not list it.
    if (m_saving || !ledger::isBasicRecordType(ledger::recordTypeOf(type)) || type == m_form.type)
        return;
    m_form.type = type;
    rebuildView();
}

void VoiceRecordSheetNotifier::setAmountText(const QString& text)
{
    // The form's setters refuse changes during saving, so that the sheet keeps showing what is
    // being booked. Unchanged text returns early and triggers no rebuild.
    if (m_saving || text == m_form.amountText)
        return;
    m_form.amountText = text;
    rebuildView();
}

void VoiceRecordSheetNotifier::setDiscountText(const QString& text)
{
    if (m_saving || text == m_form.discountText)
        return;
    m_form.discountText = text;
    rebuildView();
}

void VoiceRecordSheetNotifier::setRemarkText(const QString& text)
{
    if (m_saving || text == m_form.remarkText)
        return;
    m_form.remarkText = text;
    rebuildView();
}

void VoiceRecordSheetNotifier::chooseCategory(qint64 id)
{
    if (m_saving)
        return;
    // Zero and negative ids mean no choice: picking the first category option, whose value is -1,
    // stores an empty optional. The two account setters follow the same rule.
    m_form.categoryId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    rebuildView();
}

void VoiceRecordSheetNotifier::chooseAccount(qint64 id)
{
    if (m_saving)
        return;
    m_form.assetId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    rebuildView();
}

void VoiceRecordSheetNotifier::chooseToAccount(qint64 id)
{
    if (m_saving)
        return;
    m_form.toAssetId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    rebuildView();
}

void VoiceRecordSheetNotifier::setRememberRule(bool on)
{
    if (m_saving || on == m_form.learnRule)
        return;
    m_form.learnRule = on;
    rebuildView();
}

void VoiceRecordSheetNotifier::setRecordTime(qint64 ms)
{
    if (m_saving || !shown() || ms == m_form.recordTime)
        return;
    m_form.recordTime = ms;
    rebuildView();
}

void VoiceRecordSheetNotifier::confirm()
{
    if (m_saving || !m_reviewing || !shown())
        return;
    launch([this]() -> QCoro::Task<> { co_await confirmAsync(); });
}

QCoro::Task<> VoiceRecordSheetNotifier::confirmAsync()
{
    m_saving = true;
    m_errorText.reset();
    show();
    rebuildView();
    VoiceConfirmResult result;
    try {
        QuickReviewContext c;
        c.database = inputs().database();
        c.ledger = co_await m_action.step(m_env.container->read(ledgerServiceProvider));
        c.ruleStep.queries = co_await m_action.step(m_env.container->read(capture::autoBillQueriesProvider));
        c.ruleStep.service = co_await m_action.step(m_env.container->read(capture::autoBillServiceProvider));
        c.ruleStep.payloadTag = QString::fromLatin1(auto_bill::kVoiceLearnRuleTag);
        const fw::Liveness alive = m_action.liveness();
        // The parse step and both counters here draw on m_commandSeq, so numbers do not repeat
        // within the sheet: if parsing took 3, the next one is 4. The liveness test keeps the
        // closure from touching the counter after the sheet is gone.
        c.ruleStep.nextSequence = [this, alive] { return alive ? m_commandSeq++ : qint64(0); };
        const std::shared_ptr<fw::CommandIds> ids = m_commandIds;
        // The same id store serves each attempt, so confirming again after an error asks it with
        // the ids of earlier attempts still known.
        c.ruleStep.commandIdOf = [ids](const nlohmann::ordered_json& p) { return ids->forPayload(p); };
        c.commandIds = m_commandIds;
        c.nextSequence = [this, alive] { return alive ? m_commandSeq++ : qint64(0); };
        c.messenger = m_in.messenger;
        c.onPrefill = m_in.onPrefill;
        c.isShown = [this, alive] { return alive && shown(); };
        result =
            co_await m_action.step(confirmVoiceReview(m_form, bookCategories(), accountRows(), bookId(), std::move(c)));
    } catch (const fw::OwnerGone&) {
        throw;
    } catch (const Failure& f) {
        result.errorText = f.message();
    } catch (const recognition::SpeechChannelError&) {
        result.errorText = kVoiceOtherError; // the host answered out of its protocol
    }
    // Saving ends before the result is looked at, so the form can be edited again after an error,
    // whichever way the confirm failed.
    m_saving = false;
    if (!shown())
        co_return;
    if (result.close) {
        close(true);
        co_return;
    }
    if (!result.errorText.isEmpty())
        m_errorText = result.errorText;
    rebuildView();
    show();
}

// ---- the lists ----

void VoiceRecordSheetNotifier::followInputs()
{
    // The categories are not in this list because their provider depends on the current book;
    // followBookCategories() follows them.
    inputs().follow(currentBookIdProvider);
    inputs().follow(assetsProvider);
    inputs().follow(assetBooksProvider);
    inputs().follow(diyToolbarConfigProvider);
    inputs().follow(capture::speechEngineConfigProvider);
}

void VoiceRecordSheetNotifier::followBookCategories()
{
    const qint64 book = bookId();
    // Inputs change often and the book rarely, so the categories are followed anew only when the
    // book id differs from the last one.
    if (m_followedBook == book)
        return;
    m_followedBook = book;
    inputs().followMember(kSheetCategories, categoriesProvider(book));
}

void VoiceRecordSheetNotifier::inputsChanged()
{
    if (!container())
        return;
    followBookCategories();
    rebuildView();
    // rebuildView() signals only when the view differs. This second signal also covers values read
    // directly from the inputs, such as engineChipLabel().
    emit reviewChanged();
    // New speech settings explain the device again, clearing an error that
    // offered the engine settings once they are fixed.
    const std::optional<recognition::SpeechEngineConfig> config = inputs().valueOf(capture::speechEngineConfigProvider);
    if (!config || config == m_lastSpeechConfig)
        return;
    // The first settings are only remembered, since open() starts its own preflight where one is
    // needed. Going from A to A stops above, while A to B runs the check again and may clear the
    // old error.
    const bool first = !m_lastSpeechConfig.has_value();
    m_lastSpeechConfig = config;
    if (!first && !m_capture.starting && !m_capture.listening && !m_reviewing && shown())
        launch([this]() -> QCoro::Task<> { co_await preflight(true); });
}

qint64 VoiceRecordSheetNotifier::bookId() const
{
    // Book 1 stands in while there is no container or the current book has no value yet.
    return container() ? inputs().valueOf(currentBookIdProvider).value_or(1) : 1;
}

QList<catalog::CategoryRef> VoiceRecordSheetNotifier::bookCategories() const
{
    QList<catalog::CategoryRef> out;
    if (!container())
        return out;
    for (const db::RecordCategory& c :
         inputs().valueOf(categoriesProvider(bookId())).value_or(std::vector<db::RecordCategory>()))
        out.append(refOf(c));
    return out;
}

std::vector<db::Asset> VoiceRecordSheetNotifier::accountRows() const
{
    if (!container())
        return {};
    return inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>());
}

void VoiceRecordSheetNotifier::rebuildView()
{
    // The whole view is derived again from the form and the inputs, so a setter only has to change
    // m_form and call this.
    const qint64 book = bookId();
    const std::vector<db::Asset> accounts = accountRows();
    QList<automation::AssetBookLink> links;
    if (container())
        for (const db::AssetBook& link : inputs().valueOf(assetBooksProvider).value_or(std::vector<db::AssetBook>()))
            links.append(automation::AssetBookLink{link.assetId, link.bookId});
    const QList<CandidateAccount> listed = voiceListedAccounts(accounts, links, book);
    const QList<catalog::CategoryRef> categories = bookCategories();

    QuickReviewView v = quickReviewViewOf(m_form, categories, listed, kVoiceCategoryRule);
    // Income uses category type 1; the other types, transfers included, use 0.
    const qint64 categoryType = ledger::recordTypeOf(m_form.type) == ledger::RecordType::income ? 1 : 0;
    const QList<ui::OptionValue> visible = reviewCategoryOptions(
        container() ? inputs().valueOf(categoriesProvider(book)).value_or(std::vector<db::RecordCategory>())
                    : std::vector<db::RecordCategory>(),
        categoryType, QStringLiteral("voice_category_"));
    v.categoryOptions.append(ui::OptionValue{QVariant::fromValue(qint64(-1)), QStringLiteral("待选分类"), QString(),
                                             QStringLiteral("voice_category_none")});
    v.categoryOptions.append(visible);
    // The sheet shows the chosen category while it is among the options,
    // also for a transfer, whose field is hidden.
    v.shownCategoryId = -1;
    // If category 12 is chosen and the type changes to one that does not list it, the view shows
    // -1 while the form still holds 12. Switching back shows 12 again.
    for (const ui::OptionValue& o : visible)
        if (m_form.categoryId && o.value.value<qint64>() == *m_form.categoryId)
            v.shownCategoryId = *m_form.categoryId;
    // The picker needs the full account rows, so the rows are filtered by the listed candidates
    // and keep their own order.
    for (const db::Asset& a : accounts)
        if (listedCandidateAccount(listed, a.id))
            v.accountEntries.append(accountPickerEntry(a));
    const entry::DiyToolbarConfig toolbar = container()
        ? inputs().valueOf(diyToolbarConfigProvider).value_or(entry::DiyToolbarConfig::defaults())
        : entry::DiyToolbarConfig::defaults();
    // An id of -1 tells the view that no default account is to be selected.
    v.defaultAccountId = toolbar.autoSelectDefaultAccount() ? toolbar.defaultAccount().accountId : -1;
    v.engineLabel = m_engineLabel;
    // An equal view is not signalled, so input changes that do not affect the form cause no
    // refresh from here.
    if (v == m_view)
        return;
    m_view = v;
    emit reviewChanged();
}

} // namespace zm::quick_entry
