#include "features/capture/custom_regex_notifiers.h"

#include "core/failure.h"
#include "features/capture/auto_bill_strategy_rules.h"
#include "features/capture/capture_public.h"
#include "features/framework/keyed_rows.h"

#include <QDateTime>

namespace zm::capture {

using auto_bill::CustomRegexExtractRule;
using RuleList = QList<CustomRegexExtractRule>;

// ---- the model ----

int CustomRegexRulesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> CustomRegexRulesModel::roleNames() const
{
    return {{RuleIdRole, "ruleId"},     {NameRole, "name"},       {TypeLabelRole, "typeLabel"},
            {SourceRole, "sourceText"}, {PatternRole, "pattern"}, {EnabledRole, "ruleEnabled"}};
}

QVariant CustomRegexRulesModel::data(const QModelIndex& index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const CustomRegexCard& c = m_rows.at(index.row());
    switch (role) {
    case RuleIdRole: return c.ruleId;
    case NameRole: return c.name;
    case TypeLabelRole: return c.typeLabel;
    case SourceRole: return c.sourceText;
    case PatternRole: return c.pattern;
    case EnabledRole: return c.enabled;
    default: return {};
    }
}

void CustomRegexRulesModel::setRows(const QList<CustomRegexCard>& rows)
{
    const int before = count();
    struct Steps {
        CustomRegexRulesModel* m;
        void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
        void endRemove() { m->endRemoveRows(); }
        void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
        void insert(int i, const CustomRegexCard& c) { m->m_rows.insert(i, c); }
        void endInsert() { m->endInsertRows(); }
        void assign(int i, const CustomRegexCard& c)
        {
            m->m_rows[i] = c;
            emit m->dataChanged(m->index(i), m->index(i));
        }
        void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
        void endMove() { m->endMoveRows(); }
    };
    auto keyOf = [](const CustomRegexCard& c) { return c.ruleId; };
    auto same = [](const CustomRegexCard& a, const CustomRegexCard& b) { return a == b; };
    fw::replaceKeyedRows(this, m_rows, rows, keyOf, same, Steps{this});
    if (count() != before)
        emit countChanged();
}

namespace {

QStringList starterLabels()
{
    QStringList out;
    for (const CustomRegexStarterTemplate& t : customRegexStarterTemplates())
        out << t.label;
    return out;
}

} // namespace

// ---- the list and its queue ----

CustomRegexListNotifier::CustomRegexListNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_rules(new CustomRegexRulesModel(this)), m_action([this] { emit busyChanged(); })
{}

CustomRegexListNotifier::~CustomRegexListNotifier() { m_action.ownerGone(); }

QStringList CustomRegexListNotifier::templateLabels() const { return starterLabels(); }

void CustomRegexListNotifier::followInputs()
{
    inputs().follow(capture::customRegexRulesProvider);
    inputs().follow(capture::notificationListenerStatusProvider);
}

QString CustomRegexListNotifier::introText() const
{
    return customRegexListIntro(inputs()
                                    .valueOf(capture::notificationListenerStatusProvider)
                                    .value_or(auto_bill::AutoBillPermissionStatus::unsupported()));
}

RuleList CustomRegexListNotifier::shownRules() const
{
    return inputs().valueOf(capture::customRegexRulesProvider).value_or(RuleList());
}

void CustomRegexListNotifier::inputsChanged()
{
    emit introChanged();
    if (!m_draining)
        m_stored.reset();
    QList<CustomRegexCard> cards;
    // A rule listed twice under one id shows once (the model is keyed by id).
    QSet<QString> seen;
    for (const CustomRegexExtractRule& r : shownRules()) {
        if (seen.contains(r.id))
            continue;
        seen.insert(r.id);
        const QString source = r.sourceFilter.trimmed();
        cards.append(CustomRegexCard{r.id, r.name, customRegexTypeLabel(r.fixedRecordType),
                                     source.isEmpty() ? QString() : QStringLiteral("来源：") + source, r.pattern,
                                     r.enabled});
    }
    m_rules->setRows(cards);
}

QString CustomRegexListNotifier::nameOf(const QString& ruleId) const
{
    for (const CustomRegexExtractRule& r : shownRules()) {
        if (r.id == ruleId)
            return r.name;
    }
    return {};
}

void CustomRegexListNotifier::toggleRule(const QString& ruleId, bool enabled)
{
    enqueue(
        m_counter++, [ruleId, enabled](const RuleList& base) { return listWithToggledRule(base, ruleId, enabled); },
        [this](std::optional<QString> error) {
            if (error)
                emit message(*error);
        });
}

void CustomRegexListNotifier::deleteRule(const QString& ruleId)
{
    enqueue(
        m_counter++, [ruleId](const RuleList& base) { return listWithoutRule(base, ruleId); },
        [this](std::optional<QString> error) {
            if (error)
                emit message(*error);
        });
}

void CustomRegexListNotifier::enqueue(int counter, Change change, Done done)
{
    m_queue.push_back(Write{counter, std::move(change), std::move(done)});
    if (!m_draining)
        drain();
}

QCoro::Task<> CustomRegexListNotifier::drain()
{
    m_draining = true;
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        while (!m_queue.empty()) {
            Write write = std::move(m_queue.front());
            m_queue.pop_front();
            const RuleList base = m_stored ? *m_stored : shownRules();
            const std::variant<RuleList, QString> next = write.change(base);
            if (const QString* refusal = std::get_if<QString>(&next)) {
                write.done(*refusal);
                continue;
            }
            const RuleList rules = std::get<RuleList>(next);
            const QString commandId = m_commandIds.forPayload(customRegexSavePayload(write.counter, rules));
            try {
                if (!c)
                    throw Failure(FailureCode::storageUnavailable, kGenericErrorMessage);
                ++m_writesStarted;
                const capture::AutoBillServicePtr service =
                    co_await m_action.step(c->read(capture::autoBillServiceProvider));
                const RuleList stored =
                    co_await m_action.step(service->configuration().saveCustomRegexRules(commandId, rules));
                m_stored = stored;
            } catch (const fw::OwnerGone&) {
                throw;
            } catch (const Failure&) {
                write.done(failureMessageOf(std::current_exception()));
                continue;
            }
            write.done(std::nullopt);
        }
        m_draining = false;
    };
    co_await m_action.run(std::move(body));
}

