#include "app/global_shortcuts.h"

#include "features/budget/budget_providers.h"
#include "features/framework/app_providers.h"
#include "features/framework/app_scope.h"
#include "features/stats/stats_state.h"
#include "features/report/annual_report_providers.h"

#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>

namespace zm {

namespace {

bool focusAcceptsText()
{
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

// The settings in force, without creating the settings provider.
settings::AppSettings currentSettings(fw::ProviderContainer& c)
{
    if (!c.exists(appSettingsProvider.id()))
        return settings::AppSettings::defaults();
    const fw::ProviderSnapshot s = c.snapshot(appSettingsProvider, false);
    return s.hasValue ? s.value.value<settings::AppSettings>() : settings::AppSettings::defaults();
}

} // namespace

bool isEditorRoute(const QString& path)
{
    return path == QLatin1String("/record/new") || path.endsWith(QLatin1String("/new"))
        || path.endsWith(QLatin1String("/edit"));
}

GlobalShortcuts::GlobalShortcuts(fw::AppScope* scope, QObject* parent)
    : QObject(parent), m_scope(scope), m_isDesktop([] { return true; }), m_textFocused(&focusAcceptsText)
{}

bool GlobalShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the filter once per receiver on its way up the
    // item tree; only the window sees it first.
    if (event->type() == QEvent::KeyPress && watched && watched->isWindowType())
        return handleKey(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

void GlobalShortcuts::openNewRecordEntry(fw::AppScope* scope)
{
    if (!scope)
        return;
    const qint64 type = currentSettings(*scope->container()).defaultRecordType();
    const QString location = ledger::recordTypeOf(type) == ledger::RecordType::expense
        ? QStringLiteral("/record/new")
        : QStringLiteral("/record/new?type=") + QString::number(type);
    scope->router()->push(location);
}

bool GlobalShortcuts::handleKey(const QKeyEvent& event)
{
    if (!m_scope || event.type() != QEvent::KeyPress || event.isAutoRepeat() || !m_isDesktop())
        return false;
    if (m_scope->popups()->hasActivePopup() || (m_blocked && m_blocked()))
        return false;
    fw::Router* router = m_scope->router();
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool primary = (mods & Qt::ControlModifier) && !(mods & Qt::MetaModifier);
    const bool clean = !(mods & (Qt::AltModifier | Qt::ShiftModifier));
    const QString location = router->topPath();

    QString path = location;
    if (location == QLatin1String("/workspace")) {
        const settings::AppSettings settings = currentSettings(*m_scope->container());
        const QStringList pins = settings.effectiveSidebarPinnedRoutes(false);
        const QString target =
            fw::RouteLocation::parse(router->location()).query.value(QStringLiteral("target")).toString();
        const std::optional<QString> canonical = settings::canonicalizeSidebarPinnedRoute(target);
        path = canonical ? *canonical : (pins.isEmpty() ? QStringLiteral("/budget") : pins.first());
    }

    const int key = event.key();
    if (primary && clean) {
        const bool editor = isEditorRoute(location);
        if (key == Qt::Key_N) {
            if (editor)
                return false;
            openNewRecordEntry(m_scope);
            return true;
        }
        if (key == Qt::Key_F || key == Qt::Key_K) {
            if (editor || location == QLatin1String("/search"))
                return false;
            router->push(QStringLiteral("/search"));
            return true;
        }
        static const char* const kBranchTargets[] = {"/", "/stats", "/assets", "/me"};
        if (key >= Qt::Key_1 && key <= Qt::Key_4 && !editor) {
            const QString target = QString::fromLatin1(kBranchTargets[key - Qt::Key_1]);
            if (router->location() != target)
                router->go(target);
            return true;
        }
    }
    if (m_textFocused())
        return false;
    const bool altAlone =
        (mods & Qt::AltModifier) && !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier));
    const bool bare = mods == Qt::NoModifier;
    if ((altAlone && key == Qt::Key_Left) || (bare && key == Qt::Key_BracketLeft))
        return dispatchPeriod(path, -1);
    if ((altAlone && key == Qt::Key_Right) || (bare && key == Qt::Key_BracketRight))
        return dispatchPeriod(path, +1);
    if (bare && key == Qt::Key_T)
        return dispatchPeriod(path, 0);
    return false;
}

// The period holders of the screens: the home screen's billing period, the
// calendar month, the budget period, the statistics hub, the category
// statistics (not while it shows a custom range), the tag statistics (not in
// mode all) and the annual report's year (which counts years; its reset is
// the current year).
bool GlobalShortcuts::dispatchPeriod(const QString& path, int step)
{
    fw::ProviderContainer& c = *m_scope->container();
    if (path == QLatin1String("/stats/annual")) {
        if (step < 0)
            report::AnnualReportYearNotifier::previous(c);
        else if (step > 0)
            report::AnnualReportYearNotifier::next(c);
        else
            report::AnnualReportYearNotifier::reset(c);
        return true;
    }
    const fw::Provider<qint64>* holder = nullptr;
    if (path == QLatin1String("/"))
        holder = &periodOffsetProvider;
    else if (path == QLatin1String("/calendar"))
        holder = &calendarMonthOffsetProvider;
    else if (path == QLatin1String("/stats"))
        holder = &stats::statsHubOffsetProvider;
    else if (path == QLatin1String("/stats/category")) {
        if (fw::detail::fromVariant<stats::StatRangeKind>(c.snapshot(stats::categoryStatsPeriodModeProvider).value)
            != stats::StatRangeKind::custom)
            holder = &stats::categoryStatsOffsetProvider;
    } else if (path == QLatin1String("/stats/tags") || path.startsWith(QLatin1String("/stats/tag/"))) {
        if (fw::detail::fromVariant<stats::TagStatsPeriodMode>(c.snapshot(stats::tagStatsPeriodModeProvider).value)
            != stats::TagStatsPeriodMode::all)
            holder = &stats::tagStatsOffsetProvider;
    } else if (path == QLatin1String("/budget")) {
        holder = &budget::budgetOffsetProvider;
    }
    if (!holder)
        return false;
    if (step < 0)
        MonthOffset::previous(c, *holder);
    else if (step > 0)
        MonthOffset::next(c, *holder);
    else
        MonthOffset::reset(c, *holder);
    return true;
}

} // namespace zm
