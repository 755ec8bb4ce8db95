// OcrService's candidate operations: recognised text to candidates ready to
// book in one book, and the one-command booking of the ticked ones (see the
// header note of ocr_service.h).
#include "data/recognition/ocr_service.h"

#include "core/failure.h"
#include "core/local_zone.h"
#include "core/sha256.h"
#include "data/auto_bill/capture_prefill.h"
#include "data/db/preferences.h"
#include "data/db/tables/record_category_table.h"
#include "data/ledger/ledger_service.h"
#include "domain/auto_bill/learned_rules.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/automation/entity_refs.h"
#include "domain/entry/keypad.h"
#include "core/json_text.h"
#include "domain/ledger/amount_limit.h"

#include <limits>

namespace zm::recognition {
namespace {

using auto_bill::PrefillAccounts;

// What both operations read of the book.
struct CandidateBook {
    // The book as resolved from the caller's id, which may be absent; accounts are checked against
    // this one.
    db::AccountBook book;
    QList<catalog::CategoryRef> categories; // the book's, by sort, then id
    PrefillAccounts accounts;
};

// Reads on the caller's connection, so the booking action can use it inside its own run and
// parseTextToCandidates inside a database read.
CandidateBook readCandidateBookIn(db::Connection& c, std::optional<qint64> bookId)
{
    CandidateBook out;
    out.book = auto_bill::AutoBillService::resolveBookIn(c, bookId);
    // The order matters beyond display: firstId takes the front of these lists, so the lowest
    // sort, then the lowest id, becomes the fallback category. Hidden rows are read too.
    for (const db::RecordCategory& row :
         c.selectRows(db::RecordCategoriesTable(),
                      QStringLiteral("WHERE account_book_id = ?1 ORDER BY sort ASC, id ASC"), {out.book.id}))
        out.categories.append(catalog::CategoryRef{row.id, row.name, row.type, row.parentCatId, row.isHide});
    out.accounts = PrefillAccounts::readIn(c);
    return out;
}

// Keeps the order of the input and does not drop hidden categories.
QList<catalog::CategoryRef> categoriesOfType(const QList<catalog::CategoryRef>& categories, qint64 type)
{
    QList<catalog::CategoryRef> out;
    for (const auto& category : categories)
        if (category.type == type)
            out.append(category);
    return out;
}

// A membership test that hands the id back: an id from a rule or a candidate counts only if the
// given list holds it, so the choice of list decides whether hidden categories pass.
std::optional<qint64> idIn(const QList<catalog::CategoryRef>& categories, qint64 id)
{
    for (const auto& category : categories)
        if (category.id == id)
            return id;
    return std::nullopt;
}

std::optional<qint64> firstId(const QList<catalog::CategoryRef>& categories)
{
    if (categories.isEmpty())
        return std::nullopt;
    return categories.front().id;
}

// False for an id that is not among the accounts read, as well as for an account that this book
// may not use.
bool usableAccount(const CandidateBook& book, qint64 id)
{
    const db::Asset* asset = book.accounts.find(id);
    return asset && book.accounts.usableInBook(*asset, book.book.id);
}

// The AI reader's bills as candidates, transfers left out (their positions
// stay as gaps in the indexes).
QList<OcrBillCandidate> candidatesOfAiBills(const QList<auto_bill::SmartBillParseResult>& bills)
{
    QList<OcrBillCandidate> out;
    for (qsizetype i = 0; i < bills.size(); ++i) {
        const auto& bill = bills[i];
        if (ledger::recordTypeOf(bill.type) != ledger::RecordType::expense
            && ledger::recordTypeOf(bill.type) != ledger::RecordType::income)
            continue;
        OcrBillCandidate c;
        // The position in the reader's list, not in `out`: an expense, a transfer and an income
        // give the indexes 0 and 2.
        c.index = int(i);
        c.type = int(bill.type);
        c.money = bill.amount;
        c.discount = bill.discount;
        c.recordTime = bill.timeMs;
        c.title = bill.remark;
        c.remark = bill.remark;
        c.categoryHint = bill.categoryName;
        c.assetHint = bill.assetName;
        // The reader's own currency wins; without one, the bill's raw text is searched for a
        // currency it names explicitly.
        c.currency = bill.currency ? bill.currency : auto_bill::detectExplicitPaymentCurrency(bill.rawText);
        // Ticked from the start: confirmCandidates books it unless the caller clears the flag.
        c.selected = true;
        out.append(std::move(c));
    }
    return out;
}

// The book's categories by type (0 expense, 1 income): the visible ones and
// all of them, hidden ones included.
struct CategoriesByType {
    // The array index is the category type itself. `visible` is the normal choice; `typed` is the
    // fallback for a type whose categories are all hidden.
    QList<catalog::CategoryRef> visible[2];
    QList<catalog::CategoryRef> typed[2];