// ---- the editor ----

CustomRegexEditorNotifier::CustomRegexEditorNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{}

CustomRegexEditorNotifier::~CustomRegexEditorNotifier() { m_action.ownerGone(); }

void CustomRegexEditorNotifier::followInputs() { inputs().follow(capture::autoBillSettingsProvider); }

void CustomRegexEditorNotifier::inputsChanged() { evaluateSandbox(); }

void CustomRegexEditorNotifier::begin(CustomRegexListNotifier* list, const QString& ruleId, int templateIndex)
{
    m_list = list;
    m_form = CustomRegexRuleForm();
    const auto templates = customRegexStarterTemplates();
    bool found = false;
    if (list && !ruleId.isEmpty()) {
        for (const CustomRegexExtractRule& r : list->shownRules()) {
            if (r.id == ruleId && !found) {
                m_form = CustomRegexRuleForm::of(r);
                found = true;
            }
        }
    }
    if (!found && templateIndex >= 0 && templateIndex < int(templates.size()))
        m_form = CustomRegexRuleForm::fromTemplate(templates[templateIndex]);
    m_groupsExpanded = m_form.hasGroups();
    m_error.clear();
    m_cachedKey.reset();
    m_cachedResult.reset();
    emit formChanged();
    evaluateSandbox();
}

QString CustomRegexEditorNotifier::title() const
{
    return m_form.editedId ? QStringLiteral("编辑自定义正则规则") : QStringLiteral("新增自定义正则规则");
}

QStringList CustomRegexEditorNotifier::groups() const
{
    return {m_form.amountGroup,    m_form.discountGroup, m_form.merchantGroup, m_form.accountGroup,
            m_form.toAccountGroup, m_form.timeGroup,     m_form.currencyGroup};
}

QStringList CustomRegexEditorNotifier::templateLabels() const { return starterLabels(); }

void CustomRegexEditorNotifier::editRuleField(const std::function<void()>& edit)
{
    if (m_saving)
        return;
    edit();
    emit formChanged();
    evaluateSandbox();
}

void CustomRegexEditorNotifier::setName(const QString& text)
{
    // The name is not part of the sandbox's key: the cached result answers.
    editRuleField([&] { m_form.name = text; });
}

void CustomRegexEditorNotifier::setSourceFilter(const QString& text)
{
    editRuleField([&] { m_form.sourceFilter = text; });
}

