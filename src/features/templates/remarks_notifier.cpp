/*
 * Feeds the remarks tab and its edit dialog from providers and sends their writes to services as
 * coroutines. A changed input lands in inputsChanged, which stores the values, follows the lists
 * keyed by book and filter, and has rebuild make the rows; a new filter joins that path in
 * chooseFilter, a new query goes straight to rebuild. No write edits the stored lists or the
 * toolbar configuration: what the tab shows changes when a followed provider delivers. The dialog
 * shares no member with the tab.
 */
#include "features/templates/remarks_notifier.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "data/attachment/bill_attachment_service.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"

#include <QPointer>

namespace zm::templates {

namespace {

const QString kRemarkTabCategoriesMember = QStringLiteral("bookCategories");
const QString kRemarkTabListMember = QStringLiteral("remarks");

ui::OptionValue filterOption(qint64 value, const QString& label, const QString& key = {})
{
    return ui::OptionValue{.value = value, .label = label, .subtitle = {}, .tileKey = key};
}

// Only -999 becomes an empty key, which stands for all remarks; -1 stays a real key for the
// generic ones, and 7 becomes the key 7.
RemarkCategoryKey keyOfFilter(int filter)
{
    return RemarkCategoryKey{filter == kAllRemarkCategories ? std::nullopt : std::optional<qint64>(filter)};
}

} // namespace

QString remarkCategoryLabel(qint64 categoryId, const CategoryMap& categories)
{
    if (categoryId == -1)
        return QStringLiteral("通用备注");
    const auto it = categories.constFind(categoryId);
    return it != categories.constEnd() ? it->name : QStringLiteral("分类 #") + QString::number(categoryId);
}

// Lower-cases both sides, so “ Ab ” finds “xaBy”. A blank query returns a copy of the whole list;
// the order is kept either way.
std::vector<db::Remark> filterRemarks(const std::vector<db::Remark>& remarks, const QString& query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return remarks;
    std::vector<db::Remark> out;
    for (const db::Remark& r : remarks) {
        if (r.content.toLower().contains(q))
            out.push_back(r);
    }
    return out;
}

// ---- the tab ----------------------------------------------------------------------------------

RemarksNotifier::RemarksNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); })
{}

// A deletion may still be suspended when the tab goes; the token it took from m_action is what it
// tests before emitting.
RemarksNotifier::~RemarksNotifier() { m_action.ownerGone(); }

// Going back to -999 is stored but leaves the chosen filter alone. The value may arrive before a
// container does: m_selected then waits until inputsChanged follows the list for it.
void RemarksNotifier::setInitialFilter(int filter)
{
    if (filter == m_initialFilter)
        return;
    m_initialFilter = filter;
    if (filter != kAllRemarkCategories)
        chooseFilter(filter);
}

void RemarksNotifier::chooseFilter(int filter)
{
    m_selected = filter;
    emit filterChanged();
    // The new list has to be followed first, since that sets the loading and error state rebuild
    // announces.
    followKeyedInputs();
    rebuild();
}

void RemarksNotifier::setQuery(const QString& text)
{
    const QString q = text.trimmed();
    if (q == m_query)
        return;
    m_query = q;
    rebuild();
}

void RemarksNotifier::followInputs()
{
    inputs().follow(diyToolbarConfigProvider);
    inputs().follow(currentBookIdProvider);
    inputs().follow(allBookCategoriesMapProvider);
}

// Follows the providers that need a key, again after a change of book or filter. Only a delivered
// list replaces m_remarks; during loading and after an error the earlier rows stay, told apart by
// m_loading and m_error.
void RemarksNotifier::followKeyedInputs()
{
    if (!container())
        return;
    if (m_currentBookId) {
        const fw::Provider<std::vector<db::RecordCategory>> categories = allCategoriesProvider(*m_currentBookId);
        inputs().followMember(kRemarkTabCategoriesMember, categories);
        if (auto rows = inputs().valueOf(categories))
            m_bookCategories = std::move(*rows);
    }
    const fw::Provider<std::vector<db::Remark>> remarks = allRemarksProvider(keyOfFilter(m_selected));
    inputs().followMember(kRemarkTabListMember, remarks);
    fw::ProviderContainer* c = container();
    const fw::ProviderSnapshot s = c->snapshot(remarks, false);
    // A value is looked for before the status, so an error shows only when there is no list to
    // take.
    if (auto rows = inputs().valueOf(remarks)) {
        m_remarks = std::move(*rows);
        m_loading = false;
        m_error.clear();
    } else if (s.status == fw::ProviderStatus::error) {
        m_error = s.errorMessage;
        m_loading = false;
    } else {
        m_loading = true;
    }
}

