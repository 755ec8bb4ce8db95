// The window classes the shell needs until the UI kit's Adaptive is in
// place: Main.qml binds the window size, the shell reads the derived flags
// and the router asks it for the modal form of its routes.
//
// Desktop mode: the override when set, else true (this is a Linux desktop
// program). Size classes: compact below 720, medium below 1080, expanded.
#pragma once

#include "features/framework/router.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace zm {

class WindowAdaptive : public QObject, public fw::ModalEnvironment {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal windowWidth READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(QVariant desktopOverride READ desktopOverride WRITE setDesktopOverride NOTIFY changed)
    Q_PROPERTY(bool isDesktop READ isDesktop NOTIFY changed)
    Q_PROPERTY(bool isTablet READ isTablet NOTIFY changed)
    Q_PROPERTY(bool useAdaptiveWorkspace READ useAdaptiveWorkspace NOTIFY changed)
    Q_PROPERTY(bool useSideNavigation READ useSideNavigation NOTIFY changed)
    Q_PROPERTY(bool isExpandedWorkspace READ isExpandedWorkspace NOTIFY changed)
    Q_PROPERTY(bool useCenteredModalDialog READ useCenteredModalDialog NOTIFY changed)
    Q_PROPERTY(QString primaryModifierLabel READ primaryModifierLabel CONSTANT)

public:
    // Not default-constructible, so that QML uses `create`.
    explicit WindowAdaptive(QObject* parent);
    static WindowAdaptive* create(QQmlEngine* engine, QJSEngine*);

    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    void setWidth(qreal w);
    void setHeight(qreal h);
    QVariant desktopOverride() const { return m_override; }
    void setDesktopOverride(const QVariant& value);

    bool isDesktop() const;
    bool isTablet() const;
    bool useAdaptiveWorkspace() const { return isDesktop() || isTablet(); }
    bool useSideNavigation() const { return useAdaptiveWorkspace() && m_width >= 720; }
    bool isExpandedWorkspace() const { return useAdaptiveWorkspace() && m_width >= 1080; }
    bool useCenteredModalDialog() const override { return isDesktop() || (isTablet() && m_width >= 720); }
    bool isExpandedDesktop() const override { return isExpandedWorkspace(); }
    QString primaryModifierLabel() const { return QStringLiteral("Ctrl"); }

signals:
    void changed();

private:
    qreal m_width = 0;
    qreal m_height = 0;
    QVariant m_override;
};

} // namespace zm
