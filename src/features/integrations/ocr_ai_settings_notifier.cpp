/*
 * Holds the editable state of the recognition settings page and moves it between the form, the
 * followed providers and the services that store it. The first input notification starts a session
 * and a load of the stored values; later notifications and the load offer their values to that
 * session, which decides whether the fields take them. Edits go through one gate that is shut
 * while a save or reset runs. Saves, resets, loads and connection tests are coroutines on the
 * shared m_action, and all of them work on the same m_session.
 */
#include "features/integrations/ocr_ai_settings_notifier.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "features/capture/capture_public.h"

#include <QDateTime>

namespace zm::integrations {

namespace {

const QString kSavedText = QStringLiteral("智能识别引擎设置已保存");
const QString kResetText = QStringLiteral("已恢复默认识别引擎设置");
const QString kInsecureTitle = QStringLiteral("未加密连接");
const QString kInsecureText = QStringLiteral("该地址使用 http，API Key 与账单内容将以明文经过网络，仍要保存吗？");
const QString kInsecureConfirm = QStringLiteral("仍要保存");

// The desktop has no on-device image recognition (the host answers the
// offline request as unsupported), so its mode text says so and names what
// works here.
QString ocrModeDescriptionOf(OcrModePreference mode)
{
    switch (mode) {
    case OcrModePreference::customHttp:
        return QStringLiteral("将账单图片发送至自定义 HTTP 识别接口（支持 Base64 JSON 与表单文件上传）提取文字。");
    case OcrModePreference::aiVision:
        return QStringLiteral("直接调用下方支持视觉能力的 AI 模型识别账单截图并提取金额、分类与商户。");
    // Leaves the switch for the shared return, so a value outside the enum gets this text too and
    // each path returns something.
    case OcrModePreference::nativeOffline: break;
    }
    return QStringLiteral("本机不支持离线识图：当前设备不支持本机离线识图。请改用「HTTP OCR」或「AI 识图」，"
                          "或在智能识账中直接粘贴账单文本。");
}

// The on-device recogniser's text follows the host's answer: what the host
// says while it has none (before the answer: that the host is asked).
QString speechModeDescriptionOf(SpeechEngineMode mode, const std::optional<recognition::SpeechSttCapability>& host)
{
    // Decided before the host's answer is looked at, so the custom interface's text never waits
    // for the capability query.
    if (mode == SpeechEngineMode::customHttp)
        return QStringLiteral(
            "录音采集为 16kHz 单声道 WAV 后调用兼容 Whisper / SenseVoice 的语音识别接口，全平台可用。");
    if (!host)
        return QStringLiteral("正在查询本机的系统语音识别…");
    if (host->supported)
        return QStringLiteral("调用系统端侧语音识别（") + host->statusLabel
            + QStringLiteral("）；追求更高方言准确率可切换自定义语音接口。");
    // A label of blanks only trims to empty and drops the brackets as well, so the sentence never
    // shows an empty pair.
    const QString said = host->statusLabel.trimmed();
    return QStringLiteral("本机没有系统端侧语音识别")
        + (said.isEmpty() ? QString() : QStringLiteral("（") + said + QStringLiteral("）"))
        + QStringLiteral("：请切换「自定义语音接口」并填写接口地址后使用语音记账。");
}

// The service of a provider of the page's container; a page without one
// fails as any unreachable service does.
template <typename T>
QCoro::Task<T> engineServiceOf(fw::ProviderContainer* c, fw::Provider<T> provider)
{
    // Thrown inside a coroutine, this surfaces at the caller's co_await. It therefore reaches the
    // failure handler of the load, write or test that asked for the service.
    if (!c)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("操作未完成，请重试。"));
    T service = co_await c->read(provider);
    co_return service;
}

} // namespace

