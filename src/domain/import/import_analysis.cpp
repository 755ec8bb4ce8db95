#include "domain/import/import_analysis.h"

#include "core/failure.h"
#include "core/text_limit.h"
#include "domain/import/csv_export_rules.h"
#include "domain/import/sheet_recognition.h"
#include "domain/import/side_task.h"
#include "domain/ledger/record_text_limits.h"

#include <QSet>

#include <algorithm>
#include <atomic>

namespace zm::imports {

namespace {

using ledger::RecordType;

// Whether `c` is white space as QChar::isSpace() says; printable ASCII and
// the common CJK ideographs, most characters of a bill file, answer
// without a look-up.
inline bool isCellSpace(QChar c)
{
    const char16_t u = c.unicode();
    if ((u > 0x20 && u < 0x7F) || (u >= 0x4E00 && u <= 0x9FFF))
        return false;
    return c.isSpace();
}

// The cell without white space at either end (QStringView::trimmed()).
QStringView trimmedCell(QStringView cell)
{
    qsizetype start = 0;
    qsizetype end = cell.size();
    while (start < end && isCellSpace(cell[start]))
        ++start;
    while (end > start && isCellSpace(cell[end - 1]))
        --end;
    return cell.sliced(start, end - start);
}

// The cells of one data row as the rules see them.
class RowCells {
public:
    RowCells(const SheetRowView& row, const ResolvedSheetBinding& binding) : m_row(row), m_binding(binding) {}

    QString cell(int index) const
    {
        if (index < 0 || index >= m_row.size())
            return QString();
        const QStringView whole = m_row[index];
        const QStringView trimmed = trimmedCell(whole);
        // The table's own text when trimming leaves it whole: no copy.
        QString t = trimmed.size() == whole.size() ? m_row.text(index) : trimmed.toString();
        if (m_binding.slashMeansEmpty && t == QLatin1String("/"))
            return QString();
        if (m_binding.restoresFormulaText)
            t = restoreCsvFormulaText(t);
        return t;
    }

    // The same text viewed in the table's characters, for a cell that is
    // read, not kept: no string is made.
    QStringView view(int index) const
    {
        if (index < 0 || index >= m_row.size())
            return {};
        QStringView t = trimmedCell(m_row[index]);
        if (m_binding.slashMeansEmpty && t == u"/")
            return {};
        if (m_binding.restoresFormulaText)
            t = restoreCsvFormulaText(t);
        return t;
    }

private:
    SheetRowView m_row;
    const ResolvedSheetBinding& m_binding;
};

bool isBlankRow(const SheetRowView& row)
{
    for (QStringView cell : row) {
        if (!trimmedCell(cell).isEmpty())
            return false;
    }
    return true;
}

// Whether the two texts hold the same characters (compared here: the
// texts are short, and QStringView's comparison is a call of its own).
bool sameCellText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool holdsCellText(const QStringList& texts, QStringView text)
{
    return std::any_of(texts.cbegin(), texts.cend(), [text](const QString& t) { return sameCellText(t, text); });
}

RecordType typeOfWord(QStringView word)
{
    if (sameCellText(word, u"支出"))
        return RecordType::expense;
    if (sameCellText(word, u"收入"))
        return RecordType::income;
    return RecordType::transfer; // "转账" and "还款"
}

// The remark columns' non-empty texts joined by " - "; a single one as it
// is, without a copy.
QString remarkOf(const RowCells& cells, const ResolvedSheetBinding& b)
{
    QString first;
    QStringList more;
    for (int column : b.remarkColumns) {
        if (cells.view(column).isEmpty())
            continue;
        if (first.isEmpty())
            first = cells.cell(column);
        else
            more.append(cells.cell(column));
    }
    if (more.isEmpty())
        return first;
    more.prepend(first);
    return more.join(QStringLiteral(" - "));
}

// Sheets with at least this many data rows are read in two halves.
constexpr qsizetype kRowsReadInHalves = 4096;

class SheetAnalysis {
public:
    SheetAnalysis(bool autoCreate, const QSet<QString>& known, SpreadsheetImportAnalysis& out,
                  QSet<QString>& missingSeen)
        : m_autoCreate(autoCreate), m_known(known), m_out(out), m_missingSeen(missingSeen)
    {}