// An input without a value leaves the earlier one in place. The book id must be stored before
// followKeyedInputs, which uses it as a key, and filterChanged comes after that call because the
// options and the shown filter are made from the categories it fetches.
void RemarksNotifier::inputsChanged()
{
    if (auto config = inputs().valueOf(diyToolbarConfigProvider))
        m_config = std::move(*config);
    if (auto current = inputs().valueOf(currentBookIdProvider))
        m_currentBookId = *current;
    if (auto map = inputs().valueOf(allBookCategoriesMapProvider))
        m_categoryMap = std::move(*map);
    followKeyedInputs();
    emit filterChanged();
    rebuild();
}

// m_selected itself is not touched: with 7 chosen and a book without category 7 the field shows
// -999, and 7 again once the book's categories hold it.
int RemarksNotifier::shownFilter() const
{
    if (m_selected == kAllRemarkCategories || m_selected == -1)
        return m_selected;
    for (const db::RecordCategory& c : m_bookCategories) {
        if (c.id == m_selected)
            return m_selected;
    }
    return kAllRemarkCategories;
}

QList<ui::OptionValue> RemarksNotifier::filterOptions() const
{
    QList<ui::OptionValue> out{
        filterOption(kAllRemarkCategories, QStringLiteral("全部分类"), QStringLiteral("remarks_filter_all")),
        filterOption(-1, QStringLiteral("通用备注"), QStringLiteral("remarks_filter_generic"))};
    for (const db::RecordCategory& c : m_bookCategories)
        out << filterOption(c.id, c.name, QStringLiteral("remarks_filter_") + QString::number(c.id));
    return out;
}

QList<ui::OptionValue> RemarksNotifier::dialogCategories() const
{
    QList<ui::OptionValue> out{
        filterOption(-1, QStringLiteral("通用备注（全部分类可用）"), QStringLiteral("remark_dialog_cat_generic"))};
    for (const db::RecordCategory& c : m_bookCategories)
        out << filterOption(c.id, c.name, QStringLiteral("remark_dialog_cat_") + QString::number(c.id));
    return out;
}

// Until the configuration arrives the defaults answer, the same base toggleAsync builds on.
bool RemarksNotifier::featureEnabled() const
{
    return m_config.value_or(entry::DiyToolbarConfig::defaults()).isEnabled(entry::DiyToolbarAction::frequentRemarks);
}

// The one place that emits listChanged, which also announces loading, the error, the query and the
// feature switch; a change to any of these must end here.
void RemarksNotifier::rebuild()
{
    m_rows.clear();
    for (const db::Remark& r : filterRemarks(m_remarks, m_query)) {
        m_rows << RemarkRow{.id = r.id,
                            .content = r.content,
                            .categoryId = r.recordCatId,
                            .usedTimes = r.usedTimes,
                            .subtitle = remarkCategoryLabel(r.recordCatId, m_categoryMap) + QStringLiteral(" · 使用 ")
                                + QString::number(r.usedTimes) + QStringLiteral(" 次")};
    }
    emit listChanged();
}

// Looks through the unfiltered list; an id it lacks leaves the quotation marks empty.
QString RemarksNotifier::deleteQuestion(qint64 remarkId) const
{
    QString content;
    for (const db::Remark& r : m_remarks) {
        if (r.id == remarkId)
            content = r.content;
    }
    return QStringLiteral("删除后“") + content + QStringLiteral("”将不再出现在快捷备注联想中。");
}

void RemarksNotifier::deleteRemark(qint64 remarkId)
{
    if (!container())
        return;
    deleteAsync(remarkId);
}

