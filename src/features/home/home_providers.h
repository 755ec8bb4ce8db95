// The home's live state: the snapshot (records as day cards, summary,
// locks) of one book's billing period, one auto-disposed member per book,
// period and adjustment setting, released once no screen shows that period.
// The period, the book and the accounts come from the app-wide providers.
#pragma once

#include "features/framework/live_providers.h"
#include "features/home/home_data.h"

namespace zm::home {

// The member key: the book, the period's bounds and whether balance
// adjustments are listed.
struct HomeListKey {
    HomeQuery query;
    friend bool operator==(const HomeListKey&, const HomeListKey&) = default;
};
QString keyText(const HomeListKey& key);

// The snapshot of the key's period, followed live; fails with the read's
// failure until the next successful read.
extern const fw::StreamFamily<HomeListKey, fw::Shared<HomeSnapshot>> homeSnapshotProvider;

} // namespace zm::home
