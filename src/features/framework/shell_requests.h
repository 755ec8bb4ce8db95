// Requests that screens make of surfaces the shell owns: the sidebar pin
// editor ("管理常用功能") and the system file dialogs of the shared
// FileAccess. Screens call the QML singleton `ShellRequests`; the shell's QML
// answers the signals and the file dialogs' questions.
#pragma once

#include "data/files/file_access.h"
#include "platform/dialog_file_chooser.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace zm {

namespace fw {
class AppScope;
}

class ShellRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The questions of the shell's file dialogs (save, open, folder); the
    // shell's dialog host answers them.
    Q_PROPERTY(zm::DialogFileChooser* fileDialogs READ fileDialogs CONSTANT)

public:
    explicit ShellRequests(QObject* parent);
    ~ShellRequests() override;
    // The engine's one instance, a child of its application scope (made at
    // the first use); an instance of its own for an engine without a scope.
    static ShellRequests* create(QQmlEngine* engine, QJSEngine*);
    // The scope's one instance, made at the first use.
    static ShellRequests* ofScope(fw::AppScope* scope);

    // Asks the shell to open the sidebar pin editor; nothing opens when no
    // shell listens.
    Q_INVOKABLE void showCustomizeSidebarPinsSheet();

    DialogFileChooser* fileDialogs() const { return m_fileDialogs.get(); }
    std::shared_ptr<DialogFileChooser> sharedFileDialogs() const { return m_fileDialogs; }
    // The shell's dialog host is there (set by the shell when it is built,
    // cleared when it goes): until then every question fails.
    Q_INVOKABLE void setFileDialogHostAttached(bool attached);
    bool fileDialogHostAttached() const { return m_hostAttached; }

    // The chooser a FileAccess shows its dialogs with: the shell's while its
    // host is attached; without one (or after this object went) every
    // choice fails with unsupportedCapability "当前窗口无法显示文件对话框".
    std::shared_ptr<files::FileChooser> fileChooser();

signals:
    void customizeSidebarPinsRequested();

private:
    std::shared_ptr<DialogFileChooser> m_fileDialogs;
    bool m_hostAttached = false;
};

} // namespace zm
