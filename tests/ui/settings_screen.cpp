// Screen tests of the settings rows, the option list and modal, and the
// inline navigation stack modal.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QTest>

using zm::test::UiHarness;
using zm::test::isShown;

// Puts settings rows, an option sheet and an inline page stack into one window, with a shared log
// for their reports. The stack tests open the modal, push pages by clicking rows that carry a
// subPage, and follow the position through controller.depth, where 0 is the root page. The
// controller belongs to the window and is handed to the modal, so it can be read and called while
// the modal is closed.
class SettingsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;
    // Takes plain literals, many of them with Chinese text, so they are decoded explicitly as
    // UTF-8.
    QVariant ev(const char* js) { return ui->eval(QString::fromUtf8(js)); }

private slots:
    void init()
    {
        ui = std::make_unique<UiHarness>();
        // The first value row has both a tap handler and a sub-page, the second has neither. The
        // stack has three levels: the root page, modePage opened from it, and detailPage opened
        // from modePage. modePage also holds an option list that pops the page after a choice.
        QVERIFY(ui->load(QStringLiteral(R"(
            property var log: []
            function note(x) { log = log.concat([x]) }
            Column {
                width: 360
                ZorvelSettingsSection {
                    width: parent.width
                    title: "通用"
                    ZorvelSwitchRow { objectName: "row-on"; switchObjectName: "switch-on"; title: "隐藏金额"; isOn: false; onSwitched: v => window.note("on:" + v) }
                    ZorvelSwitchRow { objectName: "row-off"; switchObjectName: "switch-off"; title: "不可用"; enabled: false; onSwitched: v => window.note("off:" + v) }
                    ZorvelValueNavRow { objectName: "row-both"; title: "两者"; valueText: "值"; hasTapHandler: true;
                                        subPage: ({ id: "x", title: "X", component: null }); onTapped: window.note("tap") }
                    ZorvelValueNavRow { objectName: "row-none"; title: "无操作"; valueText: "值" }
                }
            }
            property alias options: options
            ZorvelOptionSheet {
                id: options
                onChosen: v => window.note("chosen:" + v)
                onDismissed: window.note("dismissed")
            }
            property alias stack: stackModal
            property ZorvelInlineStackController controller: ZorvelInlineStackController {}
            AdaptiveSheetOrDialog {
                id: stackModal
                content: Component {
                    ZorvelInlineStackModal {
                        title: "外观"
                        controller: window.controller
                        rootComponent: Component {
                            Column {
                                ZorvelValueNavRow {
                                    objectName: "open-mode"; width: parent.width; title: "主题模式"; valueText: "跟随系统"
                                    subPage: ({ id: "theme-mode", title: "主题模式", component: modePage })
                                }
                                Repeater { model: 30; Label { text: "行 " + index } }
                            }
                        }
                        footerActions: [ ZorvelFilledButton { objectName: "footer-done"; text: "完成" } ]
                    }
                }
                onFinished: window.note("stack-closed")
            }
            Component {
                id: modePage
                Column {
                    ZorvelValueNavRow {
                        objectName: "open-detail"; width: parent.width; title: "更多"
                        subPage: ({ id: "detail", title: "详情", component: detailPage })
                    }
                    ZorvelOptionListPage {
                        width: parent.width
                        popOnSelect: true
                        selected: "system"
                        items: [ { value: "system", title: "跟随系统", key: "mode-system" },
                                 { value: "dark", title: "深色", key: "mode-dark" } ]
                        onChosen: v => window.note("mode:" + v)
                    }
                }
            }
            Component { id: detailPage; Label { objectName: "detail-label"; text: "详情内容" } }
        )")));
    }

    void cleanup() { ui.reset(); }

    void switchRowTogglesOnlyWhenEnabled()
    {
        // A tap on the row and a tap on the switch itself both count. The row reports the value it
        // asks for, the opposite of isOn. The handler only logs and leaves isOn at false, so both
        // taps give on:true, not on:true and then on:false.
        QVERIFY(ui->click(QStringLiteral("row-on")));
        QVERIFY(ui->click(QStringLiteral("switch-on")));
        // The click lands on a disabled row and must leave no off: entry in the log.
        QVERIFY(ui->click(QStringLiteral("row-off")));
        QCOMPARE(ev("log.join(',')").toString(), QStringLiteral("on:true,on:true"));
        QVERIFY(!ui->find(QStringLiteral("switch-off"))->isEnabled());
    }

    void valueRowRunsTheTapHandlerOnlyAndAPlainRowDoesNothing()
    {
        // This row has a tap handler as well as a sub-page. The handler wins, and the log holds a
        // single "tap".
        QVERIFY(ui->click(QStringLiteral("row-both")));
        QVERIFY(ui->click(QStringLiteral("row-none")));
        QCOMPARE(ev("log.join(',')").toString(), QStringLiteral("tap"));
    }

    void optionModalReportsAChoiceOrNothing()
    {
        // choose() takes the items, the selected value and the title. The third item is disabled.
        ev("options.choose([{value: 1, title: '一天', key: 'opt-1'}, {value: 7, title: '七天', key: 'opt-7'},"
           " {value: 30, title: '三十天', key: 'opt-30', enabled: false}], 99, '保留时长')");
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("opt-7"))));
        // 99 matches no item: no check is shown, a tap still reports.
        QVERIFY(ui->click(QStringLiteral("opt-30")));
        // The tap on the disabled item is not reported and leaves the list open, since opt-7 is
        // clicked in it next.
        QCOMPARE(ev("log.length").toInt(), 0);
        QVERIFY(ui->click(QStringLiteral("opt-7")));
        QTRY_COMPARE(ev("log.join(',')").toString(), QStringLiteral("chosen:7"));

        // The same sheet is used again with new items. Leaving it with Escape reports a dismissal,
        // even though an item was preselected.
        ev("options.choose([{value: 1, title: '一天', key: 'opt-1'}], 1, '保留时长')");
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("opt-1"))));
        ui->key(Qt::Key_Escape);
        QTRY_COMPARE(ev("log.join(',')").toString(), QStringLiteral("chosen:7,dismissed"));
    }

    void inlineStackPushesPopsAndEscapesOneLevelAtATime()
    {
        ev("stack.open({})");
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("open-mode"))));
        // On the root page the footer is shown and the back button is not; on a pushed page it is
        // the other way round.
        QVERIFY(isShown(ui->find(QStringLiteral("footer-done"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("zorvel_inline_back_button"))));

        QVERIFY(ui->click(QStringLiteral("open-mode")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("mode-dark"))));
        // The title in the header comes from the sub-page's own data, no longer from the modal.
        QCOMPARE(ui->find(QStringLiteral("zorvel-inline-title"))->property("text").toString(),
                 QStringLiteral("主题模式"));
        QVERIFY(!isShown(ui->find(QStringLiteral("footer-done"))));
        QVERIFY(isShown(ui->find(QStringLiteral("zorvel_inline_back_button"))));

        QVERIFY(ui->click(QStringLiteral("open-detail")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("detail-label"))));
        QCOMPARE(ev("controller.depth").toInt(), 2);

        ui->key(Qt::Key_Escape);
        // Waits for the depth to drop before the next Escape is sent, so that each key is matched
        // to exactly one level.
        QTRY_COMPARE(ev("controller.depth").toInt(), 1);
        ui->key(Qt::Key_Escape);
        QTRY_COMPARE(ev("controller.depth").toInt(), 0);
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("footer-done"))));
        // Back at depth 0 the modal must still be open: the second Escape popped the last pushed
        // page and went no further.
        QVERIFY(ev("stack.isOpen").toBool());
        // The third Escape is left to the modal, which closes.
        ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!ev("stack.isOpen").toBool());
        QCOMPARE(ev("log.join(',')").toString(), QStringLiteral("stack-closed"));
    }

    void optionPageWithPopOnSelectReturnsToThePreviousPage()
    {
        ev("stack.open({})");
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("open-mode"))));
        QVERIFY(ui->click(QStringLiteral("open-mode")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("mode-dark"))));
        QVERIFY(ui->click(QStringLiteral("mode-dark")));
        // The choice itself takes the stack from depth 1 back to the root, without a click on the
        // back button.
        QTRY_COMPARE(ev("controller.depth").toInt(), 0);
        // The log has the choice but no "stack-closed" entry, so the pop has not closed the modal.
        QCOMPARE(ev("log.join(',')").toString(), QStringLiteral("mode:dark"));
    }

    void controllerReplacesTheTopPageWithTheSameIdAndCloseButtonClosesEverything()
    {
        // With no page pushed, pop() has nothing to remove and says so by returning false. The
        // modal is not even open at this point.
        QCOMPARE(ev("controller.pop()").toBool(), false);
        ev("stack.open({})");
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("open-mode"))));
        QVERIFY(ui->click(QStringLiteral("open-mode")));
        QTRY_COMPARE(ev("controller.depth").toInt(), 1);
        // The page on top already has the id theme-mode, so it is replaced: the depth stays at 1
        // instead of going to 2, and only the title shows the difference.
        ev("controller.push({ id: 'theme-mode', title: '主题模式（新）', component: modePage })");
        QCOMPARE(ev("controller.depth").toInt(), 1);
        QCOMPARE(ui->find(QStringLiteral("zorvel-inline-title"))->property("text").toString(),
                 QStringLiteral("主题模式（新）"));
        // The replacement uses the same modePage component, so its row can still push the detail
        // page.
        QVERIFY(ui->click(QStringLiteral("open-detail")));
        QTRY_COMPARE(ev("controller.depth").toInt(), 2);
        // Unlike Escape, which goes back one level at a time, the close button ends the modal
        // straight from depth 2.
        QVERIFY(ui->click(QStringLiteral("zorvel-inline-close")));
        QTRY_VERIFY(!ev("stack.isOpen").toBool());
        // A controller given by the caller outlives the modal.
        QCOMPARE(ev("controller.depth").toInt(), 2);
    }
};

ZM_UI_TEST(SettingsScreen);

#include "settings_screen.moc"
