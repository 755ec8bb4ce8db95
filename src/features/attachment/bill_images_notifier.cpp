/*
 * Turns the records that carry images, together with the orphan scan, into what the gallery page
 * shows. inputsChanged() copies both into members and calls rebuild(), which groups the pictures
 * by month and hands the sections to the row model; the model cuts them into keyed rows and
 * applies only the differences. Removing a picture and cleaning up orphans share one AsyncAction,
 * so neither starts while the other is busy. Neither of them edits m_records: the gallery changes
 * when the followed records do.
 */
#include "features/attachment/bill_images_notifier.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "core/decimal.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_types.h"
#include "features/framework/app_providers.h"
#include "features/framework/keyed_rows.h"
#include "features/framework/provider_container.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::attachment {

namespace {

// Both followMember() calls pass this key, so the records subscription keeps one name whichever
// book it is for.
const QString kRecordsFamilyKey = QStringLiteral("billImagesRecords");

// The local time zone decides the month, so a record made near midnight on a month's last day can
// fall in another month on a device set to another zone. The result serves as the group's key, the
// start of its title and part of its row keys.
QString monthKeyOf(qint64 recordTimeMs)
{
    const QDate d = QDateTime::fromMSecsSinceEpoch(recordTimeMs, Qt::LocalTime).date();
    return QStringLiteral("%1年%2月").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0'));
}

QString typeLabelOf(qint64 code)
{
    // The range is tested before the cast, so a code such as 18 never becomes a RecordType; it
    // ends as "账单", like a known type whose label is empty.
    const QString label = code >= 0 && code <= 17 ? ledger::recordTypeLabel(ledger::RecordType(code)) : QString();
    return label.isEmpty() ? QStringLiteral("账单") : label;
}

QString amountOf(const db::LedgerRecord& r)
{
    const BigInt minor = r.moneyMinor;
    return ui::formatMinor(minor < 0 ? BigInt(-minor) : minor);
}

} // namespace

std::vector<GalleryMonth> galleryMonthGroups(const std::vector<db::LedgerRecord>& records)
{
    std::vector<GalleryMonth> months;
    // Holds positions rather than pointers, because push_back may move the months collected so
    // far. A month met again after another rejoins its first group: March, April, March gives two
    // groups.
    QHash<QString, size_t> indexOf;
    for (const db::LedgerRecord& r : records) {
        QStringList names;
        try {
            names = ledger::parseRecordImages(r.images);
        } catch (const Failure&) {
            continue;
        }
        // Tested before the month is looked up, so a month whose records hold no picture gets no
        // group and therefore no heading.
        if (names.isEmpty())
            continue;
        const QString key = monthKeyOf(r.recordTime);
        auto it = indexOf.constFind(key);
        if (it == indexOf.constEnd()) {
            // The size before push_back is the index the new month is about to get.
            it = indexOf.insert(key, months.size());
            months.push_back(GalleryMonth{key, {}});
        }
        for (const QString& name : names)
            months[*it].entries.push_back(GalleryEntry{&r, name});
    }
    return months;
}

QString formatByteSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const qint64 k = bytes / 1024;
    if (k < 1024)
        return QString::number(k) + QStringLiteral(" KB");
    // The digit after the point comes from the KB left over after whole megabytes. For 2097151
    // bytes k is 2047, the remainder 1023, and 1023 * 10 / 1024 gives 9: "1.9 MB", not 2.0. MB is
    // the largest unit, so 1073741824 bytes read "1024.0 MB".
    return QString::number(bytes / 1048576) + QLatin1Char('.') + QString::number((k % 1024) * 10 / 1024)
        + QStringLiteral(" MB");
}

// ---- the gallery's rows ----------------------------------------------------------------------

int GalleryRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> GalleryRowModel::roleNames() const { return {{RowRole, "rowData"}}; }

QVariant GalleryRowModel::data(const QModelIndex& index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count() || role != RowRole)
        return {};
    const Row& r = m_rows.at(index.row());
    if (r.header)
        return QVariantMap{{QStringLiteral("header"), true}, {QStringLiteral("title"), r.title}};
    return QVariantMap{{QStringLiteral("header"), false}, {QStringLiteral("tiles"), QVariant::fromValue(r.tiles)}};
}

