#include "features/periodic/periodic_editor_notifier.h"
#include "features/framework/account_picker_entry.h"
#include "features/framework/backup_sync.h"

#include "core/failure.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"
#include "ui/kit/display_format.h"

#include <algorithm>

namespace zm::periodic {

namespace {

constexpr qint64 kEditorMaxAmountMinor = 8888888888800;

QString isoOf(const std::optional<CalendarDate>& d) { return d ? d->formatIso() : QString(); }

std::optional<CalendarDate> dateOfIso(const QString& text)
{
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return CalendarDate::fromQDate(d);
}

// Removes `token` unless it is the last one; adds it when absent.
void toggleKeepingOne(QStringList& tokens, const QString& token)
{
    if (!tokens.contains(token))
        tokens.push_back(token);
    else if (tokens.size() > 1)
        tokens.removeAll(token);
}

QVariantMap periodicOption(const QVariant& value, const QString& label, const QString& keyPrefix = {})
{
    QVariantMap option{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    if (!keyPrefix.isEmpty())
        option.insert(QStringLiteral("tileKey"), keyPrefix + label);
    return option;
}

const QString kCategoryKey = QStringLiteral("periodic_cat_");

} // namespace

Money parsePeriodicMoney(const QString& text, bool allowZero)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        if (allowZero)
            return Money::zero();
        throwValidation(QStringLiteral("请输入金额"));
    }
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    if (t.isEmpty())
        throwValidation(QStringLiteral("请输入十进制金额"));
    const Money money = Money::parse(t);
    if (money.units() > kEditorMaxAmountMinor)
        throwValidation(QStringLiteral("金额不能超过 88888888888.00"));
    if (!allowZero && money.units() <= 0)
        throwValidation(QStringLiteral("金额须大于 0"));
    return money;
}

qint64 resolvePeriodicEndValue(PeriodEndMode mode, const QString& countText, const std::optional<CalendarDate>& end,
                               const CalendarDate& start)
{
    if (mode == PeriodEndMode::date) {
        if (!end)
            throwValidation(QStringLiteral("请选择截止日期"));
        if (end->isBefore(start))
            throwValidation(QStringLiteral("截止日期不能早于开始日期"));
        return end->startOfDayMs();
    }
    if (mode == PeriodEndMode::never)
        return -1;
    bool ok = false;
    const qint64 n = countText.trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > 366)
        throwValidation(QStringLiteral("重复次数须在 1–366 之间"));
    return n;
}

QStringList addYearlyToken(const QStringList& tokens, const QString& token)
{
    QStringList all = tokens;
    all << token;
    return normalizePeriodTypeDates(int(PeriodType::yearly), all);
}

PeriodicEditorNotifier::PeriodicEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    const QDate today = QDate::currentDate();
    m_weekly = {QString::number(today.dayOfWeek())};
    m_monthly = {QString::number(today.day())};
    m_yearly = {ui::two(today.month()) + QLatin1Char('-') + ui::two(today.day())};
}

PeriodicEditorNotifier::~PeriodicEditorNotifier() { m_action.ownerGone(); }

void PeriodicEditorNotifier::setRuleId(int id)
{
    if (m_ruleId == id)
        return;
    m_ruleId = id;
    emit changed();
}

void PeriodicEditorNotifier::followInputs()
{
    inputs().follow(assetsProvider);
    inputs().follow(activeTagsProvider);
    inputs().follow(currentBookIdProvider);
}

void PeriodicEditorNotifier::inputsChanged()
{
    if (!m_loadStarted && container()) {
        m_loadStarted = true;
        loadAsync();
    }
    emit changed();
}

qint64 PeriodicEditorNotifier::categoryBookId() const
{
    if (m_bookId)
        return *m_bookId;
    return inputs().valueOf(currentBookIdProvider).value_or(1);
}

std::vector<db::Asset> PeriodicEditorNotifier::allAccounts() const
{
    return inputs().valueOf(assetsProvider).value_or(m_loadedAccounts);
}

std::vector<db::RecordCategory> PeriodicEditorNotifier::bookCategories() const
{
    fw::ProviderContainer* c = container();
    const qint64 book = categoryBookId();
    if (c) {
        const fw::ProviderSnapshot s = c->snapshot(categoriesProvider(book));
        if (s.hasValue)
            return s.value.value<std::vector<db::RecordCategory>>();
    }
    return m_bookId == book ? m_loadedCategories : std::vector<db::RecordCategory>();
}