    explicit CategoriesByType(const QList<catalog::CategoryRef>& categories)
    {
        // `type` is both the filter value and the array index, so a third type would need larger
        // arrays as well.
        for (qint64 type : {0, 1}) {
            visible[type] = automation::filterVisibleCategories(categories, type);
            typed[type] = categoriesOfType(categories, type);
        }
    }
};

// The texts the learned rules are matched against.
QStringList ruleTextsOf(const OcrBillCandidate& c)
{
    QStringList texts{c.title, c.remark};
    if (c.categoryHint)
        texts << *c.categoryHint;
    if (c.assetHint)
        texts << *c.assetHint;
    return texts;
}

// The texts of all candidates together, used to load the rules in one read. Which rule fits which
// candidate is decided later, in resolveCandidate, from that candidate's own texts.
QStringList ruleTextsOf(const QList<OcrBillCandidate>& candidates)
{
    QStringList texts;
    for (const OcrBillCandidate& c : candidates)
        texts << ruleTextsOf(c);
    return texts;
}

// The candidate with the type, category, account and remark that the
// learned rules, its hints and the book give it.
OcrBillCandidate resolveCandidate(const OcrBillCandidate& c, const CandidateBook& book, const CategoriesByType& byType,
                                  const QList<auto_bill::AutoMapRule>& rules)
{
    // Without rules the match is empty, and the hints and the book decide below.
    const auto match =
        rules.isEmpty() ? auto_bill::AutoMapMatchResult::empty() : auto_bill::matchAutoMapRules(rules, ruleTextsOf(c));

    // A rule may turn an expense into an income or back. A rule with any other type leaves the
    // candidate's type as it is.
    const int type = match.recordType
            && (ledger::recordTypeOf(*match.recordType) == ledger::RecordType::expense
                || ledger::recordTypeOf(*match.recordType) == ledger::RecordType::income)
        ? *match.recordType
        : c.type;
    // Taken from the type after the rule, so a candidate that a rule turned into an income gets an
    // income category. Whatever is not income uses the expense lists.
    const qsizetype categoryType = ledger::recordTypeOf(type) == ledger::RecordType::income ? 1 : 0;
    const auto& visible = byType.visible[categoryType];
    const auto& typed = byType.typed[categoryType];

    // The first source that yields an id wins: the rule's category if visible, the hint, the first
    // visible one, the first of the type even if hidden, then the candidate's own. With a rule
    // pointing to hidden category 7 and a hint matching visible category 3, the result is 3.
    std::optional<qint64> categoryId;
    if (match.categoryId)
        categoryId = idIn(visible, *match.categoryId);
    if (!categoryId && c.categoryHint)
        if (const auto hit = automation::matchCategoryByRef(visible, *c.categoryHint, false))
            categoryId = hit->id;
    if (!categoryId)
        categoryId = firstId(visible);
    if (!categoryId)
        categoryId = firstId(typed);
    if (!categoryId)
        categoryId = c.categoryId;

    // The rule's account, then the hint, then the candidate's own. Unlike the category it may stay
    // unset; the batch's default account can then fill it at booking.
    std::optional<qint64> assetId;
    if (match.assetId && usableAccount(book, *match.assetId))
        assetId = match.assetId;
    if (!assetId && c.assetHint && !c.assetHint->trimmed().isEmpty())
        if (const auto hit = automation::matchAssetInternal(false, true, book.accounts.refs, book.book.id,
                                                            book.accounts.links, *c.assetHint))
            assetId = hit->id;
    if (!assetId)
        assetId = c.assetId;

    // Starts from a copy, so the index, the amounts, the time, the currency and the hints pass
    // through unchanged.
    OcrBillCandidate out = c;
    out.type = type;
    out.categoryId = categoryId;
    out.assetId = assetId;
    out.remark = match.remark ? *match.remark : c.remark;
    return out;
}

Json moneyJson(const Money& money) { return Json(money.toJson()); }

// An absent id becomes null and is not skipped, because the payload's arrays are read by position.
Json optionalId(const std::optional<qint64>& id) { return id ? Json(*id) : Json(nullptr); }

// The batch payload: the name, the book as passed, the default account and
// the ticked candidates' booking fields.
Json batchPayload(std::optional<qint64> bookId, const QList<OcrBillCandidate>& ticked,
                  std::optional<qint64> defaultAssetId)
{
    // Each item is an array of eight values, with the currency as a ninth when there is one. The
    // title and the hints are left out, since draftOfCandidateIn does not read them; a field it
    // comes to depend on belongs here too, or two different bookings would give the same payload.
    Json list = Json::array();
    for (const OcrBillCandidate& c : ticked) {
        Json item =
            Json::array({c.index, c.type, moneyJson(c.money), c.discount ? moneyJson(*c.discount) : Json(nullptr),
                         c.recordTime, jsontext::toStd(c.remark), optionalId(c.categoryId), optionalId(c.assetId)});
        if (c.currency)
            item.push_back(jsontext::toStd(*c.currency));
        list.push_back(std::move(item));
    }
    return Json::array({"ocr-confirm-batch-v1", optionalId(bookId), optionalId(defaultAssetId), std::move(list)});
}

// `n` counts from 1 among the ticked candidates and is not the candidate's index: if the second
// and fifth are ticked, a fault in the fifth is reported as record 2.
[[noreturn]] void failAt(qsizetype n, const QString& what)
{
    throwValidation(QStringLiteral("第 %1 条记录").arg(n) + what);
}

// The record draft of the ticked candidate at position `i` of the batch.
ledger::RecordDraft draftOfCandidateIn(db::Connection& db, const CandidateBook& book, const CategoriesByType& byType,
                                       const OcrBillCandidate& c, qsizetype i, std::optional<qint64> defaultAssetId)
{
    const qsizetype n = i + 1;
    // The amount.
    const BigInt& gross = c.money.units();
    // The checks compare BigInt values, so a huge amount is refused and does not wrap. Zero and
    // negative amounts go first and get their own message.
    if (gross <= 0)
        failAt(n, QStringLiteral("金额须大于 0"));
    if (gross > BigInt(std::numeric_limits<qint64>::max()))
        throwValidation(QStringLiteral("金额超出可存储范围"));
    if (gross > entry::maxKeypadAmountMinor())
        failAt(n, QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));

