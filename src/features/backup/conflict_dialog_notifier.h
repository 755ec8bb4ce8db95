// The view model of the sync conflict dialog (QML `CloudSyncConflictNotifier`,
// shown by CloudSyncConflictDialog.qml): the comparison kept in the cursor,
// replaced once by a live one from the backup service when none is kept or
// the kept one knows the cloud head alone; the archive it names; and the
// sample bills with their amounts masked by the hide-amounts switch, the
// hidden accounts and the display preferences (all masked while they load).
// It changes nothing: the dialog hands the user's choice to its opener.
#pragma once

#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/conflict_comparison.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::backup {

// What opens the dialog: the outcome of the sync that met the conflict (none
// when the banner reopens it without one) and the archive name to fall back
// on. Made in C++ by the screens that sync; QML only passes it on.
class ConflictDialogInput {
    Q_GADGET
    QML_VALUE_TYPE(conflictDialogInput)

public:
    std::optional<sync::CloudSyncOutcome> outcome;
    QString fallbackBackupFileName;
};

// What the dialog shows.
class ConflictDialogContent {
    Q_GADGET
    QML_VALUE_TYPE(conflictDialogContent)
    // Whether the comparison card shows; without it `statusLine` does.
    Q_PROPERTY(bool hasComparison MEMBER hasComparison CONSTANT)
    Q_PROPERTY(QString statusLine MEMBER statusLine CONSTANT)
    Q_PROPERTY(QString localTitle MEMBER localTitle CONSTANT)
    Q_PROPERTY(QString localCounts MEMBER localCounts CONSTANT)
    Q_PROPERTY(QStringList localSamples MEMBER localSamples CONSTANT)
    Q_PROPERTY(QString remoteTitle MEMBER remoteTitle CONSTANT)
    Q_PROPERTY(QString remoteCounts MEMBER remoteCounts CONSTANT)
    // "推送时间：…", or empty.
    Q_PROPERTY(QString remoteUpdated MEMBER remoteUpdated CONSTANT)
    Q_PROPERTY(QStringList remoteSamples MEMBER remoteSamples CONSTANT)
    Q_PROPERTY(QString archiveLine MEMBER archiveLine CONSTANT)
    // The question shown before the overwrite goes ahead.
    Q_PROPERTY(QString overwriteQuestion MEMBER overwriteQuestion CONSTANT)

public:
    bool hasComparison = false;
    QString statusLine, localTitle, localCounts, remoteTitle, remoteCounts, remoteUpdated, archiveLine,
        overwriteQuestion;
    QStringList localSamples, remoteSamples;
    bool operator==(const ConflictDialogContent&) const = default;
};

class CloudSyncConflictNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before the dialog shows.
    Q_PROPERTY(zm::backup::ConflictDialogInput input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(zm::backup::ConflictDialogContent content READ content NOTIFY contentChanged)
    // Whether a live comparison is being loaded (nothing shows it; tests).
    Q_PROPERTY(bool loadingLive READ loadingLive NOTIFY contentChanged)

public:
    explicit CloudSyncConflictNotifier(QObject* parent = nullptr);
    ~CloudSyncConflictNotifier() override;

    ConflictDialogInput input() const { return m_input; }
    void setInput(const ConflictDialogInput& input);
    ConflictDialogContent content() const { return m_content; }
    bool loadingLive() const { return m_loadingLive; }
    // How many live loads started (tests).
    int liveLoads() const { return m_liveLoads; }

signals:
    void inputChanged();
    void contentChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void startOnce();
    void loadLive();
    void rebuild();

    ConflictDialogInput m_input;
    bool m_started = false;
    bool m_loadingLive = false;
    int m_liveLoads = 0;
    QString m_archiveName;
    std::optional<sync::SyncConflictComparison> m_comparison;
    ConflictDialogContent m_content;
    fw::AsyncAction m_action;
};

} // namespace zm::backup
