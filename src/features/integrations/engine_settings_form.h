// The recognition engine settings page's pure rules: the 15 texts, modes,
// switches and protocol the page edits as one `EngineSettingsForm`, which
// controls each choice shows, the three drafts a save hands to the services
// and the three test configurations, the reset button's rule over the last
// loaded or saved configurations, the AI and speech service presets with
// their matching, and the plain-http warning before a key leaves unencrypted.
//
// The drafts carry the API keys and header values only in memory: the
// services' save commands keep them in the credential store and store a
// reference in the document.
#pragma once

#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/recognition/engine_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

namespace zm::integrations {

using auto_bill::AiApiProtocol;
using auto_bill::AiBillParserConfig;
using recognition::OcrEndpointConfig;
using recognition::OcrHttpPayloadFormat;
using recognition::OcrModePreference;
using recognition::SpeechEngineConfig;
using recognition::SpeechEngineMode;

// What the page's controls hold.
struct EngineSettingsForm {
    // Image section.
    OcrModePreference ocrMode = OcrModePreference::nativeOffline;
    OcrHttpPayloadFormat ocrPayloadFormat = OcrHttpPayloadFormat::base64Json;
    QString ocrUrl;
    QString ocrApiKey;
    QString ocrFileField;
    QString ocrResponsePath;
    QString ocrHeaders;
    // Speech section.
    SpeechEngineMode speechMode = SpeechEngineMode::nativeOffline;
    QString speechUrl;
    QString speechModel;
    QString speechApiKey;
    QString speechPrompt;
    QString speechHeaders;
    // AI section.
    bool aiEnabled = false;
    bool aiUseForImages = false;
    bool aiFallbackOnly = true;
    AiApiProtocol aiProtocol = AiApiProtocol::openaiCompatible;
    QString aiBaseUrl;
    QString aiModel;
    QString aiApiKey;
    QString aiCustomPrompt;
    QString aiHeaders;

    // The controls of three configurations: the image mode from
    // `effectiveMode`, the headers in their text form.
    static EngineSettingsForm of(const OcrEndpointConfig& ocr, const SpeechEngineConfig& speech,
                                 const AiBillParserConfig& ai);
    // Overwrite one section's controls from its configuration.
    void applyOcr(const OcrEndpointConfig& ocr);
    void applySpeech(const SpeechEngineConfig& speech);
    void applyAi(const AiBillParserConfig& ai);

    // Sets the image mode; "AI 识图" also turns AI parsing and its use for
    // images on (they stay on when another mode is chosen later).
    void chooseOcrMode(OcrModePreference mode);

    // The HTTP OCR fields, test button and result: HTTP OCR only.
    bool showsOcrHttpFields() const { return ocrMode == OcrModePreference::customHttp; }
    // The speech endpoint fields, presets and test: custom mode only.
    bool showsSpeechCustomFields() const { return speechMode == SpeechEngineMode::customHttp; }
    // The AI form card: AI parsing on, or the image mode "AI 识图".
    bool aiSectionOn() const { return aiEnabled || ocrMode == OcrModePreference::aiVision; }
    // The enable and image switches are shown on and cannot be changed
    // while the image mode is "AI 识图".
    bool aiSwitchesLocked() const { return ocrMode == OcrModePreference::aiVision; }
    bool aiEnableSwitchOn() const { return aiSectionOn(); }
    bool aiVisionSwitchOn() const { return aiUseForImages || aiSwitchesLocked(); }
};

// The image draft: the chosen mode kept as chosen (native offline never
// turns into HTTP OCR for a text left in the hidden address field); address
// and key as typed for HTTP OCR and AI 识图, empty for native offline; the
// time-out from the base; payload format, field name, response path and
// headers only for HTTP OCR, else Base64 JSON, empty and none. Throws
// Failure(validation) from the header text (HTTP OCR only).
OcrEndpointConfig draftOcrOf(const EngineSettingsForm& form, const OcrEndpointConfig& base);
// The speech draft: in custom mode address, key, model, prompt as typed and
// the parsed headers, in native mode all empty and none; language and
// time-out from the base. Throws Failure(validation) from the header text
// (custom mode only).
SpeechEngineConfig draftSpeechOf(const EngineSettingsForm& form, const SpeechEngineConfig& base);
// The AI draft for the image draft's mode: enabled and for images also when
// that mode is AI 识图; the texts as typed also while off; the time-out from
// the base; headers parsed while enabled, else the base's unchanged. Throws
// Failure(validation) from the header text (while enabled only).
AiBillParserConfig draftAiOf(const EngineSettingsForm& form, OcrModePreference imageMode,
                             const AiBillParserConfig& base);

// The configuration "测试接口" sends: the image draft of the form in HTTP
// OCR. Throws as draftOcrOf.
OcrEndpointConfig ocrTestConfigOf(const EngineSettingsForm& form, const OcrEndpointConfig& base);
// The speech draft in custom mode. Throws as draftSpeechOf.
SpeechEngineConfig speechTestConfigOf(const EngineSettingsForm& form, const SpeechEngineConfig& base);
// Enabled, the controls' texts and the two switches' own values, the base's
// time-out, the parsed headers. Throws Failure(validation) from the header
// text.
AiBillParserConfig aiTestConfigOf(const EngineSettingsForm& form, const AiBillParserConfig& base);

// The last loaded or saved configurations.
struct EngineSettingsBases {
    OcrEndpointConfig ocr;
    SpeechEngineConfig speech;
    AiBillParserConfig ai;

