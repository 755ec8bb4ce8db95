/*
 * Backs the about page with the logo address, the licence texts and the feedback mail action.
 * Licence entries are a snapshot that collectLicenses() takes, so the count is 0 and the lookups
 * return empty strings until it has run. openFeedbackMail() runs as a detached coroutine that
 * shares the m_alive flag with the object, because it can resume after the page is gone.
 */
#include "features/settings/about_notifier.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "features/framework/app_scope.h"
#include "features/backup/backup_public.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

namespace zm::settings {

AboutNotifier::AboutNotifier(QObject* parent) : QObject(parent), m_alive(std::make_shared<bool>(true)) {}

AboutNotifier::~AboutNotifier() { *m_alive = false; }

QString AboutNotifier::logoSource() const
{
    // QFile needs the ":/" form and QML the URL form, so "qrc" is put in front only for the
    // result: "qrc:/assets/icons/zorvelmoor-logo.png".
    static const QString resource = QStringLiteral(":/assets/icons/zorvelmoor-logo.png");
    return QFile::exists(resource) ? QStringLiteral("qrc") + resource : QString();
}

QString AboutNotifier::licensePackage(int index) const
{
    // The range test must come before the cast: -1 as size_t would become a huge index.
    return index >= 0 && index < licenseCount() ? m_licenses[size_t(index)].package : QString();
}

QString AboutNotifier::licenseText(int index) const
{
    return index >= 0 && index < licenseCount() ? m_licenses[size_t(index)].paragraphs.join(QLatin1Char('\n'))
                                                : QString();
}

void AboutNotifier::collectLicenses()
{
    m_licenses = fw::LicenseRegistry::instance().collect();
    emit licensesChanged();
}

void AboutNotifier::openFeedbackMail()
{
    fw::AppScope* scope = fw::AppScope::of(this);
    fw::ProviderContainer* container = scope ? scope->container() : nullptr;
    // The lambda captures nothing on purpose: the closure is a temporary that dies at the end of
    // this statement, while parameters are copied into the coroutine frame and survive suspension.
    [](AboutNotifier* self, std::shared_ptr<bool> alive, fw::ProviderContainer* container) -> QCoro::Task<> {
        bool opened = false;
        try {
            if (container) {
                const std::shared_ptr<files::FileAccess> files = co_await container->read(backupFileAccessProvider);
                co_await files->openExternalUrl(QStringLiteral("mailto:") + kSupportEmail);
                opened = true;
            }
        } catch (const Failure&) {
            // Not opened: the address goes to the clipboard instead (below).
            countDropped(DropReason::outsideRefusal);
        }
        // `alive` is the coroutine's own share of the flag, so it can be read even after `self` is
        // destroyed. Having no container also arrives here with opened false and takes the
        // clipboard path.
        if (!*alive || opened)
            co_return;
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(kSupportEmail);
        emit self->notice(QStringLiteral("未检测到邮件应用，已复制反馈邮箱：") + kSupportEmail);
    }(this, m_alive, container);
}

void AboutNotifier::copyFeedbackEmail()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(kSupportEmail);
    emit notice(QStringLiteral("已复制反馈邮箱"));
}

} // namespace zm::settings