// Builds a complete snapshot of what the page draws: raw fields are copied, while descriptions,
// visibility and preset labels are computed afresh. An empty hostSpeech means the host has not
// answered yet.
EngineFormState EngineFormState::of(const EngineSettingsForm& form,
                                    const std::optional<recognition::SpeechSttCapability>& hostSpeech)
{
    EngineFormState s;
    s.ocrMode = form.ocrMode;
    s.ocrPayloadFormat = form.ocrPayloadFormat;
    s.ocrUrl = form.ocrUrl;
    s.ocrApiKey = form.ocrApiKey;
    s.ocrFileField = form.ocrFileField;
    s.ocrResponsePath = form.ocrResponsePath;
    s.ocrHeaders = form.ocrHeaders;
    s.ocrModeDescription = ocrModeDescriptionOf(form.ocrMode);
    s.showsOcrHttpFields = form.showsOcrHttpFields();
    s.speechMode = form.speechMode;
    s.speechUrl = form.speechUrl;
    s.speechModel = form.speechModel;
    s.speechApiKey = form.speechApiKey;
    s.speechPrompt = form.speechPrompt;
    s.speechHeaders = form.speechHeaders;
    s.speechModeDescription = speechModeDescriptionOf(form.speechMode, hostSpeech);
    s.showsSpeechCustomFields = form.showsSpeechCustomFields();
    // The preset is found from the current address and model, not from a remembered pick. When
    // nothing matches, label and id keep their initial values, so hand edits to either field can
    // change which preset is shown.
    if (const SpeechProviderPreset* p = matchedSpeechPreset(form.speechUrl, form.speechModel)) {
        s.speechPresetLabel = p->label.toString();
        s.speechPresetId = p->id.toString();
    }
    s.aiSectionOn = form.aiSectionOn();
    s.aiEnableSwitchOn = form.aiEnableSwitchOn();
    s.aiVisionSwitchOn = form.aiVisionSwitchOn();
    s.aiSwitchesLocked = form.aiSwitchesLocked();
    s.aiFallbackOnly = form.aiFallbackOnly;
    s.aiProtocol = form.aiProtocol;
    s.aiProtocolLabel = auto_bill::label(form.aiProtocol);
    s.aiBaseUrl = form.aiBaseUrl;
    s.aiModel = form.aiModel;
    s.aiApiKey = form.aiApiKey;
    s.aiCustomPrompt = form.aiCustomPrompt;
    s.aiHeaders = form.aiHeaders;
    if (const AiProviderPreset* p = matchedAiPreset(form.aiProtocol, form.aiBaseUrl, form.aiModel)) {
        s.aiPresetLabel = p->label.toString();
        s.aiPresetId = p->id.toString();
    }
    return s;
}

OcrAiSettingsNotifier::OcrAiSettingsNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] {
          // The session's saving flag follows the one action (a save or a
          // reset), which decides whether a loaded value may replace fields.
          if (m_session.saving == m_action.busy())
              return;
          m_session.saving = m_action.busy();
          emit savingChanged();
      })
{}

// Runs before the members are destroyed. Loads and tests hold a raw pointer to this object and
// check a Liveness taken from m_action before they touch it again after their last await.
OcrAiSettingsNotifier::~OcrAiSettingsNotifier() { m_action.ownerGone(); }

QVariant OcrAiSettingsNotifier::startOcr() const { return m_startOcr ? QVariant::fromValue(*m_startOcr) : QVariant(); }

QVariant OcrAiSettingsNotifier::startAi() const { return m_startAi ? QVariant::fromValue(*m_startAi) : QVariant(); }

void OcrAiSettingsNotifier::setStartOcr(const QVariant& value)
{
    // Only before the page started: a start value decides what is followed.
    if (m_started)
        return;
    // The type must match exactly: a variant of another type, even a convertible one, or an empty
    // variant clears the start value, and the page then follows the provider instead.
    m_startOcr = value.metaType() == QMetaType::fromType<OcrEndpointConfig>()
        ? std::optional(value.value<OcrEndpointConfig>())
        : std::nullopt;
    emit startValuesChanged();
}

