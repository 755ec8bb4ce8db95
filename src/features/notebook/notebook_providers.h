// The app-wide state of notes and wishes: the two services over the one
// database, the live lists (active and trashed notes, open, realized and all
// wishes), one note or wish by id, the search text of the notes tab with the
// list it filters, and the wish totals. The hub, its two tab bodies, the
// editors and the trash read them here; nothing in this file writes.
//
// The search text lives while a notes tab watches it (auto-disposed), so
// closing the hub forgets it; the filtered list lower-cases the notes' texts
// once per list the database delivers, not once per keystroke.
// After a database replacement (features/framework/after_replace.h) the
// search text goes back to empty and every list is read again.
#pragma once

#include "data/notebook/note_service.h"
#include "data/notebook/wish_service.h"
#include "domain/notebook/wish_note_rules.h"
#include "features/framework/provider_container.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zm::notebook {

extern const fw::Provider<std::shared_ptr<NoteService>> noteServiceProvider;
// trash_time ≤ 0, newest update first.
extern const fw::Provider<QList<db::Note>> allActiveNotesProvider;
// trash_time > 0, most recently trashed first.
extern const fw::Provider<QList<db::Note>> trashedNotesProvider;
// One live note by id; none once it is gone.
extern const fw::StreamFamily<qint64, std::optional<db::Note>> noteProvider;
// The notes tab's search text as typed (untrimmed); empty when first built.
extern const fw::Provider<QString> noteSearchQueryProvider;
// The active notes whose title or content holds the trimmed, lower-cased
// search text (every one for a blank text); loads and fails as
// allActiveNotesProvider does.
extern const fw::Provider<QList<db::Note>> filteredActiveNotesProvider;

// The holder of the search text.
class NoteSearchQuery {
public:
    // The text as typed; empty while no tab holds it.
    static QString of(fw::ProviderContainer& c);
    static void set(fw::ProviderContainer& c, const QString& text);
    // Back to the empty text (only where a tab holds it: a text nobody
    // watches is forgotten anyway).
    static void clear(fw::ProviderContainer& c);
};

extern const fw::Provider<std::shared_ptr<WishService>> wishServiceProvider;
// Open wishes by sort, newest creation, id.
extern const fw::Provider<QList<db::Wish>> unrealizedWishesProvider;
// Realized wishes, newest realization first.
extern const fw::Provider<QList<db::Wish>> realizedWishesProvider;
// The open ones in their order, then the realized ones in theirs.
extern const fw::Provider<QList<db::Wish>> allWishesProvider;
extern const fw::StreamFamily<QString, std::optional<db::Wish>> wishProvider;
// The counts and totals of both groups (BigInt sums); loads and fails as
// allWishesProvider does.
extern const fw::Provider<WishSummary> wishSummaryProvider;

// The Material icon of a wish icon key (trimmed first): gift card_giftcard,
// digital devices, travel flight_takeoff, clothes checkroom, home weekend,
// book menu_book, sport fitness_center, food restaurant, saving savings;
// "star", none and any other key auto_awesome.
QString wishIconName(const QString& key);

// After a replacement of the database: the search text cleared; every note
// and wish provider that exists in `c` computed again.
void resetChoicesAfterReplace(fw::ProviderContainer& c);
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::notebook