void CustomRegexEditorNotifier::setPattern(const QString& text)
{
    editRuleField([&] { m_form.pattern = text; });
}

void CustomRegexEditorNotifier::chooseType(const QString& type)
{
    static const QStringList kTypes{QStringLiteral("auto"), QStringLiteral("expense"), QStringLiteral("income"),
                                    QStringLiteral("transfer")};
    if (!kTypes.contains(type))
        return;
    editRuleField([&] { m_form.recordType = type; });
}

void CustomRegexEditorNotifier::setCurrency(const QString& text)
{
    editRuleField([&] { m_form.currency = text; });
}

void CustomRegexEditorNotifier::setGroup(int which, const QString& text)
{
    QString* fields[] = {&m_form.amountGroup,    &m_form.discountGroup, &m_form.merchantGroup, &m_form.accountGroup,
                         &m_form.toAccountGroup, &m_form.timeGroup,     &m_form.currencyGroup};
    if (which < 0 || which >= 7)
        return;
    editRuleField([&] { *fields[which] = text; });
}

void CustomRegexEditorNotifier::toggleGroups()
{
    m_groupsExpanded = !m_groupsExpanded;
    emit formChanged();
}

void CustomRegexEditorNotifier::setSampleSource(const QString& text)
{
    m_form.sampleSource = text;
    emit formChanged();
    evaluateSandbox();
}

void CustomRegexEditorNotifier::setSampleText(const QString& text)
{
    m_form.sampleText = text;
    emit formChanged();
    evaluateSandbox();
}

void CustomRegexEditorNotifier::applyTemplate(int index)
{
    const auto templates = customRegexStarterTemplates();
    if (m_saving || index < 0 || index >= int(templates.size()))
        return;
    m_error.clear();
    m_form.applyTemplate(templates[index]);
    m_cachedKey.reset();
    m_cachedResult.reset();
    emit formChanged();
    evaluateSandbox();
}

SandboxSettings CustomRegexEditorNotifier::sandboxSettings() const
{
    SandboxSettings s;
    if (const std::optional<auto_bill::AutoBillSettings> settings =
            inputs().valueOf(capture::autoBillSettingsProvider)) {
        s.strictness = settings->captureStrictness();
        s.excludedKeywords = settings->excludedKeywords();
    }
    return s;
}

void CustomRegexEditorNotifier::evaluateSandbox()
{
    const CustomRegexExtractRule draft = draftRuleOf(m_form, m_form.editedId, m_counter++, m_nowMs() * 1000);
    std::optional<SandboxBox> box;
    if (m_form.sampleText.trimmed().isEmpty()) {
        m_cachedKey.reset();
        m_cachedResult.reset();
    } else {
        const SandboxSettings settings = sandboxSettings();
        const QString key = sandboxCacheKey(draft, settings, m_form.sampleSource, m_form.sampleText);
        if (key != m_cachedKey || !m_cachedResult) {
            const QString source = m_form.sampleSource.trimmed();
            ++m_evaluations;
            m_cachedResult = auto_bill::testCustomRegexRule(
                draft, m_form.sampleText, settings.excludedKeywords,
                source.isEmpty() ? std::nullopt : std::optional<QString>(source), settings.strictness, m_nowMs());
            m_cachedKey = key;
        }
        box = sandboxBoxOf(*m_cachedResult);
    }
    if (box != m_box) {
        m_box = box;
        emit resultChanged();
    }
}

void CustomRegexEditorNotifier::save()
{
    if (m_saving || !m_list)
        return;
    m_saving = true;
    m_error.clear();
    emit formChanged();
    const int n = m_counter++;
    CustomRegexExtractRule rule;
    try {
        rule = auto_bill::validateCustomRegexExtractRule(draftRuleOf(m_form, m_form.editedId, n, m_nowMs() * 1000));
    } catch (const Failure&) {
        m_error = failureMessageOf(std::current_exception());
        m_saving = false;
        emit formChanged();
        return;
    }
    m_list->enqueue(
        n, [rule](const RuleList& base) { return listWithSavedRule(base, rule); },
        m_action.guard([this](std::optional<QString> error) {
            m_saving = false;
            if (error)
                m_error = *error;
            emit formChanged();
            if (!error)
                emit finished();
        }));
}

} // namespace zm::capture
