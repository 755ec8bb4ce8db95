/*
 * Holds the icon tables for categories and accounts and finds an entry by key, by a loosely
 * written key or by words in a name. The tables are function-local statics: the grouped categories
 * are flattened into a catalog, and a hash maps each key to its position there, so a lookup
 * returns a pointer that stays valid while the program runs. The name matchers are ordered rule
 * lists in which the first hit wins, so the place of a rule matters as much as its words. When an
 * account name matches nothing, fallbackAssetSpecForType still gives an entry from the account
 * type.
 */
#include "ui/icons/catalog_icons.h"

#include "domain/account/account_overview.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace zm::icons {

namespace {

// Adds the suffix of the rounded glyph set: "restaurant" becomes "restaurant_rounded". Names must
// be plain Latin-1.
QString glyphOf(const char* materialName) { return QLatin1String(materialName) + QStringLiteral("_rounded"); }

// One table line as raw literals. The label is UTF-8 and the other two are Latin-1, which is why
// group converts them with different functions.
struct CategoryRow {
    const char* key;
    const char* label;
    const char* colour;
};

CategoryIconGroup group(const char* label, std::vector<CategoryRow> rows)
{
    CategoryIconGroup g{QString::fromUtf8(label), {}};
    for (const CategoryRow& r : rows) {
        const QString key = QString::fromLatin1(r.key);
        // The breakfast entry shows the bakery glyph; every other entry the
        // glyph named like its key.
        const QString glyph = key == QLatin1String("breakfast") ? glyphOf("bakery_dining") : glyphOf(r.key);
        // The order here is key, label, glyph, colour, while CategoryRow has no glyph and ends
        // with the colour. Both neighbours are strings, so a swap would still compile.
        g.entries.append({key, QString::fromUtf8(r.label), glyph, QString::fromLatin1(r.colour)});
    }
    return g;
}

// Position of each entry by its key.
template <typename Spec>
QHash<QString, qsizetype> indexByKey(const QList<Spec>& list)
{
    // A repeated key would keep the later position and hide the earlier entry from lookups, so
    // keys have to be unique within one catalog.
    QHash<QString, qsizetype> h;
    for (qsizetype i = 0; i < list.size(); ++i)
        h.insert(list[i].key, i);
    return h;
}

// Built on the first call from the finished catalog. It stores positions, which stay right because
// the catalog is const and never grows afterwards.
const QHash<QString, qsizetype>& categoryIndex()
{
    static const QHash<QString, qsizetype> index = indexByKey(categoryIconCatalog());
    return index;
}

// Kept apart from the category index because the two catalogs share keys: "savings" is #00ACC1 as
// a category and #26A69A as an account.
const QHash<QString, qsizetype>& assetIndex()
{
    static const QHash<QString, qsizetype> index = indexByKey(assetIconCatalog());
    return index;
}

// The colour belongs to the row and is not looked up in the catalog, since one key can appear in
// two colours: "card_giftcard" is #E53935 for 收红包 and #F06292 for 红包. A colour changed in the
// catalog therefore has to be changed here separately.
struct KeywordRow {
    const char* colour;
    const char* key;
    std::vector<const char16_t*> keywords;
};

// Row order is priority, so a narrow phrase has to stand above a row whose word it contains.
// "汽车充电" is caught by local_gas_station before directions_car can match 汽车, and 收红包 and 发红包 stand
// above the general 红包. The words are matched case-sensitively, hence both WiFi and wifi.
// One-character words such as 书 or 税 hit anywhere in a name, so check them before placing a new
// row further down.
const std::vector<KeywordRow>& categoryKeywordRows()
{
    static const std::vector<KeywordRow> rows{
        {"#FFA726", "breakfast", {u"早餐", u"早点", u"面包", u"烘焙"}},
        {"#8D6E63", "coffee", {u"咖啡", u"奶茶", u"茶饮", u"果茶", u"饮品"}},
        {"#F06292", "cake", {u"蛋糕", u"甜品", u"下午茶"}},
        {"#FFA726", "icecream", {u"零食", u"夜宵", u"小吃", u"冰淇淋", u"雪糕"}},
        {"#66BB6A", "set_meal", {u"买菜", u"生鲜", u"蔬菜", u"水果", u"食材"}},
        {"#AB47BC", "local_bar", {u"酒水", u"酒吧", u"啤酒", u"红酒"}},
        {"#FF7043", "ramen_dining", {u"外卖", u"快餐", u"面食", u"粉面", u"便当"}},
        {"#FF7043", "restaurant", {u"餐饮", u"午餐", u"晚餐", u"正餐", u"聚餐", u"火锅", u"烧烤", u"食堂", u"美食"}},
        {"#F06292", "checkroom", {u"服饰", u"衣服", u"女装", u"男装", u"鞋", u"穿搭", u"衣帽"}},
        {"#EC407A", "spa", {u"美容", u"护肤", u"化妆", u"美妆", u"美发", u"理发", u"美甲"}},
        {"#5C6BC0", "devices", {u"数码", u"电子", u"电脑", u"相机", u"家电", u"电器", u"科技"}},
        {"#7E57C2", "watch", {u"手表", u"首饰", u"配饰", u"眼镜", u"腕表"}},
        {"#26A69A", "shopping_cart", {u"日用", u"纸品", u"洗护", u"生活用品", u"超市", u"杂货"}},
        {"#26A69A", "storefront", {u"便利店", u"百货", u"商场"}},
        {"#EC407A", "shopping_bag", {u"购物", u"网购", u"淘宝", u"京东", u"拼多多"}},
        {"#FB8C00", "local_gas_station", {u"加油", u"油费", u"充电桩", u"汽车充电"}},
        {"#5C6BC0", "local_parking", {u"停车", u"过路费", u"高速", u"ETC"}},
        {"#00ACC1", "flight", {u"飞机", u"机票", u"航空", u"民航"}},
        {"#1677FF", "train", {u"火车", u"高铁", u"动车"}},
        {"#7E57C2", "hotel", {u"酒店", u"住宿", u"民宿", u"宾馆"}},
        {"#29B6F6", "directions_bus", {u"公交", u"巴士"}},
        {"#66BB6A", "pedal_bike", {u"单车", u"骑行", u"电动车"}},
        {"#42A5F5", "directions_car", {u"打车", u"出租", u"网约车", u"汽车", u"自驾", u"养车", u"车险"}},
        {"#42A5F5", "subway", {u"地铁", u"交通", u"出行"}},
        {"#F59E0B", "bolt", {u"电费"}},
        {"#29B6F6", "water_drop", {u"水费", u"燃气", u"水电", u"暖气"}},
        {"#00ACC1", "wifi", {u"宽带", u"网费", u"WiFi", u"wifi"}},
        {"#29B6F6", "phone_android", {u"话费", u"通讯", u"流量", u"手机费"}},
        {"#8D6E63", "chair", {u"家具", u"装修", u"家装", u"软装"}},
        {"#26A69A", "cleaning_services", {u"家政", u"保洁", u"清洁", u"干洗", u"洗衣"}},
        {"#8D6E63", "build", {u"维修", u"修车", u"保养"}},
        {"#5C6BC0", "home", {u"房租", u"房贷", u"物业", u"住房", u"居家", u"住宿费"}},
        {"#7E57C2", "movie", {u"电影", u"影院", u"演出", u"话剧", u"演唱会"}},
        {"#EC407A", "music_note", {u"音乐", u"会员", u"订阅", u"视频", u"播客"}},
        {"#00ACC1", "luggage", {u"旅行", u"旅游", u"景点", u"门票", u"度假"}},
        {"#5C6BC0", "camera_alt", {u"摄影", u"拍照", u"胶片"}},
        {"#AB47BC", "palette", {u"展览", u"博物馆", u"艺术", u"手工", u"文创"}},
        {"#AB47BC", "sports_esports", {u"娱乐", u"游戏", u"桌游", u"KTV", u"休闲", u"剧本杀"}},
        {"#FB8C00", "sports_basketball", {u"篮球", u"足球", u"羽毛球", u"网球", u"乒乓", u"球类", u"游泳"}},
        {"#66BB6A", "fitness_center", {u"运动", u"健身", u"瑜伽", u"跑步", u"户外"}},
        {"#E53935", "medication", {u"买药", u"药品", u"保健", u"维生素"}},
        {"#EF5350", "medical_services", {u"医疗", u"看病", u"医院", u"挂号", u"体检", u"牙科", u"门诊"}},
        {"#7E57C2", "menu_book", {u"书", u"阅读", u"教材", u"杂志", u"电子书"}},
        {"#5C6BC0", "school", {u"学习", u"教育", u"培训", u"课程", u"学费", u"考试", u"文具"}},
        {"#FFA726", "child_care", {u"育儿", u"母婴", u"宝宝", u"孩子", u"奶粉", u"玩具"}},
        {"#8D6E63", "pets", {u"宠物", u"猫", u"狗", u"兽医", u"猫粮", u"狗粮"}},
        {"#FB8C00", "volunteer_activism", {u"捐款", u"公益", u"慈善", u"爱心"}},
        {"#EC407A", "favorite", {u"孝敬", u"父母", u"长辈", u"恋爱", u"纪念日"}},
        {"#E53935", "card_giftcard", {u"收红包"}},
        {"#F06292", "redeem", {u"发红包"}},
        {"#F06292", "card_giftcard", {u"红包", u"礼金", u"人情", u"份子", u"礼物", u"请客"}},
        {"#2E7D32", "payments", {u"工资", u"薪水", u"薪资", u"底薪"}},
        {"#F59E0B", "emoji_events", {u"奖金", u"年终奖", u"绩效", u"补贴", u"津贴"}},
        {"#07C160", "trending_up", {u"理财", u"基金", u"股票", u"利息", u"分红", u"收益", u"投资"}},
        {"#66BB6A", "monetization_on", {u"兼职", u"副业", u"外快", u"稿费", u"劳务", u"闲鱼", u"二手"}},
        {"#00ACC1", "savings", {u"零花钱", u"生活费", u"储蓄", u"存款"}},
        {"#42A5F5", "work", {u"办公", u"快递", u"顺丰", u"邮政", u"打印"}},
        {"#5C6BC0", "receipt_long", {u"报销", u"发票", u"税"}},
        {"#42A5F5", "swap_horiz", {u"退款", u"退货", u"转账"}},
    };
    return rows;
}

// Whole names that are answered before the keyword rows are scanned. "餐饮" is found here, while
// "餐饮费" is not and reaches the restaurant row through its keyword 餐饮. Colour and key are written
// out again, so an edit to a matching keyword row does not carry over.
const QHash<QString, KeywordIconMatch>& defaultCategoryNames()
{
    static const QHash<QString, KeywordIconMatch> names{
        {QStringLiteral("餐饮"), {QStringLiteral("#FF7043"), QStringLiteral("restaurant")}},
        {QStringLiteral("购物"), {QStringLiteral("#EC407A"), QStringLiteral("shopping_bag")}},
        {QStringLiteral("交通"), {QStringLiteral("#42A5F5"), QStringLiteral("subway")}},
        {QStringLiteral("娱乐"), {QStringLiteral("#AB47BC"), QStringLiteral("sports_esports")}},
        {QStringLiteral("零食"), {QStringLiteral("#FFA726"), QStringLiteral("icecream")}},
        {QStringLiteral("日用品"), {QStringLiteral("#26A69A"), QStringLiteral("shopping_cart")}},
        {QStringLiteral("生活居家"), {QStringLiteral("#5C6BC0"), QStringLiteral("home")}},
        {QStringLiteral("话费"), {QStringLiteral("#29B6F6"), QStringLiteral("phone_android")}},
        {QStringLiteral("运动"), {QStringLiteral("#66BB6A"), QStringLiteral("fitness_center")}},
        {QStringLiteral("医疗"), {QStringLiteral("#EF5350"), QStringLiteral("medical_services")}},
        {QStringLiteral("发红包"), {QStringLiteral("#F06292"), QStringLiteral("redeem")}},
        {QStringLiteral("捐款"), {QStringLiteral("#FB8C00"), QStringLiteral("volunteer_activism")}},
        {QStringLiteral("工资"), {QStringLiteral("#2E7D32"), QStringLiteral("payments")}},
        {QStringLiteral("零花钱"), {QStringLiteral("#00ACC1"), QStringLiteral("savings")}},
        {QStringLiteral("奖金"), {QStringLiteral("#F59E0B"), QStringLiteral("emoji_events")}},
        {QStringLiteral("收红包"), {QStringLiteral("#E53935"), QStringLiteral("card_giftcard")}},
    };
    return names;
}

// Maps other spellings and numeric keys to category keys. The left side must be lower case,
// because normalizeIconKey looks up lower-cased text, and the right side must exist in the
// category catalog, because it is returned without another check. "menubook" needs its row since
// it has no capital letter at which the camel-case step could split it; "12" gives phone_android.
const QHash<QString, QString>& iconKeyAliases()
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("menubook"), QStringLiteral("menu_book")},
        {QStringLiteral("menu_book"), QStringLiteral("menu_book")},
        {QStringLiteral("swaphoriz"), QStringLiteral("swap_horiz")},
        {QStringLiteral("swap_horiz"), QStringLiteral("swap_horiz")},
        {QStringLiteral("setmeal"), QStringLiteral("set_meal")},
        {QStringLiteral("1"), QStringLiteral("restaurant")},
        {QStringLiteral("2"), QStringLiteral("shopping_bag")},
        {QStringLiteral("3"), QStringLiteral("subway")},
        {QStringLiteral("4"), QStringLiteral("sports_esports")},
        {QStringLiteral("5"), QStringLiteral("icecream")},
        {QStringLiteral("6"), QStringLiteral("emoji_events")},
        {QStringLiteral("11"), QStringLiteral("shopping_cart")},
        {QStringLiteral("12"), QStringLiteral("phone_android")},
        {QStringLiteral("16"), QStringLiteral("medical_services")},
        {QStringLiteral("20"), QStringLiteral("home")},
        {QStringLiteral("24"), QStringLiteral("fitness_center")},
        {QStringLiteral("29"), QStringLiteral("redeem")},
        {QStringLiteral("30"), QStringLiteral("volunteer_activism")},
    };
    return aliases;
}

