/*
 * Turns the tag statistics that the providers load into the rows, texts and signals the tag
 * screens show. TagPeriodNotifier holds the mode, offset and label logic both screens share; its
 * setters only write to shared providers, and the result comes back through inputsChanged. Each
 * inputsChanged settles m_data first, then rebuilds the view, and only then compares with what was
 * shown last and emits signals, since the label and status read m_data. The detail screen also
 * keeps its own tag, bucket and expansion, and calls inputsChanged itself when they change.
 */
#include "features/stats/tag_stats_notifier.h"

#include "domain/ledger/record_labels.h"
#include "domain/stats/share_split.h"
#include "features/stats/stats_chart_values.h"
#include "features/stats/tag_color.h"
#include "ui/icons/visual_resolution.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::stats {

using ui::formatCurrencyMinor;
using ui::formatMinor;

namespace {

// Gives the text untrimmed when it has a non-space character, and an empty string for absent or
// blank text; callers test for that with isEmpty().
QString tagNonBlank(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty() ? *text : QString();
}

std::optional<QString> tagOptional(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString tagColorValue(const std::optional<QString>& color) { return color.value_or(QString()); }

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
        // Items of zero or less get no slice. The palette index counts kept slices, so with
        // amounts 500, 0 and 300 the third item takes palette colour 1, not 2.
        if (item.moneyMinor <= 0)
            continue;
        const int j = int(out.size());
        out.push_back(TagDonutSlice{QStringLiteral("#") + item.name,
                                    parseTagColor(item.color).value_or(tagSlicePaletteColor(j)), 0,
                                    formatBasisPoints(item.ratioBasisPoints)});
        amounts.push_back(item.moneyMinor);
    }
    // `amounts` and `out` grew in step, so parts[i] belongs to out[i]. The ring sizes come from
    // the kept amounts alone, while the ratio text stays the item's own from the ranking.
    const std::vector<int> parts = splitBasisPoints(amounts);
    for (size_t i = 0; i < out.size(); ++i)
        out[i].basisPoints = parts[i];
    return out;
}

QString tagChildAmountText(const BigInt& expenseMinor, const BigInt& incomeMinor)
{
    QStringList parts;
    // Expense and income each get their own signed part, and zero amounts are left out. A negative
    // expense shows as plus and is negated first, so no second sign is printed: expense -200 and
    // income 300 give two plus parts.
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
    // Periods follow the date held by the inputs. When that is also the clock's date, the exact
    // time is used; otherwise it is noon of the inputs' date, well away from midnight on either
    // side.
    return today == QDate::currentDate() ? QDateTime::currentMSecsSinceEpoch()
                                         : QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch();
}

// The period comes from the loaded data, not from the offset, so the label names the one that the
// numbers on screen cover.
QString TagPeriodNotifier::periodLabel() const { return formatTagStatsPeriodLabel(mode(), loadedPeriod()); }

