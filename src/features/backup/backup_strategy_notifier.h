// The strategy sheet ("同步与备份策略", QML `BackupStrategyNotifier`): what its
// five sections show (backup_strategy_view.h over the stored configurations,
// settings and local policy) and the choices of its option sub-pages. The
// sheet saves nothing itself: its controls call the backup page's actions.
#pragma once

#include "features/backup/backup_strategy_view.h"
#include "features/framework/screen_inputs.h"

#include <QList>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::backup {

// One choice of an option sub-page.
class StrategyOption {
    // A plain value with constant properties: QML never sees an entry change in place. A new state
    // arrives as a new list, announced by the notifier's optionsChanged.
    Q_GADGET
    QML_VALUE_TYPE(strategyOption)
    Q_PROPERTY(int value MEMBER value CONSTANT)
    // The "已关闭" choice.
    Q_PROPERTY(bool off MEMBER off CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)

public:
    // Copied for the off choice as well, but there `off` decides the mark and this number is not
    // compared.
    int value = 0;
    bool off = false;
    QString text;
    bool selected = false;
    // Covers `selected` too, so a moved mark alone makes two lists unequal. Going from 15 to 30
    // leaves the texts and values as they were but changes two entries, and that is enough for
    // optionsChanged.
    friend bool operator==(const StrategyOption&, const StrategyOption&) = default;
};

// Holds no data; it registers the option list as a sequence with QML, so that the list properties
// of the notifier can be indexed and iterated there.
struct StrategyOptionList {
    Q_GADGET
    QML_FOREIGN(QList<zm::backup::StrategyOption>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::backup::StrategyOption)
};

// "备份内容" and "云同步配置".
class StrategyConnection {
    // Rebuild fills this as an aggregate, by position. A member inserted in the middle needs its
    // value at the same place there, and one appended without a value silently keeps its default.
    Q_GADGET
    QML_VALUE_TYPE(strategyConnection)
    Q_PROPERTY(bool includeAttachments MEMBER includeAttachments CONSTANT)
    Q_PROPERTY(bool showHomeQuickEntry MEMBER showHomeQuickEntry CONSTANT)
    Q_PROPERTY(bool showMeQuickEntry MEMBER showMeQuickEntry CONSTANT)
    Q_PROPERTY(QString backendLabel MEMBER backendLabel CONSTANT)
    Q_PROPERTY(bool webDavSelected MEMBER webDavSelected CONSTANT)
    Q_PROPERTY(bool s3Selected MEMBER s3Selected CONSTANT)
    Q_PROPERTY(bool noneSelected MEMBER noneSelected CONSTANT)
    Q_PROPERTY(bool configured MEMBER configured CONSTANT)
    Q_PROPERTY(QString connectionText MEMBER connectionText CONSTANT)
    Q_PROPERTY(QString deviceName MEMBER deviceName CONSTANT)

public:
    // The defaults describe the state with no backend chosen. They last only until the notifier's
    // constructor has run its first rebuild.
    bool includeAttachments = true;
    bool showHomeQuickEntry = false;
    bool showMeQuickEntry = false;
    QString backendLabel;
    // Three flags derived from one backend value by comparison, so at most one of them is true.
    bool webDavSelected = false;
    bool s3Selected = false;
    bool noneSelected = true;
    bool configured = false;
    QString connectionText;
    QString deviceName;
    // Compares member by member, so a field added later takes part in change detection without
    // further work.
    friend bool operator==(const StrategyConnection&, const StrategyConnection&) = default;
};