    // "恢复默认" is offered unless all three equal their defaults.
    bool offersReset() const;
};

// The page's working state apart from its services: the form, the bases,
// the touched flag and the saving flag. Which configurations came as start
// values decides which stored values may still replace the controls.
struct EngineSettingsSession {
    EngineSettingsForm form;
    EngineSettingsBases bases;
    bool touched = false;
    bool saving = false;
    bool hasOcrStart = false;
    bool hasAiStart = false;

    // A start value, else the current value of the observable configuration,
    // else the default; the bases take the same three configurations.
    static EngineSettingsSession start(const std::optional<OcrEndpointConfig>& ocrStart,
                                       const std::optional<AiBillParserConfig>& aiStart,
                                       const std::optional<OcrEndpointConfig>& currentOcr,
                                       const std::optional<SpeechEngineConfig>& currentSpeech,
                                       const std::optional<AiBillParserConfig>& currentAi);

    // A loaded or published configuration replaces its section's base and
    // controls only while nothing was edited, no save or reset runs and (for
    // image and AI) no start value was given. True when it was applied.
    bool applyLoadedOcr(const OcrEndpointConfig& config);
    bool applyLoadedSpeech(const SpeechEngineConfig& config);
    bool applyLoadedAi(const AiBillParserConfig& config);

    // A save that wrote all three drafts on a page that stays open: the
    // bases take the drafts and the touched flag clears.
    void saveSucceeded(const OcrEndpointConfig& ocr, const SpeechEngineConfig& speech, const AiBillParserConfig& ai);
    // A reset on a page that stays open: bases and controls back to the
    // defaults, the touched flag cleared.
    void resetSucceeded();
};

// The command payloads of the page's writes: ["save-ocr-cfg", encoded
// draft], ["save-speech-cfg", …], ["save-ai-cfg", …]; the resets
// ["clear-ocr-cfg", time], ["clear-speech-cfg", time], ["clear-ai-cfg",
// time] with one time in milliseconds for the three.
Json saveOcrPayload(const OcrEndpointConfig& draft);
Json saveSpeechPayload(const SpeechEngineConfig& draft);
Json saveAiPayload(const AiBillParserConfig& draft);
QList<Json> resetPayloads(qint64 nowMs);

// One AI service preset.
struct AiProviderPreset {
    QStringView id;
    QStringView label;
    AiApiProtocol protocol;
    QStringView baseUrl;
    QStringView model;
};
// One speech service preset.
struct SpeechProviderPreset {
    QStringView id;
    QStringView label;
    QStringView baseUrl;
    QStringView model;
};

// The eight AI presets and the four speech presets in their order.
std::span<const AiProviderPreset> aiProviderPresets();
std::span<const SpeechProviderPreset> speechProviderPresets();

// The first preset, in table order, of that protocol whose address and model
// equal the trimmed texts exactly (letter case counts); null when none.
const AiProviderPreset* matchedAiPreset(AiApiProtocol protocol, const QString& baseUrl, const QString& model);
// The same for speech, without a protocol.
const SpeechProviderPreset* matchedSpeechPreset(const QString& baseUrl, const QString& model);
// The preset of that id; null for an unknown id.
const AiProviderPreset* aiPresetById(QStringView id);
const SpeechProviderPreset* speechPresetById(QStringView id);
// Sets protocol, address and model of the AI section (or address and model
// of the speech section) from the preset; keys, prompts, headers and
// switches stay. False, and nothing changed, for an unknown id.
bool pickAiPreset(EngineSettingsForm& form, QStringView id);
bool pickSpeechPreset(EngineSettingsForm& form, QStringView id);

// The host is 127.0.0.1, ::1 or localhost (any case).
bool isLoopbackHost(const QString& host);
// The trimmed address is plain http to a host other than loopback.
bool isPlainHttpToRemote(const QString& url);
// The engines in use whose address is plain http to a remote host while a
// key or a header is set, as the section titles ("图片识别引擎",
// "语音识别引擎", "AI 大模型智能解析"); empty when the save may go ahead
// without asking. The image engine is in use in HTTP OCR, speech in custom
// mode, AI while enabled.
QStringList plainHttpEnginesWithSecrets(const OcrEndpointConfig& ocr, const SpeechEngineConfig& speech,
                                        const AiBillParserConfig& ai);

} // namespace zm::integrations