QString TagPeriodNotifier::resetText() const
{
    // An empty text means there is nothing to go back to: the offset is already 0, or the mode is
    // all.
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
    // The range test relies on all being the lowest and year the highest enum value; a number cast
    // to the enum from outside that range is ignored.
    if (!container() || mode == this->mode() || int(mode) < int(TagStatsPeriodMode::all)
        || int(mode) > int(TagStatsPeriodMode::year))
        return;
    container()->setState(tagStatsPeriodModeProvider, mode);
    // One offset serves both modes and counts in their unit: -3, chosen as three months back,
    // would become three years back if it were kept.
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
    // Writes an offset in years and leaves the mode alone, so it has its meaning only in year
    // mode; pickMonth likewise writes an offset in months.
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
    // Before the data is there, the period is worked out from the choices, so the picker can open
    // on it. If this gives none either, the seed falls back to the billing month that contains
    // now, and `loaded` is false.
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

void TagPeriodNotifier::announcePeriod()
{
    // The label reads loadedPeriod(), so callers must settle m_data before this.
    if (differs(m_shownPeriod, ShownPeriod{mode(), offset(), periodLabel()}))
        emit periodChanged();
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
    // On an error the old data goes too, so the list, view and period empty out and show no
    // numbers next to the error text.
    m_data = failed ? std::nullopt : inputs().valueOf(tagRankingsViewProvider);
    m_view = TagRankingsView{};
    QList<TagRankingRow> rows;
    if (m_data) {
        const TagRankingsResult& r = m_data->result;
        const bool income = r.bucket == StatBucket::income;
        for (const TagRankingItem& item : r.items)
            rows.append(TagRankingRow{item.tagId, item.name, item.parentName.value_or(QString()), item.isGroup,
                                      tagColorValue(item.color), formatCurrencyMinor(item.moneyMinor), item.count,
                                      item.ratioBasisPoints, formatBasisPoints(item.ratioBasisPoints)});
        QList<StatsDonutSlice> slices;
        for (const TagDonutSlice& s : tagDonutSlices(r.items))
            slices.append(StatsDonutSlice{s.label + QStringLiteral(" · ") + s.ratioText, s.ratioText,
                                          s.color.name(QColor::HexArgb), s.basisPoints});
        m_view.hasTags = m_data->hasTags;
        m_view.hasGroups = m_data->hasGroupTags;
        m_view.totalLabel = income ? QStringLiteral("标签总收入（去重）") : QStringLiteral("标签总支出（去重）");
        // Taken from the result, not summed over the rows: a record with two tags can appear in
        // both rows but, as the label says, counts once in the total.
        m_view.totalText = formatCurrencyMinor(r.totalMinor);
        m_view.countText = QStringLiteral("%1 笔关联账单").arg(r.taggedRecordCount);
        m_view.activeText = QStringLiteral("%1 个活跃标签").arg(r.items.size());
        m_view.emptyText = m_data->hasTags
            ? QStringLiteral("当前周期暂无带标签的%1账单").arg(income ? QStringLiteral("收入") : QStringLiteral("支出"))
            : QStringLiteral("还没有创建任何标签");
        // Must come before the move below, which gives `slices` away; with fewer than five slices
        // the legend holds them all.
        m_view.donut.legend = slices.mid(0, 5);
        m_view.donut.slices = std::move(slices);
        m_view.donut.centerLabel = income ? QStringLiteral("总收入") : QStringLiteral("总支出");
        m_view.donut.centerValue = formatCurrencyMinor(r.totalMinor);
    }
    m_rows.setRows(rows);
    announcePeriod();
    if (differs(m_shownChoices, std::pair{bucket(), rollup()}))
        emit choicesChanged();
    if (differs(m_shownStatus, ShownStatus{loading(), error()}))
        emit statusChanged();
    if (differs(m_shownView, m_view))
        emit viewChanged();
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
    emit tagIdChanged();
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
    // A picked bucket wins from then on. Without one, income is chosen only when there is income
    // and the expense is 0: expense 0 and income 500 open on income, expense 100 and income 500 on
    // expense. While nothing is loaded the answer is expense.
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
    // Only data of the same tag may be held over; after a tag change the old tag's numbers must
    // not show under the new one.
    if (m_data && m_data->result.tag.tagId == m_tagId)
        previous = std::move(m_data);
    // After the move the optional still counts as filled, so it has to be reset by hand; otherwise
    // rebuild() could read a moved-from value.
    m_data.reset();
    m_error.clear();
    m_loading = true;
    if (c && !m_tagId.isEmpty()) {
        const fw::Provider<TagDetailViewData> p = tagDetailViewProvider(key());
        // The provider depends on mode, offset and tag, so it is followed here for the current key
        // and not once in followInputs().
        inputs().follow(p);
        const fw::ProviderSnapshot s = c->snapshot(p, true);
        if (s.status == fw::ProviderStatus::error) {
            m_error = tagErrorText(s);
            m_loading = false;
        } else if (s.hasValue && s.value.metaType() == QMetaType::fromType<TagDetailViewData>()) {
            // The type is checked first because QVariant::value() gives a default-built object
            // when the type doesn't fit, which would look like a loaded but empty tag.
            m_data = s.value.value<TagDetailViewData>();
            m_loading = false;
        } else if (previous) {
            // Counts as loaded for the screen; loadedPeriod() goes on naming the held-over period
            // until the new data arrives.
            m_data = std::move(previous);
            m_loading = false;
        }
    }
    rebuild();
    announcePeriod();
    if (differs(m_shownStatus, ShownStatus{m_loading, m_error}))
        emit statusChanged();
    if (differs(m_shownChoices, std::pair{categoryBucket(), m_expanded}))
        emit choicesChanged();
    if (differs(m_shownView, m_view))
        emit viewChanged();
}

void TagDetailStatsNotifier::rebuild()
{
    m_view = TagDetailView{};
    if (!m_data)
        return;
    const TagDetailViewData& d = *m_data;
    const SingleTagStatsResult& r = d.result;
    // A group view shows no parent line even if a parent is set, and a plain tag without a parent
    // keeps the default header.
    if (r.isGroupView)
        m_view.header =
            TagDetailHeader{TagHeaderKind::group, QStringLiteral("标签组 · 含 %1 个子标签").arg(r.children.size()),
                            QString(), QString()};
    else if (r.parent)
        m_view.header = TagDetailHeader{TagHeaderKind::parent, QStringLiteral("所属标签组：#") + r.parent->name,
                                        r.parent->tagId, tagColorValue(r.parent->color)};
    if (r.isGroupView)
        for (const TagChildBreakdownItem& item : r.childBreakdown)
            m_view.children.append(TagChildChip{item.tagId, item.isDirect, tagColorValue(item.color),
                                                QStringLiteral("#%1 · %2 笔 · %3")
                                                    .arg(item.name)
                                                    .arg(item.count)
                                                    .arg(tagChildAmountText(item.expenseMinor, item.incomeMinor))});
    const bool income = categoryBucket() == StatBucket::income;
    const bool all = mode() == TagStatsPeriodMode::all;
    m_view.title = QStringLiteral("#") + r.tag.name;
    m_view.color = tagColorValue(r.tag.color);
    // The sign goes before the currency mark, so a negative net is negated before formatting: -250
    // prints a minus, ¥ and the text for 250.
    m_view.summary = TagDetailSummary{formatCurrencyMinor(r.expenseMinor), formatCurrencyMinor(r.incomeMinor),
                                      r.netMinor < 0 ? QStringLiteral("-¥") + formatMinor(-r.netMinor)
                                                     : QStringLiteral("¥") + formatMinor(r.netMinor),
                                      QStringLiteral("%1 笔").arg(r.recordCount)};
    // Looks at both breakdowns, not just the chosen one, so the section stays when the chosen
    // bucket is empty and its empty text can show.
    m_view.showCategory = !r.expenseBreakdown.empty() || !r.incomeBreakdown.empty();
    m_view.categoryRows = categoryRows(d, income);
    m_view.categoryEmptyText = income ? QStringLiteral("无收入分类构成") : QStringLiteral("无支出分类构成");
    m_view.billTitle = QStringLiteral("关联账单明细 (%1 笔)").arg(d.records.size());
    m_view.billEmptyText = all ? QStringLiteral("该标签下暂无关联账单")
                               : QStringLiteral("当前所选周期暂无关联账单，可切换至“全部”查看历史账单");
    const QList<TagBillDay> days = billDays(d);
    m_days.setRows(days, [](const TagBillDay& day) { return day.date; });
    // Headers and bills sit in one list and need distinct keys, so a header's date gets a prefix
    // that keeps it apart from the record ids.
    m_billEntries.setRows(tagBillEntriesOf(days), [](const TagBillEntry& e) {
        // Record ids never begin with a control character.
        return e.isDay ? QLatin1Char('\x01') + e.date : e.bill.recordId;
    });
}

QList<TagCategoryRow> TagDetailStatsNotifier::categoryRows(const TagDetailViewData& d, bool income) const
{
    std::map<qint64, const db::RecordCategory*> byId;
    for (const db::RecordCategory& c : d.categories)
        byId.emplace(c.id, &c);
    auto find = [&byId](qint64 id) -> const db::RecordCategory* {
        const auto it = id != -1 ? byId.find(id) : byId.end();
        return it != byId.end() ? it->second : nullptr;
    };
    QList<TagCategoryRow> out;
    for (const TagCategoryBreakdownItem& item : income ? d.result.incomeBreakdown : d.result.expenseBreakdown) {
        const db::RecordCategory* cat = find(item.categoryId);
        const db::RecordCategory* parent = cat ? find(cat->parentCatId) : nullptr;
        // Icon and fill fall back differently: a blank icon takes the one carried by the breakdown
        // item, a blank fill takes the parent category's.
        QString icon = cat ? tagNonBlank(cat->icon) : QString();
        if (icon.isEmpty())
            icon = item.icon;
        QString fill = cat ? tagNonBlank(cat->colorFill) : QString();
        if (fill.isEmpty() && parent)
            fill = tagNonBlank(parent->colorFill);
        const QString parentIcon = parent ? parent->icon : QString();
        // Resolves the colour to draw; the row carries the plain fill as well, which may still be
        // empty at this point.
        const icons::CategoryVisual look = icons::resolveCategoryVisual(tagOptional(fill), tagOptional(icon), item.name,
                                                                        income ? 1 : 0, tagOptional(parentIcon));
        out.append(TagCategoryRow{item.categoryId, QStringLiteral("%1 (%2 笔)").arg(item.name).arg(item.count),
                                  item.name, icon, parentIcon, fill, look.color,
                                  formatCurrencyMinor(item.moneyMinor) + QStringLiteral(" (") + item.ratioText()
                                      + QStringLiteral(")"),
                                  item.ratioBasisPoints});
    }
    return out;
}

QList<TagBillEntry> tagBillEntriesOf(const QList<TagBillDay>& days)
{
    // Two days with three bills and one bill give six entries: header, three bills, header, one
    // bill. Each bill entry repeats its day's date.
    QList<TagBillEntry> out;
    for (const TagBillDay& day : days) {
        out.append(TagBillEntry{true, day.date, {}});
        for (const TagBill& bill : day.bills)
            out.append(TagBillEntry{false, day.date, bill});
    }
    return out;
}

// The bills in their order under a header per local day; each bill's
// subtitle is its label's subtitle and its other tags.
QList<TagBillDay> TagDetailStatsNotifier::billDays(const TagDetailViewData& d) const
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
    QList<TagBillDay> days;
    QString lastDate;
    QList<TagBill> bills;
    auto flush = [&] {
        // The first record gets here with no bills gathered, and this test keeps it from adding a
        // day with an empty date.
        if (!bills.isEmpty())
            days.append(TagBillDay{lastDate, bills});
        bills.clear();
    };
    for (const db::LedgerRecord& rec : d.records) {
        const QString date = ui::formatDate(QDateTime::fromMSecsSinceEpoch(rec.recordTime).date());
        // Only neighbouring records are grouped, so this counts on the records being ordered by
        // time. An unordered list would repeat a day's header, and with it the date used as its
        // row key.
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
        // The shown tag is left out since the screen is already about it. Only m_tagId is skipped,
        // so in a group view the child tags of a bill still appear.
        for (const db::Tag& t : d.tagsByRecord.value(rec.recordId))
            if (t.tagId != m_tagId)
                otherTags << QStringLiteral("#") + t.name;
        QStringList subtitle;
        if (!label.subtitle.isEmpty())
            subtitle << label.subtitle;
        if (!otherTags.isEmpty())
            subtitle << otherTags.join(QLatin1Char(' '));
        // The last field is set only for income and expense with an amount below 0; other record
        // types leave it false whatever their sign.
        bills.append(TagBill{rec.recordId, label.title, subtitle.join(QStringLiteral(" · ")), label.amountText,
                             ledger::recordTypeOf(type) == ledger::RecordType::income, int(type), int(rec.subType),
                             categoryText, cat ? cat->icon : QString(), parent ? parent->icon : QString(), fill,
                             (ledger::recordTypeOf(type) == ledger::RecordType::expense
                              || ledger::recordTypeOf(type) == ledger::RecordType::income)
                                 && rec.moneyMinor < 0});
    }
    // The last day has no following date to trigger the flush, so without this call its bills
    // would be lost.
    flush();
    return days;
}

} // namespace zm::stats
