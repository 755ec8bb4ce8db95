/*
 * Builds the exact bytes {"tables":{...},"attachments":{...}} and hashes them, then, separately,
 * compares a snapshot with the rows of a new installation. Tables are written in the fixed order
 * of syncTableNames and attachments in sorted order, so equal data gives equal bytes. The
 * whole-text digest and the piecewise one share startSyncDigest and finishSyncDigest, which keeps
 * their framing identical.
 */
#include "domain/sync/sync_digest.h"

#include "core/canonical_json.h"
#include "core/failure.h"
#include "domain/backup/archive_paths.h"
#include "domain/sync/attachment_objects.h"

#include "core/sha256.h"

namespace zm::sync {

// The order is part of the digest: swapping two names changes the result for unchanged data, and
// devices with different lists would no longer agree.
const std::array<QString, kSyncTableCount>& syncTableNames()
{
    static const std::array<QString, kSyncTableCount> names{
        QStringLiteral("account_book"),
        QStringLiteral("record"),
        QStringLiteral("asset"),
        QStringLiteral("record_category"),
        QStringLiteral("budget"),
        QStringLiteral("tag"),
        QStringLiteral("tag_record"),
        QStringLiteral("installment"),
        QStringLiteral("record_period"),
        QStringLiteral("reminder_event"),
        QStringLiteral("record_template"),
        QStringLiteral("bank_card"),
        QStringLiteral("wish"),
        QStringLiteral("remark"),
        QStringLiteral("money_save_plan"),
        QStringLiteral("money_save_plan_record"),
        QStringLiteral("asset_book"),
        QStringLiteral("stat_story"),
        QStringLiteral("auto_map"),
        QStringLiteral("import_platform"),
        QStringLiteral("note"),
        QStringLiteral("currency"),
    };
    return names;
}

QByteArray canonicalSyncAttachmentsText(const QMap<QString, QString>& attachmentChecksums)
{
    // QString orders by UTF-16 code units, the order the digest fixes.
    QMap<QString, QString> sorted;
    // Normalising can change the order of the keys, hence the second map. The loop runs in the
    // order of the raw keys and insert overwrites, so of two raw keys with the same normalised
    // path the one that sorts later wins.
    for (auto it = attachmentChecksums.cbegin(); it != attachmentChecksums.cend(); ++it) {
        const QString path = backup::normalizeAttachmentArchivePath(it.key());
        const QString checksum = it.value().trimmed().toLower();
        if (!isHex64LowerOrUpper(checksum))
            throwValidation(QStringLiteral("附件摘要格式无效：") + path);
        sorted.insert(path, checksum);
    }
    QByteArray out;
    // A size estimate only: an entry has 64 hex digits, four quotes, a colon and a comma, which
    // leaves 26 bytes for the path. Longer paths just make the array grow. The 2 is for the
    // braces.
    out.reserve(sorted.size() * 96 + 2);
    out.append('{');
    bool first = true;
    for (auto it = sorted.cbegin(); it != sorted.cend(); ++it) {
        if (!first)
            out.append(',');
        first = false;
        jsontext::appendCanonicalString(out, it.key());
        out.append(':');
        jsontext::appendCanonicalString(out, it.value());
    }
    out.append('}');
    return out;
}

QByteArray canonicalSyncTablesText(const Json& tables)
{
    QByteArray out;
    out.append('{');
    bool first = true;
    for (const QString& name : syncTableNames()) {
        if (!first)
            out.append(',');
        first = false;
        jsontext::appendCanonicalString(out, name);
        out.append(':');
        const std::string key = name.toStdString();
        // A table that is absent, null or an empty list gives the same "[]", so a snapshot that
        // leaves out "wish" has the digest of one that lists it without rows. If `tables` is no
        // object, every table is written as empty.
        auto it = tables.is_object() ? tables.find(key) : tables.end();
        if (it == tables.end() || it->is_null())
            out.append("[]", 2);
        else
            jsontext::appendCanonicalJson(out, *it);
    }
    out.append('}');
    return out;
}

// Neither text is parsed or checked; both must already be canonical, or the digest will not match
// that of another device.
QString syncDigestOfCanonicalTexts(const QByteArray& tablesText, const QByteArray& attachmentsText)
{
    crypto::Sha256 hash;
    startSyncDigest(hash);
    hash.addData(tablesText);
    return finishSyncDigest(hash, attachmentsText);
}

// The first of the three steps: this prefix, then the tables text including its own braces, then
// finishSyncDigest. Any data added before or between them changes the digest.
void startSyncDigest(crypto::Sha256& hash) { hash.addData(QByteArrayView("{\"tables\":")); }

QString finishSyncDigest(crypto::Sha256& hash, const QByteArray& attachmentsText)
{
    hash.addData(QByteArrayView(",\"attachments\":"));
    hash.addData(attachmentsText);
    hash.addData(QByteArrayView("}"));
    return QString::fromLatin1(hash.result().toHex());
}

QString computeCanonicalSyncDataSha256(const QMap<QString, QString>& attachmentChecksums, const Json& tables)
{
    // Built before the tables, so a bad checksum throws before the larger text is serialised.
    const QByteArray attachments = canonicalSyncAttachmentsText(attachmentChecksums);
    return syncDigestOfCanonicalTexts(canonicalSyncTablesText(tables), attachments);
}

// ---- fresh seed ---------------------------------------------------------------

namespace {

const Json& emptyList()
{
    // Static because tableOf returns a reference, which would dangle if it pointed to a temporary
    // list.
    static const Json empty = Json::array();
    return empty;
}

// The result refers into `tables` and is valid only as long as that is. A member that is not a
// list counts as an empty table.
const Json& tableOf(const Json& tables, const char* name)
{
    if (!tables.is_object())
        return emptyList();
    auto it = tables.find(name);
    if (it == tables.end() || !it->is_array())
        return emptyList();
    return *it;
}

// The column, or `fallback` when it is absent or null.
Json valueOr(const Json& row, const char* column, const Json& fallback)
{
    // The result is a copy because callers pass `fallback` as a temporary, to which a reference
    // must not be returned.
    if (!row.is_object())
        return fallback;
    auto it = row.find(column);
    if (it == row.end() || it->is_null())
        return fallback;
    return *it;
}

// Blank means absent, null or "". A text of spaces or a number such as 0 is not blank.
bool isBlankText(const Json& row, const char* column)
{
    if (!row.is_object())
        return true;
    auto it = row.find(column);
    return it == row.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty());
}

// Value equality of JSON values where an integer never equals a text or a
// boolean (nlohmann's operator== already keeps the kinds apart).
bool same(const Json& a, const Json& b) { return a == b; }

// A column that is absent or null counts as having the seed's value, so a row with fewer columns
// still passes; one changed value, such as another name or start_day, fails.
bool isSeedBook(const Json& row)
{
    return same(valueOr(row, "id", 1), Json(1)) && same(valueOr(row, "name", "日常账本"), Json("日常账本"))
        && same(valueOr(row, "type", 1), Json(1)) && same(valueOr(row, "cover", ""), Json(""))
        && same(valueOr(row, "sort", 1), Json(1)) && same(valueOr(row, "status", 0), Json(0))
        && same(valueOr(row, "start_day", 1), Json(1)) && same(valueOr(row, "display_way", 0), Json(0))
        && isBlankText(row, "extra_info");
}

// `i` is the position in the seed list and must be 0 to 15, as it indexes `names`.
bool isSeedCategory(const Json& row, int i)
{
    static const char* const names[16] = {"餐饮", "购物", "交通",   "娱乐", "零食", "日用品", "生活居家", "话费",
                                          "运动", "医疗", "发红包", "捐款", "工资", "零花钱", "奖金",     "收红包"};
    if (!row.is_object())
        return false;
    auto name = row.find("name");
    auto type = row.find("type");
    // Name and type must be present, unlike the columns below. The first 12 categories have type 0
    // and the last four type 1: position 11 (捐款) gives 0, position 12 (工资) gives 1.
    if (name == row.end() || !same(*name, Json(names[i])) || type == row.end() || !same(*type, Json(i < 12 ? 0 : 1)))
        return false;
    // The flag may be stored as a boolean or as a number, and the two never compare equal, so both
    // forms are tested.
    const Json hide = valueOr(row, "is_hide", nullptr);
    if (same(hide, Json(true)) || same(hide, Json(1)))
        return false;
    // Ids count from 1 and sort from 0: the category at position 3 (娱乐) needs id 4 and sort 3
    // where those columns are given.
    return same(valueOr(row, "id", i + 1), Json(i + 1)) && same(valueOr(row, "sort", i), Json(i))
        && same(valueOr(row, "parent_cat_id", -1), Json(-1)) && same(valueOr(row, "account_book_id", 1), Json(1))
        && same(valueOr(row, "icon", ""), Json("")) && isBlankText(row, "color_fill") && isBlankText(row, "extra_info");
}

} // namespace