void OcrAiSettingsNotifier::setStartAi(const QVariant& value)
{
    if (m_started)
        return;
    m_startAi = value.metaType() == QMetaType::fromType<AiBillParserConfig>()
        ? std::optional(value.value<AiBillParserConfig>())
        : std::nullopt;
    emit startValuesChanged();
}

QList<ui::OptionValue> OcrAiSettingsNotifier::aiProtocolOptions() const
{
    QList<ui::OptionValue> options;
    // This list sets the order of the options, independent of the enum's numbering. The option's
    // value is the enum as an int, while its last text is built from the wire key and so doesn't
    // depend on that number.
    for (AiApiProtocol p : {AiApiProtocol::openaiCompatible, AiApiProtocol::anthropicMessages,
                            AiApiProtocol::geminiGenerateContent, AiApiProtocol::ollamaChat})
        options.append({int(p), auto_bill::label(p), {}, QStringLiteral("ocr_ai_protocol_") + auto_bill::wireKey(p)});
    return options;
}

QList<ui::OptionValue> OcrAiSettingsNotifier::aiPresetOptions() const
{
    QList<ui::OptionValue> options;
    // The option's value is the preset id, the same id that pickAiPreset() looks up when the user
    // chooses one.
    for (const AiProviderPreset& p : aiProviderPresets())
        options.append({p.id.toString(), p.label.toString(),
                        p.model.toString() + QStringLiteral(" · ") + p.baseUrl.toString(),
                        QStringLiteral("ocr_ai_preset_") + p.id.toString()});
    return options;
}

QList<ui::OptionValue> OcrAiSettingsNotifier::speechPresetOptions() const
{
    QList<ui::OptionValue> options;
    for (const SpeechProviderPreset& p : speechProviderPresets())
        options.append({p.id.toString(), p.label.toString(),
                        p.model.toString() + QStringLiteral(" · ") + p.baseUrl.toString(),
                        QStringLiteral("speech_preset_") + p.id.toString()});
    return options;
}

// ---- following and loading ----

void OcrAiSettingsNotifier::followInputs()
{
    // A start value replaces the provider, which is then not followed at all. startSession() and
    // applyFollowed() test the same conditions before reading a value, so the three places must
    // change together. Speech has no start value and is always followed.
    if (!m_startOcr)
        inputs().follow(capture::ocrConfigProvider);
    if (!m_startAi)
        inputs().follow(capture::aiBillParserConfigProvider);
    inputs().follow(capture::speechEngineConfigProvider);
}

void OcrAiSettingsNotifier::inputsChanged()
{
    // The first notification opens the session and the later ones only update it. Starting again
    // would replace the session and the user's edits with it.
    if (!m_started) {
        startSession();
        return;
    }
    applyFollowed();
}

void OcrAiSettingsNotifier::startSession()
{
    // Set before anything else because it closes setStartOcr() and setStartAi(): from here on,
    // what is followed must not change.
    m_started = true;
    std::optional<OcrEndpointConfig> currentOcr;
    std::optional<AiBillParserConfig> currentAi;
    // The value is also remembered as seen, so that applyFollowed() doesn't offer the session the
    // same value a second time.
    if (!m_startOcr)
        currentOcr = m_seenOcr = inputs().valueOf(capture::ocrConfigProvider);
    if (!m_startAi)
        currentAi = m_seenAi = inputs().valueOf(capture::aiBillParserConfigProvider);
    m_seenSpeech = inputs().valueOf(capture::speechEngineConfigProvider);
    m_session = EngineSettingsSession::start(m_startOcr, m_startAi, currentOcr, m_seenSpeech, currentAi);
    announceAll();
    // Switched on before the load is called, because a QCoro task runs at once up to its first
    // suspension. The load could otherwise finish and clear the flag before it was set.
    m_loading.set(true);
    // The task isn't awaited: the page is usable with the values it has while the stored ones
    // arrive.
    loadStoredConfigs();
}

