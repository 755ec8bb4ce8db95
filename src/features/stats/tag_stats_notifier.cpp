#include "features/stats/tag_stats_notifier.h"

#include "domain/ledger/record_labels.h"
#include "domain/stats/share_split.h"
#include "features/stats/tag_color.h"
#include "ui/icons/visual_resolution.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::stats {

using ui::formatCurrencyMinor;
using ui::formatMinor;

namespace {

QString tagNonBlank(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty() ? *text : QString();
}

std::optional<QString> tagOptional(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QVariant tagColorValue(const std::optional<QString>& color) { return color ? QVariant(*color) : QVariant(); }

QString tagErrorText(const fw::ProviderSnapshot& s)
{
    return s.errorMessage.isEmpty() ? QStringLiteral("操作未完成，请重试。") : s.errorMessage;
}

} // namespace

std::vector<TagDonutSlice> tagDonutSlices(const std::vector<TagRankingItem>& items)
{
    std::vector<TagDonutSlice> out;
    std::vector<BigInt> amounts;
    for (const TagRankingItem& item : items) {
        if (item.moneyMinor <= 0)
            continue;
        const int j = int(out.size());
        out.push_back(TagDonutSlice{QStringLiteral("#") + item.name,
                                    parseTagColor(item.color).value_or(tagSlicePaletteColor(j)), 0,
                                    formatBasisPoints(item.ratioBasisPoints)});
        amounts.push_back(item.moneyMinor);
    }
    const std::vector<int> parts = splitBasisPoints(amounts);
    for (size_t i = 0; i < out.size(); ++i)
        out[i].basisPoints = parts[i];
    return out;
}

QString tagChildAmountText(const BigInt& expenseMinor, const BigInt& incomeMinor)
{
    QStringList parts;
    if (expenseMinor != 0)
        parts << (expenseMinor > 0 ? QStringLiteral("-¥") + formatMinor(expenseMinor)
                                   : QStringLiteral("+¥") + formatMinor(-expenseMinor));
    if (incomeMinor != 0)
        parts << (incomeMinor > 0 ? QStringLiteral("+¥") + formatMinor(incomeMinor)
                                  : QStringLiteral("-¥") + formatMinor(-incomeMinor));
    return parts.isEmpty() ? QStringLiteral("¥0.00") : parts.join(QLatin1Char(' '));
}

// ---- the shared period -----------------------------------------------------------------------------

TagPeriodNotifier::TagPeriodNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

void TagPeriodNotifier::followInputs()
{
    inputs().follow(tagStatsPeriodModeProvider);
    inputs().follow(tagStatsOffsetProvider);
    inputs().follow(statsStartDayProvider);
}

TagStatsPeriodMode TagPeriodNotifier::mode() const
{
    return inputs().valueOf(tagStatsPeriodModeProvider).value_or(TagStatsPeriodMode::all);
}

int TagPeriodNotifier::offset() const { return int(inputs().valueOf(tagStatsOffsetProvider).value_or(0)); }
int TagPeriodNotifier::startDay() const { return inputs().valueOf(statsStartDayProvider).value_or(1); }

qint64 TagPeriodNotifier::nowMs() const
{
    const QDate today = inputs().localDate();
    return today == QDate::currentDate() ? QDateTime::currentMSecsSinceEpoch()
                                         : QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch();
}

QString TagPeriodNotifier::periodLabel() const { return formatTagStatsPeriodLabel(mode(), loadedPeriod()); }

QString TagPeriodNotifier::resetText() const
{
    if (offset() == 0)
        return QString();
    switch (mode()) {
    case TagStatsPeriodMode::month: return QStringLiteral("回本月");
    case TagStatsPeriodMode::year: return QStringLiteral("回本年");
    case TagStatsPeriodMode::all: break;
    }
    return QString();
}

void TagPeriodNotifier::chooseMode(TagStatsPeriodMode mode)
{
    if (!container() || mode == this->mode() || int(mode) < int(TagStatsPeriodMode::all)
        || int(mode) > int(TagStatsPeriodMode::year))
        return;
    container()->setState(tagStatsPeriodModeProvider, mode);
    MonthOffset::reset(*container(), tagStatsOffsetProvider);
}

void TagPeriodNotifier::previousPeriod()
{
    if (container())
        MonthOffset::previous(*container(), tagStatsOffsetProvider);
}

void TagPeriodNotifier::nextPeriod()
{
    if (container())
        MonthOffset::next(*container(), tagStatsOffsetProvider);
}

void TagPeriodNotifier::resetPeriod()
{
    if (container())
        MonthOffset::reset(*container(), tagStatsOffsetProvider);
}

void TagPeriodNotifier::pickYear(int year)
{
    if (container())
        container()->setState(tagStatsOffsetProvider, yearOffsetTo(year, startDay(), nowMs()));
}

void TagPeriodNotifier::pickMonth(int year, int month)
{
    if (container())
        container()->setState(tagStatsOffsetProvider, monthOffsetTo(year, month, startDay(), nowMs()));
}

TagPickerSeed TagPeriodNotifier::pickerSeed() const
{
    const qint64 now = nowMs();
    std::optional<ledger::BillingPeriod> period = loadedPeriod();
    if (!period)
        period = resolveTagStatsPeriod(mode(), offset(), startDay(), now);
    const ledger::BillingPeriod cur = ledger::BillingPeriod::containing(now, startDay());
    TagPickerSeed seed;
    seed.loaded = period.has_value();
    seed.year = period ? period->year() : cur.year();
    seed.month = period ? period->month() : cur.month();
    seed.currentYear = cur.year();
    seed.currentMonth = cur.month();
    seed.currentBillingYear = ledger::BillingPeriod::containingYear(now, startDay()).year();
    return seed;
}

void TagPeriodNotifier::announce(const QVariantMap& shown)
{
    if (m_shown && *m_shown == shown)
        return;
    m_shown = shown;
    emit changed();
}

// ---- the ranking -------------------------------------------------------------------------------------

TagRankingsNotifier::TagRankingsNotifier(QObject* parent) : TagPeriodNotifier(parent) {}

void TagRankingsNotifier::followInputs()
{
    TagPeriodNotifier::followInputs();
    inputs().follow(tagRankingsBucketProvider);
    inputs().follow(tagRankingsRollupProvider);
    inputs().follow(tagRankingsViewProvider);
}

StatBucket TagRankingsNotifier::bucket() const
{
    return inputs().valueOf(tagRankingsBucketProvider).value_or(StatBucket::expense);
}

void TagRankingsNotifier::setBucket(StatBucket bucket)
{
    if (container())
        container()->setState(tagRankingsBucketProvider,
                              bucket == StatBucket::income ? StatBucket::income : StatBucket::expense);
}

bool TagRankingsNotifier::rollup() const { return inputs().valueOf(tagRankingsRollupProvider).value_or(false); }

void TagRankingsNotifier::setRollup(bool on)
{
    if (container())
        container()->setState(tagRankingsRollupProvider, on);
}

bool TagRankingsNotifier::loading() const { return !m_data && error().isEmpty(); }

QString TagRankingsNotifier::error() const
{
    if (!container())
        return QString();
    const fw::ProviderSnapshot s = container()->snapshot(tagRankingsViewProvider, false);
    return s.status == fw::ProviderStatus::error ? tagErrorText(s) : QString();
}

std::optional<ledger::BillingPeriod> TagRankingsNotifier::loadedPeriod() const
{
    return m_data ? m_data->period : std::nullopt;
}

void TagRankingsNotifier::resetOffsetOnOpen()
{
    if (container() && offset() != 0)
        MonthOffset::reset(*container(), tagStatsOffsetProvider);
}

void TagRankingsNotifier::inputsChanged()
{
    const bool failed = !error().isEmpty();
    m_data = failed ? std::nullopt : inputs().valueOf(tagRankingsViewProvider);
    m_view.clear();
    if (m_data) {
        const TagRankingsResult& r = m_data->result;
        const bool income = r.bucket == StatBucket::income;
        QVariantList rows;
        for (const TagRankingItem& item : r.items)
            rows.append(QVariantMap{{QStringLiteral("tagId"), item.tagId},
                                    {QStringLiteral("name"), item.name},
                                    {QStringLiteral("parentName"), item.parentName.value_or(QString())},
                                    {QStringLiteral("isGroup"), item.isGroup},
                                    {QStringLiteral("color"), tagColorValue(item.color)},
                                    {QStringLiteral("amountText"), formatCurrencyMinor(item.moneyMinor)},
                                    {QStringLiteral("count"), item.count},
                                    {QStringLiteral("ratio"), item.ratioBasisPoints},
                                    {QStringLiteral("ratioText"), formatBasisPoints(item.ratioBasisPoints)}});
        QVariantList slices;
        QVariantList legend;
        for (const TagDonutSlice& s : tagDonutSlices(r.items)) {
            const QVariantMap m{{QStringLiteral("label"), s.label + QStringLiteral(" · ") + s.ratioText},
                                {QStringLiteral("color"), s.color.name(QColor::HexArgb)},
                                {QStringLiteral("basisPoints"), s.basisPoints}};
            slices.append(m);
            if (legend.size() < 5)
                legend.append(m);
        }
        m_view = QVariantMap{
            {QStringLiteral("hasTags"), m_data->hasTags},
            {QStringLiteral("hasGroups"), m_data->hasGroupTags},
            {QStringLiteral("totalLabel"),
             income ? QStringLiteral("标签总收入（去重）") : QStringLiteral("标签总支出（去重）")},
            {QStringLiteral("totalText"), formatCurrencyMinor(r.totalMinor)},
            {QStringLiteral("countText"), QStringLiteral("%1 笔关联账单").arg(r.taggedRecordCount)},
            {QStringLiteral("activeText"), QStringLiteral("%1 个活跃标签").arg(r.items.size())},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("emptyText"),
             m_data->hasTags ? QStringLiteral("当前周期暂无带标签的%1账单")
                                   .arg(income ? QStringLiteral("收入") : QStringLiteral("支出"))
                             : QStringLiteral("还没有创建任何标签")},
            {QStringLiteral("donut"),
             QVariantMap{{QStringLiteral("slices"), slices},
                         {QStringLiteral("legend"), legend},
                         {QStringLiteral("centerLabel"), income ? QStringLiteral("总收入") : QStringLiteral("总支出")},
                         {QStringLiteral("centerValue"), formatCurrencyMinor(r.totalMinor)}}}};
    }
    announce(QVariantMap{{QStringLiteral("mode"), int(mode())},
                         {QStringLiteral("offset"), offset()},
                         {QStringLiteral("label"), periodLabel()},
                         {QStringLiteral("bucket"), int(bucket())},
                         {QStringLiteral("rollup"), rollup()},
                         {QStringLiteral("error"), error()},
                         {QStringLiteral("loading"), loading()},
                         {QStringLiteral("view"), m_view}});
}

