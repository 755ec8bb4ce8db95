/*
 * Caches the server configuration and status from two providers, derives one view from them and
 * signals only the parts of the page that differ. inputsChanged stores what arrived, and rederive
 * compares it with what was last shown and emits; the chosen address and format enter at rederive
 * too. Changes run the other way: a setter drops pointless calls, makes a command id and hands a
 * closure to runMutation, which calls the server. No setter writes m_config, so a new value
 * appears only once the configuration provider delivers it.
 */
#include "features/integrations/mcp_settings_notifier.h"

#include "core/failure.h"
#include "features/integrations/integrations_public.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace zm::integrations {

namespace {

// The order here is the order of the options, and choosePermissionTier accepts only tiers listed
// here.
constexpr mcp::McpPermissionTier kTiers[] = {mcp::McpPermissionTier::readOnly, mcp::McpPermissionTier::readAppend,
                                             mcp::McpPermissionTier::fullAccess};
// Lists both what formatOptions offers and what chooseClientFormat accepts, so a new format has to
// be added here and in formatKeyName.
constexpr mcp::McpClientConfigFormat kFormats[] = {mcp::McpClientConfigFormat::http,
                                                   mcp::McpClientConfigFormat::streamableHttp,
                                                   mcp::McpClientConfigFormat::streamableHttpHyphen};

// The tail of an option's key, as in "mcp_client_format_option_http".
QString formatKeyName(mcp::McpClientConfigFormat format)
{
    switch (format) {
    case mcp::McpClientConfigFormat::http: return QStringLiteral("http");
    case mcp::McpClientConfigFormat::streamableHttp: return QStringLiteral("streamableHttp");
    case mcp::McpClientConfigFormat::streamableHttpHyphen: return QStringLiteral("streamableHttpHyphen");
    }
    return {};
}

// The application's clipboard; none without a GUI application.
QClipboard* systemClipboard()
{
    // The cast yields null both for a plain QCoreApplication and for no application at all.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

// One callback raises both signals because bannerText reads the action's error as well as the
// view's.
McpSettingsNotifier::McpSettingsNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] {
          emit busyChanged();
          emit bannerChanged();
      })
{}

// A change may still be suspended in runMutationAsync, whose frame uses `this`, so the action is
// told before any member is destroyed.
McpSettingsNotifier::~McpSettingsNotifier() { m_action.ownerGone(); }

void McpSettingsNotifier::followInputs()
{
    inputs().follow(mcpServerConfigProvider);
    inputs().follow(mcpRuntimeStatusProvider);
}

void McpSettingsNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const fw::ProviderSnapshot config = c->snapshot(mcpServerConfigProvider, false);
    // An error that still carries a value does not count as a failed load and goes on to the
    // second branch. When neither branch applies, the last configuration and load error both stay.
    if (config.status == fw::ProviderStatus::error && !config.hasValue) {
        // An empty m_loadError means no failure, so a failure without a message needs a text of
        // its own.
        m_loadError = config.errorMessage.isEmpty() ? QStringLiteral("操作未完成，请重试。") : config.errorMessage;
    } else if (const std::optional<mcp::McpServerConfig> value = inputs().valueOf(mcpServerConfigProvider)) {
        m_loadError.clear();
        m_config = *value;
    }
    // While the status reloads or failed, the last one stays.
    if (const std::optional<mcp::McpRuntimeStatus> status = inputs().valueOf(mcpRuntimeStatusProvider))
        m_status = *status;
    rederive();
}