void OcrAiSettingsNotifier::applyFollowed()
{
    bool applied = false;
    if (!m_startOcr) {
        const std::optional<OcrEndpointConfig> now = inputs().valueOf(capture::ocrConfigProvider);
        // Skips a provider without a value and one whose value is unchanged. If A was seen,
        // another A does nothing, while B is remembered and offered once. B counts as seen even if
        // the session declines it, so it isn't offered again on the next notification.
        if (now && now != m_seenOcr) {
            m_seenOcr = now;
            // The compound assignment doesn't short-circuit, unlike ||, so each changed
            // configuration is offered even after an earlier one was applied.
            applied |= m_session.applyLoadedOcr(*now);
        }
    }
    const std::optional<SpeechEngineConfig> speech = inputs().valueOf(capture::speechEngineConfigProvider);
    if (speech && speech != m_seenSpeech) {
        m_seenSpeech = speech;
        applied |= m_session.applyLoadedSpeech(*speech);
    }
    if (!m_startAi) {
        const std::optional<AiBillParserConfig> now = inputs().valueOf(capture::aiBillParserConfigProvider);
        if (now && now != m_seenAi) {
            m_seenAi = now;
            applied |= m_session.applyLoadedAi(*now);
        }
    }
    // One pair of signals covers all three configurations, sent after the last is in place, so
    // listeners don't read a half-updated form.
    if (applied) {
        emit formChanged();
        emit basesChanged();
    }
}

// Reads the stored configurations one after another, then the host's speech capability. A failure
// ends the sequence: what was applied before it stays, and the later steps are skipped.
// Configurations with a start value are not loaded, so the store can't overwrite what the page was
// opened with.
QCoro::Task<> OcrAiSettingsNotifier::loadStoredConfigs()
{
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        capture::OcrServicePtr ocr = co_await m_action.step(engineServiceOf(container(), capture::ocrServiceProvider));
        if (!m_startOcr) {
            const OcrEndpointConfig config = co_await m_action.step(ocr->getConfig());
            // The session may decline the value, and then nothing is announced because the fields
            // did not change.
            if (m_session.applyLoadedOcr(config))
                announceAll();
        }
        const SpeechEngineConfig speech = co_await m_action.step(ocr->getSpeechConfig());
        if (m_session.applyLoadedSpeech(speech))
            announceAll();
        if (!m_startAi) {
            capture::AutoBillServicePtr autoBill =
                co_await m_action.step(engineServiceOf(container(), capture::autoBillServiceProvider));
            const AiBillParserConfig ai = co_await m_action.step(autoBill->configuration().getAiParserConfig());
            if (m_session.applyLoadedAi(ai))
                announceAll();
        }
        // Asked last, so a slow host doesn't hold back the stored values. Until the answer is in,
        // the system speech mode's text says that the host is being queried.
        capture::SpeechBridgePtr bridge =
            co_await m_action.step(engineServiceOf(container(), capture::speechBridgeProvider));
        m_hostSpeech = co_await m_action.step(bridge->getCapability());
        announceAll();
    };
    // Taken before the await, since the page may be destroyed during it. Afterwards only this
    // local may be read until it has confirmed that the members still exist.
    const fw::Liveness alive = m_action.liveness();
    // A load that fails keeps what the page shows: the failure is dropped.
    fw::AsyncAction::FailureHandler dropped = [](std::exception_ptr) {};
    co_await m_action.launch(std::move(body), std::move(dropped));
    if (!alive)
        co_return;
    // Reached after a failed load too, because the handler swallows the failure. Loaded therefore
    // means that the attempt ended, not that every value arrived.
    m_loaded = true;
    m_loading.set(false);
}

// ---- edits ----

