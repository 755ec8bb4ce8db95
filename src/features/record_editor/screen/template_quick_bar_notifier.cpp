/*
 * Builds chips from the templates of the current book and type, and runs a tapped template through
 * m_action. Book and type form the key of the template provider, so their setters run
 * inputsChanged again, while the record time and idle flag are only read when a tap comes. tap
 * checks its guards and starts tapAsync, which posts a record at once or asks the editor to fill
 * itself, and reports through signals.
 */
#include "features/record_editor/screen/template_quick_bar_notifier.h"

#include "core/failure.h"
#include "domain/entry/template_rules.h"
#include "features/framework/app_providers.h"
#include "features/framework/command_ids.h"
#include "features/framework/provider_container.h"
#include "features/templates/templates_public.h"
#include "ui/kit/display_format.h"

namespace zm::editor {

namespace {

const QString kTemplatesMember = QStringLiteral("templates");

// A Failure from parsing becomes nullopt, so one unreadable column costs a chip its name and not
// the whole list.
std::optional<QString> nameOfTemplate(const db::RecordTemplate& t)
{
    try {
        return entry::TemplateExtra::parse(t.exi).name();
    } catch (const Failure&) {
        return std::nullopt;
    }
}

} // namespace

QString templateChipLabel(const db::RecordTemplate& t)
{
    QString label = nameOfTemplate(t).value_or(QString());
    if (label.isEmpty())
        label = t.remark.value_or(QString()).trimmed();
    if (label.isEmpty())
        label = entry::templateTypeLabel(int(t.type));
    if (t.moneyMinor > 0)
        label += QStringLiteral(" ¥") + ui::formatMinor(t.moneyMinor);
    return label;
}

TemplateQuickBarNotifier::TemplateQuickBarNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); })
{}

// A tap still waiting holds this in its coroutine, so the action is told before the members are
// destroyed.
TemplateQuickBarNotifier::~TemplateQuickBarNotifier() { m_action.ownerGone(); }

void TemplateQuickBarNotifier::setBookId(qint64 id)
{
    if (id == m_bookId)
        return;
    m_bookId = id;
    emit inputsMoved();
    followKeyedInputs();
}

void TemplateQuickBarNotifier::setRecordType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit inputsMoved();
    followKeyedInputs();
}

void TemplateQuickBarNotifier::setRecordTime(const QDateTime& t)
{
    if (t == m_recordTime)
        return;
    m_recordTime = t;
    emit inputsMoved();
}

void TemplateQuickBarNotifier::setEditorIdle(bool idle)
{
    if (idle == m_editorIdle)
        return;
    m_editorIdle = idle;
    emit inputsMoved();
}

void TemplateQuickBarNotifier::followInputs() { inputs().follow(diyToolbarConfigProvider); }

void TemplateQuickBarNotifier::followKeyedInputs()
{
    // Without a container there is nothing to read yet, so the setters only store their values.
    if (container())
        inputsChanged();
}

void TemplateQuickBarNotifier::inputsChanged()
{
    // Book id 0 counts as a book; negative ids, such as the initial -1, mean none and leave the
    // list empty.
    if (m_bookId >= 0)
        inputs().followMember(kTemplatesMember,
                              templates::templatesQueryProvider(templates::TemplatesQueryKey{m_bookId, m_type}));
    // While the config has no value the previous flag stays, which is true at first. The templates
    // below are cleared instead, so chips of the former book or type do not linger.
    if (auto config = inputs().valueOf(diyToolbarConfigProvider))
        m_actionEnabled = config->isEnabled(entry::DiyToolbarAction::templates);
    if (m_bookId >= 0) {
        if (auto rows =
                inputs().valueOf(templates::templatesQueryProvider(templates::TemplatesQueryKey{m_bookId, m_type})))
            m_templates = std::move(*rows);
        else
            m_templates.clear();
    } else {
        m_templates.clear();
    }
    QList<TemplateQuickChip> chips;
    for (const db::RecordTemplate& t : m_templates)
        chips << TemplateQuickChip{.id = t.id, .label = templateChipLabel(t), .autoSave = t.autoSave};
    m_chips = chips;
    emit chipsChanged();
}

void TemplateQuickBarNotifier::tap(qint64 templateId, bool forcePrefill)
{
    // tapAsync does not repeat these checks, so a direct caller must make sure of them, above all
    // that the container is not null.
    if (m_action.busy() || !m_editorIdle || !container())
        return;
    // A QCoro task starts at once and runs on after its handle is dropped, so the result need not
    // be awaited.
    tapAsync(templateId, forcePrefill);
}

QCoro::Task<> TemplateQuickBarNotifier::tapAsync(qint64 templateId, bool forcePrefill)
{
    fw::ProviderContainer* c = container();
    bool instant = false;
    // An id that is no longer in the list leaves instant false and takes the prefill path.
    for (const db::RecordTemplate& t : m_templates) {
        if (t.id == templateId)
            instant = t.autoSave && !forcePrefill;
    }
    // The time is taken now, so later edits in the form do not change what this tap posts.
    const std::optional<qint64> recordTimeMs =
        m_recordTime.isValid() ? std::optional<qint64>(m_recordTime.toMSecsSinceEpoch()) : std::nullopt;
    const QString commandId = fw::freshUuid();
    // A lambda coroutine reads its captures through the closure, so body has to stay alive until
    // the coroutine ends.
    std::function<QCoro::Task<>()> body = [this, c, templateId, instant, recordTimeMs, commandId]() -> QCoro::Task<> {
        std::shared_ptr<templates::TemplateRemarkService> s =
            co_await m_action.step(c->read(templates::templateRemarkServiceProvider));
        if (instant) {
            // C++ does not allow co_await inside a catch handler, so the message is kept here and
            // the fallback runs after the try block.
            std::optional<QString> failure;
            QString recordId;
            try {
                recordId = co_await m_action.step(s->applyTemplateInstant(commandId, templateId, recordTimeMs));
            } catch (const fw::OwnerGone&) {
                // Leaving the body here keeps the code below, which emits through this, from
                // running.
                throw;
            } catch (const Failure&) {
                failure = failureMessageOf(std::current_exception());
            }
            if (!failure) {
                emit message(QStringLiteral("已通过模板生成账单"));
                emit applied(recordId);
                co_return;
            }
            // Awaited for its failure alone, as the result is dropped. If it throws, neither the
            // prefill request nor the post's message is emitted from here.
            co_await m_action.step(s->buildTemplatePrefill(templateId));
            emit prefillRequested(templateId);
            emit message(*failure);
            co_return;
        }
        const entry::TemplatePrefill prefill = co_await m_action.step(s->buildTemplatePrefill(templateId));
        emit prefillRequested(templateId);
        if (!prefill.warnings.isEmpty())
            emit message(prefill.warnings.front());
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::editor
