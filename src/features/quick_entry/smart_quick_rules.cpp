/*
 * Holds the rules that bring text, AI and image results into one candidate list, choose the
 * currency a candidate shows, and read a shared image from disk. Candidates are identified by
 * `index`, which the joining functions number from 0 and which update() and
 * removeBookedCandidates() match on. A list's generation tells a finished batch booking whether
 * those indexes still mean the same bills.
 */
#include "features/quick_entry/smart_quick_rules.h"

#include "core/failure.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/ledger/rate_table.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace zm::quick_entry {

using recognition::OcrBillCandidate;

bool smartQuickClipboardFlag(const std::optional<QString>& query)
{
    if (!query)
        return false;
    // " TRUE " passes as "true"; a query that is present but empty matches nothing and gives
    // false.
    const QString v = query->trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

ImageEngineLabels imageEngineLabels(const QString& engineId)
{
    if (engineId == QLatin1String("ai_vision"))
        return {QStringLiteral("AI 识图"), QStringLiteral("AI 识别")};
    if (engineId == QLatin1String("configurable_http"))
        return {QStringLiteral("HTTP 识图"), QStringLiteral("接口识别")};
    return {QStringLiteral("离线识图"), QStringLiteral("离线识别")};
}

SmartQuickDraft draftOfCandidate(const OcrBillCandidate& c, const QString& engineLabel, bool trimTitle)
{
    // toAssetId is left unset, so a draft made here has no receiving account.
    SmartQuickDraft d;
    d.type = c.type;
    d.amount = c.money;
    d.discount = c.discount;
    d.explicitCurrency = c.currency;
    d.recordTime = c.recordTime;
    d.categoryId = c.categoryId;
    d.assetId = c.assetId;
    d.remark = c.remark;
    d.ruleKeyword = trimTitle ? c.title.trimmed() : c.title;
    d.engineLabel = engineLabel;
    return d;
}

QList<OcrBillCandidate> candidatesOfAiDrafts(const QList<SmartQuickDraft>& drafts)
{
    QList<OcrBillCandidate> out;
    for (const SmartQuickDraft& d : drafts) {
        OcrBillCandidate c;
        c.index = int(out.size());
        // A draft of type 2 (transfer) becomes 0, while 1 stays 1. Its toAssetId is not carried
        // over either.
        c.type = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer ? 0 : d.type;
        c.money = d.amount;
        c.discount = d.discount;
        c.recordTime = d.recordTime;
        c.title = d.ruleKeyword.isEmpty() ? QStringLiteral("AI 识账") : d.ruleKeyword;
        c.remark = d.remark;
        c.categoryId = d.categoryId;
        c.assetId = d.assetId;
        c.currency = d.explicitCurrency;
        c.selected = true;
        out.append(c);
    }
    return out;
}

QList<OcrBillCandidate> joinImageCandidates(const QList<QList<OcrBillCandidate>>& perImage)
{
    QList<OcrBillCandidate> out;
    for (const QList<OcrBillCandidate>& image : perImage)
        for (OcrBillCandidate c : image) {
            // Images with two and three bills give 0, 1 and then 2, 3, 4. Keeping each image's own
            // numbers would repeat indexes, and an update or a booking of one bill would then hit
            // another.
            c.index = int(out.size());
            out.append(c);
        }
    return out;
}

namespace {

// Whether the path, links followed, names a regular file; stat() is asked
// because QFileInfo counts a device or a FIFO as a file.
bool isRegularSharedFile(const QString& path)
{
    struct stat st {};
    // Kept in a local because constData() points into it during the stat() call.
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::optional<SharedImageFile> readSharedImageFile(const QString& path)
{
    // The file type is checked before opening, since opening a FIFO for reading can block until a
    // writer appears.
    if (path.isEmpty() || !isRegularSharedFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取分享的图片文件"));
    // The limit itself is allowed: 33554432 bytes pass, 33554433 do not. Checking the size first
    // avoids reading a file already known to be too large.
    if (file.size() > kSharedImageMaxBytes)
        throw Failure(FailureCode::validation, kSmartQuickImageTooLarge);
    // The file may grow after the size was read: one byte past the limit
    // tells it.
    QByteArray bytes = file.read(kSharedImageMaxBytes + 1);
    // read() can return an empty array on failure too, so the error is tested before the empty
    // check; otherwise an unreadable file would pass for an empty one.
    if (file.error() != QFileDevice::NoError)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取分享的图片文件"));
    if (bytes.size() > kSharedImageMaxBytes)
        throw Failure(FailureCode::validation, kSmartQuickImageTooLarge);
    if (bytes.isEmpty())
        return std::nullopt;
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = QStringLiteral("shared.png");
    return SharedImageFile{name, bytes};
}

const CandidateAccount* listedCandidateAccount(const QList<CandidateAccount>& accounts, std::optional<qint64> id)
{
    if (!id)
        return nullptr;
    // The first match wins. The result points into `accounts`, so it is valid only while that list
    // lives unchanged.
    for (const CandidateAccount& a : accounts)
        if (a.id == *id)
            return &a;
    return nullptr;
}

QString candidateDisplayCurrency(const OcrBillCandidate& c, const QList<CandidateAccount>& accounts,
                                 std::optional<qint64> batchDefaultAssetId)
{
    // Each source counts only if normalizeCurrency() accepts its code; otherwise the next one is
    // tried.
    if (const auto own = ledger::normalizeCurrency(c.currency))
        return *own;
    if (const auto named = ledger::normalizeCurrency(auto_bill::detectExplicitPaymentCurrency(c.remark)))
        return *named;
    const CandidateAccount* account = listedCandidateAccount(accounts, c.assetId);
    // An account id that is set but not listed also falls back to the default: with account 7
    // unlisted and default 3 listed in USD, the result is USD.
    if (!account)
        account = listedCandidateAccount(accounts, batchDefaultAssetId);
    // A listed account whose code is not accepted leads straight to CNY; the batch default is not
    // tried after it.
    if (account)
        if (const auto code = ledger::normalizeCurrency(account->currency))
            return *code;
    return QStringLiteral("CNY");
}

QString candidateCurrencySymbol(const QString& code)
{
    static const QList<std::pair<QString, QString>> kSymbols{
        {QStringLiteral("CNY"), QStringLiteral("¥")},   {QStringLiteral("USD"), QStringLiteral("$")},
        {QStringLiteral("EUR"), QStringLiteral("€")},   {QStringLiteral("GBP"), QStringLiteral("£")},
        {QStringLiteral("HKD"), QStringLiteral("HK$")}, {QStringLiteral("JPY"), QStringLiteral("JP¥")}};
    for (const auto& [c, s] : kSymbols)
        if (c == code)
            return s;
    // The code is compared exactly, and one without an entry becomes its own prefix: "THB" gives
    // "THB ".
    return code + QLatin1Char(' ');
}

void SmartCandidateList::replace(QList<OcrBillCandidate> candidates)
{
    items = std::move(candidates);
    // Only this step moves the generation, so ticking or editing during a booking still leaves the
    // list recognisable as the submitted one.
    ++generation;
}

void SmartCandidateList::update(int index, const OcrBillCandidate& candidate)
{
    // The whole candidate is overwritten, its index included, so `candidate` must carry the same
    // index to be found again later.
    for (OcrBillCandidate& c : items)
        if (c.index == index)
            c = candidate;
}

int SmartCandidateList::tickedCount() const
{
    return int(std::count_if(items.begin(), items.end(), [](const OcrBillCandidate& c) { return c.selected; }));
}

QList<OcrBillCandidate> SmartCandidateList::ticked() const
{
    QList<OcrBillCandidate> out;
    for (const OcrBillCandidate& c : items)
        if (c.selected)
            out.append(c);
    return out;
}

bool removeBookedCandidates(SmartCandidateList& list, quint64 submittedGeneration,
                            const QList<OcrBillCandidate>& submitted)
{
    // Indexes restart with each new list. If generation 4 was submitted and the list is now at 5,
    // index 0 may name a bill that was never booked.
    if (list.generation != submittedGeneration)
        return false;
    QList<OcrBillCandidate> kept;
    for (const OcrBillCandidate& c : list.items) {
        // The ticks of the submitted copy decide, not the present ones. With items 0, 1, 2 and 0
        // and 2 submitted as ticked, item 1 stays and the result is false.
        const bool booked = std::any_of(submitted.begin(), submitted.end(),
                                        [&c](const OcrBillCandidate& s) { return s.selected && s.index == c.index; });
        if (!booked)
            kept.append(c);
    }
    // The remaining items keep their indexes, so gaps can appear and an index must not be used as
    // a list position.
    list.items = std::move(kept);
    return list.items.isEmpty();
}

QString batchButtonText(bool submitting, int ticked)
{
    // The count is left out while a booking runs.
    return submitting ? QStringLiteral("入账中…") : QStringLiteral("批量入账 (%1)").arg(ticked);
}

QString batchHeaderText(int ticked, int total)
{
    // The first arg() fills %1 and the second %2, so 2 and 5 read "已选 2 / 5 笔".
    return QStringLiteral("多笔账单核对（已选 %1 / %2 笔）").arg(ticked).arg(total);
}

} // namespace zm::quick_entry
