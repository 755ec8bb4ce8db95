// EditorToolbarNotifier: the record-entry preference document as the
// editor screen reads and writes it. It follows the stored document live
// (the app-wide diyToolbarConfigProvider: the pill order and switches, the
// picker styles) and stores the date and
// time picker styles the user switches to in the picker, so that the next
// editor opens with them.
//
// Style writes of one editor run one after another in the order made; each
// writes the two styles alone (SettingsService::savePickerStyles), so other
// preferences changed meanwhile survive. While a write is pending the styles chosen here
// win over the live document; once the document arrives with no write
// pending, the stored styles apply again. Writes already started finish
// after the object is gone. A failed write is dropped silently.
#pragma once

#include "data/db/database.h"
#include "domain/entry/entry_preferences.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zm::editor {

// One item of the toolbar document, in stored order.
class EditorToolbarItem {
    Q_GADGET
    QML_VALUE_TYPE(editorToolbarItem)
    // The stored action key ("tags", "exclude_budget", …).
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)

public:
    QString key;
    bool enabled = false;

    friend bool operator==(const EditorToolbarItem&, const EditorToolbarItem&) = default;
};

struct EditorToolbarItemList {
    Q_GADGET
    QML_FOREIGN(QList<zm::editor::EditorToolbarItem>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::editor::EditorToolbarItem)
};

class EditorToolbarNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The document has been read once, and its items (itemsChanged).
    Q_PROPERTY(bool loaded READ loaded NOTIFY itemsChanged)
    Q_PROPERTY(QList<zm::editor::EditorToolbarItem> items READ items NOTIFY itemsChanged)
    // The picker styles this editor shows (stylesChanged).
    Q_PROPERTY(bool dateWheelStyle READ dateWheelStyle NOTIFY stylesChanged)
    Q_PROPERTY(bool timeDialStyle READ timeDialStyle NOTIFY stylesChanged)
    Q_PROPERTY(int pendingStyleSaves READ pendingStyleSaves NOTIFY pendingStyleSavesChanged)

public:
    explicit EditorToolbarNotifier(QObject* parent = nullptr);
    ~EditorToolbarNotifier() override;

    // The picker's style switch: applies at once to this editor and stores
    // both styles.
    Q_INVOKABLE void storeStyles(bool dateWheel, bool timeDial);

    bool loaded() const { return m_config.has_value(); }
    const entry::DiyToolbarConfig& config() const;
    QList<EditorToolbarItem> items() const { return m_items; }
    bool dateWheelStyle() const;
    bool timeDialStyle() const;
    int pendingStyleSaves() const;

signals:
    void itemsChanged();
    void stylesChanged();
    void pendingStyleSavesChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    struct Writer;
    void deliver(entry::DiyToolbarConfig config);
    // Emits the signals of the groups that changed since last told.
    void announce();
    // Runs the queued style writes one after another until none is left.
    static QCoro::Task<> runStyleWrites(std::shared_ptr<Writer> writer);

    std::shared_ptr<db::AppDatabase> m_db;
    std::optional<entry::DiyToolbarConfig> m_config;
    std::optional<entry::RecordDatePickerStyle> m_dateOverride;
    std::optional<entry::RecordTimePickerStyle> m_timeOverride;
    std::shared_ptr<Writer> m_writer;
    // What QML was last told.
    QList<EditorToolbarItem> m_items;
    bool m_shownLoaded = false;
    bool m_shownDateWheel = false;
    bool m_shownTimeDial = false;
    int m_shownPending = 0;
    fw::AsyncAction m_action; // last: goes first, so no callback reaches a half-destroyed editor
};

} // namespace zm::editor