    // The type and the category.
    const bool income = ledger::recordTypeOf(c.type) == ledger::RecordType::income;
    const auto& visible = byType.visible[income ? 1 : 0];
    const auto& typed = byType.typed[income ? 1 : 0];
    std::optional<qint64> categoryId;
    // Without a category the first visible one is taken, then the first of the type. With one, a
    // hidden choice is kept only if the type has no visible category: hidden 9 beside visible 4
    // and 6 gives 4, and gives 9 if nothing is visible. An id of the other type is found in
    // neither list.
    if (!c.categoryId) {
        categoryId = firstId(visible);
        if (!categoryId)
            categoryId = firstId(typed);
    } else {
        categoryId = idIn(visible, *c.categoryId);
        if (!categoryId)
            categoryId = firstId(visible);
        if (!categoryId)
            categoryId = idIn(typed, *c.categoryId);
    }
    if (!categoryId)
        failAt(n, income ? QStringLiteral("缺少有效收入分类") : QStringLiteral("缺少有效支出分类"));

    // The account.
    const qint64 assetId = c.assetId.value_or(defaultAssetId.value_or(ledger::kNoAccount));
    const db::Asset* account = nullptr;
    // No fallback here, unlike the category: an account that is unknown or not usable in the book
    // fails the record, so money is not booked to an account nobody chose.
    if (assetId != ledger::kNoAccount) {
        account = book.accounts.find(assetId);
        if (!account || !book.accounts.usableInBook(*account, book.book.id))
            failAt(n, QStringLiteral("所选账户不可用或未绑定到当前账本"));
    }

    // The discount and the net amount.
    const bool discounted = c.discount && !c.discount->isZero();
    // A discount equal to the amount passes and gives a net amount of 0.
    if (c.discount && c.discount->units() > gross)
        failAt(n, QStringLiteral("优惠金额不能大于账单金额"));
    // An amount of 1000 units with a discount of 200 gives 800. A zero discount is treated like
    // none.
    const Money net = discounted ? c.money - *c.discount : c.money;

