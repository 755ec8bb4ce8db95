/*
 * Turns a stored JSON preference text into a DiyToolbarConfig value and back, and answers
 * questions about it. The static action table supplies keys, labels and default flags to the code
 * here. Decoding filters the raw entries, then hands them to the constructor, which completes the
 * list so that each action appears exactly once; the editing methods rely on that and keep it.
 * Edits return a modified copy and leave the original as it was. DiyToolbarChanges carries only
 * selected parts between configs, and resolveEffectiveDefaultAccountId checks the stored account
 * against the current accounts and bindings.
 */
#include "domain/entry/entry_preferences.h"

#include "core/failure.h"
#include "domain/ledger/account_codes.h"
#include "core/json_text.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace zm::entry {

using Json = nlohmann::ordered_json;

namespace {

// One row of the action table. The key goes into the stored document, so changing one makes decode
// drop entries saved under the old text.
struct ActionInfo {
    DiyToolbarAction action;
    const char* key;
    const char* label;
    bool defaultEnabled;
};

// Rows must stand in enum order, because info() uses the enum value as the index. A row out of
// place would give one action the key, label and default of another. The row order is also the
// order in which missing items are appended.
const ActionInfo kActions[kDiyToolbarActionCount] = {
    {DiyToolbarAction::tags, "tags", "标签", true},
    {DiyToolbarAction::images, "images", "图片", true},
    {DiyToolbarAction::discount, "discount", "优惠", true},
    {DiyToolbarAction::location, "location", "位置", true},
    {DiyToolbarAction::excludeBudget, "exclude_budget", "不计入预算", true},
    {DiyToolbarAction::excludeExIn, "exclude_ex_in", "不计入收支", true},
    {DiyToolbarAction::currency, "currency", "多币种", true},
    {DiyToolbarAction::templates, "templates", "模板", true},
    {DiyToolbarAction::frequentRemarks, "frequent_remarks", "常用备注", false},
    {DiyToolbarAction::keypadMultiplyDivide, "keypad_mul_div", "乘除运算", false},
    {DiyToolbarAction::autoSelectFirstCategory, "auto_select_first_cat", "默认选中首个分类", false},
};

// Does no range check, so the value must be a real enumerator from 0 to 10.
const ActionInfo& info(DiyToolbarAction action) { return kActions[int(action)]; }

// Keeps the caller's order and then fills the gaps from the table. For example, [location off,
// tags on, location on] becomes location off, tags on, followed by images, discount and the rest
// at their default flags.
QList<DiyToolbarItem> normaliseItems(const QList<DiyToolbarItem>& items)
{
    QList<DiyToolbarItem> out;
    bool seen[kDiyToolbarActionCount] = {};
    for (const auto& item : items) {
        const int index = int(item.action);
        // The range tests must come before seen[index], since an enum cast from a bad integer
        // would otherwise read outside the array.
        if (index < 0 || index >= kDiyToolbarActionCount || seen[index])
            continue;
        seen[index] = true;
        out << item;
    }
    for (const auto& a : kActions) {
        if (!seen[int(a.action)])
            out << DiyToolbarItem{a.action, a.defaultEnabled};
    }
    return out;
}

// Accepts a whole decimal or 0x-prefixed number with an optional sign; anything else, or a value
// that overflows, gives -1. "42" gives 42, "0x1F" gives 31 and "12abc" gives -1.
qint64 parseAccountIdText(const QString& raw)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+\\z"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)\\z"));
    const QString text = raw.trimmed();
    bool ok = false;
    if (decimal.match(text).hasMatch()) {
        const qint64 v = text.toLongLong(&ok, 10);
        return ok ? v : -1;
    }
    if (auto m = hex.match(text); m.hasMatch()) {
        const qint64 v = m.captured(2).toLongLong(&ok, 16);
        if (!ok)
            return -1;
        // The sign was captured apart from the digits, so v is never negative here and negating it
        // cannot overflow.
        return m.captured(1) == QLatin1String("-") ? -v : v;
    }
    return -1;
}

qint64 readAccountId(const Json& obj)
{
    auto it = obj.find("defaultAccountId");
    if (it == obj.end())
        return -1;
    const Json& v = *it;
    // This test must precede is_number_integer(), which is also true for unsigned values. Without
    // it, a number above the qint64 maximum would be converted to a wrong id instead of giving -1.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? -1 : qint64(u);
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // Converting a double outside the qint64 range is undefined behaviour. The bound lies
        // slightly below 2^63, so the cast below stays in range; 12.9 has already been truncated
        // to 12.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return -1;
        return qint64(d);
    }
    if (v.is_string())
        return parseAccountIdText(jsontext::stringOf(v));
    return -1;
}

} // namespace

