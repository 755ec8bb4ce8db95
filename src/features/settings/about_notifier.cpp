#include "features/settings/about_notifier.h"

#include "core/failure.h"
#include "platform/external_url.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

namespace zm::settings {

AboutNotifier::AboutNotifier(QObject* parent) : QObject(parent) {}

QString AboutNotifier::logoSource() const
{
    static const QString resource = QStringLiteral(":/assets/icons/zorvelmoor-logo.png");
    return QFile::exists(resource) ? QStringLiteral("qrc") + resource : QString();
}

QString AboutNotifier::licensePackage(int index) const
{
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
    try {
        openExternalUrl(QUrl(QStringLiteral("mailto:") + kSupportEmail));
        return;
    } catch (...) {}
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(kSupportEmail);
    emit notice(QStringLiteral("未检测到邮件应用，已复制反馈邮箱：") + kSupportEmail);
}

void AboutNotifier::copyFeedbackEmail()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(kSupportEmail);
    emit notice(QStringLiteral("已复制反馈邮箱"));
}

} // namespace zm::settings
