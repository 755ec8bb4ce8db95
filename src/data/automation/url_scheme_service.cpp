/*
 * Turns an app link into its effect and reports the route to open or the record or draft it made.
 * executeUri parses the link and takes one of three paths: smart text goes to the ingest, an
 * addbill link runs as a command, and the rest is navigation, which may switch the current book.
 * Names in links become ids on the connection of the surrounding unit, so the lookups and the
 * write see the same data. Links waiting at the host are peeked, run and only then consumed.
 * Addbill commands share a cache that table stamps keep current.
 */
#include "data/automation/url_scheme_service.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/sha256.h"
#include "data/auto_bill/capture_prefill.h"
#include "data/command/open_level_command.h"
#include "data/db/preferences.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/tag_table.h"
#include "domain/automation/entity_refs.h"
#include "domain/backup/snapshot_values.h"

#include <QRegularExpression>

#include <functional>
#include <map>
#include <mutex>
#include <tuple>

namespace zm::automation {

// Remembers the current book and first categories across addbill commands, so a link that names
// neither can skip those queries. An entry counts only while the stamps of its tables equal those
// it was stored under, and they are compared on each call, so writers need not tell the cache
// about changes. The mutex stays locked during the lookups: a `read` passed in must not call back
// into the same cache, since std::mutex is not recursive.
class AddBillReadCache {
public:
    // The current book, as AutoBillService::resolveBookIn(c, none) gives it
    // (and fails).
    db::AccountBook currentBookIn(db::Connection& c);
    // What `read` gives for the book's first category of the type (among
    // the visible ones when `visibleOnly`), read again only after the
    // category table may have changed. Fails as `read` does.
    template <typename Read>
    std::optional<qint64> firstCategoryIn(db::Connection& c, qint64 bookId, qint64 categoryType, bool visibleOnly,
                                          Read&& read)
    {
        static const QString table = QStringLiteral("record_category");
        const std::lock_guard lock(m_mutex);
        const db::TableStamp stamp = c.tableStamp(table);
        // One stamp covers the whole map, so a changed stamp drops the entries of all books at
        // once and entries from two states of the table never mix.
        if (stamp != m_categoryStamp) {
            m_categories.clear();
            m_categoryStamp = stamp;
        }
        const auto key = std::make_tuple(bookId, categoryType, visibleOnly);
        if (const auto it = m_categories.find(key); it != m_categories.end())
            return it->second;
        // An empty answer is stored as well, so a book without such a category is not queried
        // again until the stamp changes. If `read` throws, nothing is stored and the next call
        // asks again.
        const std::optional<qint64> id = read();
        m_categories.emplace(key, id);
        return id;
    }

private:
    std::mutex m_mutex;
    db::TableStamp m_preferenceStamp;
    db::TableStamp m_bookStamp;
    // Valid only together with the two stamps above; empty before the first successful lookup and
    // after a failed one.
    std::optional<db::AccountBook> m_book;
    db::TableStamp m_categoryStamp;
    // The key is book id, category type and visibleOnly, so a book's first visible category and
    // its first category overall are separate entries.
    std::map<std::tuple<qint64, qint64, bool>, std::optional<qint64>> m_categories;
};

db::AccountBook AddBillReadCache::currentBookIn(db::Connection& c)
{
    static const QString preferences = QStringLiteral("zm_preference");
    static const QString books = QStringLiteral("account_book");
    const std::lock_guard lock(m_mutex);
    // The current book depends on the preference that names it and on its own row, so a change in
    // either table must discard it.
    const db::TableStamp preferenceStamp = c.tableStamp(preferences);
    const db::TableStamp bookStamp = c.tableStamp(books);
    if (m_book && preferenceStamp == m_preferenceStamp && bookStamp == m_bookStamp)
        return *m_book;
    // Dropped before the lookup, so that a failing one leaves the cache empty instead of keeping
    // an outdated book.
    m_book.reset();
    db::AccountBook book = auto_bill::AutoBillService::resolveBookIn(c, std::nullopt);
    m_preferenceStamp = preferenceStamp;
    m_bookStamp = bookStamp;
    m_book = book;
    return book;
}

namespace {

const char* const kAddBillCommand = "url-addbill-v1";

bool isBlankText(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

std::vector<db::AccountBook> booksBySortIn(db::Connection& c)
{
    // The id settles equal sort values, which gives name lookups that take the first match a fixed
    // winner.
    return c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
}

// The id of the book's first category of the type (by sort, then id), among
// the visible ones when `visibleOnly` (as visibleCategoryPositions sees them:
// not hidden, and top level or under a parent of the same book and type
// that is not hidden); none when there is no such category. The columns
// compare as the table layer reads them (integers; CAST as cellInt does).
// One query instead of the book's list with every name: a link that names
// no category takes this one.
std::optional<qint64> addBillFirstCategoryIn(db::Connection& c, qint64 bookId, qint64 categoryType, bool visibleOnly)
{
    static const QString visibleSql = QStringLiteral(
        "SELECT id FROM record_category AS c WHERE account_book_id = ?1 AND type = ?2 "
        "AND CAST(is_hide AS INTEGER) = 0 AND (CAST(parent_cat_id AS INTEGER) <= 0 OR EXISTS (SELECT 1 FROM "
        "record_category AS p WHERE p.id = c.parent_cat_id AND p.account_book_id = ?1 AND p.type = ?2 "
        "AND CAST(p.is_hide AS INTEGER) = 0)) ORDER BY sort, id LIMIT 1");
    static const QString anySql = QStringLiteral(
        "SELECT id FROM record_category WHERE account_book_id = ?1 AND type = ?2 ORDER BY sort, id LIMIT 1");
    std::optional<qint64> id;
    // LIMIT 1 lets the callback run at most once; without a row `id` stays empty.
    c.forEachRow(visibleOnly ? visibleSql : anySql, {bookId, categoryType},
                 [&](const db::RowCursor& row) { id = row.integer(0); });
    return id;
}

// The book's first category as addBillFirstCategoryIn gives it, through
// `cache` when there is one.
std::optional<qint64> addBillFirstCategoryThrough(AddBillReadCache* cache, db::Connection& c, qint64 bookId,
                                                  qint64 categoryType, bool visibleOnly)
{
    if (!cache)
        return addBillFirstCategoryIn(c, bookId, categoryType, visibleOnly);
    return cache->firstCategoryIn(c, bookId, categoryType, visibleOnly,
                                  [&] { return addBillFirstCategoryIn(c, bookId, categoryType, visibleOnly); });
}

// The addbill category: none for a transfer, else the one the reference
// names among the book's categories of the direction (hidden ones too), or
// the first visible one, or the first at all.
qint64 resolveCategoryForAddBillIn(db::Connection& c, const db::AccountBook& book,
                                   const std::optional<QString>& reference, int type, AddBillReadCache* cache)
{
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        return -1;
    const qint64 categoryType = ledger::takesIncomeCategory(ledger::recordTypeOf(type)) ? 1 : 0;
    // A reference that finds nothing is an error, not a reason to take the default below: a
    // misspelt name would otherwise book the bill under an unrelated category.
    if (!isBlankText(reference)) {
        const QList<catalog::CategoryRef> all = auto_bill::categoryRefsIn(c, book.id, categoryType);
        if (const auto found = matchCategoryByRef(all, *reference))
            return found->id;
        throwValidation(QStringLiteral("在账本“") + book.name + QStringLiteral("”中找不到分类：") + *reference);
    }
    // The second lookup matters for a book whose categories of this direction are all hidden: the
    // bill then gets the first of them by sort and id. Only a book with none at all fails.
    if (const auto visible = addBillFirstCategoryThrough(cache, c, book.id, categoryType, true))
        return *visible;
    if (const auto first = addBillFirstCategoryThrough(cache, c, book.id, categoryType, false))
        return *first;
    throwValidation(QStringLiteral("账本“") + book.name + QStringLiteral("”下暂无可用分类"));
}

// The account whose id the reference is, read alone, when the reference
// matches it by that id (usable in the book); none otherwise. A reference's
// id is matched before any name and ids are unique, so this is the account
// the whole list would give.
std::optional<db::Asset> fundingAssetByIdIn(db::Connection& c, qint64 bookId, const QString& reference)
{
    bool isNumber = false;
    // " 12 " counts as id 12, while a name, 0 or a negative number leaves here and is handled by
    // the list lookup of the caller.
    const qint64 id = reference.trimmed().toLongLong(&isNumber);
    if (!isNumber || id <= 0)
        return std::nullopt;
    std::vector<db::Asset> rows = c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        return std::nullopt;
    QList<AssetBookLink> links;
    for (const db::AssetBook& link : c.selectRows(db::AssetBooksTable(), QStringLiteral("WHERE asset_id = ?1"), {id}))
        links.append(AssetBookLink{link.assetId, link.bookId});
    // Without its name the account can only match by its id.
    const db::Asset& asset = rows.front();
    const QList<FundingAssetRef> alone{FundingAssetRef{asset.id, QString(), asset.type, asset.status}};
    if (!matchFundingAssetByRef(alone, bookId, links, reference))
        return std::nullopt;
    return std::move(rows.front());
}

// The usable account an explicit reference names (a positive id or an
// exact name); none for no reference. `accounts` is called only when the
// reference is no usable account's id.
std::optional<db::Asset> resolveFundingAssetIn(db::Connection& c,
                                               const std::function<const auto_bill::FundingAccountRefs&()>& accountsIn,
                                               qint64 bookId, const QString& label,
                                               const std::optional<QString>& reference)
{
    if (isBlankText(reference))
        return std::nullopt;
    // Tried first because it spares reading the whole account list. When it gives none the list
    // still gets its turn, as digits can also be a name: "2024" may match an account called 2024
    // when no usable account has that id.
    if (auto byId = fundingAssetByIdIn(c, bookId, *reference))
        return byId;
    const auto_bill::FundingAccountRefs& accounts = accountsIn();
    const auto found = matchFundingAssetByRef(accounts.refs, bookId, accounts.links, *reference);
    if (!found)
        throwValidation(QStringLiteral("找不到可用") + label + QStringLiteral("：") + *reference);
    // The refs carry only the fields needed for matching, so the full row is read by the id found.
    std::vector<db::Asset> rows = c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {found->id});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// The draft's account fields by record type.
void placeAccounts(ledger::RecordDraft& draft, int type, const std::optional<db::Asset>& account,
                   const std::optional<db::Asset>& target)
{
    // A transfer fills the from and to fields, a reimbursable expense the from field alone, and
    // other types assetId. The fields a type does not use keep the draft's defaults.
    const qint64 id = account ? account->id : ledger::kNoAccount;
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer) {
        draft.fromAssetId = id;
        draft.toAssetId = target ? target->id : ledger::kNoAccount;
    } else if (ledger::recordTypeOf(type) == ledger::RecordType::reimbursableExpense) {
        draft.fromAssetId = id;
    } else {
        draft.assetId = id;
    }
}

bool isPositiveIdText(const QString& text)
{
    // Stricter than a plain number parse: "12" passes, but "0", "012" and "+5" do not, and
    // resolveNewBillRouteRefsIn then looks them up as references.
    static const QRegularExpression pattern(QStringLiteral("^[1-9]\\d*$"));
    return pattern.match(text).hasMatch();
}

qsizetype indexOfParameter(const UrlParameters& p, const QString& name)
{
    // When a name is repeated the first occurrence counts; the comparison is case-sensitive.
    for (qsizetype i = 0; i < p.size(); ++i)
        if (p[i].first == name)
            return i;
    return -1;
}

// The book's categories of the route's type that a name finds, or none.
std::optional<qint64> routeCategoryIn(db::Connection& c, qint64 bookId, const UrlParameters& p, const QString& name)
{
    const qsizetype typeAt = indexOfParameter(p, QStringLiteral("type"));
    // A missing or unreadable type counts as 0. The type decides which list is searched, so one
    // name can lead to different categories for income and expense.
    const qint64 type = typeAt < 0 ? 0 : backup::parseLenientInteger(p[typeAt].second).value_or(0);
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        return std::nullopt;
    const QList<catalog::CategoryRef> all =
        auto_bill::categoryRefsIn(c, bookId, ledger::takesIncomeCategory(ledger::recordTypeOf(type)) ? 1 : 0);
    // Visible categories come first, so a hidden one is chosen only when no visible one answers to
    // the name.
    if (const auto found = matchCategoryByRef(filterVisibleCategories(all), name, false))
        return found->id;
    if (const auto found = matchCategoryByRef(all, name))
        return found->id;
    return std::nullopt;
}

} // namespace

UrlSchemeService::UrlSchemeService(std::shared_ptr<db::AppDatabase> database,
                                   std::shared_ptr<ledger::LedgerService> ledger,
                                   std::shared_ptr<auto_bill::AutoBillBridge> bridge,
                                   std::shared_ptr<auto_bill::AutoBillService> autoBill)
    : m_db(std::move(database)), m_ledger(std::move(ledger)), m_bridge(std::move(bridge)),
      m_autoBill(std::move(autoBill)), m_addBillCache(std::make_shared<AddBillReadCache>())
{}

// An id goes before a name: "2" picks the book with id 2 even if another book is called 2, and is
// looked up as a name only when no id fits. Names ignore case and outer spaces, and among equal
// names the first by sort, then id, wins. An unknown book gives none instead of a failure, which
// lets navigation carry on without it.
std::optional<db::AccountBook> UrlSchemeService::tryFindBookIn(db::Connection& c, const QString& reference)
{
    const QString ref = reference.trimmed();
    if (ref.isEmpty())
        return std::nullopt;
    const std::vector<db::AccountBook> books = booksBySortIn(c);
    if (const auto id = backup::parseLenientInteger(ref))
        for (const db::AccountBook& book : books)
            if (book.id == *id)
                return book;
    const QString lowered = ref.toLower();
    for (const db::AccountBook& book : books)
        if (book.name.trimmed().toLower() == lowered)
            return book;
    return std::nullopt;
}

// Blank means the current book, but a named book that is not found fails, so that a bill cannot
// land in a book the link did not name.
db::AccountBook UrlSchemeService::resolveBookOrThrowIn(db::Connection& c, const std::optional<QString>& reference)
{
    if (!isBlankText(reference)) {
        if (auto book = tryFindBookIn(c, *reference))
            return std::move(*book);
        throwValidation(QStringLiteral("找不到账本：") + *reference);
    }
    return auto_bill::AutoBillService::resolveBookIn(c, std::nullopt);
}

// Turns names into tag ids in the order given. A name that finds nothing is left out without an
// error, and two names for one tag add it once, so the result can be shorter than the input. Only
// tags with parent 0 take part.
QStringList UrlSchemeService::resolveTagsIn(db::Connection& c, const QStringList& names)
{
    if (names.isEmpty())
        return {};
    const std::vector<db::Tag> tags = c.selectRows(db::TagsTable(), QStringLiteral("WHERE parent = 0 ORDER BY rowid"));
    QStringList ids;
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        const QString lowered = name.toLower();
        const db::Tag* match = nullptr;
        // An exact, case-sensitive id wins over any name, hidden tag or not.
        for (const db::Tag& t : tags)
            if (t.tagId == name) {
                match = &t;
                break;
            }
        // Pass 0 skips hidden tags and pass 1 admits them. The inner break ends one pass only;
        // `!match` in the outer condition keeps the second from running after a hit.
        for (int pass = 0; pass < 2 && !match; ++pass)
            for (const db::Tag& t : tags)
                if ((pass == 1 || !t.hidden) && t.name.trimmed().toLower() == lowered) {
                    match = &t;
                    break;
                }
        if (match && !ids.contains(match->tagId))
            ids.append(match->tagId);
    }
    return ids;
}

