// The app-wide providers of the shell: the database, the settings document,
// the current book, the local date that rolls over at midnight, the period
// and calendar offsets and the periods computed from them. Services that
// arrive later declare their providers beside themselves the same way
// (a future over `databaseProvider`).
#pragma once

#include "data/db/database.h"
#include "data/db/tables/account_book_table.h"
#include "domain/account/account_overview.h"
#include "domain/settings/app_settings.h"
#include "domain/ledger/billing_period.h"
#include "features/framework/provider_container.h"

#include <QDate>
#include <QDateTime>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace zm {

class CurrencyService;

using DatabasePtr = std::shared_ptr<db::AppDatabase>;

// A calendar month: from local midnight of day 1 to the last millisecond
// before day 1 of the next month.
struct CalendarMonth {
    int year = 0;
    int month = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    // The month `offset` months from (year, month); months carry into
    // neighbouring years.
    static CalendarMonth of(int year, int month);
    bool operator==(const CalendarMonth&) const = default;
};

// The one database, opened by openAppDatabase() and checked by a first read
// (the file opened, its schema checked, a new file seeded); fails with that
// read's Failure (a file that is not a database, cannot be read or written,
// a full disk) or the data folder's. Its disposal closes it; invalidating it
// (the error view's retry) opens the file again.
extern const fw::Provider<DatabasePtr> databaseProvider;
// A new CurrencyService over the database.
extern const fw::Provider<std::shared_ptr<CurrencyService>> currencyServiceProvider;
// The "app_settings" document; the defaults when it is missing or unreadable.
extern const fw::Provider<AppSettings> appSettingsProvider;
// "asset_list_display_prefs"; the defaults when missing or unreadable.
extern const fw::Provider<AssetListDisplayPrefs> assetListDisplayPrefsProvider;
// "current_book_id", 1 when missing or not an integer.
extern const fw::Provider<qint64> currentBookIdProvider;
// The current book row, or none when no such book exists.
extern const fw::Provider<std::optional<db::AccountBook>> currentBookProvider;
// Today's local date; the root moves it at local midnight and on resume.
extern const fw::Provider<QDate> localDateProvider;
// Month offsets of the home screen's period and of the calendar page.
extern const fw::Provider<qint64> periodOffsetProvider;
extern const fw::Provider<qint64> calendarMonthOffsetProvider;
// The billing period shown on the home screen: the period of the current
// book (start day 1 without a book) holding today, moved by the offset.
extern const fw::Provider<BillingPeriod> currentPeriodProvider;
// The calendar month `offset` months from today's month.
extern const fw::FutureFamily<qint64, CalendarMonth> calendarMonthForOffsetProvider;
// The calendar page's month.
extern const fw::Provider<CalendarMonth> calendarCurrentMonthProvider;

// True from the start-up sequence until the initial lifecycle sync has run
// its catch-up chores; feature screens skip their own catch-up runs meanwhile.
extern const fw::Provider<bool> initialStartupSyncPendingProvider;

// The offset notifiers' operations: next adds one month, previous subtracts
// one, reset returns to 0; next and previous answer the new offset.
struct MonthOffset {
    static qint64 next(fw::ProviderContainer& c, const fw::Provider<qint64>& p);
    static qint64 previous(fw::ProviderContainer& c, const fw::Provider<qint64>& p);
    static void reset(fw::ProviderContainer& c, const fw::Provider<qint64>& p);
};

// Keeps `localDateProvider` at today's date: re-reads the clock at the next
// local midnight and whenever `refresh` is called (on resume).
class LocalDateTicker : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    LocalDateTicker(fw::ProviderContainer* container, Clock clock = {}, QObject* parent = nullptr);

    // Publishes today's date (nothing changes when it is still the same day)
    // and re-arms the midnight timer.
    void refresh();

private:
    fw::ProviderContainer* m_container;
    Clock m_clock;
    QTimer m_midnight;
};

} // namespace zm

Q_DECLARE_METATYPE(zm::CalendarMonth)
