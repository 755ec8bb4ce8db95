#include "domain/auto_bill/category_lexicon.h"
#include "domain/auto_bill/payment_patterns.h"

#include "core/local_zone.h"
#include "domain/auto_bill/category_lexicon_words.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <bitset>

namespace zm::auto_bill {

namespace {

struct LexiconGroupMeta {
    const char* key;
    bool isIncome;
    std::vector<const char16_t*> candidateNames;
    const char16_t* parentName;
    bool mealByTime;
};

// The groups in table order: key, kind, candidate names, parent, meal by time.
const std::vector<LexiconGroupMeta>& lexiconGroupMeta()
{
    static const std::vector<LexiconGroupMeta> meta{
        {"expense_breakfast", false, {u"早餐", u"早点", u"三餐"}, u"餐饮", false},
        {"expense_lunch", false, {u"午餐", u"工作餐", u"三餐"}, u"餐饮", false},
        {"expense_dinner", false, {u"晚餐", u"三餐"}, u"餐饮", false},
        {"expense_late_night", false, {u"夜宵", u"烧烤", u"酒水吧台"}, u"餐饮", false},
        {"expense_dining_hotpot_cuisine", false, {u"火锅", u"正餐", u"聚餐", u"下馆子"}, u"餐饮", true},
        {"expense_fast_food_takeout", false, {u"快餐", u"外卖", u"简餐", u"三餐"}, u"餐饮", true},
        {"expense_coffee_tea", false, {u"咖啡茶饮", u"咖啡", u"奶茶", u"饮品", u"酒水饮料"}, u"餐饮", false},
        {"expense_bakery_snacks", false, {u"烘焙甜品", u"烘焙", u"甜品", u"休闲零食"}, u"零食", false},
        {"expense_groceries_fresh", false, {u"买菜生鲜", u"买菜", u"生鲜", u"水果"}, u"餐饮", false},
        {"expense_supermarket_convenience", false, {u"超市便利", u"超市", u"便利店"}, u"购物", false},
        {"expense_daily_household", false, {u"家居日用", u"日用百货"}, u"日用品", false},
        {"expense_ecommerce_malls", false, {u"网购电商", u"网购", u"商场百货"}, u"购物", false},
        {"expense_electronics_appliances", false, {u"数码电器", u"数码", u"电子产品", u"家用电器"}, u"购物", false},
        {"expense_apparel_beauty", false, {u"服饰美妆", u"服饰", u"衣裤鞋帽", u"美妆护肤"}, u"购物", false},
        {"expense_maternal_baby", false, {u"母婴育儿", u"母婴", u"儿童玩具"}, u"购物", false},
        {"expense_public_transit", false, {u"公交地铁", u"地铁", u"公交", u"共享单车"}, u"交通", false},
        {"expense_taxi_ridehail", false, {u"打车租车", u"打车", u"网约车", u"出租车"}, u"交通", false},
        {"expense_rail_flight", false, {u"火车机票", u"高铁火车", u"机票航班", u"租车"}, u"交通", false},
        {"expense_auto_fuel_parking", false, {u"加油养车", u"加油充电", u"停车过路", u"养车维修"}, u"交通", false},
        {"expense_utilities", false, {u"水电燃气", u"电费", u"水费", u"燃气费", u"生活缴费"}, u"生活居家", false},
        {"expense_rent_property_home", false, {u"房租物业", u"房租", u"物业费", u"家政维修"}, u"生活居家", false},
        {"expense_telecom", false, {u"话费宽带", u"手机话费", u"宽带网络", u"通讯费"}, u"话费", false},
        {"expense_entertainment_subscriptions",
         false,
         {u"影音会员", u"电影演出", u"游戏充值", u"休闲娱乐"},
         u"娱乐",
         false},
        {"expense_hotel_travel", false, {u"酒店旅游", u"酒店住宿", u"旅游门票", u"民宿客栈"}, u"娱乐", false},
        {"expense_sports_fitness", false, {u"运动健身", u"健身房", u"球类场馆", u"游泳滑雪"}, u"运动", false},
        {"expense_medical_pharmacy", false, {u"医疗买药", u"买药", u"门诊挂号", u"体检牙科"}, u"医疗", false},
        {"expense_books_education", false, {u"书籍教育", u"书籍报刊", u"教育培训", u"文具办公"}, u"生活居家", false},
        {"expense_courier_logistics", false, {u"快递物流", u"快递寄件", u"邮费跑腿"}, u"生活居家", false},
        {"expense_pets_salon", false, {u"宠物丽人", u"宠物消费", u"美容美发"}, u"生活居家", false},
        {"expense_red_packets_gifts", false, {u"人情红包", u"随礼礼金", u"礼物鲜花"}, u"发红包", false},
        {"expense_charity", false, {u"公益慈善", u"爱心捐赠"}, u"捐款", false},
        {"income_salary", true, {u"工资薪水", u"薪资收入", u"基本工资"}, u"工资", false},
        {"income_bonus", true, {u"年终奖金", u"绩效奖金", u"补贴津贴"}, u"奖金", false},
        {"income_reimburse", true, {u"报销入账", u"报销款", u"差旅报销", u"报销"}, u"零花钱", false},
        {"income_freelance", true, {u"兼职副业", u"兼职", u"劳务稿费", u"经营收入"}, u"零花钱", false},
        {"income_investment", true, {u"理财收益", u"投资收益", u"利息分红", u"利息"}, u"零花钱", false},
        {"income_secondhand", true, {u"闲置转让", u"二手闲置", u"二手收入"}, u"零花钱", false},
        {"income_refund_cashback", true, {u"退款返现", u"退款", u"返现退税"}, u"零花钱", false},
        {"income_red_packets", true, {u"红包礼金", u"礼金收入"}, u"收红包", false},
    };
    return meta;
}

const LexiconWordList* wordListOf(const QString& key)
{
    for (const auto& list : categoryLexiconWords()) {
        if (key == QLatin1String(list.key))
            return &list;
    }
    return nullptr;
}

QStringList textsOf(const std::vector<const char16_t*>& words)
{
    QStringList out;
    out.reserve(qsizetype(words.size()));
    for (const char16_t* w : words)
        out << QString::fromUtf16(w);
    return out;
}

bool isLowPriorityGroup(const QString& key)
{
    return key == u"expense_ecommerce_malls" || key == u"expense_supermarket_convenience";
}

qsizetype codePointCount(const QString& text) { return text.toUcs4().size(); }

ZM_ECMA_REGEX(paymentMetadataLineScrub,
              uR"re((?:支付方式|付款方式|扣款账户|收款账户|入账账户|交易单号|订单号|商户单号)[：:\s]*[^\n]+)re")
ZM_ECMA_REGEX(
    bankInstitutionScrub,
    uR"re((?:中国)?(?:工商|建设|农业|交通|招商|邮政储蓄|邮储|中信|光大|浦发|民生|兴业|平安|广发|华夏|浙商|渤海|恒丰|北京|上海|宁波|江苏|众安)银行(?:信用卡|储蓄卡|借记卡|一卡通)?)re")
ZM_ECMA_REGEX(walletPaymentScrub, uR"re((?:微信|支付宝|云闪付|京东|美团|抖音|多多|翼|苏宁)支付(?:凭证|助手|通知)?)re")
ZM_ECMA_REGEX(explicitBreakfastCue, uR"re(早餐|早饭|早点|早茶)re")
ZM_ECMA_REGEX(explicitLunchCue, uR"re(午餐|午饭|中餐|中饭|工作餐|午市)re")
ZM_ECMA_REGEX(explicitDinnerCue, uR"re(晚餐|晚饭|晚市|年夜饭)re")
ZM_ECMA_REGEX(explicitLateNightCue, uR"re(夜宵|宵夜)re")

} // namespace

ZM_ECMA_REGEX(
    hotpotSpecialtyCue,
    uR"re(海底捞|呷哺呷哺|凑凑|巴奴|小龙坎|大龙燚|蜀大侠|谭鸭血|楠火锅|怂重庆火锅|怂火锅|朱光玉|佩姐|周师兄|后火锅|电台巷|东来顺|小肥羊|八合里|左庭右院|陈记顺和|季季红|捞王|哥老官|贤合庄|小郡肝|马路边边|签王之王|袁老四|朝天门|德庄|刘一手|秦妈|椰子鸡|同仁四季|猪肚鸡|潮汕牛肉锅|铜锅涮肉|涮羊肉|羊蝎子|寿喜烧|串串香|冒菜|钵钵鸡|麻辣香锅|朱富贵|萍姐火锅|熊喵来了|大渝火锅|蜀九香|皇城老妈|香天下|镇三关|火锅)re",
    EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(
    barbecueSpecialtyCue,
    uR"re(木屋烧烤|丰茂烤串|很久以前羊肉串|冰城串吧|聚点串吧|管氏翅吧|疯狂烤翅|正新烤串|九田家|西塔老太太|汉拿山|姜虎东|酒拾烤肉|安三胖|牛角日本烧肉|肉问屋|大叹号烤肉|北木南烤肉|望京小腰|烧烤|烤串|烤肉|烧肉)re",
    EcmaRegex::Flag::ignoreCase)

const QList<CategoryLexiconGroup>& categoryLexiconGroups()
{
    static const QList<CategoryLexiconGroup> groups = [] {
        QList<CategoryLexiconGroup> out;
        for (const auto& m : lexiconGroupMeta()) {
            const QString key = QString::fromLatin1(m.key);
            const LexiconWordList* words = wordListOf(key);
            out << CategoryLexiconGroup{key,
                                        m.isIncome,
                                        textsOf(m.candidateNames),
                                        QString::fromUtf16(m.parentName),
                                        words ? textsOf(words->own) : QStringList(),
                                        m.mealByTime};
        }
        return out;
    }();
    return groups;
}

QStringList categoryLexiconBrandNames(const QString& key)
{
    const LexiconWordList* words = wordListOf(key);
    return words ? textsOf(words->brands) : QStringList();
}

QStringList categoryLexiconGenericWords(const QString& key)
{
    const LexiconWordList* words = wordListOf(key);
    return words ? textsOf(words->generic) : QStringList();
}

QList<CompiledLexiconRule> buildCompiledRules()
{
    QList<const CategoryLexiconGroup*> order;
    for (const auto& g : categoryLexiconGroups()) {
        if (!isLowPriorityGroup(g.key))
            order << &g;
    }
    for (const auto& g : categoryLexiconGroups()) {
        if (isLowPriorityGroup(g.key))
            order << &g;
    }
    QList<CompiledLexiconRule> rules;
    QSet<QString> taken[2]; // per kind: expense, income
    for (const CategoryLexiconGroup* g : order) {
        for (const QStringList& list :
             {g->keywords, categoryLexiconBrandNames(g->key), categoryLexiconGenericWords(g->key)}) {
            for (const auto& raw : list) {
                const QString word = raw.trimmed().toLower();
                if (word.isEmpty() || taken[g->isIncome ? 1 : 0].contains(word))
                    continue;
                taken[g->isIncome ? 1 : 0].insert(word);
                rules << CompiledLexiconRule{word, g};
            }
        }
    }
    std::stable_sort(rules.begin(), rules.end(), [](const CompiledLexiconRule& a, const CompiledLexiconRule& b) {
        return a.keyword.size() > b.keyword.size();
    });
    return rules;
}

const QList<CompiledLexiconRule>& compiledLexiconRules()
{
    static const QList<CompiledLexiconRule> rules = buildCompiledRules();
    return rules;
}

const CategoryLexiconGroup* matchBestLexiconGroup(const QString& text, bool isIncome)
{
    // A word can only occur when its first unit does: one look-up skips
    // most words without a substring search.
    std::bitset<0x10000> present;
    for (QChar c : text)
        present.set(c.unicode());
    const CategoryLexiconGroup* ecommerce = nullptr;
    for (const auto& rule : compiledLexiconRules()) {
        if (rule.group->isIncome != isIncome || !present.test(rule.keyword.front().unicode())
            || !text.contains(rule.keyword))
            continue;
        if (!ecommerce) {
            if (rule.group->key != u"expense_ecommerce_malls")
                return rule.group;
            ecommerce = rule.group;
            continue;
        }
        if (rule.group != ecommerce && codePointCount(rule.keyword) >= 2)
            return rule.group;
    }
    return ecommerce;
}

std::optional<QString> inferMealSubcategoryForTime(std::optional<qint64> recordTimeMs)
{
    if (!recordTimeMs || *recordTimeMs <= 0)
        return std::nullopt;
    const QTime t = QDateTime::fromMSecsSinceEpoch(*recordTimeMs, Qt::LocalTime).time();
    const int m = t.hour() * 60 + t.minute();
    if (m >= 300 && m <= 629)
        return QStringLiteral("早餐");
    if (m >= 630 && m <= 869)
        return QStringLiteral("午餐");
    if (m >= 990 && m <= 1259)
        return QStringLiteral("晚餐");
    if (m >= 1260 || m <= 299)
        return QStringLiteral("夜宵");
    return std::nullopt;
}

std::optional<QString> explicitMealInText(const QString& text)
{
    if (explicitBreakfastCue().matchesIn(text))
        return QStringLiteral("早餐");
    if (explicitLunchCue().matchesIn(text))
        return QStringLiteral("午餐");
    if (explicitDinnerCue().matchesIn(text))
        return QStringLiteral("晚餐");
    if (explicitLateNightCue().matchesIn(text))
        return QStringLiteral("夜宵");
    return std::nullopt;
}

QStringList inferCategoryCandidatesFromLexicon(const QString& text, bool isIncome, std::optional<qint64> recordTimeMs)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString scrubbed = paymentMetadataLineScrub().replaceAll(trimmed, u" ");
    scrubbed = bankInstitutionScrub().replaceAll(scrubbed, u" ");
    scrubbed = walletPaymentScrub().replaceAll(scrubbed, u" ").trimmed();
    const QString lower = (scrubbed.isEmpty() ? trimmed : scrubbed).toLower();

    const CategoryLexiconGroup* group = matchBestLexiconGroup(lower, isIncome);
    if (!group)
        return {};
    std::optional<QString> meal;
    if (!isIncome) {
        if (group->mealByTime || group->parentName == u"餐饮")
            meal = explicitMealInText(lower);
        if (!meal && group->mealByTime)
            meal = inferMealSubcategoryForTime(recordTimeMs);
    }
    QStringList out;
    const auto add = [&](const QString& name) {
        const QString n = name.trimmed();
        if (!n.isEmpty() && !out.contains(n))
            out << n;
    };
    if (meal)
        add(*meal);
    for (const auto& name : group->candidateNames)
        add(name);
    add(group->parentName);
    return out;
}

std::optional<qint64> matchVisibleCategoryFromLexicon(const QString& text, const QList<CategoryLexiconItem>& categories,
                                                      std::optional<qint64> recordTimeMs, ledger::RecordType type)
{
    if (type == ledger::RecordType::transfer)
        return std::nullopt;
    const bool isIncome = type == ledger::RecordType::income;
    const QStringList candidates = inferCategoryCandidatesFromLexicon(text, isIncome, recordTimeMs);
    if (candidates.isEmpty())
        return std::nullopt;

    // Preferences: a specialty cue's names first, then the candidates.
    QStringList preferences;
    bool hotpot = false;
    if (!isIncome && !explicitMealInText(text.trimmed().toLower())) {
        hotpot = hotpotSpecialtyCue().matchesIn(text);
        if (hotpot)
            preferences << QStringLiteral("火锅");
        else if (barbecueSpecialtyCue().matchesIn(text))
            preferences << QStringLiteral("烧烤") << QStringLiteral("烤肉");
    }
    for (const auto& c : candidates) {
        if (c == u"火锅" && !hotpot)
            continue;
        if (!preferences.contains(c))
            preferences << c;
    }

    QHash<qint64, CategoryLexiconItem> byId;
    QList<qint64> order;
    for (const auto& item : categories) {
        if (item.id <= 0 || item.name.trimmed().isEmpty())
            continue;
        if (!byId.contains(item.id))
            order << item.id;
        CategoryLexiconItem trimmed = item;
        trimmed.name = item.name.trimmed();
        byId.insert(item.id, trimmed);
    }
    if (byId.isEmpty())
        return std::nullopt;
    const qint64 kind = ledger::recordTypeCode(isIncome ? ledger::RecordType::income : ledger::RecordType::expense);
    QList<CategoryLexiconItem> usable;
    for (qint64 id : order) {
        const auto& item = byId[id];
        if (item.type != kind || item.isHidden)
            continue;
        if (item.parentId > 0) {
            const auto parent = byId.constFind(item.parentId);
            if (parent == byId.constEnd() || parent->isHidden || parent->type != item.type)
                continue;
        }
        usable << item;
    }
    if (usable.isEmpty())
        return std::nullopt;
    for (const auto& raw : preferences) {
        const QString pref = raw.trimmed().toLower();
        if (pref.isEmpty())
            continue;
        for (const auto& item : usable) {
            if (item.parentId > 0 && item.name.toLower() == pref)
                return item.id;
        }
        for (const auto& item : usable) {
            if (item.name.toLower() == pref)
                return item.id;
        }
    }
    return std::nullopt;
}

QList<NamedPaymentPattern> categoryLexiconPatterns()
{
    return {
        {"paymentMetadataLineScrub", &paymentMetadataLineScrub},
        {"bankInstitutionScrub", &bankInstitutionScrub},
        {"walletPaymentScrub", &walletPaymentScrub},
        {"explicitBreakfastCue", &explicitBreakfastCue},
        {"explicitLunchCue", &explicitLunchCue},
        {"explicitDinnerCue", &explicitDinnerCue},
        {"explicitLateNightCue", &explicitLateNightCue},
        {"hotpotSpecialtyCue", &hotpotSpecialtyCue},
        {"barbecueSpecialtyCue", &barbecueSpecialtyCue},
    };
}

} // namespace zm::auto_bill
