// The history screen of one periodic rule: its summary line (the schedule
// and the number of records, or the deleted-rule text once the rule is gone)
// and one row per record it made, labelled as every record list labels it.
#pragma once

#include "features/framework/screen_inputs.h"
#include "features/periodic/periodic_providers.h"

#include <QList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::periodic {

// One record the rule made, labelled as every record list labels it.
class PeriodicHistoryRow {
    Q_GADGET
    QML_VALUE_TYPE(periodicHistoryRow)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    // The label's subtitle and the record's time.
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)

public:
    QString recordId;
    QString title;
    QString subtitle;
    QString amount;

    friend bool operator==(const PeriodicHistoryRow&, const PeriodicHistoryRow&) = default;
};

struct PeriodicHistoryRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::periodic::PeriodicHistoryRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::periodic::PeriodicHistoryRow)
};

// The summary of a history of `count` records; `rule` none: the rule is gone.
QString periodicHistorySummary(const std::optional<db::RecordPeriod>& rule, int count);

class PeriodicHistoryNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int ruleId READ ruleId WRITE setRuleId NOTIFY ruleIdChanged)
    // The history (historyChanged).
    Q_PROPERTY(bool loading READ loading NOTIFY historyChanged)
    Q_PROPERTY(QString error READ error NOTIFY historyChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY historyChanged)
    Q_PROPERTY(QList<zm::periodic::PeriodicHistoryRow> rows READ rows NOTIFY historyChanged)

public:
    explicit PeriodicHistoryNotifier(QObject* parent = nullptr) : fw::ScreenViewModel(parent) {}

    // Set once, before the screen attaches.
    int ruleId() const { return int(m_ruleId); }
    void setRuleId(int id);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString summary() const { return m_summary; }
    QList<PeriodicHistoryRow> rows() const { return m_rows; }

signals:
    void ruleIdChanged();
    void historyChanged();

private:
    void followInputs() override;
    void inputsChanged() override;

    qint64 m_ruleId = -1;
    bool m_loading = true;
    QString m_error;
    QString m_summary;
    QList<PeriodicHistoryRow> m_rows;
};

} // namespace zm::periodic
