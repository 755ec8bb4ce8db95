#include "features/record_editor/screen/frequent_remarks_notifier.h"

#include "data/account/account_queries.h"
#include "data/template/template_remark_service.h"
#include "features/framework/screen_inputs.h"

namespace zm::editor {

FrequentRemarksNotifier::FrequentRemarksNotifier(QObject* parent) : QObject(parent) {}

FrequentRemarksNotifier::~FrequentRemarksNotifier() = default;

void FrequentRemarksNotifier::componentComplete()
{
    fw::ScreenInputs::withDatabase(
        this, [this](std::shared_ptr<db::AppDatabase> database) { start(std::move(database)); },
        [this](const QString&) {
            m_status = Failed;
            emit changed();
        });
}

void FrequentRemarksNotifier::start(std::shared_ptr<db::AppDatabase> database)
{
    if (m_started || !database)
        return;
    m_started = true;
    m_db = std::move(database);
    m_remarkWatch = templates::TemplateRemarkService(m_db).watchAllRemarks(
        std::nullopt, m_action.guard([this](std::vector<db::Remark> rows) {
            m_remarks = std::move(rows);
            m_status = Ready;
            recompute();
        }),
        m_action.guard([this](std::exception_ptr) {
            m_remarks.reset();
            m_status = Failed;
            recompute();
        }));
    // A category list that fails to load only narrows the scope.
    m_categoryWatch =
        account::AssetFlowQueries(m_db).watchAllCategories(m_action.guard([this](std::vector<db::RecordCategory> rows) {
            m_allCategories = std::move(rows);
            recompute();
        }));
}

void FrequentRemarksNotifier::setCategoryId(qint64 id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    emit inputsChanged();
    recompute();
}

void FrequentRemarksNotifier::setShowAll(bool on)
{
    if (on == m_showAll)
        return;
    m_showAll = on;
    emit inputsChanged();
    recompute();
}

void FrequentRemarksNotifier::setCategories(const QVariantList& list)
{
    if (list == m_editorCategories)
        return;
    m_editorCategories = list;
    emit inputsChanged();
    recompute();
}

void FrequentRemarksNotifier::recompute()
{
    // The editor's own categories, overlaid by the live ones of every book.
    std::map<qint64, RemarkCategory> map;
    for (const QVariant& item : m_editorCategories) {
        const QVariantMap c = item.toMap();
        const qint64 id = c.value(QStringLiteral("id")).toLongLong();
        map[id] = RemarkCategory{id, c.value(QStringLiteral("parentCatId"), -1).toLongLong(),
                                 c.value(QStringLiteral("name")).toString()};
    }
    for (const db::RecordCategory& c : m_allCategories)
        map[c.id] = RemarkCategory{c.id, c.parentCatId, c.name};

    const std::optional<qint64> selected = m_categoryId != -1 ? std::optional<qint64>(m_categoryId) : std::nullopt;
    m_current = chooseRemarkChips(m_status == Ready ? m_remarks : std::nullopt, map, selected, m_showAll);
    QVariantList chips;
    for (const AggregatedRemark& chip : m_current.chips)
        chips.append(QVariantMap{{QStringLiteral("id"), chip.representative.id},
                                 {QStringLiteral("content"), chip.representative.content}});
    m_chips = chips;
    m_scopeLabel = m_current.scopeLabel;
    m_canSwitchScope = m_current.canSwitchScope;
    emit changed();
}

} // namespace zm::editor
