// The engine settings page's pure rules as tables: which controls a choice
// shows, the three drafts a save hands over (the chosen image mode kept,
// hidden fields carried or emptied), the test configurations, the reset
// rule over the bases, the presets and their matching, and the plain-http
// warning before a key travels unencrypted.
#include "core/failure.h"
#include "features/integrations/engine_settings_form.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zm::test {
using namespace zm::integrations;

namespace {

// The validation message `run` throws, or "" when it throws nothing.
QString failureMessageOf(const std::function<void()>& run)
{
    // Only Failure is turned into text; another exception type passes through and fails the test
    // that called this.
    try {
        run();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return {};
}

EngineSettingsForm httpOcrForm()
{
    // A form that passes validation in HTTP OCR mode. Every HTTP field is filled in, so a test can
    // see which ones a draft carries and can break one at a time.
    EngineSettingsForm form;
    form.chooseOcrMode(OcrModePreference::customHttp);
    form.ocrUrl = QStringLiteral("https://ocr.example.com/v1/recognize");
    form.ocrApiKey = QStringLiteral("k-ocr");
    form.ocrPayloadFormat = OcrHttpPayloadFormat::multipartForm;
    form.ocrFileField = QStringLiteral("upload");
    form.ocrResponsePath = QStringLiteral("data.text");
    form.ocrHeaders = QStringLiteral("X-Team: a");
    return form;
}

} // namespace

TEST(EngineSettingsForm, ControlsFollowTheChosenModes)
{
    EngineSettingsForm form;
    EXPECT_FALSE(form.showsOcrHttpFields());
    EXPECT_FALSE(form.showsSpeechCustomFields());
    EXPECT_FALSE(form.aiSectionOn());

    form.chooseOcrMode(OcrModePreference::customHttp);
    // The speech mode is a plain assignment, while the image mode goes through chooseOcrMode()
    // because that choice can also move the AI switches.
    form.speechMode = SpeechEngineMode::customHttp;
    EXPECT_TRUE(form.showsOcrHttpFields());
    EXPECT_TRUE(form.showsSpeechCustomFields());
    // Custom endpoints for images and speech do not open the AI section; here it takes the AI
    // image mode.
    EXPECT_FALSE(form.aiSectionOn());

    // AI 识图 forces and locks both switches on; they stay on afterwards
    // but are free again.
    form.chooseOcrMode(OcrModePreference::aiVision);
    EXPECT_FALSE(form.showsOcrHttpFields());
    EXPECT_TRUE(form.aiSectionOn());
    EXPECT_TRUE(form.aiSwitchesLocked());
    EXPECT_TRUE(form.aiEnableSwitchOn());
    EXPECT_TRUE(form.aiVisionSwitchOn());
    form.chooseOcrMode(OcrModePreference::nativeOffline);
    EXPECT_FALSE(form.aiSwitchesLocked());
    // Reads the stored fields, not the switch getters: choosing the AI image mode wrote true into
    // them, and leaving that mode does not take it back.
    EXPECT_TRUE(form.aiEnabled);
    EXPECT_TRUE(form.aiUseForImages);
}

TEST(EngineSettingsForm, LoadingReadsTheEffectiveModeAndHeaderText)
{
    OcrEndpointConfig ocr;
    // Stored as offline but with an address. The effective mode of such a configuration is HTTP
    // OCR, and that is what the form must show.
    ocr.mode = OcrModePreference::nativeOffline;
    ocr.endpointUrl = QStringLiteral("https://ocr.example.com/v1/recognize");
    ocr.customHeaders = {{QStringLiteral("X-A"), QStringLiteral("1")}, {QStringLiteral("X-B"), QStringLiteral("2")}};
    SpeechEngineConfig speech;
    speech.mode = SpeechEngineMode::customHttp;
    speech.model = QStringLiteral("whisper-1");
    AiBillParserConfig ai;
    ai.enabled = true;
    ai.protocol = AiApiProtocol::ollamaChat;
    ai.fallbackOnly = false;

    const EngineSettingsForm form = EngineSettingsForm::of(ocr, speech, ai);
    EXPECT_EQ(form.ocrMode, OcrModePreference::customHttp);
    // One "Name: value" line per header, in stored order, which is the same shape the drafts parse
    // back.
    EXPECT_EQ(form.ocrHeaders, QStringLiteral("X-A: 1\nX-B: 2"));
    EXPECT_EQ(form.speechMode, SpeechEngineMode::customHttp);
    EXPECT_EQ(form.speechModel, QStringLiteral("whisper-1"));
    EXPECT_TRUE(form.aiEnabled);
    EXPECT_EQ(form.aiProtocol, AiApiProtocol::ollamaChat);
    EXPECT_FALSE(form.aiFallbackOnly);
}

TEST(EngineSettingsForm, ImageDraftPerMode)
{
    OcrEndpointConfig base;
    // Set on the base alone, so finding 45 in a draft proves where it came from.
    base.timeoutSeconds = 45;

    // HTTP OCR carries every field; the time-out is the base's.
    const OcrEndpointConfig http = draftOcrOf(httpOcrForm(), base);
    EXPECT_EQ(http.mode, OcrModePreference::customHttp);
    EXPECT_EQ(http.endpointUrl, QStringLiteral("https://ocr.example.com/v1/recognize"));
    EXPECT_EQ(http.apiKey, QStringLiteral("k-ocr"));
    EXPECT_EQ(http.payloadFormat, OcrHttpPayloadFormat::multipartForm);
    EXPECT_EQ(http.fileFieldName, QStringLiteral("upload"));
    EXPECT_EQ(http.responseTextPath, QStringLiteral("data.text"));
    // The single line "X-Team: a" becomes one name and value pair; the assertion stops the test if
    // parsing gives another count.
    ASSERT_EQ(http.customHeaders.size(), 1);
    EXPECT_EQ(http.timeoutSeconds, 45);

    // An address left in the hidden field does not turn 本机离线 into HTTP
    // OCR: the image stays on the device, and no address or key is stored.
    EngineSettingsForm offline = httpOcrForm();
    offline.chooseOcrMode(OcrModePreference::nativeOffline);
    const OcrEndpointConfig native = draftOcrOf(offline, base);
    EXPECT_EQ(native.mode, OcrModePreference::nativeOffline);
    EXPECT_TRUE(native.endpointUrl.isEmpty());
    EXPECT_TRUE(native.apiKey.isEmpty());
    // The form still says multipartForm, but the format is not carried while its controls are
    // hidden.
    EXPECT_EQ(native.payloadFormat, OcrHttpPayloadFormat::base64Json);
    EXPECT_TRUE(native.fileFieldName.isEmpty());
    EXPECT_TRUE(native.customHeaders.isEmpty());
    // Follows from the emptied address: with the address kept, loading would read this offline
    // choice back as HTTP OCR.
    EXPECT_EQ(native.effectiveMode(), OcrModePreference::nativeOffline);

    // AI 识图 keeps the hidden address and key, nothing of the HTTP shape;
    // a bad hidden header text does not fail it.
    EngineSettingsForm vision = httpOcrForm();
    // The space in the name makes this text invalid, and in HTTP mode it is refused. It passes
    // here because the draft for this mode does not parse it.
    vision.ocrHeaders = QStringLiteral("X Token: a");
    vision.chooseOcrMode(OcrModePreference::aiVision);
    const OcrEndpointConfig ai = draftOcrOf(vision, base);
    EXPECT_EQ(ai.mode, OcrModePreference::aiVision);
    EXPECT_EQ(ai.endpointUrl, QStringLiteral("https://ocr.example.com/v1/recognize"));
    EXPECT_EQ(ai.apiKey, QStringLiteral("k-ocr"));
    // As in offline mode, the format falls back to base64Json, although address and key are kept
    // this time.
    EXPECT_EQ(ai.payloadFormat, OcrHttpPayloadFormat::base64Json);
    EXPECT_TRUE(ai.customHeaders.isEmpty());
    EXPECT_TRUE(ai.responseTextPath.isEmpty());
}

TEST(EngineSettingsForm, ValidationMessagesOfTheDraftsAndTests)
{
    // edit spoils a valid HTTP OCR form, run builds one draft or test configuration from it, and
    // message is the text the Failure must carry.
    struct Case {
        const char* name;
        std::function<void(EngineSettingsForm&)> edit;
        std::function<void(const EngineSettingsForm&)> run;
        QString message;
    };
    const OcrEndpointConfig ocrBase;
    const SpeechEngineConfig speechBase;
    const AiBillParserConfig aiBase;
    // Building the draft and validating it are run together, since a header text may already fail
    // while it is parsed and other fields only when checked. The result itself is not needed.
    const auto saveOcr = [&](const EngineSettingsForm& f) { (void)draftOcrOf(f, ocrBase).validated(); };
    const auto testOcr = [&](const EngineSettingsForm& f) { (void)ocrTestConfigOf(f, ocrBase).validated(); };
    const auto saveSpeech = [&](const EngineSettingsForm& f) { (void)draftSpeechOf(f, speechBase).validated(); };
    // The AI draft also takes the image mode, because the AI image mode turns the AI on whatever
    // the switch says.
    const auto saveAi = [&](const EngineSettingsForm& f) { (void)draftAiOf(f, f.ocrMode, aiBase).validated(); };
    const auto testAi = [&](const EngineSettingsForm& f) { (void)aiTestConfigOf(f, aiBase).validated(); };
    // Except for the row with the AI switch off, each row is meant to trip one rule, so the
    // message identifies that rule. The header rows separate three rules: no colon is a format
    // error, "X Token: a" has an illegal name, and "X-A:" has a name but no value.
    const std::vector<Case> cases = {
        {"ocr test with an empty address", [](EngineSettingsForm& f) { f.ocrUrl.clear(); }, testOcr,
         QStringLiteral("请填写自定义 OCR 接口地址")},
        {"ocr address not http", [](EngineSettingsForm& f) { f.ocrUrl = QStringLiteral("ftp://x"); }, saveOcr,
         QStringLiteral("OCR 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP")},
        {"ocr field name with a space", [](EngineSettingsForm& f) { f.ocrFileField = QStringLiteral("a b"); }, saveOcr,
         QStringLiteral("图片字段名仅支持字母、数字、下划线或短横线")},
        {"ocr header name with a space", [](EngineSettingsForm& f) { f.ocrHeaders = QStringLiteral("X Token: a"); },
         testOcr, QStringLiteral("请求头名称“X Token”包含非法字符")},
        {"ocr header line without colon", [](EngineSettingsForm& f) { f.ocrHeaders = QStringLiteral("X-Token"); },
         saveOcr, QStringLiteral("自定义请求头格式有误，请按“Header-Name: 值”每行填写一条")},
        {"speech custom without model",
         [](EngineSettingsForm& f) {
             // The address is given and the model is not; the next speech row does the reverse, so
             // each missing field gets its own message.
             f.speechMode = SpeechEngineMode::customHttp;
             f.speechUrl = QStringLiteral("https://speech.example.com/v1");
         },
         saveSpeech, QStringLiteral("请填写语音识别模型名称")},
        {"speech custom without address",
         [](EngineSettingsForm& f) {
             f.speechMode = SpeechEngineMode::customHttp;
             f.speechModel = QStringLiteral("whisper-1");
         },
         saveSpeech, QStringLiteral("请填写自定义语音接口地址")},
        {"ai on without model",
         [](EngineSettingsForm& f) {
             f.aiEnabled = true;
             f.aiBaseUrl = QStringLiteral("https://api.example.com/v1");
         },
         saveAi, QStringLiteral("启用 AI 识账前请填写模型名称")},
        {"ai test under AI 识图 with the switch itself off",
         [](EngineSettingsForm& f) {
             // Assigned directly instead of through chooseOcrMode(), which would switch aiEnabled
             // on. The test configuration must count as enabled even so, hence the complaint about
             // the missing model.
             f.ocrMode = OcrModePreference::aiVision;
             f.aiEnabled = false;
             f.aiBaseUrl = QStringLiteral("https://api.example.com/v1");
         },
         testAi, QStringLiteral("启用 AI 识账前请填写模型名称")},
        {"ai header value empty while on",
         [](EngineSettingsForm& f) {
             f.aiEnabled = true;
             // The colon makes this a well-formed line, so the refusal is about the empty value
             // and not about the format.
             f.aiHeaders = QStringLiteral("X-A:");
         },
         saveAi, QStringLiteral("请求头“X-A”的值不能为空或超长")},
    };
    for (const Case& c : cases) {
        // Starts again from the valid form, so cases do not depend on each other.
        EngineSettingsForm form = httpOcrForm();
        c.edit(form);
        EXPECT_EQ(failureMessageOf([&] { c.run(form); }), c.message) << c.name;
    }

    // Hidden sections never read their header fields.
    EngineSettingsForm hidden;
    // The same text that HTTP OCR refuses, now in three fields of a default form. An empty message
    // shows that none of the three drafts tried to parse it.
    hidden.ocrHeaders = hidden.speechHeaders = hidden.aiHeaders = QStringLiteral("X Token: a");
    EXPECT_EQ(failureMessageOf([&] {
                  (void)draftOcrOf(hidden, ocrBase);
                  (void)draftSpeechOf(hidden, speechBase);
                  (void)draftAiOf(hidden, hidden.ocrMode, aiBase);
              }),
              QString());
}

TEST(EngineSettingsForm, SpeechDraftPerMode)
{
    SpeechEngineConfig base;
    // Language and time-out are set on the base and not in the form; both drafts below must hand
    // them on.
    base.language = QStringLiteral("yue");
    base.timeoutSeconds = 60;
    EngineSettingsForm form;
    form.speechUrl = QStringLiteral("https://speech.example.com/v1");
    form.speechModel = QStringLiteral("whisper-1");
    form.speechApiKey = QStringLiteral("k-speech");
    form.speechPrompt = QStringLiteral("招行");
    form.speechHeaders = QStringLiteral("X-A: 1");

    // The form still has its default offline mode, so the typed address, key, model, prompt and
    // headers are dropped from the draft although they stay in the form.
    const SpeechEngineConfig native = draftSpeechOf(form, base);
    EXPECT_EQ(native.mode, SpeechEngineMode::nativeOffline);
    EXPECT_TRUE(native.endpointUrl.isEmpty() && native.apiKey.isEmpty() && native.model.isEmpty()
                && native.prompt.isEmpty() && native.customHeaders.isEmpty());
    EXPECT_EQ(native.language, QStringLiteral("yue"));
    EXPECT_EQ(native.timeoutSeconds, 60);

    // Only the mode changes; the texts typed earlier are now carried, which shows that the first
    // draft left the form as it was.
    form.speechMode = SpeechEngineMode::customHttp;
    const SpeechEngineConfig custom = draftSpeechOf(form, base);
    EXPECT_EQ(custom.endpointUrl, form.speechUrl);
    EXPECT_EQ(custom.apiKey, QStringLiteral("k-speech"));
    EXPECT_EQ(custom.model, QStringLiteral("whisper-1"));
    EXPECT_EQ(custom.prompt, QStringLiteral("招行"));
    EXPECT_EQ(custom.customHeaders.size(), 1);
    EXPECT_EQ(custom.language, QStringLiteral("yue"));

    // The test always runs the custom endpoint.
    form.speechMode = SpeechEngineMode::nativeOffline;
    // Compared as a whole, so the mode is covered too: with the switch back on offline, the test
    // configuration equals the one a save in custom mode would give.
    EXPECT_EQ(speechTestConfigOf(form, base), custom);
}

TEST(EngineSettingsForm, AiDraftAndTest)
{
    AiBillParserConfig base;
    base.timeoutSeconds = 20;
    // Base and form carry different header names, X-Stored and X-Typed, so each check below can
    // tell which source was used.
    base.customHeaders = {{QStringLiteral("X-Stored"), QStringLiteral("s")}};
    EngineSettingsForm form;
    form.aiProtocol = AiApiProtocol::anthropicMessages;
    form.aiBaseUrl = QStringLiteral("https://api.example.com");
    form.aiModel = QStringLiteral("m1");
    form.aiApiKey = QStringLiteral("k-ai");
    form.aiCustomPrompt = QStringLiteral("咖啡归入零食饮料");
    form.aiHeaders = QStringLiteral("X-Typed: t");

    // Off: stored off with the hidden texts and the base's headers.
    const AiBillParserConfig off = draftAiOf(form, OcrModePreference::nativeOffline, base);
    // The form's own switch is off and the image mode passed in is offline, so nothing turns the
    // AI on.
    EXPECT_FALSE(off.enabled);
    EXPECT_FALSE(off.useForImages);
    EXPECT_EQ(off.baseUrl, form.aiBaseUrl);
    EXPECT_EQ(off.model, QStringLiteral("m1"));
    EXPECT_EQ(off.apiKey, QStringLiteral("k-ai"));
    EXPECT_EQ(off.customPrompt, form.aiCustomPrompt);
    // While the section is hidden the typed headers are not read, and the stored ones are kept
    // instead of being lost.
    EXPECT_EQ(off.customHeaders, base.customHeaders);
    EXPECT_EQ(off.timeoutSeconds, 20);

    // AI 识图 with a stored AI configuration that is off: saved enabled and
    // for images, with the typed headers.
    const AiBillParserConfig vision = draftAiOf(form, OcrModePreference::aiVision, base);
    // form.aiEnabled is still false here; the image mode passed as the argument is enough to
    // enable both.
    EXPECT_TRUE(vision.enabled);
    EXPECT_TRUE(vision.useForImages);
    ASSERT_EQ(vision.customHeaders.size(), 1);
    EXPECT_EQ(vision.customHeaders.first().first, QStringLiteral("X-Typed"));

    // The test runs enabled with the switches' own values.
    form.aiFallbackOnly = false;
    const AiBillParserConfig test = aiTestConfigOf(form, base);
    EXPECT_TRUE(test.enabled);
    // Enabling is forced for a test, use for images is not: the form says false, and the form's
    // default offline image mode does not override it.
    EXPECT_FALSE(test.useForImages);
    EXPECT_FALSE(test.fallbackOnly);
    EXPECT_EQ(test.protocol, AiApiProtocol::anthropicMessages);
    EXPECT_EQ(test.timeoutSeconds, 20);
    EXPECT_EQ(test.customHeaders.first().first, QStringLiteral("X-Typed"));
}

TEST(EngineSettingsForm, ResetIsOfferedOnlyForStoredSettings)
{
    EngineSettingsBases bases;
    // Default-built bases stand for settings that were never stored, so there is nothing to clear.
    EXPECT_FALSE(bases.offersReset());

    // After saving what the defaults' form gives, still nothing to reset.
    const EngineSettingsForm defaults = EngineSettingsForm::of(bases.ocr, bases.speech, bases.ai);
    const OcrEndpointConfig ocr = draftOcrOf(defaults, bases.ocr).validated();
    // The AI draft is given the mode of the validated image draft, not that of the form, so the
    // two saved configurations agree.
    EngineSettingsBases saved{ocr, draftSpeechOf(defaults, bases.speech).validated(),
                              draftAiOf(defaults, ocr.mode, bases.ai).validated()};
    EXPECT_FALSE(saved.offersReset());

    // One change in each of the three configurations; a difference in any single one is enough.
    // The changed values include a time-out and a language, which the form does not edit.
    const std::vector<std::function<void(EngineSettingsBases&)>> changes = {
        [](EngineSettingsBases& b) { b.ocr.timeoutSeconds = 40; },
        [](EngineSettingsBases& b) { b.speech.language = QStringLiteral("en"); },
        [](EngineSettingsBases& b) { b.ai.fallbackOnly = false; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        EngineSettingsBases changed;
        changes[i](changed);
        EXPECT_TRUE(changed.offersReset()) << i;
    }
}

TEST(EngineSettingsForm, PresetTables)
{
    // The sizes are asserted first, and the joined ids below then pin both the set and its order.
    ASSERT_EQ(aiProviderPresets().size(), 8u);
    ASSERT_EQ(speechProviderPresets().size(), 4u);
    QStringList aiIds;
    for (const AiProviderPreset& preset : aiProviderPresets())
        aiIds << preset.id.toString();
    EXPECT_EQ(aiIds.join(u','), QStringLiteral("deepseek,qwen,siliconflow,zhipu,openai,claude,gemini,ollama"));
    QStringList speechIds;
    for (const SpeechProviderPreset& preset : speechProviderPresets())
        speechIds << preset.id.toString();
    EXPECT_EQ(speechIds.join(u','),
              QStringLiteral("siliconflow_sensevoice,groq_whisper,openai_whisper,local_faster_whisper"));

    // Cloud presets are https, the two local ones plain loopback; the
    // shared vendors share their hosts.
    for (const AiProviderPreset& preset : aiProviderPresets()) {
        const QUrl url(preset.baseUrl.toString());
        // The scheme expected depends on the id: ollama must use plain http, and the other AI
        // presets https.
        EXPECT_EQ(url.scheme(), preset.id == QStringView(u"ollama") ? QStringLiteral("http") : QStringLiteral("https"))
            << preset.id.toString().toStdString();
    }
    EXPECT_EQ(aiPresetById(u"ollama")->baseUrl.toString(), QStringLiteral("http://127.0.0.1:11434"));
    EXPECT_EQ(speechPresetById(u"local_faster_whisper")->baseUrl.toString(),
              QStringLiteral("http://127.0.0.1:8000/v1"));
    EXPECT_EQ(QUrl(aiPresetById(u"siliconflow")->baseUrl.toString()).host(),
              QUrl(speechPresetById(u"siliconflow_sensevoice")->baseUrl.toString()).host());
    EXPECT_EQ(QUrl(aiPresetById(u"openai")->baseUrl.toString()).host(),
              QUrl(speechPresetById(u"openai_whisper")->baseUrl.toString()).host());
    // This address has no path, unlike the next two, which must keep their version path as part of
    // the address.
    EXPECT_EQ(QUrl(aiPresetById(u"claude")->baseUrl.toString()).path(), QString());
    EXPECT_EQ(QUrl(aiPresetById(u"zhipu")->baseUrl.toString()).path(), QStringLiteral("/api/paas/v4"));
    EXPECT_EQ(QUrl(speechPresetById(u"groq_whisper")->baseUrl.toString()).path(), QStringLiteral("/openai/v1"));
}

TEST(EngineSettingsForm, PresetMatching)
{
    // Address and model are taken from the table itself, so this test is about matching and not
    // about the current values of the preset.
    const AiProviderPreset& deepseek = *aiPresetById(u"deepseek");
    const QString url = deepseek.baseUrl.toString();
    const QString model = deepseek.model.toString();
    // The rows vary one part at a time: spaces at the ends are ignored, but a change of case in
    // the address or the model breaks the match, and so does another protocol. The last row shows
    // that the ollama protocol does match its own preset.
    struct Case {
        AiApiProtocol protocol;
        QString url;
        QString model;
        const char* expected; // id, or null for no match
    } cases[] = {
        {AiApiProtocol::openaiCompatible, url, model, "deepseek"},
        {AiApiProtocol::openaiCompatible, url + QStringLiteral(" "), QStringLiteral(" ") + model, "deepseek"},
        {AiApiProtocol::openaiCompatible, url.toUpper(), model, nullptr},
        {AiApiProtocol::openaiCompatible, url, QStringLiteral("DeepSeek-Chat"), nullptr},
        {AiApiProtocol::ollamaChat, url, model, nullptr},
        {AiApiProtocol::ollamaChat, QStringLiteral("http://127.0.0.1:11434"), QStringLiteral("qwen2.5:7b"), "ollama"},
    };
    for (const Case& c : cases) {
        const AiProviderPreset* match = matchedAiPreset(c.protocol, c.url, c.model);
        // A null expected gives an empty string, the same as the value used for no match, so one
        // comparison serves both kinds of row.
        EXPECT_EQ(match ? match->id.toString() : QString(), QString::fromLatin1(c.expected))
            << c.url.toStdString() << " " << c.model.toStdString();
    }
    EXPECT_EQ(
        matchedSpeechPreset(QStringLiteral("https://api.openai.com/v1 "), QStringLiteral("whisper-1"))->id.toString(),
        QStringLiteral("openai_whisper"));
    // The model name is compared with its case here as well, so a capital W is enough to lose the
    // match.
    EXPECT_EQ(matchedSpeechPreset(QStringLiteral("https://api.openai.com/v1"), QStringLiteral("Whisper-1")), nullptr);

    // Picking sets protocol, address and model and keeps the rest.
    EngineSettingsForm form;
    // Key and headers are typed before picking, so the checks can show that a pick leaves them
    // alone.
    form.aiApiKey = QStringLiteral("typed-key");
    form.aiHeaders = QStringLiteral("X-A: 1");
    ASSERT_TRUE(pickAiPreset(form, u"claude"));
    EXPECT_EQ(form.aiProtocol, AiApiProtocol::anthropicMessages);
    // The protocol has a label of its own, longer than the label of the preset checked below.
    EXPECT_EQ(auto_bill::label(form.aiProtocol), QStringLiteral("Anthropic Claude"));
    EXPECT_EQ(form.aiModel, QStringLiteral("claude-3-5-haiku-latest"));
    EXPECT_EQ(form.aiApiKey, QStringLiteral("typed-key"));
    EXPECT_EQ(form.aiHeaders, QStringLiteral("X-A: 1"));
    // Picking and matching must agree: the values a pick writes are recognised as the same preset.
    EXPECT_EQ(matchedAiPreset(form.aiProtocol, form.aiBaseUrl, form.aiModel)->label.toString(),
              QStringLiteral("Claude"));

    ASSERT_TRUE(pickSpeechPreset(form, u"local_faster_whisper"));
    EXPECT_EQ(form.speechUrl, QStringLiteral("http://127.0.0.1:8000/v1"));
    EXPECT_EQ(form.speechModel, QStringLiteral("Systran/faster-whisper-small"));
    // The AI key typed earlier does not spill into the speech section, and the pick supplies none.
    EXPECT_TRUE(form.speechApiKey.isEmpty());

    // Copied before the failing pick: an unknown id returns false, and the address stays the one
    // set by the last successful pick.
    const EngineSettingsForm before = form;
    EXPECT_FALSE(pickAiPreset(form, u"nope"));
    EXPECT_EQ(form.aiBaseUrl, before.aiBaseUrl);
}

TEST(EngineSettingsForm, PlainHttpWithSecretsAsksFirst)
{
    struct Case {
        const char* url;
        bool remotePlain;
    } urls[] = {
        {"http://192.168.1.9/v1", true},   {"HTTP://example.com", true},
        {"https://192.168.1.9/v1", false}, {"http://127.0.0.1:11434", false},
        {"http://localhost:8000", false},  {"http://LOCALHOST", false},
        {"http://[::1]:8000/v1", false},   {"", false},
    };
    for (const Case& c : urls)
        EXPECT_EQ(isPlainHttpToRemote(QString::fromLatin1(c.url)), c.remotePlain) << c.url;

    const auto remote = QStringLiteral("http://192.168.1.9/v1");
    OcrEndpointConfig ocr;
    SpeechEngineConfig speech;
    AiBillParserConfig ai;
    // The warning needs three things together: an engine in use, a plain remote address and a
    // secret. The steps below add the key, then switch the engine off again.
    ai.enabled = true;
    ai.baseUrl = remote;
    EXPECT_TRUE(plainHttpEnginesWithSecrets(ocr, speech, ai).isEmpty()) << "no key, nothing secret to leak";
    ai.apiKey = QStringLiteral("k");
    EXPECT_EQ(plainHttpEnginesWithSecrets(ocr, speech, ai), QStringList{QStringLiteral("AI 大模型智能解析")});
    ai.enabled = false;
    EXPECT_TRUE(plainHttpEnginesWithSecrets(ocr, speech, ai).isEmpty()) << "an engine not in use sends nothing";

    // Here the secret is a custom header without any key, while speech below has a key and no
    // header; either one is enough for a warning.
    ocr.mode = OcrModePreference::customHttp;
    ocr.endpointUrl = remote;
    ocr.customHeaders = {{QStringLiteral("X-A"), QStringLiteral("1")}};
    speech.mode = SpeechEngineMode::customHttp;
    speech.endpointUrl = remote;
    speech.apiKey = QStringLiteral("k");
    // The AI part still has its key and remote address but is off, so two names remain, the image
    // engine before the speech engine.
    EXPECT_EQ(plainHttpEnginesWithSecrets(ocr, speech, ai),
              (QStringList{QStringLiteral("图片识别引擎"), QStringLiteral("语音识别引擎")}));

    // The loopback presets save without asking.
    EngineSettingsForm form;
    // Both engines are switched on and given keys. Otherwise there would be no active engine or no
    // secret, and the empty result would not show that loopback addresses are exempt.
    form.aiEnabled = true;
    form.aiApiKey = QStringLiteral("k");
    ASSERT_TRUE(pickAiPreset(form, u"ollama"));
    // Needed for the draft as well: in offline mode it would drop address and key.
    form.speechMode = SpeechEngineMode::customHttp;
    form.speechApiKey = QStringLiteral("k");
    ASSERT_TRUE(pickSpeechPreset(form, u"local_faster_whisper"));
    EXPECT_TRUE(
        plainHttpEnginesWithSecrets(draftOcrOf(form, {}), draftSpeechOf(form, {}), draftAiOf(form, form.ocrMode, {}))
            .isEmpty());
}

TEST(EngineSettingsSession, StartValuesAndLoadedValues)
{
    // Start, stored and default values all differ, so each check shows which source filled the
    // field.
    OcrEndpointConfig startOcr;
    startOcr.mode = OcrModePreference::customHttp;
    startOcr.endpointUrl = QStringLiteral("https://start.example.com/v1/recognize");
    AiBillParserConfig startAi;
    startAi.enabled = true;
    startAi.model = QStringLiteral("start-model");
    OcrEndpointConfig stored;
    stored.mode = OcrModePreference::customHttp;
    stored.endpointUrl = QStringLiteral("https://stored.example.com/v1/recognize");
    SpeechEngineConfig storedSpeech;
    storedSpeech.mode = SpeechEngineMode::customHttp;
    storedSpeech.model = QStringLiteral("whisper-1");
    AiBillParserConfig storedAi;
    storedAi.model = QStringLiteral("stored-model");

    // Start values are shown at once and never replaced; speech still loads.
    EngineSettingsSession opened = EngineSettingsSession::start(startOcr, startAi, stored, std::nullopt, storedAi);
    // Stored values are passed in too, in the third and fifth arguments, yet the start values win.
    EXPECT_EQ(opened.form.ocrUrl, startOcr.endpointUrl);
    EXPECT_EQ(opened.form.aiModel, QStringLiteral("start-model"));
    // The return value tells whether the loaded configuration was taken into the form. OCR and AI
    // had start values and refuse; speech had none and accepts.
    EXPECT_FALSE(opened.applyLoadedOcr(stored));
    EXPECT_FALSE(opened.applyLoadedAi(storedAi));
    EXPECT_TRUE(opened.applyLoadedSpeech(storedSpeech));
    EXPECT_EQ(opened.form.ocrUrl, startOcr.endpointUrl);
    EXPECT_EQ(opened.form.speechModel, QStringLiteral("whisper-1"));
    // The base follows the start value too, so form and base describe the same configuration.
    EXPECT_EQ(opened.bases.ocr, startOcr);

    // Without start values: the current values, then stored values before
    // any edit replace the fields; after one edit, or while saving, not.
    EngineSettingsSession routed =
        EngineSettingsSession::start(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // With no values at all the session starts on the defaults.
    EXPECT_FALSE(routed.bases.offersReset());
    EXPECT_TRUE(routed.applyLoadedOcr(stored));
    EXPECT_EQ(routed.form.ocrMode, OcrModePreference::customHttp);
    // Form and base are replaced together, which is why a reset is offered from here on.
    EXPECT_EQ(routed.bases.ocr, stored);
    EXPECT_TRUE(routed.bases.offersReset());
    routed.form.aiModel += u'x';
    // The test sets the flag itself, as changing a form field does not do so.
    routed.touched = true;
    EXPECT_FALSE(routed.applyLoadedAi(storedAi));
    // Speech was not edited, but the flag covers the whole form: one edit anywhere blocks later
    // loads for each section.
    EXPECT_FALSE(routed.applyLoadedSpeech(storedSpeech));
    EXPECT_EQ(routed.form.aiModel, QStringLiteral("x"));

    EngineSettingsSession saving =
        EngineSettingsSession::start(std::nullopt, std::nullopt, stored, std::nullopt, std::nullopt);
    // A value that is already known fills the form at the start, without an applyLoadedOcr() call.
    EXPECT_EQ(saving.form.ocrUrl, stored.endpointUrl);
    saving.saving = true;
    // touched is still false here, so it is the saving flag alone that blocks the load.
    EXPECT_FALSE(saving.applyLoadedSpeech(storedSpeech));
}

TEST(EngineSettingsSession, SaveAndResetSettleTheBases)
{
    OcrEndpointConfig stored;
    stored.mode = OcrModePreference::customHttp;
    stored.endpointUrl = QStringLiteral("https://stored.example.com/v1/recognize");
    // A time-out is not part of the form, so replacing the form alone cannot bring it back to the
    // default.
    stored.timeoutSeconds = 50;
    EngineSettingsSession session =
        EngineSettingsSession::start(std::nullopt, std::nullopt, stored, std::nullopt, std::nullopt);
    session.touched = true;

    // Saving the defaults hides the reset button with the page left open.
    session.form = EngineSettingsForm{};
    // Drafted over default bases, not over session.bases; the draft would otherwise carry the
    // stored 50 seconds along and the result would not equal the defaults.
    const OcrEndpointConfig ocr = draftOcrOf(session.form, {}).validated();
    // Takes the three saved configurations as the new bases and clears touched, which the checks
    // below rely on.
    session.saveSucceeded(ocr, draftSpeechOf(session.form, {}).validated(),
                          draftAiOf(session.form, ocr.mode, {}).validated());
    EXPECT_FALSE(session.touched);
    EXPECT_FALSE(session.bases.offersReset());
    // Also brings the stored configuration back into form and bases, so the reset below has
    // something to undo.
    EXPECT_TRUE(session.applyLoadedOcr(stored)) << "untouched again after the save";

    // Edits in two further sections, so the reset must clear the AI, speech and image parts
    // together.
    session.form.aiEnabled = true;
    session.form.speechPrompt = QStringLiteral("p");
    session.touched = true;
    session.resetSucceeded();
    EXPECT_FALSE(session.touched);
    EXPECT_FALSE(session.bases.offersReset());
    EXPECT_FALSE(session.form.aiEnabled);
    // The default of this switch is on, so a reset does not simply mean that everything is off.
    EXPECT_TRUE(session.form.aiFallbackOnly);
    EXPECT_TRUE(session.form.ocrUrl.isEmpty());
    EXPECT_TRUE(session.form.speechPrompt.isEmpty());
    EXPECT_EQ(session.form.ocrMode, OcrModePreference::nativeOffline);
}

TEST(EngineSettingsSession, CommandPayloads)
{
    OcrEndpointConfig ocr;
    ocr.apiKey = QStringLiteral("k");
    // A save payload is an array of two: the command name and the configuration, encoded as one
    // string.
    const Json save = saveOcrPayload(ocr);
    ASSERT_EQ(save.size(), 2u);
    EXPECT_EQ(save[0], "save-ocr-cfg");
    // The second element must be exactly what encode() gives, not a nested JSON object.
    EXPECT_EQ(QString::fromStdString(save[1].get<std::string>()), ocr.encode());
    EXPECT_EQ(saveSpeechPayload({})[0], "save-speech-cfg");
    EXPECT_EQ(saveAiPayload({})[0], "save-ai-cfg");
    // Distinct drafts give distinct payloads, so distinct command ids.
    EXPECT_NE(saveOcrPayload(ocr), saveOcrPayload({}));

    // A reset is three commands, one per configuration in the order image, speech, AI, and each
    // carries the number passed in.
    const QList<Json> reset = resetPayloads(1767000000000);
    ASSERT_EQ(reset.size(), 3);
    EXPECT_EQ(reset[0], Json::array({"clear-ocr-cfg", 1767000000000}));
    EXPECT_EQ(reset[1], Json::array({"clear-speech-cfg", 1767000000000}));
    EXPECT_EQ(reset[2], Json::array({"clear-ai-cfg", 1767000000000}));
}

} // namespace zm::test