const QList<DiyToolbarAction>& allDiyToolbarActions()
{
    // Built once on the first call; callers share a reference to the same list.
    static const QList<DiyToolbarAction> all = [] {
        QList<DiyToolbarAction> list;
        for (const auto& a : kActions)
            list << a.action;
        return list;
    }();
    return all;
}

QString diyToolbarActionKey(DiyToolbarAction action) { return QString::fromUtf8(info(action).key); }
QString diyToolbarActionLabel(DiyToolbarAction action) { return QString::fromUtf8(info(action).label); }
bool diyToolbarActionDefaultEnabled(DiyToolbarAction action) { return info(action).defaultEnabled; }
// Depends on the pills being the first seven enumerators: currency is 6 and passes, templates is 7
// and does not. A new pill must be inserted before templates and the count raised with it.
bool isSortableToolbarPill(DiyToolbarAction action) { return int(action) < kDiyToolbarPillCount; }

std::optional<DiyToolbarAction> diyToolbarActionFromKey(const QString& key)
{
    for (const auto& a : kActions) {
        if (key == QLatin1String(a.key))
            return a.action;
    }
    return std::nullopt;
}

QString recordDatePickerStyleKey(RecordDatePickerStyle style)
{
    return style == RecordDatePickerStyle::wheel ? QStringLiteral("wheel") : QStringLiteral("calendar");
}

QString recordTimePickerStyleKey(RecordTimePickerStyle style)
{
    return style == RecordTimePickerStyle::dial ? QStringLiteral("dial") : QStringLiteral("wheel");
}

RecordDatePickerStyle recordDatePickerStyleFromKey(const Json& value)
{
    // The type test has to come first, because get<std::string>() throws on a JSON value that is
    // not a string. A null, which decode passes for an absent field, therefore selects calendar.
    return value.is_string() && value.get<std::string>() == "wheel" ? RecordDatePickerStyle::wheel
                                                                    : RecordDatePickerStyle::calendar;
}

RecordTimePickerStyle recordTimePickerStyleFromKey(const Json& value)
{
    return value.is_string() && value.get<std::string>() == "dial" ? RecordTimePickerStyle::dial
                                                                   : RecordTimePickerStyle::wheel;
}

DiyToolbarConfig::DiyToolbarConfig(QList<DiyToolbarItem> items, RecordDatePickerStyle datePickerStyle,
                                   RecordTimePickerStyle timePickerStyle, bool autoSelectDefaultAccount,
                                   qint64 defaultAccountId)
    : m_items(normaliseItems(items)), m_datePickerStyle(datePickerStyle), m_timePickerStyle(timePickerStyle),
      m_autoSelectDefaultAccount(autoSelectDefaultAccount),
      m_defaultAccountId(defaultAccountId < 1 ? -1 : defaultAccountId)
{}

DiyToolbarConfig DiyToolbarConfig::defaults()
{
    // The empty item list makes the constructor append every action in table order.
    return DiyToolbarConfig({}, RecordDatePickerStyle::calendar, RecordTimePickerStyle::wheel, false, -1);
}

