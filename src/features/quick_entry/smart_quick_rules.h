// The smart quick entry's input rules: the labels of the image engines, how
// several images' bills and the AI reader's bills become one candidate list,
// the shared image files it may read, the candidate card's currency, and the
// candidate list's state across a batch booking. Pure except
// readSharedImageFile, which reads one file.
#pragma once

#include "core/money.h"
#include "domain/recognition/ocr_bill_rules.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace zm::quick_entry {

// The panel's fixed messages.
inline const QString kSmartQuickEmptyInput =
    QStringLiteral("请输入一句记账口语（如“早饭买煎饼微信花了9块5”）或粘贴支付通知");
inline const QString kSmartQuickEmptyClipboard = QStringLiteral("剪贴板中暂无可识别的文本内容");
inline const QString kSmartQuickExcluded = QStringLiteral("当前文本命中排除词规则，已跳过识别");
inline const QString kSmartQuickNoise = QStringLiteral("检测到验证码、未完成交易或周期汇总通知，已拦截入账");
inline const QString kSmartQuickNoAmount =
    QStringLiteral("未能从内容中提取有效金额，请包含数字或中文金额（如“早饭9块5”或“消费 18.50 元”）");
inline const QString kSmartQuickNoSharedImage = QStringLiteral("未能读取分享的账单图片，请重新选择图片识别");
inline const QString kSmartQuickImageWithoutBill =
    QStringLiteral("已提取图片文字，但未识别出有效金额，请在文本框微调后点击识别");
inline const QString kSmartQuickImageTooLarge = QStringLiteral("图片体积过大，请裁剪后重试");
inline const QString kSmartQuickNoneTicked = QStringLiteral("请至少勾选一笔需要入账的记录");

// The engine labels of a parsed bill.
inline const QString kSmartQuickOfflineLabel = QStringLiteral("口语离线识账");
inline const QString kSmartQuickAiLabel = QStringLiteral("AI 智能解析");
inline const QString kSmartQuickBillTextLabel = QStringLiteral("账单文本解析");

// Whether the route's "clipboard" query asks to read the clipboard: "1",
// "true" or "yes", trimmed, in any case; none is false.
bool smartQuickClipboardFlag(const std::optional<QString>& query);

// The source label and verb of an image engine by its id: "ai_vision"
// "AI 识图"/"AI 识别", "configurable_http" "HTTP 识图"/"接口识别", any
// other "离线识图"/"离线识别".
struct ImageEngineLabels {
    QString source;
    QString verb;
};
ImageEngineLabels imageEngineLabels(const QString& engineId);

// One parsed bill on its way into the single review form.
struct SmartQuickDraft {
    int type = 0; // 0 expense, 1 income, 2 transfer
    Money amount = Money::zero();
    std::optional<Money> discount;
    std::optional<QString> explicitCurrency;
    qint64 recordTime = 0;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    QString remark;
    QString ruleKeyword;
    QString engineLabel;

    bool operator==(const SmartQuickDraft&) const = default;
};

// The draft of a single candidate: its type, amounts, currency, time,
// category, account and remark, no receiving account; the title (trimmed
// when `trimTitle`) as the rule keyword.
SmartQuickDraft draftOfCandidate(const recognition::OcrBillCandidate& candidate, const QString& engineLabel,
                                 bool trimTitle);

// The candidates of several bills the AI reader read, enriched as drafts,
// in their order: a transfer becomes an expense without receiving account,
// the title is the rule keyword or "AI 识账", every one ticked.
QList<recognition::OcrBillCandidate> candidatesOfAiDrafts(const QList<SmartQuickDraft>& drafts);

// The candidates of several images in order, indexes renumbered 0, 1, 2, …
// across all of them; every other field as it was.
QList<recognition::OcrBillCandidate> joinImageCandidates(const QList<QList<recognition::OcrBillCandidate>>& perImage);

// A file a shared payload names, read.
struct SharedImageFile {
    QString fileName; // the path's last segment, "shared.png" when it has none
    QByteArray bytes;
};

// The largest shared image read.
inline constexpr qint64 kSharedImageMaxBytes = 32LL * 1024 * 1024;

// Reads a shared image file: none when the path, links resolved, is not a
// regular file (missing, a folder, a device, a FIFO) or is empty. Throws
// Failure(validation) "图片体积过大，请裁剪后重试" above 32 MiB, and
// Failure(storage) when a regular file cannot be read. Never reads more
// than the limit.
std::optional<SharedImageFile> readSharedImageFile(const QString& path);

// An account a candidate card may show, with its currency code as stored.
struct CandidateAccount {
    qint64 id = 0;
    QString name;
    QString currency;
};

// The account of `accounts` with the id, or null (also for none).
const CandidateAccount* listedCandidateAccount(const QList<CandidateAccount>& accounts, std::optional<qint64> id);

// The currency a candidate is booked in, and so the one its card shows:
// its own, else the one its remark names, else that of its account (its
// own when listed, else the batch default when listed), else "CNY".
QString candidateDisplayCurrency(const recognition::OcrBillCandidate& candidate,
                                 const QList<CandidateAccount>& accounts, std::optional<qint64> batchDefaultAssetId);

// The card's symbol of a code: "¥", "$", "€", "£", "HK$", "JP¥" for CNY,
// USD, EUR, GBP, HKD, JPY, any other code and one space.
QString candidateCurrencySymbol(const QString& code);

// The candidate list with the number of its replacements: a booking knows
// whether the list it submitted is still the one shown.
struct SmartCandidateList {
    QList<recognition::OcrBillCandidate> items;
    quint64 generation = 0;

    // A new list (a parse, an image recognition): the generation moves on.
    void replace(QList<recognition::OcrBillCandidate> candidates);
    // Every candidate of `index` replaced by `candidate`; same generation.
    void update(int index, const recognition::OcrBillCandidate& candidate);
    int tickedCount() const;
    QList<recognition::OcrBillCandidate> ticked() const;
};

// What a batch booking that returned does to the list: when the list is
// still the one of `submittedGeneration`, the submitted ticked candidates
// go and the input is cleared once none remain; a list replaced meanwhile
// stays as it is, with the input. Returns whether the input is cleared.
bool removeBookedCandidates(SmartCandidateList& list, quint64 submittedGeneration,
                            const QList<recognition::OcrBillCandidate>& submitted);

// "批量入账 (n)", "入账中…" while booking.
QString batchButtonText(bool submitting, int ticked);
// "多笔账单核对（已选 n / m 笔）".
QString batchHeaderText(int ticked, int total);

} // namespace zm::quick_entry
