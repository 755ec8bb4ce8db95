// The date-time picker styles of one refund, reimbursement or settlement
// form: the styles of the stored record-entry preference document (calendar
// date and wheel time until it has loaded) and the form's own writer, which
// stores every style switched in the form's picker with the form's own
// counter.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/record_detail/picker_style_writer.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::record_detail {

class DetailPickerStylesNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool dateWheelStyle READ dateWheelStyle NOTIFY changed)
    Q_PROPERTY(bool timeDialStyle READ timeDialStyle NOTIFY changed)

public:
    explicit DetailPickerStylesNotifier(QObject* parent = nullptr);
    ~DetailPickerStylesNotifier() override;

    bool dateWheelStyle() const { return config().datePickerStyle() == entry::RecordDatePickerStyle::wheel; }
    bool timeDialStyle() const { return config().timePickerStyle() == entry::RecordTimePickerStyle::dial; }
    // The document held now: the stored one, or the defaults before it loads.
    entry::DiyToolbarConfig config() const { return m_config.value_or(entry::DiyToolbarConfig::defaults()); }

    // Stores both styles in the document without waiting for it; does
    // nothing while there is no database. Failures are silent.
    Q_INVOKABLE void persist(bool dateWheelStyle, bool timeDialStyle);
    // The form's writer (tests wait on it); null while there is no database.
    const PickerStyleWriter* writer() const { return m_writer.get(); }

signals:
    void changed();

private:
    void inputsChanged() override;
    void onDatabase();

    DatabasePtr m_db; // the database the reads above run on
    std::unique_ptr<db::Subscription> m_configSub;
    std::unique_ptr<PickerStyleWriter> m_writer;
    std::optional<entry::DiyToolbarConfig> m_config;
    // The liveness of the watch (the last member: destroyed first).
    fw::AsyncAction m_action;
};

} // namespace zm::record_detail