// Rewrites the names in a new-bill route as ids and builds the route again. What cannot be
// resolved is removed, not refused, so a wrong name costs its own parameter and not the whole
// route. Parameters not handled here stay as they are, in their place.
QString UrlSchemeService::resolveNewBillRouteRefsIn(db::Connection& c, const QString& route,
                                                    std::optional<db::AccountBook> book)
{
    const qsizetype q = route.indexOf(u'?');
    const QString path = q < 0 ? route : route.left(q);
    UrlParameters p = urlSchemeParameters(route);
    if (!book) {
        // The link may have named no book or an unknown one, so the current book steps in. If that
        // fails too, the route is still built, with fewer references resolved.
        try {
            book = resolveBookOrThrowIn(c, std::nullopt);
        } catch (const Failure&) {
            countDropped(DropReason::displayFallback);
        }
    }
    const auto removeAt = [&](qsizetype i) {
        if (i >= 0)
            p.removeAt(i);
    };
    static const char* const accountKeys[] = {"asset", "from", "to"};
    // Names cannot be matched without a book: `category` goes, and an account stays only if its
    // value reads as a number. A numeric `cat` is left alone.
    if (!book) {
        removeAt(indexOfParameter(p, QStringLiteral("category")));
        for (const char* key : accountKeys) {
            const qsizetype i = indexOfParameter(p, QString::fromLatin1(key));
            if (i >= 0 && !backup::parseLenientInteger(p[i].second.trimmed()))
                removeAt(i);
        }
    } else {
        // Accounts by name.
        const auto_bill::FundingAccountRefs accounts = auto_bill::FundingAccountRefs::readIn(c);
        for (const char* key : accountKeys) {
            // Looked up afresh for each key, because removing a parameter shifts the ones after
            // it.
            const qsizetype i = indexOfParameter(p, QString::fromLatin1(key));
            if (i < 0 || p[i].second.trimmed().isEmpty() || isPositiveIdText(p[i].second.trimmed()))
                continue;
            // The hint match is a second try, made only when the reference match finds nothing, so
            // it cannot displace an account the reference itself names.
            auto found = matchFundingAssetByRef(accounts.refs, book->id, accounts.links, p[i].second);
            if (!found)
                found = matchFundingAssetByHint(accounts.refs, book->id, accounts.links, p[i].second);
            if (found)
                p[i].second = QString::number(found->id);
            else
                removeAt(i);
        }
        // The category by name, unless a numeric one is given.
        const qsizetype at = indexOfParameter(p, QStringLiteral("category"));
        if (at >= 0) {
            const QString name = p[at].second;
            // This parameter goes whether or not its name is found, and a `cat` already present
            // wins over it. With Food as category 5, `type=0&category=Food&tags=a` becomes
            // `type=0&cat=5&tags=a`: removing first and inserting at the same index keeps the
            // order.
            p.removeAt(at);
            if (indexOfParameter(p, QStringLiteral("cat")) < 0 && !name.trimmed().isEmpty()) {
                if (const auto id = routeCategoryIn(c, book->id, p, name)) {
                    // `cat` takes the place `category` had.
                    p.insert(at, {QStringLiteral("cat"), QString::number(*id)});
                }
            }
        }
    }
    // Tags by name.
    const qsizetype tagsAt = indexOfParameter(p, QStringLiteral("tags"));
    // Tag lookup takes no book, so this also runs when none was found. A blank value is left as it
    // is.
    if (tagsAt >= 0 && !p[tagsAt].second.trimmed().isEmpty()) {
        QStringList names;
        // ASCII and fullwidth commas both separate, and empty pieces are dropped: "a，b,,c" gives
        // a, b and c. If no piece finds a tag, the parameter is removed.
        for (const QString& piece : p[tagsAt].second.split(QRegularExpression(QStringLiteral("[,，]"))))
            if (!piece.trimmed().isEmpty())
                names.append(piece.trimmed());
        const QStringList ids = resolveTagsIn(c, names);
        if (ids.isEmpty())
            p.removeAt(tagsAt);
        else
            p[tagsAt].second = ids.join(QLatin1Char(','));
    }
    return buildFormRoute(path, p);
}