// Works in three steps whose order matters: find every difference, store the new state, then emit.
void McpSettingsNotifier::rederive()
{
    // m_config is never reset, so presence differs just once, at the first configuration; after
    // that only the error text can raise loadChanged.
    const bool load = m_shownConfig.has_value() != m_config.has_value() || m_shownLoadError != m_loadError;
    m_shownLoadError = m_loadError;
    // Without a configuration no view can be derived; m_view keeps its defaults, and a status that
    // came early waits in m_status.
    if (!m_config) {
        if (load)
            emit loadChanged();
        return;
    }
    McpSettingsView next = deriveMcpSettingsView(*m_config, m_status, m_chosenAddress, m_format);
    // A reference to m_view, not a copy: every comparison with `was` has to come before m_view is
    // overwritten below.
    const McpSettingsView& was = m_view;
    const bool first = !m_shownConfig;
    // On the first pass there is no shown configuration to dereference, so the new one stands in;
    // `first` already makes the flags below true.
    const mcp::McpServerConfig& shown = first ? *m_config : *m_shownConfig;
    const bool endpoints = first || next.endpointLines != was.endpointLines;
    // Covers the server's error only; an error of the action is signalled by the constructor's
    // callback.
    const bool banner = first || next.statusError != was.statusError;
    const bool status = first || next.running != was.running || next.badgeText != was.badgeText
        || next.showNoLanAddressNote != was.showNoLanAddressNote || next.showRetryBind != was.showRetryBind
        || next.facts != was.facts;
    // Has to cover whatever the properties notified by settingsChanged read, or their rows go
    // stale. That is why lanIps and shownPort are here, for lanIpOptions, and why the token counts
    // only as empty or not, for hasToken.
    const bool settings = first || m_config->enabled() != shown.enabled() || m_config->bindLan() != shown.bindLan()
        || m_config->port() != shown.port() || m_config->authToken().isEmpty() != shown.authToken().isEmpty()
        || next.requireAuthShownOn != was.requireAuthShownOn || next.requireAuthLocked != was.requireAuthLocked
        || next.bindLanSubtitle != was.bindLanSubtitle || next.requireAuthSubtitle != was.requireAuthSubtitle
        || next.showLanIpRow != was.showLanIpRow || next.networkAddress != was.networkAddress
        || next.showRefreshLanIpsRow != was.showRefreshLanIpsRow || next.showTokenRow != was.showTokenRow
        || next.maskedToken != was.maskedToken || next.status.lanIps != was.status.lanIps
        || next.shownPort != was.shownPort;
    // Compares the whole token, because a revealed sheet shows all of it.
    const bool token = first || m_config->authToken() != shown.authToken();
    const bool tier = first || m_config->permissionTier() != shown.permissionTier();
    // The format is compared as well, since formatName and formatTitle depend on it even if the
    // snippet text were equal.
    const bool snippet = first || next.shownSnippet != was.shownSnippet || m_format != m_shownFormat;
    // Everything is stored before the first emit: a slot may read any property, or call
    // chooseLanIp and so enter rederive again, and must find the new state.
    m_view = std::move(next);
    m_shownConfig = m_config;
    m_shownFormat = m_format;
    if (load)
        emit loadChanged();
    if (endpoints)
        emit endpointsChanged();
    if (banner)
        emit bannerChanged();
    if (status)
        emit statusChanged();
    if (settings)
        emit settingsChanged();
    if (token)
        emit tokenChanged();
    if (tier)
        emit tierChanged();
    if (snippet)
        emit snippetChanged();
}

QString McpSettingsNotifier::bannerText() const
{
    // The action's error hides the server's; once it is cleared, the server's shows again.
    return m_action.hasError() ? m_action.errorMessage() : m_view.statusError;
}

// Until a configuration is loaded the switches read as off and the port as the default.
bool McpSettingsNotifier::enabled() const { return m_config && m_config->enabled(); }
bool McpSettingsNotifier::bindLan() const { return m_config && m_config->bindLan(); }
int McpSettingsNotifier::configuredPort() const { return int(m_config ? m_config->port() : mcp::kDefaultMcpPort); }
bool McpSettingsNotifier::hasToken() const { return m_config && !m_config->authToken().isEmpty(); }

QString McpSettingsNotifier::factsText() const { return m_view.facts.join(QStringLiteral("　·　")); }

QString McpSettingsNotifier::tokenSheetText() const
{
    if (!m_config)
        return {};
    return m_tokenRevealed ? m_config->authToken() : mcp::maskMcpToken(m_config->authToken());
}

