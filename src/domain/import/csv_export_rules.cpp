#include "domain/import/csv_export_rules.h"

#include "core/decimal.h"
#include "core/money.h"
#include "domain/import/gbk_codec.h"

#include <QDateTime>

#include <cstdio>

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
// runs 86,399 seconds from 00:00:00 to 23:59:59 the time is the seconds
// since its midnight; other instants (and days with a change of offset)
// are converted one by one. Asking costs a read of the zone file when TZ
// is unset.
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

    // Writes the text of `ms` to `out` (kRoom characters); its length.
    qsizetype write(qint64 ms, char16_t* out)
    {
        if (!(m_dayStartMs <= ms && ms <= m_dayEndMs) && !learnDayOf(ms)) {
            const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            return text(t.date(), t.time().msecsSinceStartOfDay() / 1000, out);
        }
        return text(m_day, int((ms - m_dayStartMs) / 1000), out);
    }

    // Takes the local day of `ms` when its clock runs evenly; false otherwise.
    bool learnDayOf(qint64 ms)
    {
        const QDate day = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
        const qint64 start = QDateTime(day, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
        const qint64 end = QDateTime(day, QTime(23, 59, 59), Qt::LocalTime).toMSecsSinceEpoch();
        if (end - start != qint64(86399) * 1000 || ms < start || ms > end + 999)
            return false;
        m_day = day;
        m_dayStartMs = start;
        m_dayEndMs = end + 999;
        return true;
    }

    static qsizetype text(const QDate& d, int secondOfDay, char16_t* buffer)
    {
        char16_t* p = buffer;
        // The year unpadded, as QString::number writes it.
        char year[16];
        const int yearLength = std::snprintf(year, sizeof year, "%d", d.year());
        for (int i = 0; i < yearLength; ++i)
            *p++ = char16_t(year[i]);
        const auto two = [&p](char16_t separator, int value) {
            *p++ = separator;
            *p++ = char16_t(u'0' + value / 10);
            *p++ = char16_t(u'0' + value % 10);
        };
        two(u'-', d.month());
        two(u'-', d.day());
        two(u' ', secondOfDay / 3600);
        two(u':', secondOfDay / 60 % 60);
        two(u':', secondOfDay % 60);
        return p - buffer;
    }

    QDate m_day;
    qint64 m_dayStartMs = 1;
    qint64 m_dayEndMs = 0;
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
