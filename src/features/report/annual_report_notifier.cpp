/*
 * Turns a year, a book scope and the loaded report into ready-made texts, table rows and chart
 * values for the annual report screen. A change of year, book or scope goes through inputsChanged,
 * which picks the report to listen to, copies its state and then publishes. publish rebuilds the
 * whole display state and signals the groups that differ from the last one. Until the year
 * provider has been written for this opening, the year comes from the route or from today's date.
 */
#include "features/report/annual_report_notifier.h"

#include "core/failure.h"
#include "ui/kit/display_format.h"

#include <QTimer>

#include <cmath>

namespace zm::report {

namespace {

BigInt magnitude(const BigInt& v) { return v < 0 ? BigInt(-v) : v; }

// Takes a fraction: 0.256 gives "25.6%".
QString percentText(double share) { return QString::number(share * 100, 'f', 1) + QLatin1Char('%'); }

// The table's income cell: "-" when 0, "+¥" in green above 0, "-¥" in red below.
AnnualCell signedCell(const BigInt& v, bool expenseColumn)
{
    if (v == 0)
        return {QStringLiteral("-"), QStringLiteral("muted")};
    const bool positive = v > 0;
    // Expenses arrive as positive amounts, so the expense column flips the test: 500 there is red
    // with "-¥", while -500 is green with "+¥". The prefix carries the sign, which is why the
    // magnitude is formatted.
    const bool income = expenseColumn ? !positive : positive;
    const QString sign = income ? QStringLiteral("+¥") : QStringLiteral("-¥");
    return {sign + ui::formatMinor(magnitude(v)), income ? QStringLiteral("income") : QStringLiteral("expense")};
}

AnnualCell balanceCell(const BigInt& v)
{
    if (v == 0)
        return {QStringLiteral("¥0.00"), QStringLiteral("plain")};
    if (v > 0)
        return {QStringLiteral("+¥") + ui::formatMinor(v), QStringLiteral("teal")};
    return {QStringLiteral("-¥") + ui::formatMinor(magnitude(v)), QStringLiteral("expense")};
}

// No record gives a default highlight. The caller chooses the sign, so the sign of the stored
// amount is dropped.
AnnualHighlight highlightOf(const std::optional<AnnualRecordHighlight>& h, const QString& sign)
{
    if (!h)
        return {};
    return {true, h->recordId, h->categoryName, sign + ui::formatMinor(magnitude(h->amountMinor))};
}

QString peakAmountText(const BigInt& v)
{
    return v > 0 ? QStringLiteral("¥") + ui::formatMinor(v) : QStringLiteral("-");
}

QString peakMonthText(const std::optional<int>& month)
{
    return month ? QString::number(*month) + QStringLiteral("月") : QStringLiteral("-");
}

} // namespace

// Keeps a minus sign off a rate that rounds to zero: -0.0004 is caught by the first test, and a
// value at the edge that still prints as "-0.0%" by the second. -0.0006 stays "-0.1%".
QString formatAnnualSavingsRate(double rate)
{
    if (rate > -0.0005 && rate <= 0)
        return QStringLiteral("0.0%");
    QString text = QString::number(rate * 100, 'f', 1) + QLatin1Char('%');
    if (text == QLatin1String("-0.0%"))
        text = QStringLiteral("0.0%");
    return text;
}

QString annualAmountText(const BigInt& minor)
{
    return minor < 0 ? QStringLiteral("-¥") + ui::formatMinor(magnitude(minor))
                     : QStringLiteral("¥") + ui::formatMinor(minor);
}

AnnualMonthRow annualMonthRow(const MonthlyBucketSummary& m)
{
    return {m.month, QString::number(m.month) + QStringLiteral("月"), signedCell(m.incomeMinor, false),
            signedCell(m.expenseMinor, true), balanceCell(m.balance())};
}

// Goes through text so that numbers and strings are both accepted: 2024 and " 2024 " give 2024,
// while "abc", a null value or a year that isValidYear refuses gives nullopt.
std::optional<int> parseReportYear(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const int year = value.toString().trimmed().toInt(&ok);
    if (!ok || !AnnualReportYearNotifier::isValidYear(year))
        return std::nullopt;
    return year;
}

// ---- the view model -------------------------------------------------------------------

AnnualReportNotifier::AnnualReportNotifier(QObject* parent) : fw::ScreenViewModel(parent) { publish(); }

// The listener is removed only while the container still exists; the callback's QPointer covers a
// call that comes after this object is gone.
AnnualReportNotifier::~AnnualReportNotifier()
{
    if (m_listening && container())
        container()->unlisten(m_listen);
}

void AnnualReportNotifier::followInputs() { inputs().follow(annualReportYearProvider); }

// The parsed year decides whether the screen counts as opened again, the raw value whether
// routeYearChanged is emitted. Going from "abc" to "xyz" emits the signal but keeps the year,
// since both parse to nullopt.
void AnnualReportNotifier::setRouteYear(const QVariant& value)
{
    const std::optional<int> year = parseReportYear(value);
    const bool differs = year != m_routeYear;
    const bool valueDiffers = value != m_routeYearValue;
    m_routeYearValue = value;
    m_routeYear = year;
    if (differs && m_yearInitialized) {
        // Opened again on another year: shown at once, written after a turn.
        m_yearInitialized = false;
        // With `this` as context the call is dropped if the object is destroyed first. Until it
        // runs, the cleared flag makes year() return the new opening year.
        QTimer::singleShot(0, this, [this] { firstFrameDrawn(); });
    }
    if (valueDiffers)
        emit routeYearChanged();
    inputsChanged();
}

int AnnualReportNotifier::openingYear() const { return m_routeYear.value_or(QDate::currentDate().year()); }

int AnnualReportNotifier::year() const
{
    if (!m_yearInitialized)
        return openingYear();
    return inputs().valueOf(annualReportYearProvider).value_or(openingYear());
}

// Writes the opening year to the shared provider once per opening; later calls return at the flag.
// The flag is set after the write, so year() does not turn to the provider before the opening year
// has been handed to it.
void AnnualReportNotifier::firstFrameDrawn()
{
    fw::ProviderContainer* c = container();
    if (!c || m_yearInitialized)
        return;
    AnnualReportYearNotifier::set(*c, openingYear());
    m_yearInitialized = true;
    inputsChanged();
}

void AnnualReportNotifier::setSelectedYear(int year)
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    // Set before the write so that a firstFrameDrawn call still waiting in the event loop returns
    // early and does not replace the chosen year with the opening one.
    m_yearInitialized = true;
    AnnualReportYearNotifier::set(*c, year);
    inputsChanged();
}