// ---- one tag -----------------------------------------------------------------------------------------

TagDetailStatsNotifier::TagDetailStatsNotifier(QObject* parent) : TagPeriodNotifier(parent) {}

void TagDetailStatsNotifier::followInputs() { TagPeriodNotifier::followInputs(); }

TagDetailKey TagDetailStatsNotifier::key() const { return TagDetailKey{mode(), offset(), m_tagId}; }

void TagDetailStatsNotifier::setTagId(const QString& id)
{
    if (id == m_tagId)
        return;
    m_tagId = id;
    if (container())
        inputsChanged();
}

bool TagDetailStatsNotifier::loading() const { return m_loading; }
QString TagDetailStatsNotifier::error() const { return m_error; }

std::optional<ledger::BillingPeriod> TagDetailStatsNotifier::loadedPeriod() const
{
    return m_data ? m_data->period : std::nullopt;
}

StatBucket TagDetailStatsNotifier::categoryBucket() const
{
    if (m_pickedBucket)
        return *m_pickedBucket;
    if (m_data && m_data->result.expenseMinor == 0 && m_data->result.incomeMinor > 0)
        return StatBucket::income;
    return StatBucket::expense;
}

void TagDetailStatsNotifier::setCategoryBucket(StatBucket bucket)
{
    m_pickedBucket = bucket == StatBucket::income ? StatBucket::income : StatBucket::expense;
    inputsChanged();
}

