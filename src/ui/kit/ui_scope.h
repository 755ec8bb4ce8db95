// The kit's per-engine objects: Theme, Adaptive, PopupTracker and Motion. The
// application scope holds one UiScope per QML engine and installs it on the
// engine; the QML singletons find their object through it.
#pragma once

#include "ui/kit/adaptive.h"
#include "ui/kit/motion.h"
#include "ui/kit/popup_tracker.h"
#include "ui/kit/theme.h"

#include <QObject>

class QQmlEngine;

namespace zm::ui {

class UiScope : public QObject {
    Q_OBJECT

public:
    explicit UiScope(QObject* parent = nullptr);
    ~UiScope() override;

    // Stores the scope on the engine (the engine does not own it). Install
    // before loading any QML that uses the kit's singletons.
    static void install(QQmlEngine* engine, UiScope* scope);
    // The scope installed on the engine, or null.
    static UiScope* ofEngine(QQmlEngine* engine);
    // The scope of the engine that created `object`, or null.
    static UiScope* of(const QObject* object);

    Theme* theme() { return &m_theme; }
    Adaptive* adaptive() { return &m_adaptive; }
    PopupTracker* popupTracker() { return &m_popups; }
    Motion* motion() { return &m_motion; }

private:
    Theme m_theme;
    Adaptive m_adaptive;
    PopupTracker m_popups;
    Motion m_motion;
};

} // namespace zm::ui
