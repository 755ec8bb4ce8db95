/*
 * Turns the panel's two texts into a corrected copy of the bill or into a message. submit branches
 * on that variant: a message goes to the error line, a copy goes out with submitted. The
 * notifier's own candidate stays as it was, so a second submission starts from the same bill.
 */
#include "features/quick_entry/edited_candidate.h"

#include "core/failure.h"
#include "domain/automation/url_scheme.h"

namespace zm::quick_entry {

std::variant<recognition::OcrBillCandidate, QString>
editedCandidate(const recognition::OcrBillCandidate& candidate, const QString& amountText, const QString& remarkText)
{
    try {
        recognition::OcrBillCandidateChange change;
        change.money = automation::parseUrlMoney(amountText, QStringLiteral("金额"));
        change.remark = remarkText.trimmed();
        return candidate.copyWith(change);
    } catch (const Failure&) {
        return failureMessageOf(std::current_exception());
    }
}

QString candidateAmountLabel(const recognition::OcrBillCandidate& candidate)
{
    const QString code = candidate.currency.value_or(QString()).trimmed();
    if (code.isEmpty() || code == QLatin1String("CNY"))
        return QStringLiteral("金额（元）");
    return QStringLiteral("金额（%1）").arg(code);
}

void EditCandidateNotifier::setCandidate(const OcrCandidateValue& c)
{
    // Setting an equal candidate does nothing: the error line stays and no changed is emitted.
    if (c == m_candidate)
        return;
    m_candidate = c;
    m_error.clear();
    emit changed();
}

void EditCandidateNotifier::submit(const QString& amountText, const QString& remarkText)
{
    const std::variant<recognition::OcrBillCandidate, QString> result =
        editedCandidate(m_candidate.candidate(), amountText, remarkText);
    if (const QString* message = std::get_if<QString>(&result)) {
        m_error = *message;
        emit changed();
        return;
    }
    // The old error goes before submitted is emitted, so its handlers find an empty errorMessage.
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit changed();
    }
    emit submitted(OcrCandidateValue(std::get<recognition::OcrBillCandidate>(result)));
}

} // namespace zm::quick_entry