void TagDetailStatsNotifier::setCategoryExpanded(bool on)
{
    m_expanded = on;
    inputsChanged();
}

void TagDetailStatsNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    // While another period of the same tag loads, the last one stays on
    // screen instead of a spinner.
    std::optional<TagDetailViewData> previous;
    if (m_data && m_data->result.tag.tagId == m_tagId)
        previous = std::move(m_data);
    m_data.reset();
    m_error.clear();
    m_loading = true;
    if (c && !m_tagId.isEmpty()) {
        const fw::Provider<TagDetailViewData> p = tagDetailViewProvider(key());
        inputs().follow(p);
        const fw::ProviderSnapshot s = c->snapshot(p, true);
        if (s.status == fw::ProviderStatus::error) {
            m_error = tagErrorText(s);
            m_loading = false;
        } else if (s.hasValue && s.value.metaType() == QMetaType::fromType<TagDetailViewData>()) {
            m_data = s.value.value<TagDetailViewData>();
            m_loading = false;
        } else if (previous) {
            m_data = std::move(previous);
            m_loading = false;
        }
    }
    rebuild();
    announce(QVariantMap{{QStringLiteral("mode"), int(mode())},
                         {QStringLiteral("offset"), offset()},
                         {QStringLiteral("label"), periodLabel()},
                         {QStringLiteral("error"), m_error},
                         {QStringLiteral("loading"), m_loading},
                         {QStringLiteral("bucket"), int(categoryBucket())},
                         {QStringLiteral("expanded"), m_expanded},
                         {QStringLiteral("view"), m_view}});
}