template <typename Edit>
void OcrAiSettingsNotifier::editForm(Edit edit, bool redraw)
{
    // The common gate for form edits. Dropping edits while a save or reset runs keeps the form
    // from drifting away from the drafts being written, which the session takes over on success.
    if (m_action.busy())
        return;
    edit(m_session.form);
    // Set for every accepted edit, even one that writes the same value again. It must stay behind
    // the busy check so that a dropped edit doesn't count as one.
    m_session.touched = true;
    // Callers pass false for texts from which nothing else on the page is derived, which spares a
    // redraw on each keystroke. They pass true where a description, a visible section or a preset
    // match depends on the field.
    if (redraw)
        emit formChanged();
}

void OcrAiSettingsNotifier::chooseOcrMode(OcrModePreference mode)
{
    // Goes through the form's own method instead of assigning the field, unlike most other edits
    // here.
    editForm([mode](EngineSettingsForm& f) { f.chooseOcrMode(mode); }, true);
}

void OcrAiSettingsNotifier::chooseOcrPayloadFormat(OcrHttpPayloadFormat format)
{
    editForm([format](EngineSettingsForm& f) { f.ocrPayloadFormat = format; }, true);
}

void OcrAiSettingsNotifier::editOcrUrl(const QString& text)
{
    // Capturing the text by reference is fine only because editForm() runs the edit before it
    // returns. An edit that was stored or deferred would need a copy.
    editForm([&text](EngineSettingsForm& f) { f.ocrUrl = text; }, false);
}

void OcrAiSettingsNotifier::editOcrApiKey(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.ocrApiKey = text; }, false);
}

void OcrAiSettingsNotifier::editOcrFileField(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.ocrFileField = text; }, false);
}

void OcrAiSettingsNotifier::editOcrResponsePath(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.ocrResponsePath = text; }, false);
}

void OcrAiSettingsNotifier::editOcrHeaders(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.ocrHeaders = text; }, false);
}

void OcrAiSettingsNotifier::chooseSpeechMode(SpeechEngineMode mode)
{
    editForm([mode](EngineSettingsForm& f) { f.speechMode = mode; }, true);
}

void OcrAiSettingsNotifier::editSpeechUrl(const QString& text)
{
    // Redraws, because the address takes part in the speech preset match: typing can make the
    // preset label appear or vanish.
    editForm([&text](EngineSettingsForm& f) { f.speechUrl = text; }, true);
}

void OcrAiSettingsNotifier::editSpeechModel(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.speechModel = text; }, true);
}

void OcrAiSettingsNotifier::editSpeechApiKey(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.speechApiKey = text; }, false);
}

void OcrAiSettingsNotifier::editSpeechPrompt(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.speechPrompt = text; }, false);
}

void OcrAiSettingsNotifier::editSpeechHeaders(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.speechHeaders = text; }, false);
}

void OcrAiSettingsNotifier::setAiEnabled(bool on)
{
    // While locked, the request is ignored and the stored flag keeps its value. The check comes
    // before editForm() so that the form isn't marked as touched.
    if (m_session.form.aiSwitchesLocked())
        return;
    editForm([on](EngineSettingsForm& f) { f.aiEnabled = on; }, true);
}

void OcrAiSettingsNotifier::setAiUseForImages(bool on)
{
    if (m_session.form.aiSwitchesLocked())
        return;
    editForm([on](EngineSettingsForm& f) { f.aiUseForImages = on; }, true);
}

void OcrAiSettingsNotifier::setAiFallbackOnly(bool on)
{
    // Unlike the two switches above, this one isn't subject to the lock.
    editForm([on](EngineSettingsForm& f) { f.aiFallbackOnly = on; }, true);
}

void OcrAiSettingsNotifier::chooseAiProtocol(AiApiProtocol protocol)
{
    // Redraws because the protocol label and the AI preset match both depend on the protocol.
    editForm([protocol](EngineSettingsForm& f) { f.aiProtocol = protocol; }, true);
}

