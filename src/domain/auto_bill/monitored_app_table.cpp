/*
 * Holds the fixed table of apps that capture can monitor and edits lists of monitored packages
 * against it. The table is built once, on first use, and the lookups return pointers into it.
 * Switching a category or option looks up its packages, adds them to or removes them from a set,
 * and then walks the table to turn the set back into a list. That last walk gives every edited
 * list the same order, whatever order it came in.
 */
#include "domain/auto_bill/monitored_app_table.h"

namespace zm::auto_bill {

namespace {

// The package also serves as the option's id, so the option is looked up by its package name. The
// label is decoded as UTF-8 because it holds Chinese text; package names are plain ASCII.
AutoBillAppOption singleAppOption(const char* label, const char* package)
{
    return {QString::fromLatin1(package), QString::fromUtf8(label), {QString::fromLatin1(package)}};
}

QList<AutoBillAppCategory> buildAppCategories()
{
    // The order of the entries matters: orderedMonitoredPackages writes lists in exactly this
    // order. The packages add up to 4 + 18 + 10 for the three default-on categories and 8 for the
    // last, 40 in all.
    QList<AutoBillAppCategory> out;
    out.append({QStringLiteral("payment"),
                QStringLiteral("支付工具"),
                QStringLiteral("微信、支付宝、云闪付、数字人民币"),
                true,
                {singleAppOption("微信", "com.tencent.mm"), singleAppOption("支付宝", "com.eg.android.AlipayGphone"),
                 singleAppOption("云闪付", "com.unionpay"), singleAppOption("数字人民币", "cn.gov.pbc.dcep")}});
    // The subtitle states the number of options, 18, as fixed text, so it has to change together
    // with the list.
    out.append(
        {QStringLiteral("bank"),
         QStringLiteral("银行客户端"),
         QStringLiteral("招商银行、掌上生活、工商银行等 18 款银行与信用卡应用"),
         true,
         {singleAppOption("工商银行", "com.icbc"), singleAppOption("建设银行", "com.chinamworld.main"),
          singleAppOption("农业银行", "com.android.bankabc"), singleAppOption("中国银行", "com.chinamworld.bocmbci"),
          singleAppOption("招商银行", "cmb.pb"),
          singleAppOption("招商银行掌上生活", "com.cmbchina.ccd.pluto.cmbActivity"),
          singleAppOption("交通银行", "com.bankcomm.Bankcomm"),
          singleAppOption("交通银行买单吧", "com.bankcomm.maidanba"),
          singleAppOption("邮储银行", "com.yitong.mbank.psbc"), singleAppOption("中信银行", "com.ecitic.bank.mobile"),
          singleAppOption("中信银行动卡空间", "com.citiccard.mobilebank"),
          singleAppOption("光大银行", "com.cebbank.mobile.cemb"),
          singleAppOption("浦发银行", "cn.com.spdb.mobilebank.per"),
          singleAppOption("民生银行", "cn.com.cmbc.newmbank"), singleAppOption("兴业银行", "com.cib.cibmb"),
          singleAppOption("平安口袋银行", "com.pingan.paces.ccms"),
          singleAppOption("广发银行发现精彩", "com.cgbchina.xpt"), singleAppOption("众安银行", "com.zabank.app")}});
    // One option covers ten messaging packages, so it counts as enabled only while all ten are
    // monitored.
    out.append(
        {QStringLiteral("sms"),
         QStringLiteral("系统短信"),
         QStringLiteral("银行动账与交易短信通知"),
         true,
         {{QStringLiteral("com.android.mms"),
           QStringLiteral("短信"),
           {QStringLiteral("com.android.mms"), QStringLiteral("com.google.android.apps.messaging"),
            QStringLiteral("com.samsung.android.messaging"), QStringLiteral("com.huawei.message"),
            QStringLiteral("com.hihonor.mms"), QStringLiteral("com.oplus.mms"), QStringLiteral("com.coloros.mms"),
            QStringLiteral("com.vivo.message"), QStringLiteral("com.xiaomi.mms"), QStringLiteral("com.miui.mms")}}}});
    out.append({QStringLiteral("ecommerce"),
                QStringLiteral("电商与生活娱乐"),
                QStringLiteral("京东、美团、拼多多、淘宝、抖音，默认未开启，可按需勾选"),
                false,
                {{QStringLiteral("com.jingdong.app.mall"),
                  QStringLiteral("京东"),
                  {QStringLiteral("com.jingdong.app.mall"), QStringLiteral("com.jd.jrapp")}},
                 {QStringLiteral("com.sankuai.meituan"),
                  QStringLiteral("美团"),
                  {QStringLiteral("com.sankuai.meituan"), QStringLiteral("com.sankuai.meituan.takeoutnew")}},
                 singleAppOption("拼多多", "com.xunmeng.pinduoduo"),
                 singleAppOption("淘宝", "com.taobao.taobao"),
                 {QStringLiteral("com.ss.android.ugc.aweme"),
                  QStringLiteral("抖音"),
                  {QStringLiteral("com.ss.android.ugc.aweme"), QStringLiteral("com.ss.android.ugc.aweme.lite")}}}});
    return out;
}

QSet<QString> packageSetOf(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

} // namespace

QStringList AutoBillAppCategory::allPackages() const
{
    QStringList out;
    for (const AutoBillAppOption& o : options)
        out << o.packages;
    return out;
}

int AutoBillAppCategory::enabledOptionCount(const QSet<QString>& monitored) const
{
    int n = 0;
    // A partly monitored option adds nothing: with one of the ten SMS packages in the set, the
    // count for that category is 0, although anyMonitored answers true.
    for (const AutoBillAppOption& o : options)
        n += isAppOptionEnabled(o, monitored) ? 1 : 0;
    return n;
}

bool AutoBillAppCategory::anyMonitored(const QSet<QString>& monitored) const
{
    for (const AutoBillAppOption& o : options)
        for (const QString& p : o.packages)
            if (monitored.contains(p))
                return true;
    return false;
}

const QList<AutoBillAppCategory>& autoBillAppCategories()
{
    // The table is constant and lives until the process ends, which keeps the pointers handed out
    // by the two lookups below valid. Its initialisation runs once even when several threads
    // arrive together.
    static const QList<AutoBillAppCategory> table = buildAppCategories();
    return table;
}

const AutoBillAppCategory* autoBillAppCategoryById(const QString& id)
{
    for (const AutoBillAppCategory& c : autoBillAppCategories())
        if (c.id == id)
            return &c;
    return nullptr;
}

// Searches the options of every category and returns the first with this id, so option ids have to
// be unique across the whole table, not just within a category.
const AutoBillAppOption* autoBillAppOptionById(const QString& id)
{
    for (const AutoBillAppCategory& c : autoBillAppCategories())
        for (const AutoBillAppOption& o : c.options)
            if (o.id == id)
                return &o;
    return nullptr;
}

bool isAppOptionEnabled(const AutoBillAppOption& option, const QSet<QString>& monitored)
{
    for (const QString& p : option.packages)
        if (!monitored.contains(p))
            return false;
    // An option without packages passes the loop untouched; this makes it count as off instead of
    // on.
    return !option.packages.isEmpty();
}

int countEnabledApps(const QStringList& effectivePackages)
{
    const QSet<QString> monitored = packageSetOf(effectivePackages);
    int n = 0;
    for (const AutoBillAppCategory& c : autoBillAppCategories())
        n += c.enabledOptionCount(monitored);
    return n;
}

// Walks the table rather than the set, because a QSet has no dependable order. The contains check
// on the output keeps a package single even if two options were to list it.
QStringList orderedMonitoredPackages(const QSet<QString>& monitored)
{
    QStringList out;
    for (const AutoBillAppCategory& c : autoBillAppCategories())
        for (const AutoBillAppOption& o : c.options)
            for (const QString& p : o.packages)
                if (monitored.contains(p) && !out.contains(p))
                    out << p;
    return out;
}

namespace {

// Going through a set makes the switch repeatable: adding a package already there or removing an
// absent one has no effect. Packages outside the table are dropped on the way back, whichever way
// the switch goes.
QStringList withPackagesSwitched(const QStringList& effectivePackages, const QStringList& packages, bool on)
{
    QSet<QString> set = packageSetOf(effectivePackages);
    for (const QString& p : packages) {
        if (on)
            set.insert(p);
        else
            set.remove(p);
    }
    return orderedMonitoredPackages(set);
}

} // namespace

QStringList withAppCategory(const QStringList& effectivePackages, const QString& categoryId, bool on)
{
    const AutoBillAppCategory* c = autoBillAppCategoryById(categoryId);
    return withPackagesSwitched(effectivePackages, c ? c->allPackages() : QStringList(), on);
}

// Switches all packages of the option together: turning on 京东 adds both com.jingdong.app.mall and
// com.jd.jrapp.
QStringList withAppOption(const QStringList& effectivePackages, const QString& optionId, bool on)
{
    const AutoBillAppOption* o = autoBillAppOptionById(optionId);
    return withPackagesSwitched(effectivePackages, o ? o->packages : QStringList(), on);
}

} // namespace zm::auto_bill