void GalleryRowModel::setColumns(int columns)
{
    // regroup() steps its loop by this number and divides by it, so zero must not get through.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Emitted before regroup(), so a slot connected directly still sees the rows cut to the old
    // number of columns.
    emit columnsChanged();
    regroup();
}

void GalleryRowModel::setSections(const QList<GallerySection>& sections)
{
    m_sections = sections;
    regroup();
}

// Seven tiles in three columns become a heading "h|month" and rows "t|month|0" to "t|month|2" with
// 3, 3 and 1 tiles. A row's key is its place, not its content: taking out the first picture keeps
// rows 0 and 1, which get new tiles, and drops row 2. This needs each month to occur in one
// section only, as galleryMonthGroups() ensures.
void GalleryRowModel::regroup()
{
    QList<Row> next;
    for (const GallerySection& s : m_sections) {
        next << Row{.key = QStringLiteral("h|") + s.month, .header = true, .title = s.title, .tiles = {}};
        for (qsizetype i = 0; i < s.tiles.size(); i += m_columns)
            next << Row{.key = QStringLiteral("t|%1|%2").arg(s.month).arg(i / m_columns),
                        .header = false,
                        .title = {},
                        .tiles = s.tiles.mid(i, m_columns)};
    }
    const int before = count();
    // The begin and end calls are protected in QAbstractItemModel. A struct local to a member
    // function has that function's access, so replaceKeyedRows() can reach them through this one.
    struct Steps {
        GalleryRowModel* m;
        void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
        void endRemove() { m->endRemoveRows(); }
        void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
        void insert(int i, const Row& r) { m->m_rows.insert(i, r); }
        void endInsert() { m->endInsertRows(); }
        void assign(int i, const Row& r) { m->m_rows[i] = r; }
        // beginMoveRows() takes `to` as the row to insert before, counted before the move:
        // bringing row 1 below row 3 needs 4, not 3.
        void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
        void endMove() { m->endMoveRows(); }
    };
    auto keyOf = [](const Row& r) { return r.key; };
    auto same = [](const Row& a, const Row& b) { return a == b; };
    fw::replaceKeyedRows(this, m_rows, next, keyOf, same, Steps{this});
    if (count() != before)
        emit countChanged();
}

// ---- the page ----------------------------------------------------------------------------------

BillImagesNotifier::BillImagesNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_rows(new GalleryRowModel(this)), m_action([this] { emit busyChanged(); })
{}

// Told while the members still exist, since the action's callbacks capture `this`.
BillImagesNotifier::~BillImagesNotifier() { m_action.ownerGone(); }

// Depends on m_currentBookId when the filter is on, so inputsChanged() updates that id before
// calling this.
fw::Provider<std::vector<db::LedgerRecord>> BillImagesNotifier::recordsMember() const
{
    return recordsWithImagesProvider(m_currentBookOnly ? m_currentBookId : kAllBooksWithImages);
}

void BillImagesNotifier::followInputs()
{
    inputs().follow(orphanAttachmentScanProvider);
    // Noted here so that inputsChanged() does not follow the same member a second time.
    m_followedKey = m_currentBookOnly ? m_currentBookId : kAllBooksWithImages;
    inputs().followMember(kRecordsFamilyKey, recordsMember());
}