// Before loading, readAppend stands in, as it does in tierLabel, toolsHeadline and the tool lines;
// these fallbacks must agree or the page would mix two tiers.
QString McpSettingsNotifier::tierWire() const
{
    return mcp::mcpPermissionTierWire(m_config ? m_config->permissionTier() : mcp::McpPermissionTier::readAppend);
}

QString McpSettingsNotifier::tierLabel() const
{
    return mcp::mcpPermissionTierLabel(m_config ? m_config->permissionTier() : mcp::McpPermissionTier::readAppend);
}

bool McpSettingsNotifier::fullAccess() const
{
    return m_config && m_config->permissionTier() == mcp::McpPermissionTier::fullAccess;
}

QString McpSettingsNotifier::formatName() const { return mcp::mcpClientConfigDescription(m_format); }
QString McpSettingsNotifier::formatTitle() const { return mcp::mcpClientConfigTitle(m_format); }

QString McpSettingsNotifier::toolsHeadline() const
{
    return mcpToolsHeadline(m_config ? m_config->permissionTier() : mcp::McpPermissionTier::readAppend);
}

// Entry i here, in toolLineOpen and in toolLineSummaries belongs to the same line, so none of the
// three may filter or reorder.
QStringList McpSettingsNotifier::toolLineTitles() const
{
    QStringList out;
    for (const McpToolsSummaryLine& line :
         mcpToolsSummaryLines(m_config ? m_config->permissionTier() : mcp::McpPermissionTier::readAppend))
        out << line.title + QStringLiteral("（") + QString::number(line.count) + QStringLiteral(" 项）");
    return out;
}

QList<bool> McpSettingsNotifier::toolLineOpen() const
{
    QList<bool> out;
    for (const McpToolsSummaryLine& line :
         mcpToolsSummaryLines(m_config ? m_config->permissionTier() : mcp::McpPermissionTier::readAppend))
        out << line.open;
    return out;
}

QStringList McpSettingsNotifier::toolLineSummaries() const
{
    QStringList out;
    // The property is CONSTANT, so the texts are taken for a fixed tier and not for the one in
    // force.
    for (const McpToolsSummaryLine& line : mcpToolsSummaryLines(mcp::McpPermissionTier::readAppend))
        out << line.summary;
    return out;
}

QList<ui::OptionValue> McpSettingsNotifier::tierOptions() const
{
    QList<ui::OptionValue> out;
    for (const mcp::McpPermissionTier tier : kTiers) {
        const QString wire = mcp::mcpPermissionTierWire(tier);
        // The wire name is the option's value, the one choosePermissionTier looks up, and also
        // ends its key.
        out << ui::OptionValue{wire, mcp::mcpPermissionTierLabel(tier), mcpPermissionTierSubtitle(tier),
                               QStringLiteral("mcp_permission_tier_option_") + wire};
    }
    return out;
}

QList<ui::OptionValue> McpSettingsNotifier::formatOptions() const
{
    QList<ui::OptionValue> out;
    // The value is the enumerator's integer, which chooseClientFormat compares against.
    for (const mcp::McpClientConfigFormat format : kFormats)
        out << ui::OptionValue{int(format), mcp::mcpClientConfigTitle(format), mcp::mcpClientConfigDescription(format),
                               QStringLiteral("mcp_client_format_option_") + formatKeyName(format)};
    return out;
}

// The URL uses the view's shownPort, not configuredPort, so the list must be renewed when either
// the addresses or shownPort change.
QList<ui::OptionValue> McpSettingsNotifier::lanIpOptions() const
{
    QList<ui::OptionValue> out;
    for (const QString& ip : m_view.status.lanIps)
        out << ui::OptionValue{ip, ip,
                               QStringLiteral("http://") + ip + QLatin1Char(':') + QString::number(m_view.shownPort)
                                   + QStringLiteral("/mcp"),
                               QStringLiteral("mcp_lan_ip_option_") + ip};
    return out;
}

