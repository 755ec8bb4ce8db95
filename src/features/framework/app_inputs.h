// The app-wide values a screen's view model reads (database, settings,
// current book, period offset and period), taken from the providers the app
// layer installed (fw::appDataProviders). Listens while it lives and emits
// `changed` whenever one of them publishes.
#pragma once

#include "features/framework/app_data.h"

#include <QObject>

#include <memory>
#include <optional>

namespace zm {

class AppInputs : public QObject {
    Q_OBJECT

public:
    // Listens to the providers of `container`; with `withPeriod` also to the
    // period offset and the current period.
    AppInputs(fw::ProviderContainer* container, bool withPeriod, QObject* parent = nullptr);
    ~AppInputs() override;

    fw::ProviderContainer* container() const { return m_container; }
    // Null while the database provider has no value.
    std::shared_ptr<db::AppDatabase> database() const;
    // The settings, or none while they load.
    std::optional<AppSettings> settings() const;
    std::optional<qint64> currentBookId() const;
    std::optional<db::AccountBook> currentBook() const;
    qint64 periodOffset() const;
    std::optional<BillingPeriod> period() const;
    void setPeriodOffset(qint64 offset);
    // The message of the first of these values that failed (the database
    // first: a database that cannot be opened fails every value over it);
    // empty while none has failed.
    QString errorMessage() const;

signals:
    void changed();

private:
    template <typename T>
    std::optional<T> valueOf(const fw::Provider<T>& p) const;

    fw::ProviderContainer* m_container;
    bool m_withPeriod = false;
    QList<quint64> m_handles;
};

} // namespace zm
