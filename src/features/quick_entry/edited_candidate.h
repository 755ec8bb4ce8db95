// The recognised-bill edit panel ("修改识别记录", EditCandidatePanel.qml,
// presented by CandidateEditSheetOrDialog.qml's
// showCandidateEditSheetOrDialog): the amount and remark of one recognised
// bill corrected before it is booked. Quick entry opens it, so it lives
// here rather than in an area. The candidate crosses into QML whole as an
// OcrCandidateValue; only the fields the panel shows are readable there.
#pragma once

#include "domain/recognition/ocr_bill_rules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <variant>

namespace zm::quick_entry {

// The corrected candidate: a copy with the amount parsed by
// parseUrlMoney(amountText, "金额") (always CNY; the named currency stays on
// the candidate) and the trimmed remark; or that rule's message ("金额不能为空",
// "金额格式无效：…", "金额须大于 0", "金额不能超过 88888888888.00").
std::variant<recognition::OcrBillCandidate, QString>
editedCandidate(const recognition::OcrBillCandidate& candidate, const QString& amountText, const QString& remarkText);

// "金额（元）" when the candidate names no currency or "CNY", else "金额（" +
// the code + "）".
QString candidateAmountLabel(const recognition::OcrBillCandidate& candidate);

// One candidate as QML holds it.
class OcrCandidateValue {
    Q_GADGET
    QML_VALUE_TYPE(ocrCandidateValue)
    Q_PROPERTY(int index READ index)
    Q_PROPERTY(QString amountText READ amountText)
    Q_PROPERTY(QString remark READ remark)
    Q_PROPERTY(QString currency READ currency)
    Q_PROPERTY(QString amountLabel READ amountLabel)

public:
    OcrCandidateValue() = default;
    explicit OcrCandidateValue(recognition::OcrBillCandidate candidate) : m_candidate(std::move(candidate)) {}

    int index() const { return m_candidate.index; }
    // The amount as Money::decimal writes it.
    QString amountText() const { return m_candidate.money.decimal(); }
    QString remark() const { return m_candidate.remark; }
    QString currency() const { return m_candidate.currency.value_or(QString()); }
    QString amountLabel() const { return candidateAmountLabel(m_candidate); }
    const recognition::OcrBillCandidate& candidate() const { return m_candidate; }

    friend bool operator==(const OcrCandidateValue&, const OcrCandidateValue&) = default;

private:
    recognition::OcrBillCandidate m_candidate;
};

// The panel's state (QML `EditCandidateNotifier`): the candidate, the error
// line, and the submission that either finishes with the corrected
// candidate or shows the message and stays.
class EditCandidateNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::quick_entry::OcrCandidateValue candidate READ candidate WRITE setCandidate NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)

public:
    using QObject::QObject;
    OcrCandidateValue candidate() const { return m_candidate; }
    void setCandidate(const OcrCandidateValue& c);
    QString errorMessage() const { return m_error; }

    // Emits `submitted` with the corrected candidate, or shows the message.
    Q_INVOKABLE void submit(const QString& amountText, const QString& remarkText);

signals:
    void changed();
    void submitted(const zm::quick_entry::OcrCandidateValue& edited);

private:
    OcrCandidateValue m_candidate;
    QString m_error;
};

} // namespace zm::quick_entry