// Two presses of the same switch differ by the sequence: the first payload holds 0, the next 1.
// Setters call this after their own checks, so an ignored press uses up no number.
QString McpSettingsNotifier::nextCommandId(const QString& action, const Json& value)
{
    const qint64 sequence = m_sequence++;
    const Json payload = mcpUiPayload(action, sequence, value);
    m_lastPayload = jsontext::dump(payload);
    return m_ids.forPayload(payload);
}

void McpSettingsNotifier::runMutation(Change change, std::function<void()> succeeded)
{
    // The setters have checked this already; retryBind and refreshLanIps rely on the check here.
    if (m_action.busy())
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    runMutationAsync(std::move(change), std::move(succeeded));
}

QCoro::Task<> McpSettingsNotifier::runMutationAsync(Change change, std::function<void()> succeeded)
{
    // A QPointer, because the container may be destroyed before the body runs.
    QPointer<fw::ProviderContainer> c = container();
    // The lambda is itself a coroutine, so its captures live in the closure and not in the frame;
    // the closure must outlast the run and is therefore handed over to m_action.
    std::function<QCoro::Task<>()> body = [this, c, change]() -> QCoro::Task<> {
        if (!c)
            co_return;
        McpServerServicePtr service = co_await m_action.step(c->read(mcpServerServiceProvider));
        co_await m_action.step(change(service));
    };
    const bool ok = co_await m_action.run(std::move(body));
    // Skipped after a failure, so a success notice never accompanies an error banner.
    if (ok && succeeded)
        succeeded();
}

void McpSettingsNotifier::setServerEnabled(bool value)
{
    // Tested before an id is made. Without a configuration there is nothing to compare with, and a
    // switch that reports the value already in force must not become a command.
    if (m_action.busy() || !m_config || value == m_config->enabled())
        return;
    const QString id = nextCommandId(QStringLiteral("enable"), value);
    runMutation(
        [value, id](std::shared_ptr<mcp::McpServerService> s) -> QCoro::Task<> { co_await s->setEnabled(value, id); });
}

void McpSettingsNotifier::setBindLanEnabled(bool value)
{
    if (m_action.busy() || !m_config || value == m_config->bindLan())
        return;
    const QString id = nextCommandId(QStringLiteral("lan"), value);
    runMutation(
        [value, id](std::shared_ptr<mcp::McpServerService> s) -> QCoro::Task<> { co_await s->setBindLan(value, id); });
}

void McpSettingsNotifier::setRequireAuthEnabled(bool value)
{
    // Compares with the stored flag, not with requireAuthShownOn, which is the view's derived
    // state.
    if (m_action.busy() || !m_config || value == m_config->requireAuth())
        return;
    const QString id = nextCommandId(QStringLiteral("auth"), value);
    runMutation([value, id](std::shared_ptr<mcp::McpServerService> s) -> QCoro::Task<> {
        co_await s->setRequireAuth(value, id);
    });
}

void McpSettingsNotifier::choosePermissionTier(const QString& wire)
{
    if (m_action.busy() || !m_config)
        return;
    std::optional<mcp::McpPermissionTier> picked;
    // An unknown wire name matches no tier and leaves `picked` empty, which ends the call below.
    for (const mcp::McpPermissionTier tier : kTiers) {
        if (mcp::mcpPermissionTierWire(tier) == wire)
            picked = tier;
    }
    if (!picked || *picked == m_config->permissionTier())
        return;
    const mcp::McpPermissionTier tier = *picked;
    const QString id = nextCommandId(QStringLiteral("tier"), jsontext::toStd(wire));
    runMutation([tier, id](std::shared_ptr<mcp::McpServerService> s) -> QCoro::Task<> {
        co_await s->setPermissionTier(tier, id);
    });
}

