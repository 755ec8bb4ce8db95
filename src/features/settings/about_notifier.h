// AboutNotifier: what the "帮助与关于" page does: the version, the one
// support address (a mail link that falls back to copying the address when
// no mail application takes it, and a copy button) and the licence texts the
// licence registry collects. It holds nothing else and writes nothing.
#pragma once

#include "core/app_version.h"
#include "features/framework/license_registry.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace zm::settings {

inline const QString kSupportEmail = QStringLiteral("feedback@zorvelmoor.app");

class AboutNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(int licenseCount READ licenseCount NOTIFY licensesChanged)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)

public:
    explicit AboutNotifier(QObject* parent = nullptr);
    ~AboutNotifier() override;

    QString version() const { return appVersion(); }
    QString supportEmail() const { return kSupportEmail; }
    int licenseCount() const { return int(m_licenses.size()); }
    // The logo's resource URL, "" while the application ships none (the
    // page shows the wallet icon then).
    QString logoSource() const;

    Q_INVOKABLE QString licensePackage(int index) const;
    Q_INVOKABLE QString licenseText(int index) const;
    // Reads the registry again (the licence page opens).
    Q_INVOKABLE void collectLicenses();
    // Opens the mail link through the application's FileAccess (the host,
    // else the desktop); when that fails copies the address and says so.
    Q_INVOKABLE void openFeedbackMail();
    // Copies the address; notice "已复制反馈邮箱".
    Q_INVOKABLE void copyFeedbackEmail();

signals:
    void licensesChanged();
    void notice(const QString& text);

private:
    std::vector<fw::LicenseEntry> m_licenses;
    std::shared_ptr<bool> m_alive; // false once destroyed: an open in flight then says nothing
};

} // namespace zm::settings
