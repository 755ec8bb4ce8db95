// The history screen of one periodic rule: its summary line (the schedule
// and the number of records, or the deleted-rule text once the rule is gone)
// and one row per record it made, labelled as every record list labels it.
#pragma once

#include "features/framework/screen_inputs.h"
#include "features/periodic/periodic_providers.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::periodic {

// The summary of a history of `count` records; `rule` none: the rule is gone.
QString periodicHistorySummary(const std::optional<db::RecordPeriod>& rule, int count);

class PeriodicHistoryNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int ruleId READ ruleId WRITE setRuleId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit PeriodicHistoryNotifier(QObject* parent = nullptr) : fw::ScreenViewModel(parent) {}

    // Set once, before the screen attaches.
    int ruleId() const { return int(m_ruleId); }
    void setRuleId(int id);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString summary() const { return m_summary; }
    // [{recordId, title, subtitle, amount}]
    QVariantList rows() const { return m_rows; }

signals:
    void changed();

private:
    void followInputs() override;
    void inputsChanged() override;

    qint64 m_ruleId = -1;
    bool m_loading = true;
    QString m_error;
    QString m_summary;
    QVariantList m_rows;
};

} // namespace zm::periodic
