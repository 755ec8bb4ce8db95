// The desktop keyboard shortcuts, answered anywhere in the window: an
// application event filter sees every key press whatever has the focus and
// passes on what it does not handle.
//
// Ctrl+N opens a new record, Ctrl+F / Ctrl+K search, Ctrl+1..4 the four main
// branches; Alt+Left / "[" and Alt+Right / "]" step the period of the screen
// in front, T returns to the current period. Nothing is handled while a
// popup or modal is open, for key-up or auto-repeat events, and the period
// keys not while a text field has the focus.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;

namespace zm::fw {
class AppScope;
}

namespace zm {

class GlobalShortcuts : public QObject {
    Q_OBJECT

public:
    explicit GlobalShortcuts(fw::AppScope* scope, QObject* parent = nullptr);

    // Whether the application runs as desktop (shortcuts off otherwise).
    void setDesktopProbe(std::function<bool()> isDesktop) { m_isDesktop = std::move(isDesktop); }
    // Whether a text field has the focus (default: the focus object accepts
    // input-method events).
    void setTextFocusProbe(std::function<bool()> probe) { m_textFocused = std::move(probe); }

    // Whether the shortcuts must act on nothing: while the app lock's
    // configuration loads, cannot be read or the app is locked.
    void setBlockedProbe(std::function<bool()> blocked) { m_blocked = std::move(blocked); }

    // Handles one key press; true when it was a shortcut.
    bool handleKey(const QKeyEvent& event);

    // The one way the shell opens a new record: "/record/new", with
    // "?type=" and the default record type when it is not 0.
    static void openNewRecordEntry(fw::AppScope* scope);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dispatchPeriod(const QString& path, int step);

    QPointer<fw::AppScope> m_scope;
    std::function<bool()> m_isDesktop;
    std::function<bool()> m_textFocused;
    std::function<bool()> m_blocked;
};

// True for "/record/new" and locations ending in "/new" or "/edit".
bool isEditorRoute(const QString& path);

} // namespace zm
