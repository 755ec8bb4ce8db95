/*
 * Turns edits of templates and common remarks into commands, each a JSON payload paired with a
 * closure that runs on a database connection. The coroutine methods hand such a command and the
 * caller's command id to awaitCommand, then read an id back from its text result where one is
 * wanted. The closures call the run functions, which check everything first and write last, so a
 * refusal is thrown before they touch a row. Instant posting goes one step further: it turns the
 * stored template into a ledger draft and runs the ledger's own create command on the same
 * connection. Prefills and watches only read.
 */
#include "data/template/template_remark_service.h"

#include "data/db/tables/account_book_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/catalog/command_values.h"
#include "data/command/tool_commands.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/rate_table.h"

#include <QCryptographicHash>

#include <algorithm>

namespace zm::templates {

using db::Connection;

namespace {

const QString kTemplateMissing = QStringLiteral("账单模板不存在或已删除");
const QString kRemarkMissing = QStringLiteral("常用备注不存在或已删除");

// Fails with conflict, not validation: the input may be well formed while the row is gone. Updates
// and deletes call this first, since a statement that matches no row would otherwise pass for
// success.
db::RecordTemplate requireTemplate(Connection& db, qint64 id)
{
    auto rows = db.selectRows(db::RecordTemplatesTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        throw Failure(FailureCode::conflict, kTemplateMissing);
    return rows.front();
}

bool bookExists(Connection& db, qint64 bookId)
{
    return !db.select(QStringLiteral("SELECT 1 FROM account_book WHERE id = ?1"), {bookId}).empty();
}

// Both ends are included, so zero passes; callers that need a positive amount test for that
// themselves.
bool withinTemplateLimit(const BigInt& minor) { return minor >= 0 && minor <= BigInt(entry::kMaxTemplateAmountMinor); }

// The account when it may be used under `label` in the book.
db::Asset requireUsableAsset(Connection& db, qint64 assetId, const QString& label, qint64 bookId)
{
    // The checks run from general to specific and the first that fails decides the message. A
    // hidden account that is also outside the book is reported as hidden, for example. The label
    // is placed inside each message, so it has to read as a noun such as the account's role in a
    // transfer.
    const auto asset = ledger::findAsset(db, assetId);
    if (!asset)
        throw validationFailure(QStringLiteral("模板关联的") + label + QStringLiteral("不存在"));
    if (asset->type == ledger::kLoanAccountType)
        throw validationFailure(QStringLiteral("不能选择借贷账户作为") + label);
    if (asset->status == ledger::kAccountSettled)
        throw validationFailure(QStringLiteral("模板关联的") + label + QStringLiteral("已结清，请更换账户"));
    if (asset->status == ledger::kAccountHidden)
        throw validationFailure(QStringLiteral("模板关联的") + label + QStringLiteral("已隐藏，请更换账户"));
    if (!ledger::isAssetVisibleInBook(db, assetId, bookId))
        throw validationFailure(QStringLiteral("模板关联的") + label + QStringLiteral("未绑定到所属账本"));
    return *asset;
}

// The category when it exists, is visible, belongs to the book and has the
// type the template type needs.
std::optional<db::RecordCategory> usableCategory(Connection& db, qint64 categoryId, qint64 bookId, int type)
{
    auto rows = db.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {categoryId});
    if (rows.empty())
        return std::nullopt;
    const db::RecordCategory& c = rows.front();
    // A template type that has no category type gives no value here, and then no category counts
    // as usable, whatever its own type is.
    const std::optional<int> needed = entry::templateCategoryTypeFor(type);
    if (c.isHide || c.accountBookId != bookId || !needed || c.type != *needed)
        return std::nullopt;
    return c;
}

QString typeRefusal(int type) { return QStringLiteral("不支持的模板类型 ") + QString::number(type); }

// The sanitised tag ids of a draft: groups refused, unknown ids dropped.
QStringList sanitizeTags(Connection& db, const QStringList& ids)
{
    // Encoding and parsing again gives the ids the same form that reading the stored column gives
    // later, so the lookups below test what will really be used.
    const QStringList parsed = entry::parseTemplateTagsCsv(entry::encodeTemplateTagsCsv(ids));
    QStringList kept;
    for (const QString& id : parsed) {
        const auto rows = db.selectRows(db::TagsTable(), QStringLiteral("WHERE tag_id = ?1"), {id});
        if (rows.empty())
            continue;
        // A group refuses the whole draft, while an unknown id above is merely skipped. Hidden
        // tags are kept at this point; runApply leaves them out when it posts.
        if (rows.front().parent == 1)
            throw validationFailure(QStringLiteral("不能直接绑定标签组，请选择具体标签"));
        kept << id;
    }
    return kept;
}

// Checks a draft before it is saved and returns the cleaned tag ids, which the caller must store
// in place of the draft's own. A draft may be incomplete, with a zero amount, no account or no
// category, unless autoSave is set; then it must hold enough to be posted without further input.
QStringList validateDraft(Connection& db, const TemplateDraft& d)
{
    if (!entry::isSupportedTemplateType(d.type))
        throw validationFailure(typeRefusal(d.type));
    if (d.money.units() < 0)
        throw validationFailure(QStringLiteral("模板金额不能为负数"));
    if (d.money.units() > BigInt(entry::kMaxTemplateAmountMinor))
        throw validationFailure(QStringLiteral("模板金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    // size() counts UTF-16 units, not visible characters. In the name check below, 25 emoji of two
    // units each come to 50 and pass, while 26 come to 52 and are refused. Trimming comes first,
    // so outer spaces don't count.
    if (d.remark.trimmed().size() > 2000)
        throw validationFailure(QStringLiteral("模板备注过长"));
    if (d.name.trimmed().size() > 50)
        throw validationFailure(QStringLiteral("模板名称不能超过 50 字"));
    if (!bookExists(db, d.bookId))
        throw validationFailure(QStringLiteral("所属账本不存在"));
    const QStringList tags = sanitizeTags(db, d.tagIds);
    // Transfers are settled completely in this branch and return from it, so the category rules
    // further down never apply to them.
    if (ledger::recordTypeOf(d.type) == ledger::RecordType::transfer) {
        // A fee is looked at for transfers only; for other types runSaveTemplate stores zero,
        // whatever the draft holds.
        if (d.fee && !withinTemplateLimit(d.fee->units()))
            throw validationFailure(QStringLiteral("手续费金额无效"));
        if (d.assetId != ledger::kNoAccount)
            requireUsableAsset(db, d.assetId, QStringLiteral("转出账户"), d.bookId);
        if (d.toAssetId != ledger::kNoAccount)
            requireUsableAsset(db, d.toAssetId, QStringLiteral("转入账户"), d.bookId);
        // Two unset accounts are equal as well, hence the first half of the test: a transfer draft
        // that names neither account is still valid when autoSave is off.
        if (d.assetId != ledger::kNoAccount && d.assetId == d.toAssetId)
            throw validationFailure(QStringLiteral("转出和转入账户不能相同"));
        if (d.autoSave) {
            if (d.money.units() <= 0)
                throw validationFailure(QStringLiteral("开启直接入账的转账模板金额须大于 0"));
            if (d.assetId == ledger::kNoAccount || d.toAssetId == ledger::kNoAccount)
                throw validationFailure(QStringLiteral("开启直接入账的转账模板须选择转出和转入账户"));
        }
        return tags;
    }
    // A missing category and kNoCategory mean the same. Either is accepted for a template that is
    // filled in by hand and refused for one that posts directly; a category that is given must be
    // usable in both cases.
    if (d.categoryId && *d.categoryId != ledger::kNoCategory) {
        if (!usableCategory(db, *d.categoryId, d.bookId, d.type))
            throw validationFailure(QStringLiteral("请选择所属账本下的有效分类"));
    } else if (d.autoSave) {
        throw validationFailure(QStringLiteral("开启直接入账的模板须绑定有效分类"));
    }
    if (d.assetId != ledger::kNoAccount)
        requireUsableAsset(db, d.assetId, QStringLiteral("账户"), d.bookId);
    // Outside transfers, direct posting asks for a category and a positive amount but not for an
    // account.
    if (d.autoSave && d.money.units() <= 0)
        throw validationFailure(QStringLiteral("开启直接入账的模板金额须大于 0"));
    return tags;
}

// What instant posting needs of a stored template: its category (not for
// transfers) and accounts, after every check.
struct InstantEntities {
    // A transfer fills from and to and leaves the other two empty. Other types fill category, and
    // account only when the template names one. runApply relies on this: it reads from and to
    // without a test but has to test account.
    std::optional<db::RecordCategory> category;
    std::optional<db::Asset> account;
    std::optional<db::Asset> from;
    std::optional<db::Asset> to;
};

// Repeats the checks on the stored row because the book, category and accounts may have changed
// since the template was saved. It runs both when direct posting is switched on and again at each
// posting, so passing the first time is no promise for the second.
InstantEntities validateForInstant(Connection& db, const db::RecordTemplate& t)
{
    const int type = int(t.type);
    if (!entry::isSupportedTemplateType(type))
        throw validationFailure(typeRefusal(type));
    // Outside transfers an empty account passes the checks below, so this mark is what keeps a
    // template that has lost its account from posting without one. Saving the template again
    // clears it.
    if (entry::TemplateExtra::parse(t.exi).unboundAsset())
        throw validationFailure(QStringLiteral("模板关联的账户已删除，请重新选择账户"));
    if (!withinTemplateLimit(t.moneyMinor))
        throw validationFailure(QStringLiteral("模板金额无效"));
    // Zero is within the limit tested above and gets its own message, which tells the user that
    // the amount was left open rather than invalid.
    if (t.moneyMinor == 0)
        throw validationFailure(QStringLiteral("模板金额须大于 0 才能直接入账"));
    if (!bookExists(db, t.bookId))
        throw validationFailure(QStringLiteral("模板关联的账本不存在"));
    InstantEntities out;
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer) {
        if (!withinTemplateLimit(t.feeMinor))
            throw validationFailure(QStringLiteral("模板手续费金额无效"));
        if (t.assetId == ledger::kNoAccount)
            throw validationFailure(QStringLiteral("模板未设置转出账户"));
        if (t.assetId2 == ledger::kNoAccount)
            throw validationFailure(QStringLiteral("模板未设置转入账户"));
        // Both ids are known to be set by now, so equality can only mean the same real account.
        if (t.assetId == t.assetId2)
            throw validationFailure(QStringLiteral("转出和转入账户不能相同"));
        out.from = requireUsableAsset(db, t.assetId, QStringLiteral("转出账户"), t.bookId);
        out.to = requireUsableAsset(db, t.assetId2, QStringLiteral("转入账户"), t.bookId);
        return out;
    }
    if (!t.recordCatId || *t.recordCatId == ledger::kNoCategory)
        throw validationFailure(QStringLiteral("模板未绑定分类，无法直接入账"));
    out.category = usableCategory(db, *t.recordCatId, t.bookId, type);
    if (!out.category)
        throw validationFailure(QStringLiteral("模板关联的分类不存在或不可用"));
    if (t.assetId != ledger::kNoAccount)
        out.account = requireUsableAsset(db, t.assetId, QStringLiteral("账户"), t.bookId);
    return out;
}

// A code that is missing or that normalizeCurrency rejects counts as the anchor currency, so
// callers can compare the results directly.
QString currencyCode(const std::optional<QString>& code)
{
    return ledger::normalizeCurrency(code).value_or(ledger::kAnchorCurrency);
}

Json templateSavePayload(const TemplateDraft& draft, std::optional<qint64> id)
{
    // A new template has null in the id's place, which keeps the draft's values at the same
    // positions for creating and for updating. The values are appended one by one, so the payload
    // is a flat array and not an array within an array.
    Json payload = Json::array({kSaveTemplateCommand, id ? Json(*id) : Json()});
    for (const Json& v : draft.payload())
        payload.push_back(v);
    return payload;
}

// Creates a template without an id and updates the stored one with an id. The stored row is read
// before the draft is checked, so an edit of a deleted template is reported as missing even if the
// draft has faults too.
QString runSaveTemplate(Connection& db, qint64 nowMs, const TemplateDraft& d, std::optional<qint64> id)
{
    std::optional<db::RecordTemplate> stored;
    if (id)
        stored = requireTemplate(db, *id);
    const QStringList tags = validateDraft(db, d);
    // An edit starts from the stored extras and changes only the values set below, so that others
    // held there can survive the save. A new template starts from an empty input.
    entry::TemplateExtra extra = entry::TemplateExtra::parse(stored ? stored->exi : std::nullopt);
    extra.setName(d.name);
    // By now validateDraft has accepted the accounts of the draft, so the mark of a lost account
    // no longer applies.
    extra.setUnboundAsset(false);
    const bool isTransfer = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer;
    // The fee side belongs to transfers and the source currency to the other types. Each branch
    // also removes the other's value, or a template changed from one kind to the other would keep
    // a setting that its form no longer shows.
    if (isTransfer) {
        extra.setFeeFromTarget(d.feeFromTarget);
        extra.setSourceCurrency(std::nullopt);
    } else {
        extra.clearFeeFromTarget();
        extra.setSourceCurrency(d.sourceCurrency);
    }
    const QString remark = d.remark.trimmed();
    // Values that the type has no use for are reset, not copied. Editing a transfer with a fee of
    // 50 into an expense stores fee 0 and no second account, even if the draft still carries them.
    // The id, place and creation date are left out here and set only on the insert path, so an
    // edit supplies no new values for them.
    db::RecordTemplatesCompanion row{
        .type = qint64(d.type),
        .remark = remark.isEmpty() ? std::nullopt : std::optional<QString>(remark),
        .moneyMinor = d.money.units(),
        .feeMinor = isTransfer && d.fee ? d.fee->units() : BigInt(0),
        .recordCatId =
            !isTransfer && d.categoryId && *d.categoryId != ledger::kNoCategory ? d.categoryId : std::nullopt,
        .assetId = d.assetId,
        .assetId2 = isTransfer ? d.toAssetId : ledger::kNoAccount,
        .autoSave = d.autoSave,
        .bookId = d.bookId,
        .excludeBudget = !isTransfer && d.excludeBudget,
        .excludeExIn = !isTransfer && d.excludeExIn,
        .tags = entry::encodeTemplateTagsCsv(tags),
        .exi = extra.encode(),
    };
    if (stored) {
        db.update(db::RecordTemplatesTable(), row, QStringLiteral("id = ?"), {*id});
        return QString::number(*id);
    }
    // MAX over an empty table is null, so COALESCE makes the first id 1; with 7 as the highest id
    // the next one is 8.
    const qint64 newId = db.select(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 AS next_id FROM record_template"))
                             .front()
                             .intValue(u"next_id")
                             .value_or(1);
    row.id = newId;
    // One past the highest place puts the new template last in watchTemplates, which sorts by
    // place.
    row.sort = db.select(QStringLiteral("SELECT COALESCE(MAX(sort), 0) + 1 AS next_sort FROM record_template"))
                   .front()
                   .intValue(u"next_sort")
                   .value_or(1);
    row.createDate = nowMs;
    db.insert(db::RecordTemplatesTable(), row);
    return QString::number(newId);
}

QString runDeleteTemplate(Connection& db, qint64 id)
{
    requireTemplate(db, id);
    db.deleteWhere(db::RecordTemplatesTable(), QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runReorderTemplates(Connection& db, const QList<qint64>& ids)
{
    // The places written here are the ones watchTemplates sorts by. The result is the number of
    // ids passed in, unlike the other template commands, which answer with an id.
    db::writeSortByPlace(db, QStringLiteral("record_template"), QStringLiteral("id"), ids, 1);
    return QString::number(ids.size());
}

QString runAutoSave(Connection& db, qint64 id, bool enabled)
{
    const db::RecordTemplate t = requireTemplate(db, id);
    // Only switching on is checked. Switching off has to work for a template that can no longer be
    // posted, for instance because its account was settled.
    if (enabled)
        validateForInstant(db, t);
    db.update(db::RecordTemplatesTable(), db::RecordTemplatesCompanion{.autoSave = enabled}, QStringLiteral("id = ?"),
              {id});
    return QString::number(id);
}

// The ledger command id of an instant posting: SHA-256 of the caller's id.
QString ledgerCommandIdFor(const QString& commandId)
{
    // The same caller id gives the same ledger id on every run, and the prefix keeps it apart from
    // a plain hash of that id. The text must stay as it is, since changing it would give a
    // repeated command a different ledger id. The result has 64 hexadecimal digits.
    const QByteArray text = QStringLiteral("template-instant-ledger:").toUtf8() + commandId.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Posts a template as a ledger record. It checks the stored row, works out the currencies,
// translates the template's fields into those of a record draft and lets the ledger's create
// command write it. The text that command returns is also the result here.
QString runApply(Connection& db, qint64 nowMs, const QString& commandId, qint64 templateId,
                 std::optional<qint64> recordTimeMs)
{
    const db::RecordTemplate t = requireTemplate(db, templateId);
    const InstantEntities entities = validateForInstant(db, t);
    const entry::TemplateExtra extra = entry::TemplateExtra::parse(t.exi);
    const ledger::RecordType type = ledger::recordTypeOf(t.type);
    const bool isTransfer = type == ledger::RecordType::transfer;
    BigInt amount = t.moneyMinor;
    std::optional<ledger::CurrencySnapshot> snapshot;
    if (isTransfer) {
        const QString from = currencyCode(entities.from->currency);
        const QString to = currencyCode(entities.to->currency);
        // With the anchor currency on both sides there is nothing to convert, so the rates aren't
        // loaded and the record gets no snapshot. Two accounts sharing another currency do get
        // one, with the received amount equal to the sent one.
        if (from != ledger::kAnchorCurrency || to != ledger::kAnchorCurrency) {
            const ledger::RateTable rates = ledger::loadRates(db);
            const BigInt received = from == to ? amount : rates.convertStrict(amount, from, to);
            // The record keeps the amount that was sent; what arrives goes only into the snapshot.
            // If 10000 converts to 72000, the draft's money stays 10000 and 72000 is the received
            // value.
            snapshot = ledger::transferSnapshot(amount, rates, from, to, received, std::nullopt, true);
        }
    } else {
        const QString accountCurrency =
            entities.account ? currencyCode(entities.account->currency) : ledger::kAnchorCurrency;
        // The template's amount is in its source currency if it has one and otherwise in the
        // account's, which in turn is the anchor currency when there is no account.
        const QString source = extra.sourceCurrency() ? currencyCode(extra.sourceCurrency()) : accountCurrency;
        if (accountCurrency != ledger::kAnchorCurrency || source != ledger::kAnchorCurrency) {
            const ledger::RateTable rates = ledger::loadRates(db);
            if (accountCurrency == source) {
                // Source and account agree on a currency other than the anchor, so the same amount
                // stands for both and no conversion is needed; the snapshot still records the
                // currency and rates.
                snapshot = ledger::billSnapshot(accountCurrency, amount, rates, source, amount, std::nullopt, true);
            } else {
                const BigInt converted = rates.convertStrict(amount, source, accountCurrency);
                // validateForInstant measured the amount before conversion, and a rate can lift it
                // over the limit, so the result is measured again.
                if (converted > BigInt(entry::kMaxTemplateAmountMinor))
                    throw validationFailure(QStringLiteral("折算后金额不能超过 " ZM_MAX_AMOUNT_TEXT));
                snapshot =
                    ledger::billSnapshot(accountCurrency, converted, rates, source, t.moneyMinor, std::nullopt, true);
                // From here the amount is in the account's currency. If 1000 converts to 7200, the
                // record's money is 7200 and the snapshot holds both 7200 and the original 1000.
                amount = converted;
            }
        }
    }
    QStringList tags;
    // Tags that were deleted, hidden or turned into groups since the save are left out quietly:
    // unlike a lost account or category, a lost tag doesn't stop the posting.
    for (const QString& id : entry::parseTemplateTagsCsv(t.tags)) {
        const auto rows = db.selectRows(db::TagsTable(), QStringLiteral("WHERE tag_id = ?1"), {id});
        if (!rows.empty() && !rows.front().hidden && rows.front().parent != 1)
            tags << id;
    }
    ledger::RecordDraft draft;
    draft.type = type;
    // The amount carries the anchor currency's tag even when the account uses another one; the
    // real currencies are in the snapshot attached at the end.
    draft.money = Money::minor(amount, ledger::kAnchorCurrency);
    draft.bookId = t.bookId;
    draft.recordTime = recordTimeMs.value_or(nowMs);
    draft.categoryId = entities.category ? entities.category->id : ledger::kNoCategory;
    // The record type decides which field carries the template's account: these four use assetId,
    // a reimbursable expense uses fromAssetId, and a transfer uses fromAssetId and toAssetId. A
    // new type has to be added to one of these cases, or its record is drafted without an account.
    const bool plainAccount = type == ledger::RecordType::expense || type == ledger::RecordType::income
        || type == ledger::RecordType::advanceIncome || type == ledger::RecordType::advanceExpense;
    draft.assetId = plainAccount ? t.assetId : ledger::kNoAccount;
    draft.fromAssetId = type == ledger::RecordType::reimbursableExpense ? t.assetId
        : isTransfer                                                    ? t.assetId
                                                                        : ledger::kNoAccount;
    draft.toAssetId = isTransfer ? t.assetId2 : ledger::kNoAccount;
    draft.remark = t.remark.value_or(QString()).trimmed();
    draft.excludeBudget = !isTransfer && t.excludeBudget;
    draft.excludeExIn = !isTransfer && t.excludeExIn;
    // A zero fee leaves the draft's fee unset instead of passing an explicit zero.
    if (isTransfer && t.feeMinor > 0)
        draft.fee = Money::minor(t.feeMinor, ledger::kAnchorCurrency);
    draft.feeFromTarget = isTransfer && extra.feeFromTarget();
    draft.tagIds = tags;
    if (snapshot)
        draft.extra.setCurrency(snapshot);
    // The ledger command runs on the connection of the command in progress and under the derived
    // id, as the caller's own id already belongs to the outer command.
    return runCommandIn(db, nowMs, ledgerCommandIdFor(commandId), ledger::LedgerService::createRecordCommand(draft));
}

Json applyPayload(qint64 templateId, std::optional<qint64> recordTimeMs)
{
    // A posting without a given time has null here, though runApply will use the time of the run.
    // The payload therefore doesn't depend on the clock.
    return Json::array({kApplyTemplateInstantCommand, templateId, recordTimeMs ? Json(*recordTimeMs) : Json()});
}

// ---- remarks ----

db::Remark requireRemark(Connection& db, qint64 id)
{
    auto rows = db.selectRows(db::RemarksTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        throw Failure(FailureCode::conflict, kRemarkMissing);
    return rows.front();
}

QString checkRemark(Connection& db, const QString& content, qint64 categoryId, qint64 usedTimes,
                    std::optional<qint64> ignoreId)
{
    // The normalised text is used for the comparison below and returned for storing; callers must
    // write this text and not their input, or later duplicates would go unnoticed.
    const QString text = entry::normalizeRemarkContent(content);
    if (usedTimes < 0)
        throw validationFailure(QStringLiteral("使用次数不能为负数"));
    // kNoCategory needs no row. For others only existence is tested, not whether the category is
    // hidden.
    if (categoryId != ledger::kNoCategory
        && db.select(QStringLiteral("SELECT 1 FROM record_category WHERE id = ?1"), {categoryId}).empty())
        throw validationFailure(QStringLiteral("所选分类不存在"));
    // The same text may exist once per category. An update excludes its own row, so saving remark
    // 5 with its text unchanged isn't a duplicate of itself; a new remark passes -1 as the id to
    // leave out.
    const auto same =
        db.select(QStringLiteral("SELECT id FROM remark WHERE record_cat_id = ?1 AND content = ?2 AND id != ?3"),
                  {categoryId, text, ignoreId.value_or(-1)});
    if (!same.empty())
        throw validationFailure(QStringLiteral("该分类下已存在相同常用备注"));
    return text;
}

QString runCreateRemark(Connection& db, const QString& content, qint64 categoryId, qint64 usedTimes)
{
    const QString text = checkRemark(db, content, categoryId, usedTimes, std::nullopt);
    return QString::number(db.insert(
        db::RemarksTable(), db::RemarksCompanion{.content = text, .recordCatId = categoryId, .usedTimes = usedTimes}));
}

QString runUpdateRemark(Connection& db, qint64 id, const QString& content, qint64 categoryId, qint64 usedTimes)
{
    requireRemark(db, id);
    const QString text = checkRemark(db, content, categoryId, usedTimes, id);
    db.update(db::RemarksTable(),
              db::RemarksCompanion{.content = text, .recordCatId = categoryId, .usedTimes = usedTimes},
              QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runDeleteRemark(Connection& db, qint64 id)
{
    requireRemark(db, id);
    db.deleteWhere(db::RemarksTable(), QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runRemarkUsage(Connection& db, const QString& content, qint64 categoryId)
{
    const QString text = entry::normalizeRemarkContent(content, true);
    // Blank text is no error here, since this only counts use: nothing is written and the result
    // is -1 in place of a row id.
    if (text.isEmpty())
        return QStringLiteral("-1");
    // Should several rows match, the one with the highest id is counted.
    const auto rows = db.select(
        QStringLiteral("SELECT id FROM remark WHERE record_cat_id = ?1 AND content = ?2 ORDER BY id DESC LIMIT 1"),
        {categoryId, text});
    // First use creates the remark with a count of 1, so a text typed into a record becomes a
    // common remark by itself.
    if (rows.empty())
        return QString::number(
            db.insert(db::RemarksTable(),
                      db::RemarksCompanion{.content = text, .recordCatId = categoryId, .usedTimes = qint64(1)}));
    const qint64 id = rows.front().intValue(u"id").value_or(-1);
    // The addition happens in SQL, so the count needn't be read first: a stored 4 becomes 5.
    db.execute(QStringLiteral("UPDATE remark SET used_times = used_times + 1 WHERE id = ?1"), {id});
    return QString::number(id);
}

Json remarkCreatePayload(const QString& content, qint64 categoryId, qint64 usedTimes)
{
    // The content goes in as the caller gave it; runCreateRemark normalises only what it checks
    // and stores.
    return Json::array({kCreateRemarkCommand, catalog::jsonText(content), categoryId, usedTimes});
}

Json remarkUpdatePayload(qint64 id, const QString& content, qint64 categoryId, qint64 usedTimes)
{
    return Json::array({kUpdateRemarkCommand, id, catalog::jsonText(content), categoryId, usedTimes});
}

Json remarkUsagePayload(const QString& content, qint64 categoryId)
{
    return Json::array({kRecordRemarkUsageCommand, categoryId, catalog::jsonText(content)});
}

std::vector<db::Remark> remarksQuery(Connection& c, const QString& where, const db::SqlArgs& args)
{
    // The most used remarks come first, and among equal counts the newest id. The caller's text
    // must be a whole WHERE clause or empty, because the ordering is simply appended.
    return c.selectRows(db::RemarksTable(), where + QStringLiteral(" ORDER BY used_times DESC, id DESC"), args);
}

} // namespace

Json TemplateDraft::payload() const
{
    // Name, remark and currency are tidied before they enter the payload, so drafts differing only
    // in outer spaces or in the case of the currency give the same one: " usd " becomes "USD".
    // Missing optional values and a blank currency become null, which keeps each later value at
    // its position.
    const QString currency = sourceCurrency ? sourceCurrency->trimmed().toUpper() : QString();
    return Json::array({type, money.toJson(), bookId, catalog::jsonText(name.trimmed()), fee ? fee->toJson() : Json(),
                        feeFromTarget, categoryId ? Json(*categoryId) : Json(), assetId, toAssetId,
                        catalog::jsonText(remark.trimmed()), autoSave, excludeBudget, excludeExIn,
                        catalog::jsonOptional(entry::encodeTemplateTagsCsv(tagIds)),
                        currency.isEmpty() ? Json() : catalog::jsonText(currency)});
}

Command TemplateRemarkService::saveTemplateCommand(std::optional<qint64> id, const TemplateDraft& draft)
{
    // The closure holds copies of its arguments, as it runs later, when the caller's references
    // may be gone. The other command builders here do the same.
    return Command{templateSavePayload(draft, id),
                   [draft, id](Connection& c, qint64 nowMs) { return runSaveTemplate(c, nowMs, draft, id); }};
}

Command TemplateRemarkService::deleteTemplateCommand(qint64 id)
{
    return Command{Json::array({kDeleteTemplateCommand, id}),
                   [id](Connection& c, qint64) { return runDeleteTemplate(c, id); }};
}

Command TemplateRemarkService::reorderTemplatesCommand(const QList<qint64>& ids)
{
    return Command{Json::array({kReorderTemplatesCommand, idArray(ids)}),
                   [ids](Connection& c, qint64) { return runReorderTemplates(c, ids); }};
}

Command TemplateRemarkService::setTemplateAutoSaveCommand(qint64 id, bool enabled)
{
    return Command{Json::array({kSetTemplateAutoSaveCommand, id, enabled}),
                   [id, enabled](Connection& c, qint64) { return runAutoSave(c, id, enabled); }};
}

Command TemplateRemarkService::applyTemplateInstantCommand(const QString& commandId, qint64 templateId,
                                                           std::optional<qint64> recordTimeMs)
{
    return Command{applyPayload(templateId, recordTimeMs),
                   [commandId, templateId, recordTimeMs](Connection& c, qint64 nowMs) {
                       // The command id is captured because runApply derives the ledger id from
                       // it; the payload doesn't include it.
                       return runApply(c, nowMs, commandId, templateId, recordTimeMs);
                   }};
}

Command TemplateRemarkService::createRemarkCommand(const QString& content, qint64 categoryId, qint64 usedTimes)
{
    return Command{remarkCreatePayload(content, categoryId, usedTimes),
                   [content, categoryId, usedTimes](Connection& c, qint64) {
                       return runCreateRemark(c, content, categoryId, usedTimes);
                   }};
}

Command TemplateRemarkService::updateRemarkCommand(qint64 id, const QString& content, qint64 categoryId,
                                                   qint64 usedTimes)
{
    return Command{remarkUpdatePayload(id, content, categoryId, usedTimes),
                   [id, content, categoryId, usedTimes](Connection& c, qint64) {
                       return runUpdateRemark(c, id, content, categoryId, usedTimes);
                   }};
}

Command TemplateRemarkService::deleteRemarkCommand(qint64 id)
{
    return Command{Json::array({kDeleteRemarkCommand, id}),
                   [id](Connection& c, qint64) { return runDeleteRemark(c, id); }};
}

Command TemplateRemarkService::recordRemarkUsageCommand(const QString& content, qint64 categoryId)
{
    return Command{remarkUsagePayload(content, categoryId),
                   [content, categoryId](Connection& c, qint64) { return runRemarkUsage(c, content, categoryId); }};
}

// Gathers what the prefill rules need and leaves the decisions to resolveTemplatePrefill. Unlike
// validateForInstant it doesn't refuse a template whose book is gone but passes that on as a flag;
// only a missing template fails.
entry::TemplatePrefill TemplateRemarkService::buildTemplatePrefillIn(Connection& db, qint64 templateId)
{
    const db::RecordTemplate t = requireTemplate(db, templateId);
    const bool exists = bookExists(db, t.bookId);
    QHash<qint64, entry::TemplateCategoryRef> categories;
    // Hidden categories are loaded as well, with their flag, so the rules can tell a hidden one
    // from one that isn't in the book.
    for (const db::RecordCategory& c :
         db.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = ?1"), {t.bookId}))
        categories.insert(c.id,
                          entry::TemplateCategoryRef{c.id, int(c.type), c.accountBookId, c.parentCatId, c.isHide});
    QHash<qint64, entry::TemplateAssetRef> accounts;
    for (const db::Asset& a : db.selectRows(db::AssetsTable()))
        accounts.insert(a.id, entry::TemplateAssetRef{a.id, int(a.type), int(a.status)});
    QSet<QString> liveTags;
    // These are the same conditions under which runApply keeps a tag: neither hidden nor a group.
    for (const db::ResultRow& r : db.select(QStringLiteral("SELECT tag_id FROM tag WHERE hidden = 0 AND parent != 1")))
        liveTags.insert(r.textValue(u"tag_id").value_or(QString()));
    entry::TemplateSnapshot snapshot;
    snapshot.type = int(t.type);
    snapshot.moneyMinor = t.moneyMinor;
    snapshot.feeMinor = t.feeMinor;
    snapshot.bookId = t.bookId;
    snapshot.recordCatId = t.recordCatId;
    snapshot.assetId = t.assetId;
    snapshot.assetId2 = t.assetId2;
    snapshot.remark = t.remark;
    snapshot.excludeBudget = t.excludeBudget;
    snapshot.excludeExIn = t.excludeExIn;
    snapshot.tags = t.tags;
    snapshot.exi = t.exi;
    return resolveTemplatePrefill(accounts, exists, categories, snapshot, liveTags);
}

QCoro::Task<qint64> TemplateRemarkService::saveTemplate(QString commandId, std::optional<qint64> id,
                                                        TemplateDraft draft)
{
    // The arguments are taken by value because a coroutine keeps such copies while it is
    // suspended, whereas a reference might outlive what it refers to.
    const QString result = co_await awaitCommand(m_db, std::move(commandId), saveTemplateCommand(id, draft));
    co_return resultAsId(result);
}

QCoro::Task<> TemplateRemarkService::deleteTemplate(QString commandId, qint64 id)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteTemplateCommand(id));
}

QCoro::Task<> TemplateRemarkService::reorderTemplates(QString commandId, QList<qint64> ids)
{
    co_await awaitCommand(m_db, std::move(commandId), reorderTemplatesCommand(ids));
}

QCoro::Task<> TemplateRemarkService::setTemplateAutoSave(QString commandId, qint64 id, bool enabled)
{
    co_await awaitCommand(m_db, std::move(commandId), setTemplateAutoSaveCommand(id, enabled));
}

QCoro::Task<QString> TemplateRemarkService::applyTemplateInstant(QString commandId, qint64 templateId,
                                                                 std::optional<qint64> recordTimeMs)
{
    // The command is built in its own statement because it reads commandId, which the next line
    // moves from. Within one call the order of evaluating arguments isn't fixed, so the id could
    // already be empty.
    Command command = applyTemplateInstantCommand(commandId, templateId, recordTimeMs);
    const QString recordId = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    co_return recordId;
}

QCoro::Task<std::optional<db::RecordTemplate>> TemplateRemarkService::getTemplate(qint64 id)
{
    auto body = [id](Connection& c) -> std::optional<db::RecordTemplate> {
        auto rows = c.selectRows(db::RecordTemplatesTable(), QStringLiteral("WHERE id = ?1"), {id});
        // A missing template is an ordinary empty answer here, not the conflict that
        // requireTemplate throws.
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    };
    std::optional<db::RecordTemplate> t = co_await m_db->read(std::move(body));
    co_return t;
}

std::unique_ptr<db::Subscription>
TemplateRemarkService::watchTemplates(std::optional<qint64> bookId, std::optional<int> type,
                                      std::function<void(std::vector<db::RecordTemplate>)> onResult,
                                      std::function<void(std::exception_ptr)> onError)
{
    auto query = [bookId, type](Connection& c) {
        QStringList where;
        db::SqlArgs args;
        if (bookId) {
            // The value is added first, so the list's size is the number of its placeholder. With
            // both filters the book is ?1 and the type ?2; with the type alone, the type is ?1.
            args.push_back(*bookId);
            where << QStringLiteral("book_id = ?%1").arg(args.size());
        }
        if (type) {
            args.push_back(qint64(*type));
            where << QStringLiteral("type = ?%1").arg(args.size());
        }
        const QString tail =
            where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND "));
        // Sorted here by place, then id (as ORDER BY sort, id would): SQLite's
        // sorter would copy every column of every row first.
        std::vector<db::RecordTemplate> rows = c.selectRows(db::RecordTemplatesTable(), tail, args);
        std::sort(rows.begin(), rows.end(), [](const db::RecordTemplate& a, const db::RecordTemplate& b) {
            // std::sort doesn't keep the order of equal elements, so the id is needed to give
            // templates with the same place a fixed order.
            return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
        });
        return rows;
    };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

QCoro::Task<entry::TemplatePrefill> TemplateRemarkService::buildTemplatePrefill(qint64 templateId)
{
    auto body = [templateId](Connection& c) { return buildTemplatePrefillIn(c, templateId); };
    entry::TemplatePrefill prefill = co_await m_db->read(std::move(body));
    co_return prefill;
}

QCoro::Task<qint64> TemplateRemarkService::createRemark(QString commandId, QString content, qint64 categoryId,
                                                        qint64 usedTimes)
{
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), createRemarkCommand(content, categoryId, usedTimes));
    co_return resultAsId(result);
}

QCoro::Task<> TemplateRemarkService::updateRemark(QString commandId, qint64 id, QString content, qint64 categoryId,
                                                  qint64 usedTimes)
{
    co_await awaitCommand(m_db, std::move(commandId), updateRemarkCommand(id, content, categoryId, usedTimes));
}

QCoro::Task<> TemplateRemarkService::deleteRemark(QString commandId, qint64 id)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteRemarkCommand(id));
}

QCoro::Task<qint64> TemplateRemarkService::recordRemarkUsage(QString commandId, QString content, qint64 categoryId)
{
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), recordRemarkUsageCommand(content, categoryId));
    // For blank text runRemarkUsage answers "-1", so that value means nothing was counted.
    co_return resultAsId(result);
}

std::unique_ptr<db::Subscription>
TemplateRemarkService::watchAllRemarks(std::optional<qint64> categoryId,
                                       std::function<void(std::vector<db::Remark>)> onResult,
                                       std::function<void(std::exception_ptr)> onError)
{
    auto query = [categoryId](Connection& c) {
        if (categoryId)
            return remarksQuery(c, QStringLiteral("WHERE record_cat_id = ?1"), {*categoryId});
        return remarksQuery(c, QString(), {});
    };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription>
TemplateRemarkService::watchRemarksForCategory(qint64 categoryId, std::function<void(std::vector<db::Remark>)> onResult,
                                               std::function<void(std::exception_ptr)> onError)
{
    auto query = [categoryId](Connection& c) {
        // Adds the remarks filed under -1 to the category's own: category 7 gets the rows with 7
        // and with -1, mixed by use count. A row meets the condition once at most, so passing -1
        // itself gives no duplicates.
        return remarksQuery(c, QStringLiteral("WHERE record_cat_id = ?1 OR record_cat_id = -1"), {categoryId});
    };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

} // namespace zm::templates
