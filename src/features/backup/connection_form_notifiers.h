// The view models of the two cloud connection forms (QML
// `WebDavConfigFormNotifier`, `S3ConfigFormNotifier`), shown on the pages
// "/backup/webdav" and "/backup/s3" and inside the strategy sheet.
//
// Each follows the stored configuration until the user edits a field (or the
// S3 path-style switch): from then on only typing changes the fields. The
// stored secret never reaches a field; its field stays empty with the hint
// "已保存，留空则不修改", and a draft whose secret field is empty keeps the
// stored secret. Saving checks the draft ("请填写有效的 …" when incomplete)
// and, for a plain http address to another machine, first asks
// (`insecureSaveRequested`; QML confirms with `confirmInsecureSave`). Test,
// save and clear run one at a time through the one AsyncAction: a second
// press while one runs is ignored. After a save or a clear the cached
// configuration, settings, cursor and the store's lists are read again.
#pragma once

#include "features/backup/connection_forms.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::backup {

template <class Backend>
struct ConnectionFormRuns;

// The result banner of the last connection test; empty message: none.
class ConnectionTestResult {
    Q_GADGET
    QML_VALUE_TYPE(connectionTestResult)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(bool succeeded MEMBER succeeded CONSTANT)

public:
    QString message;
    bool succeeded = false;
    bool operator==(const ConnectionTestResult&) const = default;
};

// The WebDAV form's fields and what the page shows around them.
class WebDavFormState {
    Q_GADGET
    QML_VALUE_TYPE(webDavFormState)
    Q_PROPERTY(QString serverUrl MEMBER serverUrl CONSTANT)
    Q_PROPERTY(QString username MEMBER username CONSTANT)
    Q_PROPERTY(QString password MEMBER password CONSTANT)
    Q_PROPERTY(QString remoteDirectory MEMBER remoteDirectory CONSTANT)
    // "已保存，留空则不修改" while a password is stored, else empty.
    Q_PROPERTY(QString passwordHint MEMBER passwordHint CONSTANT)
    // Whether the configuration the fields came from is complete ("清除配置"
    // shows only then).
    Q_PROPERTY(bool configured MEMBER configured CONSTANT)

public:
    QString serverUrl, username, password, remoteDirectory, passwordHint;
    bool configured = false;
    bool operator==(const WebDavFormState&) const = default;
};

class S3FormState {
    Q_GADGET
    QML_VALUE_TYPE(s3FormState)
    Q_PROPERTY(QString endpoint MEMBER endpoint CONSTANT)
    Q_PROPERTY(QString region MEMBER region CONSTANT)
    Q_PROPERTY(QString bucket MEMBER bucket CONSTANT)
    Q_PROPERTY(QString accessKeyId MEMBER accessKeyId CONSTANT)
    Q_PROPERTY(QString secretAccessKey MEMBER secretAccessKey CONSTANT)
    Q_PROPERTY(QString remotePrefix MEMBER remotePrefix CONSTANT)
    Q_PROPERTY(bool forcePathStyle MEMBER forcePathStyle CONSTANT)
    // The path-style switch's subtitle for its position.
    Q_PROPERTY(QString pathStyleSubtitle MEMBER pathStyleSubtitle CONSTANT)
    Q_PROPERTY(QString secretHint MEMBER secretHint CONSTANT)
    Q_PROPERTY(bool configured MEMBER configured CONSTANT)

public:
    QString endpoint, region, bucket, accessKeyId, secretAccessKey, remotePrefix, pathStyleSubtitle, secretHint;
    bool forcePathStyle = true;
    bool configured = false;
    bool operator==(const S3FormState&) const = default;
};