// A case-sensitive substring test against each word; an empty list gives false.
bool containsAny(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* w : words) {
        if (text.contains(QString::fromUtf16(w)))
            return true;
    }
    return false;
}

// Gives nullptr for a key that is not in the asset table. fallbackAssetSpecForType dereferences
// the result, so the keys it passes must stay in that table.
const AssetIconSpec* asset(const char* key) { return assetSpecByKey(QLatin1String(key)); }

// The bank words of the last account rule.
constexpr std::initializer_list<const char16_t*> kBankWords{
    u"招行",     u"招商", u"工行",     u"工商", u"建行", u"建设", u"农行",   u"农业",   u"中行",
    u"中国银行", u"交行", u"交通银行", u"邮储", u"邮政", u"民生", u"兴业",   u"浦发",   u"中信",
    u"光大",     u"平安", u"广发",     u"华夏", u"银行", u"储蓄", u"借记卡", u"工资卡",
};

} // namespace

// The order of groups and of entries within them is kept by the flat catalog. A new key also
// serves as its glyph name, except for breakfast, so it must name an existing glyph. Keys have to
// be unique across the groups, not only within one.
const QList<CategoryIconGroup>& categoryIconGroups()
{
    static const QList<CategoryIconGroup> groups{
        group("餐饮美食",
              {{"restaurant", "餐饮", "#FF7043"},
               {"breakfast", "早餐烘焙", "#FFA726"},
               {"ramen_dining", "快餐面食", "#FF7043"},
               {"coffee", "咖啡茶饮", "#8D6E63"},
               {"icecream", "零食甜品", "#FFA726"},
               {"cake", "蛋糕下午茶", "#F06292"},
               {"set_meal", "买菜生鲜", "#66BB6A"},
               {"local_bar", "酒水聚餐", "#AB47BC"}}),
        group("购物消费",
              {{"shopping_bag", "购物", "#EC407A"},
               {"shopping_cart", "日用品", "#26A69A"},
               {"checkroom", "服饰鞋包", "#F06292"},
               {"spa", "美容护肤", "#EC407A"},
               {"devices", "数码电器", "#5C6BC0"},
               {"watch", "配饰腕表", "#7E57C2"},
               {"storefront", "超市百货", "#26A69A"}}),
        group("交通出行",
              {{"subway", "交通地铁", "#42A5F5"},
               {"directions_bus", "公交", "#29B6F6"},
               {"directions_car", "打车汽车", "#42A5F5"},
               {"local_gas_station", "加油充电", "#FB8C00"},
               {"local_parking", "停车高速", "#5C6BC0"},
               {"train", "火车高铁", "#1677FF"},
               {"flight", "机票航空", "#00ACC1"},
               {"hotel", "酒店住宿", "#7E57C2"},
               {"pedal_bike", "单车骑行", "#66BB6A"}}),
        group("居家生活",
              {{"home", "生活居家", "#5C6BC0"},
               {"water_drop", "水费燃气", "#29B6F6"},
               {"bolt", "电费能源", "#F59E0B"},
               {"phone_android", "话费通讯", "#29B6F6"},
               {"wifi", "宽带网络", "#00ACC1"},
               {"chair", "家具家装", "#8D6E63"},
               {"cleaning_services", "家政清洁", "#26A69A"},
               {"build", "维修养护", "#8D6E63"}}),
        group("休闲娱乐",
              {{"sports_esports", "娱乐游戏", "#AB47BC"},
               {"movie", "电影演出", "#7E57C2"},
               {"music_note", "音乐会员", "#EC407A"},
               {"luggage", "旅游度假", "#00ACC1"},
               {"camera_alt", "摄影爱好", "#5C6BC0"},
               {"palette", "文化展览", "#AB47BC"}}),
        group("医疗运动",
              {{"fitness_center", "运动健身", "#66BB6A"},
               {"sports_basketball", "球类户外", "#FB8C00"},
               {"medical_services", "医疗看病", "#EF5350"},
               {"medication", "买药保健", "#E53935"}}),
        group("学习与人情家庭",
              {{"menu_book", "书籍阅读", "#7E57C2"},
               {"school", "学习培训", "#5C6BC0"},
               {"work", "办公职场", "#42A5F5"},
               {"child_care", "育儿母婴", "#FFA726"},
               {"pets", "宠物", "#8D6E63"},
               {"redeem", "发红包", "#F06292"},
               {"card_giftcard", "红包礼金", "#E53935"},
               {"volunteer_activism", "捐款公益", "#FB8C00"},
               {"favorite", "亲情关爱", "#EC407A"}}),
        group("收入与账务",
              {{"payments", "工资薪水", "#2E7D32"},
               {"savings", "零花钱储蓄", "#00ACC1"},
               {"emoji_events", "奖金补贴", "#F59E0B"},
               {"trending_up", "理财投资", "#07C160"},
               {"monetization_on", "兼职外快", "#66BB6A"},
               {"account_balance_wallet", "钱包入账", "#1677FF"},
               {"swap_horiz", "流转退换", "#42A5F5"},
               {"receipt_long", "报销票据", "#5C6BC0"},
               {"category", "其他分类", "#7E57C2"}}),
    };
    return groups;
}

