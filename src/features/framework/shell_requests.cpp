/*
 * Connects file questions asked in C++ with dialogs that the shell's QML shows. A chooser handed
 * out by fileChooser() looks up the dialogs anew for each question, so it follows the host as it
 * attaches and detaches. The dialogs object is shared between ShellRequests and the questions in
 * progress, and detaching the host or destroying ShellRequests dismisses what is still waiting.
 */
#include "features/framework/shell_requests.h"

#include "core/failure.h"
#include "features/framework/app_scope.h"

#include <QQmlEngine>

namespace zm {

namespace {

// Forwards each choice to the shell's dialogs while its host is attached.
class ShellFileChooser : public files::FileChooser {
public:
    explicit ShellFileChooser(QPointer<ShellRequests> requests) : m_requests(std::move(requests)) {}

    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString suggestedFileName,
                                                           std::optional<files::FileTypeGroup> group) override
    {
        // The local shared pointer lives in the coroutine frame, so the dialogs survive the wait
        // even if ShellRequests is destroyed meanwhile. A Failure thrown here reaches the caller
        // when it awaits the task.
        std::shared_ptr<DialogFileChooser> dialogs = attached();
        std::optional<QString> out =
            co_await dialogs->chooseSaveLocation(std::move(suggestedFileName), std::move(group));
        co_return out;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString> initialDirectory) override
    {
        std::shared_ptr<DialogFileChooser> dialogs = attached();
        std::optional<QString> out = co_await dialogs->chooseDirectory(std::move(initialDirectory));
        co_return out;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup> group) override
    {
        std::shared_ptr<DialogFileChooser> dialogs = attached();
        std::optional<QString> out = co_await dialogs->chooseOpenFile(std::move(group));
        co_return out;
    }

private:
    // The shell's dialogs (kept alive for the question); fails when no host
    // shows them.
    std::shared_ptr<DialogFileChooser> attached() const
    {
        // The pointer turns null when ShellRequests is destroyed, so a chooser that outlives it
        // fails with the same error as one without a host.
        if (!m_requests || !m_requests->fileDialogHostAttached())
            throw Failure(FailureCode::unsupportedCapability, QStringLiteral("当前窗口无法显示文件对话框"));
        return m_requests->sharedFileDialogs();
    }

    QPointer<ShellRequests> m_requests;
};

} // namespace

ShellRequests::ShellRequests(QObject* parent) : QObject(parent), m_fileDialogs(std::make_shared<DialogFileChooser>())
{
    // The shared pointer deletes the dialogs, so the QML engine must not.
    QJSEngine::setObjectOwnership(m_fileDialogs.get(), QJSEngine::CppOwnership);
}

ShellRequests::~ShellRequests()
{
    // A question still waiting ends as dismissed.
    m_fileDialogs->dismissAll();
}

// The scope must not be null. Because the instance is found among the scope's direct children, C++
// callers and QML get the same one.
ShellRequests* ShellRequests::ofScope(fw::AppScope* scope)
{
    auto* requests = scope->findChild<ShellRequests*>(QString(), Qt::FindDirectChildrenOnly);
    if (!requests)
        requests = new ShellRequests(scope);
    QJSEngine::setObjectOwnership(requests, QJSEngine::CppOwnership);
    return requests;
}

ShellRequests* ShellRequests::create(QQmlEngine* engine, QJSEngine*)
{
    if (fw::AppScope* scope = fw::AppScope::ofEngine(engine))
        return ofScope(scope);
    return new ShellRequests(nullptr);
}

void ShellRequests::showCustomizeSidebarPinsSheet() { emit customizeSidebarPinsRequested(); }

void ShellRequests::setFileDialogHostAttached(bool attached)
{
    // Cleared before the dismissal, so that code asking again while its question is dismissed
    // fails instead of waiting on a host that has gone.
    m_hostAttached = attached;
    if (!attached)
        m_fileDialogs->dismissAll();
}

std::shared_ptr<files::FileChooser> ShellRequests::fileChooser()
{
    return std::make_shared<ShellFileChooser>(QPointer<ShellRequests>(this));
}

} // namespace zm