// "云端自动同步", "云端自动备份" and "本地自动备份".
class StrategyTriggers {
    // Also filled by position in rebuild, the cloud half before the local half. The local startup
    // and exit flags come straight from the policy, while the idle, schedule and keep entries are
    // texts already prepared by the view.
    Q_GADGET
    QML_VALUE_TYPE(strategyTriggers)
    Q_PROPERTY(bool cloudStartup MEMBER cloudStartup CONSTANT)
    Q_PROPERTY(bool cloudExit MEMBER cloudExit CONSTANT)
    Q_PROPERTY(QString cloudIdleText MEMBER cloudIdleText CONSTANT)
    Q_PROPERTY(QString cloudScheduleText MEMBER cloudScheduleText CONSTANT)
    Q_PROPERTY(bool cloudArchive MEMBER cloudArchive CONSTANT)
    Q_PROPERTY(QString cloudKeepText MEMBER cloudKeepText CONSTANT)
    Q_PROPERTY(bool localStartup MEMBER localStartup CONSTANT)
    Q_PROPERTY(bool localExit MEMBER localExit CONSTANT)
    Q_PROPERTY(QString localIdleText MEMBER localIdleText CONSTANT)
    Q_PROPERTY(QString localScheduleText MEMBER localScheduleText CONSTANT)
    Q_PROPERTY(QString localKeepText MEMBER localKeepText CONSTANT)

public:
    bool cloudStartup = false;
    bool cloudExit = false;
    QString cloudIdleText;
    QString cloudScheduleText;
    bool cloudArchive = false;
    QString cloudKeepText;
    bool localStartup = false;
    bool localExit = false;
    QString localIdleText;
    QString localScheduleText;
    QString localKeepText;
    // One difference in any field, such as a new keep text, republishes the whole group through
    // triggersChanged.
    friend bool operator==(const StrategyTriggers&, const StrategyTriggers&) = default;
};

// Keeps the last published results as members, and the getters hand them out without computing
// anything. The properties are grouped by signal, so a change in one group does not make QML read
// the others again.
class BackupStrategyNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The backup page's own busy flag when the sheet opened.
    Q_PROPERTY(bool pageBusy READ pageBusy WRITE setPageBusy NOTIFY disabledChanged)
    // A sync runs or the page is busy: every row of the main page is off.
    Q_PROPERTY(bool disabled READ disabled NOTIFY disabledChanged)
    Q_PROPERTY(zm::backup::StrategyConnection connection READ connection NOTIFY connectionChanged)
    Q_PROPERTY(zm::backup::StrategyTriggers triggers READ triggers NOTIFY triggersChanged)
    // The choices of the option sub-pages, the current one marked.
    Q_PROPERTY(QList<zm::backup::StrategyOption> cloudIdleOptions READ cloudIdleOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::backup::StrategyOption> cloudScheduleOptions READ cloudScheduleOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::backup::StrategyOption> cloudKeepOptions READ cloudKeepOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::backup::StrategyOption> localIdleOptions READ localIdleOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::backup::StrategyOption> localScheduleOptions READ localScheduleOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::backup::StrategyOption> localKeepOptions READ localKeepOptions NOTIFY optionsChanged)

public:
    explicit BackupStrategyNotifier(QObject* parent = nullptr);

    bool pageBusy() const { return m_pageBusy; }
    void setPageBusy(bool busy);
    // Read from the view itself rather than from a separate member, so it is new as soon as
    // rebuild has replaced the view, just before the signal.
    bool disabled() const { return m_view.disabled; }
    StrategyConnection connection() const { return m_connection; }
    StrategyTriggers triggers() const { return m_triggers; }
    QList<StrategyOption> cloudIdleOptions() const { return m_cloudIdle; }
    QList<StrategyOption> cloudScheduleOptions() const { return m_cloudSchedule; }
    QList<StrategyOption> cloudKeepOptions() const { return m_cloudKeep; }
    QList<StrategyOption> localIdleOptions() const { return m_localIdle; }
    QList<StrategyOption> localScheduleOptions() const { return m_localSchedule; }
    QList<StrategyOption> localKeepOptions() const { return m_localKeep; }
    // Gives a reference to the member, whose content the next rebuild overwrites; copy it to keep
    // a state for comparison.
    const BackupStrategyView& view() const { return m_view; }

signals:
    void disabledChanged();
    void connectionChanged();
    void triggersChanged();
    // Stands for all six lists: a change in one makes QML read each bound list again.
    void optionsChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // The one place that writes the view and the published values. It starts from the current
    // inputs each time and keeps nothing from earlier runs but the comparison, so the order in
    // which inputs arrive does not matter.
    void rebuild();

    bool m_pageBusy = false;
    // False until the first rebuild ends; until then each group counts as changed.
    bool m_built = false;
    BackupStrategyView m_view;
    // This and the members below hold what was last announced. They are replaced just before their
    // signal, so a handler reads the new value.
    StrategyConnection m_connection;
    StrategyTriggers m_triggers;
    QList<StrategyOption> m_cloudIdle;
    QList<StrategyOption> m_cloudSchedule;
    QList<StrategyOption> m_cloudKeep;
    QList<StrategyOption> m_localIdle;
    QList<StrategyOption> m_localSchedule;
    QList<StrategyOption> m_localKeep;
};

} // namespace zm::backup