void TagDetailStatsNotifier::rebuild()
{
    m_view.clear();
    if (!m_data)
        return;
    const TagDetailViewData& d = *m_data;
    const SingleTagStatsResult& r = d.result;
    QVariantMap header{{QStringLiteral("kind"), QString()}};
    if (r.isGroupView)
        header =
            QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                        {QStringLiteral("text"), QStringLiteral("标签组 · 含 %1 个子标签").arg(r.children.size())}};
    else if (r.parent)
        header = QVariantMap{{QStringLiteral("kind"), QStringLiteral("parent")},
                             {QStringLiteral("text"), QStringLiteral("所属标签组：#") + r.parent->name},
                             {QStringLiteral("tagId"), r.parent->tagId},
                             {QStringLiteral("color"), tagColorValue(r.parent->color)}};
    QVariantList children;
    if (r.isGroupView)
        for (const TagChildBreakdownItem& item : r.childBreakdown)
            children.append(QVariantMap{{QStringLiteral("tagId"), item.tagId},
                                        {QStringLiteral("isDirect"), item.isDirect},
                                        {QStringLiteral("color"), tagColorValue(item.color)},
                                        {QStringLiteral("label"),
                                         QStringLiteral("#%1 · %2 笔 · %3")
                                             .arg(item.name)
                                             .arg(item.count)
                                             .arg(tagChildAmountText(item.expenseMinor, item.incomeMinor))}});
    const bool income = categoryBucket() == StatBucket::income;
    const bool all = mode() == TagStatsPeriodMode::all;
    m_view = QVariantMap{{QStringLiteral("title"), QStringLiteral("#") + r.tag.name},
                         {QStringLiteral("color"), tagColorValue(r.tag.color)},
                         {QStringLiteral("header"), header},
                         {QStringLiteral("summary"),
                          QVariantMap{{QStringLiteral("expenseText"), formatCurrencyMinor(r.expenseMinor)},
                                      {QStringLiteral("incomeText"), formatCurrencyMinor(r.incomeMinor)},
                                      {QStringLiteral("netText"),
                                       r.netMinor < 0 ? QStringLiteral("-¥") + formatMinor(-r.netMinor)
                                                      : QStringLiteral("¥") + formatMinor(r.netMinor)},
                                      {QStringLiteral("countText"), QStringLiteral("%1 笔").arg(r.recordCount)}}},
                         {QStringLiteral("children"), children},
                         {QStringLiteral("showCategory"), !r.expenseBreakdown.empty() || !r.incomeBreakdown.empty()},
                         {QStringLiteral("categoryRows"), categoryRows(d, income)},
                         {QStringLiteral("categoryEmptyText"),
                          income ? QStringLiteral("无收入分类构成") : QStringLiteral("无支出分类构成")},
                         {QStringLiteral("billTitle"), QStringLiteral("关联账单明细 (%1 笔)").arg(d.records.size())},
                         {QStringLiteral("billEmptyText"),
                          all ? QStringLiteral("该标签下暂无关联账单")
                              : QStringLiteral("当前所选周期暂无关联账单，可切换至“全部”查看历史账单")},
                         {QStringLiteral("days"), billDays(d)}};
}

