// Voice bookkeeping on the real application at 1280 x 800 (the sidebar's
// 记一笔, the sheet as a dialog) and 600 x 900 (the bottom bar's "+", the
// sheet as a bottom sheet with the desktop override off), over a scripted
// speech bridge and a transcription peer on 127.0.0.1: a tap still opens
// the record editor; a hold shows the overlay (listening, armed, released
// armed: nothing); a complete bill books from the overlay with its undo,
// which reopens the sheet in review and books again from there; without
// automatic confirmation the sheet reviews the bill and the review form
// books it; minimising the window while holding cancels everything;
// open-sheet-first shows the idle sheet, whose refused start shows its error. Every write is read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/recognition/loopback_chat_server.h"
#include "features/quick_entry/voice_opener.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/framework/router.h"
#include "features/framework/shell_messages.h"
#include "support/scripted_speech_bridge.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtTest>

#include <cmath>

using namespace zm;

namespace {

// Builds the JSON body the peer answers with, so transcription("午饭35") gives an object whose text
// is 午饭35. The argument has to be valid UTF-8, because dump() throws on anything else.
QByteArray transcription(const char* text)
{
    const nlohmann::json reply = {{"text", text}};
    return QByteArray::fromStdString(reply.dump());
}

// Tests share one peer for the life of the object, while the database and the bridge are renewed
// in init(). That renewal is what lets the tests compare record and call counts with plain numbers
// such as 0 and 1 instead of differences.
class VoiceEntryScreenTest : public screens::ScreenTest {
    Q_OBJECT

