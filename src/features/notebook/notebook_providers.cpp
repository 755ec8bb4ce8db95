/*
 * Defines the providers behind the notebook screens, from the services over the database to live
 * lists, single items, the note search and the wish summary. The search runs in two stages: one
 * provider lower-cases the active notes, and a second one watches that result together with the
 * query and returns the matching originals. The remaining functions read or reset the shared
 * query, choose a wish icon, and invalidate the providers after a replace.
 */
#include "features/notebook/notebook_providers.h"

#include "features/framework/live_providers.h"

namespace zm::notebook {

namespace {

// A note with its title and content lower-cased, for the search.
struct LoweredNote {
    // The untouched original, which the filter returns; the lower-cased copies serve only the
    // matching. A title "Rent" is searched as "rent" but still shown as "Rent".
    db::Note note;
    std::optional<QString> title;
    QString content;
};

// The active notes with their texts lower-cased once per delivered list.
QCoro::Task<fw::Shared<QList<LoweredNote>>> lowerActiveNotes(fw::Ref ref)
{
    // Only the note list is watched here, not the query, so typing in the search field does not
    // lower-case every note again.
    const QList<db::Note> notes = co_await ref.watch(allActiveNotesProvider);
    QList<LoweredNote> out;
    out.reserve(notes.size());
    for (const db::Note& n : notes)
        out.push_back(
            LoweredNote{n, n.title ? std::optional<QString>(n.title->toLower()) : std::nullopt, n.content.toLower()});
    co_return fw::Shared<QList<LoweredNote>>(std::move(out));
}

// The lifetime is set through a const cast because the definition is held as const. It happens
// before the provider is stored in its global, so no container has seen it with another lifetime.
fw::Provider<fw::Shared<QList<LoweredNote>>> makeLoweredNotes()
{
    fw::Provider<fw::Shared<QList<LoweredNote>>> p =
        fw::futureProvider<fw::Shared<QList<LoweredNote>>>(QStringLiteral("loweredActiveNotes"), &lowerActiveNotes);
    std::const_pointer_cast<fw::ProviderDef>(p.def)->lifetime = fw::ProviderLifetime::autoDispose;
    return p;
}

// Initialised before allActiveNotesProvider further down. That works because only the address of
// lowerActiveNotes is stored, and the other provider is read when the function runs.
const fw::Provider<fw::Shared<QList<LoweredNote>>> loweredActiveNotesProvider = makeLoweredNotes();

QCoro::Task<QList<db::Note>> filterActiveNotes(fw::Ref ref)
{
    const fw::Shared<QList<LoweredNote>> lowered = co_await ref.watch(loweredActiveNotesProvider);
    const QString query = co_await ref.watch(noteSearchQueryProvider);
    // Checked after both awaits and before the scan, so a run that has gone stale ends here
    // without filtering the list.
    ref.throwIfStale();
    const std::function<QString(const LoweredNote&)> content = [](const LoweredNote& n) { return n.content; };
    const std::function<std::optional<QString>(const LoweredNote&)> title = [](const LoweredNote& n) {
        return n.title;
    };
    QList<db::Note> out;
    // A query of nothing but spaces counts as no search and returns every active note in its
    // delivered order. Otherwise the query is passed on untrimmed.
    if (query.trimmed().isEmpty()) {
        out.reserve(lowered->size());
        for (const LoweredNote& n : *lowered)
            out.push_back(n.note);
        co_return out;
    }
    // NoteTextCase::lowered states that the two accessors already give lower-case text, so both
    // LoweredNote fields must stay lower-cased.
    for (const LoweredNote& n : filterNotesByQuery(*lowered, query, content, title, NoteTextCase::lowered))
        out.push_back(n.note);
    co_return out;
}

fw::Provider<QString> makeSearchQuery()
{
    fw::Provider<QString> p = fw::stateProvider<QString>(QStringLiteral("noteSearchQuery"), QString());
    std::const_pointer_cast<fw::ProviderDef>(p.def)->lifetime = fw::ProviderLifetime::autoDispose;
    return p;
}

fw::Provider<QList<db::Note>> makeFilteredNotes()
{
    fw::Provider<QList<db::Note>> p =
        fw::futureProvider<QList<db::Note>>(QStringLiteral("filteredActiveNotes"), &filterActiveNotes);
    std::const_pointer_cast<fw::ProviderDef>(p.def)->lifetime = fw::ProviderLifetime::autoDispose;
    return p;
}

// The two callbacks are all that summarizeWishes learns about a wish: whether it is realized, and
// its minor-unit amount as a BigInt.
QCoro::Task<WishSummary> summarize(fw::Ref ref)
{
    const QList<db::Wish> wishes = co_await ref.watch(allWishesProvider);
    const std::function<bool(const db::Wish&)> realized = [](const db::Wish& w) { return w.isRealized; };
    const std::function<BigInt(const db::Wish&)> value = [](const db::Wish& w) { return BigInt(w.valueMinor); };
    co_return summarizeWishes(wishes, realized, value);
}

// The family names are used twice, to build the family and to invalidate it in
// resetAfterReplace(). Sharing one constant keeps the two from drifting apart.
const QString kNoteFamily = QStringLiteral("note");
const QString kWishFamily = QStringLiteral("wish");

} // namespace

// The definitions from here on depend on their order: within one source file globals are
// initialised from top to bottom, and the live providers below take this one as an argument.
const fw::Provider<std::shared_ptr<NoteService>> noteServiceProvider =
    fw::overDatabase<NoteService>(QStringLiteral("noteService"));
const fw::Provider<QList<db::Note>> allActiveNotesProvider =
    fw::liveProvider(QStringLiteral("allActiveNotes"), noteServiceProvider, &NoteService::watchActiveNotes);
const fw::Provider<QList<db::Note>> trashedNotesProvider =
    fw::liveProvider(QStringLiteral("trashedNotes"), noteServiceProvider, &NoteService::watchTrashedNotes);
const fw::StreamFamily<qint64, std::optional<db::Note>> noteProvider =
    fw::liveFamily(kNoteFamily, noteServiceProvider, &NoteService::watchNote);
const fw::Provider<QString> noteSearchQueryProvider = makeSearchQuery();
const fw::Provider<QList<db::Note>> filteredActiveNotesProvider = makeFilteredNotes();

// The query is auto-disposed, so the container may not hold it; that case reads as an empty query,
// as does a snapshot without a value.
QString NoteSearchQuery::of(fw::ProviderContainer& c)
{
    if (!c.exists(noteSearchQueryProvider.id()))
        return QString();
    const fw::ProviderSnapshot s = c.snapshot(noteSearchQueryProvider, false);
    return s.hasValue ? s.value.toString() : QString();
}

void NoteSearchQuery::set(fw::ProviderContainer& c, const QString& text) { c.setState(noteSearchQueryProvider, text); }

void NoteSearchQuery::clear(fw::ProviderContainer& c)
{
    // Without this check, clearing would set state for a query that the container does not hold.
    if (c.exists(noteSearchQueryProvider.id()))
        c.setState(noteSearchQueryProvider, QString());
}

// The wish side repeats the pattern: the service comes first, then the live lists and the family
// built on it. Wish ids are strings, where note ids are qint64.
const fw::Provider<std::shared_ptr<WishService>> wishServiceProvider =
    fw::overDatabase<WishService>(QStringLiteral("wishService"));
const fw::Provider<QList<db::Wish>> unrealizedWishesProvider =
    fw::liveProvider(QStringLiteral("unrealizedWishes"), wishServiceProvider, &WishService::watchUnrealizedWishes);
const fw::Provider<QList<db::Wish>> realizedWishesProvider =
    fw::liveProvider(QStringLiteral("realizedWishes"), wishServiceProvider, &WishService::watchRealizedWishes);
const fw::Provider<QList<db::Wish>> allWishesProvider =
    fw::liveProvider(QStringLiteral("allWishes"), wishServiceProvider, &WishService::watchAllWishes);
const fw::StreamFamily<QString, std::optional<db::Wish>> wishProvider =
    fw::liveFamily(kWishFamily, wishServiceProvider, &WishService::watchWish);
const fw::Provider<WishSummary> wishSummaryProvider =
    fw::futureProvider<WishSummary>(QStringLiteral("wishSummary"), &summarize);

// Keys are trimmed but compared case-sensitively: " book " gives "menu_book", while "Book", an
// unknown key or an empty one gives "auto_awesome".
QString wishIconName(const QString& key)
{
    static const std::pair<const char*, const char*> icons[] = {
        {"gift", "card_giftcard"},   {"digital", "devices"}, {"travel", "flight_takeoff"},
        {"clothes", "checkroom"},    {"home", "weekend"},    {"book", "menu_book"},
        {"sport", "fitness_center"}, {"food", "restaurant"}, {"saving", "savings"},
    };
    const QString k = key.trimmed();
    for (const auto& [name, icon] : icons) {
        if (k == QLatin1String(name))
            return QLatin1String(icon);
    }
    return QStringLiteral("auto_awesome");
}

void resetChoicesAfterReplace(fw::ProviderContainer& c) { NoteSearchQuery::clear(c); }

// Covers the services, the live lists, both families and the summary. The lowered and filtered
// notes are not named, since they watch allActiveNotesProvider directly or through each other, and
// the query is left to resetChoicesAfterReplace(). A new provider that reads a service directly
// needs its own line here.
void resetAfterReplace(fw::ProviderContainer& c)
{
    // The loop goes over addresses because a braced list of the providers themselves would copy
    // them.
    for (const fw::Provider<QList<db::Note>>* p : {&allActiveNotesProvider, &trashedNotesProvider})
        c.invalidate(p->id());
    c.invalidate(noteServiceProvider.id());
    c.invalidateFamily(kNoteFamily);
    c.invalidate(wishServiceProvider.id());
    for (const fw::Provider<QList<db::Wish>>* p :
         {&unrealizedWishesProvider, &realizedWishesProvider, &allWishesProvider})
        c.invalidate(p->id());
    c.invalidate(wishSummaryProvider.id());
    c.invalidateFamily(kWishFamily);
}

} // namespace zm::notebook
