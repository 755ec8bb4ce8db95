// The bank-card memos at 1280 x 800 and 600 x 900: the empty pages, the
// filter control sliding the pages and a swipe setting the filter, a memo
// added through the editor (the number typed with a hyphen, the logo
// recognised from the name, the icon picker confirmed unchanged), the tile
// masked and revealed one by one and all at once, the copies to the
// clipboard, the editor opened on a memo, and the deletion after its
// question; on the narrow window, a second memo dragged below the first by a
// long press; every write read back from the database file.
//
// The bill images library at 1280 x 800 and 600 x 900 over a real
// attachments directory: the empty library, the summary with an unused file,
// the month sections, the entry view taking an image off one record (the
// other record keeps it), and the cleanup after its question, which leaves
// the ".TMP" file; read back from the database file and the directory.
//
// The bill-image strip in the record detail (read-only, the preview) and in
// the record editor (a picture picked through the file access, another one
// removed, the record's images written with its save only), at both sizes.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "data/attachment/bill_attachment_service.h"
#include "features/bank_card/bank_card_providers.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "support/scripted_chooser.h"
#include "support/steady_click.h"
#include "features/backup/backup_public.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

using namespace zm;

namespace {

class ToolsImagesCardsScreenTest : public screens::ScreenTest {
    Q_OBJECT