void OcrAiSettingsNotifier::editAiBaseUrl(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.aiBaseUrl = text; }, true);
}

void OcrAiSettingsNotifier::editAiModel(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.aiModel = text; }, true);
}

void OcrAiSettingsNotifier::editAiApiKey(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.aiApiKey = text; }, false);
}

void OcrAiSettingsNotifier::editAiCustomPrompt(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.aiCustomPrompt = text; }, false);
}

void OcrAiSettingsNotifier::editAiHeaders(const QString& text)
{
    editForm([&text](EngineSettingsForm& f) { f.aiHeaders = text; }, false);
}

void OcrAiSettingsNotifier::pickAiPreset(const QString& id)
{
    // An unknown id stops here, so it neither marks the form as touched nor triggers a redraw.
    if (m_action.busy() || !aiPresetById(id))
        return;
    // The namespace qualifier is needed: inside the class, the member of the same name hides the
    // free function that fills the form.
    editForm([&id](EngineSettingsForm& f) { integrations::pickAiPreset(f, id); }, true);
}

void OcrAiSettingsNotifier::pickSpeechPreset(const QString& id)
{
    if (m_action.busy() || !speechPresetById(id))
        return;
    editForm([&id](EngineSettingsForm& f) { integrations::pickSpeechPreset(f, id); }, true);
}

void OcrAiSettingsNotifier::toggleOcrHeadersHidden()
{
    if (m_action.busy())
        return;
    // Slot 0 belongs to OCR, 1 to speech and 2 to AI. The flag is display state only: it isn't
    // part of the form and doesn't mark it as touched.
    m_headersHidden[0] = !m_headersHidden[0];
    emit headersHiddenChanged();
}

void OcrAiSettingsNotifier::toggleSpeechHeadersHidden()
{
    if (m_action.busy())
        return;
    m_headersHidden[1] = !m_headersHidden[1];
    emit headersHiddenChanged();
}

void OcrAiSettingsNotifier::toggleAiHeadersHidden()
{
    if (m_action.busy())
        return;
    m_headersHidden[2] = !m_headersHidden[2];
    emit headersHiddenChanged();
}

// ---- save and reset ----

void OcrAiSettingsNotifier::save()
{
    // First half of a save. The drafts built here serve only the plain http check and are then
    // discarded. If that check finds something, nothing is written until confirmInsecureSave() is
    // called.
    if (m_action.busy())
        return;
    try {
        const OcrEndpointConfig ocr = draftOcrOf(m_session.form, m_session.bases.ocr);
        const SpeechEngineConfig speech = draftSpeechOf(m_session.form, m_session.bases.speech);
        // Needs the OCR draft first, because the AI draft depends on the chosen OCR mode.
        const AiBillParserConfig ai = draftAiOf(m_session.form, ocr.mode, m_session.bases.ai);
        if (!plainHttpEnginesWithSecrets(ocr, speech, ai).isEmpty()) {
            emit insecureSaveRequested(kInsecureTitle, kInsecureText, kInsecureConfirm);
            return;
        }
    } catch (const Failure&) {
        // A header text that does not parse: the save itself builds the
        // drafts again and shows the message in the page banner.
        countDropped(DropReason::unparsedInput);
    }
    runSave();
}

void OcrAiSettingsNotifier::confirmInsecureSave()
{
    if (m_action.busy())
        return;
    // Skips the check and lets runSave() build the drafts again from the form, so edits made while
    // the question was open are saved as well, without being asked about again.
    runSave();
}