    void run(const TableSheet& sheet, const ResolvedSheetBinding& binding, const QMap<int, QList<QByteArray>>& pictures,
             const ImportImageResolver& resolver)
    {
        const qsizetype first = binding.headerRowIndex + 1;
        const qsizetype end = sheet.rows.size();
        // Every data row may be valid, or fail: no growth on the way (room
        // never written costs no memory).
        const qsizetype rows = std::max<qsizetype>(end - first, 0);
        m_out.validRows.reserve(m_out.validRows.size() + rows);
        m_out.failItems.reserve(m_out.failItems.size() + rows);
        // A bundle's picture reader is not shared between threads.
        if (end - first >= kRowsReadInHalves && !resolver) {
            runInHalves(sheet, binding, pictures, first, end);
            return;
        }
        SheetDateParser dates;
        runRows(sheet, binding, pictures, resolver, first, end, dates, [](qsizetype) { return false; });
    }

private:
    // Reads rows [from, to) of the sheet in order with `dates`; stops
    // before a row for which `stopBefore(row)` is true. Returns whether it
    // read every row.
    template <typename StopBefore>
    bool runRows(const TableSheet& sheet, const ResolvedSheetBinding& binding,
                 const QMap<int, QList<QByteArray>>& pictures, const ImportImageResolver& resolver, qsizetype from,
                 qsizetype to, SheetDateParser& dates, StopBefore stopBefore)
    {
        for (qsizetype i = from; i < to; ++i) {
            if (stopBefore(i))
                return false;
            const SheetRowView row = sheet.rows[i];
            if (isBlankRow(row)) {
                ++m_out.blankRowCount;
                continue;
            }
            ValidImportRow valid;
            if (std::optional<QString> failure = readRow(RowCells(row, binding), binding, dates, valid)) {
                m_out.failItems.append(ImportFailItem{sheet.index, int(i) + 1, std::move(*failure)});
                continue;
            }
            const RowCells cells(row, binding);
            const QList<QByteArray> rowPictures = pictures.isEmpty() ? QList<QByteArray>() : pictures.value(int(i));
            if (rowPictures.isEmpty() && !resolver) {
                if (!cells.view(binding.imagesColumn).isEmpty())
                    valid.setPictures(parseImportImages(cells.cell(binding.imagesColumn)), {});
            } else {
                ImportCellImages images =
                    resolveImportCellImages(resolver, rowPictures, cells.cell(binding.imagesColumn));
                valid.setPictures(std::move(images.fileNames), std::move(images.images));
            }
            m_out.validRows.append(std::move(valid));
        }
        return true;
    }

    // Reads rows [first, end) as runRows does, the second half on a thread
    // of its own. What a row gives depends on the rows before it only
    // through the date pattern the parser has locked (the first date read
    // locks it) and through the missing accounts already named. The second
    // half starts with the pattern the first half has locked so far (none
    // at first) and starts again when the first half locks one; its missing
    // accounts are added after the first half's, those already named left
    // out. Should the first half lock its pattern only after the second half
    // ended, the second half is read again here.
    void runInHalves(const TableSheet& sheet, const ResolvedSheetBinding& binding,
                     const QMap<int, QList<QByteArray>>& pictures, qsizetype first, qsizetype end)
    {
        const qsizetype middle = first + (end - first) / 2;
        constexpr int kNoPattern = -1;
        std::atomic<int> lockedSoFar{kNoPattern};
        SpreadsheetImportAnalysis secondOut;
        QSet<QString> secondMissing;
        int secondStartedWith = kNoPattern;
        {
            SideTask<void> second([&] {
                for (;;) {
                    const int start = lockedSoFar.load(std::memory_order_acquire);
                    secondOut = SpreadsheetImportAnalysis();
                    secondOut.validRows.reserve(end - middle);
                    secondOut.failItems.reserve(end - middle);
                    secondMissing.clear();
                    SheetAnalysis part(m_autoCreate, m_known, secondOut, secondMissing);
                    SheetDateParser dates(start == kNoPattern ? std::nullopt : std::optional(ImportDatePattern(start)));
                    if (part.runRows(sheet, binding, pictures, nullptr, middle, end, dates,
                                     [&](qsizetype) { return lockedSoFar.load(std::memory_order_relaxed) != start; })) {
                        secondStartedWith = start;
                        return;
                    }
                }
            });
            SheetDateParser dates;
            bool told = false;
            runRows(sheet, binding, pictures, nullptr, first, middle, dates, [&](qsizetype) {
                if (!told && dates.lockedPattern()) {
                    lockedSoFar.store(int(*dates.lockedPattern()), std::memory_order_release);
                    told = true;
                }
                return false;
            });
            if (!told && dates.lockedPattern())
                lockedSoFar.store(int(*dates.lockedPattern()), std::memory_order_release);
            second.get();
            const int locked = dates.lockedPattern() ? int(*dates.lockedPattern()) : kNoPattern;
            if (locked != secondStartedWith) {
                runRows(sheet, binding, pictures, nullptr, middle, end, dates, [](qsizetype) { return false; });
                return;
            }
        }
        m_out.validRows.append(std::move(secondOut.validRows));
        m_out.failItems.append(std::move(secondOut.failItems));
        m_out.blankRowCount += secondOut.blankRowCount;
        m_out.cutRemarkCount += secondOut.cutRemarkCount;
        for (const QString& name : std::as_const(secondOut.missingAccountNames))
            noteMissing(name);
    }

