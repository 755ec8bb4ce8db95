// Screen tests of the select and multi-select fields and lists.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QJSValue>
#include <QTest>

using zm::test::UiHarness;
using zm::test::isShown;

// Loads a column of four fields for each test: a plain select, one with a "none" option, one
// without options and a multi-select. A test opens a list by clicking the field's box, then acts
// on tiles found by their object names. The fields' handlers write to a shared log, which shows
// both what was delivered and that closing or cancelling delivered nothing.
class SelectScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;
    QVariant ev(const QString& js) { return ui->eval(js); }

private slots:
    void init()
    {
        ui = std::make_unique<UiHarness>();
        // The plain select starts with 15 options, one short of the number that brings up its
        // search box. Its handler writes to pickedValue, to which value is bound, so the binding
        // survives a pick. The multi-select's handler assigns values directly, while the other two
        // handlers only log.
        QVERIFY(ui->load(QStringLiteral(R"(
            property var log: []
            function note(x) { log = log.concat([x]) }
            function options(n) {
                const out = []
                for (let i = 1; i <= n; ++i)
                    out.push({ value: i, label: "选项 " + i, tileKey: "opt-" + i })
                return out
            }
            property int pickedValue: 2
            Column {
                width: 360
                spacing: 8
                ZorvelSelectField {
                    id: single
                    objectName: "single"
                    boxObjectName: "single-box"
                    width: parent.width
                    label: "分类"
                    value: window.pickedValue
                    options: window.options(15)
                    onChanged: v => { window.note("changed:" + v); window.pickedValue = v }
                }
                ZorvelSelectField {
                    id: nullable
                    boxObjectName: "nullable-box"
                    width: parent.width
                    label: "分类"
                    options: Kit.nullableCategoryOptions([{ id: 1, name: "餐饮", parentCatId: -1 },
                                                          { id: 2, name: "Breakfast", parentCatId: 1 }], "不选分类")
                    value: 2
                    onChanged: v => window.note("nullable:" + v)
                }
                ZorvelSelectField {
                    id: empty
                    boxObjectName: "empty-box"
                    width: parent.width
                    label: "账本"
                    placeholder: "当前账本暂无可用分类"
                    options: []
                    onChanged: v => window.note("empty:" + v)
                }
                ZorvelMultiSelectField {
                    id: multi
                    boxObjectName: "multi-box"
                    valueObjectName: "multi-value"
                    width: parent.width
                    label: "标签"
                    placeholder: "不选标签"
                    options: window.options(13)
                    values: []
                    onChanged: v => { window.note("multi:" + v.join("|")); values = v }
                }
            }
            property alias single: single
            property alias nullable: nullable
            property alias multi: multi
        )")));
    }

    void cleanup() { ui.reset(); }

    void searchShowsFromSixteenOptionsAndFiltersByTrimmedLowerCaseText()
    {
        // 15 options: the list opens without a search box, and Escape closes it without a report.
        QVERIFY(ui->click(QStringLiteral("single-box")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("opt-3"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("zorvel-select-search-input"))));
        ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!ev(QStringLiteral("single.sheet.isOpen")).toBool());
        QCOMPARE(ev(QStringLiteral("log.length")).toInt(), 0);

        // One option more and the search box is there. The assignment replaces the binding of
        // options for the rest of this test.
        ev(QStringLiteral("single.options = window.options(16)"));
        QVERIFY(ui->click(QStringLiteral("single-box")));
        QQuickItem* search = nullptr;
        QTRY_VERIFY((search = ui->find(QStringLiteral("zorvel-select-search-input"))) && isShown(search));
        QVERIFY(ui->click(search));
        // The leading space is trimmed and the inner one kept, so the query is "项 1". It matches
        // option 1 and options 10 to 16, which removes option 2 and keeps 12.
        ui->type(QStringLiteral(" 项 1"));
        QTRY_VERIFY(!isShown(ui->find(QStringLiteral("opt-2"))));
        QVERIFY(isShown(ui->find(QStringLiteral("opt-12"))));
        // The query grows to "项 19", which none of the 16 labels contains, so the empty text takes
        // the place of the tiles.
        ui->type(QStringLiteral("9"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("zorvel-select-empty"))));
        QCOMPARE(ui->find(QStringLiteral("zorvel-select-empty"))->property("text").toString(),
                 QStringLiteral("无匹配选项"));
        // Clearing the query shows the whole list and hides the clear button.
        QVERIFY(ui->click(QStringLiteral("zorvel-select-search-input-clear")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("opt-2"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("zorvel-select-search-input-clear"))));
        QVERIFY(ui->click(QStringLiteral("zorvel-select-close")));
        QTRY_VERIFY(!ev(QStringLiteral("single.sheet.isOpen")).toBool());
        QCOMPARE(ev(QStringLiteral("log.length")).toInt(), 0);
    }

    void tilesTakenOffByAQueryCarryNoOptionsName()
    {
        // A list longer than the dialog: each query takes tiles off and
        // brings others on, and a tile taken off serves a later row. Every
        // tile named after an option is on show and shows that option.
        ev(QStringLiteral("single.options = window.options(40)"));
        QVERIFY(ui->click(QStringLiteral("single-box")));
        QQuickItem* search = nullptr;
        QTRY_VERIFY((search = ui->find(QStringLiteral("zorvel-select-search-input"))) && isShown(search));
        QVERIFY(ui->click(search));
        // The steps alternate between a one-digit query and a Backspace that empties it. "3"
        // leaves 3, 13, 23 and 30 to 39, with option 3 on top; an empty query starts again at
        // option 1.
        struct Step {
            QString typed; // empty: one Backspace
            int firstShown;
        };
        const Step steps[] = {{QStringLiteral("3"), 3}, {QString(), 1}, {QStringLiteral("2"), 2}, {QString(), 1}};
        for (const Step& step : steps) {
            if (step.typed.isEmpty())
                ui->key(Qt::Key_Backspace);
            else
                ui->type(step.typed);
            const QString first = QStringLiteral("opt-%1").arg(step.firstShown);
            // Waits for the row that must come first, so the list has taken in the query before
            // the checks below, which do not wait.
            QTRY_VERIFY2(isShown(ui->find(first)), qPrintable(first));
            for (int n = 1; n <= 40; ++n) {
                // An option that is filtered out or scrolled away may have no tile, and then this
                // loop has nothing to check. findAll is needed because a leftover tile could share
                // the name with the proper one, and a single lookup might return either.
                for (QQuickItem* tile : ui->findAll(QStringLiteral("opt-%1").arg(n))) {
                    QVERIFY2(isShown(tile), qPrintable(QStringLiteral("hidden opt-%1").arg(n)));
                    // options() gives option n both the value n and the key opt-n, so comparing
                    // the two reveals a reused tile that kept its old name or its old option.
                    QCOMPARE(tile->property("option").value<QJSValue>().property(QStringLiteral("value")).toInt(), n);
                }
            }
        }
        QVERIFY(ui->click(QStringLiteral("zorvel-select-close")));
        QTRY_VERIFY(!ev(QStringLiteral("single.sheet.isOpen")).toBool());
    }

    void pickingTheSelectedOptionStillReportsIt()
    {
        QVERIFY(ui->click(QStringLiteral("single-box")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("opt-2"))));
        // Option 2 is already the value, yet picking it is reported like any other pick, so a
        // handler can see a choice that changes nothing.
        QVERIFY(ui->click(QStringLiteral("opt-2")));
        QTRY_COMPARE(ev(QStringLiteral("log.join(',')")).toString(), QStringLiteral("changed:2"));
        QVERIFY(ui->click(QStringLiteral("single-box")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("opt-5"))));
        QVERIFY(ui->click(QStringLiteral("opt-5")));
        QTRY_COMPARE(ev(QStringLiteral("log.join(',')")).toString(), QStringLiteral("changed:2,changed:5"));
    }

    void noneOptionDeliversNullAndSearchTextMatches()
    {
        // Category 2 has category 1 as its parent, so the field shows both names, the parent
        // first.
        QCOMPARE(ev(QStringLiteral("nullable.valueText")).toString(), QStringLiteral("餐饮 · Breakfast"));
        QVERIFY(ui->click(QStringLiteral("nullable-box")));
        QTRY_VERIFY(ev(QStringLiteral("nullable.sheet.isOpen")).toBool());
        QQuickItem* first = nullptr;
        // The entry for no category is a tile of its own with a fixed object name. Picking it
        // delivers null, not an id such as -1 or 0.
        QTRY_VERIFY((first = ui->find(QStringLiteral("zorvel-select-none-option"))) && isShown(first));
        QVERIFY(ui->click(first));
        QTRY_COMPARE(ev(QStringLiteral("log.join(',')")).toString(), QStringLiteral("nullable:null"));
    }

    void emptyOptionsOpenNothing()
    {
        // The loop in options() starts at 1, so 0 gives an empty list.
        QCOMPARE(ev(QStringLiteral("window.options(0).length")).toInt(), 0);
        QVERIFY(ui->click(QStringLiteral("empty-box")));
        // There is no event to wait for when nothing should happen. The fixed pause gives a popup
        // time to appear before its absence is checked.
        QTest::qWait(80);
        QVERIFY(!ui->scope().popupTracker()->hasActivePopup());
    }

    void multiSelectSummarisesAndSelectAllIgnoresTheQuery()
    {
        QCOMPARE(ui->find(QStringLiteral("multi-value"))->property("text").toString(), QStringLiteral("不选标签"));
        // Neither value is among the 13 options, so there are no labels to show and the field
        // falls back to the count.
        ev(QStringLiteral("multi.values = [98, 99]"));
        QCOMPARE(ui->find(QStringLiteral("multi-value"))->property("text").toString(), QStringLiteral("已选 2 项"));
        // Up to three known values are listed by label. They follow the order of the options, not
        // that of the values: 3, 1, 2 reads as 1, 2, 3.
        ev(QStringLiteral("multi.values = [3, 1, 2]"));
        QCOMPARE(ui->find(QStringLiteral("multi-value"))->property("text").toString(),
                 QStringLiteral("选项 1、选项 2、选项 3"));
        // A fourth value turns the list of labels into a count.
        ev(QStringLiteral("multi.values = [4, 3, 1, 2]"));
        QCOMPARE(ui->find(QStringLiteral("multi-value"))->property("text").toString(), QStringLiteral("已选 4 项"));
        ev(QStringLiteral("multi.values = []"));

        QVERIFY(ui->click(QStringLiteral("multi-box")));
        QQuickItem* search = nullptr;
        // The search box is there with 13 options, although the plain select still hides its own
        // at 15.
        QTRY_VERIFY((search = ui->find(QStringLiteral("zorvel-multiselect-search-input"))) && isShown(search));
        QVERIFY(!ui->find(QStringLiteral("zorvel-multiselect-clear-btn"))->isEnabled());
        QVERIFY(ui->click(search));
        // Only option 13 matches, so the list shows a single tile when select-all is pressed.
        ui->type(QStringLiteral("13"));
        QTRY_VERIFY(!isShown(ui->find(QStringLiteral("opt-2"))));
        QVERIFY(ui->click(QStringLiteral("zorvel-multiselect-select-all-btn")));
        // The button goes off once everything is selected, which shows that the click has been
        // taken in.
        QTRY_VERIFY(!ui->find(QStringLiteral("zorvel-multiselect-select-all-btn"))->isEnabled());
        // The first click takes option 13 out and the second puts it back. The confirmed result
        // must hold all 13 values, including the 12 that the query keeps out of sight.
        QVERIFY(ui->click(QStringLiteral("opt-13")));
        QVERIFY(ui->click(QStringLiteral("opt-13")));
        QVERIFY(ui->click(QStringLiteral("zorvel-multiselect-confirm-btn")));
        QTRY_COMPARE(ev(QStringLiteral("log.join(',')")).toString(),
                     QStringLiteral("multi:1|2|3|4|5|6|7|8|9|10|11|12|13"));
    }

    void cancellingTheMultiSelectChangesNothing()
    {
        QVERIFY(ui->click(QStringLiteral("multi-box")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("opt-1"))));
        QVERIFY(ui->click(QStringLiteral("opt-1")));
        // The clear button is enabled only with something selected, so this proves that the tap
        // reached the list's pending selection. Without it the test would also pass if the tap had
        // done nothing.
        QVERIFY(ui->find(QStringLiteral("zorvel-multiselect-clear-btn"))->isEnabled());
        QVERIFY(ui->click(QStringLiteral("zorvel-multiselect-cancel-btn")));
        QTRY_VERIFY(!ev(QStringLiteral("multi.sheet.isOpen")).toBool());
        // The pending selection is dropped on cancel: the handler is not called, and the field's
        // values stay empty.
        QCOMPARE(ev(QStringLiteral("log.length")).toInt(), 0);
        QCOMPARE(ev(QStringLiteral("multi.values.length")).toInt(), 0);
    }

    void narrowWindowShowsTheListAsASheet()
    {
        // Both steps are needed to leave the dialog form: the override goes off and the window
        // becomes narrow.
        ui->adaptive().setDesktopOverride(false);
        ui->resize(400, 800);
        QVERIFY(ui->click(QStringLiteral("single-box")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("opt-3"))));
        QVERIFY(!ev(QStringLiteral("single.sheet.isDialog")).toBool());
        // The close button belongs to the dialog form and is not shown on the sheet. Picking a
        // tile works the same in both.
        QVERIFY(!isShown(ui->find(QStringLiteral("zorvel-select-close"))));
        QVERIFY(ui->click(QStringLiteral("opt-3")));
        QTRY_COMPARE(ev(QStringLiteral("log.join(',')")).toString(), QStringLiteral("changed:3"));
    }
};

ZM_UI_TEST(SelectScreen);

#include "select_screen.moc"
