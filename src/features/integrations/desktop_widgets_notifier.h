// DesktopWidgetsNotifier: the desktop-widget tab of the integration hub (QML
// `DesktopWidgetsNotifier`): the current snapshot for the four previews
// (widgetSnapshotProvider), the placed widgets per kind
// (activeWidgetCountsProvider; the last map kept while it reloads) and the
// widget host's capability (appWidgetBridgeProvider). `syncSnapshot` pushes
// a fresh snapshot (WidgetSnapshotService::syncToPlatform) and reads both
// widget providers again, one sync at a time (`syncing`); `pinWidget` asks
// the host to place a widget, any number at once. Each ends in one
// `notice`: the outcome's text, or the failure's message.
#pragma once

#include "domain/automation/widget_snapshot.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::integrations {

using automation::DesktopWidgetKind;
using automation::WidgetCounts;
using automation::WidgetSnapshotPayload;

class DesktopWidgetsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // Set by the page from Adaptive.isOhos.
    Q_PROPERTY(bool isOhos READ isOhos WRITE setIsOhos NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString capabilityMessage READ capabilityMessage NOTIFY changed)
    Q_PROPERTY(QString bookName READ bookName NOTIFY changed)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
    Q_PROPERTY(QString expenseText READ expenseText NOTIFY changed)
    Q_PROPERTY(QString incomeText READ incomeText NOTIFY changed)
    Q_PROPERTY(QString todayExpenseText READ todayExpenseText NOTIFY changed)
    Q_PROPERTY(QString summaryTail READ summaryTail NOTIFY changed)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY changed)
    // Per kind, in display order.
    Q_PROPERTY(QStringList kindIds READ kindIds CONSTANT)
    Q_PROPERTY(QStringList kindTitles READ kindTitles CONSTANT)
    Q_PROPERTY(QStringList kindSizeLabels READ kindSizeLabels CONSTANT)
    Q_PROPERTY(QStringList kindDescriptions READ kindDescriptions CONSTANT)
    Q_PROPERTY(QList<int> placedCounts READ placedCounts NOTIFY changed)

public:
    explicit DesktopWidgetsNotifier(QObject* parent = nullptr);
    ~DesktopWidgetsNotifier() override;

    bool isOhos() const { return m_isOhos; }
    void setIsOhos(bool value);
    bool loaded() const { return m_snapshot.has_value(); }
    QString loadError() const { return m_loadError; }
    bool syncing() const { return m_action.busy(); }
    bool available() const { return m_available; }
    QString capabilityMessage() const { return m_capabilityMessage; }
    QString bookName() const;
    QString periodLabel() const;
    QString expenseText() const;
    QString incomeText() const;
    QString todayExpenseText() const;
    QString summaryTail() const;
    QString pendingText() const;
    QStringList kindIds() const;
    QStringList kindTitles() const;
    QStringList kindSizeLabels() const;
    QStringList kindDescriptions() const;
    QList<int> placedCounts() const;

    // Pushes a fresh snapshot; nothing while a sync runs.
    Q_INVOKABLE void syncSnapshot();
    // Asks the host to place a widget of kind `kind` (0..3).
    Q_INVOKABLE void pinWidget(int kind);
    // Whether the month bar preview lays out one row at `width`.
    Q_INVOKABLE bool monthBarUsesOneRow(double width) const;

signals:
    void changed();
    void syncingChanged();
    void notice(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    QCoro::Task<> syncAsync();
    QCoro::Task<> pinAsync(DesktopWidgetKind kind);

    bool m_isOhos = false;
    std::optional<WidgetSnapshotPayload> m_snapshot;
    WidgetCounts m_counts;
    bool m_available = false;
    QString m_capabilityMessage;
    QString m_loadError;
    fw::AsyncAction m_action;
};

} // namespace zm::integrations
