/*
 * Interprets stored column values of templates, reminders, notes, assets and categories, and
 * computes the values to write back for note trash times and asset flags. Nothing here reads the
 * database; callers pass the column values in. An empty optional means the value gives no answer,
 * which is what lets a category fall back to its parent.
 */
#include "data/db/tables/row_rules.h"

#include <QDateTime>
#include <QSet>
#include <QTime>

#include <nlohmann/json.hpp>

namespace zm {

namespace {

void addToken(const QString& raw, QStringList& out, QSet<QString>& seen)
{
    const QString token = raw.trimmed();
    if (token.isEmpty() || seen.contains(token))
        return;
    seen.insert(token);
    out.append(token);
}

} // namespace

bool isInstallmentGenerated(const std::optional<QString>& installment)
{
    return installment && !installment->trimmed().isEmpty();
}

// Accepts a JSON array or comma-separated text, and keeps the first of equal tokens after
// trimming. The array ["a", 5, null, "a"] gives a and 5; the text "a, b,,a" gives a and b.
QStringList readTemplateTags(const std::optional<QString>& tags)
{
    QStringList out;
    if (!tags)
        return out;
    const QString value = tags->trimmed();
    if (value.isEmpty())
        return out;
    QSet<QString> seen;
    if (value.startsWith(u'[') && value.endsWith(u']')) {
        // With exceptions turned off, malformed JSON yields a discarded value, and the text then
        // goes to the comma split below.
        const nlohmann::json doc = nlohmann::json::parse(value.toStdString(), nullptr, false);
        if (!doc.is_discarded() && doc.is_array()) {
            for (const auto& element : doc) {
                if (element.is_null())
                    continue;
                const std::string text = element.is_string() ? element.get<std::string>() : element.dump();
                addToken(QString::fromStdString(text), out, seen);
            }
            return out;
        }
    }
    for (const QString& part : value.split(u','))
        addToken(part, out, seen);
    return out;
}

std::optional<ReminderClock> readReminderTime(qint64 reminderTime)
{
    // Values 0 to 1439 are minutes of the day: 510 gives 8:30 and 1439 gives 23:59. Others are
    // read as epoch milliseconds, whose clock time depends on the local time zone.
    if (reminderTime >= 0 && reminderTime <= 1439)
        return ReminderClock{int(reminderTime / 60), int(reminderTime % 60)};
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(reminderTime, Qt::LocalTime);
    if (!instant.isValid())
        return std::nullopt;
    const QTime time = instant.time();
    if (!time.isValid())
        return std::nullopt;
    return ReminderClock{time.hour(), time.minute()};
}

// A note already in the trash keeps its first trash time. The result is at least 1, since 0 would
// mark the note as not trashed.
qint64 noteTrashTimeAfterMove(qint64 currentTrashTime, qint64 nowMs)
{
    if (currentTrashTime > 0)
        return currentTrashTime;
    return nowMs < 1 ? 1 : nowMs;
}

// The flag is inverted for loan assets: 0 counts them in totals, while other types count when it
// is nonzero. assetEffectiveValue is the inverse and must change together with this.
bool assetCountsInTotals(qint64 type, qint64 isEffectiveAsset)
{
    if (type == kLoanAssetType)
        return isEffectiveAsset == 0;
    return isEffectiveAsset != 0;
}

qint64 assetEffectiveValue(qint64 type, bool countsInTotals)
{
    if (type == kLoanAssetType)
        return countsInTotals ? 0 : 1;
    return countsInTotals ? 1 : 0;
}

// An asset without links is visible in every book, so removing its last link widens its
// visibility.
bool isAssetVisibleInBook(const QSet<qint64>& linkedBookIds, qint64 bookId)
{
    return linkedBookIds.isEmpty() || linkedBookIds.contains(bookId);
}

QString assetCurrencyCode(const std::optional<QString>& currency)
{
    if (!currency || currency->trimmed().isEmpty())
        return QStringLiteral("CNY");
    return *currency;
}

std::optional<bool> categoryNibOption(const std::optional<QString>& extraInfo)
{
    if (!extraInfo)
        return std::nullopt;
    const nlohmann::json doc = nlohmann::json::parse(extraInfo->toStdString(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    const auto it = doc.find("nib");
    if (it == doc.end())
        return std::nullopt;
    const nlohmann::json& nib = *it;
    if (nib.is_boolean())
        return nib.get<bool>();
    if (nib.is_number_integer())
        return nib.get<long long>() != 0;
    if (nib.is_number_unsigned())
        return nib.get<unsigned long long>() != 0;
    // Other strings, like "yes", give no answer rather than false.
    if (nib.is_string()) {
        const QString text = QString::fromStdString(nib.get<std::string>()).trimmed().toLower();
        if (text == u"1" || text == u"true")
            return true;
        if (text == u"0" || text == u"false")
            return false;
    }
    return std::nullopt;
}

bool categoryStartsExcludedFromBudget(const std::optional<QString>& extraInfo,
                                      const std::optional<QString>& parentExtraInfo)
{
    // The category's own answer wins even when it is false: own 0 under a parent with 1 gives
    // false.
    if (const auto own = categoryNibOption(extraInfo))
        return *own;
    if (const auto inherited = categoryNibOption(parentExtraInfo))
        return *inherited;
    return false;
}

} // namespace zm