const QList<CategoryIconSpec>& categoryIconCatalog()
{
    // The lambda fills the list inside the static's initialisation, so callers only ever see it
    // complete. Positions run on across groups: the first group has 8 entries, which puts
    // restaurant at 0 and shopping_bag at 8.
    static const QList<CategoryIconSpec> list = [] {
        QList<CategoryIconSpec> all;
        for (const CategoryIconGroup& g : categoryIconGroups())
            all.append(g.entries);
        return all;
    }();
    return list;
}

// Exact and case-sensitive; gives nullptr for an unknown key. Use normalizeIconKey first for text
// that may be written differently.
const CategoryIconSpec* categorySpecByKey(const QString& key)
{
    const auto it = categoryIndex().constFind(key);
    // Both calls return the same static hash, so the two iterators can be compared. The pointer
    // leads into the static catalog and must not be deleted.
    return it == categoryIndex().constEnd() ? nullptr : &categoryIconCatalog()[*it];
}

const QList<AssetIconSpec>& assetIconCatalog()
{
    // Glyphs for the entries the table leaves open: crypto a coin, safe_box a
    // lock, reimburse_acc a quote, property a house, huabei a cash slip,
    // credit_line a repeating event, iou_note a document.
    static const QList<AssetIconSpec> list = [] {
        // Unlike a category, an account entry names its glyph apart from its key: bank_card shows
        // "account_balance_rounded".
        struct Row {
            const char* key;
            const char* label;
            const char* colour;
            const char* group;
            const char* glyph;
        };
        const Row rows[] = {
            {"cash", "现金", "#43A047", "normal", "payments"},
            {"bank_card", "银行卡", "#1565C0", "normal", "account_balance"},
            {"wechat_pay", "微信钱包", "#07C160", "normal", "chat_bubble"},
            {"alipay", "支付宝", "#1677FF", "normal", "account_balance_wallet"},
            {"unionpay", "银联", "#ED171F", "normal", "qr_code_scanner"},
            {"wealth", "货币基金/理财", "#F59E0B", "normal", "monetization_on"},
            {"stored_card", "充值/公交卡", "#00ACC1", "normal", "contactless"},
            {"meal_card", "饭卡/校园卡", "#FB8C00", "normal", "badge"},
            {"gift_card", "购物卡/礼品卡", "#EC407A", "normal", "card_giftcard"},
            {"provident", "公积金/医保", "#00897B", "normal", "health_and_safety"},
            {"medical_card", "医保/健康户", "#00ACC1", "normal", "medical_services"},
            {"stock", "股票/基金", "#7E57C2", "normal", "candlestick_chart"},
            {"fund", "基金/定投", "#5C6BC0", "normal", "pie_chart"},
            {"gold", "黄金/贵金属", "#F59E0B", "normal", "diamond"},
            {"insurance", "保单/保险", "#00897B", "normal", "verified_user"},
            {"currency_exchange", "外币账户", "#3949AB", "normal", "currency_exchange"},
            {"paypal_intl", "PayPal", "#179BD7", "normal", "public"},
            {"crypto", "数字资产", "#FB8C00", "normal", "currency_bitcoin"},
            {"savings", "存折/金库", "#26A69A", "normal", "savings"},
            {"safe_box", "小金库/存钱罐", "#26A69A", "normal", "lock"},
            {"piggy_bank", "心愿储蓄", "#F06292", "normal", "volunteer_activism"},
            {"reimburse_acc", "报销/垫付户", "#7E57C2", "normal", "request_quote"},
            {"property", "房产/固产", "#5C6BC0", "normal", "house"},
            {"car_asset", "车辆资产", "#42A5F5", "normal", "directions_car"},
            {"credit_card", "信用卡", "#E53935", "credit", "credit_card"},
            {"huabei", "花呗", "#30B4FF", "credit", "local_atm"},
            {"baitiao", "京东白条", "#D12C28", "credit", "receipt_long"},
            {"credit_line", "月付/消费贷", "#8E24AA", "credit", "event_repeat"},
            {"virtual_credit", "先享后付/分期卡", "#AB47BC", "credit", "credit_score"},
            {"borrow", "借入/欠款", "#F4511E", "debt", "call_received"},
            {"lend", "借出/应收", "#00897B", "debt", "call_made"},
            {"iou_note", "押金/保证金", "#8D6E63", "debt", "description"},
        };
        QList<AssetIconSpec> all;
        // The glyph moves from last place in Row to third in the spec, before the colour and the
        // group.
        for (const Row& r : rows)
            all.append({QString::fromLatin1(r.key), QString::fromUtf8(r.label), glyphOf(r.glyph),
                        QString::fromLatin1(r.colour), QString::fromLatin1(r.group)});
        return all;
    }();
    return list;
}