void PeriodicEditorNotifier::fillFrom(const db::RecordPeriod& r, const std::vector<db::Tag>& tags)
{
    m_bookId = r.bookId;
    m_recordType = int(r.recordType);
    m_amountText = ui::formatMinor(r.moneyMinor);
    if (r.recordType == qint64(PeriodRecordType::transfer)) {
        m_sourceId = r.assetId;
        m_targetId = r.assetId2;
        m_feeText = r.feeMinor > 0 ? ui::formatMinor(r.feeMinor) : QString();
    } else {
        m_categoryId = r.catId == ledger::kNoCategory ? std::nullopt : std::optional<qint64>(r.catId);
        m_accountId = r.assetId;
    }
    m_remark = r.remark;
    m_excludeBudget = r.excludeBudget;
    m_excludeExIn = r.excludeExIn;
    m_periodType = int(r.periodType);
    m_intervalText = QString::number(r.frequency);
    const QStringList tokens = parsePeriodTypeDateJson(m_periodType, r.periodTypeDate);
    if (!tokens.isEmpty()) {
        if (m_periodType == int(PeriodType::weekly))
            m_weekly = tokens;
        else if (m_periodType == int(PeriodType::monthly))
            m_monthly = tokens;
        else if (m_periodType == int(PeriodType::yearly))
            m_yearly = tokens;
    }
    m_start = CalendarDate::fromEpochMs(r.periodStartDate);
    m_tags.clear();
    for (const QString& token : parsePeriodTagTokens(r.tags)) {
        auto it = std::find_if(tags.begin(), tags.end(), [&](const db::Tag& t) { return t.tagId == token; });
        if (it == tags.end())
            it = std::find_if(tags.begin(), tags.end(), [&](const db::Tag& t) { return t.name == token; });
        if (it != tags.end() && !m_tags.contains(it->tagId))
            m_tags << it->tagId;
    }
    const PeriodExtra extra = PeriodExtra::parse(r.exi);
    m_feeFromTarget = extra.feeFromTarget();
    m_fixedTime = extra.recordTimeEnabled();
    if (const auto hm = parseHourMinute(extra.recordTime() ? extra.recordTime() : r.time)) {
        m_hour = hm->first;
        m_minute = hm->second;
    }
    const qint64 end = r.periodEndDate;
    if (end == -1) {
        m_endMode = PeriodEndMode::never;
    } else if (end >= 1 && end <= 366) {
        m_endMode = PeriodEndMode::count;
        m_countText = QString::number(end);
    } else if (end > 366) {
        m_endMode = PeriodEndMode::date;
        m_end = CalendarDate::fromEpochMs(end);
    } else {
        throwValidation(QStringLiteral("周期结束条件无效"));
    }
}

QCoro::Task<> PeriodicEditorNotifier::loadAsync()
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        DatabasePtr database = co_await m_action.step(c->read(databaseProvider));
        m_today = CalendarDate::fromEpochMs(database->clock());
        m_weekly = {QString::number(m_today.weekday())};
        m_monthly = {QString::number(m_today.day())};
        m_yearly = {ui::two(m_today.month()) + QLatin1Char('-') + ui::two(m_today.day())};
        if (m_ruleId < 0) {
            m_bookId = co_await m_action.step(c->read(currentBookIdProvider));
        } else {
            std::shared_ptr<PeriodicQueries> q = co_await m_action.step(c->read(periodicQueriesProvider));
            const std::optional<db::RecordPeriod> rule = co_await m_action.step(q->getPeriod(m_ruleId));
            if (!rule)
                throw Failure(FailureCode::conflict, kPeriodMissingMessage);
            const std::vector<db::Tag> tags = co_await m_action.step(c->read(tagsProvider));
            fillFrom(*rule, tags);
        }
        m_loadedAccounts = co_await m_action.step(c->read(assetsProvider));
        m_loadedCategories = co_await m_action.step(c->read(categoriesProvider(*m_bookId)));
        m_loadedTags = co_await m_action.step(c->read(activeTagsProvider));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { m_error = failureMessageOf(e); };
    const bool alive = co_await m_action.launch(std::move(body), std::move(failed));
    (void)alive;
    if (m_action.liveness()) {
        m_loading = false;
        emit changed();
    }
}

