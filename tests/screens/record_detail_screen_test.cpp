// The record detail on screen: a reimbursable expense with a refund and two
// reimbursements opened at "/record/<id>" at 1280 x 800 shows its links card
// and related-record buttons; the receipt dialog opens over it; a record
// clicked on the wide home opens its detail in the side pane, where refunds
// (with the shared date-time picker), the receipt and deleting work; a record
// that does not exist shows only its message; on a narrow window the detail
// is a page whose large amount fits its card and which Escape closes; the
// receipt dialog stays usable whatever its file panel answers; the advance
// settlement form's check box decides between a partial and a final
// settlement.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there and the
// receipt PNG (run it under Xvfb with QT_QPA_PLATFORM=xcb for pictures with
// backgrounds).
#include "screens/screen_app.h"
#include "app/app_root.h"
#include "app/app_setup.h"
#include "features/framework/app_providers.h"
#include "ui/kit/adaptive.h"
#include "data/ledger/ledger_service.h"
#include "features/framework/app_scope.h"
#include "features/record_detail/picker_style_writer.h"
#include "features/record_detail/receipt_painter.h"
#include "features/record_detail/record_receipt_notifier.h"
#include "main.h"
#include "core/failure.h"
#include "data/db/connection.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <stdexcept>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

// The receipt's save panel: records the name it proposes and answers a
// path in `folder`, or a dismissal when told.
class ReceiptSavePanel : public files::FileChooser {
public:
    explicit ReceiptSavePanel(QString folder) : m_folder(std::move(folder)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString fileName,
                                                           std::optional<files::FileTypeGroup> group) override
    {
        proposedName = fileName;
        proposedGroup = group;
        if (cancel)
            co_return std::nullopt;
        co_return QDir(m_folder).filePath(fileName);
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
    bool cancel = false;
    QString proposedName;
    std::optional<files::FileTypeGroup> proposedGroup;

private:
    QString m_folder;
};

// Sets an environment variable for its lifetime, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Whether a button under `root` (its items and their visual children) shows
// `text`.
bool findButtonText(QQuickItem* root, const QString& text)
{
    if (!root)
        return false;
    if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
        return true;
    const QList<QQuickItem*> children = root->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&text](QQuickItem* child) { return findButtonText(child, text); });
}

} // namespace

class RecordDetailScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase() { screens::clearApplicationData(); }

    void init() { QVERIFY(start(1280, 800)); }

    void cleanup() { close(); }

    void cleanupTestCase() { screens::clearApplicationData(); }

    void reimbursableExpenseShowsItsLinksAndReceipt()
    {
        DatabasePtr database = run(m_parts.scope->container()->read(databaseProvider));
        ledger::LedgerService service(database);
        ledger::NewAsset card;
        card.fields.name = QStringLiteral("招商银行卡");
        card.openingBalance = Money::minor(500000);
        const qint64 cardId = run(service.createAsset(QStringLiteral("a1"), card));
        ledger::RecordDraft draft;
        draft.type = ledger::RecordType::reimbursableExpense;
        draft.money = Money::minor(10000);
        draft.bookId = 1;
        draft.recordTime = QDateTime(QDate(2024, 3, 5), QTime(12, 30), Qt::LocalTime).toMSecsSinceEpoch();
        draft.categoryId = 1;
        draft.fromAssetId = cardId;
        draft.remark = QStringLiteral("出差午餐");
        const QString id = run(service.createRecord(QStringLiteral("s1"), draft));
        const qint64 later = draft.recordTime + 86400000;
        run(service.addRefund(QStringLiteral("r1"), id,
                              ledger::ChildRecordDraft{Money::minor(2000), cardId, later, {}}));
        run(service.addReimbursement(QStringLiteral("b1"), id,
                                     ledger::ChildRecordDraft{Money::minor(3000), cardId, later, {}}));
        run(service.addReimbursement(QStringLiteral("b2"), id,
                                     ledger::ChildRecordDraft{Money::minor(6000), cardId, later, {}}));

        m_parts.scope->router()->push(QStringLiteral("/record/") + id);
        QTRY_VERIFY_WITH_TIMEOUT(item("detail-amount"), 10000);
        QTRY_COMPARE(item("detail-amount")->property("text").toString(), QStringLiteral("-100.00"));
        QTRY_VERIFY(item("refunded"));
        QVERIFY(item("reimbursed"));
        QVERIFY(item("add-refund"));
        QVERIFY(item("add-reimbursement"));
        QVERIFY(item("edit"));
        QVERIFY(item("duplicate-record"));
        QVERIFY(item("delete"));
        saveShot(QStringLiteral("record-detail"));

        click("open-receipt-button");
        QTRY_VERIFY_WITH_TIMEOUT(item("receipt-ticket") && item("receipt-ticket")->height() > 300, 10000);
        QVERIFY(item("receipt-save-btn"));
        QVERIFY(!item("receipt-share-btn"));
        saveShot(QStringLiteral("record-detail-receipt"));

        if (!m_shots.isEmpty()) {
            record_detail::RecordReceiptNotifier receipt;
            receipt.setContainer(m_parts.scope->container());
            receipt.setFont(m_window->property("font").value<QFont>());
            receipt.setRecordId(id);
            QTRY_COMPARE(receipt.status(), QStringLiteral("ready"));
            QTRY_VERIFY(receipt.receipt()->line(QStringLiteral("已报销")).has_value());
            QTRY_COMPARE(receipt.receipt()->line(QStringLiteral("账户")).value_or(QString()),
                         QStringLiteral("招商银行卡"));
            QTRY_COMPARE(receipt.receipt()->line(QStringLiteral("分类")).value_or(QString()), QStringLiteral("餐饮"));
            const QImage image = record_detail::renderReceiptImage(*receipt.receipt(), 340,
                                                                   m_window->property("font").value<QFont>(), 2.0);
            QVERIFY(image.save(m_shots + QStringLiteral("/receipt.png")));
        }
    }

    void receiptIsSavedAsPngTwiceTheTicket()
    {
        DatabasePtr database = run(m_parts.scope->container()->read(databaseProvider));
        const qint64 time = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
        run(database->write([time](db::Connection& c) {
            c.execute(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, record_cat_id, "
                                     "account_book_id) VALUES ('a1b2-c3d4-e5f6', 0, 3580, ?1, 1, 1)"),
                      db::SqlArgs{time});
            return 0;
        }));
        QTemporaryDir folder;
        auto panel = std::make_shared<ReceiptSavePanel>(folder.path());
        record_detail::RecordReceiptNotifier receipt;
        receipt.setFileAccess(std::make_shared<files::FileAccess>(panel));
        receipt.setContainer(m_parts.scope->container());
        receipt.setFont(m_window->property("font").value<QFont>());
        receipt.setRecordId(QStringLiteral("a1b2-c3d4-e5f6"));
        QTRY_COMPARE(receipt.status(), QStringLiteral("ready"));

        panel->cancel = true;
        runVoid(receipt.saveAsync(340));
        QCOMPARE(receipt.feedback(), QString());
        QVERIFY(!receipt.busy());

        panel->cancel = false;
        runVoid(receipt.saveAsync(340));
        QCOMPARE(receipt.feedback(), QStringLiteral("小票图片已保存：receipt_20240305_a1b2c3d4.png"));
        QVERIFY(!receipt.feedbackIsError());
        QCOMPARE(panel->proposedName, QStringLiteral("receipt_20240305_a1b2c3d4.png"));
        QCOMPARE(panel->proposedGroup->label, QStringLiteral("PNG 图片 (*.png)"));
        QFile saved(QDir(folder.path()).filePath(panel->proposedName));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QImage image = QImage::fromData(saved.readAll(), "PNG");
        QCOMPARE(image.width(), 680);
        QVERIFY(image.height() > 400);

        runVoid(receipt.saveAsync(0));
        QCOMPARE(receipt.feedback(), QStringLiteral("小票画布尚未就绪，请稍后重试"));
        QVERIFY(receipt.feedbackIsError());
    }

    void receiptDialogStaysUsableWhateverTheFilePanelAnswers()
    {
        // The panel proposes the user's pictures folder, or the home folder
        // while there is none: here in a temporary home, so the test controls
        // them and writes nothing of the real user's.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const ScopedEnvironment homeVariable("HOME", home.path());
        const ScopedEnvironment configVariable("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")));
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QCOMPARE(pictures, home.filePath(QStringLiteral("Pictures")));
        QVERIFY(!QFileInfo::exists(pictures));
        const QString inHome = home.filePath(QStringLiteral("receipt_20240305_panel1.png"));
        const QString target = pictures + QStringLiteral("/receipt_20240305_panel1.png");

        DatabasePtr database = run(m_parts.scope->container()->read(databaseProvider));
        const qint64 time = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
        run(database->write([time](db::Connection& c) {
            c.execute(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, record_cat_id, "
                                     "account_book_id) VALUES ('panel-1', 0, 990, ?1, 1, 1)"),
                      db::SqlArgs{time});
            return 0;
        }));
        m_parts.scope->router()->push(QStringLiteral("/record/panel-1"));
        QTRY_VERIFY_WITH_TIMEOUT(item("open-receipt-button"), 10000);
        click("open-receipt-button");
        QTRY_VERIFY_WITH_TIMEOUT(item("receipt-ticket") && item("receipt-ticket")->height() > 200, 10000);
        QQuickItem* root = findItem(m_window, QStringLiteral("record-receipt-root"));
        QVERIFY(root);
        QObject* panel = root->findChild<QObject*>(QStringLiteral("receipt-save-file-dialog"));
        QVERIFY(panel);
        auto usable = [this] {
            return item("receipt-save-btn") && item("receipt-save-btn")->isEnabled() && item("receipt-close-btn")
                && item("receipt-close-btn")->isEnabled();
        };
        auto feedback = [this] {
            return item("receipt-feedback-text") ? item("receipt-feedback-text")->property("text").toString()
                                                 : QString();
        };
        QVERIFY(usable());

        // A panel that cannot be shown (nowhere to show it, as when its QML
        // fails to load): the message with its reason, and the buttons come
        // back.
        const QVariant overlay = panel->property("parent");
        QVERIFY(panel->setProperty("parent", QVariant::fromValue<QQuickItem*>(nullptr)));
        QTest::ignoreMessage(QtWarningMsg, "the save panel could not be shown");
        click("receipt-save-btn");
        QTRY_COMPARE(feedback(), QStringLiteral("文件未完成保存：无法打开保存对话框"));
        QVERIFY(usable());
        QVERIFY(!panel->property("visible").toBool());
        QVERIFY(panel->setProperty("parent", overlay));

        // The panel shows (its QML loads), saves in Chinese, and the buttons
        // wait for it; without a pictures folder it proposes the home folder.
        click("receipt-save-btn");
        QTRY_VERIFY(panel->property("visible").toBool());
        QVERIFY(!item("receipt-save-btn")->isEnabled());
        QCOMPARE(panel->property("selectedFile").toUrl(), QUrl::fromLocalFile(inHome));
        QCOMPARE(panel->property("fileMode").toInt(), 2); // FileDialog.SaveFile
        QTRY_VERIFY(findButtonText(m_window->contentItem(), QStringLiteral("保存")));
        QVERIFY(findButtonText(m_window->contentItem(), QStringLiteral("取消")));
        QVERIFY(!findButtonText(m_window->contentItem(), QStringLiteral("Open")));
        // Qt's own texts are the Chinese ones.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        // Closed without a choice: no message, the buttons come back.
        QVERIFY(QMetaObject::invokeMethod(panel, "reject"));
        QTRY_VERIFY(usable());
        QVERIFY(!item("receipt-feedback-text"));

        // The proposed file cannot be written: a folder of that name is in
        // the way (which stops root as well). The write's failure message,
        // and the buttons come back.
        QVERIFY(QDir().mkpath(inHome));
        click("receipt-save-btn");
        QTRY_VERIFY(panel->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(panel, "accept"));
        QTRY_VERIFY(usable());
        QTRY_COMPARE(feedback(), QStringLiteral("文件未完成保存"));
        QVERIFY(QFileInfo(inHome).isDir());
        QVERIFY(QDir(inHome).removeRecursively());

        // Accepted as proposed: saved in the home folder.
        click("receipt-save-btn");
        QTRY_VERIFY(panel->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(panel, "accept"));
        QTRY_VERIFY(usable());
        QTRY_COMPARE(feedback(), QStringLiteral("小票图片已保存：receipt_20240305_panel1.png"));
        QCOMPARE(QImage(inHome).width(), int(2 * item("receipt-ticket")->width()));

        // Once the pictures folder exists the panel proposes it.
        QVERIFY(QDir().mkpath(pictures));
        click("receipt-save-btn");
        QTRY_VERIFY(panel->property("visible").toBool());
        QCOMPARE(panel->property("selectedFile").toUrl(), QUrl::fromLocalFile(target));
        QVERIFY(QMetaObject::invokeMethod(panel, "accept"));
        QTRY_VERIFY(usable());
        QTRY_COMPARE(feedback(), QStringLiteral("小票图片已保存：receipt_20240305_panel1.png"));
        QCOMPARE(QImage(target).width(), int(2 * item("receipt-ticket")->width()));

        // Escape closes the dialog.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!root->property("isOpen").toBool());
        QTRY_VERIFY(!item("receipt-ticket")); // its closing transition has ended
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/record/panel-1"));

        // The page goes while a save waits for the panel: nothing is left
        // waiting (the leak check of the test build would see it).
        click("open-receipt-button");
        QTRY_VERIFY(root->property("isOpen").toBool());
        click("receipt-save-btn");
        QTRY_VERIFY(panel->property("visible").toBool());
        m_parts.scope->router()->pop();
        QTRY_VERIFY(!item("open-receipt-button"));
    }

    void recordOpenedFromTheHomeShowsItsDetailInThePane()
    {
        DatabasePtr database = run(m_parts.scope->container()->read(databaseProvider));
        ledger::LedgerService service(database);
        ledger::NewAsset wallet;
        wallet.fields.name = QStringLiteral("钱包");
        wallet.openingBalance = Money::minor(100000);
        const qint64 walletId = run(service.createAsset(QStringLiteral("pane-a1"), wallet));
        ledger::RecordDraft draft;
        draft.type = ledger::RecordType::expense;
        draft.money = Money::minor(3580);
        draft.bookId = 1;
        draft.recordTime = QDateTime::currentMSecsSinceEpoch();
        draft.categoryId = 1;
        draft.assetId = walletId;
        draft.remark = QStringLiteral("和同事午餐");
        const QString id = run(service.createRecord(QStringLiteral("pane-s1"), draft));

        // The home is the first screen; a click on the row opens the pane.
        const QString rowName = QStringLiteral("record-") + id;
        QTRY_VERIFY_WITH_TIMEOUT(findItem(m_window, rowName, true), 10000);
        clickItem(findItem(m_window, rowName, true));
        QQuickItem* pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pane = findItem(m_window, QStringLiteral("pane-record-") + id, true)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(pane, QStringLiteral("detail-amount"), true), 10000);
        QTRY_COMPARE(findItem(pane, QStringLiteral("detail-amount"), true)->property("text").toString(),
                     QStringLiteral("-35.80"));
        QCOMPARE(int(item("home-record-detail-pane")->width()), 392);
        for (const char* name : {"detail-fields-card", "close-record-detail-pane", "open-receipt-button", "add-refund",
                                 "edit", "duplicate-record", "delete"})
            QVERIFY2(shownOnScreen(findItem(pane, QString::fromUtf8(name), true)), name);
        QVERIFY(!findItem(pane, QStringLiteral("detail-missing-text"), true));
        // The bar's receipt button stands just before the close button.
        QQuickItem* receiptButton = findItem(pane, QStringLiteral("open-receipt-button"), true);
        QQuickItem* closeButton = findItem(pane, QStringLiteral("close-record-detail-pane"), true);
        QTRY_VERIFY(receiptButton->mapToScene(QPointF(receiptButton->width(), 0)).x()
                    <= closeButton->mapToScene(QPointF(0, 0)).x());
        QVERIFY(receiptButton->mapToScene(QPointF(0, 0)).x() > pane->mapToScene(QPointF(pane->width() / 2, 0)).x());
        saveShot(QStringLiteral("record-detail-pane-1280x800"));

        // The narrow window shows the detail as its own page.
        if (!m_shots.isEmpty()) {
            m_window->resize(600, 900);
            QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), 600);
            m_parts.scope->router()->push(QStringLiteral("/record/") + id);
            QTRY_VERIFY_WITH_TIMEOUT(item("detail-amount"), 10000);
            QTest::mouseMove(m_window, QPoint(300, 880));
            saveShot(QStringLiteral("record-detail-600x900"));
            m_parts.scope->router()->pop();
            m_window->resize(1280, 800);
            QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), 1280);
            QTRY_VERIFY_WITH_TIMEOUT((pane = findItem(m_window, QStringLiteral("pane-record-") + id, true)), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(findItem(pane, QStringLiteral("add-refund"), true), 10000);
        }

        // A refund from the pane, its time picked with the shared picker; a
        // style switched there is stored at once.
        clickItem(findItem(pane, QStringLiteral("add-refund"), true));
        QTRY_VERIFY_WITH_TIMEOUT(item("link-datetime-tile"), 10000);
        click("link-datetime-tile");
        QTRY_VERIFY(item("link-datetime-picker"));
        QVERIFY(!item("link-amount"));
        click("dt-toggle-style-btn");
        QTRY_VERIFY_WITH_TIMEOUT(run(record_detail::readDiyToolbarConfig(database)).datePickerStyle()
                                     == entry::RecordDatePickerStyle::wheel,
                                 10000);
        saveShot(QStringLiteral("record-detail-refund-picker"));
        click("dt-confirm-btn");
        QTRY_VERIFY(item("link-amount"));
        QVERIFY(!item("link-datetime-picker"));
        item("link-amount")->setProperty("text", QStringLiteral("12"));
        click("link-save");
        QTRY_VERIFY_WITH_TIMEOUT(findItem(pane, QStringLiteral("refunded"), true), 10000);
        QVERIFY(findItem(m_window, QStringLiteral("pane-record-") + id, true));

        // The receipt opens from the pane.
        clickItem(findItem(pane, QStringLiteral("open-receipt-button"), true));
        QTRY_VERIFY_WITH_TIMEOUT(item("receipt-ticket") && item("receipt-ticket")->height() > 300, 10000);
        click("receipt-close-btn");
        QTRY_VERIFY(!item("receipt-ticket"));

        // The row's menu opens the same receipt directly.
        {
            QQuickItem* row = findItem(m_window, rowName, true);
            QVERIFY(row);
            clickItem(row, Qt::RightButton);
        }
        auto menuOpened = [&] {
            QQuickItem* entry = item("home-menu-receipt");
            QObject* menu = entry ? entry->property("menu").value<QObject*>() : nullptr;
            return menu && menu->property("opened").toBool(); // after its opening transition
        };
        QTRY_VERIFY_WITH_TIMEOUT(menuOpened(), 10000);
        click("home-menu-receipt");
        QTRY_VERIFY_WITH_TIMEOUT(item("receipt-ticket") && item("receipt-ticket")->height() > 300, 10000);
        click("receipt-close-btn");
        QTRY_VERIFY(!item("receipt-ticket"));

        // Deleting from the pane closes it.
        clickItem(findItem(pane, QStringLiteral("delete"), true));
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 10000);
        click("zorvel-confirm-ok");
        QTRY_VERIFY_WITH_TIMEOUT(!item("home-record-detail-pane"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(m_window, rowName, true), 10000);
    }

    void narrowDetailPageFitsALargeAmountAndClosesWithEscape()
    {
        DatabasePtr database = run(m_parts.scope->container()->read(databaseProvider));
        ledger::LedgerService service(database);
        ledger::RecordDraft draft;
        draft.type = ledger::RecordType::expense;
        draft.money = Money::minor(1234567890123);
        draft.bookId = 1;
        draft.recordTime = QDateTime::currentMSecsSinceEpoch();
        draft.categoryId = 1;
        const QString id = run(service.createRecord(QStringLiteral("narrow-s1"), draft));

        m_window->resize(600, 900);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), 600);
        fw::Router* router = m_parts.scope->router();
        router->push(QStringLiteral("/record/") + id);
        QTRY_VERIFY_WITH_TIMEOUT(item("detail-amount"), 10000);
        QTRY_COMPARE(item("detail-amount")->property("text").toString(), QStringLiteral("-12345678901.23"));
        QVERIFY(!shownOnScreen(item("desktop-modal-dialog-surface")));

        // The amount stays inside its card.
        QQuickItem* amount = item("detail-amount");
        QQuickItem* card = item("detail-header-card");
        QQuickTest::qWaitForPolish(m_window);
        QVERIFY(amount->property("paintedWidth").toReal() <= amount->width() + 0.5);
        const QRectF amountBox = amount->mapRectToScene(QRectF(0, 0, amount->width(), amount->height()));
        const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QVERIFY(cardBox.contains(amountBox));
        saveShot(QStringLiteral("record-detail-600x900-large"));

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);
    }

    void settlementFormTakesTheFinishChoiceFromItsCheckBox()
    {
        DatabasePtr database = run(m_parts.scope->container()->read(databaseProvider));
        ledger::LedgerService service(database);
        ledger::NewAsset wallet;
        wallet.fields.name = QStringLiteral("钱包");
        wallet.openingBalance = Money::minor(100000);
        const qint64 walletId = run(service.createAsset(QStringLiteral("settle-a1"), wallet));
        ledger::RecordDraft draft;
        draft.type = ledger::RecordType::advanceExpense;
        draft.money = Money::minor(10000);
        draft.bookId = 1;
        draft.recordTime = QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch();
        draft.categoryId = 1;
        draft.assetId = walletId;
        const QString id = run(service.createRecord(QStringLiteral("settle-s1"), draft));
        m_parts.scope->router()->push(QStringLiteral("/record/") + id);
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("settle-advance")), 10000);

        // Settles 40.00 of the 100.00 with the kit's check box ticked off and
        // closes the settlement record the detail then opens over itself.
        auto settle = [&](bool finish) {
            QTRY_VERIFY_WITH_TIMEOUT(item("settle-advance")->isEnabled(), 10000);
            click("settle-advance");
            QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("settle-finish")), 10000);
            QVERIFY(item("settle-finish")->property("checked").toBool()); // ticked by default
            if (!finish) {
                saveShot(QStringLiteral("record-detail-settlement"));
                click("settle-finish");
                QTRY_VERIFY(!item("settle-finish")->property("checked").toBool());
            }
            typeInto("settle-amount", QStringLiteral("\b\b\b\b\b\b40"));
            QTRY_COMPARE(item("settle-amount")->property("text").toString(), QStringLiteral("40"));
            click("settle-save");
            QTRY_VERIFY_WITH_TIMEOUT(!item("settle-form"), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->rootStack()->rowCount(), 2, 10000);
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 1);
        };
        const auto settlements = [&] {
            return run(database->read([](db::Connection& c) {
                return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM record WHERE type = 0"))
                    .front()
                    .intValue(u"n")
                    .value_or(0);
            }));
        };

        const qint64 before = settlements(); // other cases share the file

        // Unticked: a partial settlement, the advance stays open.
        settle(false);
        QCOMPARE(settlements(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("settle-advance")), 10000);

        // Left ticked: this settlement closes it, no settle action remains.
        settle(true);
        QCOMPARE(settlements(), before + 2);
        QTRY_VERIFY_WITH_TIMEOUT(!item("settle-advance"), 10000);
    }

    void missingRecordShowsOnlyItsMessage()
    {
        m_parts.scope->router()->push(QStringLiteral("/record/no-such-id"));
        QTRY_VERIFY_WITH_TIMEOUT(item("detail-missing-text"), 10000);
        QVERIFY(!item("open-receipt-button"));
        QVERIFY(!item("detail-header-card"));
    }
};

ZM_SCREEN_TEST_MAIN(RecordDetailScreenTest)
#include "record_detail_screen_test.moc"
