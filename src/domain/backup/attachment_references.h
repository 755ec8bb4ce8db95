// The attachment archive paths that image columns name (records, periodic
// rules and instalments): the archive, the sync digest and the merge read
// references through these. Pure.
#pragma once

#include "core/json_text.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace zm::backup {

// Adds to `out` (first-seen order, `seen` holding what it has) the archive
// paths one image column text names: a JSON array of names or of objects
// with "fname", "fileName" or "name", else a comma list. Tokens that do not
// normalise to an archive path are skipped; never fails.
void addAttachmentColumnText(const QString& value, QStringList& out, QSet<QString>& seen);

// The archive paths named by image column values, in first-seen order
// without repeats; values that are not texts are skipped.
QStringList extractReferencedAttachmentArchivePathsFromColumns(const std::vector<jsontext::Json>& values);

} // namespace zm::backup