QVariantMap PeriodicEditorNotifier::form() const
{
    return {
        {QStringLiteral("recordType"), m_recordType},
        {QStringLiteral("amountText"), m_amountText},
        {QStringLiteral("feeText"), m_feeText},
        {QStringLiteral("categoryId"), m_categoryId ? QVariant(*m_categoryId) : QVariant()},
        {QStringLiteral("accountId"), m_accountId},
        {QStringLiteral("sourceId"), m_sourceId},
        {QStringLiteral("targetId"), m_targetId},
        {QStringLiteral("feeFromTarget"), m_feeFromTarget},
        {QStringLiteral("periodType"), m_periodType},
        {QStringLiteral("intervalText"), m_intervalText},
        {QStringLiteral("weekly"), m_weekly},
        {QStringLiteral("monthly"), m_monthly},
        {QStringLiteral("yearly"), m_yearly},
        {QStringLiteral("startDate"), isoOf(m_start)},
        {QStringLiteral("endMode"), int(m_endMode)},
        {QStringLiteral("countText"), m_countText},
        {QStringLiteral("endDate"), isoOf(m_end)},
        {QStringLiteral("fixedTime"), m_fixedTime},
        {QStringLiteral("timeText"), formatHourMinute(m_hour, m_minute)},
        {QStringLiteral("hour"), m_hour},
        {QStringLiteral("minute"), m_minute},
        {QStringLiteral("excludeBudget"), m_excludeBudget},
        {QStringLiteral("excludeExIn"), m_excludeExIn},
        {QStringLiteral("remark"), m_remark},
        {QStringLiteral("tags"), m_tags},
        {QStringLiteral("today"), m_today.formatIso()},
    };
}

void PeriodicEditorNotifier::set(const QString& key, const QVariant& v)
{
    if (m_saving)
        return;
    if (key == QLatin1String("recordType")) {
        m_recordType = v.toInt();
        m_categoryId.reset();
    } else if (key == QLatin1String("amountText")) {
        m_amountText = v.toString();
    } else if (key == QLatin1String("feeText")) {
        m_feeText = v.toString();
    } else if (key == QLatin1String("categoryId")) {
        m_categoryId = v.isNull() || !v.isValid() ? std::nullopt : std::optional<qint64>(v.toLongLong());
    } else if (key == QLatin1String("accountId")) {
        m_accountId = v.isValid() && !v.isNull() ? v.toLongLong() : -1;
    } else if (key == QLatin1String("sourceId")) {
        m_sourceId = v.isValid() && !v.isNull() ? v.toLongLong() : -1;
    } else if (key == QLatin1String("targetId")) {
        m_targetId = v.isValid() && !v.isNull() ? v.toLongLong() : -1;
    } else if (key == QLatin1String("feeFromTarget")) {
        m_feeFromTarget = v.toBool();
    } else if (key == QLatin1String("periodType")) {
        m_periodType = v.toInt();
    } else if (key == QLatin1String("intervalText")) {
        m_intervalText = v.toString();
    } else if (key == QLatin1String("endMode")) {
        m_endMode = PeriodEndMode(v.toInt());
    } else if (key == QLatin1String("countText")) {
        m_countText = v.toString();
    } else if (key == QLatin1String("fixedTime")) {
        m_fixedTime = v.toBool();
    } else if (key == QLatin1String("hour")) {
        m_hour = v.toInt();
    } else if (key == QLatin1String("minute")) {
        m_minute = v.toInt();
    } else if (key == QLatin1String("excludeBudget")) {
        m_excludeBudget = v.toBool();
    } else if (key == QLatin1String("excludeExIn")) {
        m_excludeExIn = v.toBool();
    } else if (key == QLatin1String("remark")) {
        m_remark = v.toString();
    } else if (key == QLatin1String("tags")) {
        m_tags = v.toStringList();
    } else if (key == QLatin1String("startDate")) {
        m_start = dateOfIso(v.toString());
        if (m_start && m_end && m_end->isBefore(*m_start))
            m_end = m_start;
    } else if (key == QLatin1String("endDate")) {
        m_end = dateOfIso(v.toString());
    }
    emit changed();
}

