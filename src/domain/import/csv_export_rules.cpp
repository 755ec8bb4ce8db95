#include "domain/import/csv_export_rules.h"

#include "core/decimal.h"
#include "core/money.h"
#include "domain/import/gbk_codec.h"

#include <QDateTime>

#include <algorithm>

namespace zm::imports {

namespace {

QString exportTypeName(ledger::RecordType type)
{
    const QString name = ledger::recordTypeLabel(type);
    return name.isEmpty() ? QStringLiteral("支出") : name;
}

bool startsLikeFormula(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    if (i >= text.size())
        return false;
    switch (text[i].unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r': return true;
    default: return false;
    }
}

QString positiveDecimal(const std::optional<BigInt>& minor)
{
    return minor && *minor > 0 ? minorDecimalText(*minor) : QString();
}

// Writes instants as local "yyyy-MM-dd HH:mm:ss" (the year unpadded).
// Each local day is asked of the time zone once: within a day whose clock
// runs evenly from 00:00:00.000 to 23:59:59.999 the time is the seconds
// since its midnight after the day's text, written once; other instants
// (and days with a change of offset) are converted one by one. Asking
// costs a read of the zone file when TZ is unset, so a day is learnt with
// at most three conversions from instants (two after the day it precedes)
// and none the other way.
class LocalTimestampFormatter {
public:
    QString format(qint64 ms)
    {
        char16_t buffer[kRoom];
        return QString(reinterpret_cast<const QChar*>(buffer), write(ms, buffer));
    }

    // Appends format(ms) to `out`.
    void appendTo(QString& out, qint64 ms)
    {
        char16_t buffer[kRoom];
        out.append(reinterpret_cast<const QChar*>(buffer), write(ms, buffer));
    }

private:
    static constexpr int kRoom = 32;
    static constexpr qint64 kDayMs = qint64(86400) * 1000;

    // Writes the text of `ms` to `out` (kRoom characters); its length.
    qsizetype write(qint64 ms, char16_t* out)
    {
        if (!(m_hasDay && m_dayStartMs <= ms && ms - m_dayStartMs < kDayMs) && !learnDayOf(ms)) {
            const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            char16_t* p = out + dateText(t.date(), out);
            return p - out + timeText(t.time().msecsSinceStartOfDay() / 1000, p);
        }
        std::copy(m_dayText, m_dayText + m_dayTextLength, out);
        return m_dayTextLength + timeText(int((ms - m_dayStartMs) / 1000), out + m_dayTextLength);
    }

    // Takes the local day of `ms` when its clock runs evenly, its first
    // instant showing 00:00:00.000 and its last 23:59:59.999; false
    // otherwise.
    bool learnDayOf(qint64 ms)
    {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        const QDate day = local.date();
        const qint64 start = ms - local.time().msecsSinceStartOfDay();
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(start, Qt::LocalTime);
        if (first.date() != day || first.time() != QTime(0, 0))
            return false;
        // The day before the learnt one (rows run newest first) ends where
        // that one starts: a whole day after its own start, it ran evenly.
        const bool beforeLearnt = m_hasDay && m_day == day.addDays(1) && start + kDayMs == m_dayStartMs;
        if (!beforeLearnt) {
            const QDateTime last = QDateTime::fromMSecsSinceEpoch(start + kDayMs - 1, Qt::LocalTime);
            if (last.date() != day || last.time() != QTime(23, 59, 59, 999))
                return false;
        }
        m_hasDay = true;
        m_day = day;
        m_dayStartMs = start;
        m_dayTextLength = dateText(day, m_dayText);
        return true;
    }

    // Writes "yyyy-MM-dd " (the year unpadded, as QString::number writes
    // it) to `buffer`; its length.
    static qsizetype dateText(const QDate& d, char16_t* buffer)
    {
        char16_t* p = buffer;
        int year = d.year();
        if (year < 0) {
            *p++ = u'-';
            year = -year;
        }
        char16_t digits[12];
        int n = 0;
        do {
            digits[n++] = char16_t(u'0' + year % 10);
            year /= 10;
        } while (year > 0);
        while (n > 0)
            *p++ = digits[--n];
        p = two(p, u'-', d.month());
        p = two(p, u'-', d.day());
        *p++ = u' ';
        return p - buffer;
    }

    // Writes "HH:mm:ss" of the second of a day to `buffer`; its length.
    static qsizetype timeText(int secondOfDay, char16_t* buffer)
    {
        char16_t* p = buffer;
        const int hour = secondOfDay / 3600;
        *p++ = char16_t(u'0' + hour / 10);
        *p++ = char16_t(u'0' + hour % 10);
        p = two(p, u':', secondOfDay / 60 % 60);
        p = two(p, u':', secondOfDay % 60);
        return p - buffer;
    }

    static char16_t* two(char16_t* p, char16_t separator, int value)
    {
        *p++ = separator;
        *p++ = char16_t(u'0' + value / 10);
        *p++ = char16_t(u'0' + value % 10);
        return p;
    }