void BillImagesNotifier::inputsChanged()
{
    const std::optional<qint64> book = inputs().currentBookId();
    // Book 1 stands in while no current book is known.
    m_currentBookId = book.value_or(1);
    const std::optional<db::AccountBook> current = inputs().currentBook();
    const QString name = current ? current->name : QString();
    if (name != m_currentBookName) {
        m_currentBookName = name;
        emit filterChanged();
    }
    // With the filter off the key is kAllBooksWithImages whatever the current book, so switching
    // books then leaves the subscription alone.
    const qint64 key = m_currentBookOnly ? m_currentBookId : kAllBooksWithImages;
    if (m_followedKey != key) {
        m_followedKey = key;
        inputs().followMember(kRecordsFamilyKey, recordsMember());
    }

    std::optional<std::vector<db::LedgerRecord>> records = inputs().valueOf(recordsMember());
    fw::ProviderContainer* c = container();
    const fw::ProviderSnapshot list = c ? c->snapshot(recordsMember(), false) : fw::ProviderSnapshot{};
    // An error counts only when there are no records to show. If the list reports none and the
    // database is absent, the message of the inputs is used instead.
    m_error = records ? QString() : list.errorMessage;
    if (!records && m_error.isEmpty() && !inputs().database())
        m_error = inputs().errorMessage();
    m_loading = !records && m_error.isEmpty();
    // While loading, the previous records stay, so the gallery does not go blank between two
    // lists; an error clears them.
    if (records)
        m_records = std::move(*records);
    else if (!m_loading)
        m_records.clear();

    const std::optional<OrphanAttachmentScan> scan = inputs().valueOf(orphanAttachmentScanProvider);
    const fw::ProviderSnapshot s = c ? c->snapshot(orphanAttachmentScanProvider, false) : fw::ProviderSnapshot{};
    const bool scanning = s.status == fw::ProviderStatus::loading || s.status == fw::ProviderStatus::uncreated;
    if (scan != m_scan || scanning != m_scanning) {
        // A failed scan drops even a value at hand. scanShown(), scanSummary() and
        // cleanupOrphans() all test m_scan, so the summary and the cleanup go with it.
        m_scan = s.status == fw::ProviderStatus::error ? std::nullopt : scan;
        m_scanning = scanning;
        emit scanChanged();
    }
    rebuild();
}

void BillImagesNotifier::rebuild()
{
    QList<GallerySection> sections;
    for (const GalleryMonth& month : galleryMonthGroups(m_records)) {
        GallerySection section;
        section.title = month.key + QStringLiteral("（%1 张）").arg(month.entries.size());
        section.month = month.key;
        // A record's texts are worked out once for all of its pictures.
        const db::LedgerRecord* last = nullptr;
        GalleryTile shared;
        for (const GalleryEntry& e : month.entries) {
            // galleryMonthGroups() puts the pictures of one record next to each other, so
            // comparing with the previous pointer is enough.
            if (e.record != last) {
                last = e.record;
                shared.recordId = e.record->recordId;
                shared.amountText = amountOf(*e.record);
                shared.title = typeLabelOf(e.record->type) + QStringLiteral(" · ") + shared.amountText;
                shared.timeText =
                    ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(e.record->recordTime, Qt::LocalTime));
                shared.remark = e.record->remark;
            }
            GalleryTile tile = shared;
            tile.fileName = e.fileName;
            section.tiles.append(tile);
        }
        sections.append(section);
    }
    const std::tuple<bool, QString> progress{m_loading, m_error};
    // m_shownProgress starts empty and an empty optional equals no value, so the first call always
    // passes and emits. Later calls with equal content leave the model untouched.
    if (sections == m_sections && m_shownProgress == progress)
        return;
    m_sections = sections;
    m_shownProgress = progress;
    m_rows->setSections(m_sections);
    emit galleryChanged();
}

// With 12 referenced, 1 missing and 3 orphans of 1536 bytes this gives "有效关联图片 12 张 · 缺失原图 1 张 ·
// 无用缓存 3 个（1 KB）"; a part whose count is zero is left out.
QString BillImagesNotifier::scanSummary() const
{
    if (!m_scan)
        return QString();
    QString text = QStringLiteral("有效关联图片 %1 张").arg(m_scan->referencedCount);
    if (!m_scan->missingReferencedNames.isEmpty())
        text += QStringLiteral(" · 缺失原图 %1 张").arg(m_scan->missingReferencedNames.size());
    if (!m_scan->orphanFileNames.isEmpty())
        text += QStringLiteral(" · 无用缓存 %1 个（%2）")
                    .arg(m_scan->orphanFileNames.size())
                    .arg(formatByteSize(m_scan->orphanBytes));
    return text;
}