// The counterpart of categorySpecByKey for accounts, with the same exact match, nullptr for an
// unknown key and a pointer into the static list.
const AssetIconSpec* assetSpecByKey(const QString& key)
{
    const auto it = assetIndex().constFind(key);
    return it == assetIndex().constEnd() ? nullptr : &assetIconCatalog()[*it];
}

// Tries the spellings from strictest to loosest and returns a key of the category catalog, or an
// empty string when none fits. " Restaurant " is trimmed, misses because of its capital and is
// found in lower case. Account keys are not considered, unless the same key is also a category.
QString normalizeIconKey(const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (categorySpecByKey(trimmed))
        return trimmed;
    const QString lower = trimmed.toLower();
    if (categorySpecByKey(lower))
        return lower;
    // The aliases come before the camel-case step, so a listed spelling decides the result by
    // itself.
    if (auto it = iconKeyAliases().constFind(lower); it != iconKeyAliases().constEnd())
        return *it;
    // Puts an underscore between a lower-case letter or digit and the capital after it:
    // "localGasStation" becomes "local_Gas_Station" and then "local_gas_station". It has to start
    // from trimmed, because lower has already lost the capitals that mark the splits.
    static const QRegularExpression camel(QStringLiteral("([a-z0-9])([A-Z])"));
    QString snake = trimmed;
    snake.replace(camel, QStringLiteral("\\1_\\2"));
    snake = snake.toLower();
    if (categorySpecByKey(snake))
        return snake;
    return {};
}