void PeriodicEditorNotifier::toggleWeekly(const QString& token)
{
    toggleKeepingOne(m_weekly, token);
    emit changed();
}

void PeriodicEditorNotifier::toggleMonthly(const QString& token)
{
    toggleKeepingOne(m_monthly, token);
    emit changed();
}

void PeriodicEditorNotifier::addYearly(int month, int day)
{
    m_yearly =
        addYearlyToken(m_yearly, ui::two(month) + QLatin1Char('-') + ui::two(std::min(day, yearlyMaxDay(month))));
    emit changed();
}

void PeriodicEditorNotifier::removeYearly(const QString& token)
{
    if (m_yearly.size() < 2)
        return;
    m_yearly.removeAll(token);
    emit changed();
}

QVariantList PeriodicEditorNotifier::categoryOptions() const
{
    const std::vector<db::RecordCategory> cats = bookCategories();
    QVariantList out;
    bool selectedListed = false;
    for (const db::RecordCategory& parent : cats) {
        if (parent.type != m_recordType || parent.parentCatId != ledger::kNoCategory || parent.isHide)
            continue;
        out << periodicOption(parent.id, parent.name, kCategoryKey);
        selectedListed = selectedListed || (m_categoryId && *m_categoryId == parent.id);
        for (const db::RecordCategory& child : cats) {
            if (child.parentCatId != parent.id || child.isHide || child.type != m_recordType)
                continue;
            out << periodicOption(child.id, parent.name + QStringLiteral(" · ") + child.name, kCategoryKey);
            selectedListed = selectedListed || (m_categoryId && *m_categoryId == child.id);
        }
    }
    if (m_categoryId && !selectedListed) {
        for (const db::RecordCategory& c : cats) {
            if (c.id == *m_categoryId)
                out << periodicOption(c.id, c.name + QStringLiteral(" (已隐藏)"), kCategoryKey);
        }
    }
    return out;
}

QVariantList PeriodicEditorNotifier::tagOptions() const
{
    QVariantList out;
    for (const db::Tag& t : inputs().valueOf(activeTagsProvider).value_or(m_loadedTags)) {
        if (t.parent != 1) {
            QVariantMap option = periodicOption(t.tagId, QStringLiteral("#") + t.name);
            option.insert(QStringLiteral("tileKey"), QStringLiteral("periodic_tag_") + t.name);
            out << option;
        }
    }
    return out;
}

int PeriodicEditorNotifier::pickerAccountCount() const
{
    const auto accounts = allAccounts();
    return int(std::count_if(accounts.begin(), accounts.end(), [](const db::Asset& a) {
        return a.status == ledger::kAccountActive && a.type != ledger::kLoanAccountType;
    }));
}

QVariantList PeriodicEditorNotifier::accountOptions(int selectedId, bool allowNone) const
{
    const auto accounts = allAccounts();
    QVariantList out;
    if (allowNone)
        out << periodicOption(qint64(-1), QStringLiteral("不选账户"));
    const db::Asset* selected = nullptr;
    for (const db::Asset& a : accounts) {
        if (a.id == selectedId)
            selected = &a;
        if (a.status == ledger::kAccountActive && a.type != ledger::kLoanAccountType)
            out << periodicOption(a.id, a.name);
    }
    if (selectedId != -1 && !selected)
        out << periodicOption(qint64(selectedId), QStringLiteral("账户#%1 (已删除)").arg(selectedId));
    else if (selected && selected->status != ledger::kAccountActive)
        out << periodicOption(selected->id, selected->name + QStringLiteral(" (已停用)"));
    return out;
}

bool PeriodicEditorNotifier::accountDeleted(int selectedId) const
{
    if (selectedId == -1)
        return false;
    const auto accounts = allAccounts();
    return std::none_of(accounts.begin(), accounts.end(),
                        [selectedId](const db::Asset& a) { return a.id == selectedId; });
}