QString BillImagesNotifier::filterLabel() const
{
    if (!m_currentBookOnly)
        return QStringLiteral("全部账本");
    return m_currentBookName.isEmpty() ? QStringLiteral("当前账本") : m_currentBookName;
}

void BillImagesNotifier::toggleBookFilter()
{
    m_currentBookOnly = !m_currentBookOnly;
    emit filterChanged();
    m_loading = true;
    // Called directly so that the member for the new filter is followed at once: the key differs
    // from m_followedKey.
    inputsChanged();
}

QString BillImagesNotifier::cleanupQuestion() const
{
    if (!m_scan)
        return QString();
    return QStringLiteral("检测到 %1 个未被任何账单、周期记账或分期引用的图片文件（共 %2）。确认立即清理？")
        .arg(m_scan->orphanFileNames.size())
        .arg(formatByteSize(m_scan->orphanBytes));
}

void BillImagesNotifier::retry()
{
    // The shown error can be the database's own, so the database provider is invalidated and not
    // just the records member.
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

void BillImagesNotifier::removeImage(const QString& recordId, const QString& fileName)
{
    if (m_action.busy() || !container())
        return;
    QStringList names;
    for (const db::LedgerRecord& r : m_records) {
        if (r.recordId != recordId)
            continue;
        try {
            names = ledger::parseRecordImages(r.images);
        } catch (const Failure&) {
            names.clear();
        }
    }
    // Drops every occurrence, so a record that names the file twice loses both.
    names.removeAll(fileName);
    removeAsync(recordId, names);
}

// The parameters are values because removeImage() returns at the first suspension, while the
// coroutine still needs them.
QCoro::Task<> BillImagesNotifier::removeAsync(QString recordId, QStringList names)
{
    fw::ProviderContainer* c = container();
    Json list = Json::array();
    for (const QString& n : names)
        list.push_back(jsontext::toStd(n));
    const QString commandId = m_ids.forPayload(Json::array({"gallery-rm-img", jsontext::toStd(recordId), list}));
    // A coroutine lambda reads its captures from the lambda object, which must therefore outlast
    // the body; it is moved into run() instead of being called here as a temporary.
    std::function<QCoro::Task<>()> body = [this, c, recordId, names, commandId]() -> QCoro::Task<> {
        std::shared_ptr<BillAttachmentService> s = co_await m_action.step(c->read(billAttachmentServiceProvider));
        co_await m_action.step(s->setRecordImages(commandId, recordId, names));
        emit message(QStringLiteral("已从账单移除该图片"));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

void BillImagesNotifier::cleanupOrphans()
{
    if (m_action.busy() || !container() || !m_scan)
        return;
    cleanupAsync(m_scan->orphanFileNames);
}

QCoro::Task<> BillImagesNotifier::cleanupAsync(QStringList orphans)
{
    fw::ProviderContainer* c = container();
    Json list = Json::array();
    for (const QString& n : orphans)
        list.push_back(jsontext::toStd(n));
    // Two runs over the same names carry 0 and 1 here, so their payloads differ.
    const qint64 counter = m_cleanupCounter++;
    m_lastCleanupId = m_ids.forPayload(Json::array({"ui-orphan-cleanup", counter, list}));
    const QString commandId = m_lastCleanupId;
    std::function<QCoro::Task<>()> body = [this, c, commandId]() -> QCoro::Task<> {
        std::shared_ptr<BillAttachmentService> s = co_await m_action.step(c->read(billAttachmentServiceProvider));
        // The names are not passed on, so the counts in the message come from the service's result
        // and may differ from those in cleanupQuestion(), which come from the last scan.
        const OrphanCleanupResult result = co_await m_action.step(s->cleanupOrphanAttachments(commandId));
        // Reached only after success; the scan in hand still lists the deleted files and has to be
        // made again.
        c->invalidate(orphanAttachmentScanProvider);
        emit message(QStringLiteral("清理完成：已删除 %1 个无用文件，释放 %2")
                         .arg(result.deletedFileNames.size())
                         .arg(formatByteSize(result.freedBytes)));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::attachment
