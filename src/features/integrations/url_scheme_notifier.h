// UrlSchemeNotifier: the link tab of the integration hub (QML
// `UrlSchemeNotifier`): the documented templates and parameters, and the
// tester, which runs the field's trimmed link through
// UrlSchemeService::executeUri exactly as an incoming link runs, so a link
// acts for real. Each run's command id comes from the tab's CommandIds over
// ["url-test", n, link] with a counter raised on every run, so running one
// addbill link twice books two records. One run at a time (running); a run
// clears the last result and error first and ends with either. The desktop
// widget follows the write through its follower: nothing is pushed here, and
// no push can turn a booked run into an error.
#pragma once

#include "features/integrations/url_scheme_docs.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::integrations {

class UrlSchemeNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uriText READ uriText WRITE setUriText NOTIFY uriTextChanged)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // urlSchemeSupportText of the automation bridge's capability.
    Q_PROPERTY(QString supportText READ supportText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString resultHeadline READ resultHeadline NOTIFY changed)
    Q_PROPERTY(QString resultBookLine READ resultBookLine NOTIFY changed)
    Q_PROPERTY(bool showOpenButton READ showOpenButton NOTIFY changed)
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY changed)
    Q_PROPERTY(QString openRoute READ openRoute NOTIFY changed)
    // Whether the route is a top-level page of the shell (go, not push).
    Q_PROPERTY(bool openGoesToBranch READ openGoesToBranch NOTIFY changed)
    Q_PROPERTY(QStringList templateTitles READ templateTitles CONSTANT)
    Q_PROPERTY(QStringList templateDescriptions READ templateDescriptions CONSTANT)
    Q_PROPERTY(QStringList templateLinks READ templateLinks CONSTANT)
    Q_PROPERTY(QStringList parameterNames READ parameterNames CONSTANT)
    Q_PROPERTY(QStringList parameterExplanations READ parameterExplanations CONSTANT)

public:
    explicit UrlSchemeNotifier(QObject* parent = nullptr);
    ~UrlSchemeNotifier() override;

    QString uriText() const { return m_uriText; }
    void setUriText(const QString& text);
    bool running() const { return m_action.busy(); }
    QString errorText() const { return m_action.errorMessage(); }
    bool hasResult() const { return m_banner.has_value(); }
    QString resultHeadline() const { return m_banner ? m_banner->headline : QString(); }
    QString resultBookLine() const;
    bool showOpenButton() const { return m_banner && m_banner->showOpenButton; }
    QString openLabel() const { return m_banner ? m_banner->openLabel : QString(); }
    QString openRoute() const { return m_banner ? m_banner->openRoute : QString(); }
    QString supportText() const;
    bool openGoesToBranch() const { return m_banner && isShellTopLevelRoute(m_banner->openRoute); }
    QStringList templateTitles() const;
    QStringList templateDescriptions() const;
    QStringList templateLinks() const;
    QStringList parameterNames() const;
    QStringList parameterExplanations() const;

    // Runs the trimmed field text; nothing while a run is in progress.
    Q_INVOKABLE void execute();
    // Puts template `index`'s link into the field and clears result and error.
    Q_INVOKABLE void fillTemplate(int index);
    // "已复制当前调试链接" after copying the trimmed field text.
    Q_INVOKABLE void copyCurrent();
    // "已复制协议链接" after copying template `index`'s link.
    Q_INVOKABLE void copyTemplate(int index);

    // The payload text of the last run's command id (tests).
    QString lastPayloadText() const { return m_lastPayload; }

signals:
    void changed();
    void uriTextChanged();
    void notice(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    QCoro::Task<> executeAsync(QString link, QString commandId);
    void copyText(const QString& text, const QString& noun);

    QString m_uriText = defaultTestUri();
    std::optional<UrlRunBanner> m_banner;
    std::optional<qint64> m_resultBookId;
    qint64 m_counter = 0;
    QString m_lastPayload;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::integrations