// Resolves every reference before the record is written, so a wrong name fails with nothing
// booked. The order matters: the book limits the category and the accounts, and the accounts enter
// the currency step, whose figures fill the draft. The cached current book serves only links
// without a book reference. The record gets a command id of its own, derived from commandId by
// hash: the same commandId gives the same one, 72 characters long whatever its length.
QString UrlSchemeService::addBillIn(db::Connection& c, qint64 nowMs, const QString& commandId,
                                    const UrlAddBillParams& a, AddBillReadCache* cache)
{
    // Book, category, accounts, tags.
    const db::AccountBook book =
        cache && isBlankText(a.bookRef) ? cache->currentBookIn(c) : resolveBookOrThrowIn(c, a.bookRef);
    const int type = a.recordType;
    const qint64 categoryId = resolveCategoryForAddBillIn(c, book, a.categoryRef, type, cache);
    // The accounts are read only when the link names one.
    std::optional<auto_bill::FundingAccountRefs> accounts;
    const auto accountsIn = [&]() -> const auto_bill::FundingAccountRefs& {
        // Filled on first need and shared by both sides of a transfer, so the list is read at most
        // once; an account found directly by its id does not trigger it.
        if (!accounts)
            accounts = auto_bill::FundingAccountRefs::readIn(c);
        return *accounts;
    };
    const auto resolve = [&](const QString& label, const std::optional<QString>& reference) {
        return resolveFundingAssetIn(c, accountsIn, book.id, label, reference);
    };
    std::optional<db::Asset> account;
    std::optional<db::Asset> target;
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer) {
        account = resolve(QStringLiteral("转出账户"), a.fromAssetRef);
        target = resolve(QStringLiteral("转入账户"), a.toAssetRef);
        // A name that finds no account has already failed inside `resolve`, so this catches a side
        // the link left blank.
        if (!account || !target)
            throwValidation(QStringLiteral("转账 addbill 必须提供有效的转出账户与转入账户"));
        // Compares ids, so one account given by id on one side and by name on the other is refused
        // too.
        if (account->id == target->id)
            throwValidation(QStringLiteral("转出和转入账户不能相同"));
    } else {
        account = resolve(QStringLiteral("账户"), a.fromAssetRef);
    }
    const QStringList tagIds = resolveTagsIn(c, a.tagNames);

    // Currency and the record.
    const auto_bill::CurrencyBooking booking =
        auto_bill::buildCurrencyExtraIn(c, a.discount, a.sourceCurrency, a.money.units(), a.netMoney().units(),
                                        account ? &*account : nullptr, type, target ? &*target : nullptr);
    ledger::RecordDraft draft;
    draft.type = ledger::RecordType(type);
    // Money, discount and extra come from the currency step, not straight from the link, because
    // the record is kept in its account's currency.
    draft.money = booking.money;
    draft.bookId = book.id;
    // The link's own time wins; without one the bill gets the time of the command.
    draft.recordTime = a.recordTimeMs.value_or(nowMs);
    draft.categoryId = categoryId;
    placeAccounts(draft, type, account, target);
    draft.remark = a.remark;
    draft.excludeBudget = a.excludeBudget;
    draft.excludeExIn = a.excludeExIn;
    draft.discount = booking.discount;
    draft.extra = booking.extra;
    // A fee named in a link of another type is not carried into the record.
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        draft.fee = a.fee;
    draft.feeFromTarget = a.feeFromTarget;
    draft.tagIds = tagIds;
    // The record has no savepoint of its own: the level the link's write
    // runs in (its command's, or a caller's that fails with it) rolls the
    // record back with the rest.
    const QString recordId =
        runCommandInOpenLevel(c, nowMs, QStringLiteral("url-rec:") + crypto::sha256HexOfText(commandId),
                              ledger::LedgerService::createRecordCommand(draft));
    // The command's result is a single text, so both ids travel in it: "3:abc" means book 3 and
    // record abc. The part before the first colon is a plain number, so a colon inside the record
    // id would do no harm.
    return QString::number(book.id) + QLatin1Char(':') + recordId;
}

