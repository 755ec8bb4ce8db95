// The keyword rules tab ("映射规则", QML `RulesTabNotifier`): the learned rules
// newest first as typed cards (AutoMapRulesModel: keyword, badge, detail
// line over the names of every book's categories, all accounts and the
// books), the number of custom pattern rules for the header button, and
// the rule a card stands for when the page opens its editor or asks before
// deleting it. It keeps no state of its own and writes nothing; the page
// deletes.
#pragma once

#include "domain/auto_bill/auto_map_rules.h"
#include "features/capture/rule_editor_form.h"
#include "features/framework/screen_inputs.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::capture {

// One rule card.
struct RuleCard {
    qint64 ruleId = 0;
    QString keyword;
    RuleBadge badge;
    QString detail;
    bool operator==(const RuleCard&) const = default;
};

class AutoMapRulesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by RulesTabNotifier")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { RuleIdRole = Qt::UserRole + 1, KeywordRole, BadgeRole, HighlightedRole, DetailRole };
    using QAbstractListModel::QAbstractListModel;
    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Rows keyed by rule id: kept, changed in place, moved or replaced.
    void setRows(const QList<RuleCard>& rows);
    const QList<RuleCard>& rows() const { return m_rows; }
signals:
    void countChanged();

private:
    QList<RuleCard> m_rows;
};

class RulesTabNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::capture::AutoMapRulesModel* rules READ rules CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int customRuleCount READ customRuleCount NOTIFY changed)
    // "自定义正则提取规则", or "自定义正则提取规则 (n)" from one rule.
    Q_PROPERTY(QString customRegexButtonText READ customRegexButtonText NOTIFY changed)

public:
    explicit RulesTabNotifier(QObject* parent = nullptr);

    AutoMapRulesModel* rules() const { return m_rules; }
    bool loading() const;
    QString error() const;
    int customRuleCount() const;
    QString customRegexButtonText() const;
    // The keyword of a listed rule ("" when it is not listed).
    Q_INVOKABLE QString keywordOf(qint64 ruleId) const;
    // The rules read again after a failure.
    Q_INVOKABLE void retry();

signals:
    void changed();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // Follows the categories of every listed book.
    void followBookCategories();
    RuleNames names() const;

    QList<qint64> m_followedBooks;
    AutoMapRulesModel* m_rules;
};

} // namespace zm::capture