QVariantList PeriodicEditorNotifier::pickerAssets(int selectedId) const
{
    QVariantList out;
    const db::Asset* selected = nullptr;
    const auto accounts = allAccounts();
    for (const db::Asset& a : accounts) {
        if (a.id == selectedId)
            selected = &a;
        if (a.status == ledger::kAccountActive && a.type != ledger::kLoanAccountType)
            out << accountPickerEntry(a);
    }
    if (selected && selected->status != ledger::kAccountActive)
        out << accountPickerEntry(*selected, selected->name + QStringLiteral(" (已停用)"));
    return out;
}

QString PeriodicEditorNotifier::currencyPrefix() const
{
    const qint64 id = m_recordType == int(PeriodRecordType::transfer) ? m_sourceId : m_accountId;
    if (id == ledger::kNoAccount)
        return ledger::kAnchorCurrency;
    for (const db::Asset& a : allAccounts()) {
        if (a.id == id)
            return ledger::normalizeCurrency(a.currency).value_or(ledger::kAnchorCurrency);
    }
    return ledger::kAnchorCurrency;
}

PeriodicDraft PeriodicEditorNotifier::buildDraft(qint64 bookId) const
{
    const bool transfer = m_recordType == int(PeriodRecordType::transfer);
    PeriodicDraft d;
    d.recordType = m_recordType;
    d.amount = parsePeriodicMoney(m_amountText);
    if (transfer)
        d.fee = parsePeriodicMoney(m_feeText, true);
    if (!transfer && !m_categoryId)
        throwValidation(QStringLiteral("请选择分类"));
    bool ok = false;
    const int interval = m_intervalText.trimmed().toInt(&ok);
    if (!ok || interval < 1)
        throwValidation(QStringLiteral("重复间隔步长须为大于等于 1 的整数"));
    if (!m_start)
        throwValidation(QStringLiteral("请选择开始日期"));
    d.periodEndDate = resolvePeriodicEndValue(m_endMode, m_countText, m_end, *m_start);
    d.feeFromTarget = m_feeFromTarget;
    d.remark = m_remark.trimmed();
    d.catId = transfer ? ledger::kNoCategory : *m_categoryId;
    d.assetId = transfer ? m_sourceId : m_accountId;
    d.assetId2 = transfer ? m_targetId : ledger::kNoAccount;
    d.bookId = bookId;
    d.periodType = m_periodType;
    d.periodTypeDates = m_periodType == int(PeriodType::weekly) ? m_weekly
        : m_periodType == int(PeriodType::monthly)              ? m_monthly
        : m_periodType == int(PeriodType::yearly)               ? m_yearly
                                                                : QStringList();
    d.frequency = interval;
    d.periodStartDate = m_start->startOfDayMs();
    d.excludeBudget = m_excludeBudget;
    d.excludeExIn = m_excludeExIn;
    d.recordTimeEnabled = m_fixedTime;
    if (m_fixedTime)
        d.recordTime = formatHourMinute(m_hour, m_minute);
    d.tags = m_tags;
    return d;
}

void PeriodicEditorNotifier::save()
{
    if (!m_saving)
        saveAsync();
}

QCoro::Task<> PeriodicEditorNotifier::saveAsync()
{
    fw::ProviderContainer* c = container();
    if (m_saving || !c)
        co_return;
    m_saving = true;
    m_error.clear();
    emit changed();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        qint64 bookId = m_bookId ? *m_bookId : co_await m_action.step(c->read(currentBookIdProvider));
        const PeriodicDraft draft = buildDraft(bookId);
        std::shared_ptr<PeriodicService> service = co_await m_action.step(c->read(periodicServiceProvider));
        Json key = Json::array({m_ruleId >= 0 ? Json(m_ruleId) : Json()});
        for (auto& value : draft.payload())
            key.push_back(value);
        const QString commandId = m_commandIds.forPayload(key);
        const std::optional<qint64> id = m_ruleId >= 0 ? std::optional<qint64>(m_ruleId) : std::nullopt;
        const qint64 savedId = co_await m_action.step(service->savePeriod(commandId, draft, id));
        co_await m_action.step(service->runCatchUp(true));
        emit saved(int(savedId));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { m_error = failureMessageOf(e); };
    co_await m_action.launch(std::move(body), std::move(failed));
    if (m_action.liveness()) {
        m_saving = false;
        emit changed();
    }
}

} // namespace zm::periodic