void OcrAiSettingsNotifier::runSave()
{
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        capture::OcrServicePtr ocrService =
            co_await m_action.step(engineServiceOf(container(), capture::ocrServiceProvider));
        capture::AutoBillServicePtr autoBill =
            co_await m_action.step(engineServiceOf(container(), capture::autoBillServiceProvider));
        // All three drafts are built before the first write, so header text that doesn't parse
        // fails the save with nothing stored.
        const OcrEndpointConfig ocr = draftOcrOf(m_session.form, m_session.bases.ocr);
        const SpeechEngineConfig speech = draftSpeechOf(m_session.form, m_session.bases.speech);
        const AiBillParserConfig ai = draftAiOf(m_session.form, ocr.mode, m_session.bases.ai);
        const QString ocrId = m_ids.forPayload(saveOcrPayload(ocr));
        // The writes run in sequence and are not undone. If the speech write fails, the OCR
        // configuration is already stored, the AI one is not attempted, and the session keeps its
        // old bases.
        co_await m_action.step(ocrService->saveConfig(ocrId, ocr));
        const QString speechId = m_ids.forPayload(saveSpeechPayload(speech));
        co_await m_action.step(ocrService->saveSpeechConfig(speechId, speech));
        const QString aiId = m_ids.forPayload(saveAiPayload(ai));
        co_await m_action.step(autoBill->configuration().saveAiParserConfig(aiId, ai));
        // A page that can close only notes the wish here. The session update and the message are
        // skipped because the page is about to go; runWrite() asks for the closing later.
        if (m_canClose) {
            m_closeWhenDone = true;
            co_return;
        }
        // The session gets the very drafts that were written, not a fresh reading of the form.
        m_session.saveSucceeded(ocr, speech, ai);
        emit formChanged();
        emit basesChanged();
        emit message(kSavedText);
    };
    runWrite(std::move(body));
}

void OcrAiSettingsNotifier::reset()
{
    if (m_action.busy())
        return;
    runReset();
}

void OcrAiSettingsNotifier::runReset()
{
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        capture::OcrServicePtr ocrService =
            co_await m_action.step(engineServiceOf(container(), capture::ocrServiceProvider));
        capture::AutoBillServicePtr autoBill =
            co_await m_action.step(engineServiceOf(container(), capture::autoBillServiceProvider));
        const QList<Json> payloads = resetPayloads(QDateTime::currentMSecsSinceEpoch());
        // The payloads are used by position: 0 for OCR, 1 for speech, 2 for AI. That order must
        // match resetPayloads().
        const QString ocrId = m_ids.forPayload(payloads[0]);
        co_await m_action.step(ocrService->clearConfig(ocrId));
        const QString speechId = m_ids.forPayload(payloads[1]);
        co_await m_action.step(ocrService->clearSpeechConfig(speechId));
        const QString aiId = m_ids.forPayload(payloads[2]);
        // The AI configuration is reset by saving a default-constructed one, whereas the OCR and
        // speech configurations are cleared.
        const AiBillParserConfig defaults;
        co_await m_action.step(autoBill->configuration().saveAiParserConfig(aiId, defaults));
        if (m_canClose) {
            m_closeWhenDone = true;
            co_return;
        }
        m_session.resetSucceeded();
        // Earlier test results spoke about settings that are now gone, so a page that stays open
        // drops them.
        m_ocrTest = {};
        m_speechTest = {};
        m_aiTest = {};
        emit testsChanged();
        emit formChanged();
        emit basesChanged();
        emit message(kResetText);
    };
    runWrite(std::move(body));
}

QCoro::Task<> OcrAiSettingsNotifier::runWrite(std::function<QCoro::Task<>()> body)
{
    // Cleared for each write, so that a wish to close left by an earlier one can't close the page
    // after this one. The old error goes too, before the new attempt can set its own.
    m_closeWhenDone = false;
    setError(QString());
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { setError(failureMessageOf(e)); };
    const bool done = co_await m_action.run(std::move(body), std::move(failed));
    // The page closes once the action ended, so that it may be left.
    if (done && m_closeWhenDone)
        emit closeRequested();
}

// ---- connection tests ----

EngineProbeResult& OcrAiSettingsNotifier::probe(Probe which)
{
    switch (which) {
    case Probe::speech: return m_speechTest;
    case Probe::ai: return m_aiTest;
    // OCR leaves the switch for the final return, so the function yields a valid reference for any
    // value.
    case Probe::ocr: break;
    }
    return m_ocrTest;
}

