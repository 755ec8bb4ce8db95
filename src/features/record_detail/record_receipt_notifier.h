// The receipt dialog's state: follows the record (or keeps the record at
// hand when it is gone), its book, categories, accounts, tags and generated
// fee as providers (the record's members are released with the last screen
// that shows them), builds the ticket's content, and exports the ticket as a PNG at twice
// its size through FileAccess::saveBytes, the page's save panel as its chooser.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "domain/ledger/receipt_rules.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "data/files/file_access.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zm::fw {
class ProviderContainer;
}

namespace zm::record_detail {

// The inputs of the ticket from the record and the catalog rows; side data
// that cannot be read counts as empty.
ledger::ReceiptInputs receiptInputsOf(const db::LedgerRecord& record, const std::vector<db::AccountBook>& books,
                                      const std::vector<db::RecordCategory>& categories,
                                      const std::vector<db::Asset>& assets, const std::vector<db::Tag>& tags,
                                      const std::optional<db::LedgerRecord>& feeRecord);

// The ticket's texts that QML reads beside the painted ticket.
class ReceiptTicket {
    Q_GADGET
    QML_VALUE_TYPE(receiptTicket)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    // Sign character and amount, no currency code.
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QString fileName MEMBER fileName CONSTANT)
    Q_PROPERTY(QString serialText MEMBER serialText CONSTANT)

public:
    QString title;
    QString amountText;
    QString fileName;
    QString serialText;

    friend bool operator==(const ReceiptTicket&, const ReceiptTicket&) = default;
};

// The texts of `model`'s ticket.
ReceiptTicket receiptTicketOf(const ledger::ReceiptViewModel& model);

class RecordReceiptNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString recordId READ recordId WRITE setRecordId NOTIFY recordIdChanged)
    Q_PROPERTY(QString status READ status NOTIFY modelChanged) // "loading", "missing", "ready"
    // Empty texts unless the status is "ready".
    Q_PROPERTY(zm::record_detail::ReceiptTicket model READ ticket NOTIFY modelChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString feedback READ feedback NOTIFY feedbackChanged)
    Q_PROPERTY(bool feedbackIsError READ feedbackIsError NOTIFY feedbackChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)

public:
    explicit RecordReceiptNotifier(QObject* parent = nullptr);
    ~RecordReceiptNotifier() override;

    // Replaces the FileAccess over the page's save panel (tests).
    void setFileAccess(std::shared_ptr<files::FileAccess> files);

    QString recordId() const { return m_recordId; }
    void setRecordId(const QString& id);
    QString status() const;
    const std::optional<ledger::ReceiptViewModel>& receipt() const { return m_model; }
    ReceiptTicket ticket() const { return m_ticket; }
    bool busy() const { return m_action.busy(); }
    QString feedback() const { return m_feedback; }
    bool feedbackIsError() const { return m_feedbackIsError; }
    QFont font() const { return m_font; }
    void setFont(const QFont& font);

    // Saves the ticket at `ticketWidth` logical units as a PNG twice that
    // size; the feedback line reports the outcome.
    Q_INVOKABLE void save(qreal ticketWidth);
    QCoro::Task<> saveAsync(qreal ticketWidth);

    // The answers of the QML save panel to saveFileRequested: a chosen file,
    // a closed panel (also the dialog closing meanwhile), or a panel that
    // could not be shown. Ignored when no save waits for the panel.
    Q_INVOKABLE void saveFileChosen(const QUrl& target);
    Q_INVOKABLE void saveFileCancelled();
    Q_INVOKABLE void saveFileUnavailable();

signals:
    void recordIdChanged();
    void modelChanged();
    void busyChanged();
    void feedbackChanged();
    void fontChanged();
    // The save panel should open with `fileName` proposed, in the user's
    // pictures folder (`suggestedFile`); answer with saveFileChosen,
    // saveFileCancelled or saveFileUnavailable.
    void saveFileRequested(const QString& fileName, const QUrl& suggestedFile);

private:
    class PanelChooser;
    void followInputs() override;
    void inputsChanged() override;
    // Follows the record's members: the record, its tags and its fee.
    void followRecord();
    // The ticket's inputs from the followed providers.
    void readInputs();
    // Builds the ticket; modelChanged when it or the status changed.
    void rebuild();
    void announceBusy();
    void setFeedback(const QString& text, bool error);

    std::shared_ptr<PanelChooser> m_panel;
    std::shared_ptr<files::FileAccess> m_files; // over m_panel unless a test sets its own

    QString m_recordId;
    bool m_recordKnown = false;
    std::optional<db::LedgerRecord> m_record;
    std::optional<db::LedgerRecord> m_recordAtHand;
    std::vector<db::AccountBook> m_books;
    std::vector<db::RecordCategory> m_categories;
    std::vector<db::Asset> m_assets;
    std::vector<db::Tag> m_tags;
    std::optional<db::LedgerRecord> m_feeRecord;
    std::optional<ledger::ReceiptViewModel> m_model;
    ReceiptTicket m_ticket;
    QString m_shownStatus = QStringLiteral("loading");
    QFont m_font;

    QString m_feedback;
    bool m_feedbackIsError = false;
    bool m_shownBusy = false;
    // The save (busy) and the liveness of the watches and of a save the
    // destructor resumes. The last member: destroyed first.
    fw::AsyncAction m_action{[this] { announceBusy(); }};
};

} // namespace zm::record_detail