    void noteMissing(const QString& name)
    {
        if (name.isEmpty() || m_known.contains(name) || m_missingSeen.contains(name))
            return;
        m_missingSeen.insert(name);
        m_out.missingAccountNames.append(name);
    }

    static std::optional<QString> fail(QString message) { return message; }

    // The message `head` followed by `tail`: the last such message again
    // when it reads the same (failed rows of a file often fail alike, and
    // a shared text costs no allocation), else one made in one allocation.
    std::optional<QString> fail(QStringView head, QStringView tail)
    {
        QString& last = m_lastJoinedMessage;
        if (last.size() != head.size() + tail.size() || !last.startsWith(head) || !last.endsWith(tail)) {
            last = QString(head.size() + tail.size(), Qt::Uninitialized);
            std::copy(head.begin(), head.end(), last.begin());
            std::copy(tail.begin(), tail.end(), last.begin() + head.size());
        }
        return last;
    }

    // Reads one data row into `v`; the message of the first rule it fails,
    // else none.
    std::optional<QString> readRow(const RowCells& cells, const ResolvedSheetBinding& b, SheetDateParser& dates,
                                   ValidImportRow& v)
    {
        static const BigInt limit(kImportAmountLimitMinor);

        const QStringView word = cells.view(b.typeColumn);
        if (!holdsCellText(b.allowedTypes, word))
            return fail(QStringLiteral("不支持的账单类型：") + word.toString() + QStringLiteral("，仅支持「")
                        + b.allowedTypes.join(QStringLiteral("、")) + QStringLiteral("」"));
        v.type = typeOfWord(word);
        const bool transfer = v.type == RecordType::transfer;

        QStringView dateText;
        for (int column : b.dateColumns) {
            dateText = cells.view(column);
            if (!dateText.isEmpty())
                break;
        }
        const auto time = dates.parseMs(dateText);
        if (!time)
            return fail(u"无法识别的日期：", dateText.isEmpty() ? QStringView(u"null") : dateText);
        v.recordTime = *time;

        const auto amount = parseImportAmountMinor(cells.view(b.amountColumn));
        if (!amount || absOf(*amount) > limit || (*amount < 0 && (!b.allowNegativeAmount || transfer)))
            return fail(QStringLiteral("无法识别的账单金额"));
        v.amountMinor = qint64(*amount); // within the limit

        if (!transfer) {
            QString category = cells.cell(b.categoryColumn);
            QString sub = cells.cell(b.subCategoryColumn);
            if (category.isEmpty() && !sub.isEmpty()) {
                category = sub;
                sub.clear();
            }
            if (category.isEmpty() && sub.isEmpty())
                category = b.defaultCategory;
            if (category.isEmpty())
                return fail(QStringLiteral("无法识别的分类名称："));
            v.categoryName = truncateRunes(category, kImportCategoryNameLimit);
            v.subCategoryName = truncateRunes(sub, kImportCategoryNameLimit);
        }

        v.accountName = cells.cell(b.accountColumn);
        v.toAccountName = cells.cell(b.account2Column);
        if (transfer) {
            if (!v.accountName.isEmpty() && v.accountName == v.toAccountName)
                return fail(QStringLiteral("转账转出与转入账户不能相同：「") + v.accountName + QStringLiteral("」"));
            if (v.accountName.isEmpty() || v.toAccountName.isEmpty()
                || (!m_autoCreate && (!m_known.contains(v.accountName) || !m_known.contains(v.toAccountName))))
                return fail(QStringLiteral("转账账单账户不完整，建议导入前先在App内创建账户「") + v.accountName
                            + QStringLiteral(", ") + v.toAccountName + QStringLiteral("」即可识别此转账"));
            noteMissing(v.accountName);
            noteMissing(v.toAccountName);
        } else {
            noteMissing(v.accountName);
        }

        const QStringView discountText = cells.view(b.discountColumn);
        if (!discountText.isEmpty()) {
            const auto discount = parseImportAmountMinor(discountText);
            if (!discount)
                return fail(QStringLiteral("无法识别的优惠金额"));
            if (*discount < 0)
                return fail(QStringLiteral("支出账单优惠不合法，优惠金额不能小于0"));
            if (*discount > limit)
                return fail(QStringLiteral("优惠金额超出上限"));
            if (v.amountMinor < 0 && *discount > 0)
                return fail(QStringLiteral("负金额冲减账单不支持同时设置优惠金额"));
            if (*discount > 0)
                v.discountMinor = qint64(*discount);
        }
        if (v.amountMinor >= 0 && v.discountMinor && v.amountMinor + *v.discountMinor > limit)
            return fail(QStringLiteral("账单原价金额超出上限"));
        if (transfer && v.amountMinor + v.discountMinor.value_or(0) <= 0)
            return fail(QStringLiteral("无法识别的账单金额"));

        const QStringView feeText = cells.view(b.feeColumn);
        if (!feeText.isEmpty()) {
            const auto fee = parseImportAmountMinor(feeText);
            if (!fee)
                return fail(QStringLiteral("无法识别的手续费金额"));
            if (*fee < 0)
                return fail(QStringLiteral("转账手续费不能小于0"));
            if (*fee > limit)
                return fail(QStringLiteral("转账手续费超出上限"));
            if (transfer && *fee > 0)
                v.feeMinor = qint64(*fee);
        }

        // A cell's line breaks may come as CR LF from another program.
        const QString remark = withLineFeeds(remarkOf(cells, b));
        v.remark = truncateRunes(remark, kImportRemarkLimit);
        if (const std::optional<QString> refusal = ledger::remarkCharactersRefusal(v.remark))
            return fail(*refusal);
        if (v.remark.size() != remark.size())
            ++m_out.cutRemarkCount;
        if (!cells.view(b.tagsColumn).isEmpty())
            v.tags = parseImportTags(cells.cell(b.tagsColumn));
        v.excludeBudget = parseImportBool(cells.view(b.excludeBudgetColumn));
        v.excludeExIn = parseImportBool(cells.view(b.excludeExInColumn));
        if (!cells.view(b.bookColumn).isEmpty())
            v.bookName = truncateRunes(cells.cell(b.bookColumn), kImportBookNameLimit);
        if (!cells.view(b.currencyColumn).isEmpty())
            v.currency = normalizeImportCurrencyCode(cells.cell(b.currencyColumn));
        return std::nullopt;
    }