void OcrAiSettingsNotifier::runProbe(Probe which, std::function<QCoro::Task<QString>()> body)
{
    EngineProbeResult& result = probe(which);
    // Refuses a second test of the same kind, and any test during a save or reset. Tests of
    // different kinds may overlap, since each has its own result and its own busy flag, indexed by
    // the enum's value.
    if (result.running || m_action.busy())
        return;
    result = {};
    result.running = true;
    m_probeBusy[int(which)].set(true);
    emit testsChanged();
    setError(QString());
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine frame, while captures would live in the temporary lambda object, which is gone
    // after this statement although the coroutine may still be suspended.
    [](OcrAiSettingsNotifier* self, Probe which, std::function<QCoro::Task<QString>()> run) -> QCoro::Task<> {
        std::function<QCoro::Task<>()> step = [self, which, run]() -> QCoro::Task<> {
            const QString text = co_await self->m_action.step(run());
            // The initialiser is positional: the third value is the text to show and the fourth
            // tells success from failure. The failure handler below fills the same shape with the
            // error's message and false.
            self->probe(which) = {true, true, text, true};
        };
        fw::AsyncAction::FailureHandler failed = [self, which](std::exception_ptr e) {
            self->probe(which) = {true, true, failureMessageOf(e), false};
        };
        const fw::Liveness alive = self->m_action.liveness();
        co_await self->m_action.launch(std::move(step), std::move(failed));
        if (!alive)
            co_return;
        // Ends the running state in one place for both outcomes, after the handler has stored its
        // result, so a single signal announces the result and the end together.
        self->probe(which).running = false;
        self->m_probeBusy[int(which)].set(false);
        emit self->testsChanged();
    }(this, which, std::move(body));
}

void OcrAiSettingsNotifier::testOcrEndpoint()
{
    runProbe(Probe::ocr, [this]() -> QCoro::Task<QString> {
        capture::OcrServicePtr service =
            co_await m_action.step(engineServiceOf(container(), capture::ocrServiceProvider));
        // Tests the form's unsaved fields, not the stored configuration. They are read only after
        // the service has arrived, so edits made during that wait are included. The speech and AI
        // tests do the same.
        const OcrEndpointConfig config = ocrTestConfigOf(m_session.form, m_session.bases.ocr);
        const QString text = co_await service->testHttpEndpoint(config);
        co_return text;
    });
}

void OcrAiSettingsNotifier::testSpeechConnection()
{
    runProbe(Probe::speech, [this]() -> QCoro::Task<QString> {
        capture::SpeechTranscriberPtr transcriber =
            co_await m_action.step(engineServiceOf(container(), capture::speechTranscriberProvider));
        const SpeechEngineConfig config = speechTestConfigOf(m_session.form, m_session.bases.speech);
        const QString text = co_await transcriber->testConnection(config);
        co_return text;
    });
}

void OcrAiSettingsNotifier::testAiConnection()
{
    runProbe(Probe::ai, [this]() -> QCoro::Task<QString> {
        capture::AiBillParserClientPtr client =
            co_await m_action.step(engineServiceOf(container(), capture::aiBillParserClientProvider));
        const AiBillParserConfig config = aiTestConfigOf(m_session.form, m_session.bases.ai);
        const QString text = co_await client->testConnection(config);
        co_return text;
    });
}

// ---- announcing ----

void OcrAiSettingsNotifier::setError(const QString& text)
{
    // Repeating the same text is silent: clearing an error that is already empty, as at the start
    // of most writes and tests, emits nothing.
    if (m_error == text)
        return;
    m_error = text;
    emit errorChanged();
}

void OcrAiSettingsNotifier::announceAll()
{
    emit formChanged();
    emit basesChanged();
}

} // namespace zm::integrations