// Decides first where the items come from, then reads the other fields, then filters the entries.
// The "version" field is not consulted.
DiyToolbarConfig DiyToolbarConfig::decode(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return defaults();
    const auto decoded = jsontext::tryParse(*text);
    if (!decoded)
        return defaults();
    const Json& root = *decoded;

    Json source = Json::array();
    if (root.is_object()) {
        auto items = root.find("items");
        if (items != root.end()) {
            // An "items" value of the wrong type rejects the whole document, so valid picker
            // styles or an account beside it are dropped as well.
            if (!items->is_array())
                return defaults();
            // An object without "items" but with one of the four other fields goes on with an
            // empty source: it gets the default items and keeps those settings. An object with
            // none of them is treated as no preferences.
            source = *items;
        } else if (!root.contains("datePickerStyle") && !root.contains("timePickerStyle")
                   && !root.contains("autoSelectDefaultAccount") && !root.contains("defaultAccountId")) {
            return defaults();
        }
    } else if (root.is_array()) {
        // A bare array is taken as the item list itself; styles and account then keep the defaults
        // set below.
        source = root;
    } else {
        return defaults();
    }

    RecordDatePickerStyle date = RecordDatePickerStyle::calendar;
    RecordTimePickerStyle time = RecordTimePickerStyle::wheel;
    bool autoSelect = false;
    qint64 accountId = -1;
    // value() throws on a JSON array, hence the guard. An absent field comes back as null, which
    // each reader turns into its default.
    if (root.is_object()) {
        date = recordDatePickerStyleFromKey(root.value("datePickerStyle", Json()));
        time = recordTimePickerStyleFromKey(root.value("timePickerStyle", Json()));
        const Json flag = root.value("autoSelectDefaultAccount", Json());
        autoSelect = flag.is_boolean() && flag.get<bool>();
        accountId = readAccountId(root);
    }

    QList<DiyToolbarItem> items;
    // Entries with an unknown key or a wrong shape are skipped one by one without affecting the
    // others. Duplicates may pass, as the constructor keeps the first.
    for (const auto& element : source) {
        if (element.is_object()) {
            auto key = element.find("key");
            if (key == element.end() || !key->is_string())
                continue;
            auto action = diyToolbarActionFromKey(jsontext::stringOf(*key));
            if (!action)
                continue;
            auto enabled = element.find("enabled");
            // A missing or non-boolean flag falls back to the action's own default, so
            // {"key":"templates"} is on while {"key":"frequent_remarks"} is off.
            const bool flag = (enabled != element.end() && enabled->is_boolean())
                ? enabled->get<bool>()
                : diyToolbarActionDefaultEnabled(*action);
            items << DiyToolbarItem{*action, flag};
        } else if (element.is_string()) {
            // A plain string means the action is on, even where its default is off:
            // "frequent_remarks" as text enables it.
            if (auto action = diyToolbarActionFromKey(jsontext::stringOf(element)))
                items << DiyToolbarItem{*action, true};
        }
    }
    return DiyToolbarConfig(items, date, time, autoSelect, accountId);
}

Json DiyToolbarConfig::toJson() const
{
    // ordered_json writes fields in insertion order, so the order of these assignments is the
    // order in the stored text.
    Json obj = Json::object();
    obj["version"] = 1;
    Json items = Json::array();
    for (const auto& item : m_items) {
        Json entry = Json::object();
        entry["key"] = info(item.action).key;
        entry["enabled"] = item.enabled;
        items.push_back(std::move(entry));
    }
    obj["items"] = std::move(items);
    obj["datePickerStyle"] = recordDatePickerStyleKey(m_datePickerStyle).toStdString();
    obj["timePickerStyle"] = recordTimePickerStyleKey(m_timePickerStyle).toStdString();
    obj["autoSelectDefaultAccount"] = m_autoSelectDefaultAccount;
    obj["defaultAccountId"] = m_defaultAccountId;
    return obj;
}

QString DiyToolbarConfig::encode() const { return jsontext::dump(toJson()); }

bool DiyToolbarConfig::isEnabled(DiyToolbarAction action) const
{
    for (const auto& item : m_items) {
        if (item.action == action)
            return item.enabled;
    }
    return diyToolbarActionDefaultEnabled(action);
}

DiyToolbarConfig DiyToolbarConfig::setEnabled(DiyToolbarAction action, bool enabled) const
{
    DiyToolbarConfig copy = *this;
    // The non-const loop makes the copy's list detach from the shared data, so the config this was
    // called on keeps its flags.
    for (auto& item : copy.m_items) {
        if (item.action == action)
            item.enabled = enabled;
    }
    return copy;
}

QList<DiyToolbarItem> DiyToolbarConfig::sortableItems() const
{
    QList<DiyToolbarItem> pills;
    for (const auto& item : m_items) {
        if (isSortableToolbarPill(item.action))
            pills << item;
    }
    return pills;
}

QList<DiyToolbarItem> DiyToolbarConfig::fixedSwitchItems() const
{
    QList<DiyToolbarItem> switches;
    // Walks the table rather than m_items, so the position of a switch in the stored document has
    // no effect on the result.
    for (const auto& a : kActions) {
        if (!isSortableToolbarPill(a.action))
            switches << DiyToolbarItem{a.action, isEnabled(a.action)};
    }
    return switches;
}

DiyToolbarConfig DiyToolbarConfig::moveSortableItem(int from, int to) const
{
    QList<DiyToolbarItem> pills = sortableItems();
    // The range check runs before the equality check, so equal positions outside the pills also
    // throw.
    if (from < 0 || to < 0 || from >= pills.size() || to >= pills.size())
        throw Failure(FailureCode::validation, QStringLiteral("工具栏排序位置无效"));
    if (from == to)
        return *this;
    // The pill is taken out and reinserted: with A, B, C, D, moving 0 to 2 gives B, C, A, D.
    pills.move(from, to);
    DiyToolbarConfig copy = *this;
    // Pills and switches together cover every action once, so the list needs no further
    // normalising. Switches that stood between pills move behind them; a move onto the same
    // position returned earlier and leaves such a mix alone.
    copy.m_items = pills + fixedSwitchItems();
    return copy;
}

