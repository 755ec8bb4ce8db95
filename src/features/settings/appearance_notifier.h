// AppearanceNotifier: the "外观与主题" sheet's state. It shows the stored
// theme mode, seed colour and badge switch from the settings stream and
// saves each change at once through SettingsService::changeSettings with a
// fresh UUID: base = the stream's settings, next = base with the one field
// changed, so a field another screen changed meanwhile is kept. A save runs
// alone (busy); taps meanwhile do nothing. Outcomes go out as `notice`.
#pragma once

#include "domain/settings/app_settings.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace zm::settings {

// A named seed colour of the palette.
struct ThemeSeedPreset {
    QString hex;
    QString name;
};
// The seven presets in display order; the first is the default seed.
const QList<ThemeSeedPreset>& themeSeedPresets();

class AppearanceNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(QString themeModeLabel READ themeModeLabel NOTIFY changed)
    Q_PROPERTY(QString themeSeedHex READ themeSeedHex NOTIFY changed)
    Q_PROPERTY(QString themeColorName READ themeColorName NOTIFY changed)
    Q_PROPERTY(bool showBadgeDots READ showBadgeDots NOTIFY changed)
    Q_PROPERTY(int presetCount READ presetCount CONSTANT)
    Q_PROPERTY(QStringList themeModes READ themeModes CONSTANT)

public:
    explicit AppearanceNotifier(QObject* parent = nullptr);

    bool loaded() const { return m_settings.has_value(); }
    QString errorText() const { return m_errorText; }
    bool busy() const { return m_action.busy(); }
    // The mode's stored value: "system", "light" or "dark".
    QString themeMode() const;
    QString themeModeLabel() const;
    QString themeSeedHex() const;
    // The matching preset's name, else "自定义 #" and the digits.
    QString themeColorName() const;
    bool showBadgeDots() const;
    int presetCount() const { return int(themeSeedPresets().size()); }
    // The stored values of the three modes in display order.
    QStringList themeModes() const;

    Q_INVOKABLE QString presetHex(int index) const;
    Q_INVOKABLE QString presetName(int index) const;
    Q_INVOKABLE QString modeLabel(const QString& mode) const;
    // The six upper-case digits of `text`, "" when it is no colour.
    Q_INVOKABLE QString parseHex(const QString& text) const;

    // Saves another mode; the current one writes nothing.
    Q_INVOKABLE void chooseThemeMode(const QString& mode);
    // Saves a preset's seed without a message; nothing while busy.
    Q_INVOKABLE bool selectPreset(const QString& hex);
    // The refusal text of `text` ("" when it is a colour, which is then
    // saved with the notice "主题色已更新为 #" + digits).
    Q_INVOKABLE QString submitCustomHex(const QString& text);
    Q_INVOKABLE void setShowBadgeDots(bool on);

signals:
    void changed();
    void notice(const QString& text);

protected:
    void inputsChanged() override;

private:
    void save(AppSettingsChanges changes, QString success);
    QCoro::Task<> runSave(AppSettings base, AppSettings next, QString success);

    std::optional<AppSettings> m_settings;
    QString m_errorText;
    fw::AsyncAction m_action;
};

} // namespace zm::settings
