// The recognition engine settings page ("/automation/ocr-settings") in the
// assembled application at 1280×800 and 600×900, on a private keyring: the
// start values an opener hands over against stored values, the order of the
// three writes and a failure in the middle, the refusals while saving, the
// header messages in the page and section banners, the image modes with
// their drafts, AI 识图 locking both AI switches, the presets through their
// pickers, the prompt limit, and the question before a key travels over
// plain http. Results are read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "features/integrations/ocr_ai_settings_notifier.h"
#include "features/capture/capture_public.h"
#include "features/framework/router.h"

using namespace zm;
using zm::screens::shownOnScreen;

namespace {

const QString kLocation = QStringLiteral("/automation/ocr-settings");

class EngineSettingsScreenTest : public screens::ScreenTest {
    Q_OBJECT

    QString suffix() const { return QStringLiteral("-%1x%2").arg(m_window->width()).arg(m_window->height()); }
    fw::Router* router() { return m_parts.scope->router(); }
    capture::OcrServicePtr ocr() { return run(m_parts.scope->container()->read(capture::ocrServiceProvider)); }
    capture::AutoBillServicePtr autoBill()
    {
        return run(m_parts.scope->container()->read(capture::autoBillServiceProvider));
    }
    QString storedDocument(const char* key)
    {
        return text(QStringLiteral("SELECT value FROM zm_preference WHERE key = '%1'").arg(QString::fromUtf8(key)));
    }
    integrations::OcrAiSettingsNotifier* vm()
    {
        QQuickItem* page = item("ocr_config_dialog");
        return page ? page->findChild<integrations::OcrAiSettingsNotifier*>() : nullptr;
    }
    // The control's own `enabled` (the kit's segment row declares its own).
    bool enabledOf(const char* name)
    {
        QQuickItem* it = item(name);
        return it && it->property("enabled").toBool();
    }

    // Scrolls the page so that `name` shows whole at the bottom edge of the
    // view, as a user scrolls down just far enough to press it.
    void buttonAtTheBottomOfTheView(const char* name)
    {
        QVERIFY(waitSettled());
        QQuickItem* target = item(name);
        QQuickItem* view = item("ocr_config_scroll");
        QVERIFY(target && view);
        QQuickItem* content = view->property("contentItem").value<QQuickItem*>();
        const qreal bottom = target->mapToItem(content, QPointF(0, target->height())).y();
        const qreal minY = view->property("originY").toReal();
        const qreal maxY = minY + std::max<qreal>(0, view->property("contentHeight").toReal() - view->height());
        view->setProperty("contentY", std::clamp<qreal>(bottom + 4 - view->height(), minY, maxY));
        QVERIFY(waitSettled());
        const QRectF inView = target->mapRectToItem(view, QRectF(0, 0, target->width(), target->height()));
        QVERIFY2(inView.top() >= 0 && inView.bottom() <= view->height(),
                 qPrintable(QStringLiteral("%1..%2 of %3").arg(inView.top()).arg(inView.bottom()).arg(view->height())));
    }