// Needs a write unit although it mostly looks things up: a link that names a known book also makes
// it the current one. An unknown book is no error, and the navigation goes on without switching.
UrlSchemeExecutionResult UrlSchemeService::navigationIn(db::Connection& c, const ParsedUrlSchemeCommand& command)
{
    std::optional<db::AccountBook> book;
    if (command.bookRef) {
        book = tryFindBookIn(c, *command.bookRef);
        if (book)
            db::writePreference(c, db::prefs::currentBookId, QString::number(book->id));
    }
    UrlSchemeExecutionResult result;
    result.route = command.route;
    // A year without a month, together with a known book, opens the annual page of that book. With
    // a month, or with no book found, this rewrite does not apply.
    if (command.action == UrlSchemeAction::stat && command.year && !command.month && book) {
        result.route = buildFormRoute(QStringLiteral("/stats/annual"),
                                      {{QStringLiteral("year"), QString::number(*command.year)},
                                       {QStringLiteral("bookId"), QString::number(book->id)}});
    } else if (command.route && command.route->startsWith(QLatin1String("/record/new"))) {
        // An empty `book` is passed on as it is; the resolver then falls back on the current one.
        result.route = resolveNewBillRouteRefsIn(c, *command.route, book);
    }
    if (book)
        result.bookId = book->id;
    return result;
}