// Tries the whole name first and then the keyword rows from top to bottom. An empty or blank name
// and a name without any known word give none, which leaves the choice of a default to the caller.
std::optional<KeywordIconMatch> matchCategoryByKeyword(const QString& rawName, int categoryType)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    if (auto it = defaultCategoryNames().constFind(name); it != defaultCategoryNames().constEnd())
        return *it;
    // The outer loop runs over rows, so a word in an earlier row beats a longer or more exact word
    // in a later one.
    for (const KeywordRow& row : categoryKeywordRows()) {
        for (const char16_t* word : row.keywords) {
            const QString keyword = QString::fromUtf16(word);
            if (!name.contains(keyword))
                continue;
            // Only the colour depends on the type: "过年红包" gives card_giftcard in #E53935 for
            // income and in #F06292 otherwise. Since 红包 is the first word of its row, it is tested
            // before 礼金, which keeps the row's colour for both types.
            if (keyword == QStringLiteral("红包") && categoryType == kCategoryIncome)
                return KeywordIconMatch{QStringLiteral("#E53935"), QStringLiteral("card_giftcard")};
            return KeywordIconMatch{QString::fromLatin1(row.colour), QString::fromLatin1(row.key)};
        }
    }
    return std::nullopt;
}

// Walks a fixed chain of rules and returns at the first hit, so specific products come before
// general account words, and bank words come last. Moving a rule can change the result for names
// that contain words from two rules. The result is nullptr for a blank name or when no rule fits.
const AssetIconSpec* matchAssetByKeyword(const QString& rawName, int accountType, std::optional<int> subType)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return nullptr;
    const QString lower = name.toLower();
    // Two tests are used: has compares the trimmed name as written and suits Chinese words, while
    // lowerHas compares the lower-cased name, so its Latin word must be given in lower case.
    auto has = [&](std::initializer_list<const char16_t*> words) { return containsAny(name, words); };
    auto lowerHas = [&](const char* word) { return lower.contains(QLatin1String(word)); };

    // A deposit is recognised before the subtype is looked at, so a lent loan named "租房押金" gets
    // iou_note and not lend. A missing subType equals neither constant, which leaves the decision
    // to the words. A loan that matches nothing here goes on to the general rules below.
    if (accountType == ledger::kLoanAccountType) {
        if (has({u"押金", u"保证金"}))
            return asset("iou_note");
        if (subType == ledger::kLoanSubTypeLent || has({u"借出", u"借给", u"应收"}))
            return asset("lend");
        if (subType == ledger::kLoanSubTypeBorrowed || has({u"借入", u"借款", u"欠"}))
            return asset("borrow");
    }
    // This comes before the instalment rule, so "花呗分期" stays huabei although it also contains 分期.
    if (has({u"花呗"}) || lowerHas("huabei"))
        return asset("huabei");
    if (has({u"白条"}) || lowerHas("baitiao"))
        return asset("baitiao");
    if (has({u"先享后付", u"信用购"}))
        return asset("virtual_credit");
    // Stands above the card and bank rules: "银行卡分期" becomes credit_line, not bank_card.
    if (has({u"月付", u"分期", u"消费贷", u"借呗", u"微粒贷", u"金条"}))
        return asset("credit_line");
    if (has({u"微信", u"零钱通"}) || lowerHas("wechat"))
        return asset("wechat_pay");
    // Placed between the wallet rules: 理财 together with a wallet word from a rule below gives
    // wealth, while the wallet rule just above still wins over it.
    if (has({u"朝朝宝", u"理财"}))
        return asset("wealth");
    if (has({u"支付宝"}) || lowerHas("alipay"))
        return asset("alipay");
    if (has({u"银联"}) || lowerHas("unionpay"))
        return asset("unionpay");
    if (lowerHas("paypal") || has({u"跨境"}))
        return asset("paypal_intl");
    // Tested before the fund words, so "黄金基金" is gold and not stock.
    if (has({u"黄金", u"积存金", u"贵金属"}))
        return asset("gold");
    // 指数基金 contains 基金, so this has to precede the stock rule, which would otherwise take it.
    if (has({u"定投", u"指数基金"}))
        return asset("fund");
    if (has({u"股票", u"基金", u"证券"}) || lowerHas("etf"))
        return asset("stock");
    // Has to precede two later rules whose words are contained in these: 保险箱 includes 保险 from the
    // insurance rule, and 小金库 includes 金库 from the savings rule.
    if (has({u"小金库", u"存钱罐", u"保险箱"}))
        return asset("safe_box");
    if (has({u"保单", u"保险", u"年金"}))
        return asset("insurance");
    // 医保卡 contains 医保, so the next rule would turn it into provident if it ran first.
    if (has({u"医保卡", u"健康户"}))
        return asset("medical_card");
    if (has({u"公积金", u"社保", u"医保"}))
        return asset("provident");
    // The full word 校园卡 is a meal card; a name with only 校园, such as "校园钱包", falls to the
    // stored_card rule further down.
    if (has({u"饭卡", u"校园卡", u"餐卡", u"食堂"}))
        return asset("meal_card");
    // Allows spaces around the letter and either case, so "京东 E 卡" matches where the plain
    // contains test in the next condition does not. It is static so that the pattern is set up
    // once and not on each call.
    static const QRegularExpression jdECard(QStringLiteral("京东\\s*e\\s*卡"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (has({u"购物卡", u"礼品卡"}) || lower.contains(QStringLiteral("京东e卡")) || jdECard.match(name).hasMatch()
        || has({u"超市卡"}))
        return asset("gift_card");
    if (has({u"公交", u"交通卡", u"地铁卡", u"校园", u"会员", u"充值"}))
        return asset("stored_card");
    if (has({u"房产", u"不动产"}))
        return asset("property");
    if (has({u"车产", u"车辆"}))
        return asset("car_asset");
    if (has({u"比特币", u"以太坊", u"数字资产", u"加密"}) || lowerHas("btc") || lowerHas("usdt") || lowerHas("crypto"))
        return asset("crypto");
    if (has({u"外币", u"美元", u"港币", u"日元", u"欧元"}))
        return asset("currency_exchange");
    // Has to stay above the bank words, because 心愿储蓄 contains 储蓄 and would end as a bank card.
    if (has({u"心愿储蓄", u"心愿金"}))
        return asset("piggy_bank");
    if (has({u"报销户", u"垫付"}))
        return asset("reimburse_acc");
    // Also ahead of the bank words: "银行定期" is savings.
    if (has({u"存折", u"金库", u"定期"}))
        return asset("savings");
    // 钱包 counts as cash only when it is the whole name. As a substring it would also claim names
    // such as "数字钱包", which match no rule and give nullptr.
    if (has({u"现金", u"备用金"}) || name == QStringLiteral("钱包"))
        return asset("cash");
    // The words alone decide here, whatever the account type. A credit account named only after
    // its bank is handled by the next rule.
    if (has({u"信用卡", u"贷记卡"}))
        return asset("credit_card");
    // These words are broad, 银行 and 储蓄 among them, so they may only see names that the rules above
    // let pass. The account type picks the card: "工商" gives credit_card for a credit account and
    // bank_card for the others.
    if (containsAny(name, kBankWords))
        return asset(accountType == ledger::kCreditAccountType ? "credit_card" : "bank_card");
    return nullptr;
}

// Always yields an entry, so it can follow a matchAssetByKeyword that returned nullptr. Types
// other than credit and loan get bank_card.
const AssetIconSpec& fallbackAssetSpecForType(int accountType, std::optional<int> subType)
{
    if (accountType == ledger::kCreditAccountType)
        return *asset("credit_card");
    // A loan without a subType counts as borrowed, since an empty optional never equals the lent
    // constant.
    if (accountType == ledger::kLoanAccountType)
        return *asset(subType == ledger::kLoanSubTypeLent ? "lend" : "borrow");
    return *asset("bank_card");
}

// Collects the full glyph names, suffix included, of both catalogs: categories first, then
// accounts, in table order.
QStringList glyphNamesUsedByIconTables()
{
    QStringList names;
    for (const CategoryIconSpec& s : categoryIconCatalog())
        names.append(s.glyph);
    for (const AssetIconSpec& s : assetIconCatalog())
        names.append(s.glyph);
    // Glyphs repeat across the tables: "monetization_on_rounded" serves both the category
    // monetization_on and the account entry wealth. The first occurrence stays, so the order is
    // kept.
    names.removeDuplicates();
    return names;
}

} // namespace zm::icons
