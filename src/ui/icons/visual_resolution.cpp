/*
 * Decides which icon, label and colour stand for a category, an account, a bank card or a ledger
 * record. Each resolver tries its sources in a fixed order, from an explicit key through name
 * matching to a default, and the first one that answers wins. Bank cards are resolved through the
 * account rules, and records that have a category through the category rules. A readable stored
 * colour overrides the defaults in the category and account rules, but not in the fixed refund and
 * record-type visuals. The functions keep no state beyond constant tables.
 */
#include "ui/icons/visual_resolution.h"

#include "domain/ledger/record_types.h"
#include "domain/account/account_overview.h"
#include "domain/bank_card/bank_card_visual_meta.h"
#include "domain/account/bank_icon_catalog.h"
#include "ui/icons/catalog_icons.h"
#include "ui/icons/custom_account_image.h"

#include <QRegularExpression>

#include <cmath>

namespace zm::icons {

namespace {

// Glyph names carry a style suffix: "reply" becomes "reply_rounded".
QString rounded(const char* name) { return QLatin1String(name) + QStringLiteral("_rounded"); }

// Text that is not a colour gives the indigo #5C6BC0, so callers always get a usable colour.
QColor colorOf(const QString& hex) { return tryParseCatalogColor(hex).value_or(QColor(0x5C, 0x6B, 0xC0)); }

// The entry supplies key, label and glyph, while the colour comes from the caller, which has
// already weighed the stored colour against the defaults.
CategoryVisual categoryVisual(const CategoryIconSpec& entry, const QColor& color)
{
    return {entry.key, entry.label, entry.glyph, color, formatCatalogColorHex(color)};
}

struct CleanName {
    // The last non-empty piece of the name, or the whole cleaned name when there is none.
    QString leaf;
    std::optional<QString> parent;
};

// Drops bracketed parts and splits "parent·leaf" names.
CleanName cleanCategoryName(const QString& name)
{
    // Full-width and ASCII brackets are matched as separate pairs. Nesting is not followed:
    // "(a(b)c)" loses "(a(b)" and keeps "c)".
    static const QRegularExpression brackets(QStringLiteral("（[^）]*）|\\([^)]*\\)"));
    QString cleaned = name;
    cleaned.remove(brackets);
    cleaned = cleaned.trimmed();
    QStringList pieces;
    // "餐饮·午餐（公司）" gives parent 餐饮 and leaf 午餐. Of three or more pieces only the first and the last
    // are used, and blank pieces do not count.
    for (const QString& piece : cleaned.split(QStringLiteral("·"))) {
        if (!piece.trimmed().isEmpty())
            pieces.append(piece.trimmed());
    }
    CleanName out;
    out.leaf = pieces.isEmpty() ? cleaned : pieces.last();
    if (pieces.size() >= 2)
        out.parent = pieces.first();
    return out;
}

// Blank text comes back as an empty string, not as none; only an absent value stays none.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

// Supplies the general account icon when no more specific one applies: a keyword in the name
// first, then the default for the account type and subtype. The result is a reference, so the
// specs must outlive its use.
const AssetIconSpec& kindEntry(int accountType, const QString& name, std::optional<int> subType)
{
    if (const AssetIconSpec* hit = matchAssetByKeyword(name, accountType, subType))
        return *hit;
    return fallbackAssetSpecForType(accountType, subType);
}

// Fills the fields that all account visuals share. Callers add the picture bytes, the monogram or
// the vector path afterwards.
AssetVisual plainAssetVisual(const QString& key, const QString& label, const QString& glyph, const QColor& color)
{
    AssetVisual v;
    v.key = key;
    v.label = label;
    v.glyph = glyph;
    v.color = color;
    v.colorHex = formatCatalogColorHex(color);
    return v;
}

// Builds the visual for a bundled logo. A readable stored colour wins over the icon's default
// colour.
AssetVisual vectorVisual(int accountType, const std::optional<QString>& colorText,
                         const account::ResolvedVectorIcon& icon)
{
    const AssetIconSpec* entry = assetSpecByKey(icon.canonicalKey);
    // A glyph is set beside the vector path. Logos outside the account catalogue, such as many
    // banks may be, have no glyph of their own and take one by account type.
    const QString glyph = entry
        ? entry->glyph
        : (accountType == ledger::kCreditAccountType ? rounded("credit_card") : rounded("account_balance"));
    const QString label = entry ? entry->label : icon.displayName;
    const QColor color = tryParseCatalogColor(colorText).value_or(colorOf(icon.defaultColorHex));
    AssetVisual v = plainAssetVisual(icon.canonicalKey, label, glyph, color);
    v.vectorAssetPath = icon.assetPath;
    v.insetFraction = icon.insetFraction;
    return v;
}

// The key is returned with its "cat:" prefix even when the lookup came from a bare category key,
// so both spellings give the same visual key.
AssetVisual categoryKeyedAssetVisual(const CategoryIconSpec& entry, const std::optional<QColor>& parsed)
{
    return plainAssetVisual(QStringLiteral("cat:") + entry.key, entry.label, entry.glyph,
                            parsed.value_or(colorOf(entry.colorHex)));
}

// One fixed visual per record type. The label is UTF-8 and must be read with fromUtf8; key, glyph
// and colour are plain ASCII. The glyph is stored without its "_rounded" suffix.
struct RecordTypeRow {
    ledger::RecordType type;
    const char* key;
    const char* label;
    const char* glyph;
    const char* colour;
};

const RecordTypeRow kRecordTypeRows[] = {
    {ledger::RecordType::income, "payments", "收入", "payments", "#2E7D32"},
    {ledger::RecordType::transfer, "transfer", "转账", "swap_horiz", "#1677FF"},
    {ledger::RecordType::reimbursableExpense, "reimbursable", "报销", "receipt_long", "#5C6BC0"},
    {ledger::RecordType::balanceAdjustment, "balance_adjust", "余额变更", "tune", "#78909C"},
    {ledger::RecordType::borrowing, "borrow_in", "借入", "call_received", "#F4511E"},
    {ledger::RecordType::lending, "lend_out", "借出", "call_made", "#00897B"},
    {ledger::RecordType::repayment, "repay", "还款", "credit_score", "#5C6BC0"},
    {ledger::RecordType::collection, "collect", "收款", "savings", "#2E7D32"},
    {ledger::RecordType::advanceIncome, "advance_income", "预收", "schedule", "#2E7D32"},
    {ledger::RecordType::loanInterest, "debt_interest", "借贷利息", "percent", "#F59E0B"},
    {ledger::RecordType::reimbursementDifference, "reimburse_diff", "报销差额", "compare_arrows", "#8E24AA"},
    {ledger::RecordType::fee, "fee", "手续费", "percent", "#78909C"},
    {ledger::RecordType::billInstallment, "bill_installment", "账单分期", "date_range", "#7E57C2"},
    {ledger::RecordType::installmentPrincipal, "installment_principal", "分期本金", "calendar_month", "#7E57C2"},
    {ledger::RecordType::reimbursementReceipt, "reimburse_receipt", "报销收款", "task_alt", "#2E7D32"},
    {ledger::RecordType::advanceExpense, "advance_expense", "预支", "pending_actions", "#FB8C00"},
    {ledger::RecordType::depositInterest, "deposit_interest", "定存收益", "trending_up", "#2E7D32"},
};
// Kept apart from the table because it also serves any record type that has no row there.
const RecordTypeRow kExpenseRow{ledger::RecordType::expense, "expense", "支出", "receipt", "#FF7043"};

} // namespace

// Order and length matter: deterministicColorForName picks by index, so moving, adding or removing
// a colour changes the colour of names already in use.
const QStringList& catalogPalette()
{
    static const QStringList palette{
        QStringLiteral("#FF7043"), QStringLiteral("#EC407A"), QStringLiteral("#42A5F5"), QStringLiteral("#AB47BC"),
        QStringLiteral("#FFA726"), QStringLiteral("#26A69A"), QStringLiteral("#5C6BC0"), QStringLiteral("#29B6F6"),
        QStringLiteral("#66BB6A"), QStringLiteral("#EF5350"), QStringLiteral("#F06292"), QStringLiteral("#FB8C00"),
        QStringLiteral("#2E7D32"), QStringLiteral("#00ACC1"), QStringLiteral("#F59E0B"), QStringLiteral("#E53935"),
        QStringLiteral("#7E57C2"), QStringLiteral("#8D6E63"), QStringLiteral("#1677FF"), QStringLiteral("#07C160"),
    };
    return palette;
}

std::optional<QColor> tryParseCatalogColor(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only one prefix is removed, so "#0x123456" keeps its "0x" and is refused by the digit check
    // below.
    if (t.startsWith(u'#'))
        t = t.mid(1);
    else if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))
        t = t.mid(2);
    QString digits;
    // Each digit is doubled and an opaque alpha is put in front: "#F0A" becomes FFFF00AA, which is
    // red FF, green 00, blue AA.
    if (t.size() == 3) {
        digits = QStringLiteral("FF");
        for (QChar c : t)
            digits += QString(2, c);
    } else if (t.size() == 6) {
        digits = QStringLiteral("FF") + t;
    } else if (t.size() == 8) {
        // Eight digits are read with alpha first. An alpha of 00 is taken as opaque, so "002E7D32"
        // gives the same colour as "#2E7D32" and no fully transparent colour results.
        digits = t.startsWith(QLatin1String("00")) ? QStringLiteral("FF") + t.mid(2) : t;
    } else {
        return std::nullopt;
    }
    // Checked by hand because toUInt has number syntax of its own; here only hexadecimal digits
    // may pass.
    for (QChar c : digits) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    bool ok = false;
    const uint argb = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(argb);
}

