// Screen tests of the chip and segmented-button controls with the desktop
// and touch sizes, the error view's retry through the application's
// providers, the amount mask, and the period swipe region's wheel path.
#include "ui/kit/app_providers.h"
#include "ui_harness.h"
#include "ui_tests.h"

#include <QTest>

using zm::test::UiHarness;
using zm::test::isShown;

// init installs a providers object on the harness's engine and loads one page with all the
// controls. Their handlers append to the window's log array, which the tests read as one
// comma-joined string, so a single comparison checks which signals came, how often and in what
// order. What goes through the providers is seen from the C++ side, by the retries counter and the
// setters.
class ChipsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;
    // Not deleted by this class: it is built on the harness's engine, and cleanup clears the
    // pointer once that harness is gone.
    zm::ui::AppProviders* providers = nullptr;
    int retries = 0;
    QVariant ev(const QString& js) { return ui->eval(js); }
    QString log() { return ev(QStringLiteral("log.join(',')")).toString(); }

private slots:
    void init()
    {
        ui = std::make_unique<UiHarness>();
        // Qt Test runs all test functions on one object, so the count of an earlier test would
        // carry over.
        retries = 0;
        providers = new zm::ui::AppProviders(&ui->engine());
        providers->setRetry([this] { ++retries; });
        // Must come before load, because the page's mask label reads AppProviders as soon as its
        // binding runs.
        zm::ui::AppProviders::install(&ui->engine(), providers);
        QVERIFY(ui->load(QStringLiteral(R"(
            property var log: []
            property string mode: "a"
            function note(x) { log = log.concat([x]) }
            Column {
                width: 480
                spacing: 8
                Row {
                    spacing: 8
                    ZorvelChip { objectName: "chip"; text: "全部"; onClicked: window.note("chip:" + checked) }
                    ZorvelChip { objectName: "chip-off"; text: "停用"; enabled: false; onClicked: window.note("chip-off") }
                }
                ZorvelSegmentedButton {
                    objectName: "segments"
                    width: 360
                    keyPrefix: "seg-"
                    value: window.mode
                    segments: [{ value: "a", label: "图标库", icon: "apps_rounded" }, { value: "b", label: "文字" }]
                    onActivated: (v) => { window.mode = v; window.note("seg:" + v) }
                }
                ZorvelErrorView { objectName: "error"; width: 360; error: ({ isFailure: true, message: "数据库暂不可用" }); onRetry: window.note("retry") }
                Label { objectName: "mask"; text: AppProviders.maskRevision >= 0 && AppProviders.isAssetAmountHidden(7) ? "***" : "12.00" }
                PeriodSwipeRegion {
                    objectName: "swipe"
                    width: 360
                    height: 120
                    onPrevious: window.note("previous")
                    onNext: window.note("next")
                }
            }
        )")));
    }

    void cleanup()
    {
        ui.reset();
        providers = nullptr;
    }

    void chipTogglesAndDisabledChipIgnoresClicks()
    {
        QVERIFY(ui->click(QStringLiteral("chip")));
        // True although the chip is disabled: this checks that the click was made, and the log
        // below shows that the chip did not react.
        QVERIFY(ui->click(QStringLiteral("chip-off")));
        QCOMPARE(log(), QStringLiteral("chip:true"));
        auto* chip = ui->find(QStringLiteral("chip"));
        QCOMPARE(chip->property("topPadding").toInt(), 4 + 4);
        // The padding is compared at once, without waiting, so the control has to follow the theme
        // through a direct binding and not an animation.
        ui->scope().theme()->setDesktop(false);
        QCOMPARE(chip->property("topPadding").toInt(), 2 + 4);
        QCOMPARE(chip->property("leftPadding").toInt(), 8 + 4);
    }

    void segmentsReportOnlyAChangeAndFollowTheDesktopHeight()
    {
        // Segment "a" is already the value, so this click reports nothing. The click on "b" logs
        // once and sets window.mode, which the control's value is bound to.
        QVERIFY(ui->click(QStringLiteral("seg-a")));
        QVERIFY(ui->click(QStringLiteral("seg-b")));
        QCOMPARE(log(), QStringLiteral("seg:b"));
        QCOMPARE(ev(QStringLiteral("mode")).toString(), QStringLiteral("b"));
        QVERIFY(ui->find(QStringLiteral("seg-b"))->height() >= 38);
        ui->scope().theme()->setDesktop(false);
        QTRY_COMPARE(int(ui->find(QStringLiteral("seg-b"))->height()), 36);
    }

    void errorViewRetryReopensThroughTheProviders()
    {
        QCOMPARE(ui->find(QStringLiteral("zorvel-error-message"))->property("text").toString(),
                 QStringLiteral("数据库暂不可用"));
        QVERIFY(ui->click(QStringLiteral("zorvel-error-retry")));
        // One click does two things: it calls the function given to setRetry and emits the view's
        // own retry signal, each exactly once.
        QCOMPARE(retries, 1);
        QCOMPARE(log(), QStringLiteral("retry"));
    }

    void amountsMaskWhenTheProvidersSaySo()
    {
        auto* mask = ui->find(QStringLiteral("mask"));
        QCOMPARE(mask->property("text").toString(), QStringLiteral("12.00"));
        // The label's binding also reads maskRevision. A call to isAssetAmountHidden alone gives
        // QML no property to watch, so the text would not be evaluated again after a setter.
        providers->setHiddenAmountAssetIds({7});
        QTRY_COMPARE(mask->property("text").toString(), QStringLiteral("***"));
        providers->setHiddenAmountAssetIds({});
        QTRY_COMPARE(mask->property("text").toString(), QStringLiteral("12.00"));
        // The list of hidden ids is empty at this point, so the mask now comes from the general
        // switch alone.
        providers->setHideAssetMoney(true);
        QTRY_COMPARE(mask->property("text").toString(), QStringLiteral("***"));
    }

    void horizontalWheelStepsThePeriodOnce()
    {
        auto* region = ui->find(QStringLiteral("swipe"));
        QVERIFY(isShown(region));
        const QPointF at = region->mapToScene(QPointF(region->width() / 2, region->height() / 2));
        auto wheel = [&](QPoint pixels) {
            // Only the pixel delta is filled in and the angle delta stays null, so the region has
            // to work from pixels, as a touchpad sends them.
            QWheelEvent e(at, ui->window()->mapToGlobal(at), pixels, QPoint(), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(ui->window(), &e);
        };
        // The three events follow each other without a pause, which keeps the second inside the
        // cool-down. A single "next" in the log means that the second and the third added nothing.
        wheel(QPoint(-40, 0)); // content pulled left: the next period
        wheel(QPoint(-40, 0)); // within the cool-down
        wheel(QPoint(0, -40)); // vertical: the list's
        QCOMPARE(log(), QStringLiteral("next"));
    }
};

ZM_UI_TEST(ChipsScreen);

#include "chips_screen.moc"
