// Pages the shell opens outside its route table, on screen: a page pushed as
// a desktop modal (680 x 720 over the search page) that Escape closes, the
// focus back in the search field; a related record pushed from it that
// Escape closes alone while a click on the barrier closes the one beneath;
// a page that is not barrier-dismissible; the same page as a full page on a
// narrow window and as a dialog again when widened; a page of no route that
// refuses to close stays open until it lets go. The workspace branch
// loads every module page of the workspace page table (embedded, with its
// target, without a QML warning) and names a module without a page.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"
#include "features/me/me_notifier.h"
#include "features/me/workspace_pages.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

class ShellRoutesScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    // Every test starts on a file with an expense of 50.00 and its refund of
    // 20.00, written through the ledger builder.
    void init()
    {
        screens::clearApplicationData();
        const qint64 time = QDateTime(QDate(2024, 3, 5), QTime(12, 30)).toMSecsSinceEpoch();
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            const qint64 wallet = b.account(QStringLiteral("钱包"), 100000);
            m_recordId = b.expense(wallet, 5000, time);
            m_refundId = b.refund(m_recordId, wallet, 2000, time + 3600000);
        });
        QVERIFY(start(1280, 800));
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        m_problems = std::make_unique<screens::QmlProblemLog>();
    }

    void cleanup()
    {
        const QStringList problems = m_problems ? m_problems->take() : QStringList();
        m_problems.reset();
        close();
        screens::clearApplicationData();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void pushedPageOpensCentredAndEscapeReturnsTheFocus()
    {
        fw::Router* router = m_parts.scope->router();
        // Over the shell: the focus goes back where it was.
        QTRY_VERIFY(m_window->activeFocusItem());
        QQuickItem* before = m_window->activeFocusItem();
        QCoro::Task<QVariant> overShell =
            router->pushPageForResult(kDetailPage, detailArgs(m_recordId), QSize(680, 720), true);
        QTRY_VERIFY(shownOnScreen(item("detail-amount")));
        QTRY_VERIFY(m_window->activeFocusItem() != before);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);
        QTRY_COMPARE(m_window->activeFocusItem(), before);

        // Over a page with a focused field.
        router->push(QStringLiteral("/search"));
        QTRY_VERIFY(shownOnScreen(item("search-keyword-field")));
        QQuickItem* field = item("search-keyword-field");
        clickItem(field);
        QTRY_VERIFY(field->hasActiveFocus());

        bool closed = false;
        QVariant result = QStringLiteral("untouched");
        auto awaitClose = [](QCoro::Task<QVariant> task, QVariant* out, bool* done) -> QCoro::Task<> {
            *out = co_await std::move(task);
            *done = true;
        };
        QCoro::Task<> waiting = awaitClose(
            router->pushPageForResult(kDetailPage, detailArgs(m_recordId), QSize(680, 720), true), &result, &closed);
        QTRY_VERIFY(shownOnScreen(item("desktop-modal-dialog-surface")));
        QQuickItem* frame = item("desktop-modal-dialog-surface");
        QCOMPARE(frame->width(), 680.0);
        QCOMPARE(frame->height(), 720.0);
        QTRY_VERIFY(shownOnScreen(item("detail-amount")));
        QTRY_COMPARE(item("detail-amount")->property("text").toString(), QStringLiteral("-50.00"));
        QCOMPARE(router->location(), QStringLiteral("/search"));
        QVERIFY(m_parts.scope->popups()->hasActivePopup());
        QVERIFY(!field->hasActiveFocus());

        // The page knows its form: centred, with the close button at the end
        // of its app bar; the search page beneath is a full page.
        QQuickItem* detail = item("record-detail-page");
        QVERIFY(detail);
        QVERIFY(router->isCenteredModalPopupRoute(detail));
        QVERIFY(router->isActivePopupModalRoute(detail));
        QVERIFY(!router->isCenteredModalPopupRoute(field));
        QVERIFY(!router->isActivePopupModalRoute(field));
        QVERIFY(shownOnScreen(item("zorvel-modal-app-bar-close")));
        QVERIFY(!shownOnScreen(item("zorvel-app-bar-back")));
        saveShot(QStringLiteral("desktop-pushed-page"));

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(closed);
        QVERIFY(result.isNull());
        QCOMPARE(router->rootStack()->rowCount(), 1);
        QVERIFY(!item("desktop-modal-dialog-surface"));
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(!m_parts.scope->popups()->hasActivePopup());
    }

    void onlyTheTopPushedPageTakesEscapeAndTheBarrierClosesTheOneBeneath()
    {
        fw::Router* router = m_parts.scope->router();
        QCoro::Task<QVariant> first =
            router->pushPageForResult(kDetailPage, detailArgs(m_recordId), QSize(680, 720), true);
        const QString refundButton = QStringLiteral("view-refund-child-") + m_refundId;
        QTRY_VERIFY(shownOnScreen(findItem(m_window, refundButton, true)));
        clickItem(findItem(m_window, refundButton, true));

        // The refund opens as a second dialog of the detail's own size.
        QTRY_COMPARE(router->rootStack()->rowCount(), 2);
        QTRY_VERIFY(topFrame() && topFrame()->width() == 560.0);
        QCOMPARE(topFrame()->height(), 740.0);
        QTRY_COMPARE(amountsShown(), (QStringList{QStringLiteral("-50.00"), QStringLiteral("+20.00")}));

        // With the focus on a control inside the top page, Escape rises
        // through the page's escape scope and closes that page only.
        // Tab and Backtab keep the focus inside the top dialog, however often
        // they are pressed: the controls behind the barrier are out of reach.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            QTRY_VERIFY2(insideTopDetail(m_window->activeFocusItem()), qPrintable(QString::number(i)));
        }
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(m_window, Qt::Key_Backtab, Qt::ShiftModifier);
            QTRY_VERIFY2(insideTopDetail(m_window->activeFocusItem()), qPrintable(QString::number(i)));
        }
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router->rootStack()->rowCount(), 1);
        QTRY_VERIFY(topFrame() && topFrame()->width() == 680.0);

        // A click inside the dialog leaves it open; one on the barrier closes it.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, topFrame()->mapToScene(QPointF(12, 700)).toPoint());
        QVERIFY(waitSettled());
        QCOMPARE(router->rootStack()->rowCount(), 1);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(30, 400));
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);

        // Pushed without barrier dismissal, only Escape or its close button end it.
        QCoro::Task<QVariant> second =
            router->pushPageForResult(kDetailPage, detailArgs(m_recordId), QSize(680, 720), false);
        QTRY_VERIFY(shownOnScreen(item("desktop-modal-dialog-surface")));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(30, 400));
        QVERIFY(waitSettled());
        QCOMPARE(router->rootStack()->rowCount(), 1);
        QTRY_VERIFY(shownOnScreen(item("zorvel-modal-app-bar-close")));
        clickItem(item("zorvel-modal-app-bar-close"));
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);
    }

    void anyPageCanBePushedAndOneThatRefusesToCloseStays()
    {
        // A page of no route and no screen of the application.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("GuardedPage.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"(
            import QtQuick
            import QtQuick.Controls
            import Zorvelmoor.Features
            FocusScope {
                id: page
                objectName: "guarded-page"
                focus: true
                property var route
                property bool canPop: false
                readonly property bool isModal: !!(route && route.centeredModal)
                DesktopModalEscapeScope {
                    anchors.fill: parent
                    active: page.isModal
                    TextField { objectName: "guarded-field"; focus: true; width: 200 }
                }
            }
        )");
        file.close();
        fw::Router* router = m_parts.scope->router();
        QCoro::Task<QVariant> pushed =
            router->pushPageForResult(QUrl::fromLocalFile(file.fileName()), QVariantMap(), QSize(680, 720), true);
        QTRY_VERIFY(shownOnScreen(item("guarded-field")));
        QCOMPARE(item("desktop-modal-dialog-surface")->width(), 680.0);
        QTRY_VERIFY(item("guarded-field")->hasActiveFocus());
        QVERIFY(router->isCenteredModalPopupRoute(item("guarded-field")));

        // Neither Escape nor the barrier closes it while it refuses.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(30, 400));
        QVERIFY(waitSettled());
        QCOMPARE(router->rootStack()->rowCount(), 1);
        QVERIFY(item("guarded-field")->hasActiveFocus());

        item("guarded-page")->setProperty("canPop", true);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);
    }

    void aNarrowWindowShowsThePushedPageAsAPage()
    {
        fw::Router* router = m_parts.scope->router();
        m_parts.adaptive->setDesktopOverride(false);
        resize(600, 900);
        QTRY_VERIFY(!m_parts.adaptive->useCenteredModalDialog());

        QCoro::Task<QVariant> pushed =
            router->pushPageForResult(kDetailPage, detailArgs(m_recordId), QSize(680, 720), true);
        QTRY_VERIFY(shownOnScreen(item("detail-amount")));
        QQuickItem* detail = item("record-detail-page");
        QVERIFY(!item("desktop-modal-dialog-surface"));
        QTRY_COMPARE(detail->width(), 600.0);
        QVERIFY(!router->isCenteredModalPopupRoute(detail));
        QVERIFY(!router->isActivePopupModalRoute(detail));
        QVERIFY(shownOnScreen(item("zorvel-app-bar-back")));
        saveShot(QStringLiteral("narrow-pushed-page"));

        // Widened, the same page object shows in the dialog frame.
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-modal-dialog-surface")));
        QCOMPARE(item("record-detail-page"), detail);
        QVERIFY(router->isCenteredModalPopupRoute(detail));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);
    }

    void workspaceLoadsTheModulePageFromItsTable()
    {
        fw::Router* router = m_parts.scope->router();
        router->go(QStringLiteral("/workspace?target=%2Frecords%2Fbatch"));
        QTRY_COMPARE(router->currentBranch(), zm::fw::ShellBranch::workspace);
        QTRY_VERIFY(shownOnScreen(item("batch-edit-page")));
        QQuickItem* batch = item("batch-edit-page");
        QVERIFY(batch->property("embedded").toBool());
        QCOMPARE(batch->property("moduleTarget").value<me::HubTarget>().route, QStringLiteral("/records/batch"));

        // Every page of the table loads embedded, with its target, and
        // without a QML warning (the cleanup checks the log).
        for (const me::WorkspacePage& row : me::workspacePages()) {
            router->go(QStringLiteral("/workspace?target=") + QString::fromLatin1(QUrl::toPercentEncoding(row.route)));
            QQuickItem* page = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((page = embeddedModulePage(row.route)), qPrintable(row.route), 10000);
            QVERIFY2(!shownOnScreen(item(qPrintable(QStringLiteral("module-page-") + row.route))),
                     qPrintable(row.route));
            QQuickTest::qWaitForPolish(m_window, 2000);
        }

        // From the integration hub on its MCP tab to another module and back,
        // as a user clicks through the hub: each page gets its target, and the
        // module shown before leaves no warning behind.
        router->go(QStringLiteral("/workspace?target=%2Fautomation%2Fmcp"));
        QTRY_VERIFY_WITH_TIMEOUT(embeddedModulePage(QStringLiteral("/automation/url-scheme")), 10000);
        QTRY_VERIFY(shownOnScreen(item("mcp_settings_page")));
        QVERIFY(!shownOnScreen(item("batch-edit-page")));
        router->go(QStringLiteral("/workspace?target=%2Fbudget"));
        QTRY_VERIFY_WITH_TIMEOUT(embeddedModulePage(QStringLiteral("/budget")), 10000);
        QVERIFY(!embeddedModulePage(QStringLiteral("/automation/url-scheme")));
        router->go(QStringLiteral("/workspace?target=%2Fautomation%2Furl-scheme"));
        QTRY_VERIFY_WITH_TIMEOUT(embeddedModulePage(QStringLiteral("/automation/url-scheme")), 10000);
        QTRY_VERIFY(shownOnScreen(item("url_scheme_page")));
        QVERIFY(!embeddedModulePage(QStringLiteral("/budget")));
        QQuickTest::qWaitForPolish(m_window, 2000);
    }

