// Screen tests of the buttons, the empty state, the field shells, the text
// field's length limit, form tiles, cards and top-bar controls, the keyboard
// focus indicator, and of the Theme and Adaptive singletons as QML sees them.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>

using zm::test::UiHarness;
using zm::test::isShown;

// Most tests share the page that init builds; the day card's row test replaces it with its own.
// Handlers append to the window's log array, and the tests compare its joined text, so an extra or
// missing signal fails as clearly as a wrong one. State is changed either by script through ev or
// from C++ through the harness's adaptive and scope objects.
class ControlsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;
    QVariant ev(const QString& js) { return ui->eval(js); }
    QString log() { return ev(QStringLiteral("log.join(',')")).toString(); }

    // The focus indicator drawn by `control` (in its background).
    static QQuickItem* indicatorOf(QQuickItem* control)
    {
        // A name that find did not resolve can be passed straight in and gives null.
        if (!control)
            return nullptr;
        // Depth first, and the first match wins. The search goes down into nested controls, so for
        // a container it would return the indicator of some child; callers pass the innermost
        // control, such as a single segment.
        for (QQuickItem* child : control->childItems()) {
            if (child->objectName() == QStringLiteral("zorvel-focus-indicator"))
                return child;
            if (QQuickItem* found = indicatorOf(child))
                return found;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        ui = std::make_unique<UiHarness>();
        // The second column starts at x 400 and the items of the first are at most 360 wide, so no
        // control covers another and each click reaches its target. The aliases at the end put
        // date and appBar on the window, where the tests' scripts name them.
        QVERIFY(ui->load(QStringLiteral(R"(
            property var log: []
            function note(x) { log = log.concat([x]) }
            Column {
                width: 360
                spacing: 8
                ZorvelSoftButton { objectName: "soft"; text: "重试"; onClicked: window.note("soft") }
                ZorvelSoftButton { objectName: "soft-off"; text: "重试"; enabled: false; onClicked: window.note("soft-off") }
                ZorvelEmptyState { objectName: "empty"; width: 360; title: "暂无银行卡备忘" }
                ZorvelDateFormField {
                    id: date
                    objectName: "date"
                    boxObjectName: "date-box"
                    valueObjectName: "date-value"
                    clearObjectName: "date-clear"
                    width: 360
                    label: "目标日期"
                    placeholder: "未设置"
                    value: ""
                    clearable: true
                    onTapped: window.note("date-tap")
                    onCleared: window.note("date-clear")
                }
                ZorvelDateFormField {
                    id: unlabelled
                    boxObjectName: "unlabelled-box"
                    width: 360
                    label: "   "
                }
                ZorvelFormTile { objectName: "tile-plain"; width: 360; title: "无操作" }
                ZorvelFormTile { objectName: "tile-off"; width: 360; title: "不可用"; tappable: true; enabled: false; onTapped: window.note("tile-off") }
                ZorvelTopBarPill { objectName: "pill"; label: "一个名字非常非常非常非常非常长的家庭共享账本" }
                ZorvelThemeShirtIcon { objectName: "shirt" }
                ZorvelDailyRecordCard { objectName: "card"; width: 360; day: new Date(2025, 5, 2); expenseMinor: 0; incomeMinor: 0 }
                ZorvelErrorView { objectName: "error"; width: 360; error: ({ message: "x" }) }
                ZorvelTextField { id: limited; objectName: "limited"; width: 360; maximumLength: 6 }
            }
            Column {
                x: 400
                ZorvelAppBar {
                    id: appBar
                    width: 360
                    title: "账户管理"
                    isModal: true
                    onCloseRequested: window.note("close")
                }
                ZorvelAppBar {
                    id: labelledBar
                    objectName: "labelled-bar"
                    width: 360
                    title: "账本管理"
                    actions: [ZorvelSoftButton { objectName: "labelled-action"; compact: true; iconName: "add"; text: "新建账本" }]
                }
                ZorvelAppBar {
                    objectName: "icon-bar"
                    width: 360
                    title: "标签"
                    actions: [ZorvelAppBarIconButton { objectName: "icon-action"; iconName: "add"; tip: "新建" }]
                }
                ZorvelFilledButton { objectName: "focus-filled"; text: "保存" }
                ZorvelTextButton { objectName: "focus-text"; text: "取消" }
                ZorvelChip { objectName: "focus-chip"; text: "餐饮" }
                ZorvelValueNavRow { objectName: "focus-row"; width: 360; title: "默认类型"; valueText: "支出" }
                ZorvelSegmentedButton {
                    keyPrefix: "focus-segment-"
                    segments: [{ value: 0, label: "支出" }, { value: 1, label: "收入" }]
                    value: 0
                }
            }
            property alias date: date
            property alias limited: limited
            property alias appBar: appBar
        )")));
    }

    void cleanup() { ui.reset(); }

    void softButtonDisabledColoursAndClicks()
    {
        QVERIFY(ui->click(QStringLiteral("soft")));
        // The click on the disabled button must be made but not reported, so "soft" stays the only
        // entry.
        QVERIFY(ui->click(QStringLiteral("soft-off")));
        QCOMPARE(log(), QStringLiteral("soft"));
        auto* off = ui->find(QStringLiteral("soft-off"));
        const QColor label = off->property("labelColor").value<QColor>();
        // QColor keeps alpha as an integer channel, so 0.38 does not come back exactly; whole
        // percents compare reliably.
        QCOMPARE(qRound(label.alphaF() * 100), 38);
        QVERIFY(off->height() >= 40); // desktop minimum
    }

    void emptyStateWithoutDescriptionShowsBadgeAndTitleOnly()
    {
        // The page gives this view a title and no description, so the description item must not
        // take part in what is shown.
        QVERIFY(isShown(ui->find(QStringLiteral("zorvel-empty-title"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("zorvel-empty-description"))));
    }

    void dateFieldShowsPlaceholderAndClearOnlyWithAValue()
    {
        // An empty value counts as no value: the placeholder stands in its place and there is
        // nothing to clear.
        QCOMPARE(ui->find(QStringLiteral("date-value"))->property("text").toString(), QStringLiteral("未设置"));
        QVERIFY(!isShown(ui->find(QStringLiteral("date-clear"))));
        ev(QStringLiteral("date.value = '2025-12-31'"));
        QVERIFY(isShown(ui->find(QStringLiteral("date-clear"))));
        // The clear button lies in the tappable field, so its click must not count as a tap as
        // well. If it did, the log would hold date-tap twice after the next click.
        QVERIFY(ui->click(QStringLiteral("date-clear")));
        QVERIFY(ui->click(QStringLiteral("date-box")));
        QCOMPARE(log(), QStringLiteral("date-clear,date-tap"));
        ev(QStringLiteral("date.enabled = false"));
        QVERIFY(!isShown(ui->find(QStringLiteral("date-clear"))));
        // A disabled field ignores the tap, so the log compared below is the same as before.
        QVERIFY(ui->click(QStringLiteral("date-box")));
        QCOMPARE(log(), QStringLiteral("date-clear,date-tap"));
        // Labelled desktop shell: 56; a blank label gives the lower 40.
        QCOMPARE(ui->find(QStringLiteral("date-box"))->height(), 56.0);
        // This label is three spaces, so a label of blanks only has to be treated like none.
        QCOMPARE(ui->find(QStringLiteral("unlabelled-box"))->height(), 40.0);
        // Leaving the desktop form lowers the labelled shell from 56 to 54. The height is polled,
        // as the change need not be there at once.
        ui->adaptive().setDesktopOverride(false);
        QTRY_COMPARE(ui->find(QStringLiteral("date-box"))->height(), 54.0);
    }

    void formTilesAndCards()
    {
        // The tile is tappable but disabled, and being disabled wins.
        QVERIFY(ui->click(QStringLiteral("tile-off")));
        QCOMPARE(log(), QString());
        // The page sets no width for the pill, so 148 is what the control itself allows for this
        // very long name.
        QCOMPARE(ui->find(QStringLiteral("pill"))->width(), 148.0);
        QCOMPARE(ui->find(QStringLiteral("shirt"))->width(), 22.0);
        // The stroke scales with the icon: 2 units on a grid of 24 give 22 * 2 / 24, about 1.83 px
        // at the default size. The tolerance covers floating-point rounding.
        QVERIFY(qAbs(ui->find(QStringLiteral("shirt"))->property("strokeWidth").toReal() - 22.0 * 2 / 24) < 1e-9);
        // Months count from 0 in a JavaScript Date, so new Date(2025, 5, 2) is 2 June, a Monday.
        // The card puts the ISO date into the object names of its parts.
        QCOMPARE(ui->find(QStringLiteral("daily-card-date-2025-06-02"))->property("text").toString(),
                 QStringLiteral("2025-06-02 周一"));
        // Both amounts are 0 on this card, and a zero amount is left out, not shown as 0.
        QVERIFY(!isShown(ui->find(QStringLiteral("daily-card-expense-2025-06-02"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("daily-card-income-2025-06-02"))));
        // The error object carries the message "x" but no isFailure flag, so the view shows its
        // general text and not "x".
        QCOMPARE(ui->find(QStringLiteral("zorvel-error-message"))->property("text").toString(),
                 QStringLiteral("操作未完成，请重试。"));
    }

    // The rows of a day card take the card's width whichever way they come:
    // appended, inserted before others, after removals and a reset, and
    // again when the card is resized.
    void aDayCardsRowsTakeItsWidthThroughInsertsRemovalsAndResets()
    {
        // This test needs a page of its own, so the harness that init has already loaded is
        // replaced.
        ui = std::make_unique<UiHarness>();
        QVERIFY(ui->load(QStringLiteral(R"(
            ListModel { id: rowsModel; ListElement { name: "a" } }
            ZorvelDailyRecordCard {
                id: dayCard
                objectName: "rows-card"
                width: 300
                day: new Date(2025, 5, 2)
                Repeater {
                    model: rowsModel
                    delegate: Rectangle { objectName: "row-" + name; required property string name; height: 10 }
                }
            }
            property alias rowsModel: rowsModel
            property alias dayCard: dayCard
        )")));
        // Looks the rows up by name on every call, because inserts and resets create and destroy
        // delegates and a kept pointer could dangle. A row that is not found shows up as "missing"
        // in the compared text.
        const auto widths = [&](const QStringList& names) {
            QStringList out;
            for (const QString& name : names) {
                QQuickItem* row = ui->find(QStringLiteral("row-") + name);
                out << (row ? QString::number(row->width()) : QStringLiteral("missing"));
            }
            return out.join(u',');
        };
        // The delegate sets a height but no width, so the 300 can only come from the card.
        QCOMPARE(widths({QStringLiteral("a")}), QStringLiteral("300"));
        // The model goes from a to a,c, then a,b,c, then z,a,b,c. This covers a row added at the
        // end, one in the middle and one at the front.
        ev(QStringLiteral("rowsModel.append({ name: 'c' }); rowsModel.insert(1, { name: 'b' }); "
                          "rowsModel.insert(0, { name: 'z' })"));
        QCOMPARE(widths({QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
                 QStringLiteral("300,300,300,300"));
        // Removing index 1 takes out a and index 0 then takes out z, which leaves b,c; d goes in
        // between them. Each index counts in the list as the step before left it.
        ev(QStringLiteral("rowsModel.remove(1); rowsModel.remove(0); rowsModel.insert(1, { name: 'd' })"));
        QCOMPARE(widths({QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c")}),
                 QStringLiteral("300,300,300"));
        // Rows that already exist must follow a new card width, not just take it when they are
        // added.
        ev(QStringLiteral("dayCard.width = 420"));
        QCOMPARE(widths({QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c")}),
                 QStringLiteral("420,420,420"));
        // After the reset all the rows are new and must start with the current 420, not with the
        // 300 the card was created with.
        ev(QStringLiteral("rowsModel.clear(); for (let i = 0; i < 3; ++i) rowsModel.append({ name: 'n' + i })"));
        QCOMPARE(widths({QStringLiteral("n0"), QStringLiteral("n1"), QStringLiteral("n2")}),
                 QStringLiteral("420,420,420"));
    }

    void aLengthLimitKeepsWholeCharactersAtPairBoundaries()
    {
        // A field limited to 6 UTF-16 units; the text already there, then what
        // an input method commits at its end.
        const QString n = QString::fromUtf8("\xF0\x9F\x8D\x9C"); // 🍜, two units
        // `what` names the case in a failure message; `kept` is the whole text expected in the
        // field, not just the part that was added.
        struct Case {
            const char* what;
            QString before;
            QString typed;
            QString kept;
        };
        // The limit counts UTF-16 units, but a pair is kept whole or dropped. "abcd" plus one pair
        // is exactly 6. "abcde" plus a pair would be 7, and a cut at 6 would leave half a pair, so
        // 5 units stay. "abc" plus two pairs also ends at 5, since the second would take units 6
        // and 7. Four pairs are 8 units, of which three pairs fit.
        const Case cases[] = {
            {"room for the whole pair", QStringLiteral("abcd"), n, QStringLiteral("abcd") + n},
            {"room for half of it", QStringLiteral("abcde"), n, QStringLiteral("abcde")},
            {"no room", QStringLiteral("abcdef"), n, QStringLiteral("abcdef")},
            {"the second pair straddles", QStringLiteral("abc"), n + n, QStringLiteral("abc") + n},
            {"letters after a pair that fits", QStringLiteral("abcd"), n + QStringLiteral("x"),
             QStringLiteral("abcd") + n},
            {"pairs only", QString(), n + n + n + n, n + n + n},
            {"odd start, pairs only", QString(), QStringLiteral("a") + n + n + n, QStringLiteral("a") + n + n},
            {"CJK counts one unit each", QStringLiteral("记账本"), QStringLiteral("备注") + n,
             QStringLiteral("记账本备注")},
        };
        QQuickItem* field = ui->find(QStringLiteral("limited"));
        QVERIFY(field);
        field->forceActiveFocus();
        for (const Case& c : cases) {
            field->setProperty("text", c.before);
            // The cursor follows the text, since a position past the end of the old text would not
            // be accepted. size() counts UTF-16 units, the same as cursorPosition.
            field->setProperty("cursorPosition", int(c.before.size()));
            QInputMethodEvent commit;
            commit.setCommitString(c.typed);
            // A commit from an input method arrives as one event with the whole string, not as key
            // presses, so the limit has to cut inside a single insertion.
            QCoreApplication::sendEvent(field, &commit);
            ui->settle();
            const QString kept = field->property("text").toString();
            QCOMPARE(kept, c.kept);
            // Half a surrogate pair has no UTF-8 form and is replaced in the conversion, so a text
            // with a split character would not come back equal.
            QVERIFY2(QString::fromUtf8(kept.toUtf8()) == kept, c.what); // whole characters only
        }
    }

    void appBarShowsTheCloseButtonOnlyAsAModal()
    {
        QVERIFY(ui->click(QStringLiteral("zorvel-modal-app-bar-close")));
        QCOMPARE(log(), QStringLiteral("close"));
        // The handler only logs the request, so the bar is still there and its close button can be
        // checked again outside the modal form.
        ev(QStringLiteral("appBar.isModal = false"));
        QVERIFY(!isShown(ui->find(QStringLiteral("zorvel-modal-app-bar-close"))));
    }

    // A labelled action ends 16 px from the bar's edge, as the title starts
    // 16 px from the other; an icon button's own inset leaves its glyph there.
    void appBarKeepsALabelledActionSixteenPixelsFromTheEdge()
    {
        // The two gaps differ on purpose: the labelled button ends at x 344 in a bar 360 wide, the
        // icon button's box at 356, because its padding makes up the rest of the distance to the
        // glyph.
        const struct {
            const char* bar;
            const char* action;
            qreal gap;
        } cases[] = {{"labelled-bar", "labelled-action", 16}, {"icon-bar", "icon-action", 4}};
        for (const auto& c : cases) {
            QQuickItem* bar = ui->find(QString::fromLatin1(c.bar));
            QQuickItem* action = ui->find(QString::fromLatin1(c.action));
            QVERIFY2(bar && action, c.bar);
            // An action without a width yet would give a meaningless right edge, so the layout is
            // awaited first.
            QTRY_VERIFY(action->width() > 0);
            // Maps the action's top right corner into the bar, so the gap does not depend on where
            // the bar stands in the window.
            const QPointF end = action->mapToItem(bar, QPointF(action->width(), 0));
            QCOMPARE(bar->width() - end.x(), c.gap);
        }
    }

    void keyboardFocusShowsTheFocusIndicatorOfThatControlOnly()
    {
        // The segment is named by its key prefix and value, so this is the one with the value 1.
        const QStringList controls{QStringLiteral("soft"),       QStringLiteral("focus-filled"),
                                   QStringLiteral("focus-text"), QStringLiteral("focus-chip"),
                                   QStringLiteral("focus-row"),  QStringLiteral("focus-segment-1")};
        for (const QString& name : controls) {
            QQuickItem* control = ui->find(name);
            QVERIFY2(control, qPrintable(name));
            // Tab walks the focus chain until it reaches the control.
            for (int i = 0; i < 40 && !control->hasActiveFocus(); ++i)
                ui->key(Qt::Key_Tab);
            // Each walk goes on from the control reached before it. The limit of 40 presses ends
            // the loop when a control is not in the focus chain, and this check then names it.
            QVERIFY2(control->hasActiveFocus(), qPrintable(name));
            QVERIFY2(isShown(indicatorOf(control)), qPrintable(name));
            // The indicator must also have left the controls visited earlier, so all the others
            // are checked on every round.
            for (const QString& other : controls) {
                if (other != name)
                    QVERIFY2(!isShown(indicatorOf(ui->find(other))), qPrintable(name + QStringLiteral(" / ") + other));
            }
        }
        // A click gives the focus without showing it.
        QQuickItem* soft = ui->find(QStringLiteral("soft"));
        // The last Tab walk left the focus on the segment, so this click has to move it. The focus
        // arrives, but neither the button nor the segment it left may show an indicator.
        QVERIFY(ui->click(soft));
        QTRY_VERIFY(soft->hasActiveFocus());
        QVERIFY(!isShown(indicatorOf(soft)));
        QVERIFY(!isShown(indicatorOf(ui->find(QStringLiteral("focus-segment-1")))));
    }

    void themeAndAdaptiveAreTheScopeObjects()
    {
        QCOMPARE(ev(QStringLiteral("Adaptive.isDesktop")).toBool(), true);
        // The override is set on the harness's object and read back through the QML name, so the
        // check fails if the singleton is a separate instance.
        ui->adaptive().setDesktopOverride(false);
        QCOMPARE(ev(QStringLiteral("Adaptive.isDesktop")).toBool(), false);
        ui->scope().theme()->setDark(true);
        QCOMPARE(ev(QStringLiteral("Theme.dark")).toBool(), true);
        // Compared after the switch to dark, so both sides have to give the colour of the dark
        // theme.
        QCOMPARE(ev(QStringLiteral("Theme.surface")).value<QColor>(), ui->scope().theme()->surface());
        QVERIFY(ev(QStringLiteral("Theme.fontFamilies")).toStringList().contains(QStringLiteral("Noto Sans CJK SC")));
    }
};

ZM_UI_TEST(ControlsScreen);

#include "controls_screen.moc"
