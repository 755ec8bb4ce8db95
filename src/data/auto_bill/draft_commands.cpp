/*
 * Turns changes to the inbox of pending bills into commands: storing a draft, confirming one or
 * several into ledger records, deleting or clearing drafts, and undoing a booked record back into
 * a draft. A public coroutine builds a payload and an action; the action works synchronously on
 * the connection it is handed and returns a text, which the coroutine decodes where it needs the
 * value. Single and batch confirmation run the same body. A batch adds a shared cache, whose draft
 * texts have to be loaded before the first confirmation and whose confirmed drafts are removed
 * after the last. Drafts and learned rules share the auto_map table, so the key KEY_DRAFT keeps
 * them apart.
 */
#include "data/auto_bill/draft_commands.h"

#include "data/auto_bill/auto_bill_service.h"

#include "core/carried_error.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "core/sha256.h"
#include "data/auto_bill/capture_log.h"
#include "data/auto_bill/capture_prefill.h"
#include "data/command/open_level_command.h"
#include "data/db/preferences.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/record_table.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/auto_bill/learned_rules.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/rate_table.h"

#include <QHash>

#include <map>

namespace zm::auto_bill {

namespace {

// Each text opens the payload of its command, so two kinds of command with equal arguments still
// have different payloads.
const char* const kConfirmDraft = "auto-bill-confirm-draft-v1";
const char* const kConfirmBatch = "auto-bill-confirm-batch-v1";
const char* const kDeleteDraft = "auto-bill-delete-draft-v1";
const char* const kClearDrafts = "auto-bill-clear-drafts-v1";
const char* const kUndoRecord = "auto-bill-undo-record-v1";

// None becomes null instead of being left out, so every option keeps its place in the payload
// array.
Json optionalJson(const std::optional<qint64>& v) { return v ? Json(*v) : Json(nullptr); }
Json optionalJson(const std::optional<int>& v) { return v ? Json(*v) : Json(nullptr); }
Json optionalJson(const std::optional<QString>& v) { return v ? Json(jsontext::toStd(*v)) : Json(nullptr); }
Json optionalJson(const std::optional<Money>& v) { return v ? Json(v->toJson()) : Json(nullptr); }

// The limit itself is allowed; one minor unit more is refused.
bool overLimit(const BigInt& units) { return units > ledger::maxStrictBillAmountMinor(); }

constexpr qint64 kMaxDraftMinor = ledger::kMaxStrictBillAmountMinor;

// The amount and discount limits of a draft about to be stored.
void checkDraftAmounts(const AutoBillDraft& draft)
{
    if (draft.money.units() <= 0 || draft.money.storageMinor() > kMaxDraftMinor)
        throwValidation(QStringLiteral("待确认账单金额须大于 0 且不能超过 " ZM_MAX_AMOUNT_TEXT));
    if (!draft.discount)
        return;
    if (draft.discount->units() < 0 || draft.discount->storageMinor() > kMaxDraftMinor)
        throwValidation(QStringLiteral("优惠金额无效"));
    // The discount may equal the amount: with an amount of 5000, a discount of 0 to 5000 passes
    // and 5001 fails.
    if (draft.discount->units() > draft.money.units())
        throwValidation(QStringLiteral("优惠金额不能大于待确认账单金额"));
}

// Reads back an id or a count that an action returned as text. A text that is no number is
// reported as corrupt data, where toLongLong alone would yield 0.
qint64 parseId(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
    return id;
}

// The key in the condition keeps the id of a learned rule from being taken for a draft. None means
// that the draft no longer exists.
std::optional<db::AutoMap> draftRowIn(db::Connection& c, qint64 draftId)
{
    auto rows = c.selectRows(db::AutoMapsTable(), QStringLiteral("WHERE id = ?1 AND key = 'KEY_DRAFT'"), {draftId});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// What the confirmations of one batch read alike, read by the first that
// needs it: a batch books records and removes drafts, and changes neither
// the learned rules (it learns none), the books, the categories nor the
// accounts' names, kinds, states, currencies and book bindings (only their
// balances, which no confirmation reads), nor the current book.
struct SharedConfirmReads {
    // The optional tells "not read yet" from "read and empty", so a table without rules is not
    // read again for each draft.
    std::optional<QList<AutoMapRule>> rules;
    // Set once and not replaced afterwards, because a running confirmation holds pointers into its
    // rows.
    std::optional<PrefillAccounts> accounts;
    // The key is the book id, then the category type. Both are qint64, so the compiler would not
    // notice a swap.
    QHash<std::pair<qint64, qint64>, std::pair<QList<catalog::CategoryRef>, QList<catalog::CategoryRef>>> categories;
    // The book each asked-for id (or none) resolved to.
    std::map<std::optional<qint64>, db::AccountBook> books;
    // The stored texts of the batch's drafts (UTF-8; none for a NULL text),
    // read together before its first confirmation, and the ids of the drafts
    // confirmed so far, removed together after its last one (in the same
    // transaction: a failed batch keeps them all).
    QHash<qint64, std::optional<std::string>> drafts;
    // A draft is added after its record was created, so the final deletion covers drafts that were
    // booked.
    QList<qint64> confirmed;
};

// The ids as one JSON array, bound to one parameter that json_each() reads.
QString draftIdListText(const QList<qint64>& ids)
{
    // One text parameter serves any number of ids, so the batch size does not run into SQLite's
    // limit on bound parameters. The ids 3 and 7 become a list such as [3,7].
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    return jsontext::dump(list);
}

// The stored texts of the drafts among `ids`, by id, as the bytes SQLite
// holds: a batch reads each once from them (AutoBillDraft::parseForBooking).
QHash<qint64, std::optional<std::string>> draftTextsIn(db::Connection& c, const QList<qint64>& ids)
{
    // An id that is gone or belongs to a rule gets no key in the result, which the confirmation
    // reports as a conflict. A key with an empty value is a draft whose text is NULL.
    QHash<qint64, std::optional<std::string>> texts;
    c.forEachRow(QStringLiteral("SELECT id, draft FROM auto_map WHERE key = 'KEY_DRAFT' AND id IN "
                                "(SELECT value FROM json_each(?1))"),
                 {draftIdListText(ids)}, [&texts](const db::RowCursor& row) {
                     std::optional<std::string> text;
                     if (!row.isNull(1)) {
                         // The bytes are copied because SQLite keeps them valid just for the
                         // current row, while the batch reads them after the scan.
                         const QByteArrayView bytes = row.utf8(1);
                         text.emplace(bytes.data(), size_t(bytes.size()));
                     }
                     texts.insert(row.integer(0), std::move(text));
                 });
    return texts;
}

// The book a confirmation books into (AutoBillService::resolveBookIn),
// through `shared` when there is one.
db::AccountBook bookIn(db::Connection& c, std::optional<qint64> bookId, SharedConfirmReads* shared)
{
    if (!shared)
        return AutoBillService::resolveBookIn(c, bookId);
    // A request without a book id is a key of its own, so the default book is also resolved once
    // per batch.
    if (const auto it = shared->books.find(bookId); it != shared->books.end())
        return it->second;
    db::AccountBook book = AutoBillService::resolveBookIn(c, bookId);
    shared->books.emplace(bookId, book);
    return book;
}

// The book's categories of the type (all, visible), through `shared` when
// there is one.
std::pair<QList<catalog::CategoryRef>, QList<catalog::CategoryRef>>
categoriesWithVisibleIn(db::Connection& c, qint64 bookId, qint64 categoryType, SharedConfirmReads* shared)
{
    if (shared)
        if (const auto it = shared->categories.constFind({bookId, categoryType}); it != shared->categories.constEnd())
            return *it;
    QList<catalog::CategoryRef> all = categoryRefsIn(c, bookId, categoryType);
    // Has to run before the next statement, which moves `all` away.
    QList<catalog::CategoryRef> visible = automation::filterVisibleCategories(all);
    std::pair<QList<catalog::CategoryRef>, QList<catalog::CategoryRef>> both{std::move(all), std::move(visible)};
    if (shared)
        shared->categories.insert({bookId, categoryType}, both);
    return both;
}

// The visible category with the id, the one the hint names, the first
// visible one, the id among all, the first of all.
qint64 resolveCategoryRequiredIn(db::Connection& c, const db::AccountBook& book, std::optional<qint64> categoryId,
                                 const std::optional<QString>& hint, int recordType, SharedConfirmReads* shared)
{
    // The type of the record picks the list: 1 for income categories, 0 for expense categories. An
    // id of the other kind or of another book is not found below and falls through to the hint.
    const qint64 categoryType = ledger::takesIncomeCategory(ledger::recordTypeOf(recordType)) ? 1 : 0;
    const auto [all, visible] = categoriesWithVisibleIn(c, book.id, categoryType, shared);
    if (categoryId)
        for (const catalog::CategoryRef& cat : visible)
            if (cat.id == *categoryId)
                return cat.id;
    if (!jsontext::isBlank(hint))
        if (const auto named = automation::matchCategoryByRef(visible, *hint, false))
            return named->id;
    // Comes before the search among hidden categories: if the wanted category is hidden and the
    // hint names none, the first visible one wins. The hidden one is used when the book has no
    // visible category of this type.
    if (!visible.isEmpty())
        return visible.front().id;
    if (categoryId)
        for (const catalog::CategoryRef& cat : all)
            if (cat.id == *categoryId)
                return cat.id;
    if (!all.isEmpty())
        return all.front().id;
    // Reached when the book has no category of this type at all, not even a hidden one.
    throwValidation(QStringLiteral("账本“") + book.name + QStringLiteral("”下暂无可用分类"));
}

// The account a confirmation books: the explicit choice (-1 none), else the
// draft's or rule's usable account, the hint's, a card claim, or the hint
// when its tail fits no account at all.
const db::Asset* resolveAssetOptionalOrExplicit(const PrefillAccounts& accounts, qint64 bookId,
                                                std::optional<qint64> explicitId, std::optional<qint64> fallbackId,
                                                const std::optional<QString>& hint, const QString& label,
                                                const std::optional<QString>& rawText,
                                                const std::optional<QString>& app)
{
    // An explicit choice is binding: if it cannot be used the confirmation fails, and no other
    // account takes its place unnoticed. `label` names the account's role in that message.
    if (explicitId) {
        if (*explicitId == ledger::kNoAccount)
            return nullptr;
        const db::Asset* asset = accounts.find(*explicitId);
        if (!asset || !accounts.usableInBook(*asset, bookId))
            throwValidation(QStringLiteral("所选") + label + QStringLiteral("不存在或不可用"));
        return asset;
    }
    // A fallback that is missing or unusable is no error, unlike an explicit choice; the search
    // goes on with the hint.
    if (fallbackId && *fallbackId > 0)
        if (const db::Asset* asset = accounts.find(*fallbackId); asset && accounts.usableInBook(*asset, bookId))
            return asset;
    // A hint that carries a four-digit tail is not matched by name yet. The tail is more specific,
    // and the name alone could lead to an account with another tail.
    const std::optional<QString> tail = extractFourDigitCardTail(hint);
    if (!tail)
        if (const auto named = automation::matchFundingAssetByHint(accounts.refs, bookId, accounts.links, hint))
            return accounts.find(named->id);
    if (const auto claimed = claimAssetByBankCardOrTail(accounts, bookId, tail, hint, rawText, app))
        return accounts.find(*claimed);
    // If some account fits the tail but none was claimed, for instance because two fit, the result
    // stays empty instead of resting on the name.
    if (tail && countTailMatches(accounts, bookId, *tail) == 0)
        if (const auto named = automation::matchFundingAssetByHint(accounts.refs, bookId, accounts.links, hint))
            return accounts.find(named->id);
    // Null is a regular result: an expense or income is then booked without an account, while the
    // caller refuses it for a transfer.
    return nullptr;
}

// Replaces the mapping of the rule whose key equals the keyword ignoring
// case and blanks, or adds the rule.
void upsertLearnedRuleIn(db::Connection& c, const QString& keyword, const AutoMapInfo& info)
{
    // The keyword arrives trimmed from the caller, so lowering it is enough; stored keys are
    // trimmed and lowered for the comparison.
    const QString wanted = keyword.toLower();
    for (const db::AutoMap& row :
         c.selectRows(db::AutoMapsTable(), QStringLiteral("WHERE key <> 'KEY_DRAFT' ORDER BY id ASC"))) {
        if (isAutoMapRuleKey(row.key) && row.key.trimmed().toLower() == wanted) {
            // Sets the mapping alone, so the key keeps its stored spelling. The first match by id
            // is updated, and later rows with an equal key stay as they are.
            c.update(db::AutoMapsTable(), db::AutoMapsCompanion{.mapInfo = std::optional<QString>(info.encode())},
                     QStringLiteral("id = ?"), {row.id});
            return;
        }
    }
    c.insert(db::AutoMapsTable(),
             db::AutoMapsCompanion{.key = keyword, .mapInfo = std::optional<QString>(info.encode())});
}

// Books one draft and returns the record's id. All checks come before the record is created; then
// the draft is removed and the rule learned. A failure is thrown and undone by the caller's level,
// not here. Overrides come first throughout. After them a learned rule outranks the draft for type
// and remark, while the draft outranks the rule for book, category and accounts.
QString confirmDraftIn(db::Connection& c, qint64 nowMs, const QString& commandId, qint64 draftId,
                       const ConfirmDraftOverrides& o, SharedConfirmReads* shared)
{
    // Draft and learned rules.
    const auto draft = [&] {
        // A draft that is gone gives a conflict, so a second confirmation under a different
        // command id cannot book the same bill again.
        if (!shared) {
            const std::optional<db::AutoMap> row = draftRowIn(c, draftId);
            if (!row)
                throw Failure(FailureCode::conflict, QStringLiteral("该待确认账单已处理或已删除"));
            return AutoBillDraft::parse(row->draft, nowMs, row->id);
        }
        // The texts were read before the first confirmation and do not show what has been
        // confirmed since. The batch therefore has to pass each id once.
        const auto it = shared->drafts.constFind(draftId);
        if (it == shared->drafts.constEnd())
            throw Failure(FailureCode::conflict, QStringLiteral("该待确认账单已处理或已删除"));
        return AutoBillDraft::parseForBooking(*it ? std::optional<std::string_view>(**it) : std::nullopt, nowMs,
                                              draftId);
    }();
    // Gathers the texts in which the rules' keywords are looked for: remark, hints, app and raw
    // text.
    QStringList texts;
    const QString primary = draft.primaryRemark();
    if (!primary.isEmpty())
        texts.append(primary);
    for (const auto& t : {draft.accountHint1, draft.accountHint2, draft.categoryHint})
        if (t)
            texts.append(*t);
    texts.append(draft.app);
    if (draft.rawText)
        texts.append(*draft.rawText);
    // The first confirmation of a batch fills the cache and the later ones reuse it, while a
    // single confirmation reads the rules for itself.
    if (shared && !shared->rules)
        shared->rules = loadRulesIn(c);
    const AutoMapMatchResult match = matchAutoMapRules(shared ? *shared->rules : loadRulesIn(c), texts);

    // Type, amount and discount.
    const int type = o.recordType ? *o.recordType : match.recordType.value_or(draft.billType);
    const Money amount = o.money.value_or(draft.money);
    if (amount.units() <= 0 || overLimit(amount.units()))
        throwValidation(QStringLiteral("入账金额须大于 0 且不能超过 " ZM_MAX_AMOUNT_TEXT));
    // No override means "keep the draft's discount", so dropping it needs the separate flag. A
    // discount given in the overrides wins even when the flag is set.
    std::optional<Money> discount = o.discount;
    if (!discount && !o.clearDiscount)
        discount = draft.discount;
    if (discount) {
        if (discount->units() < 0 || overLimit(discount->units()))
            throwValidation(QStringLiteral("优惠金额无效"));
        // Compares with the amount after overrides. If a draft of 5000 with a discount of 1000 is
        // confirmed with the money changed to 800, it fails here unless the discount is changed or
        // cleared too.
        if (discount->units() > amount.units())
            throwValidation(QStringLiteral("优惠金额不能大于账单金额"));
        // Dropped after the checks, so an invalid discount fails even for a type that would not
        // use it.
        if (!ledger::isBasicRecordType(ledger::recordTypeOf(type)) || discount->units() == 0)
            discount.reset();
    }
    // With an amount of 5000 and a discount of 1000 the net is 4000; without a discount it equals
    // the amount.
    const BigInt net = discount ? BigInt(amount.units() - discount->units()) : amount.units();

    // Book, category and accounts.
    const std::optional<qint64> bookId = o.bookId ? o.bookId : draft.bookId ? draft.bookId : match.bookId;
    // Resolved first, because the choice of category and the usability of the accounts depend on
    // the book's id.
    const db::AccountBook book = bookIn(c, bookId, shared);
    const bool transfer = ledger::recordTypeOf(type) == ledger::RecordType::transfer;
    // Stays empty for a transfer and is stored as -1 below.
    std::optional<qint64> categoryId;
    if (!transfer) {
        const std::optional<qint64> wanted = o.categoryId ? o.categoryId
            : draft.categoryId                            ? draft.categoryId
                                                          : match.categoryId;
        categoryId = resolveCategoryRequiredIn(c, book, wanted, draft.categoryHint, type, shared);
    }
    // Holds the accounts of a single confirmation until the end of the function, since `account`
    // and `target` point into their rows.
    std::optional<PrefillAccounts> ownAccounts;
    if (shared && !shared->accounts)
        shared->accounts = PrefillAccounts::readIn(c);
    else if (!shared)
        ownAccounts = PrefillAccounts::readIn(c);
    const PrefillAccounts& accounts = shared ? *shared->accounts : *ownAccounts;
    // The app's name serves as the hint when the draft has none of its own.
    const db::Asset* account = resolveAssetOptionalOrExplicit(
        accounts, book.id, o.assetId, draft.assetId ? draft.assetId : match.assetId,
        draft.accountHint1 ? draft.accountHint1 : std::optional<QString>(draft.app),
        transfer ? QStringLiteral("转出账户") : QStringLiteral("账户"), draft.rawText, draft.app);
    const db::Asset* target = nullptr;
    if (transfer) {
        // Raw text and app are withheld, so the receiving account is sought by its ids and the
        // second hint alone and the paying side's texts cannot claim it.
        target = resolveAssetOptionalOrExplicit(accounts, book.id, o.toAssetId,
                                                draft.toAssetId ? draft.toAssetId : match.toAssetId, draft.accountHint2,
                                                QStringLiteral("转入账户"), std::nullopt, std::nullopt);
        // Also catches an explicit -1, which means "no account" and is accepted for other types.
        if (!account || !target)
            throwValidation(QStringLiteral("转账入账必须选择有效的转出账户与转入账户"));
        if (account->id == target->id)
            throwValidation(QStringLiteral("转出和转入账户不能相同"));
    }
    // An override that is present but empty still wins, so a remark the user cleared stays empty.
    const QString remark = (o.remark ? *o.remark : match.remark ? *match.remark : primary).trimmed();

    // Currency and the record.
    std::optional<QString> currency;
    // The currency stored with the draft comes first; a missing or unrecognised one leads to a
    // search in the raw text. If that finds nothing either, the booking falls back to the
    // account's currency.
    if (const Json* sc = jsontext::presentMember(draft.raw, "sourceCurrency"); sc && sc->is_string())
        currency = ledger::normalizeCurrency(jsontext::stringOf(*sc));
    if (!currency)
        currency = detectExplicitPaymentCurrency(draft.rawText);
    const CurrencyBooking booking =
        buildCurrencyExtraIn(c, discount, currency, amount.units(), net, account, type, target);
    ledger::RecordDraft record;
    record.type = ledger::RecordType(type);
    record.bookId = book.id;
    record.categoryId = categoryId.value_or(-1);
    record.recordTime = draft.date;
    record.remark = remark;
    record.money = booking.money;
    record.discount = booking.discount;
    record.extra = booking.extra;
    const qint64 accountId = account ? account->id : ledger::kNoAccount;
    // The type decides which field holds the account: transfers and reimbursable expenses use
    // fromAssetId, the others assetId. draftOfRecord relies on the same split for transfers.
    if (transfer) {
        record.fromAssetId = accountId;
        record.toAssetId = target->id;
    } else if (ledger::recordTypeOf(type) == ledger::RecordType::reimbursableExpense) {
        record.fromAssetId = accountId;
    } else {
        record.assetId = accountId;
    }
    // The confirmation's own level covers the record: any failure after it
    // rolls the record back with the rest.
    const QString recordId =
        runCommandInOpenLevel(c, nowMs, QStringLiteral("draft-rec:") + crypto::sha256HexOfText(commandId),
                              ledger::LedgerService::createRecordCommand(record));
    // The batch's draft rows stay in the table until its final deletion. Without this entry a
    // draft would remain in the inbox although its record exists.
    if (shared)
        shared->confirmed.append(draftId);
    else
        c.deleteWhere(db::AutoMapsTable(), QStringLiteral("id = ?"), {draftId});

    // Learned rule.
    if (o.learnRule) {
        // The final remark is the default keyword. A keyword that is not valid skips the learning
        // without a failure, and the record stays booked.
        const QString keyword = o.ruleKeyword.value_or(remark).trimmed();
        if (isValidAutoMapKeyword(keyword)) {
            // Stores the ids that were resolved, not those that were asked for, so the rule leads
            // to the book, category and accounts this record uses.
            const AutoMapInfo info(account ? std::optional<qint64>(account->id) : std::nullopt, categoryId, book.id,
                                   type, target ? std::optional<qint64>(target->id) : std::nullopt);
            if (info.hasAnyMapping())
                upsertLearnedRuleIn(c, keyword, info);
        }
    }
    return recordId;
}

// The draft that puts a deleted record back into the inbox.
AutoBillDraft draftOfRecord(const db::LedgerRecord& record, const std::optional<RecentCaptureEntry>& entry)
{
    AutoBillDraft draft;
    const int type = int(record.type);
    // A stored discount of 0 counts as none.
    const std::optional<BigInt> discount =
        record.discountMinor && *record.discountMinor > 0 ? record.discountMinor : std::nullopt;
    const std::optional<ledger::CurrencySnapshot> snap = ledger::RecordExtra::parse(record.extraInfo).currency();
    const bool foreign = snap && !snap->sourceCurrency.trimmed().isEmpty();
    // The record holds the money after the discount, so the draft's amount is rebuilt: 4000 booked
    // with a discount of 1000 gives 5000 again. For a foreign bill that is no transfer, the
    // snapshot's source amount is taken as it is and no discount is added.
    BigInt amount = record.moneyMinor;
    if (foreign && ledger::recordTypeOf(type) != ledger::RecordType::transfer)
        amount = snap->sourceMinor;
    else if (discount)
        amount += *discount;
    draft.money = Money::minor(amount);
    if (discount)
        draft.discount = Money::minor(*discount);
    draft.raw = Json::object();
    // A later confirmation looks at this member before it searches any text, so CNY is written out
    // instead of being left to the account's currency.
    draft.raw["sourceCurrency"] = jsontext::toStd(
        foreign ? ledger::normalizeCurrency(snap->sourceCurrency).value_or(snap->sourceCurrency.trimmed())
                : QStringLiteral("CNY"));
    // The mark by which undoRecordIn recognises that this record was already undone.
    draft.raw["undoneRecordId"] = jsontext::toStd(record.recordId);
    draft.billType = type;
    draft.date = record.recordTime;
    const QString remark = record.remark.trimmed();
    if (!remark.isEmpty())
        draft.remark = QStringList{remark};
    // Without a log entry the app stays empty and no fingerprint is set; the rest of the draft
    // comes from the record.
    draft.app = entry ? entry->sourceApp.value_or(QString()) : QString();
    if (entry)
        draft.fingerprint = entry->fingerprint;
    draft.bookId = record.accountBookId;
    // An id below 1 stands for no category; confirmDraftIn stores -1 for it.
    if (ledger::recordTypeOf(type) != ledger::RecordType::transfer && record.recordCatId >= 1)
        draft.categoryId = record.recordCatId;
    // Mirrors the booking: a transfer keeps its paying account in fromAssetId.
    const qint64 account =
        ledger::recordTypeOf(type) == ledger::RecordType::transfer ? record.fromAssetId : record.assetId;
    if (account >= 1)
        draft.assetId = account;
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer && record.toAssetId > 0)
        draft.toAssetId = record.toAssetId;
    return draft;
}

// Returns the id of the restored draft as text. The search for an earlier undo has to come first:
// the record is gone by then, and looking it up would report a conflict instead of the draft that
// already exists.
QString undoRecordIn(db::Connection& c, qint64 nowMs, const QString& commandId, const QString& recordId)
{
    // Already undone.
    for (const db::AutoMap& row :
         c.selectRows(db::AutoMapsTable(), QStringLiteral("WHERE key = 'KEY_DRAFT' ORDER BY id ASC"))) {
        // A draft that cannot be parsed is counted and skipped, so one damaged row does not block
        // the undo of an unrelated record.
        try {
            const AutoBillDraft draft = AutoBillDraft::parse(row.draft, nowMs, row.id);
            const Json* undone = jsontext::presentMember(draft.raw, "undoneRecordId");
            if (undone && undone->is_string() && jsontext::stringOf(*undone) == recordId)
                return QString::number(row.id);
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
    }

    // The record and its log entry.
    auto rows = c.selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = ?1"), {recordId});
    // Neither a restored draft nor the record exists, so there is nothing left to bring back.
    if (rows.empty())
        throw Failure(FailureCode::conflict, QStringLiteral("该账单已删除或已撤销"));
    const db::LedgerRecord& record = rows.front();
    if (!ledger::isBasicRecordType(ledger::recordTypeOf(record.type)))
        throwValidation(QStringLiteral("仅支持撤销自动入账的收支或转账账单"));
    RecentCaptureLog log =
        RecentCaptureLog::parse(AutoBillService::readPreferenceIn(c, db::prefs::autoBillRecentCaptures));
    // May stay empty, for example once the capped log has dropped the entry; the undo goes on
    // without it. An entry that has no record id does not match.
    std::optional<RecentCaptureEntry> entry;
    for (const RecentCaptureEntry& e : log.entries())
        if (e.recordId == recordId) {
            // A copy of the oldest matching entry, independent of the log that is changed further
            // down.
            entry = e;
            break;
        }

    // The draft back, the record gone.
    const AutoBillDraft draft = draftOfRecord(record, entry);
    // The inner command's id is derived from the outer one, so the same outer id leads to the same
    // inner id. The draft was built above from the loaded row and does not need the record any
    // more.
    runCommandIn(c, nowMs, QStringLiteral("undo-rec:") + crypto::sha256HexOfText(commandId),
                 ledger::LedgerService::deleteRecordCommand(recordId));
    const qint64 draftId = insertDraftRowIn(c, draft);
    // The preference is written when a flag really changed; an entry that was already flagged
    // causes no write.
    if (entry && log.markUndone(recordId))
        AutoBillService::writePreferenceIn(c, db::prefs::autoBillRecentCaptures, log.encode());
    return QString::number(draftId);
}

} // namespace

// A draft without an id is inserted and one with an id is updated in place. The payload carries
// the encoded draft, so saving other content gives a different payload.
Command DraftCommands::saveDraftCommand(const AutoBillDraft& draft)
{
    const QString encoded = draft.encode();
    Command command;
    command.payload =
        Json::array({"auto-bill-save-draft-v1", draft.id ? Json(*draft.id) : Json(nullptr), jsontext::toStd(encoded)});
    command.action = [draft, encoded](db::Connection& c, qint64) {
        // Checked inside the action: a bad amount shows when the command runs, not when it is
        // built.
        checkDraftAmounts(draft);
        if (!draft.id)
            return QString::number(insertDraftRowIn(c, draft));
        // No changed row means the draft was confirmed or deleted in the meantime. This ends in a
        // conflict, because inserting it again would bring back a bill that was already handled.
        const int changed =
            c.update(db::AutoMapsTable(), db::AutoMapsCompanion{.draft = std::optional<QString>(encoded)},
                     QStringLiteral("id = ? AND key = ?"), {*draft.id, QString::fromLatin1(kAutoMapDraftKey)});
        if (changed == 0)
            throw Failure(FailureCode::conflict, QStringLiteral("该待确认账单不存在或已处理"));
        return QString::number(*draft.id);
    };
    return command;
}

QCoro::Task<qint64> DraftCommands::saveDraft(QString commandId, AutoBillDraft draft)
{
    auto task = m_service.command(std::move(commandId), saveDraftCommand(draft));
    const QString result = co_await std::move(task);
    co_return result.toLongLong();
}

namespace {

// The confirmation of one draft, reading through `shared` when it is part
// of a batch.
Command confirmCommandOf(const QString& commandId, qint64 draftId, const ConfirmDraftOverrides& o,
                         std::shared_ptr<SharedConfirmReads> shared)
{
    Command cmd;
    // The places in this array are fixed. The constant null after the remark is one of them, and
    // removing it would shift the learning flag and the keyword.
    cmd.payload = Json::array({kConfirmDraft, draftId, optionalJson(o.bookId), optionalJson(o.recordType),
                               optionalJson(o.money), optionalJson(o.discount), optionalJson(o.categoryId),
                               optionalJson(o.assetId), optionalJson(o.toAssetId), optionalJson(o.remark), nullptr,
                               o.learnRule, optionalJson(o.ruleKeyword)});
    // Appended when the flag is set and otherwise left out, so the payload of a confirmation
    // without it has no extra element.
    if (o.clearDiscount)
        cmd.payload.push_back("clearDiscount");
    // The arguments are captured by value because the action runs later. The shared pointer keeps
    // the batch's cache alive for as long as the action exists, and is null for a single
    // confirmation.
    cmd.action = [commandId, draftId, o, shared](db::Connection& c, qint64 nowMs) {
        return confirmDraftIn(c, nowMs, commandId, draftId, o, shared.get());
    };
    return cmd;
}

} // namespace

Command DraftCommands::confirmDraftCommand(const QString& commandId, qint64 draftId, const ConfirmDraftOverrides& o)
{
    return confirmCommandOf(commandId, draftId, o, nullptr);
}

QCoro::Task<QString> DraftCommands::confirmDraft(QString commandId, qint64 draftId, ConfirmDraftOverrides overrides)
{
    // Built in a statement of its own: inside the call below, the id could already be moved away
    // when it is read.
    Command cmd = confirmDraftCommand(commandId, draftId, overrides);
    co_return co_await m_service.command(std::move(commandId), std::move(cmd));
}

QCoro::Task<QStringList> DraftCommands::confirmDraftsBatch(QString commandId, QList<qint64> draftIds)
{
    // Removes repeated ids and keeps the first place of each: 5, 3, 5 becomes 5, 3. A repeated id
    // would still be found among the texts read up front and would be confirmed a second time.
    QList<qint64> ids;
    for (qint64 id : draftIds)
        if (!ids.contains(id))
            ids.append(id);
    if (ids.isEmpty())
        throwValidation(QStringLiteral("请至少勾选一条待确认账单"));
    Json payloadIds = Json::array();
    for (qint64 id : ids)
        payloadIds.push_back(id);
    Command cmd;
    cmd.payload = Json::array({kConfirmBatch, payloadIds});
    cmd.action = [commandId, ids](db::Connection& c, qint64 nowMs) {
        Json recordIds = Json::array();
        // Created inside the action, so each run starts with an empty cache and reads through its
        // own connection.
        const auto shared = std::make_shared<SharedConfirmReads>();
        // Has to come before the loop, since a confirmation treats an id without an entry here as
        // already handled.
        shared->drafts = draftTextsIn(c, ids);
        // A failed confirmation fails the whole batch, whose level rolls
        // back: the confirmations need no savepoints of their own.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Hashes the batch id together with the draft id and keeps 48 of the 64 hex digits.
            // The inner ids differ from draft to draft and are the same again for the same batch
            // id.
            const QString innerId = QStringLiteral("draft-batch:")
                + crypto::sha256HexOfText(commandId + QLatin1Char(':') + QString::number(ids[i])).left(48);
            try {
                recordIds.push_back(jsontext::toStd(runCommandInOpenLevel(
                    c, nowMs, innerId, confirmCommandOf(innerId, ids[i], ConfirmDraftOverrides{}, shared))));
            } catch (const Failure& f) {
                // Keeps the code and puts the position in front of the message. The position
                // counts in the list without repeats: for 5, 3, 5, 8 a failure of draft 8 is
                // reported as number 3.
                throw Failure(f.code(), QStringLiteral("第 %1 条待确认账单无法入账：").arg(i + 1) + f.message());
            }
        }
        if (!shared->confirmed.isEmpty())
            c.deleteWhere(db::AutoMapsTable(), QStringLiteral("id IN (SELECT value FROM json_each(?1))"),
                          {draftIdListText(shared->confirmed)});
        // The record ids are returned in the order of the drafts, as one JSON text, since an
        // action yields a single text.
        return jsontext::dump(recordIds);
    };
    const QString result = co_await m_service.commandThenNotify(std::move(commandId), std::move(cmd));
    QStringList out;
    // Anything but a JSON array is reported as corrupt data instead of being taken for an empty
    // batch.
    const std::optional<Json> parsed = jsontext::tryParse(result);
    if (!parsed || !parsed->is_array())
        throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
    for (const Json& item : *parsed)
        out.append(item.is_string() ? jsontext::stringOf(item) : jsontext::textForm(item));
    co_return out;
}

QCoro::Task<> DraftCommands::deleteDraft(QString commandId, qint64 draftId)
{
    Command cmd;
    cmd.payload = Json::array({kDeleteDraft, draftId});
    // Deleting a draft that no longer exists is no error, as the number of removed rows is not
    // looked at. The key in the condition protects a learned rule that has the given id.
    cmd.action = [draftId](db::Connection& c, qint64) {
        c.deleteWhere(db::AutoMapsTable(), QStringLiteral("id = ? AND key = 'KEY_DRAFT'"), {draftId});
        return QString::number(draftId);
    };
    co_await m_service.command(std::move(commandId), std::move(cmd));
}

QCoro::Task<int> DraftCommands::clearDrafts(QString commandId)
{
    Command cmd;
    cmd.payload = Json::array({kClearDrafts});
    // The number of removed drafts is the command's result; it is 0, not a failure, when the inbox
    // was empty.
    cmd.action = [](db::Connection& c, qint64) {
        return QString::number(c.deleteWhere(db::AutoMapsTable(), QStringLiteral("key = 'KEY_DRAFT'"), {}));
    };
    const QString result = co_await m_service.command(std::move(commandId), std::move(cmd));
    co_return int(parseId(result));
}

QCoro::Task<qint64> DraftCommands::undoAutoConfirmedRecord(QString commandId, QString recordId)
{
    Command cmd;
    cmd.payload = Json::array({kUndoRecord, jsontext::toStd(recordId)});
    // The command id is captured as well, because the deletion of the record derives its own id
    // from it.
    cmd.action = [commandId, recordId](db::Connection& c, qint64 nowMs) {
        return undoRecordIn(c, nowMs, commandId, recordId);
    };
    const QString result = co_await m_service.commandThenNotify(std::move(commandId), std::move(cmd));
    co_return parseId(result);
}

} // namespace zm::auto_bill
