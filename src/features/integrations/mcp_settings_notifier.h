// McpSettingsNotifier: the MCP tab of the integration hub (QML
// `McpSettingsNotifier`). It shows the stored server configuration and the
// runtime status from their providers (mcpServerConfigProvider,
// mcpRuntimeStatusProvider; the last status is kept while the next loads)
// through deriveMcpSettingsView, and changes everything through the server
// of mcpServerServiceProvider, one change at a time: while a change runs
// (busy) every further change is ignored, and a failure becomes the banner
// text until the next change starts. Each change's command id comes from
// the tab's CommandIds over ["mcp-ui", action, sequence, value], the
// sequence raised on every id, so every press is a new command. The chosen
// client format and network address are view state only.
//
// The token: the view shows it masked; the token sheet shows it whole only
// after `revealToken(true)`. The copies put text on the system clipboard
// (the real token only in the copied configuration and the token copy) and
// announce "已复制" + what in `notice`.
#pragma once

#include "domain/mcp/mcp_config.h"
#include "features/integrations/mcp_settings_view.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace zm::mcp {
class McpServerService;
}

namespace zm::integrations {

class McpSettingsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY settingsChanged)
    Q_PROPERTY(bool bindLan READ bindLan NOTIFY settingsChanged)
    Q_PROPERTY(bool running READ running NOTIFY statusChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY statusChanged)
    Q_PROPERTY(QStringList endpointLines READ endpointLines NOTIFY endpointsChanged)
    Q_PROPERTY(bool showNoLanAddressNote READ showNoLanAddressNote NOTIFY statusChanged)
    Q_PROPERTY(bool showRetryBind READ showRetryBind NOTIFY statusChanged)
    Q_PROPERTY(QString factsText READ factsText NOTIFY statusChanged)
    Q_PROPERTY(bool requireAuthShownOn READ requireAuthShownOn NOTIFY settingsChanged)
    Q_PROPERTY(bool requireAuthLocked READ requireAuthLocked NOTIFY settingsChanged)
    Q_PROPERTY(QString bindLanSubtitle READ bindLanSubtitle NOTIFY settingsChanged)
    Q_PROPERTY(QString requireAuthSubtitle READ requireAuthSubtitle NOTIFY settingsChanged)
    Q_PROPERTY(int configuredPort READ configuredPort NOTIFY settingsChanged)
    Q_PROPERTY(bool showLanIpRow READ showLanIpRow NOTIFY settingsChanged)
    Q_PROPERTY(QString networkAddress READ networkAddress NOTIFY settingsChanged)
    Q_PROPERTY(bool showRefreshLanIpsRow READ showRefreshLanIpsRow NOTIFY settingsChanged)
    Q_PROPERTY(bool showTokenRow READ showTokenRow NOTIFY settingsChanged)
    Q_PROPERTY(QString maskedToken READ maskedToken NOTIFY settingsChanged)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY settingsChanged)
    Q_PROPERTY(bool tokenRevealed READ tokenRevealed NOTIFY tokenChanged)
    // The token sheet's text: the whole token once revealed, else masked.
    Q_PROPERTY(QString tokenSheetText READ tokenSheetText NOTIFY tokenChanged)
    Q_PROPERTY(QString tierWire READ tierWire NOTIFY tierChanged)
    Q_PROPERTY(QString tierLabel READ tierLabel NOTIFY tierChanged)
    Q_PROPERTY(bool fullAccess READ fullAccess NOTIFY tierChanged)
    Q_PROPERTY(QString formatName READ formatName NOTIFY snippetChanged)
    Q_PROPERTY(QString formatTitle READ formatTitle NOTIFY snippetChanged)
    Q_PROPERTY(QString shownSnippet READ shownSnippet NOTIFY snippetChanged)
    Q_PROPERTY(QString toolsHeadline READ toolsHeadline NOTIFY tierChanged)
    // The tools summary's three lines: title with count, open, summary.
    Q_PROPERTY(QStringList toolLineTitles READ toolLineTitles NOTIFY tierChanged)
    Q_PROPERTY(QList<bool> toolLineOpen READ toolLineOpen NOTIFY tierChanged)
    Q_PROPERTY(QStringList toolLineSummaries READ toolLineSummaries CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> tierOptions READ tierOptions CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> formatOptions READ formatOptions CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> lanIpOptions READ lanIpOptions NOTIFY settingsChanged)

