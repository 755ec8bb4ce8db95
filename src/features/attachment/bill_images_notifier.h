// The bill images library ("/attachments", QML `BillImagesNotifier`): every
// image of every record (or of the current book's records), grouped by the
// record's local month in the records' order, the orphan scan's summary and
// the page's two writes: taking one image off its record (the file stays and
// becomes an orphan when nothing else names it) and the orphan cleanup,
// whose payload carries a counter of the page's own so that every run is a
// new command.
#pragma once

#include "features/attachment/attachment_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::attachment {

// One image of one record as its tile and the entry view show it.
class GalleryTile {
    Q_GADGET
    QML_VALUE_TYPE(galleryTile)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(QString fileName MEMBER fileName CONSTANT)
    // The amount without sign.
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    // The record type's label + " · " + the amount.
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString timeText MEMBER timeText CONSTANT)
    Q_PROPERTY(QString remark MEMBER remark CONSTANT)

public:
    QString recordId, fileName, amountText, title, timeText, remark;
    friend bool operator==(const GalleryTile&, const GalleryTile&) = default;
};

// One month: "2024年03月（5 张）" and its tiles.
class GallerySection {
    Q_GADGET
    QML_VALUE_TYPE(gallerySection)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QList<zm::attachment::GalleryTile> tiles MEMBER tiles CONSTANT)

public:
    QString title;
    QList<GalleryTile> tiles;
    // "2024年03月": what the list's rows of the month are known by.
    QString month;
    friend bool operator==(const GallerySection&, const GallerySection&) = default;
};

struct GalleryTileList {
    Q_GADGET
    QML_FOREIGN(QList<zm::attachment::GalleryTile>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::attachment::GalleryTile)
};
struct GallerySectionList {
    Q_GADGET
    QML_FOREIGN(QList<zm::attachment::GallerySection>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::attachment::GallerySection)
};

// One image of one record, before display.
struct GalleryEntry {
    const db::LedgerRecord* record = nullptr;
    QString fileName;
};
struct GalleryMonth {
    QString key; // "2024年03月"
    std::vector<GalleryEntry> entries;
};
// The records' images by local month in the records' order (months in the
// order first met); a record whose list does not parse or is empty is left
// out. The entries point into `records`.
std::vector<GalleryMonth> galleryMonthGroups(const std::vector<db::LedgerRecord>& records);

// "1023 B", "1 KB", "1.5 MB": integer arithmetic, truncated.
QString formatByteSize(qint64 bytes);

// The gallery's list as QML reads it: each month as its heading row, then
// rows of `columns` tiles (`rowData`: {header, title} or {header: false,
// tiles}). Rows are matched by month and place, so a kept row keeps its
// delegate and the list its scroll position; the list makes only the rows on
// screen.
class GalleryRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the bill images view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Tiles per row, at least 1 (the list sets it from its width).
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)

public:
    enum Role { RowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    int columns() const { return m_columns; }
    void setColumns(int columns);
    void setSections(const QList<GallerySection>& sections);

signals:
    void countChanged();
    void columnsChanged();

private:
    struct Row {
        QString key;
        bool header = false;
        QString title;
        QList<GalleryTile> tiles;
        friend bool operator==(const Row&, const Row&) = default;
    };
    void regroup();

    QList<GallerySection> m_sections;
    int m_columns = 1;
    QList<Row> m_rows;
};

class BillImagesNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The months' rows for the list.
    Q_PROPERTY(zm::attachment::GalleryRowModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY galleryChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY galleryChanged)
    // The scan: running, shown (not failed), its summary and whether there
    // is anything to clean.
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanChanged)
    Q_PROPERTY(bool scanShown READ scanShown NOTIFY scanChanged)
    Q_PROPERTY(QString scanSummary READ scanSummary NOTIFY scanChanged)
    Q_PROPERTY(bool hasOrphans READ hasOrphans NOTIFY scanChanged)
    // The book filter: the current book only, and the pill's text.
    Q_PROPERTY(bool currentBookOnly READ currentBookOnly NOTIFY filterChanged)
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY filterChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit BillImagesNotifier(QObject* parent = nullptr);
    ~BillImagesNotifier() override;

    QList<GallerySection> sections() const { return m_sections; }
    GalleryRowModel* rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    bool scanning() const { return m_scanning; }
    bool scanShown() const { return m_scan.has_value(); }
    QString scanSummary() const;
    bool hasOrphans() const { return m_scan && !m_scan->orphanFileNames.isEmpty(); }
    bool currentBookOnly() const { return m_currentBookOnly; }
    QString filterLabel() const;
    bool busy() const { return m_action.busy(); }

    Q_INVOKABLE void toggleBookFilter();
    // "检测到 N 个未被任何账单、周期记账或分期引用的图片文件（共 …）。确认立即清理？"
    Q_INVOKABLE QString cleanupQuestion() const;
    // Takes `fileName` off the record (["gallery-rm-img", id, new list]).
    Q_INVOKABLE void removeImage(const QString& recordId, const QString& fileName);
    // Deletes the orphans (["ui-orphan-cleanup", counter, names]).
    Q_INVOKABLE void cleanupOrphans();
    Q_INVOKABLE void retry();

    // The command id the last cleanup used (tests).
    QString lastCleanupCommandId() const { return m_lastCleanupId; }

signals:
    void galleryChanged();
    void scanChanged();
    void filterChanged();
    void busyChanged();
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    fw::Provider<std::vector<db::LedgerRecord>> recordsMember() const;
    void rebuild();
    QCoro::Task<> removeAsync(QString recordId, QStringList names);
    QCoro::Task<> cleanupAsync(QStringList orphans);

    bool m_currentBookOnly = false;
    qint64 m_currentBookId = 1;
    std::optional<qint64> m_followedKey;
    std::vector<db::LedgerRecord> m_records;
    QList<GallerySection> m_sections;
    GalleryRowModel* m_rows;
    std::optional<std::tuple<bool, QString>> m_shownProgress;
    bool m_loading = true;
    QString m_error;
    std::optional<OrphanAttachmentScan> m_scan;
    bool m_scanning = true;
    QString m_currentBookName;
    qint64 m_cleanupCounter = 0;
    QString m_lastCleanupId;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::attachment