private:
    // The page shown embedded by the workspace for `route`, if one shows.
    QQuickItem* embeddedModulePage(const QString& route)
    {
        QQuickItem* found = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (found)
                return;
            if (i->isVisible() && i->property("embedded").toBool()
                && i->property("moduleTarget").value<me::HubTarget>().route == route) {
                found = i;
                return;
            }
            for (QQuickItem* child : i->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        return found;
    }

    inline static const QUrl kDetailPage{QStringLiteral("qrc:/Zorvelmoor/Features/RecordDetailPage.qml")};

    static QVariantMap detailArgs(const QString& id) { return {{QStringLiteral("id"), id}}; }

    // The dialog frame of the top root route (layers follow the stack order
    // among their siblings), if one shows.
    QQuickItem* topFrame()
    {
        QQuickItem* top = nullptr;
        collectNamed(m_window->contentItem(), QStringLiteral("desktop-modal-dialog-surface"), [&top](QQuickItem* i) {
            if (i->isVisible())
                top = i;
        });
        return top;
    }
    // Whether `item` lies inside the record detail of the top route.
    bool insideTopDetail(QQuickItem* item)
    {
        if (!item)
            return false;
        QQuickItem* detail = nullptr;
        collectNamed(m_window->contentItem(), QStringLiteral("record-detail-page"), [&detail](QQuickItem* i) {
            if (i->isVisible())
                detail = i;
        });
        for (QQuickItem* i = item; i; i = i->parentItem()) {
            if (i == detail)
                return i != item;
        }
        return false;
    }
    // The amounts of the record details shown, bottom first.
    QStringList amountsShown()
    {
        QStringList out;
        collectNamed(m_window->contentItem(), QStringLiteral("detail-amount"), [&out](QQuickItem* i) {
            if (i->isVisible())
                out.append(i->property("text").toString());
        });
        return out;
    }
    static void collectNamed(QQuickItem* root, const QString& name, const std::function<void(QQuickItem*)>& found)
    {
        if (!root)
            return;
        if (root->objectName() == name)
            found(root);
        for (QQuickItem* child : root->childItems())
            collectNamed(child, name, found);
    }

    void resize(int w, int h)
    {
        m_window->resize(w, h);
        QVERIFY(screens::showExposed(m_window));
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), w);
        QTRY_COMPARE(m_window->contentItem()->width(), qreal(w));
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        m_window->contentItem()->update();
        swapped.wait(500);
    }

    QString m_recordId;
    QString m_refundId;
    std::unique_ptr<screens::QmlProblemLog> m_problems;
};

ZM_SCREEN_TEST_MAIN(ShellRoutesScreenTest)
#include "shell_routes_screen_test.moc"