    // The currencies and the amount in the account's currency.
    const QString accountCurrency =
        account ? ledger::normalizeCurrency(account->currency).value_or(QStringLiteral("CNY")) : QStringLiteral("CNY");
    // The candidate's currency, else one named in its remark, else the account's. With no
    // currency, a remark that names none and a USD account, the source is USD; without an account
    // it is CNY.
    std::optional<QString> source = c.currency;
    if (!source || source->trimmed().isEmpty())
        source = auto_bill::detectExplicitPaymentCurrency(c.remark);
    const QString sourceCurrency = ledger::normalizeCurrency(source).value_or(accountCurrency);
    std::optional<Money> discount;
    // Keeps the units and sets the source currency; nothing is converted at this point.
    if (discounted)
        discount = Money(c.discount->units(), sourceCurrency);
    auto_bill::CurrencyBooking booking;
    try {
        booking = auto_bill::buildCurrencyExtraIn(db, discount, sourceCurrency, gross, net.units(), account,
                                                  income ? 1 : 0, nullptr);
    } catch (const Failure& failure) {
        // Recognised by its exact text, to put the record's number in front. If
        // buildCurrencyExtraIn changes that wording, the failure still comes through but without
        // the number.
        if (failure.message() == u"折算后金额超出上限")
            failAt(n, failure.message());
        throw;
    }

    ledger::RecordDraft draft;
    draft.type = income ? ledger::RecordType::income : ledger::RecordType::expense;
    // The booking's money, not `net`: it is the amount worked out for the account's currency.
    draft.money = booking.money;
    draft.bookId = book.book.id;
    draft.recordTime = c.recordTime;
    draft.categoryId = *categoryId;
    draft.assetId = assetId;
    draft.remark = c.remark.trimmed();
    draft.extra = booking.extra;
    draft.discount = booking.discount;
    return draft;
}

// Reads back the text that the booking action returns, one id per record in the order of the
// ticked candidates. An element that is not a string becomes its JSON text, so the number 12 gives
// "12".
QStringList decodeRecordIds(const QString& result)
{
    QStringList ids;
    const auto parsed = jsontext::tryParse(result);
    if (!parsed || !parsed->is_array())
        throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
    for (const Json& element : *parsed)
        ids << (element.is_string() ? QString::fromStdString(element.get<std::string>())
                                    : QString::fromStdString(jsontext::dumpText(element)));
    return ids;
}

} // namespace

QCoro::Task<db::AccountBook> OcrService::resolveBook(std::optional<qint64> bookId)
{
    const db::AccountBook book = co_await m_db->read(
        [bookId](db::Connection& c) { return auto_bill::AutoBillService::resolveBookIn(c, bookId); });
    co_return book;
}

QCoro::Task<QList<OcrBillCandidate>> OcrService::parseTextToCandidates(QString text, std::optional<qint64> bookId,
                                                                       bool allowAi)
{
    // One reading of the clock serves the rule parser and the AI reader, so both work from the
    // same moment even if a request takes long.
    const qint64 now = m_db->clock();
    QList<OcrBillCandidate> candidates = parseOcrBillCandidates(text, localZoneDateOf(now).year(), now);
    // The book and, for candidates of the rules, the learned rules their
    // texts can match (the others' documents are left unread).
    struct Reads {
        CandidateBook book;
        QList<auto_bill::AutoMapRule> rules;
    };
    Reads reads = co_await m_db->read([bookId, texts = ruleTextsOf(candidates)](db::Connection& c) {
        Reads r;
        r.book = readCandidateBookIn(c, bookId);
        // No texts means the rules found no candidates; learned rules are then loaded further
        // down, if the AI reader finds some.
        if (!texts.isEmpty())
            r.rules = auto_bill::loadRulesMatchingIn(c, texts);
        return r;
    });
    // Refers into `reads`, which has to outlive it. Further down only `reads.rules` is replaced,
    // so the book stays the one read here.
    const CandidateBook& book = reads.book;
    // Noted before the AI reader can fill `candidates`; afterwards the two sources could not be
    // told apart.
    const bool fromRules = !candidates.isEmpty();

    // The AI reader, when the rules found nothing in a text worth asking
    // about.
    std::shared_ptr<auto_bill::AiBillParserClient> ai = m_ai;
    // The reader is asked only if the rules found nothing, the caller allows it, a client is set,
    // the text is not blank and it is not rejected as payment noise. The settings are read after
    // these checks, so the other cases cost no extra read.
    if (candidates.isEmpty() && allowAi && ai && !text.trimmed().isEmpty()
        && !auto_bill::isExplicitlyRejectedPaymentNoise(text)) {
        std::optional<QString> stored =
            co_await m_db->read([](db::Connection& c) { return db::readPreference(c, db::prefs::aiBillParserConfig); });
        auto resolve = auto_bill::CaptureConfiguration::resolveAiParserConfig(m_db, m_credentials, std::move(stored));
        const auto_bill::AiBillParserConfig config = co_await std::move(resolve);
        if (config.isConfigured()) {
            try {
                // The reader is offered visible categories and accounts usable in this book, the
                // same sets that resolveCandidate later prefers when it matches the returned
                // names.
                QStringList categoryNames;
                for (const auto& category : automation::filterVisibleCategories(book.categories))
                    categoryNames << category.name;
                QStringList assetNames;
                for (const db::Asset& asset : book.accounts.rows)
                    if (book.accounts.usableInBook(asset, book.book.id))
                        assetNames << asset.name;
                auto ask = ai->parseText(text, config, now, categoryNames, assetNames);
                const QList<auto_bill::SmartBillParseResult> bills = co_await std::move(ask);
                candidates = candidatesOfAiBills(bills);
            } catch (const Failure&) {
                // A Failure of the reader ends as "nothing found", so the caller gets an empty
                // list and no error. Other exceptions pass through.
                candidates.clear();
            }
        }
    }
    if (candidates.isEmpty())
        co_return QList<OcrBillCandidate>();

    // The first read had no texts to match for these candidates, so their rules are loaded now.
    if (!fromRules)
        reads.rules = co_await m_db->read(
            [texts = ruleTextsOf(candidates)](db::Connection& c) { return auto_bill::loadRulesMatchingIn(c, texts); });
    const CategoriesByType byType(book.categories);
    QList<OcrBillCandidate> out;
    out.reserve(candidates.size());
    for (const OcrBillCandidate& c : candidates)
        out.append(resolveCandidate(c, book, byType, reads.rules));
    co_return out;
}

