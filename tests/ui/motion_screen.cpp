// Screen tests of the kit's motion: the pop-up, the menu and the swipe view
// of the kit count in Motion::running() exactly while their transition runs
// (what the application's settledness probe follows), and instant motion
// ends each transition without a running count left behind.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QTest>

using zm::test::UiHarness;

// Both tests run the same table of transitions, there and back, once with normal and once with
// instant motion. The table holds QML expressions, so one test body serves the pop-up, the menu
// and the swipe view.
class MotionScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;

    // One counter serves all three controls and does not tell which of them is moving, so each
    // test waits for 0 before it starts a transition.
    int running() { return ui->scope().motion()->running()->count(); }

private slots:
    void init()
    {
        ui = std::make_unique<UiHarness>();
        QVERIFY(ui->load(QStringLiteral(R"(
            property alias popup: popup
            property alias menu: menu
            property alias swipe: swipe
            ZorvelPopup {
                id: popup
                width: 200; height: 120
                Label { text: "提示" }
            }
            ZorvelMenu {
                id: menu
                ZorvelMenuItem { text: "编辑" }
                ZorvelMenuItem { text: "删除" }
            }
            ZorvelSwipeView {
                id: swipe
                width: 400; height: 300
                y: 200
                Rectangle { width: 400; height: 300; color: "#eeeeee" }
                Rectangle { width: 400; height: 300; color: "#cccccc" }
            }
        )")));
    }

    void cleanup() { ui.reset(); }

    // Each row gives a script that starts a transition, a condition that holds once it has ended,
    // and the same pair for the way back.
    void eachTransitionCountsWhileItRuns_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("backDone");
        QTest::newRow("pop-up") << "popup.open()"
                                << "popup.opened"
                                << "popup.close()"
                                << "!popup.visible";
        QTest::newRow("menu") << "menu.popup(40, 40)"
                              << "menu.opened"
                              << "menu.close()"
                              << "!menu.visible";
        // contentX is above 0 as soon as the page begins to move, so the condition also asks for a
        // restOffset of 0.
        QTest::newRow("swipe view") << "swipe.currentIndex = 1"
                                    << "swipe.contentItem.restOffset === 0 && swipe.contentItem.contentX > 0"
                                    << "swipe.currentIndex = 0"
                                    << "swipe.contentItem.restOffset === 0 && swipe.contentItem.contentX === 0";
    }

    void eachTransitionCountsWhileItRuns()
    {
        QFETCH(QString, start);
        QFETCH(QString, done);
        QFETCH(QString, back);
        QFETCH(QString, backDone);
        QTRY_COMPARE(running(), 0);
        ui->eval(start);
        // Compared at once, without polling: the count must rise within the call that starts the
        // transition, and by exactly one.
        QCOMPARE(running(), 1);
        QTRY_VERIFY(ui->eval(done).toBool());
        // Polled, because the end condition may become true shortly before the count drops.
        QTRY_COMPARE(running(), 0);
        ui->eval(back);
        QCOMPARE(running(), 1);
        QTRY_VERIFY(ui->eval(backDone).toBool());
        QTRY_COMPARE(running(), 0);
    }

    // Qt Test finds the data function by its name, so the shared table needs this forwarding
    // function.
    void instantMotionLeavesNothingRunning_data() { eachTransitionCountsWhileItRuns_data(); }

    void instantMotionLeavesNothingRunning()
    {
        QFETCH(QString, start);
        QFETCH(QString, done);
        QFETCH(QString, back);
        QFETCH(QString, backDone);
        ui->scope().motion()->setInstant(true);
        QCOMPARE(ui->eval(QStringLiteral("Motion.factor")).toReal(), 0.0);
        QTRY_COMPARE(running(), 0);
        ui->eval(start);
        // Polled even with instant motion, since the end state may need a turn of the event loop.
        // The count after it is compared once, so it must already be 0 when the end state is
        // reached.
        QTRY_VERIFY(ui->eval(done).toBool());
        QCOMPARE(running(), 0);
        ui->eval(back);
        QTRY_VERIFY(ui->eval(backDone).toBool());
        QCOMPARE(running(), 0);
    }
};

ZM_UI_TEST(MotionScreen);

#include "motion_screen.moc"