void AnnualReportNotifier::previousYear()
{
    if (canGoBack())
        setSelectedYear(year() - 1);
}

void AnnualReportNotifier::nextYear()
{
    if (canGoForward())
        setSelectedYear(year() + 1);
}

void AnnualReportNotifier::resetYear() { setSelectedYear(QDate::currentDate().year()); }

void AnnualReportNotifier::chooseYear(int year) { setSelectedYear(year); }

void AnnualReportNotifier::toggleAllBooks()
{
    m_allBooks = !m_allBooks;
    inputsChanged();
}

// The order affects the table alone and is not part of the report key, so publishing is enough;
// toggleAllBooks changes the key and has to go through inputsChanged.
void AnnualReportNotifier::toggleOrder()
{
    m_descending = !m_descending;
    publish();
}

fw::ProviderStatus AnnualReportNotifier::bookStatus() const
{
    fw::ProviderContainer* c = container();
    if (!c)
        return fw::ProviderStatus::uncreated;
    const fw::ProviderSnapshot s = c->snapshot(currentBookProvider, false);
    // A book read that reloads keeps serving its last value.
    if (s.hasValue)
        return fw::ProviderStatus::data;
    return s.status;
}

// Names the report to load, or nullopt while the book is unknown. For book 7 with start day 5 in
// 2024 the key is {7, 5, 2024}; with all books it is {nullopt, 5, 2024}, still on the current
// book's start day. Without a book row the start day is 1.
std::optional<AnnualReportKey> AnnualReportNotifier::wantedKey() const
{
    if (bookStatus() != fw::ProviderStatus::data)
        return std::nullopt;
    const std::optional<db::AccountBook> book = inputs().currentBook();
    const int startDay = book ? int(book->startDay) : 1;
    if (m_allBooks)
        return AnnualReportKey{std::nullopt, startDay, year()};
    // Without a book row the current book's id still names the scope.
    const std::optional<qint64> bookId = book ? std::optional<qint64>(book->id) : inputs().currentBookId();
    if (!bookId)
        return std::nullopt;
    return AnnualReportKey{bookId, startDay, year()};
}

// The report must be followed first, because publish builds its texts from m_report.
void AnnualReportNotifier::inputsChanged()
{
    followReport();
    publish();
}

