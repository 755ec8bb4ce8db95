#pragma once

// BillReadingService: the reading of a text into a bill (readBill,
// domain/auto_bill/bill_reader.h) over the database and the AI reader's
// client, for the capture ingest and the entry screens alike. It fills the
// reads the reading awaits (the names of the current book's categories and
// accounts, the AI reader's settings with their secrets from the credential
// store) and sends the AI request; it keeps no state.

#include "data/db/database.h"
#include "platform/credential_store.h"
#include "domain/auto_bill/bill_reader.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::auto_bill {

class AiBillParserClient;

class BillReadingService {
public:
    // `ai` may be null: the AI reader is then never asked.
    BillReadingService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<AiBillParserClient> ai,
                       std::shared_ptr<platform::CredentialStore> credentials);

    // Reads `text` under `policy`. The colloquial and AI readers are given
    // `names` when there are some, else the visible categories of the
    // current book and the accounts usable in it, read when the colloquial
    // reader runs. Fails with the storage Failures of those reads; the AI
    // request's Failure leaves the colloquial bill.
    QCoro::Task<BillReading> read(QString text, BillReadInputs inputs, BillReadPolicy policy,
                                  std::optional<BillNames> names = std::nullopt) const;

private:
    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<AiBillParserClient> m_ai;
    std::shared_ptr<platform::CredentialStore> m_credentials;
};

} // namespace zm::auto_bill
