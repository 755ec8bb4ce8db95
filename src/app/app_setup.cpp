#include "app/app_setup.h"

#include "features/security/app_lock_providers.h"

#include "app/app_root.h"
#include "features/attachment/attachment_image_provider.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"
#include "app/global_shortcuts.h"
#include "app/route_table.h"
#include "ui/kit/app_providers.h"
#include "ui/kit/ui_scope.h"
#include "features/framework/app_scope.h"
#include "features/framework/settledness.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSaveFile>

#include <QCoro/QCoroQml>

namespace zm {

namespace {

// The router's view of the window classes: the kit's layout decisions.
class AdaptiveModalEnvironment : public QObject, public fw::ModalEnvironment {
public:
    AdaptiveModalEnvironment(ui::Adaptive* adaptive, QObject* parent) : QObject(parent), m_adaptive(adaptive) {}
    bool useCenteredModalDialog() const override { return m_adaptive->useCenteredModalDialog(); }
    bool isExpandedDesktop() const override { return m_adaptive->isExpandedWorkspace(); }

private:
    ui::Adaptive* m_adaptive;
};

// The settled state for a program that drives the window from outside (the
// end-to-end scripts): with `ZM_SETTLED_FILE` set, the file holds one line,
// "<n> settled" or "<n> busy <pending work>", n counting the changes of the
// state, replaced whole whenever the pending work changes. A key or button input counts as a change of its own
// until the window has drawn the frame after it, so every input moves n
// even when it starts no other work. A write that fails is dropped: the
// driver then waits for its own time-out.
class SettledFileReport : public QObject {
public:
    SettledFileReport(fw::Settledness* probe, QQuickWindow* window, QString path)
        : QObject(probe), m_probe(probe), m_window(window), m_path(std::move(path))
    {
        connect(probe, &fw::Settledness::settledChanged, this, [this] {
            ++m_changes;
            write();
        });
        connect(probe, &fw::Settledness::pendingChanged, this, &SettledFileReport::write);
        connect(window, &QQuickWindow::frameSwapped, this, [this] { m_input.release(); });
        window->installEventFilter(this);
        ++m_changes;
        write();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            // A window that is not shown draws no frame that would end it.
            if (m_window && m_window->isExposed()) {
                if (!m_input.held())
                    m_input = PendingHold(m_probe->count(fw::SettleSource::polish));
                m_window->update();
            }
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Replaces the file with the state and, while busy, the pending work.
    void write()
    {
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray state = m_probe->isSettled()
            ? QByteArrayLiteral(" settled")
            : QByteArrayLiteral(" busy ") + m_probe->describePending().toUtf8();
        file.write(QByteArray::number(m_changes) + state + '\n');
        file.commit();
    }

    fw::Settledness* m_probe;
    QPointer<QQuickWindow> m_window;
    QString m_path;
    qint64 m_changes = 0;
    PendingHold m_input;
};

} // namespace

AppParts assembleApplication(QObject* owner, QJSEngine* engine, embedding::Messenger* messenger)
{
    static bool qmlTypesRegistered = false;
    if (!qmlTypesRegistered) {
        QCoro::Qml::registerTypes();
        qmlTypesRegistered = true;
    }
    AppParts parts;
    parts.scope = new fw::AppScope(appRouteTable(), notFoundPageUrl(), owner);
    parts.ui = new ui::UiScope(parts.scope);
    parts.adaptive = parts.ui->adaptive();
    parts.scope->setUiScope(parts.ui);
    parts.scope->settledness()->follow(fw::SettleSource::transition, parts.ui->motion()->running());

    fw::Router* router = parts.scope->router();
    auto* modal = new AdaptiveModalEnvironment(parts.adaptive, parts.scope);
    router->setModalEnvironment(modal);
    QObject::connect(parts.adaptive, &ui::Adaptive::changed, router, &fw::Router::refreshModal);

    // One popup question: the kit tracks transient popups and asks the router
    // for modal routes; the shell's observer asks the kit.
    ui::PopupTracker* tracker = parts.ui->popupTracker();
    tracker->setRouteModalQuery([router] { return router->hasModalOnTop(); });
    parts.scope->popups()->setPopupQuery([tracker] { return tracker->hasActivePopup(); });

    // The error view's retry closes the database and opens it again; every
    // value over it is computed anew.
    parts.providers = new ui::AppProviders(parts.scope);
    fw::ProviderContainer* container = parts.scope->container();
    parts.providers->setRetry([container] { container->invalidate(databaseProvider.id()); });

    // The root chooses its reminder delivery by the messenger.
    container->setState(capture::hostMessengerProvider, capture::HostMessenger{messenger});
    parts.root = new AppRoot(parts.scope, parts.scope);
    parts.root->setAmountMaskTarget(parts.providers);
    parts.shortcuts = new GlobalShortcuts(parts.scope, parts.scope);
    ui::Adaptive* adaptive = parts.adaptive;
    parts.shortcuts->setDesktopProbe([adaptive] { return adaptive->isDesktop(); });
    parts.shortcuts->setBlockedProbe([container] {
        security::AppLockSessionController* session = security::appLockSession(container);
        return !session || session->evaluateEffectiveLocked();
    });
    QCoreApplication::instance()->installEventFilter(parts.shortcuts);
    if (engine) {
        fw::AppScope::install(engine, parts.scope);
        if (auto* qmlEngine = qobject_cast<QQmlEngine*>(engine)) {
            ui::UiScope::install(qmlEngine, parts.ui);
            ui::AppProviders::install(qmlEngine, parts.providers);
            qmlEngine->addImageProvider(QStringLiteral("attachment"),
                                        new attachment::AttachmentImageProvider(parts.scope->container()));
        }
    }
    return parts;
}

void attachMainWindow(const AppParts& parts, QQuickWindow* window)
{
    parts.root->attachWindow(window);
    parts.scope->settledness()->attachWindow(window);
    const QString settledFile = qEnvironmentVariable("ZM_SETTLED_FILE");
    if (!settledFile.isEmpty())
        new SettledFileReport(parts.scope->settledness(), window, settledFile);
}

} // namespace zm