    char16_t m_dayText[16] = {};
    qsizetype m_dayTextLength = 0;
    bool m_hasDay = false;
    QDate m_day;
    qint64 m_dayStartMs = 0; // the first instant of the learnt day
};

// Fills `row` (emptied first) with the fields of one input.
void fillExportRow(const CsvExportRowInput& in, bool includeCurrency, LocalTimestampFormatter& times, QStringList& row)
{
    const bool transfer = in.type == ledger::RecordType::transfer;
    row.clear();
    row.reserve(15);
    row << times.format(in.recordTime) << exportTypeName(in.type) << guardCsvFormulaText(in.bookName)
        << (transfer ? QString() : guardCsvFormulaText(in.categoryName))
        << (transfer ? QString() : guardCsvFormulaText(in.subCategoryName)) << minorDecimalText(in.amountMinor);
    if (includeCurrency) {
        const QString code = in.currency.trimmed().toUpper();
        row << (code.isEmpty() ? QStringLiteral("CNY") : code);
    }
    row << guardCsvFormulaText(in.accountName) << (transfer ? guardCsvFormulaText(in.toAccountName) : QString())
        << guardCsvFormulaText(in.remark) << guardCsvFormulaText(in.tags.join(QLatin1Char(',')))
        << (transfer && in.feeMinor > 0 ? minorDecimalText(in.feeMinor) : QString())
        << positiveDecimal(in.discountMinor) << (in.excludeBudget ? QStringLiteral("1") : QString())
        << (in.excludeExIn ? QStringLiteral("1") : QString());
}

bool needsCsvQuotes(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\n' || u == u'\r')
            return true;
    }
    return false;
}

// Appends the field as escapeCsvField writes it.
void appendCsvField(QString& out, const QString& text)
{
    if (!needsCsvQuotes(text)) {
        out.append(text);
        return;
    }
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        out.append(c);
        if (c == u'"')
            out.append(c);
    }
    out.append(QLatin1Char('"'));
}

void appendCsvRow(QString& out, const QStringList& row)
{
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(QLatin1Char(','));
        appendCsvField(out, row[i]);
    }
    out.append(QLatin1String("\r\n"));
}

// Appends the field as escapeCsvField writes it, after an apostrophe when
// `apostrophe` (the formula guard's prefix, part of the field).
void appendCsvField(QString& out, QStringView text, bool apostrophe)
{
    if (!needsCsvQuotes(text)) {
        if (apostrophe)
            out.append(QLatin1Char('\''));
        out.append(text);
        return;
    }
    out.append(QLatin1Char('"'));
    if (apostrophe)
        out.append(QLatin1Char('\''));
    for (const QChar c : text) {
        out.append(c);
        if (c == u'"')
            out.append(c);
    }
    out.append(QLatin1Char('"'));
}

// Appends guardCsvFormulaText(text) as a field.
void appendGuardedField(QString& out, QStringView text) { appendCsvField(out, text, startsLikeFormula(text)); }

// Appends minorDecimalText(minor) (never quoted: digits, a sign and a point).
void appendMinorDecimal(QString& out, const BigInt& minor)
{
    const auto small = int64Of(minor);
    if (!small) {
        out.append(minorDecimalText(minor));
        return;
    }
    const bool negative = *small < 0;
    quint64 magnitude = negative ? quint64(0) - quint64(*small) : quint64(*small);
    char16_t buffer[32];
    char16_t* end = buffer + 32;
    char16_t* p = end;
    *--p = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
    *--p = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
    *--p = u'.';
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        *--p = u'-';
    out.append(reinterpret_cast<const QChar*>(p), end - p);
}

// Appends the row fillExportRow makes of `in`, written field by field.
void appendExportRow(QString& out, const CsvExportRowInput& in, bool includeCurrency, LocalTimestampFormatter& times)
{
    const bool transfer = in.type == ledger::RecordType::transfer;
    const QLatin1Char comma(',');
    times.appendTo(out, in.recordTime);
    out.append(comma);
    appendCsvField(out, exportTypeName(in.type), false);
    out.append(comma);
    appendGuardedField(out, in.bookName);
    out.append(comma);
    if (!transfer)
        appendGuardedField(out, in.categoryName);
    out.append(comma);
    if (!transfer)
        appendGuardedField(out, in.subCategoryName);
    out.append(comma);
    appendMinorDecimal(out, in.amountMinor);
    if (includeCurrency) {
        out.append(comma);
        const QStringView code = QStringView(in.currency).trimmed();
        if (code.isEmpty())
            out.append(QLatin1String("CNY"));
        else
            appendCsvField(out, code.toString().toUpper(), false);
    }
    out.append(comma);
    appendGuardedField(out, in.accountName);
    out.append(comma);
    if (transfer)
        appendGuardedField(out, in.toAccountName);
    out.append(comma);
    appendGuardedField(out, in.remark);
    out.append(comma);
    if (in.tags.size() == 1)
        appendGuardedField(out, in.tags.front());
    else if (!in.tags.isEmpty())
        appendGuardedField(out, in.tags.join(comma));
    out.append(comma);
    if (transfer && in.feeMinor > 0)
        appendMinorDecimal(out, in.feeMinor);
    out.append(comma);
    if (in.discountMinor && *in.discountMinor > 0)
        appendMinorDecimal(out, *in.discountMinor);
    out.append(comma);
    if (in.excludeBudget)
        out.append(QLatin1Char('1'));
    out.append(comma);
    if (in.excludeExIn)
        out.append(QLatin1Char('1'));
    out.append(QLatin1String("\r\n"));
}