// What both connection forms are around their own fields: the banner of
// the last test, the busy state, whether the form sits in the strategy sheet
// and whether its page may close, the four actions and the signals they
// give. The fields, their edits and `form` are each backend's own.
class ConnectionFormNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(zm::backup::ConnectionTestResult testResult READ testResult NOTIFY testResultChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Inside the strategy sheet: a save or clear reports `configChanged`
    // (the sheet pops its sub-page) instead of `closeRequested`.
    Q_PROPERTY(bool embedded MEMBER m_embedded NOTIFY embeddedChanged)
    // Whether the page around can be left after a save or clear (the page
    // sets it from its router); when not, the form stays and says so.
    Q_PROPERTY(bool canClose MEMBER m_canClose NOTIFY canCloseChanged)

public:
    explicit ConnectionFormNotifier(QObject* parent = nullptr);
    ~ConnectionFormNotifier() override;

    ConnectionTestResult testResult() const { return m_test; }
    bool busy() const { return m_action.busy(); }
    bool touched() const { return m_touched; }

    // Checks and saves the draft (or asks first, see above); ignored while
    // busy.
    Q_INVOKABLE virtual void save() = 0;
    // Saves the draft after the user accepted the unencrypted address.
    Q_INVOKABLE virtual void confirmInsecureSave() = 0;
    // Tests the draft against the server; the banner tells the result.
    Q_INVOKABLE virtual void testConnection() = 0;
    // Clears the stored configuration (the page asked first).
    Q_INVOKABLE virtual void clear() = 0;

signals:
    void formChanged();
    void testResultChanged();
    void busyChanged();
    void embeddedChanged();
    void canCloseChanged();
    // A snack-bar text.
    void message(const QString& text);
    // Ask before saving an address that sends in clear: the question's
    // title, text and confirmation label.
    void insecureSaveRequested(const QString& title, const QString& text, const QString& confirmLabel);
    // Not embedded, after a save or clear: the page closes with result true.
    void closeRequested();
    // Embedded, after a save (`cleared` false) or clear.
    void configChanged(bool cleared);

protected:
    template <class Backend>
    friend struct ConnectionFormRuns;

    ConnectionTestResult m_test;
    bool m_touched = false;
    bool m_embedded = false;
    bool m_canClose = false;
    bool m_closeWhenDone = false;
    fw::AsyncAction m_action;
};

class WebDavConfigFormNotifier : public zm::backup::ConnectionFormNotifier {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::backup::WebDavFormState form READ form NOTIFY formChanged)

public:
    explicit WebDavConfigFormNotifier(QObject* parent = nullptr);

    WebDavFormState form() const;

    // Edits of one field each (they mark the form touched).
    Q_INVOKABLE void editServerUrl(const QString& text);
    Q_INVOKABLE void editUsername(const QString& text);
    Q_INVOKABLE void editPassword(const QString& text);
    Q_INVOKABLE void editRemoteDirectory(const QString& text);
    void save() override;
    void confirmInsecureSave() override;
    void testConnection() override;
    void clear() override;

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void applyIfUntouched(const sync::WebDavConfig& config);
    template <class Backend>
    friend struct ConnectionFormRuns;
    void resetAfterClear();

    sync::WebDavConfig m_base = sync::WebDavConfig::unconfigured();
    WebDavFormFields m_fields = webDavFieldsOf(sync::WebDavConfig::unconfigured());
};

class S3ConfigFormNotifier : public zm::backup::ConnectionFormNotifier {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::backup::S3FormState form READ form NOTIFY formChanged)

public:
    explicit S3ConfigFormNotifier(QObject* parent = nullptr);

    S3FormState form() const;

    Q_INVOKABLE void editEndpoint(const QString& text);
    Q_INVOKABLE void editRegion(const QString& text);
    Q_INVOKABLE void editBucket(const QString& text);
    Q_INVOKABLE void editAccessKeyId(const QString& text);
    Q_INVOKABLE void editSecretAccessKey(const QString& text);
    Q_INVOKABLE void editRemotePrefix(const QString& text);
    Q_INVOKABLE void setForcePathStyle(bool on);
    void save() override;
    void confirmInsecureSave() override;
    void testConnection() override;
    void clear() override;

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void applyIfUntouched(const sync::S3Config& config);
    template <class Backend>
    friend struct ConnectionFormRuns;
    void resetAfterClear();

    sync::S3Config m_base = sync::S3Config::unconfigured();
    S3FormFields m_fields = s3FieldsOf(sync::S3Config::unconfigured());
};

} // namespace zm::backup
