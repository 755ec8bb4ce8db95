/*
 * Copies three engine configurations into one flat form and builds save drafts, test
 * configurations and command payloads from it. A session starts from given, current or default
 * configurations and keeps them as bases beside the form. Loaded values may replace a section only
 * while the session's flags allow it, and a successful save or reset moves the bases on. Drafts
 * take from those bases what the form has no control for, such as time-outs. The preset tables
 * fill or recognise endpoint fields, and the last functions find engines that would send a key or
 * header over plain http.
 */
#include "features/integrations/engine_settings_form.h"

#include <QUrl>

#include <array>

namespace zm::integrations {

using auto_bill::formatHttpCustomHeadersText;
using auto_bill::parseHttpCustomHeadersText;

namespace {

// Table order matters to matchedAiPreset, which returns the first hit. The entries view string
// literals and the array is static, so pointers and spans handed out stay valid for the whole run.
constexpr std::array<AiProviderPreset, 8> kAiPresets{{
    {u"deepseek", u"DeepSeek", AiApiProtocol::openaiCompatible, u"https://api.deepseek.com/v1", u"deepseek-chat"},
    {u"qwen", u"通义千问", AiApiProtocol::openaiCompatible, u"https://dashscope.aliyuncs.com/compatible-mode/v1",
     u"qwen-plus"},
    {u"siliconflow", u"硅基流动", AiApiProtocol::openaiCompatible, u"https://api.siliconflow.cn/v1",
     u"Qwen/Qwen2.5-7B-Instruct"},
    {u"zhipu", u"智谱 GLM", AiApiProtocol::openaiCompatible, u"https://open.bigmodel.cn/api/paas/v4", u"glm-4-flash"},
    {u"openai", u"OpenAI", AiApiProtocol::openaiCompatible, u"https://api.openai.com/v1", u"gpt-4o-mini"},
    {u"claude", u"Claude", AiApiProtocol::anthropicMessages, u"https://api.anthropic.com", u"claude-3-5-haiku-latest"},
    {u"gemini", u"Gemini", AiApiProtocol::geminiGenerateContent, u"https://generativelanguage.googleapis.com",
     u"gemini-2.0-flash"},
    {u"ollama", u"本地 Ollama", AiApiProtocol::ollamaChat, u"http://127.0.0.1:11434", u"qwen2.5:7b"},
}};

constexpr std::array<SpeechProviderPreset, 4> kSpeechPresets{{
    {u"siliconflow_sensevoice", u"硅基流动 SenseVoice", u"https://api.siliconflow.cn/v1",
     u"FunAudioLLM/SenseVoiceSmall"},
    {u"groq_whisper", u"Groq Whisper", u"https://api.groq.com/openai/v1", u"whisper-large-v3-turbo"},
    {u"openai_whisper", u"OpenAI Whisper", u"https://api.openai.com/v1", u"whisper-1"},
    {u"local_faster_whisper", u"本地 faster-whisper", u"http://127.0.0.1:8000/v1", u"Systran/faster-whisper-small"},
}};

// A key of blanks counts as no key, while a single custom header counts whatever its name, since a
// header can carry a token too.
bool hasSecret(const QString& key, const auto_bill::HttpHeaderList& headers)
{
    return !key.trimmed().isEmpty() || !headers.isEmpty();
}

} // namespace

EngineSettingsForm EngineSettingsForm::of(const OcrEndpointConfig& ocr, const SpeechEngineConfig& speech,
                                          const AiBillParserConfig& ai)
{
    EngineSettingsForm form;
    form.applyOcr(ocr);
    form.applySpeech(speech);
    form.applyAi(ai);
    return form;
}

void EngineSettingsForm::applyOcr(const OcrEndpointConfig& ocr)
{
    // The form takes the effective mode rather than the stored one, so the control shows what the
    // configuration resolves to. The drafts then write that resolved mode back as an explicit
    // choice.
    ocrMode = ocr.effectiveMode();
    ocrPayloadFormat = ocr.payloadFormat;
    ocrUrl = ocr.endpointUrl;
    ocrApiKey = ocr.apiKey;
    ocrFileField = ocr.fileFieldName;
    ocrResponsePath = ocr.responseTextPath;
    // Headers are edited as text here and become a list again only when a draft or test
    // configuration parses them, which is where malformed text can throw.
    ocrHeaders = formatHttpCustomHeadersText(ocr.customHeaders);
}

void EngineSettingsForm::applySpeech(const SpeechEngineConfig& speech)
{
    speechMode = speech.mode;
    speechUrl = speech.endpointUrl;
    speechModel = speech.model;
    speechApiKey = speech.apiKey;
    speechPrompt = speech.prompt;
    speechHeaders = formatHttpCustomHeadersText(speech.customHeaders);
}

void EngineSettingsForm::applyAi(const AiBillParserConfig& ai)
{
    aiEnabled = ai.enabled;
    aiProtocol = ai.protocol;
    aiUseForImages = ai.useForImages;
    aiFallbackOnly = ai.fallbackOnly;
    aiBaseUrl = ai.baseUrl;
    aiModel = ai.model;
    aiApiKey = ai.apiKey;
    aiCustomPrompt = ai.customPrompt;
    aiHeaders = formatHttpCustomHeadersText(ai.customHeaders);
}

void EngineSettingsForm::chooseOcrMode(OcrModePreference mode)
{
    ocrMode = mode;
    // Turning the switches on in the form itself, not just in the draft, is what keeps them on
    // after the user leaves this mode.
    if (mode == OcrModePreference::aiVision) {
        aiEnabled = true;
        aiUseForImages = true;
    }
}

OcrEndpointConfig draftOcrOf(const EngineSettingsForm& form, const OcrEndpointConfig& base)
{
    // Starts from a default configuration, not from the base, so fields skipped below fall back to
    // defaults instead of keeping stored values. With native offline chosen and an address still
    // typed, the draft has an empty address and key.
    OcrEndpointConfig draft;
    draft.mode = form.ocrMode;
    draft.timeoutSeconds = base.timeoutSeconds;
    if (draft.mode != OcrModePreference::nativeOffline) {
        draft.endpointUrl = form.ocrUrl;
        draft.apiKey = form.ocrApiKey;
    }
    // Header text is parsed only in this mode, so malformed text in the hidden field can't block
    // saving another mode.
    if (draft.mode == OcrModePreference::customHttp) {
        draft.payloadFormat = form.ocrPayloadFormat;
        draft.fileFieldName = form.ocrFileField;
        draft.responseTextPath = form.ocrResponsePath;
        draft.customHeaders = parseHttpCustomHeadersText(form.ocrHeaders);
    }
    return draft;
}

SpeechEngineConfig draftSpeechOf(const EngineSettingsForm& form, const SpeechEngineConfig& base)
{
    SpeechEngineConfig draft;
    draft.mode = form.speechMode;
    // The form has no language or time-out control; without these two copies each save would put
    // them back to their defaults.
    draft.language = base.language;
    draft.timeoutSeconds = base.timeoutSeconds;
    if (draft.mode == SpeechEngineMode::customHttp) {
        draft.endpointUrl = form.speechUrl;
        draft.apiKey = form.speechApiKey;
        draft.model = form.speechModel;
        draft.prompt = form.speechPrompt;
        draft.customHeaders = parseHttpCustomHeadersText(form.speechHeaders);
    }
    return draft;
}

AiBillParserConfig draftAiOf(const EngineSettingsForm& form, OcrModePreference imageMode,
                             const AiBillParserConfig& base)
{
    // The image mode overrides both switches: with aiEnabled and aiUseForImages false and
    // imageMode aiVision, the draft still has both set to true. The form is left as it is.
    const bool vision = imageMode == OcrModePreference::aiVision;
    AiBillParserConfig draft;
    draft.enabled = form.aiEnabled || vision;
    draft.useForImages = form.aiUseForImages || vision;
    draft.protocol = form.aiProtocol;
    draft.baseUrl = form.aiBaseUrl;
    draft.apiKey = form.aiApiKey;
    draft.model = form.aiModel;
    draft.customPrompt = form.aiCustomPrompt;
    draft.fallbackOnly = form.aiFallbackOnly;
    draft.timeoutSeconds = base.timeoutSeconds;
    // Tests the draft's flag, not the form's, so vision mode parses the headers even with the
    // switch off. While disabled, the base's list is kept, so unfinished header text neither
    // throws nor replaces the stored headers.
    draft.customHeaders = draft.enabled ? parseHttpCustomHeadersText(form.aiHeaders) : base.customHeaders;
    return draft;
}

OcrEndpointConfig ocrTestConfigOf(const EngineSettingsForm& form, const OcrEndpointConfig& base)
{
    // Works on a copy with the mode forced, because draftOcrOf would otherwise drop the fields
    // under test. With aiVision selected, for instance, the field name and headers would be left
    // out. The caller's form keeps its mode.
    EngineSettingsForm http = form;
    http.ocrMode = OcrModePreference::customHttp;
    return draftOcrOf(http, base);
}

SpeechEngineConfig speechTestConfigOf(const EngineSettingsForm& form, const SpeechEngineConfig& base)
{
    EngineSettingsForm custom = form;
    custom.speechMode = SpeechEngineMode::customHttp;
    return draftSpeechOf(custom, base);
}

AiBillParserConfig aiTestConfigOf(const EngineSettingsForm& form, const AiBillParserConfig& base)
{
    AiBillParserConfig config;
    // Built directly instead of through draftAiOf: the test must run while AI is switched off, and
    // the header text must then be parsed rather than taken from the base. The image switch is
    // copied as set, without the vision override.
    config.enabled = true;
    config.protocol = form.aiProtocol;
    config.baseUrl = form.aiBaseUrl;
    config.apiKey = form.aiApiKey;
    config.model = form.aiModel;
    config.customPrompt = form.aiCustomPrompt;
    config.useForImages = form.aiUseForImages;
    config.fallbackOnly = form.aiFallbackOnly;
    config.timeoutSeconds = base.timeoutSeconds;
    config.customHeaders = parseHttpCustomHeadersText(form.aiHeaders);
    return config;
}

bool EngineSettingsBases::offersReset() const
{
    // Compares the bases, not the form, so unsaved edits don't change the answer.
    return !(ocr.isDefault() && speech.isDefault() && ai == AiBillParserConfig{});
}

EngineSettingsSession EngineSettingsSession::start(const std::optional<OcrEndpointConfig>& ocrStart,
                                                   const std::optional<AiBillParserConfig>& aiStart,
                                                   const std::optional<OcrEndpointConfig>& currentOcr,
                                                   const std::optional<SpeechEngineConfig>& currentSpeech,
                                                   const std::optional<AiBillParserConfig>& currentAi)
{
    EngineSettingsSession session;
    // The origin of each value is recorded here because value_or below loses it; applyLoadedOcr
    // and applyLoadedAi need it later. Speech has no start value and so no such flag.
    session.hasOcrStart = ocrStart.has_value();
    session.hasAiStart = aiStart.has_value();
    session.bases.ocr = ocrStart.value_or(currentOcr.value_or(OcrEndpointConfig{}));
    session.bases.speech = currentSpeech.value_or(SpeechEngineConfig{});
    session.bases.ai = aiStart.value_or(currentAi.value_or(AiBillParserConfig{}));
    session.form = EngineSettingsForm::of(session.bases.ocr, session.bases.speech, session.bases.ai);
    return session;
}

bool EngineSettingsSession::applyLoadedOcr(const OcrEndpointConfig& config)
{
    // Any one of the three conditions refuses the whole update, base included. Changing only the
    // base would make later drafts mix a newly loaded time-out with fields edited from older
    // values.
    if (touched || saving || hasOcrStart)
        return false;
    bases.ocr = config;
    form.applyOcr(config);
    return true;
}

bool EngineSettingsSession::applyLoadedSpeech(const SpeechEngineConfig& config)
{
    if (touched || saving)
        return false;
    bases.speech = config;
    form.applySpeech(config);
    return true;
}

bool EngineSettingsSession::applyLoadedAi(const AiBillParserConfig& config)
{
    if (touched || saving || hasAiStart)
        return false;
    bases.ai = config;
    form.applyAi(config);
    return true;
}

void EngineSettingsSession::saveSucceeded(const OcrEndpointConfig& ocr, const SpeechEngineConfig& speech,
                                          const AiBillParserConfig& ai)
{
    // The form isn't rewritten, so the controls keep the text as typed. Clearing touched lets
    // later loaded configurations through again, once saving is also false.
    bases = {ocr, speech, ai};
    touched = false;
}

void EngineSettingsSession::resetSucceeded()
{
    // The bases must be cleared first, since the form is rebuilt from them.
    bases = {};
    form = EngineSettingsForm::of(bases.ocr, bases.speech, bases.ai);
    touched = false;
}

Json saveOcrPayload(const OcrEndpointConfig& draft)
{
    return Json::array({"save-ocr-cfg", draft.encode().toStdString()});
}

Json saveSpeechPayload(const SpeechEngineConfig& draft)
{
    return Json::array({"save-speech-cfg", draft.encode().toStdString()});
}

Json saveAiPayload(const AiBillParserConfig& draft)
{
    return Json::array({"save-ai-cfg", draft.encode().toStdString()});
}

QList<Json> resetPayloads(qint64 nowMs)
{
    // Three separate commands, one per configuration, sharing the same timestamp.
    return {Json::array({"clear-ocr-cfg", nowMs}), Json::array({"clear-speech-cfg", nowMs}),
            Json::array({"clear-ai-cfg", nowMs})};
}

std::span<const AiProviderPreset> aiProviderPresets() { return kAiPresets; }

std::span<const SpeechProviderPreset> speechProviderPresets() { return kSpeechPresets; }

const AiProviderPreset* matchedAiPreset(AiApiProtocol protocol, const QString& baseUrl, const QString& model)
{
    const QString url = baseUrl.trimmed();
    const QString name = model.trimmed();
    for (const AiProviderPreset& preset : kAiPresets) {
        if (preset.protocol == protocol && preset.baseUrl == url && preset.model == name)
            return &preset;
    }
    return nullptr;
}

const SpeechProviderPreset* matchedSpeechPreset(const QString& baseUrl, const QString& model)
{
    const QString url = baseUrl.trimmed();
    const QString name = model.trimmed();
    for (const SpeechProviderPreset& preset : kSpeechPresets) {
        if (preset.baseUrl == url && preset.model == name)
            return &preset;
    }
    return nullptr;
}

const AiProviderPreset* aiPresetById(QStringView id)
{
    for (const AiProviderPreset& preset : kAiPresets) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

const SpeechProviderPreset* speechPresetById(QStringView id)
{
    for (const SpeechProviderPreset& preset : kSpeechPresets) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

bool pickAiPreset(EngineSettingsForm& form, QStringView id)
{
    const AiProviderPreset* preset = aiPresetById(id);
    // The lookup comes before any write, so an unknown id leaves the form unchanged.
    if (!preset)
        return false;
    form.aiProtocol = preset->protocol;
    form.aiBaseUrl = preset->baseUrl.toString();
    form.aiModel = preset->model.toString();
    return true;
}

bool pickSpeechPreset(EngineSettingsForm& form, QStringView id)
{
    const SpeechProviderPreset* preset = speechPresetById(id);
    if (!preset)
        return false;
    form.speechUrl = preset->baseUrl.toString();
    form.speechModel = preset->model.toString();
    return true;
}

bool isLoopbackHost(const QString& host)
{
    const QString h = host.toLower();
    return h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") || h == QLatin1String("localhost");
}

bool isPlainHttpToRemote(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    return !parsed.host().isEmpty() && !isLoopbackHost(parsed.host());
}

QStringList plainHttpEnginesWithSecrets(const OcrEndpointConfig& ocr, const SpeechEngineConfig& speech,
                                        const AiBillParserConfig& ai)
{
    QStringList engines;
    if (ocr.mode == OcrModePreference::customHttp && isPlainHttpToRemote(ocr.endpointUrl)
        && hasSecret(ocr.apiKey, ocr.customHeaders))
        engines << QStringLiteral("图片识别引擎");
    if (speech.mode == SpeechEngineMode::customHttp && isPlainHttpToRemote(speech.endpointUrl)
        && hasSecret(speech.apiKey, speech.customHeaders))
        engines << QStringLiteral("语音识别引擎");
    // AI vision needs no check of its own in the image branch: draftAiOf enables AI for that mode,
    // so its address is examined here.
    if (ai.enabled && isPlainHttpToRemote(ai.baseUrl) && hasSecret(ai.apiKey, ai.customHeaders))
        engines << QStringLiteral("AI 大模型智能解析");
    return engines;
}

} // namespace zm::integrations