// Alpha is dropped, so a translucent colour does not survive a round trip through this text.
// Padding to six digits keeps leading zeros: 0x00897B gives "#00897B", not "#897B".
QString formatCatalogColorHex(const QColor& color)
{
    const uint rgb = color.rgba() & 0xFFFFFFu;
    return QStringLiteral("#") + QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

// The same name gives the same colour on every run, which a seeded hash would not ensure.
QColor deterministicColorForName(const QString& name)
{
    if (name.isEmpty())
        return colorOf(QStringLiteral("#5C6BC0"));
    quint32 h = 0;
    // Works on UTF-16 units; unsigned arithmetic wraps and the mask keeps 31 bits. "A" gives 65,
    // and 65 % 20 = 5 picks #26A69A; "AB" gives 65 * 31 + 66 = 2081, and index 1 picks #EC407A.
    for (QChar c : name)
        h = (h * 31u + c.unicode()) & 0x7FFFFFFFu;
    return colorOf(catalogPalette()[int(h % quint32(catalogPalette().size()))]);
}

// Sources in order: the category's own key, a keyword in the leaf name, the parent's key, a
// keyword in the parent name, then a default. The leaf name comes before the parent's key so that
// a subcategory can show its own icon.
CategoryVisual resolveCategoryVisual(const std::optional<QString>& colorText, const std::optional<QString>& iconKey,
                                     const QString& name, int categoryType, const std::optional<QString>& parentIconKey)
{
    const QString key = normalizeIconKey(iconKey.value_or(QString()));
    const QString parentKey = normalizeIconKey(parentIconKey.value_or(QString()));
    const std::optional<QColor> parsed = tryParseCatalogColor(colorText);
    const CleanName clean = cleanCategoryName(name);

    // Looked up even when an own key exists, because the match can still supply the colour.
    const auto leafHit = matchCategoryByKeyword(clean.leaf, categoryType);
    std::optional<KeywordIconMatch> parentHit;
    if (clean.parent)
        parentHit = matchCategoryByKeyword(*clean.parent, categoryType);

    if (!key.isEmpty()) {
        // The dereference relies on normalizeIconKey returning either an empty string or a key
        // that categorySpecByKey finds. The parent key below depends on the same rule.
        const CategoryIconSpec& entry = *categorySpecByKey(key);
        QColor color;
        // The key fixes the icon, but without a stored colour a keyword match on the name decides
        // the colour before the entry's own default does.
        if (parsed)
            color = *parsed;
        else if (leafHit)
            color = colorOf(leafHit->colorHex);
        else if (parentHit)
            color = colorOf(parentHit->colorHex);
        else
            color = colorOf(entry.colorHex);
        return categoryVisual(entry, color);
    }
    if (leafHit)
        return categoryVisual(*categorySpecByKey(leafHit->iconKey), parsed.value_or(colorOf(leafHit->colorHex)));
    if (!parentKey.isEmpty()) {
        const CategoryIconSpec& entry = *categorySpecByKey(parentKey);
        return categoryVisual(entry, parsed.value_or(colorOf(entry.colorHex)));
    }
    if (parentHit)
        return categoryVisual(*categorySpecByKey(parentHit->iconKey), parsed.value_or(colorOf(parentHit->colorHex)));
    // Unmatched income categories share one wallet icon and one green; other unmatched categories
    // share an icon too, but are told apart by a colour derived from the leaf name.
    if (categoryType == kCategoryIncome)
        return categoryVisual(*categorySpecByKey(QStringLiteral("account_balance_wallet")),
                              parsed.value_or(colorOf(QStringLiteral("#2E7D32"))));
    return categoryVisual(*categorySpecByKey(QStringLiteral("category")),
                          parsed.value_or(deterministicColorForName(clean.leaf)));
}

// Tries a custom picture, a monogram, the key among logos, account icons and categories, then the
// institution named in the account, and last the account kind. A key that leads nowhere is not an
// error: the search goes on with the name.
AssetVisual resolveAssetVisual(int accountType, const QString& name, const std::optional<QString>& colorHex,
                               const std::optional<QString>& iconKey, std::optional<int> subType)
{
    const QString key = iconKey.value_or(QString()).trimmed();
    const std::optional<QColor> parsed = tryParseCatalogColor(colorHex);

    // A custom picture; text that does not decode falls through.
    if (isCustomAssetImageDataUri(key)) {
        if (auto bytes = decodeCustomAssetIconBytes(key)) {
            // A picture still gets the glyph and default colour of the account kind, while its key
            // stays the whole trimmed text.
            const AssetIconSpec& kind = kindEntry(accountType, name, subType);
            AssetVisual v = plainAssetVisual(key, QStringLiteral("自定义图片"), kind.glyph,
                                             parsed.value_or(colorOf(kind.colorHex)));
            v.imageBytes = *bytes;
            return v;
        }
    }
    // A monogram.
    if (key.startsWith(QLatin1String(kMonogramPrefix))) {
        // The key is rebuilt from the normalised text, so the returned key may differ from the
        // stored one. When nothing is left after normalising, the search continues.
        const QString monogram = normalizeAssetCustomText(key.mid(int(qstrlen(kMonogramPrefix))));
        if (!monogram.isEmpty()) {
            const AssetIconSpec& kind = kindEntry(accountType, name, subType);
            AssetVisual v = plainAssetVisual(QLatin1String(kMonogramPrefix) + monogram,
                                             QStringLiteral("文字「") + monogram + QStringLiteral("」"), kind.glyph,
                                             parsed.value_or(colorOf(kind.colorHex)));
            v.monogram = monogram;
            return v;
        }
    }
    if (!key.isEmpty()) {
        // Logos come first, so a key known both as a logo and as an account icon shows the logo.
        // The raw colour text is passed on because vectorVisual applies the icon's own default.
        if (auto icon = account::resolveBundledVectorIcon(key))
            return vectorVisual(accountType, colorHex, *icon);
        if (const AssetIconSpec* entry = assetSpecByKey(key))
            return plainAssetVisual(entry->key, entry->label, entry->glyph, parsed.value_or(colorOf(entry->colorHex)));
        if (key.startsWith(QLatin1String("cat:"))) {
            // Skips the four characters of "cat:". A prefixed key that normalises to nothing goes
            // straight to the name lookup and is not tried as a bare key.
            const QString categoryKey = normalizeIconKey(key.mid(4));
            if (!categoryKey.isEmpty())
                return categoryKeyedAssetVisual(*categorySpecByKey(categoryKey), parsed);
        } else if (const CategoryIconSpec* entry = categorySpecByKey(key)) {
            return categoryKeyedAssetVisual(*entry, parsed);
        } else if (const CategoryIconSpec* lowered = categorySpecByKey(key.toLower())) {
            return categoryKeyedAssetVisual(*lowered, parsed);
        }
    }
    if (auto match = account::matchReviewedInstitution(name, accountType)) {
        if (auto icon = account::resolveBundledVectorIcon(match->iconKey))
            return vectorVisual(accountType, colorHex, *icon);
    }
    const AssetIconSpec& kind = kindEntry(accountType, name, subType);
    // The general account kind may itself have a bundled logo, which is preferred to its glyph.
    if (auto icon = account::resolveBundledVectorIcon(kind.key))
        return vectorVisual(accountType, colorHex, *icon);
    return plainAssetVisual(kind.key, kind.label, kind.glyph, parsed.value_or(colorOf(kind.colorHex)));
}

// Card kind 1 is treated as a credit account and every other kind as type 0. The last field of the
// result is true only when the logo was found from the bank name.
BankCardVisual resolveBankCardVisual(const std::optional<QString>& metaText, const QString& bankName, int cardKind)
{
    const bank_card::BankCardVisualMeta meta = bank_card::tryParseBankCardVisualMeta(metaText);
    const int accountType = cardKind == 1 ? int(ledger::kCreditAccountType) : 0;
    // A stored key is handed back beside the visual. The flag stays false even when that key is
    // unknown and resolveAssetVisual falls back to the bank name.
    if (meta.iconKey)
        return {resolveAssetVisual(accountType, bankName, meta.colorHex, meta.iconKey), meta.iconKey, false};
    const QString name = bankName.trimmed();
    if (!name.isEmpty()) {
        if (auto match = account::matchReviewedInstitution(name, accountType, true)) {
            if (auto icon = account::resolveBundledVectorIcon(match->iconKey))
                return {vectorVisual(accountType, meta.colorHex, *icon), std::nullopt, true};
        }
    }
    // Reached when the name is blank or yields no logo. The generic key goes through the normal
    // account lookup, so the stored colour still applies.
    const QString fallbackKey = cardKind == 1 ? QStringLiteral("credit_card") : QStringLiteral("bank_card");
    return {resolveAssetVisual(accountType, bankName, meta.colorHex, fallbackKey), std::nullopt, false};
}

CategoryVisual resolveRecordTypeVisual(const std::optional<QString>& colorText,
                                       const std::optional<QString>& categoryIconKey,
                                       const std::optional<QString>& categoryName, bool refund,
                                       const std::optional<QString>& parentIconKey, int recordTypeCode,
                                       int recordSubType)
{
    const ledger::RecordType recordType = ledger::recordTypeOf(recordTypeCode);
    const QString name = trimmedOrNone(categoryName).value_or(QString());
    // Comes before all other rules: a name starting with 退款 is shown as a refund whatever the
    // record type, and the stored colour is not used.
    if (refund || name.startsWith(QStringLiteral("退款"))) {
        const QColor c = colorOf(QStringLiteral("#00897B"));
        return {QStringLiteral("refund"), QStringLiteral("退款"), rounded("reply"), c, formatCatalogColorHex(c)};
    }
    // The placeholder name 未分类 does not count as a category, so such a record gets its record-type
    // visual unless it or its parent has a key.
    const bool hasCategory = (categoryIconKey && !categoryIconKey->trimmed().isEmpty())
        || (parentIconKey && !parentIconKey->trimmed().isEmpty())
        || (!name.isEmpty() && name != QStringLiteral("未分类"));
    const bool categorised = recordType == ledger::RecordType::expense || recordType == ledger::RecordType::income
        || recordType == ledger::RecordType::reimbursableExpense || recordType == ledger::RecordType::advanceIncome
        || recordType == ledger::RecordType::advanceExpense;
    // Transfers, loans, fees and the other types skip this step even when they carry a category,
    // since their type says more than the category would.
    if (categorised && hasCategory) {
        const int categoryType =
            (recordType == ledger::RecordType::income || recordType == ledger::RecordType::advanceIncome)
            ? kCategoryIncome
            : kCategoryExpense;
        return resolveCategoryVisual(colorText, categoryIconKey, name, categoryType, parentIconKey);
    }
    // Starts with the expense row, which stays in place when no table row has the type.
    const RecordTypeRow* row = &kExpenseRow;
    for (const RecordTypeRow& r : kRecordTypeRows) {
        if (r.type == recordType)
            row = &r;
    }
    QString colour = QLatin1String(row->colour);
    // Loan interest with subtype 1 is shown in the income green instead of the amber of its row.
    if (recordType == ledger::RecordType::loanInterest && recordSubType == 1)
        colour = QStringLiteral("#2E7D32");
    const QColor c = colorOf(colour);
    return {QLatin1String(row->key), QString::fromUtf8(row->label), rounded(row->glyph), c, formatCatalogColorHex(c)};
}

// Picks the text or icon colour that stays readable on the given fill, from its relative
// luminance.
QColor selectedForegroundOn(const QColor& color)
{
    // The toolkit's brightness estimate: light when (L + 0.05)^2 > 0.15.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    // The cut lies at a luminance of about 0.337. White gives 1.05 squared, about 1.10, and gets
    // near-black; #2E7D32 has a luminance of about 0.155, gives about 0.04 and gets white.
    const bool light = (luminance + 0.05) * (luminance + 0.05) > 0.15;
    return light ? QColor::fromRgba(0xDD000000u) : QColor(Qt::white);
}

QColor unselectedAvatarColor(const QColor& color, bool darkTheme)
{
    // Only this dark green is replaced by the lighter #66BB6A for dark themes. Alpha is masked out
    // of the comparison, so it does not affect the match.
    if (darkTheme && (color.rgba() & 0xFFFFFFu) == 0x2E7D32u)
        return QColor::fromRgba(0xFF66BB6Au | (color.rgba() & 0xFF000000u));
    return color;
}

// Lists the glyphs named directly in this code, not those taken from the catalogues. A new
// rounded() literal in a resolver must be added here as well; table rows are picked up by the
// loop.
QStringList glyphNamesUsedByVisualRules()
{
    QStringList names{rounded("reply"), rounded("credit_card"), rounded("account_balance")};
    names.append(QString::fromLatin1(kExpenseRow.glyph) + QStringLiteral("_rounded"));
    for (const RecordTypeRow& r : kRecordTypeRows)
        names.append(rounded(r.glyph));
    // Rows may share a glyph: "percent" serves both loan interest and fees.
    names.removeDuplicates();
    return names;
}

} // namespace zm::icons