    bool shown(const QString& name)
    {
        QQuickItem* it = item(name.toUtf8().constData());
        return it && it->isVisible();
    }
    void clickNamed(const QString& name) { click(name.toUtf8().constData()); }
    QString cardRow()
    {
        return text(QStringLiteral("SELECT card_type || '|' || card_name || '|' || card_no || '|' || card_owner || '|' "
                                   "|| sort || '|' || card_asset_id FROM bank_card ORDER BY id LIMIT 1"));
    }
    // The memos' ids in their shown order (by sort, as the list reads them).
    QString order()
    {
        return text(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM bank_card ORDER BY sort ASC, "
                                   "create_date DESC, id DESC)"));
    }
    // A long press on the tile `name`, held past the platform's press-and-hold
    // interval (which starts the drag), then a move of `dy` pixels and the release.
    void longPressDrag(const QString& name, int dy)
    {
        QQuickItem* from = item(name.toUtf8().constData());
        QVERIFY(from);
        const QPoint start = from->mapToScene(QPointF(from->width() / 2, 24)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window, start + QPoint(0, dy * i / steps));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(0, dy));
    }
    int pagerIndex() { return item("bank_cards_page_view")->property("currentIndex").toInt(); }
    std::optional<qint64> filter() { return bank_card::BankCardFilterNotifier::value(*m_parts.scope->container()); }
    void openCards()
    {
        m_parts.scope->router()->push(QStringLiteral("/bank-cards"));
        QTRY_VERIFY_WITH_TIMEOUT(item("bank_cards_page"), 10000);
        QVERIFY(waitSettled());
    }
    // Adds the memo of the end-to-end story through the editor.
    void addCmbCard()
    {
        click("add_bank_card_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
        typeInto("bank_card_name_input", QStringLiteral("招商银行储蓄卡"));
        QTRY_VERIFY(item("bank_card_icon_picker_trigger")
                        ->property("subtitle")
                        .toString()
                        .endsWith(QStringLiteral("（已按名称自动关联）")));
        typeInto("bank_card_no_input", QStringLiteral("6225 8802-1234 5678x"));
        QCOMPARE(textOf("bank_card_no_input"), QStringLiteral("6225 8802-1234 5678"));
        QCOMPARE(textOf("editor_grouped_preview"), QStringLiteral("6225 8802 1234 5678"));
        typeInto("bank_card_owner_input", QStringLiteral("张三"));
        saveShot(QStringLiteral("bank-card-editor-%1").arg(m_window->width()));
        click("save_bank_card_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
    }

    static QByteArray png(QColor colour)
    {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    QString m_p1, m_p2;
    QTemporaryDir m_sources;
    QString attachments() const { return attachment::BillAttachmentService::defaultAttachmentsDirectory(); }
    // A on 5 March 2024 with p1 and p2, B on 2 April 2024 with p1, an unused
    // 1,024-byte file and a temporary file beside them.
    void seedImages()
    {
        const QString dir = attachments();
        m_p1 = attachment::BillAttachmentService::saveImageBytesIn(dir, png(Qt::red), std::nullopt);
        m_p2 = attachment::BillAttachmentService::saveImageBytesIn(dir, png(Qt::darkGreen), std::nullopt);
        const QString p1 = m_p1, p2 = m_p2;
        screens::seedApplicationDatabase([p1, p2](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 10000);
            b.expense(cash, 1250, QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch(),
                      {.remark = QStringLiteral("午餐小票"), .id = QStringLiteral("A")});
            b.expense(cash, 300, QDateTime(QDate(2024, 4, 2), QTime(9, 0)).toMSecsSinceEpoch(),
                      {.id = QStringLiteral("B")});
            b.connection().execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'A'"),
                                   {p1 + QLatin1Char(',') + p2});
            b.connection().execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'B'"), {p1});
        });
        for (const auto& [name, bytes] : {std::pair{QStringLiteral("o.png"), QByteArray(1024, 'o')},
                                          std::pair{QStringLiteral("x.TMP"), QByteArray(8, 'x')}}) {
            QFile f(QDir(dir).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
    void openImages()
    {
        m_parts.scope->router()->push(QStringLiteral("/attachments"));
        QTRY_VERIFY_WITH_TIMEOUT(item("bill_images_page"), 10000);
        QVERIFY(waitSettled());
    }

    // The strip of record A in its detail, its preview, then in its editor:
    // a blue picture added, p2 removed, saved.
    void stripInDetailAndEditor(int width, int height)
    {
        seedImages();
        QVERIFY(start(width, height));
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
        const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
        auto chooser = std::make_shared<test::ScriptedOpenChooser>();
        const QString blue = QDir(m_sources.path()).filePath(QStringLiteral("blue.png"));
        {
            QFile f(blue);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(png(Qt::blue));
        }
        chooser->answers = {blue};
        m_parts.scope->container()->setState(backupFileAccessProvider, std::make_shared<files::FileAccess>(chooser));

        m_parts.scope->router()->push(QStringLiteral("/record/A"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("detail-attachment-strip")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("att-thumb-") + m_p2), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("att-strip-header"), QStringLiteral("图片附件（2/9）"));
        QVERIFY(!shown(QStringLiteral("att-strip-add-btn")));
        QVERIFY(!shown(QStringLiteral("att-remove-") + m_p1));
        saveShot(QStringLiteral("bill-strip-detail-") + size);
        clickNamed(QStringLiteral("att-thumb-") + m_p1);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("att-preview-close")), 5000);
        QVERIFY(waitSettled());
        QVERIFY(shown(QStringLiteral("attachment-zoom")));
        saveShot(QStringLiteral("bill-strip-preview-") + size);
        click("att-preview-close");
        QTRY_VERIFY(!item("att-preview-close"));
        m_parts.scope->router()->pop();
        QVERIFY(waitSettled());

        m_parts.scope->router()->push(QStringLiteral("/record/A/edit"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("record-attachment-strip")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("att-thumb-") + m_p2), 10000);
        QVERIFY(waitSettled());
        click("att-strip-add-btn");
        const QString added = attachment::BillAttachmentService::attachmentFileNameFor(png(Qt::blue), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("att-thumb-") + added), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("att-strip-header"), QStringLiteral("图片附件（3/9）"));
        saveShot(QStringLiteral("bill-strip-editor-") + size);
        clickNamed(QStringLiteral("att-remove-") + m_p2);
        QTRY_VERIFY(!item(("att-thumb-" + m_p2).toUtf8().constData()));
        // Nothing is written before the record's save.
        QCOMPARE(text(QStringLiteral("SELECT images FROM record WHERE record_id = 'A'")),
                 m_p1 + QLatin1Char(',') + m_p2);
        click(width < 1000 ? "editor-save-btn" : "desktop-save-button");
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("SELECT images FROM record WHERE record_id = 'A'")),
                                  m_p1 + QLatin1Char(',') + added, 10000);
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init() { screens::clearApplicationData(); }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void memosAtDesktopSize()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        QVERIFY(start(1280, 800));
        openCards();
        QVERIFY(shown(QStringLiteral("bank_cards_empty_state")));
        saveShot(QStringLiteral("bank-cards-empty-1280x800"));

        // The control slides the pages; a swipe back sets the filter.
        click("card_filter_1");
        QTRY_COMPARE(pagerIndex(), 2);
        QCOMPARE(filter(), std::optional<qint64>(1));
        QVERIFY(shown(QStringLiteral("bank_cards_empty_state")));
        QMetaObject::invokeMethod(item("bank_cards_page_view"), "setCurrentIndex", Q_ARG(int, 1));
        QVERIFY(waitSettled());
        QCOMPARE(filter(), std::optional<qint64>(0));
        click("card_filter_all");
        QTRY_COMPARE(pagerIndex(), 0);

        addCmbCard();
        QCOMPARE(cardRow(), QStringLiteral("0|招商银行储蓄卡|6225880212345678|张三|-1|-1"));
        const QString id = text(QStringLiteral("SELECT id FROM bank_card"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("card_no_display_") + id), 10000);
        QCOMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("**** 5678"));
        saveShot(QStringLiteral("bank-cards-masked-1280x800"));

        // A masked tile copies every digit, and says so.
        clickNamed(QStringLiteral("copy_card_no_") + id);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("6225880212345678"));
        QTRY_COMPARE(textOf("shell-message-text"), QStringLiteral("已复制卡号"));
        clickNamed(QStringLiteral("copy_card_full_") + id);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("招商银行储蓄卡（储蓄卡）\n卡号：6225 8802 1234 5678\n持卡人：张三"));
        QTRY_COMPARE(textOf("shell-message-text"), QStringLiteral("已复制完整卡片信息"));

        clickNamed(QStringLiteral("toggle_card_mask_") + id);
        QTRY_COMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("6225 8802 1234 5678"));
        click("toggle_global_card_mask"); // all shown, no exceptions
        QVERIFY(waitSettled());
        QCOMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("6225 8802 1234 5678"));
        saveShot(QStringLiteral("bank-cards-revealed-1280x800"));
        click("toggle_global_card_mask");
        QTRY_COMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("**** 5678"));

        // The editor on the memo: the number in groups, the picker confirmed
        // unchanged stores the recognised look as the memo's own.
        clickNamed(QStringLiteral("edit_bank_card_") + id);
        QTRY_VERIFY_WITH_TIMEOUT(item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("bank_card_no_input"), QStringLiteral("6225 8802 1234 5678"));
        click("bank_card_icon_picker_trigger");
        QTRY_VERIFY_WITH_TIMEOUT(item("visual-picker-confirm"), 5000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bank-card-picker-1280x800"));
        click("visual-picker-confirm");
        QTRY_VERIFY(!item("visual-picker-confirm"));
        click("save_bank_card_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(text(QStringLiteral("SELECT card_no FROM bank_card")), QStringLiteral("6225880212345678"));
        QVERIFY(text(QStringLiteral("SELECT card_color FROM bank_card")).contains(QStringLiteral("|icon:")));

        clickNamed(QStringLiteral("delete_bank_card_") + id);
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bank-card-delete-1280x800"));
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT count(*) FROM bank_card")), qint64(0), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("bank_cards_empty_state")), 10000);
    }

    void galleryAtDesktopSize()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        QVERIFY(start(1280, 800));
        openImages();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("bill-images-empty")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("bill-images-scan-summary"), QStringLiteral("有效关联图片 0 张"), 10000);
        QVERIFY(!shown(QStringLiteral("bill-images-cleanup-btn")));
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bill-images-empty-1280x800"));
        close();

        seedImages();
        QVERIFY(start(1280, 800));
        openImages();
        QTRY_COMPARE_WITH_TIMEOUT(textOf("bill-images-scan-summary"),
                                  QStringLiteral("有效关联图片 2 张 · 无用缓存 1 个（1 KB）"), 10000);
        const QString tileA2 = QStringLiteral("gallery-tile-A-") + m_p2;
        QTRY_VERIFY_WITH_TIMEOUT(shown(tileA2), 10000);
        QVERIFY(shown(QStringLiteral("gallery-tile-B-") + m_p1));
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bill-images-1280x800"));

        clickNamed(tileA2);
        QTRY_VERIFY_WITH_TIMEOUT(item("gallery-remove-image-btn"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("gallery-entry-time"), QStringLiteral("时间：2024-03-05 12:00"));
        saveShot(QStringLiteral("bill-images-entry-1280x800"));
        click("gallery-remove-image-btn");
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("SELECT images FROM record WHERE record_id = 'A'")), m_p1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("bill-images-scan-summary"),
                                  QStringLiteral("有效关联图片 1 张 · 无用缓存 2 个（1 KB）"), 10000);

        click("bill-images-cleanup-btn");
        confirmAsk();
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("bill-images-cleanup-btn")), 10000);
        QCOMPARE(QDir(attachments()).entryList(QDir::Files, QDir::Name), (QStringList{m_p1, QStringLiteral("x.TMP")}));
        QCOMPARE(text(QStringLiteral("SELECT images FROM record WHERE record_id = 'B'")), m_p1);
    }

    void galleryAtNarrowSize()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        QVERIFY(start(600, 900));
        m_parts.adaptive->setDesktopOverride(false);
        QVERIFY(waitSettled());
        openImages();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("bill-images-empty")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("bill-images-scan-summary"), QStringLiteral("有效关联图片 0 张"), 10000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bill-images-empty-600x900"));
        close();
        screens::clearApplicationData();

        seedImages();
        QVERIFY(start(600, 900));
        m_parts.adaptive->setDesktopOverride(false);
        QVERIFY(waitSettled());
        openImages();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("gallery-tile-B-") + m_p1), 10000);
        QVERIFY(waitSettled());
        // The book pill keeps the app bar's 16 from the window's edge.
        {
            QQuickItem* pill = item("bill-images-book-filter");
            QVERIFY(pill);
            const qreal right = pill->mapToScene(QPointF(pill->width(), 0)).x();
            QVERIFY2(m_window->width() - right >= 16 - 0.5, qPrintable(QString::number(m_window->width() - right)));
        }
        saveShot(QStringLiteral("bill-images-600x900"));
        clickNamed(QStringLiteral("gallery-tile-B-") + m_p1);
        QTRY_VERIFY_WITH_TIMEOUT(item("gallery-close-entry-btn"), 5000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bill-images-entry-600x900"));
        click("gallery-close-entry-btn");
        QTRY_VERIFY(!item("gallery-close-entry-btn"));
        QCOMPARE(text(QStringLiteral("SELECT images FROM record WHERE record_id = 'B'")), m_p1);
    }

    void stripAtDesktopSize() { stripInDetailAndEditor(1280, 800); }
    void stripAtNarrowSize() { stripInDetailAndEditor(600, 900); }

    void memosAtNarrowSize()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        QVERIFY(start(600, 900));
        m_parts.adaptive->setDesktopOverride(false);
        QVERIFY(waitSettled());
        openCards();
        QVERIFY(shown(QStringLiteral("add_bank_card_fab")));
        addCmbCard();
        QCOMPARE(cardRow(), QStringLiteral("0|招商银行储蓄卡|6225880212345678|张三|-1|-1"));
        const QString id = text(QStringLiteral("SELECT id FROM bank_card"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("card_no_display_") + id), 10000);
        // No handle on narrow windows: a long press drags.
        QVERIFY(!shown(QStringLiteral("bank-card-drag-handle-") + id));
        saveShot(QStringLiteral("bank-cards-masked-600x900"));
        click("toggle_global_card_mask");
        QTRY_COMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("6225 8802 1234 5678"));
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("bank-cards-revealed-600x900"));
        click("toggle_global_card_mask");
        QTRY_COMPARE(textOf(("card_no_display_" + id).toUtf8().constData()), QStringLiteral("**** 5678"));

        // A second memo goes first; a long press on it drags it below the
        // first one, and the new order is stored.
        click("add_bank_card_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
        typeInto("bank_card_name_input", QStringLiteral("建设银行信用卡"));
        typeInto("bank_card_no_input", QStringLiteral("6217000000001234"));
        click("save_bank_card_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("bank_card_editor_page"), 10000);
        QVERIFY(waitSettled());
        const QString second = text(QStringLiteral("SELECT id FROM bank_card WHERE card_name = '建设银行信用卡'"));
        QVERIFY(!second.isEmpty());
        QCOMPARE(order(), second + QLatin1Char(',') + id);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("bank_card_item_") + second), 10000);
        QVERIFY(!shown(QStringLiteral("bank-card-drag-handle-") + second));
        // Down by the tile's height and half of it again: its centre passes the
        // centre of the tile below.
        const QQuickItem* tile = item(("card-reorder-item-p0-" + second).toUtf8().constData());
        QVERIFY(tile);
        longPressDrag(QStringLiteral("bank_card_item_") + second, int(tile->height() * 1.5));
        QTRY_COMPARE_WITH_TIMEOUT(order(), id + QLatin1Char(',') + second, 10000);
        QVERIFY(waitSettled());
        QTRY_VERIFY(shown(QStringLiteral("card_no_display_") + second));
        click("card_filter_1");
        QTRY_COMPARE(pagerIndex(), 2);
        QVERIFY(shown(QStringLiteral("bank_cards_empty_state")));
        click("card_filter_0");
        QTRY_COMPARE(pagerIndex(), 1);
        QTRY_VERIFY(shown(QStringLiteral("card_no_display_") + id));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(ToolsImagesCardsScreenTest)
#include "tools_images_cards_screen_test.moc"
