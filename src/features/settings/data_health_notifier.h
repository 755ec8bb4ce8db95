// The data health page ("/settings/data-health", QML `DataHealthNotifier`):
// the report of dataHealthReportProvider in one of four states (loading,
// failed, clean, findings), the banner, the four metric tiles, one card per
// finding (DataHealthIssueModel, so a list view builds only the cards on
// screen) and the one-click repair after the page's confirmation.
//
// A card's amounts read "***" by health::shouldMaskHealthIssue over the
// amount mask of every screen, closed over shared credit limits, and the
// savings plans whose amounts are masked; while the accounts, the mask or
// (for savings findings) the plans are still loading, the amounts stay
// masked. A repair takes a fresh command id per confirmed press; on success
// the report and the accounts are read again and the counts shown, a
// failure shows its message and keeps the report.
#pragma once

#include "domain/health/data_health_display.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::settings {

// One finding as its card shows it.
struct DataHealthCard {
    health::DataHealthSeverity severity = health::DataHealthSeverity::error;
    QString severityWord;
    QString chip;
    QString title;
    QString detail; // masked when `masked`
    bool masked = false;
    bool autoRepairable = false;
    friend bool operator==(const DataHealthCard&, const DataHealthCard&) = default;
};

// The cards in report order; rows equal to the old ones stay untouched.
class DataHealthIssueModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by DataHealthNotifier")

public:
    enum Role {
        SeverityRole = Qt::UserRole + 1,
        SeverityWordRole,
        ChipRole,
        TitleRole,
        DetailRole,
        MaskedRole,
        AutoRepairableRole
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCards(QList<DataHealthCard> cards);
    const QList<DataHealthCard>& cards() const { return m_cards; }

private:
    QList<DataHealthCard> m_cards;
};

// The banner of a report with findings.
class DataHealthBanner {
    Q_GADGET
    QML_VALUE_TYPE(dataHealthBanner)
    // A DataHealthBannerStyle (QML: DataHealthBannerStyles).
    Q_PROPERTY(int style READ styleCode CONSTANT)
    Q_PROPERTY(QString headline MEMBER headline CONSTANT)
    Q_PROPERTY(QString line MEMBER line CONSTANT)
    // Above 0: the repair button shows with `repairLabel`.
    Q_PROPERTY(int repairableCount MEMBER repairableCount CONSTANT)
    Q_PROPERTY(QString repairLabel MEMBER repairLabel CONSTANT)

public:
    health::DataHealthBannerStyle style = health::DataHealthBannerStyle::healthy;
    int styleCode() const { return int(style); }
    QString headline;
    QString line;
    int repairableCount = 0;
    QString repairLabel;
    friend bool operator==(const DataHealthBanner&, const DataHealthBanner&) = default;
};

// One metric tile: the value over its label.
class DataHealthMetric {
    Q_GADGET
    QML_VALUE_TYPE(dataHealthMetric)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)

public:
    QString label;
    QString value;
    friend bool operator==(const DataHealthMetric&, const DataHealthMetric&) = default;
};

struct DataHealthMetricList {
    Q_GADGET
    QML_FOREIGN(QList<zm::settings::DataHealthMetric>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::settings::DataHealthMetric)
};

class DataHealthNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // A DataHealthReportState (QML: DataHealthReportStates).
    Q_PROPERTY(int reportState READ reportState NOTIFY reportChanged)
    // The failed state's text: "体检读取失败：" + the failure's code marker.
    Q_PROPERTY(QString failureText READ failureText NOTIFY reportChanged)
    // The clean state's line.
    Q_PROPERTY(QString cleanLine READ cleanLine NOTIFY reportChanged)
    Q_PROPERTY(zm::settings::DataHealthBanner banner READ banner NOTIFY reportChanged)
    Q_PROPERTY(QList<zm::settings::DataHealthMetric> metrics READ metrics NOTIFY reportChanged)
    // "诊断明细（共 n 项）".
    Q_PROPERTY(QString heading READ heading NOTIFY reportChanged)
    Q_PROPERTY(zm::settings::DataHealthIssueModel* issues READ issues CONSTANT)
    // The confirmation's bullet lines for the shown report.
    Q_PROPERTY(QStringList confirmLines READ confirmLines NOTIFY reportChanged)
    // Failures dropped since the process started, one line per reason in
    // the reasons' order: the reason's label over its count; read again with
    // every report.
    Q_PROPERTY(QList<zm::settings::DataHealthMetric> dropCounts READ dropCounts NOTIFY reportChanged)
    Q_PROPERTY(bool repairing READ repairing NOTIFY repairingChanged)

public:
    explicit DataHealthNotifier(QObject* parent = nullptr);
    ~DataHealthNotifier() override;

    int reportState() const { return int(m_state); }
    QString failureText() const { return m_failureText; }
    QString cleanLine() const { return m_cleanLine; }
    DataHealthBanner banner() const { return m_banner; }
    QList<DataHealthMetric> metrics() const { return m_metrics; }
    QString heading() const { return m_heading; }
    DataHealthIssueModel* issues() const { return m_issues; }
    QStringList confirmLines() const { return m_confirmLines; }
    QList<DataHealthMetric> dropCounts() const { return m_dropCounts; }
    bool repairing() const { return m_action.busy(); }

    // Checks again: the report is read anew and shown when it is ready.
    Q_INVOKABLE void recheck();
    // Repairs after the confirmation; nothing while a repair runs.
    Q_INVOKABLE void repair();

signals:
    void reportChanged();
    void repairingChanged();
    // A brief message at the bottom of the page (the repair's outcome).
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    health::HealthMaskState maskState() const;
    void rebuild();
    QCoro::Task<> repairAsync();

    std::optional<health::DataHealthReport> m_report;
    health::DataHealthReportState m_state = health::DataHealthReportState::loading;
    QString m_failureText;
    QString m_cleanLine;
    DataHealthBanner m_banner;
    QList<DataHealthMetric> m_metrics;
    QString m_heading;
    QStringList m_confirmLines;
    QList<DataHealthMetric> m_dropCounts;
    DataHealthIssueModel* m_issues;
    fw::AsyncAction m_action;
};

} // namespace zm::settings