// Keeps one listener, on the report of the current key. An unchanged key is just read again; a
// changed one drops the old listener before the new one is added, and a missing key leaves none.
void AnnualReportNotifier::followReport()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const std::optional<AnnualReportKey> key = wantedKey();
    if (key == m_key && (m_listening || !key)) {
        readReport();
        return;
    }
    if (m_listening) {
        c->unlisten(m_listen);
        m_listening = false;
    }
    // Stored before listening, since the callback's readReport looks the report up through m_key.
    m_key = key;
    if (key) {
        QPointer<AnnualReportNotifier> self(this);
        m_listen = c->listen(annualReportDataProvider(*key).def, [self] {
            if (self) {
                self->readReport();
                self->publish();
            }
        });
        m_listening = true;
    }
    readReport();
}

// Clears the old result first, so that figures of the previous year or scope do not stay on screen
// under a new key while its report loads. An error is tested before the value and hides a value
// that the snapshot may still hold, unlike in bookStatus.
void AnnualReportNotifier::readReport()
{
    fw::ProviderContainer* c = container();
    m_report.reset();
    m_reportError.clear();
    m_reportLoading = true;
    if (!c || !m_key)
        return;
    const fw::ProviderSnapshot s = c->snapshot(annualReportDataProvider(*m_key), true);
    if (s.status == fw::ProviderStatus::error) {
        m_reportLoading = false;
        m_reportError = s.errorMessage.isEmpty() ? failureMessageOf(nullptr) : s.errorMessage;
        return;
    }
    // The type check matters because QVariant::value returns a default-constructed result for a
    // type it cannot convert, which would show as a loaded, empty report.
    if (s.hasValue && s.value.metaType() == QMetaType::fromType<AnnualReportResult>()) {
        m_report = s.value.value<AnnualReportResult>();
        m_reportLoading = false;
    }
}

QString AnnualReportNotifier::bookLabel() const
{
    if (m_allBooks)
        return QStringLiteral("全部账本");
    const std::optional<db::AccountBook> book = inputs().currentBook();
    return book ? book->name : QStringLiteral("当前账本");
}

bool AnnualReportNotifier::loading() const { return errorMessage().isEmpty() && !m_report; }

// The first failure found wins: the inputs, then a book read without an earlier value, then the
// report. An error without text gets the general message, because an empty string here means that
// nothing failed.
QString AnnualReportNotifier::errorMessage() const
{
    const QString failed = inputs().errorMessage();
    if (!failed.isEmpty())
        return failed;
    if (fw::ProviderContainer* c = container()) {
        const fw::ProviderSnapshot s = c->snapshot(currentBookProvider, false);
        if (s.status == fw::ProviderStatus::error && !s.hasValue)
            return s.errorMessage.isEmpty() ? failureMessageOf(nullptr) : s.errorMessage;
    }
    return m_reportError;
}

void AnnualReportNotifier::publish()
{
    Shown next;
    next.year = year();
    next.isCurrentYear = isCurrentYear();
    next.canGoBack = canGoBack();
    next.canGoForward = canGoForward();
    next.allBooks = m_allBooks;
    next.bookLabel = bookLabel();
    next.errorMessage = errorMessage();
    next.loading = next.errorMessage.isEmpty() && !m_report;
    next.hasReport = m_report.has_value();
    next.descending = m_descending;
    next.summary = buildSummary();
    next.chartMonths = buildChartMonths();
    next.monthRows = buildMonthRows();
    next.review = buildReview();
    // The new state is stored before the signals go out, so a slot that leads back into publish
    // compares with the current state and does not announce the same change again.
    const Shown last = std::exchange(m_shown, next);
    if (last.year != next.year || last.isCurrentYear != next.isCurrentYear || last.canGoBack != next.canGoBack
        || last.canGoForward != next.canGoForward)
        emit yearChanged();
    if (last.allBooks != next.allBooks || last.bookLabel != next.bookLabel)
        emit scopeChanged();
    if (last.loading != next.loading || last.errorMessage != next.errorMessage || last.hasReport != next.hasReport)
        emit statusChanged();
    if (last.descending != next.descending || !(last.summary == next.summary) || last.chartMonths != next.chartMonths
        || last.monthRows != next.monthRows || !(last.review == next.review))
        emit reportChanged();
}

AnnualSummary AnnualReportNotifier::buildSummary() const
{
    if (!m_report)
        return {};
    const AnnualReportResult& r = *m_report;
    // Filled by position: the order has to match the fields of AnnualSummary, and the second value
    // tells that the balance is negative.
    return {annualAmountText(r.totalBalance()),        r.totalBalance() < 0,
            annualAmountText(r.totalExpenseMinor),     annualAmountText(r.totalIncomeMinor),
            annualAmountText(r.averageMonthSurplus()), annualAmountText(r.averageMonthExpense()),
            annualAmountText(r.averageMonthIncome())};
}