    void startAt(int width, int height)
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 100000); });
        QVERIFY(start(width, height));
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
        m_scrollBeforeClick = true;
    }
    void openPage(const QVariantMap& args = {})
    {
        router()->openDialog(kLocation, args);
        QTRY_VERIFY_WITH_TIMEOUT(item("ocr_config_dialog"), 10000);
        QVERIFY(waitSettled());
    }
    void closePage()
    {
        if (item("ocr_config_dialog")) {
            router()->pop();
            QVERIFY(waitSettled());
        }
        QTRY_VERIFY(!item("ocr_config_dialog"));
    }
    void clearStored()
    {
        runVoid(ocr()->clearConfig(QStringLiteral("screen-clear-ocr-") + QUuid::createUuid().toString()));
        runVoid(ocr()->clearSpeechConfig(QStringLiteral("screen-clear-speech-") + QUuid::createUuid().toString()));
        auto_bill::AiBillParserConfig defaults;
        run(autoBill()->configuration().saveAiParserConfig(
            QStringLiteral("screen-clear-ai-") + QUuid::createUuid().toString(), defaults));
        QVERIFY(waitSettled());
    }
    void saveAndWait()
    {
        click("ocr_config_save_button");
        QVERIFY(waitSettled());
    }

    // ---- the flows, each at the window's size ----

    void startValuesAndStoredValues()
    {
        recognition::OcrEndpointConfig stored;
        stored.mode = recognition::OcrModePreference::customHttp;
        stored.endpointUrl = QStringLiteral("https://stored.example.com/ocr");
        run(ocr()->saveConfig(QStringLiteral("screen-stored-ocr"), stored));
        recognition::SpeechEngineConfig speech;
        speech.mode = recognition::SpeechEngineMode::customHttp;
        speech.endpointUrl = QStringLiteral("https://speech.example.com/v1");
        speech.model = QStringLiteral("whisper-1");
        run(ocr()->saveSpeechConfig(QStringLiteral("screen-stored-speech"), speech));

        recognition::OcrEndpointConfig start;
        start.mode = recognition::OcrModePreference::customHttp;
        start.endpointUrl = QStringLiteral("https://start.example.com/ocr");
        auto_bill::AiBillParserConfig startAi;
        startAi.enabled = true;
        startAi.baseUrl = QStringLiteral("https://api.deepseek.com/v1");
        startAi.model = QStringLiteral("deepseek-chat");
        openPage({{QStringLiteral("ocrStartConfig"), QVariant::fromValue(start)},
                  {QStringLiteral("aiStartConfig"), QVariant::fromValue(startAi)}});
        QCOMPARE(textOf("ocr_endpoint_input"), start.endpointUrl);
        QCOMPARE(textOf("ocr_ai_model_input"), QStringLiteral("deepseek-chat"));
        QCOMPARE(textOf("ocr_ai_preset_picker_button_value"), QStringLiteral("DeepSeek"));
        // The speech section still loads the stored value.
        QCOMPARE(textOf("speech_model_input"), QStringLiteral("whisper-1"));
        QVERIFY(shownOnScreen(item("ocr_config_clear_button")));
        saveShot(QStringLiteral("engine-settings-start-values") + suffix());
        closePage();

        // Routed, nothing edited: the stored value fills the fields; after
        // one typed character a later stored value is no longer shown.
        openPage();
        QCOMPARE(textOf("ocr_endpoint_input"), stored.endpointUrl);
        typeInto("ocr_endpoint_input", QStringLiteral("x"));
        stored.endpointUrl = QStringLiteral("https://later.example.com/ocr");
        run(ocr()->saveConfig(QStringLiteral("screen-later-ocr"), stored));
        QVERIFY(waitSettled());
        QCOMPARE(textOf("ocr_endpoint_input"), QStringLiteral("https://stored.example.com/ocrx"));
        closePage();
        clearStored();
    }

    void nothingStoredAndTheOrderOfTheWrites()
    {
        openPage();
        QVERIFY(!item("ocr_config_clear_button"));
        // The on-device engines are preselected; their texts say what this
        // desktop answers (no offline image reader, the host's recogniser
        // unsupported) and what works here, not what a phone does.
        QCOMPARE(textOf("ocr_mode_description"),
                 QStringLiteral("本机不支持离线识图：当前设备不支持本机离线识图。请改用「HTTP OCR」或「AI 识图」，"
                                "或在智能识账中直接粘贴账单文本。"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("speech_mode_description"),
                                  QStringLiteral("本机没有系统端侧语音识别（当前平台支持配置自定义语音接口）："
                                                 "请切换「自定义语音接口」并填写接口地址后使用语音记账。"),
                                  10000);
        saveShot(QStringLiteral("engine-settings-on-device") + suffix());
        QCOMPARE(textOf("ocr_config_save_button"), QStringLiteral("保存配置"));

        // Image HTTP OCR, speech custom without a model, AI changed: the
        // image is written, the speech fails, the AI stays as stored.
        click("ocr_mode_segment_custom_http");
        typeInto("ocr_endpoint_input", QStringLiteral("https://ocr.example.com/v1/recognize"));
        click("speech_mode_segment_custom_http");
        typeInto("speech_endpoint_input", QStringLiteral("https://speech.example.com/v1"));
        click("ocr_ai_enable_switch");
        typeInto("ocr_ai_model_input", QStringLiteral("m1"));
        saveAndWait();
        QCOMPARE(textOf("ocr_config_error_text"), QStringLiteral("请填写语音识别模型名称"));
        QVERIFY(storedDocument("ocr_provider_config").contains(QStringLiteral("ocr.example.com")));
        QVERIFY(storedDocument("speech_engine_config").isEmpty());
        QVERIFY(storedDocument("ai_bill_parser_config").isEmpty());
        QCOMPARE(textOf("speech_endpoint_input"), QStringLiteral("https://speech.example.com/v1"));
        QVERIFY(item("ocr_config_dialog"));
        saveShot(QStringLiteral("engine-settings-save-failure") + suffix());

        // While saving every control is disabled and Escape does nothing.
        typeInto("speech_model_input", QStringLiteral("whisper-1"));
        typeInto("ocr_ai_baseurl_input", QStringLiteral("https://api.deepseek.com/v1"));
        integrations::OcrAiSettingsNotifier* notifier = vm();
        QVERIFY(notifier);
        notifier->confirmInsecureSave();
        QVERIFY(notifier->saving());
        QVERIFY(!enabledOf("ocr_endpoint_input"));
        QVERIFY(!enabledOf("ocr_mode_segment"));
        QVERIFY(!enabledOf("ocr_ai_enable_switch"));
        QVERIFY(!enabledOf("ocr_config_save_button"));
        QCOMPARE(textOf("ocr_config_save_button"), QStringLiteral("保存中…"));
        // Shown (the layout gives it its size at the next polish).
        QVERIFY(item("ocr_config_busy"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(item("ocr_config_dialog"));
        // The save that can close closes the page with everything written.
        QVERIFY(waitSettled());
        QTRY_VERIFY(!item("ocr_config_dialog"));
        QVERIFY(storedDocument("speech_engine_config").contains(QStringLiteral("whisper-1")));
        QVERIFY(storedDocument("ai_bill_parser_config").contains(QStringLiteral("m1")));

        // A reset that can close closes with nothing left stored.
        openPage();
        QVERIFY(shownOnScreen(item("ocr_config_clear_button")));
        click("ocr_config_clear_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(!item("ocr_config_dialog"));
        QVERIFY(storedDocument("ocr_provider_config").isEmpty());
        QVERIFY(storedDocument("speech_engine_config").isEmpty());
        QVERIFY(storedDocument("ai_bill_parser_config").isEmpty());
    }

    void imageSectionAndHeaderMessages()
    {
        openPage();
        // A test with an empty address stays in the section banner.
        click("ocr_mode_segment_custom_http");
        QVERIFY(shownOnScreen(item("ocr_endpoint_input")));
        // Pressed at the bottom of the view, the result below the button
        // scrolls into view whole.
        buttonAtTheBottomOfTheView("ocr_test_endpoint_button");
        clickItem(item("ocr_test_endpoint_button"));
        QVERIFY(waitSettled());
        QCOMPARE(textOf("ocr_test_result_banner_text"), QStringLiteral("请填写自定义 OCR 接口地址"));
        {
            QQuickItem* banner = item("ocr_test_result_banner");
            QQuickItem* view = item("ocr_config_scroll");
            QVERIFY(banner && view);
            QTRY_VERIFY2(
                inView(banner),
                qPrintable(
                    QStringLiteral("banner %1..%2 in a view of %3 at %4 of %5")
                        .arg(banner->mapRectToItem(view, QRectF(0, 0, banner->width(), banner->height())).top())
                        .arg(banner->mapRectToItem(view, QRectF(0, 0, banner->width(), banner->height())).bottom())
                        .arg(view->height())
                        .arg(view->property("contentY").toReal())
                        .arg(view->property("contentHeight").toReal())));
        }
        saveShot(QStringLiteral("engine-settings-test-result-in-view") + suffix());
        QVERIFY(!item("ocr_config_error_banner"));
        typeInto("ocr_endpoint_input", QStringLiteral("ftp://x"));
        click("ocr_test_endpoint_button");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("ocr_test_result_banner_text"),
                 QStringLiteral("OCR 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP"));

        // A bad header line: the page banner on save, the section's on test.
        replaceText("ocr_endpoint_input", QStringLiteral("https://ocr.example.com/v1/recognize"));
        click("ocr_custom_headers_visibility_toggle");
        QVERIFY(waitSettled());
        typeInto("ocr_custom_headers_input", QStringLiteral("X Token: a"));
        saveAndWait();
        QCOMPARE(textOf("ocr_config_error_text"), QStringLiteral("请求头名称“X Token”包含非法字符"));
        click("ocr_test_endpoint_button");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("ocr_test_result_banner_text"), QStringLiteral("请求头名称“X Token”包含非法字符"));
        QVERIFY(!item("ocr_config_error_banner"));
        saveShot(QStringLiteral("engine-settings-image-banners") + suffix());
        replaceText("ocr_custom_headers_input", QString());
        typeInto("ocr_file_field_input", QStringLiteral("a b"));
        saveAndWait();
        QCOMPARE(textOf("ocr_config_error_text"), QStringLiteral("图片字段名仅支持字母、数字、下划线或短横线"));
        QVERIFY(storedDocument("ocr_provider_config").isEmpty());

        // Back to 本机离线 with the address left in the hidden field: stored
        // as native offline with no address.
        click("ocr_mode_segment_native_offline");
        QVERIFY(!shownOnScreen(item("ocr_endpoint_input")));
        saveAndWait();
        QTRY_VERIFY(!item("ocr_config_dialog"));
        QVERIFY(!storedDocument("ocr_provider_config").contains(QStringLiteral("ocr.example.com")));
        const recognition::OcrEndpointConfig native = run(ocr()->getConfig());
        QCOMPARE(native.mode, recognition::OcrModePreference::nativeOffline);
        QVERIFY(native.endpointUrl.isEmpty());

        // AI 识图 forces and locks both AI switches on.
        openPage();
        click("ocr_mode_segment_ai_vision");
        QVERIFY(item("ocr_ai_enable_switch")->property("checked").toBool());
        QVERIFY(item("ocr_ai_vision_switch")->property("checked").toBool());
        QVERIFY(!enabledOf("ocr_ai_enable_switch"));
        QVERIFY(!enabledOf("ocr_ai_vision_switch"));
        QVERIFY(enabledOf("ocr_ai_fallback_switch"));
        closePage();

        // An AI-vision image configuration handed over with an AI
        // configuration that is off: both switches show on and locked, and
        // the save stores AI parsing on and for images.
        recognition::OcrEndpointConfig vision;
        vision.mode = recognition::OcrModePreference::aiVision;
        auto_bill::AiBillParserConfig off;
        off.baseUrl = QStringLiteral("https://api.deepseek.com/v1");
        off.model = QStringLiteral("deepseek-chat");
        openPage({{QStringLiteral("ocrStartConfig"), QVariant::fromValue(vision)},
                  {QStringLiteral("aiStartConfig"), QVariant::fromValue(off)}});
        QVERIFY(item("ocr_ai_enable_switch")->property("checked").toBool());
        QVERIFY(item("ocr_ai_vision_switch")->property("checked").toBool());
        QVERIFY(!enabledOf("ocr_ai_enable_switch"));
        QVERIFY(!enabledOf("ocr_ai_vision_switch"));
        saveShot(QStringLiteral("engine-settings-ai-vision") + suffix());
        saveAndWait();
        QTRY_VERIFY(!item("ocr_config_dialog"));
        const auto_bill::AiBillParserConfig storedAi = run(autoBill()->configuration().getAiParserConfig());
        QVERIFY(storedAi.enabled);
        QVERIFY(storedAi.useForImages);
        QCOMPARE(run(ocr()->getConfig()).mode, recognition::OcrModePreference::aiVision);
        clearStored();
    }

    void presetsAndPlainHttp()
    {
        openPage();
        // Speech: 本地 faster-whisper from its picker; the prompt stops at 200.
        click("speech_mode_segment_custom_http");
        QCOMPARE(textOf("speech_preset_picker_button_value"), QStringLiteral("选择预设"));
        pickOption("speech_preset_picker_button", QStringLiteral("speech_preset_local_faster_whisper"));
        QCOMPARE(textOf("speech_endpoint_input"), QStringLiteral("http://127.0.0.1:8000/v1"));
        QCOMPARE(textOf("speech_model_input"), QStringLiteral("Systran/faster-whisper-small"));
        QVERIFY(textOf("speech_apikey_input").isEmpty());
        QCOMPARE(textOf("speech_preset_picker_button_value"), QStringLiteral("本地 faster-whisper"));
        typeInto("speech_prompt_input", QString(201, QLatin1Char('a')));
        QCOMPARE(textOf("speech_prompt_input").size(), 200);

        // AI: Claude from its picker keeps the typed key; a trailing space
        // still matches, another case does not.
        click("ocr_ai_enable_switch");
        typeInto("ocr_ai_apikey_input", QStringLiteral("k-kept"));
        pickOption("ocr_ai_preset_picker_button", QStringLiteral("ocr_ai_preset_claude"));
        QCOMPARE(item("ocr_ai_protocol_select")->property("valueText").toString(), QStringLiteral("Anthropic Claude"));
        QCOMPARE(textOf("ocr_ai_baseurl_input"), QStringLiteral("https://api.anthropic.com"));
        QCOMPARE(textOf("ocr_ai_model_input"), QStringLiteral("claude-3-5-haiku-latest"));
        QCOMPARE(textOf("ocr_ai_apikey_input"), QStringLiteral("k-kept"));
        QCOMPARE(textOf("ocr_ai_preset_picker_button_value"), QStringLiteral("Claude"));
        typeInto("ocr_ai_model_input", QStringLiteral(" "));
        QCOMPARE(textOf("ocr_ai_preset_picker_button_value"), QStringLiteral("Claude"));
        replaceText("ocr_ai_model_input", QStringLiteral("Claude-3-5-haiku-latest"));
        QCOMPARE(textOf("ocr_ai_preset_picker_button_value"), QStringLiteral("选择预设"));
        saveShot(QStringLiteral("engine-settings-presets") + suffix());

        // Plain http to another machine with a key asks; declining writes
        // nothing.
        replaceText("ocr_ai_baseurl_input", QStringLiteral("http://192.168.1.9/v1"));
        replaceText("ocr_ai_model_input", QStringLiteral("m1"));
        saveAndWait();
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-cancel"), 5000);
        QCOMPARE(textOf("zorvel-confirm-title"), QStringLiteral("未加密连接"));
        QCOMPARE(textOf("zorvel-confirm-message"),
                 QStringLiteral("该地址使用 http，API Key 与账单内容将以明文经过网络，仍要保存吗？"));
        saveShot(QStringLiteral("engine-settings-plain-http") + suffix());
        click("zorvel-confirm-cancel");
        QVERIFY(waitSettled());
        QVERIFY(item("ocr_config_dialog"));
        QVERIFY(storedDocument("ai_bill_parser_config").isEmpty());
        QVERIFY(storedDocument("speech_engine_config").isEmpty());

        // The Ollama preset (loopback) saves without asking.
        pickOption("ocr_ai_preset_picker_button", QStringLiteral("ocr_ai_preset_ollama"));
        saveAndWait();
        QVERIFY(!item("zorvel-confirm-cancel"));
        QTRY_VERIFY(!item("ocr_config_dialog"));
        QVERIFY(storedDocument("ai_bill_parser_config").contains(QStringLiteral("127.0.0.1:11434")));
        QVERIFY(!storedDocument("ai_bill_parser_config").contains(QStringLiteral("k-kept")));
        clearStored();
    }

private slots:
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void theEnginePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theEnginePage()
    {
        QFETCH(QSize, size);
        screens::QmlProblemLog log;
        startAt(size.width(), size.height());
        startValuesAndStoredValues();
        nothingStoredAndTheOrderOfTheWrites();
        imageSectionAndHeaderMessages();
        presetsAndPlainHttp();
        QVERIFY2(log.take().isEmpty(), "QML warnings on the engine settings page");
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(EngineSettingsScreenTest)
#include "engine_settings_screen_test.moc"
