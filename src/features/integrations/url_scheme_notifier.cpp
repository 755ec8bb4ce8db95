/*
 * Runs the link tester: it takes the typed or filled-in link, executes it through the capture
 * service and keeps the resulting banner and book id. Starting a run clears the previous result
 * first, and the new one is stored only after the service has answered. The book's name is looked
 * up at reading time from the followed account books, so it is not part of the stored banner.
 */
#include "features/integrations/url_scheme_notifier.h"

#include "features/capture/capture_public.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zm::integrations {

using automation::UrlSchemeExecutionResult;

namespace {

QClipboard* testerClipboard()
{
    // The clipboard belongs to the GUI application; under a plain QCoreApplication, or with none,
    // the cast gives null and callers must check.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

UrlSchemeNotifier::UrlSchemeNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit changed(); })
{}

// The running body captures this, so the action has to learn that its owner is going while the
// members still exist.
UrlSchemeNotifier::~UrlSchemeNotifier() { m_action.ownerGone(); }

void UrlSchemeNotifier::followInputs() { inputs().follow(booksProvider); }

void UrlSchemeNotifier::inputsChanged() { emit changed(); }

QString UrlSchemeNotifier::supportText() const
{
    // Stays empty when there is no container, no provider value yet or a null bridge; the text
    // then describes only what the links are for.
    std::optional<settings::Capability> host;
    if (fw::ProviderContainer* c = container()) {
        if (const fw::ProviderSnapshot s = c->snapshot(capture::autoBillBridgeProvider); s.hasValue)
            if (const capture::AutoBillBridgePtr bridge = fw::detail::fromVariant<capture::AutoBillBridgePtr>(s.value))
                host = bridge->capability();
    }
    return urlSchemeSupportText(host);
}

void UrlSchemeNotifier::setUriText(const QString& text)
{
    if (text == m_uriText)
        return;
    m_uriText = text;
    emit uriTextChanged();
}

QString UrlSchemeNotifier::resultBookLine() const
{
    if (!m_banner || !m_resultBookId)
        return {};
    // Until the books arrive the list counts as empty and no line shows; inputsChanged() then
    // emits changed(), so the line can appear or follow a rename after the run.
    for (const db::AccountBook& book : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>())) {
        if (book.id == *m_resultBookId && !book.name.trimmed().isEmpty())
            return QStringLiteral("所属账本：") + book.name;
    }
    return {};
}

// The title, description and link lists share one order, and the same index is what fillTemplate()
// and copyTemplate() expect.
QStringList UrlSchemeNotifier::templateTitles() const
{
    QStringList out;
    for (const UrlSchemeTemplate& t : urlSchemeTemplates())
        out << t.title;
    return out;
}

QStringList UrlSchemeNotifier::templateDescriptions() const
{
    QStringList out;
    for (const UrlSchemeTemplate& t : urlSchemeTemplates())
        out << t.description;
    return out;
}

QStringList UrlSchemeNotifier::templateLinks() const
{
    QStringList out;
    for (const UrlSchemeTemplate& t : urlSchemeTemplates())
        out << t.link;
    return out;
}

QStringList UrlSchemeNotifier::parameterNames() const
{
    QStringList out;
    for (const UrlSchemeParameterDoc& p : urlSchemeParameterDocs())
        out << p.name;
    return out;
}

QStringList UrlSchemeNotifier::parameterExplanations() const
{
    QStringList out;
    for (const UrlSchemeParameterDoc& p : urlSchemeParameterDocs())
        out << p.explanation;
    return out;
}

void UrlSchemeNotifier::execute()
{
    if (m_action.busy())
        return;
    const QString link = m_uriText.trimmed();
    // Taken once per accepted run, so repeating a link still yields a different payload for the
    // command id.
    const qint64 n = m_counter++;
    const Json payload = urlTestPayload(n, link);
    m_lastPayload = jsontext::dump(payload);
    const QString commandId = m_ids.forPayload(payload);
    // Cleared before starting, so a run that fails cannot leave the earlier run's banner standing.
    m_banner.reset();
    m_resultBookId.reset();
    executeAsync(link, commandId);
}

// The strings are taken by value because the coroutine outlives execute(), whose locals references
// would point into.
QCoro::Task<> UrlSchemeNotifier::executeAsync(QString link, QString commandId)
{
    QPointer<fw::ProviderContainer> c = container();
    // A lambda coroutine reads its captures from the closure object, not from its own frame, so
    // the closure is moved into the action instead of being left to die here.
    std::function<QCoro::Task<>()> body = [this, c, link, commandId]() -> QCoro::Task<> {
        if (!c)
            co_return;
        capture::UrlSchemeServicePtr service = co_await m_action.step(c->read(capture::urlSchemeServiceProvider));
        const UrlSchemeExecutionResult result = co_await m_action.step(service->executeUri(link, commandId));
        m_resultBookId = result.bookId;
        // No book name is passed, as resultBookLine() supplies it from m_resultBookId.
        m_banner = urlRunBannerOf(result.recordId.has_value(), result.draftId.has_value(), result.route, std::nullopt);
    };
    co_await m_action.run(std::move(body));
}

void UrlSchemeNotifier::fillTemplate(int index)
{
    const QList<UrlSchemeTemplate>& templates = urlSchemeTemplates();
    if (index < 0 || index >= templates.size())
        return;
    // When the link is already in the field this emits nothing, so the changed() below is what
    // announces the cleared result and error.
    setUriText(templates.at(index).link);
    m_banner.reset();
    m_resultBookId.reset();
    m_action.clearError();
    emit changed();
}

void UrlSchemeNotifier::copyText(const QString& text, const QString& noun)
{
    if (QClipboard* clipboard = testerClipboard())
        clipboard->setText(text);
    // The noun goes in the middle: "协议" gives "已复制协议链接".
    emit notice(QStringLiteral("已复制") + noun + QStringLiteral("链接"));
}

// Trimmed as in execute(), so the copied link is the one a run would use.
void UrlSchemeNotifier::copyCurrent() { copyText(m_uriText.trimmed(), QStringLiteral("当前调试")); }

void UrlSchemeNotifier::copyTemplate(int index)
{
    const QList<UrlSchemeTemplate>& templates = urlSchemeTemplates();
    if (index < 0 || index >= templates.size())
        return;
    copyText(templates.at(index).link, QStringLiteral("协议"));
}

} // namespace zm::integrations
