// The record editor's budget hint: which budget a record being entered falls
// under and how it stands, resolved from the stored settings, book,
// categories, budgets and the period's records (`resolveRecordBudgetHintIn`),
// and `RecordBudgetHintNotifier`, the live value the hint bar shows, read
// through the app-wide `resolvedRecordBudgetHintProvider`.
#pragma once

#include "data/budget/budget_queries.h"
#include "domain/ledger/billing_period.h"
#include "domain/budget/budget_rules.h"
#include "features/framework/provider_container.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zm::editor {

using zm::budget::RecordBudgetHintQuery;
using zm::budget::ResolvedRecordBudgetHint;
using zm::budget::resolveRecordBudgetHintIn;

// Whether the editor shows the bar for a record of `type`: expense-like types
// always, income-like ones only with a category.
bool recordBudgetHintApplies(int type, qint64 categoryId);

// The hint bar's live value. Inputs are the editor's form; outputs the text,
// its colour family and the warning icon, or `shown` false. Every input
// change that moves the question listens to the provider of the new one
// (shared with any other reader of the same question), which reads again
// after any write to the tables it read; errors leave the bar out.
class RecordBudgetHintNotifier : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(qint64 bookId READ bookId WRITE setBookId NOTIFY inputsChanged)
    Q_PROPERTY(QDateTime recordTime READ recordTime WRITE setRecordTime NOTIFY inputsChanged)
    Q_PROPERTY(qint64 categoryId READ categoryId WRITE setCategoryId NOTIFY inputsChanged)
    Q_PROPERTY(bool excludeBudget READ excludeBudget WRITE setExcludeBudget NOTIFY inputsChanged)
    Q_PROPERTY(int recordType READ recordType WRITE setRecordType NOTIFY inputsChanged)

    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // "green", "red" or "teal".
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(bool warning READ warning NOTIFY changed)

public:
    explicit RecordBudgetHintNotifier(QObject* parent = nullptr);
    ~RecordBudgetHintNotifier() override;

    // Starts reading from `container` (QML: the AppScope's; once only). The
    // container must outlive the source.
    void start(fw::ProviderContainer* container);
    void classBegin() override {}
    void componentComplete() override;

    qint64 bookId() const { return m_bookId; }
    void setBookId(qint64 id);
    QDateTime recordTime() const { return m_recordTime; }
    void setRecordTime(const QDateTime& time);
    qint64 categoryId() const { return m_categoryId; }
    void setCategoryId(qint64 id);
    bool excludeBudget() const { return m_excludeBudget; }
    void setExcludeBudget(bool on);
    int recordType() const { return m_type; }
    void setRecordType(int type);

    bool shown() const { return m_hint.has_value(); }
    QString text() const { return m_text; }
    QString tone() const { return m_tone; }
    bool warning() const { return m_warning; }
    const std::optional<budget::ResolvedRecordBudgetHint>& hint() const { return m_hint; }

signals:
    void inputsChanged();
    void changed();

private:
    void requery();
    void stopListening();
    // Shows the provider's value: nothing before its first answer or after an error.
    void showProviderState();
    void show(std::optional<budget::ResolvedRecordBudgetHint> hint);

    QPointer<fw::ProviderContainer> m_container;
    std::optional<budget::RecordBudgetHintQuery> m_query;
    std::shared_ptr<const fw::ProviderDef> m_hintDef; // the question listened to
    quint64 m_listener = 0; // 0: none
    bool m_started = false;

    qint64 m_bookId = 0;
    QDateTime m_recordTime;
    qint64 m_categoryId = -1;
    bool m_excludeBudget = false;
    int m_type = 0;

    std::optional<budget::ResolvedRecordBudgetHint> m_hint;
    QString m_text;
    QString m_tone;
    bool m_warning = false;
};

} // namespace zm::editor