Command OcrService::confirmCandidatesCommand(std::optional<qint64> bookId, const QList<OcrBillCandidate>& ticked,
                                             std::optional<qint64> defaultAssetId, const QString& commandId)
{
    Command command;
    command.payload = batchPayload(bookId, ticked, defaultAssetId);
    // Captures by value, because the action runs after this function has returned.
    command.action = [bookId, ticked, defaultAssetId, commandId](db::Connection& c, qint64 nowMs) {
        // The book, its categories and its accounts are read again when the action runs, so a
        // category hidden or an account unbound since the recognition is noticed here.
        const CandidateBook book = readCandidateBookIn(c, bookId);
        const CategoriesByType byType(book.categories);
        Json ids = Json::array();
        for (qsizetype i = 0; i < ticked.size(); ++i) {
            // Drafts are checked and booked one at a time, so a failure on the third comes after
            // two records were created on `c`. Nothing here undoes them; that is up to whoever
            // runs the action.
            const ledger::RecordDraft draft = draftOfCandidateIn(c, book, byType, ticked[i], i, defaultAssetId);
            // Derived from the batch's command id and the position, not random: batch "abc" hashes
            // "abc:0", "abc:1" and so on, so running the same batch again gives each record the
            // same id.
            const QString recordCommandId =
                QStringLiteral("ocr-rec:") + crypto::sha256HexOfText(commandId + u':' + QString::number(i));
            ids.push_back(jsontext::toStd(
                runCommandIn(c, nowMs, recordCommandId, ledger::LedgerService::createRecordCommand(draft))));
        }
        return commandPayloadText(ids);
    };
    return command;
}

QCoro::Task<QStringList> OcrService::confirmCandidates(std::optional<qint64> bookId, QList<OcrBillCandidate> candidates,
                                                       QString commandId, std::optional<qint64> defaultAssetId)
{
    // Filtered before the command is built, so the positions in record ids and messages count
    // ticked candidates alone.
    QList<OcrBillCandidate> ticked;
    for (const OcrBillCandidate& c : candidates)
        if (c.selected)
            ticked.append(c);
    if (ticked.isEmpty())
        throwValidation(QStringLiteral("请至少勾选一条需要入账的识别记录"));
    // Has to come before `commandId` is moved into runCommand below; the action keeps its own copy
    // for the record ids.
    Command command = confirmCandidatesCommand(bookId, ticked, defaultAssetId, commandId);
    std::function<QStringList(const QString&)> decode = &decodeRecordIds;
    auto run = runCommand<QStringList>(m_db, std::move(commandId), std::move(command.payload),
                                       std::move(command.action), std::move(decode));
    QStringList ids = co_await std::move(run);
    co_return ids;
}

} // namespace zm::recognition