    bool m_autoCreate;
    const QSet<QString>& m_known;
    SpreadsheetImportAnalysis& m_out;
    QSet<QString>& m_missingSeen;
    QString m_lastJoinedMessage;
};

} // namespace

const QStringList& ValidImportRow::imageNames() const
{
    static const QStringList none;
    return pictures ? pictures->imageNames : none;
}

const QList<QByteArray>& ValidImportRow::images() const
{
    static const QList<QByteArray> none;
    return pictures ? pictures->images : none;
}

void ValidImportRow::setPictures(QStringList imageNames, QList<QByteArray> images)
{
    if (imageNames.isEmpty() && images.isEmpty())
        pictures.reset();
    else
        pictures =
            std::make_shared<const ImportRowPictures>(ImportRowPictures{std::move(imageNames), std::move(images)});
}

SpreadsheetImportAnalysis analyzeSpreadsheetImport(bool autoCreateAccounts, const QList<ImportAccountRef>& accounts,
                                                   const DecodedSpreadsheet& spreadsheet,
                                                   const EmbeddedImagesBySheet& xlsxEmbeddedImagesBySheet,
                                                   const ImportImageResolver& bundleImageResolver)
{
    QSet<QString> known;
    for (const ImportAccountRef& a : accounts) {
        const QString name = a.name.trimmed();
        if (a.type != 4 && !name.isEmpty())
            known.insert(name);
    }
    SpreadsheetImportAnalysis out;
    QSet<QString> missingSeen;
    SheetAnalysis analysis(autoCreateAccounts, known, out, missingSeen);
    bool recognised = false;
    for (const TableSheet& sheet : spreadsheet.sheets) {
        if (isSheetCompletelyEmpty(sheet.rows))
            continue;
        const auto binding = matchSheetConverter(sheet.rows);
        if (!binding)
            continue;
        if (!recognised) {
            out.formatLabel = binding->label;
            out.hasBookColumn = binding->hasBookColumn();
            recognised = true;
        }
        analysis.run(sheet, *binding, xlsxEmbeddedImagesBySheet.value(sheet.index), bundleImageResolver);
    }
    if (!recognised)
        throw Failure(FailureCode::validation, kUnsupportedLayoutMessage);
    if (out.validRows.isEmpty() && out.failItems.isEmpty())
        throw Failure(FailureCode::validation, kNoDataRowsMessage);
    return out;
}

} // namespace zm::imports