public:
    explicit McpSettingsNotifier(QObject* parent = nullptr);
    ~McpSettingsNotifier() override;

    bool loaded() const { return m_config.has_value(); }
    QString loadError() const { return m_loadError; }
    bool busy() const { return m_action.busy(); }
    // The failure of the last change, else the server's last error.
    QString bannerText() const;
    bool enabled() const;
    bool bindLan() const;
    bool running() const { return m_view.running; }
    QString badgeText() const { return m_view.badgeText; }
    QStringList endpointLines() const { return m_view.endpointLines; }
    bool showNoLanAddressNote() const { return m_view.showNoLanAddressNote; }
    bool showRetryBind() const { return m_view.showRetryBind; }
    QString factsText() const;
    bool requireAuthShownOn() const { return m_view.requireAuthShownOn; }
    bool requireAuthLocked() const { return m_view.requireAuthLocked; }
    QString bindLanSubtitle() const { return m_view.bindLanSubtitle; }
    QString requireAuthSubtitle() const { return m_view.requireAuthSubtitle; }
    int configuredPort() const;
    bool showLanIpRow() const { return m_view.showLanIpRow; }
    QString networkAddress() const { return m_view.networkAddress.value_or(QString()); }
    bool showRefreshLanIpsRow() const { return m_view.showRefreshLanIpsRow; }
    bool showTokenRow() const { return m_view.showTokenRow; }
    QString maskedToken() const { return m_view.maskedToken; }
    bool hasToken() const;
    bool tokenRevealed() const { return m_tokenRevealed; }
    QString tokenSheetText() const;
    QString tierWire() const;
    QString tierLabel() const;
    bool fullAccess() const;
    QString formatName() const;
    QString formatTitle() const;
    QString shownSnippet() const { return m_view.shownSnippet; }
    QString toolsHeadline() const;
    QStringList toolLineTitles() const;
    QList<bool> toolLineOpen() const;
    QStringList toolLineSummaries() const;
    QList<ui::OptionValue> tierOptions() const;
    QList<ui::OptionValue> formatOptions() const;
    QList<ui::OptionValue> lanIpOptions() const;

    // The changes; each is ignored while another runs.
    Q_INVOKABLE void setServerEnabled(bool value);
    Q_INVOKABLE void setBindLanEnabled(bool value);
    // Turning it off is asked first by the page ("关闭访问令牌鉴权？").
    Q_INVOKABLE void setRequireAuthEnabled(bool value);
    // Nothing for the tier in force or an unknown wire name.
    Q_INVOKABLE void choosePermissionTier(const QString& wire);
    // A port the port sheet accepted: nothing when it equals the configured
    // port.
    Q_INVOKABLE void submitPort(int port);
    // The port sheet's check of its text: "" when it is a port, else the
    // refusal ("请输入 1024 至 65535 之间的整数端口号", "端口号须在 1024 到 65535 之间").
    Q_INVOKABLE QString portError(const QString& text) const;
    // The port the text names; call after portError answered "".
    Q_INVOKABLE int portOf(const QString& text) const;
    Q_INVOKABLE void retryBind();
    Q_INVOKABLE void refreshLanIps();
    // After the page's "重置访问令牌？" was confirmed; notice
    // "已生成新的 MCP 访问令牌" once it succeeded.
    Q_INVOKABLE void regenerateToken();
    // View state.
    Q_INVOKABLE void chooseLanIp(const QString& address);
    Q_INVOKABLE void chooseClientFormat(int format);
    Q_INVOKABLE void revealToken(bool revealed);
    // The copies, each followed by its notice.
    Q_INVOKABLE void copyEndpoint(const QString& line);
    Q_INVOKABLE void copyClientConfig();
    Q_INVOKABLE void copyToken();

    // The payload text of the last command id made (tests).
    QString lastPayloadText() const { return m_lastPayload; }
    // What the copy actions last put on the clipboard is read back from the
    // clipboard itself; this is the configuration a copy would put there.
    QString clientConfigText() const { return m_view.copiedSnippet; }

signals:
    // Each part of the page has its own signal, emitted only when what that
    // part shows differs, so a change redraws only the rows it touches:
    // whether the configuration is there (or failed to load),
    void loadChanged();
    // the status card (badge, notes, facts),
    void statusChanged();
    // the switches and rows of the settings list,
    void settingsChanged();
    // the token sheet,
    void tokenChanged();
    // the permission tier and the tools it opens,
    void tierChanged();
    // the client configuration snippet and its format.
    void snippetChanged();
    void busyChanged();
    void bannerChanged();
    // The endpoint lines changed (a list the page repeats rows for).
    void endpointsChanged();
    // A text for the shell's short message.
    void notice(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    using Change = std::function<QCoro::Task<>(std::shared_ptr<mcp::McpServerService>)>;
    void runMutation(Change change, std::function<void()> succeeded = {});
    QCoro::Task<> runMutationAsync(Change change, std::function<void()> succeeded);
    QString nextCommandId(const QString& action, const Json& value);
    void copyText(const QString& text, const QString& what);
    void rederive();

    std::optional<mcp::McpServerConfig> m_config;
    // What the page was last told it shows.
    std::optional<mcp::McpServerConfig> m_shownConfig;
    QString m_shownLoadError;
    mcp::McpClientConfigFormat m_shownFormat = mcp::McpClientConfigFormat::http;
    std::optional<mcp::McpRuntimeStatus> m_status;
    QString m_loadError;
    McpSettingsView m_view;
    mcp::McpClientConfigFormat m_format = mcp::McpClientConfigFormat::http;
    std::optional<QString> m_chosenAddress;
    bool m_tokenRevealed = false;
    qint64 m_sequence = 0;
    QString m_lastPayload;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::integrations