// Keeps the report's order whatever m_descending says, because the chart numbers its labels by
// position. The conversion to double can lose precision on huge amounts, which matters little for
// bar heights.
QList<AnnualBarMonth> AnnualReportNotifier::buildChartMonths() const
{
    QList<AnnualBarMonth> out;
    if (!m_report)
        return out;
    for (const MonthlyBucketSummary& m : m_report->months)
        out.append(AnnualBarMonth{m.incomeMinor.convert_to<double>(), m.expenseMinor.convert_to<double>()});
    return out;
}

QList<AnnualMonthRow> AnnualReportNotifier::buildMonthRows() const
{
    QList<AnnualMonthRow> out;
    if (!m_report)
        return out;
    for (const MonthlyBucketSummary& m : m_report->months) {
        const AnnualMonthRow row = annualMonthRow(m);
        // Prepending reverses the report's order: months 1, 2, 3 become 3, 2, 1.
        if (m_descending)
            out.prepend(row);
        else
            out.append(row);
    }
    return out;
}

AnnualReview AnnualReportNotifier::buildReview() const
{
    if (!m_report)
        return {};
    const AnnualReportResult& r = *m_report;
    // The records of both kinds together; 0 selects the texts for a year without data.
    const int n = r.incomeCount + r.expenseCount;
    // A report year of 0 falls back to the year on screen.
    const QString y = QString::number(r.year ? r.year : year());
    AnnualReview out;
    out.title = y + QStringLiteral(" 年度记账回顾");
    out.intro = n > 0
        ? QStringLiteral("这一年，你坚持记录了 ") + QString::number(r.activeDays) + QStringLiteral(" 天的生活。")
        : QStringLiteral("这一年暂无记账数据。");
    out.countText = QString::number(n) + QStringLiteral(" 笔");
    out.savingsText = formatAnnualSavingsRate(r.savingsRate());
    out.activeDaysText = QString::number(r.activeDays) + QStringLiteral(" 天");
    out.busiestLine = r.busiestDay ? QStringLiteral("最忙碌的一天：") + *r.busiestDay + QStringLiteral("，共记录了 ")
            + QString::number(r.busiestDayCount) + QStringLiteral(" 笔账单")
                                   : QString();
    out.maxExpense = highlightOf(r.maxExpenseRecord, QStringLiteral("-¥"));
    out.maxIncome = highlightOf(r.maxIncomeRecord, QStringLiteral("+¥"));
    out.peakExpenseMonth = peakMonthText(r.peakExpenseMonth);
    out.peakExpenseAmount = peakAmountText(r.peakExpenseMinor);
    out.peakIncomeMonth = peakMonthText(r.peakIncomeMonth);
    out.peakIncomeAmount = peakAmountText(r.peakIncomeMinor);
    // Takes the first five in the order the report gives them, ranked from 1. The text keeps the
    // real share while the number beside it is held to 0..1: a share of 1.2 reads "120.0%" with
    // 1.0.
    for (size_t i = 0; i < r.expenseCategories.size() && i < 5; ++i) {
        const AnnualCategoryItem& c = r.expenseCategories[i];
        out.categories.append(AnnualCategoryRow{int(i) + 1, c.name, percentText(c.share), std::clamp(c.share, 0.0, 1.0),
                                                ui::formatCurrencyMinor(c.amountMinor)});
    }
    if (r.topAsset) {
        out.hasTopAsset = true;
        out.topAssetTitle = QStringLiteral("最常用账户：") + r.topAsset->assetName;
        out.topAssetSubtitle = QStringLiteral("记账 ") + QString::number(r.topAsset->recordCount)
            + QStringLiteral(" 笔，占全部记录的 ") + percentText(r.topAsset->share);
    }
    if (r.discountTotalMinor > 0)
        out.discountText = QStringLiteral("共计省下 ¥") + ui::formatMinor(r.discountTotalMinor);
    // True when neither the top account nor the discount line has anything to show; a discount of
    // 0 or less leaves its text empty.
    out.accountsEmpty = !r.topAsset && r.discountTotalMinor <= 0;
    out.closing = n > 0 ? QStringLiteral("点滴汇聚成海，每一笔收支都是生活的真实印记。") + y
            + QStringLiteral("年你用心管理财务，新的一年继续保持良好记账习惯！")
                        : y + QStringLiteral("年尚无有效记账数据，期待新的一年与你一起记录每一份精彩！");
    return out;
}

} // namespace zm::report