void McpSettingsNotifier::submitPort(int port)
{
    // Expects a port that portError has accepted: there is no range test here, and the 0 that
    // portOf gives for a refused text would be passed on to setPort.
    if (m_action.busy() || !m_config || port == m_config->port())
        return;
    const QString id = nextCommandId(QStringLiteral("port"), port);
    runMutation(
        [port, id](std::shared_ptr<mcp::McpServerService> s) -> QCoro::Task<> { co_await s->setPort(port, id); });
}

QString McpSettingsNotifier::portError(const QString& text) const
{
    try {
        // Called only for its exception; the parsed number is discarded and portOf parses the text
        // again.
        mcp::parseAndValidateMcpPort(text);
        return QString();
    } catch (const Failure&) {
        return failureMessageOf(std::current_exception());
    }
}

// 0 lies below the accepted range, so it cannot be mistaken for a port.
int McpSettingsNotifier::portOf(const QString& text) const
{
    try {
        return int(mcp::parseAndValidateMcpPort(text));
    } catch (const Failure&) {
        return 0; // no valid port
    }
}

// Carries no command id, as it changes no setting and only aligns the server with the stored
// document again.
void McpSettingsNotifier::retryBind()
{
    runMutation([](std::shared_ptr<mcp::McpServerService> s) -> QCoro::Task<> { co_await s->syncWithStoredConfig(); });
}

void McpSettingsNotifier::refreshLanIps()
{
    runMutation([](std::shared_ptr<mcp::McpServerService> s) -> QCoro::Task<> { co_await s->refreshLanIps(); });
}

void McpSettingsNotifier::regenerateToken()
{
    if (m_action.busy())
        return;
    // This action has no value of its own, so the current time fills the slot, in milliseconds
    // times 1000: 5 ms gives 5000. The configuration is not consulted, so this also works before
    // it has loaded.
    const QString id =
        nextCommandId(QStringLiteral("regen-token"), QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000);
    runMutation(
        [id](std::shared_ptr<mcp::McpServerService> s) -> QCoro::Task<> { co_await s->regenerateAuthToken(id); },
        [this] { emit notice(QStringLiteral("已生成新的 MCP 访问令牌")); });
}

// Sends no command and is allowed while a change runs. The address is not checked against lanIps
// here; it goes to deriveMcpSettingsView as given and stays until another is chosen.
void McpSettingsNotifier::chooseLanIp(const QString& address)
{
    m_chosenAddress = address;
    rederive();
}

void McpSettingsNotifier::chooseClientFormat(int format)
{
    for (const mcp::McpClientConfigFormat f : kFormats) {
        // An unknown number or the current format changes nothing. After a match no later entry
        // can match, since the enumerators' values differ.
        if (int(f) == format && f != m_format) {
            m_format = f;
            rederive();
        }
    }
}

void McpSettingsNotifier::revealToken(bool revealed)
{
    if (m_tokenRevealed == revealed)
        return;
    m_tokenRevealed = revealed;
    // No rederive is needed: tokenSheetText is worked out on each read, and the view does not
    // depend on the flag.
    emit tokenChanged();
}

void McpSettingsNotifier::copyText(const QString& text, const QString& what)
{
    if (QClipboard* clipboard = systemClipboard())
        clipboard->setText(text);
    // `what` brings its own leading space, so " 访问令牌" gives "已复制 访问令牌".
    emit notice(QStringLiteral("已复制") + what);
}

void McpSettingsNotifier::copyEndpoint(const QString& line) { copyText(line, QStringLiteral(" MCP 接口地址")); }

void McpSettingsNotifier::copyClientConfig()
{
    if (!m_config)
        return;
    // copiedSnippet is a separate field from the shownSnippet on the page; copying the displayed
    // text instead would give the masked token.
    copyText(m_view.copiedSnippet, QStringLiteral(" MCP 客户端配置 JSON"));
}

void McpSettingsNotifier::copyToken()
{
    // Also guarantees that m_config is set for the dereference below. The whole token is copied
    // whether or not the sheet reveals it.
    if (!hasToken())
        return;
    copyText(m_config->authToken(), QStringLiteral(" 访问令牌"));
}

} // namespace zm::integrations