QVariantList TagDetailStatsNotifier::categoryRows(const TagDetailViewData& d, bool income) const
{
    std::map<qint64, const db::RecordCategory*> byId;
    for (const db::RecordCategory& c : d.categories)
        byId.emplace(c.id, &c);
    auto find = [&byId](qint64 id) -> const db::RecordCategory* {
        const auto it = id != -1 ? byId.find(id) : byId.end();
        return it != byId.end() ? it->second : nullptr;
    };
    QVariantList out;
    for (const TagCategoryBreakdownItem& item : income ? d.result.incomeBreakdown : d.result.expenseBreakdown) {
        const db::RecordCategory* cat = find(item.categoryId);
        const db::RecordCategory* parent = cat ? find(cat->parentCatId) : nullptr;
        QString icon = cat ? tagNonBlank(cat->icon) : QString();
        if (icon.isEmpty())
            icon = item.icon;
        QString fill = cat ? tagNonBlank(cat->colorFill) : QString();
        if (fill.isEmpty() && parent)
            fill = tagNonBlank(parent->colorFill);
        const QString parentIcon = parent ? parent->icon : QString();
        const icons::CategoryVisual look = icons::resolveCategoryVisual(tagOptional(fill), tagOptional(icon), item.name,
                                                                        income ? 1 : 0, tagOptional(parentIcon));
        out.append(QVariantMap{
            {QStringLiteral("categoryId"), item.categoryId},
            {QStringLiteral("name"), QStringLiteral("%1 (%2 笔)").arg(item.name).arg(item.count)},
            {QStringLiteral("plainName"), item.name},
            {QStringLiteral("iconKey"), icon},
            {QStringLiteral("parentIconKey"), parentIcon},
            {QStringLiteral("colorHex"), fill},
            {QStringLiteral("color"), look.color},
            {QStringLiteral("amountText"),
             formatCurrencyMinor(item.moneyMinor) + QStringLiteral(" (") + item.ratioText() + QStringLiteral(")")},
            {QStringLiteral("ratio"), item.ratioBasisPoints}});
    }
    return out;
}

// The bills in their order under a header per local day; each bill's
// subtitle is its label's subtitle and its other tags.
QVariantList TagDetailStatsNotifier::billDays(const TagDetailViewData& d) const
{
    std::vector<CategoryMeta> metas;
    std::map<qint64, const db::RecordCategory*> byId;
    for (const db::RecordCategory& c : d.categories) {
        metas.push_back(categoryMetaOf(c));
        byId.emplace(c.id, &c);
    }
    std::vector<ledger::LabelAccount> accounts;
    for (const db::Asset& a : d.assets)
        accounts.push_back(ledger::labelAccountOf(a));
    auto find = [&byId](qint64 id) -> const db::RecordCategory* {
        const auto it = id != -1 ? byId.find(id) : byId.end();
        return it != byId.end() ? it->second : nullptr;
    };
    QVariantList days;
    QString lastDate;
    QVariantList bills;
    auto flush = [&] {
        if (!bills.isEmpty())
            days.append(QVariantMap{{QStringLiteral("date"), lastDate}, {QStringLiteral("bills"), bills}});
        bills.clear();
    };
    for (const db::LedgerRecord& rec : d.records) {
        const QString date = ui::formatDate(QDateTime::fromMSecsSinceEpoch(rec.recordTime).date());
        if (date != lastDate) {
            flush();
            lastDate = date;
        }
        const ledger::RecordLabel label = ledger::recordLabelOf(rec, metas, accounts);
        const db::RecordCategory* cat = find(rec.recordCatId);
        const db::RecordCategory* parent = cat ? find(cat->parentCatId) : nullptr;
        QString fill = cat ? tagNonBlank(cat->colorFill) : QString();
        if (fill.isEmpty() && parent)
            fill = tagNonBlank(parent->colorFill);
        const QString categoryText = !cat ? QString()
            : parent                      ? parent->name + QStringLiteral(" · ") + cat->name
                                          : cat->name;
        const qint64 type = qint64(rec.type);
        QStringList otherTags;
        for (const db::Tag& t : d.tagsByRecord.value(rec.recordId))
            if (t.tagId != m_tagId)
                otherTags << QStringLiteral("#") + t.name;
        QStringList subtitle;
        if (!label.subtitle.isEmpty())
            subtitle << label.subtitle;
        if (!otherTags.isEmpty())
            subtitle << otherTags.join(QLatin1Char(' '));
        bills.append(QVariantMap{{QStringLiteral("recordId"), rec.recordId},
                                 {QStringLiteral("title"), label.title},
                                 {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" · "))},
                                 {QStringLiteral("amountText"), label.amountText},
                                 {QStringLiteral("income"), type == 1},
                                 {QStringLiteral("recordType"), type},
                                 {QStringLiteral("subType"), qint64(rec.subType)},
                                 {QStringLiteral("categoryLabel"), categoryText},
                                 {QStringLiteral("iconKey"), cat ? cat->icon : QString()},
                                 {QStringLiteral("parentIconKey"), parent ? parent->icon : QString()},
                                 {QStringLiteral("colorHex"), fill},
                                 {QStringLiteral("refund"), (type == 0 || type == 1) && rec.moneyMinor < 0}});
    }
    flush();
    return days;
}

} // namespace zm::stats