    QString suffix() const { return QStringLiteral("-%1x%2").arg(m_window->width()).arg(m_window->height()); }
    qint64 records() { return scalar(QStringLiteral("SELECT count(*) FROM record")); }
    // Counts the journalled write commands whose id starts with the prefix, which tells apart
    // writes that leave the same rows behind: voice-a: for a booking from the overlay, voice-undo:
    // for its undo, voice-m: for a booking from the review form. The prefix is pasted into the
    // SQL, so it must hold no quote, and % or _ would act as wildcards.
    qint64 journalled(const char* prefix)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM zm_write_command WHERE command_id LIKE '%1%'")
                          .arg(QLatin1String(prefix)));
    }
    quick_entry::VoiceEntryOpener* opener() { return quick_entry::VoiceEntryOpener::of(m_parts.scope); }

    // The seeded book, the host stand-in, the rule, the speech engine on the
    // peer and the capture settings; then the add button of this width.
    void startAt(int width, int height, bool autoConfirm, bool openSheetFirst = false)
    {
        // Seeding comes before start() so that the application opens a database that already holds
        // the category and the account the rule below refers to.
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            const qint64 meals = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
            const qint64 wechat = b.account(QStringLiteral("微信"), 100000);
            Q_UNUSED(meals);
            Q_UNUSED(wechat);
        });
        QVERIFY(start(width, height));
        // A capture starts only while the application is in the foreground.
        m_window->requestActivate();
        // Activation is granted by the window system some time after the request, so the state is
        // polled rather than checked once.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationActive, 5000);
        // Of the widths used here, 600 takes this branch and 1280 does not. The layout has to
        // settle before the add button is looked up, since its position depends on it.
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
        fw::ProviderContainer* c = m_parts.scope->container();
        c->setState(capture::speechBridgeProvider, capture::SpeechBridgePtr(m_bridge));
        // 午饭 is the keyword of the rule saved below and 35 is the amount, so this one reply yields
        // a complete bill of 3500 minor units.
        m_server.plan.body = transcription("午饭35");

        const capture::OcrServicePtr ocr = run(c->read(capture::ocrServiceProvider));
        recognition::SpeechEngineConfig engine;
        engine.mode = recognition::SpeechEngineMode::customHttp;
        engine.endpointUrl = m_server.baseUrl() + QStringLiteral("/v1");
        engine.model = QStringLiteral("whisper-1");
        run(ocr->saveSpeechConfig(QStringLiteral("screen-speech"), engine));
        const capture::AutoBillServicePtr service = run(c->read(capture::autoBillServiceProvider));
        // The ids given out while seeding stay inside the lambda, so they are read back by name.
        // The names must stay equal to the seeded ones.
        const qint64 wechat = scalar(QStringLiteral("SELECT id FROM asset WHERE name = '微信'"));
        const qint64 meals = scalar(QStringLiteral("SELECT id FROM record_category WHERE name = '餐饮'"));
        // The rule supplies what the transcript lacks: the text brings the amount, and 午饭 brings
        // the account 微信 and the category 餐饮. Without it the bill would not name an account or a
        // category, and the tests that expect a booking straight from the overlay depend on it.
        run(service->configuration().saveRule(
            QStringLiteral("screen-rule"), std::nullopt, QStringLiteral("午饭"),
            auto_bill::AutoMapInfo(wechat, meals, 1, 0, std::nullopt, std::nullopt, true)));
        auto_bill::AutoBillSettingsChanges changes;
        changes.voiceAutoConfirmWhenComplete = autoConfirm;
        changes.voiceLongPressQuickRecord = true;
        changes.voiceLongPressMode =
            openSheetFirst ? auto_bill::VoiceLongPressMode::openSheetFirst : auto_bill::VoiceLongPressMode::holdToTalk;
        // The changes are laid over default settings, not over whatever is stored, so the outcome
        // depends on the fields set above and the defaults alone.
        run(service->configuration().saveSettings(QStringLiteral("screen-settings"),
                                                  auto_bill::AutoBillSettings().copyWith(changes)));
        // The saved engine and settings reach the opener asynchronously. A hold that came before
        // the engine was known would end in the notice that voice entry needs one, not in a
        // recording.
        QTRY_VERIFY_WITH_TIMEOUT(opener()->speechInputAvailable() && opener()->longPressQuickRecord(), 10000);
        QVERIFY(waitSettled());
    }

    // Gives the centre in scene coordinates, which are what the mouse events on the window expect.
    // A missing button gives a null point, which pressAndHold() checks for.
    QPoint addButtonCentre()
    {
        QQuickItem* add = item("add-record");
        return add ? add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint() : QPoint();
    }
    // Presses the add button and keeps it down until the long press is
    // recognised (the opener shows the overlay or, first, the sheet).
    void pressAndHold()
    {
        QVERIFY(waitSettled());
        const QPoint at = addButtonCentre();
        QVERIFY(!at.isNull());
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        // Polling keeps the event loop running, so the long press can be recognised while the
        // button is down. The button is still down on return, and the caller has to call
        // release().
        QTRY_VERIFY_WITH_TIMEOUT(opener()->active(), 5000);
    }
    // Without an argument the release lands on the add button. After a move, pass the point moved
    // to, or the event would carry the pointer back to the button.
    void release(QPoint at = {})
    {
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at.isNull() ? addButtonCentre() : at);
    }
    // A missing item and an item without text both read as an empty string, so compare with the
    // expected words rather than with emptiness.
    QString textOf(const char* name)
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    // isVisible() also takes hidden parents into account but ignores opacity: an item at opacity 0
    // still counts as shown. The dimming test therefore reads the opacity itself.
    bool shown(const char* name)
    {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    void saveShot(const QString& name)
    {
        if (m_shots.isEmpty())
            return;
        // Waits for the scene to come to rest so that the picture is not taken halfway through an
        // animation.
        QVERIFY(waitSettled());
        QDir().mkpath(m_shots);
        m_window->grabWindow().save(QDir(m_shots).filePath(name + QStringLiteral(".png")));
    }

    // Shared with the application's container; the test keeps its own reference to read the call
    // counts and to change the scripted answers.
    std::shared_ptr<test::ScriptedSpeechBridge> m_bridge;
    test::LoopbackChatServer m_server;
    QString m_shots = qEnvironmentVariable("ZM_SCREENSHOT_DIR");

private slots:
    void init()
    {
        screens::clearApplicationData();
        m_bridge = std::make_shared<test::ScriptedSpeechBridge>();
    }
    // Qt Test runs this after a failed test too, so a test that stopped in the middle of a hold
    // still has its application closed before the next one starts.
    void cleanup()
    {
        m_bridge->letGo();
        close();
    }

    void aTapStillOpensTheRecordEditor()
    {
        startAt(1280, 800, true);
        click("add-record");
        QVERIFY(waitSettled());
        QVERIFY(m_parts.scope->router()->topPath().startsWith(QStringLiteral("/record")));
        QVERIFY(!opener()->active());
        QCOMPARE(m_bridge->count(QStringLiteral("startWav")), 0);
    }

    // Without a speech engine, holding 记一笔 says that voice entry needs
    // one and leads to the engine settings; the hold opens no editor.
    void holdingAddWithoutASpeechEngineLeadsToTheEngineSettings_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void holdingAddWithoutASpeechEngineLeadsToTheEngineSettings()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // Uses start() directly because startAt() would save a speech engine, and this test needs
        // there to be none.
        QVERIFY(start(width, height));
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
        fw::ProviderContainer* c = m_parts.scope->container();
        c->setState(capture::speechBridgeProvider, capture::SpeechBridgePtr(m_bridge));
        const capture::AutoBillServicePtr service = run(c->read(capture::autoBillServiceProvider));
        auto_bill::AutoBillSettingsChanges changes;
        changes.voiceLongPressQuickRecord = true;
        run(service->configuration().saveSettings(QStringLiteral("screen-settings"),
                                                  auto_bill::AutoBillSettings().copyWith(changes)));
        // Waiting for the long-press setting shows that the saved settings have arrived. The
        // missing engine alone could hold from the outset and would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(opener()->longPressQuickRecord() && !opener()->speechInputAvailable(), 10000);
        QVERIFY(waitSettled());

        const QString before = m_parts.scope->router()->topPath();
        const QPoint at = addButtonCentre();
        QVERIFY(!at.isNull());
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        // The button is still down here, so the notice comes from the long press itself and not
        // from letting go.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"), quick_entry::kVoiceNeedsEngineNotice, 5000);
        release(at);
        QVERIFY(waitSettled());
        QCOMPARE(m_parts.scope->router()->topPath(), before);
        QVERIFY(!opener()->active());
        QVERIFY(shown("shell-message-action"));
        // The label is read from the button's content item, the element that draws it, so the
        // check covers the text on screen.
        QCOMPARE(
            item("shell-message-action")->property("contentItem").value<QQuickItem*>()->property("text").toString(),
            QStringLiteral("去配置"));
        saveShot(QStringLiteral("voice-needs-engine") + suffix());

        click("shell-message-action");
        QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->topPath(), QStringLiteral("/automation/ocr-settings"),
                                  10000);
        QCOMPARE(m_bridge->count(QStringLiteral("startWav")), 0);
        // A tap still opens the editor.
        m_parts.scope->router()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->topPath(), before, 10000);
        click("add-record");
        QTRY_VERIFY_WITH_TIMEOUT(m_parts.scope->router()->topPath().startsWith(QStringLiteral("/record")), 10000);
        m_parts.adaptive->setDesktopOverride(QVariant());
    }

    void theOverlayFollowsTheFingerAndAnArmedReleaseDoesNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void theOverlayFollowsTheFingerAndAnArmedReleaseDoesNothing()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height, true);
        pressAndHold();
        // overlay() is tested first because it can be null: a hold may open the sheet instead, or
        // the overlay may not exist yet.
        QTRY_VERIFY(opener()->overlay() && opener()->overlay()->listening());
        QVERIFY(shown("voice_hold_inline_overlay"));
        QCOMPARE(textOf("voice_hold_status"), QStringLiteral("正在聆听… 松开识别，上滑取消"));
        saveShot(QStringLiteral("voice-overlay-listening") + suffix());

        // Moving 40 pixels above the button's centre is enough to arm the cancel, as the changed
        // status line confirms.
        const QPoint up = addButtonCentre() - QPoint(0, 40);
        QTest::mouseMove(m_window, up);
        QTRY_COMPARE(textOf("voice_hold_status"), QStringLiteral("松开手指取消本次语音"));
        saveShot(QStringLiteral("voice-overlay-armed") + suffix());
        release(up);
        QVERIFY(waitSettled());
        QVERIFY(!opener()->active());
        // Checks that the item has left the scene altogether, which is stricter than being hidden.
        QVERIFY(!item("voice_hold_inline_overlay"));
        QCOMPARE(records(), 0);
        QCOMPARE(m_bridge->count(QStringLiteral("cancelWav")), 1);
        QVERIFY(!m_parts.scope->router()->topPath().startsWith(QStringLiteral("/record")));
    }

    // The dim under a listening overlay is one picture of the window,
    // darkened as the translucent layer would darken it, drawn in place of
    // the shell's content; the content is drawn again once the hold ends.
    void theDimmedWindowIsAPictureOfTheWindowDarkenedUntilTheHoldEnds()
    {
        startAt(1280, 800, true);
        QVERIFY(waitSettled());
        // The reference for both comparisons below. It must be taken settled and before the press,
        // as later pictures are compared with it pixel by pixel.
        const QImage before = m_window->grabWindow();
        // Away from the disc on the add button and the bubble beside it.
        const QList<QPoint> samples{{700, 500}, {1200, 80}, {400, 760}, {1000, 300}};
        // Compares each sample with the reference scaled by factor, allowing a difference of 2 per
        // channel for rounding. With 0.68, a white channel of 255 should become 173.4, so 172 to
        // 175 pass. The failing point is logged because the caller sees only true or false.
        const auto matches = [&](const QImage& shot, double factor) {
            for (const QPoint& p : samples) {
                // Samples are in window coordinates while the grabbed image is in device pixels:
                // at a ratio of 2, (700, 500) is read at (1400, 1000).
                const QPoint at = p * shot.devicePixelRatio();
                const QColor want = before.pixelColor(at);
                const QColor got = shot.pixelColor(at);
                if (std::abs(got.red() - want.red() * factor) > 2 || std::abs(got.green() - want.green() * factor) > 2
                    || std::abs(got.blue() - want.blue() * factor) > 2) {
                    qWarning() << "at" << p << "want" << want << "x" << factor << "got" << got;
                    return false;
                }
            }
            return true;
        };
        pressAndHold();
        QTRY_VERIFY(opener()->overlay() && opener()->overlay()->listening());
        // The picture becomes ready some time after the overlay starts listening, so the checks
        // that follow have to wait for it.
        QTRY_VERIFY(item("voice_hold_dim_backdrop") && item("voice_hold_dim_backdrop")->property("ready").toBool());
        // The translucent layer must be gone once the picture stands in; drawn over it, the layer
        // would darken the window a second time.
        QVERIFY(!shown("voice_hold_dim_layer"));
        QCOMPARE(item("shell_content")->opacity(), 0.0);
        QVERIFY(waitSettled());
        // A factor of 0.68 is what black at 32 percent opacity leaves of a colour.
        QVERIFY(matches(m_window->grabWindow(), 0.68));

        const QPoint up = addButtonCentre() - QPoint(0, 40);
        QTest::mouseMove(m_window, up);
        QTRY_COMPARE(textOf("voice_hold_status"), QStringLiteral("松开手指取消本次语音"));
        release(up);
        QVERIFY(waitSettled());
        QVERIFY(!opener()->active());
        QCOMPARE(item("shell_content")->opacity(), 1.0);
        QVERIFY(matches(m_window->grabWindow(), 1.0));
        QCOMPARE(records(), 0);
    }

    void leavingTheApplicationWhileHoldingCancels()
    {
        startAt(1280, 800, true);
        pressAndHold();
        QTRY_VERIFY(opener()->overlay() && opener()->overlay()->listening());
        m_window->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!opener()->active(), 5000);
        // This release comes after the hold has already been cancelled. The checks below show that
        // it neither books a record nor stops the recording as if it were finished.
        release();
        m_window->showNormal();
        QVERIFY(waitSettled());
        QVERIFY(!opener()->sheet());
        QCOMPARE(records(), 0);
        QCOMPARE(m_bridge->count(QStringLiteral("cancelWav")), 1);
        QCOMPARE(m_bridge->count(QStringLiteral("stopWav")), 0);
    }

    void aCompleteBillBooksAndItsUndoReopensTheReview()
    {
        startAt(1280, 800, true);
        pressAndHold();
        QTRY_VERIFY(opener()->overlay() && opener()->overlay()->listening());
        release();
        QVERIFY(waitSettled());
        // Booking waits for the peer's answer, so the count is polled.
        QTRY_COMPARE(records(), 1);
        QCOMPARE(journalled("voice-a:"), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record")), 3500);
        QCOMPARE(textOf("shell-message-text"), QStringLiteral("语音已入账 ¥35.00"));
        QVERIFY(!opener()->sheet());
        QVERIFY(!m_parts.scope->router()->topPath().startsWith(QStringLiteral("/record")));

        click("shell-message-action");
        QVERIFY(waitSettled());
        QTRY_VERIFY(opener()->sheet() && opener()->sheet()->reviewing());
        QVERIFY(waitSettled());
        // The undo takes the booked record out again before the review is saved, so the later
        // booking brings the count to 1, not 2.
        QCOMPARE(records(), 0);
        QCOMPARE(journalled("voice-undo:"), 1);
        QCOMPARE(textOf("voice_confirm_amount_input"), QStringLiteral("35.00"));
        QVERIFY(shown("voice_record_sheet_close_button"));
        QCOMPARE(opener()->sheet()->infoText(), QStringLiteral("已撤销自动入账，可修改后重新确认"));
        saveShot(QStringLiteral("voice-sheet-review") + suffix());

        click("voice_confirm_save_button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(records(), 1);
        QCOMPARE(journalled("voice-m:"), 1);
        QVERIFY(!opener()->active());
    }

    void withoutAutomaticConfirmationTheBottomSheetReviewsAndBooks()
    {
        // The reply and the rule are the same as in the automatic case, so the setting alone sends
        // this complete bill to review.
        startAt(600, 900, false);
        pressAndHold();
        QTRY_VERIFY(opener()->overlay() && opener()->overlay()->listening());
        release();
        QTRY_VERIFY(opener()->sheet() && opener()->sheet()->reviewing());
        QVERIFY(waitSettled());
        QCOMPARE(records(), 0);
        QVERIFY(shown("voice_confirm_card"));
        // A bottom sheet has no close button.
        QVERIFY(!shown("voice_record_sheet_close_button"));
        QCOMPARE(textOf("voice_confirm_amount_input"), QStringLiteral("35.00"));

        replaceText("voice_confirm_remark_input", QStringLiteral("工作午饭"));
        QVERIFY(waitSettled());
        // The offered rule keeps the spoken keyword 午饭 although the remark now reads 工作午饭: editing
        // the remark does not change what would be learned.
        QCOMPARE(textOf("voice_confirm_learn_rule_toggle"), QStringLiteral("记住「午饭 → 餐饮 · 微信」"));
        saveShot(QStringLiteral("voice-sheet-review") + suffix());
        click("voice_confirm_save_button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(records(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record WHERE remark = '工作午饭'")), 1);
        QCOMPARE(journalled("voice-m:"), 1);
        QVERIFY(!opener()->active());
    }

    void openSheetFirstShowsTheIdleSheetAndItsErrors_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void openSheetFirstShowsTheIdleSheetAndItsErrors()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height, true, true);
        pressAndHold();
        // In this mode letting go does not close what the hold opened; the sheet stays, idle,
        // until it is used or dismissed.
        release();
        QVERIFY(waitSettled());
        QVERIFY(opener()->sheet());
        QVERIFY(!opener()->sheet()->listening());
        QVERIFY(shown("voice_example_card"));
        QCOMPARE(textOf("voice_status_line"), QStringLiteral("按住说话，或轻点开始录音"));
        // Opening the sheet must not touch the microphone. The start comes from the sheet's own
        // button.
        QCOMPARE(m_bridge->count(QStringLiteral("startWav")), 0);
        saveShot(QStringLiteral("voice-sheet-idle") + suffix());

        // The sheet's own microphone with a refused start: the error banner.
        m_bridge->startAnswer = false;
        click("voice_record_hold_button");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("voice_error_text"), QStringLiteral("无法启动麦克风录音，请检查权限"));
        saveShot(QStringLiteral("voice-sheet-error") + suffix());
        opener()->sheet()->dismiss();
        QVERIFY(waitSettled());
        QVERIFY(!opener()->active());
    }
};

} // namespace

// Provides the program's entry point for the class. The .moc include after it is needed because a
// class with Q_OBJECT is defined in a .cpp file, where its generated code has to be compiled in.
ZM_SCREEN_TEST_MAIN(VoiceEntryScreenTest)
#include "voice_entry_screen_test.moc"