// The command id must be non-empty and within the length limit, which is checked before the link
// is parsed. Smart text is tested first, then addbill; whatever is left is treated as navigation.
QCoro::Task<UrlSchemeExecutionResult> UrlSchemeService::executeUri(QString link, QString commandId)
{
    if (commandId.isEmpty() || commandId.size() > kMaxCommandIdLength)
        throwValidation(kCommandIdInvalidMessage);
    const ParsedUrlSchemeCommand command = parseUrlScheme(link);

    if (command.smartBill) {
        const UrlSmartBillParams& s = *command.smartBill;
        // A link that asks for the clipboard but brings no text is switched to confirm, since
        // there is nothing to ingest yet.
        const SmartBillUrlMode mode = s.readClipboard && isBlankText(s.text) ? SmartBillUrlMode::confirm : s.mode;
        // Confirming only opens the route and stores nothing. The blank test also covers the other
        // modes and guards the dereference of `s.text` further down.
        if (mode == SmartBillUrlMode::confirm || isBlankText(s.text)) {
            UrlSchemeExecutionResult r;
            r.route = command.route;
            co_return r;
        }
        const auto_bill::AutoBillIngestOutcome outcome = co_await m_autoBill->ingest().ingestSmartText(
            mode == SmartBillUrlMode::automatic, commandId, s.sourceApp, *s.text);
        UrlSchemeExecutionResult r;
        // A record id is reported only for a bill that was booked at once; the draft id is passed
        // on in either case.
        if (outcome.kind == auto_bill::AutoBillIngestKind::autoConfirmed)
            r.recordId = outcome.recordId;
        r.draftId = outcome.draftId;
        co_return r;
    }

    if (command.addBill) {
        Command cmd;
        cmd.payload = Json::array({kAddBillCommand, jsontext::toStd(command.rawUri)});
        // The closure copies what it uses and shares ownership of the cache instead of holding
        // `this`, so it does not depend on the service object still existing when it runs.
        cmd.action = [commandId, params = *command.addBill, cache = m_addBillCache](db::Connection& c, qint64 nowMs) {
            return addBillIn(c, nowMs, commandId, params, cache.get());
        };
        const QString stored = co_await awaitCommand(m_db, commandId, std::move(cmd));
        UrlSchemeExecutionResult r;
        const qsizetype colon = stored.indexOf(QLatin1Char(':'));
        // Splits the text that addBillIn built. Without a colon, or with nothing before it, the
        // whole text is taken as the record id and no book id is set.
        if (colon >= 1) {
            bool ok = false;
            const qint64 book = stored.left(colon).toLongLong(&ok);
            if (ok)
                r.bookId = book;
            r.recordId = stored.mid(colon + 1);
        } else {
            r.recordId = stored;
        }
        co_return r;
    }

    const UrlSchemeExecutionResult r =
        co_await m_db->write([command](db::Connection& c) { return navigationIn(c, command); });
    co_return r;
}