QByteArray csvBytesOf(const QString& text, bool utf8WithBom)
{
    if (!utf8WithBom)
        return GbkCodec::encode(text);
    return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
}

} // namespace

QStringList csvExportHeader(bool includeCurrency)
{
    QStringList header{QStringLiteral("日期"),     QStringLiteral("类型"),     QStringLiteral("账本"),
                       QStringLiteral("一级分类"), QStringLiteral("二级分类"), QStringLiteral("金额")};
    if (includeCurrency)
        header << QStringLiteral("币种");
    header << QStringLiteral("账户") << QStringLiteral("账户2") << QStringLiteral("备注") << QStringLiteral("标签")
           << QStringLiteral("手续费") << QStringLiteral("优惠") << QStringLiteral("不计预算")
           << QStringLiteral("不计收支");
    return header;
}

QList<QStringList> buildCsvExportRows(const QList<CsvExportRowInput>& inputs, bool includeCurrency)
{
    QList<QStringList> rows;
    rows.reserve(inputs.size() + 1);
    rows.append(csvExportHeader(includeCurrency));
    LocalTimestampFormatter times;
    for (const CsvExportRowInput& in : inputs) {
        QStringList row;
        fillExportRow(in, includeCurrency, times, row);
        rows.append(std::move(row));
    }
    return rows;
}

QString formatExportTimestamp(qint64 ms) { return LocalTimestampFormatter().format(ms); }

QString exportFileName(qint64 nowMs)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime);
    const QDate d = t.date();
    const QTime h = t.time();
    return QStringLiteral("Zorvelmoor_export_%1-%2-%3-%4%5%6.csv")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(h.hour(), 2, 10, QLatin1Char('0'))
        .arg(h.minute(), 2, 10, QLatin1Char('0'))
        .arg(h.second(), 2, 10, QLatin1Char('0'));
}

QString guardCsvFormulaText(const QString& text) { return startsLikeFormula(text) ? QLatin1Char('\'') + text : text; }

QString restoreCsvFormulaText(const QString& text)
{
    return text.startsWith(QLatin1Char('\'')) && startsLikeFormula(text) ? text.mid(1) : text;
}

QStringView restoreCsvFormulaText(QStringView text)
{
    return text.startsWith(u'\'') && startsLikeFormula(text) ? text.sliced(1) : text;
}

QString escapeCsvField(const QString& text)
{
    if (!needsCsvQuotes(text))
        return text;
    QString quoted;
    appendCsvField(quoted, text);
    return quoted;
}

QString encodeCsvText(const QList<QStringList>& rows)
{
    // Sized once for the unquoted text: quoting adds a little on top.
    qsizetype size = 0;
    for (const QStringList& row : rows) {
        size += row.size() + 2;
        for (const QString& field : row)
            size += field.size();
    }
    QString out;
    out.reserve(size + size / 64);
    for (const QStringList& row : rows)
        appendCsvRow(out, row);
    return out;
}

QByteArray encodeCsvBytes(const QList<QStringList>& rows, bool utf8WithBom)
{
    return csvBytesOf(encodeCsvText(rows), utf8WithBom);
}

QByteArray encodeCsvExportBytes(const QList<CsvExportRowInput>& inputs, bool includeCurrency, bool utf8WithBom)
{
    CsvExportWriter writer(includeCurrency, inputs.size());
    for (const CsvExportRowInput& in : inputs)
        writer.append(in);
    return writer.finish(utf8WithBom);
}

struct CsvExportWriter::Times {
    LocalTimestampFormatter formatter;
};

CsvExportWriter::CsvExportWriter(bool includeCurrency, qsizetype expectedRows)
    : m_includeCurrency(includeCurrency), m_times(std::make_unique<Times>())
{
    m_text.reserve(expectedRows * 96 + 128);
    appendCsvRow(m_text, csvExportHeader(includeCurrency));
}

CsvExportWriter::~CsvExportWriter() = default;

void CsvExportWriter::append(const CsvExportRowInput& in)
{
    appendExportRow(m_text, in, m_includeCurrency, m_times->formatter);
    ++m_rows;
}

QByteArray CsvExportWriter::finish(bool utf8WithBom)
{
    const QByteArray bytes = csvBytesOf(m_text, utf8WithBom);
    m_text = QString();
    return bytes;
}

} // namespace zm::imports
