// EditorToolbarNotifier: the record-entry preference document as the
// editor screen reads and writes it. It follows the stored document live
// (the pill order and switches, the picker styles) and stores the date and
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

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zm::editor {

class EditorToolbarNotifier : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The document has been read once.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // The document's items in stored order: maps {key, enabled} with the
    // stored action keys ("tags", "exclude_budget", …).
    Q_PROPERTY(QVariantList items READ itemList NOTIFY changed)
    Q_PROPERTY(bool dateWheelStyle READ dateWheelStyle NOTIFY changed)
    Q_PROPERTY(bool timeDialStyle READ timeDialStyle NOTIFY changed)
    Q_PROPERTY(int pendingStyleSaves READ pendingStyleSaves NOTIFY changed)

public:
    explicit EditorToolbarNotifier(QObject* parent = nullptr);
    ~EditorToolbarNotifier() override;

    void start(std::shared_ptr<db::AppDatabase> database);
    void classBegin() override {}
    void componentComplete() override;

    // The picker's style switch: applies at once to this editor and stores
    // both styles.
    Q_INVOKABLE void storeStyles(bool dateWheel, bool timeDial);

    bool loaded() const { return m_config.has_value(); }
    const entry::DiyToolbarConfig& config() const;
    QVariantList itemList() const;
    bool dateWheelStyle() const;
    bool timeDialStyle() const;
    int pendingStyleSaves() const;

signals:
    void changed();

private:
    struct Writer;
    void deliver(entry::DiyToolbarConfig config);
    // Runs the queued style writes one after another until none is left.
    static QCoro::Task<> runStyleWrites(std::shared_ptr<Writer> writer);

    std::shared_ptr<db::AppDatabase> m_db;
    std::unique_ptr<db::Subscription> m_watch;
    std::optional<entry::DiyToolbarConfig> m_config;
    std::optional<entry::RecordDatePickerStyle> m_dateOverride;
    std::optional<entry::RecordTimePickerStyle> m_timeOverride;
    std::shared_ptr<Writer> m_writer;
    bool m_started = false;
    fw::AsyncAction m_action; // last: goes first, so no callback reaches a half-destroyed editor
};

} // namespace zm::editor