QCoro::Task<UrlSchemeExecutionResult> UrlSchemeService::runPendingLink(QString link)
{
    // Mixing the clock into the hash makes the same link, run at another millisecond, a new
    // command, so opening an addbill link twice can book two bills. With 32 hex digits kept after
    // the 9 characters of "deeplink:", the id has 41.
    const qint64 now = m_db->clock();
    const QString commandId =
        QStringLiteral("deeplink:") + crypto::sha256HexOfText(QString::number(now) + QLatin1Char(':') + link).left(32);
    co_return co_await executeUri(link, commandId);
}

// Peeks at the waiting link, runs it and consumes it last. Consuming first would lose the link if
// the run failed for a passing reason or the process ended midway.
QCoro::Task<std::optional<UrlSchemeExecutionResult>> UrlSchemeService::consumeAndExecutePendingDeepLink()
{
    const std::optional<QString> peeked = co_await m_bridge->peekPendingDeepLink();
    if (isBlankText(peeked))
        co_return std::nullopt;
    std::optional<UrlSchemeExecutionResult> result;
    // C++ does not allow co_await inside a catch block, so the failure is kept here, the link is
    // consumed after the handler, and the failure is thrown again at the end.
    std::exception_ptr refusal;
    try {
        result = co_await runPendingLink(*peeked);
    } catch (const Failure& f) {
        // A link that can never succeed is taken; any other failure leaves
        // it with the host for the next pass.
        if (f.code() != FailureCode::validation)
            throw;
        refusal = std::current_exception();
    }
    const std::optional<QString> taken = co_await m_bridge->consumePendingDeepLink();
    // Another link may have reached the host while the first one ran. Consuming has taken it from
    // the host, so it must run here or be lost, and its result is the one returned. Equal text
    // counts as the same link.
    if (!isBlankText(taken) && *taken != *peeked)
        co_return co_await runPendingLink(*taken);
    // Thrown only now that the link is consumed; otherwise each later pass would meet the same
    // link and refuse it again.
    if (refusal)
        std::rethrow_exception(refusal);
    co_return result;
}

} // namespace zm::automation
