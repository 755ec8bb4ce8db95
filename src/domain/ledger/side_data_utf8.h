// The side columns of a record read from the UTF-8 bytes a statement hands
// out, for the reads that fill many entries at once: the text is parsed
// without being decoded into a QString and encoded back first.
#pragma once

#include "domain/ledger/ledger_entry.h"

#include <QByteArrayView>

namespace zm::ledger {

// currencyOfExtraInfo and relationsOfRelInfo over stored bytes (an empty view
// is empty text). Bytes that do not parse as they are (bytes that are not
// UTF-8 among them) take the decoding path, so results and failures are
// those of the QString forms.
std::optional<CurrencySnapshot> currencyOfExtraInfoUtf8(QByteArrayView extraInfo, BadSideData bad);
RecordRelations relationsOfRelInfoUtf8(QByteArrayView relInfo, BadSideData bad);

// The refund and reimbursement links of rel_info bytes, for reads that use
// no other link: what relationsOfRelInfoUtf8 gives as far as refunds() and
// reimbursements() go. Bytes that cannot name either kind are not parsed,
// only checked as checkRelInfoUtf8 checks them under BadSideData::refuse,
// and give empty relations. Fails as relationsOfRelInfoUtf8 fails.
RecordRelations billLinksOfRelInfoUtf8(QByteArrayView relInfo, BadSideData bad);

// Fails as relationsOfRelInfoUtf8 fails under BadSideData::refuse, and
// builds nothing: a stored JSON object is only checked, any other text
// takes the parsing path for its failure (or its result).
void checkRelInfoUtf8(QByteArrayView relInfo);

} // namespace zm::ledger