// Answers true only if nothing of the user's own is found. decideSyncAction pulls the remote over
// a fresh seed when there is no base, so a wrong true could cost local data.
bool isFreshSeedSnapshot(const Json& tables, qint64 attachmentCount)
{
    if (attachmentCount != 0)
        return false;
    // These and the three tables checked below make up the 22 of syncTableNames. A table added
    // there needs a check here too, or its rows would go unnoticed.
    static const char* const mustBeEmpty[19] = {"record",
                                                "asset",
                                                "budget",
                                                "tag",
                                                "tag_record",
                                                "installment",
                                                "record_period",
                                                "reminder_event",
                                                "record_template",
                                                "bank_card",
                                                "wish",
                                                "remark",
                                                "money_save_plan",
                                                "money_save_plan_record",
                                                "asset_book",
                                                "stat_story",
                                                "auto_map",
                                                "import_platform",
                                                "note"};
    for (const char* name : mustBeEmpty) {
        if (!tableOf(tables, name).empty())
            return false;
    }
    const Json& books = tableOf(tables, "account_book");
    if (books.size() > 1 || (books.size() == 1 && !isSeedBook(books[0])))
        return false;
    // tableOf gives an empty list for an absent table as well, so presence is asked for
    // separately. A seed book with an absent category table passes; with an empty one it fails,
    // since 0 is not 16.
    const bool categoriesPresent = tables.is_object() && tables.contains("record_category");
    if (categoriesPresent) {
        const Json& categories = tableOf(tables, "record_category");
        if (!categories.empty() || !books.empty()) {
            if (categories.size() != 16)
                return false;
            for (int i = 0; i < 16; ++i) {
                // Compared by position, so the seed categories in another order do not pass.
                if (!isSeedCategory(categories[static_cast<size_t>(i)], i))
                    return false;
            }
        }
    }
    const Json& currencies = tableOf(tables, "currency");
    if (currencies.size() > 1)
        return false;
    // Only the code is looked at, and a row without one fails, as null is not "CNY".
    return currencies.empty() || same(valueOr(currencies[0], "code", nullptr), Json("CNY"));
}

} // namespace zm::sync
