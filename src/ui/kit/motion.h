// Motion: how the kit's and the pages' transitions and animations run, and
// which of them are running now.
//
// `Motion.factor` multiplies every duration (`duration: 200 * Motion.factor`):
// 1 normally, 0 when motion is instant. Instant motion is the one switch
// screen tests set (before the main QML loads): every transition ends on the
// frame it starts, so a test never waits for a sheet to slide in.
//
// A transition or animation that moves or sizes what a user clicks reports
// itself with a `RunningMotion { running: anim.running }` beside it; the
// running ones are `running()`, which the application's settledness probe
// follows. A popup reports its enter and exit with
// `RunningMotion { running: popup.visible && !popup.opened }`.
#pragma once

#include "core/pending_count.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace zm::ui {

class UiScope;

class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool instant READ instant NOTIFY instantChanged)
    Q_PROPERTY(qreal factor READ factor NOTIFY instantChanged)

public:
    explicit Motion(UiScope& scope, QObject* parent = nullptr);
    static Motion* create(QQmlEngine* engine, QJSEngine*);

    bool instant() const { return m_instant; }
    void setInstant(bool instant);
    // What every duration is multiplied by: 0 when instant, else 1.
    qreal factor() const { return m_instant ? 0.0 : 1.0; }

    // The transitions and animations running now (RunningMotion objects
    // whose `running` holds).
    std::shared_ptr<PendingCount> running() const { return m_running; }

signals:
    void instantChanged();

private:
    bool m_instant = false;
    std::shared_ptr<PendingCount> m_running = std::make_shared<PendingCount>();
};

// Counts in Motion::running() while `running` holds; nothing outside an
// engine with a UiScope.
class RunningMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    explicit RunningMotion(QObject* parent = nullptr);
    ~RunningMotion() override;

    bool running() const { return m_hold.held(); }
    void setRunning(bool running);

signals:
    void runningChanged();

private:
    PendingHold m_hold;
};

} // namespace zm::ui