// Runs outside m_action.run, so it does not turn busy on and several deletions can be under way at
// once.
QCoro::Task<> RemarksNotifier::deleteAsync(qint64 remarkId)
{
    QPointer<fw::ProviderContainer> c = container();
    // The coroutine can outlast the tab. This token lives in the coroutine's own frame, so after a
    // co_await it is asked before the tab is touched.
    const fw::Liveness alive = m_action.liveness();
    const QString commandId = m_deleteIds.forPayload(Json::array({"del-remark", remarkId}));
    try {
        std::shared_ptr<TemplateRemarkService> s = co_await c->read(templateRemarkServiceProvider);
        co_await s->deleteRemark(commandId, remarkId);
        if (!alive)
            co_return;
        emit message(QStringLiteral("已删除常用备注"));
    } catch (const Failure&) {
        if (!alive)
            co_return;
        emit message(failureMessageOf(std::current_exception()));
    }
}

void RemarksNotifier::toggleFeature(bool on)
{
    if (m_action.busy() || !container())
        return;
    toggleAsync(on);
}

QCoro::Task<> RemarksNotifier::toggleAsync(bool on)
{
    fw::ProviderContainer* c = container();
    const entry::DiyToolbarConfig next =
        m_config.value_or(entry::DiyToolbarConfig::defaults()).setEnabled(entry::DiyToolbarAction::frequentRemarks, on);
    // Off, on, off carries 0, 1 and 2, so the third payload differs from the first although both
    // hold the same configuration. The number is spent even when the write fails.
    const qint64 counter = m_toggleCounter++;
    const QString commandId = m_toggleIds.forPayload(Json::array({"remarks-feature-toggle", counter, next.toJson()}));
    std::function<QCoro::Task<>()> body = [this, c, next, commandId]() -> QCoro::Task<> {
        std::shared_ptr<attachment::BillAttachmentService> s =
            co_await m_action.step(c->read(billAttachmentServiceProvider));
        co_await m_action.step(s->saveDiyToolbarConfig(commandId, next));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

void RemarksNotifier::dialogSaved()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(allBookCategoriesMapProvider);
}

void RemarksNotifier::retry()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

// ---- the dialog ----------------------------------------------------------------------------------

RemarkEditNotifier::RemarkEditNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

RemarkEditNotifier::~RemarkEditNotifier() { m_action.ownerGone(); }

void RemarkEditNotifier::setRemarkId(int id)
{
    m_remarkId = id;
    emit changed();
}

void RemarkEditNotifier::setUsedTimes(qint64 n)
{
    m_usedTimes = n;
    emit changed();
}

void RemarkEditNotifier::setContent(const QString& text)
{
    if (text == m_content)
        return;
    m_content = text;
    // The refusal spoke of what was typed before: typing takes it away.
    if (!saving() && m_action.hasError())
        m_action.clearError();
    emit changed();
}

void RemarkEditNotifier::setCategoryId(int id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    emit changed();
}

void RemarkEditNotifier::save() { saveAsync(); }

QCoro::Task<bool> RemarkEditNotifier::saveAsync()
{
    if (saving())
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        if (!c)
            throw Failure(FailureCode::cancelled, kGenericErrorMessage);
        // Copied before the first co_await: typing during the save changes neither the command's
        // payload nor what is written.
        const QString content = m_content;
        const qint64 category = m_categoryId;
        const qint64 used = m_usedTimes;
        std::shared_ptr<TemplateRemarkService> s = co_await m_action.step(c->read(templateRemarkServiceProvider));
        // Any negative id creates, 0 and above updates; the word in the payload keeps the two
        // kinds of command apart.
        if (m_remarkId < 0) {
            const QString id =
                m_commandIds.forPayload(Json::array({"create", jsontext::toStd(content), category, used}));
            co_await m_action.step(s->createRemark(id, content, category, used));
        } else {
            const QString id =
                m_commandIds.forPayload(Json::array({"update", m_remarkId, jsontext::toStd(content), category, used}));
            co_await m_action.step(s->updateRemark(id, m_remarkId, content, category, used));
        }
        // Reached only when the write returned without throwing, so a refusal never emits it.
        emit saved();
    };
    const bool ok = co_await m_action.run(std::move(body));
    co_return ok;
}

} // namespace zm::templates
