// The custom pattern rules' list ("自定义正则提取规则", QML
// `CustomRegexListNotifier`) and editor ("新增自定义正则规则" / "编辑自定义正则规则",
// `CustomRegexEditorNotifier`) with its sandbox.
//
// Every write of the list and of its editors (a switch, a deletion, an
// editor save) joins the list's one queue: the writes run one after another,
// each applying its change to the list the write before it stored, or to
// the stream's list when none ran since the stream last delivered. So a
// switch and a deletion made before the first save returns are both kept
// (a later write never stores the list as it was before an earlier one).
// Each write is AutoBillService::saveCustomRegexRules under the command id
// of ["save-custom-regex", n, the rules' JSON] with n the caller's running
// counter, so every press is a new command.
//
// The editor's sandbox runs testCustomRegexRule on the UI loop for the
// draft rule at every relevant edit, under the capture settings'
// strictness and excluded keywords ("strict" and none while they load); a
// change that leaves the cache key as it was (the name, the switch, the
// group section) is answered from the cache. Nothing is stored by it.
#pragma once

#include "features/capture/custom_regex_rule_form.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>

namespace zm::capture {

// One rule card of the list.
struct CustomRegexCard {
    QString ruleId;
    QString name;
    QString typeLabel;
    QString sourceText; // "来源：…", or "" without a filter
    QString pattern;
    bool enabled = true;
    bool operator==(const CustomRegexCard&) const = default;
};

class CustomRegexRulesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by CustomRegexListNotifier")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { RuleIdRole = Qt::UserRole + 1, NameRole, TypeLabelRole, SourceRole, PatternRole, EnabledRole };
    using QAbstractListModel::QAbstractListModel;
    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(const QList<CustomRegexCard>& rows);
signals:
    void countChanged();

private:
    QList<CustomRegexCard> m_rows;
};

class CustomRegexListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::capture::CustomRegexRulesModel* rules READ rules CONSTANT)
    Q_PROPERTY(QStringList templateLabels READ templateLabels CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The list's introduction: where the rules apply, as the host's
    // notification capture answers (customRegexListIntro).
    Q_PROPERTY(QString introText READ introText NOTIFY introChanged)

public:
    explicit CustomRegexListNotifier(QObject* parent = nullptr);
    QString introText() const;
    ~CustomRegexListNotifier() override;

    CustomRegexRulesModel* rules() const { return m_rules; }
    QStringList templateLabels() const;
    bool busy() const { return m_action.busy(); }

    // The rules as the stream last delivered them (empty until then).
    QList<auto_bill::CustomRegexExtractRule> shownRules() const;
    // The name of a listed rule ("" when it is not listed).
    Q_INVOKABLE QString nameOf(const QString& ruleId) const;
    // Switches a rule on or off; no question.
    Q_INVOKABLE void toggleRule(const QString& ruleId, bool enabled);
    // Deletes every rule of `ruleId` (after the page's question).
    Q_INVOKABLE void deleteRule(const QString& ruleId);

    // A write of the queue: the list to store given the list the last write
    // stored (or the stream's), or the message that stops it; `done` hears
    // none on success or the message, while its owner lives.
    using Change = std::function<std::variant<QList<auto_bill::CustomRegexExtractRule>, QString>(
        const QList<auto_bill::CustomRegexExtractRule>&)>;
    using Done = std::function<void(std::optional<QString>)>;
    // `counter` is the caller's running counter for the payload.
    void enqueue(int counter, Change change, Done done);
    // How many writes reached the service (tests).
    int writesStarted() const { return m_writesStarted; }

signals:
    void busyChanged();
    void introChanged();
    // A failed switch or deletion's message (a snack bar).
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    struct Write {
        int counter = 0;
        Change change;
        Done done;
    };
    QCoro::Task<> drain();

    std::deque<Write> m_queue;
    bool m_draining = false;
    // What the last write of the queue stored, until the stream delivers
    // again while nothing is queued.
    std::optional<QList<auto_bill::CustomRegexExtractRule>> m_stored;
    int m_counter = 0;
    int m_writesStarted = 0;
    fw::CommandIds m_commandIds;
    CustomRegexRulesModel* m_rules;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

class CustomRegexEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY formChanged)
    Q_PROPERTY(QString name READ name NOTIFY formChanged)
    Q_PROPERTY(QString sourceFilter READ sourceFilter NOTIFY formChanged)
    Q_PROPERTY(QString pattern READ pattern NOTIFY formChanged)
    Q_PROPERTY(QString recordType READ recordType NOTIFY formChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY formChanged)
    // The seven group fields: amount, discount, merchant, account, receiving
    // account, time, currency.
    Q_PROPERTY(QStringList groups READ groups NOTIFY formChanged)
    Q_PROPERTY(bool groupsExpanded READ groupsExpanded NOTIFY formChanged)
    Q_PROPERTY(QString sampleSource READ sampleSource NOTIFY formChanged)
    Q_PROPERTY(QString sampleText READ sampleText NOTIFY formChanged)
    // The simulated source field shows only for a rule with a filter.
    Q_PROPERTY(bool showSampleSource READ showSampleSource NOTIFY formChanged)
    Q_PROPERTY(QStringList templateLabels READ templateLabels CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY formChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY formChanged)
    // The sandbox's result box: shown, matched, its lines and the source
    // warning (the fifth line).
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(bool resultMatched READ resultMatched NOTIFY resultChanged)
    Q_PROPERTY(QStringList resultLines READ resultLines NOTIFY resultChanged)
    Q_PROPERTY(bool sourceWarning READ sourceWarning NOTIFY resultChanged)

