/*
 * Presents the stored appearance settings and saves one changed field at a time. inputsChanged()
 * keeps the last settings in m_settings, and the getters fall back to fixed defaults until the
 * first ones arrive. Every setter fills one field of an AppSettingsChanges and passes it to
 * save(), which builds the base and next pair and starts runSave(). m_settings is not touched by a
 * save; the new values return through the inputs.
 */
#include "features/settings/appearance_notifier.h"

#include "core/failure.h"
#include "data/settings/settings_service.h"
#include "features/framework/command_ids.h"

namespace zm::settings {

namespace {

// Serves both as the display order of themeModes() and as the search list of modeOf(); a mode left
// out here could be neither listed nor chosen.
const AppThemeModePreference kModes[] = {AppThemeModePreference::system, AppThemeModePreference::light,
                                         AppThemeModePreference::dark};

// Finds the mode by comparing each one's storage value, so the strings are defined in one place.
// Unknown text gives nullopt, which chooseThemeMode() ignores and modeLabel() turns into an empty
// string.
std::optional<AppThemeModePreference> modeOf(const QString& storage)
{
    for (AppThemeModePreference m : kModes) {
        if (appThemeModeStorageValue(m) == storage)
            return m;
    }
    return std::nullopt;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The digits are upper case without "#", and themeColorName() compares them exactly.
const QList<ThemeSeedPreset>& themeSeedPresets()
{
    static const QList<ThemeSeedPreset> presets{
        {QStringLiteral("138EAA"), QStringLiteral("海岛青")}, {QStringLiteral("2E7D32"), QStringLiteral("松林绿")},
        {QStringLiteral("1565C0"), QStringLiteral("深海蓝")}, {QStringLiteral("6A1B9A"), QStringLiteral("暮光紫")},
        {QStringLiteral("C62828"), QStringLiteral("珊瑚红")}, {QStringLiteral("EF6C00"), QStringLiteral("暖阳橙")},
        {QStringLiteral("455A64"), QStringLiteral("岩灰蓝")},
    };
    return presets;
}

AppearanceNotifier::AppearanceNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit changed(); })
{}

void AppearanceNotifier::inputsChanged()
{
    const QString error = inputs().errorMessage();
    // An error sets only the text: m_settings keeps its last value, so the page goes on showing it
    // and loaded() stays true. Inputs without settings leave it alone as well.
    if (!error.isEmpty()) {
        m_errorText = QStringLiteral("读取设置失败：") + error;
    } else {
        m_errorText.clear();
        if (std::optional<AppSettings> s = inputs().settings())
            m_settings = std::move(s);
    }
    emit changed();
}

QString AppearanceNotifier::themeMode() const
{
    return appThemeModeStorageValue(m_settings ? m_settings->themeMode() : AppThemeModePreference::system);
}

QString AppearanceNotifier::themeModeLabel() const
{
    return appThemeModeLabel(m_settings ? m_settings->themeMode() : AppThemeModePreference::system);
}

QString AppearanceNotifier::themeSeedHex() const
{
    return m_settings ? m_settings->themeSeedHex() : themeSeedPresets().front().hex;
}

// C62828 matches a preset and gives "珊瑚红"; 112233 matches none and gives "自定义 #112233".
QString AppearanceNotifier::themeColorName() const
{
    const QString hex = themeSeedHex();
    for (const ThemeSeedPreset& p : themeSeedPresets()) {
        if (p.hex == hex)
            return p.name;
    }
    return QStringLiteral("自定义 #") + hex;
}

bool AppearanceNotifier::showBadgeDots() const { return m_settings ? m_settings->showBadgeDots() : true; }

QStringList AppearanceNotifier::themeModes() const
{
    QStringList out;
    for (AppThemeModePreference m : kModes)
        out << appThemeModeStorageValue(m);
    return out;
}

QString AppearanceNotifier::presetHex(int index) const
{
    // With seven presets the valid indexes are 0 to 6; -1 or 7 returns an empty string instead of
    // reaching QList's operator[], which does not allow an index out of range.
    return index >= 0 && index < presetCount() ? themeSeedPresets()[index].hex : QString();
}

QString AppearanceNotifier::presetName(int index) const
{
    return index >= 0 && index < presetCount() ? themeSeedPresets()[index].name : QString();
}

QString AppearanceNotifier::modeLabel(const QString& mode) const
{
    const std::optional<AppThemeModePreference> m = modeOf(mode);
    return m ? appThemeModeLabel(*m) : QString();
}

// Uses the same normalizer as submitCustomHex(), so a text accepted here is also accepted there,
// with the same digits.
QString AppearanceNotifier::parseHex(const QString& text) const
{
    try {
        return normalizeThemeSeedHex(text);
    } catch (const Failure&) {
        return QString();
    }
}

void AppearanceNotifier::chooseThemeMode(const QString& mode)
{
    const std::optional<AppThemeModePreference> m = modeOf(mode);
    // Without loaded settings there is no current mode to compare with, so the choice is ignored.
    if (!m || !m_settings || *m == m_settings->themeMode())
        return;
    AppSettingsChanges changes;
    changes.themeMode = *m;
    save(changes, QString());
}

// True means that the save was started, not that it has succeeded; a later failure arrives as a
// notice. The digits go into the change as given, so they should have the form presetHex()
// returns.
bool AppearanceNotifier::selectPreset(const QString& hex)
{
    if (m_action.busy())
        return false;
    AppSettingsChanges changes;
    changes.themeSeedHex = hex;
    save(changes, QString());
    return true;
}

QString AppearanceNotifier::submitCustomHex(const QString& text)
{
    if (m_action.busy())
        return QString();
    QString digits;
    // A refused text returns here with the Failure's message, before any change is built, so
    // nothing is saved.
    try {
        digits = normalizeThemeSeedHex(text);
    } catch (const Failure& f) {
        return f.message();
    }
    AppSettingsChanges changes;
    changes.themeSeedHex = digits;
    save(changes, QStringLiteral("主题色已更新为 #") + digits);
    return QString();
}

void AppearanceNotifier::setShowBadgeDots(bool on)
{
    if (!m_settings || on == m_settings->showBadgeDots())
        return;
    AppSettingsChanges changes;
    changes.showBadgeDots = on;
    save(changes, QString());
}

void AppearanceNotifier::save(AppSettingsChanges changes, QString success)
{
    if (m_action.busy())
        return;
    // Both values come from one snapshot and so differ only in the field that was set. From light,
    // 138EAA and dots on, a seed change to C62828 gives light, C62828 and dots on. Before settings
    // have loaded, the defaults are the base.
    const AppSettings base = m_settings.value_or(AppSettings::defaults());
    runSave(base, base.copyWith(changes), std::move(success));
}

// Base and next are held by value, so inputs arriving during the save cannot alter the pair that
// is sent.
QCoro::Task<> AppearanceNotifier::runSave(AppSettings base, AppSettings next, QString success)
{
    const fw::Liveness alive = m_action.liveness();
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, base, next]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<SettingsService> service = co_await m_action.step(c->read(appSettingsServiceProvider));
        co_await m_action.step(service->changeSettings(fw::freshUuid(), base, next));
    };
    // The outcome may come after the sheet is closed; `alive` guards the signal here and again
    // after the await.
    fw::AsyncAction::FailureHandler failed = [this, alive](std::exception_ptr) {
        if (alive)
            emit notice(m_action.errorMessage());
    };
    const bool ok = co_await m_action.run(std::move(body), std::move(failed));
    if (ok && alive && !success.isEmpty())
        emit notice(success);
}

} // namespace zm::settings