DiyToolbarConfig DiyToolbarConfig::copyWithStyles(RecordDatePickerStyle datePickerStyle,
                                                  RecordTimePickerStyle timePickerStyle) const
{
    DiyToolbarConfig copy = *this;
    copy.m_datePickerStyle = datePickerStyle;
    copy.m_timePickerStyle = timePickerStyle;
    return copy;
}

DiyToolbarConfig DiyToolbarConfig::copyWithDefaultAccount(bool autoSelectDefaultAccount, qint64 defaultAccountId) const
{
    DiyToolbarConfig copy = *this;
    copy.m_autoSelectDefaultAccount = autoSelectDefaultAccount;
    // This path does not run the constructor's initialisers, so the rule for ids below 1 is
    // applied again.
    copy.m_defaultAccountId = defaultAccountId < 1 ? -1 : defaultAccountId;
    return copy;
}

DiyToolbarConfig DiyToolbarConfig::copyWith(const DiyToolbarChanges& changes) const
{
    DiyToolbarConfig copy = *this;
    // Items go through the constructor because a caller's list may be incomplete or hold
    // duplicates. The later steps build on this copy, so several changes combine.
    if (changes.items)
        copy = DiyToolbarConfig(*changes.items, m_datePickerStyle, m_timePickerStyle, m_autoSelectDefaultAccount,
                                m_defaultAccountId);
    if (changes.pickerStyles)
        copy = copy.copyWithStyles(changes.pickerStyles->date, changes.pickerStyles->time);
    if (changes.defaultAccount)
        copy = copy.copyWithDefaultAccount(changes.defaultAccount->autoSelect, changes.defaultAccount->accountId);
    return copy;
}

DiyToolbarChanges DiyToolbarChanges::between(const DiyToolbarConfig& base, const DiyToolbarConfig& next)
{
    DiyToolbarChanges c;
    // List comparison respects order, so a mere reordering counts as a change of items. The styles
    // and the account are compared as pairs: a new date style also carries the current time style.
    if (base.items() != next.items())
        c.items = next.items();
    if (base.pickerStyles() != next.pickerStyles())
        c.pickerStyles = next.pickerStyles();
    if (base.defaultAccount() != next.defaultAccount())
        c.defaultAccount = next.defaultAccount();
    return c;
}

DiyToolbarChanges DiyToolbarChanges::allOf(const DiyToolbarConfig& config)
{
    return DiyToolbarChanges{config.items(), config.pickerStyles(), config.defaultAccount()};
}

size_t qHash(const DiyToolbarConfig& config, size_t seed) noexcept
{
    // Covers the same fields as operator==, so equal configs hash alike. Any field added to the
    // class belongs here too if equal hashes are to stay rare among differing configs.
    size_t items = 0;
    for (const auto& item : config.items())
        items = qHashMulti(items, int(item.action), item.enabled);
    return qHashMulti(seed, items, int(config.datePickerStyle()), int(config.timePickerStyle()),
                      config.autoSelectDefaultAccount(), config.defaultAccountId());
}

// Runs through the conditions in turn and returns -1 at the first that fails, so the caller has
// one value for "preselect nothing".
qint64 resolveEffectiveDefaultAccountId(const QHash<qint64, QSet<qint64>>& bindings,
                                        const QList<DiyAccountRef>& accounts, qint64 bookId,
                                        const DiyToolbarConfig& config)
{
    if (!config.autoSelectDefaultAccount())
        return -1;
    const qint64 id = config.defaultAccountId();
    if (id < 1)
        return -1;
    const DiyAccountRef* found = nullptr;
    for (const auto& account : accounts) {
        if (account.id == id) {
            found = &account;
            break;
        }
    }
    if (!found || found->status != ledger::kAccountActive || found->type == ledger::kLoanAccountType)
        return -1;
    // value() gives an empty set for an account without an entry. With 7 bound to books 1 and 2,
    // account 7 resolves in book 2 but gives -1 in book 3.
    const QSet<qint64> books = bindings.value(id);
    if (!books.isEmpty() && !books.contains(bookId))
        return -1;
    return id;
}

} // namespace zm::entry