public:
    explicit CustomRegexEditorNotifier(QObject* parent = nullptr);
    ~CustomRegexEditorNotifier() override;

    // Opens the editor over `list`: the rule of `ruleId` when listed (else a
    // new rule), or a new one from template `templateIndex` (0 to 2).
    Q_INVOKABLE void begin(zm::capture::CustomRegexListNotifier* list, const QString& ruleId, int templateIndex);

    QString title() const;
    QString name() const { return m_form.name; }
    QString sourceFilter() const { return m_form.sourceFilter; }
    QString pattern() const { return m_form.pattern; }
    QString recordType() const { return m_form.recordType; }
    QString currency() const { return m_form.currency; }
    QStringList groups() const;
    bool groupsExpanded() const { return m_groupsExpanded; }
    QString sampleSource() const { return m_form.sampleSource; }
    QString sampleText() const { return m_form.sampleText; }
    bool showSampleSource() const { return !m_form.sourceFilter.trimmed().isEmpty(); }
    QStringList templateLabels() const;
    bool saving() const { return m_saving; }
    QString errorMessage() const { return m_error; }
    bool hasResult() const { return m_box.has_value(); }
    bool resultMatched() const { return m_box && m_box->matched; }
    QStringList resultLines() const { return m_box ? m_box->lines : QStringList(); }
    bool sourceWarning() const { return m_box && m_box->sourceWarning; }

    // The rule fields are inert while saving; the sandbox fields and the
    // group toggle are not.
    Q_INVOKABLE void setName(const QString& text);
    Q_INVOKABLE void setSourceFilter(const QString& text);
    Q_INVOKABLE void setPattern(const QString& text);
    Q_INVOKABLE void chooseType(const QString& type);
    Q_INVOKABLE void setCurrency(const QString& text);
    // `which` 0 to 6 in the order of `groups`.
    Q_INVOKABLE void setGroup(int which, const QString& text);
    Q_INVOKABLE void toggleGroups();
    Q_INVOKABLE void setSampleSource(const QString& text);
    Q_INVOKABLE void setSampleText(const QString& text);
    Q_INVOKABLE void applyTemplate(int index);
    Q_INVOKABLE void save();

    // Tests: the clock (epoch ms) of the sandbox and of new ids, how many
    // times the sandbox ran the rule, and the cached key.
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }
    int sandboxEvaluations() const { return m_evaluations; }
    const std::optional<QString>& cachedKey() const { return m_cachedKey; }
    const CustomRegexRuleForm& form() const { return m_form; }

signals:
    void formChanged();
    void resultChanged();
    // Saved: the editor pops back to the list.
    void finished();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // Rebuilds the sandbox's result for the form as it is now.
    void evaluateSandbox();
    SandboxSettings sandboxSettings() const;
    void editRuleField(const std::function<void()>& edit);

    QPointer<CustomRegexListNotifier> m_list;
    CustomRegexRuleForm m_form;
    bool m_groupsExpanded = false;
    bool m_saving = false;
    QString m_error;
    int m_counter = 0;
    std::optional<QString> m_cachedKey;
    std::optional<auto_bill::CustomRegexTestResult> m_cachedResult;
    std::optional<SandboxBox> m_box;
    int m_evaluations = 0;
    std::function<qint64()> m_nowMs;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

} // namespace zm::capture
