/*
 * Collects the attachment archive paths named in image columns. Each text value is read as a JSON
 * array or a comma list, and each name found passes through one token step that trims, normalises
 * and removes repeats. The output list keeps the order while the set answers membership, so
 * callers must pass the same pair through a whole collection.
 */
#include "domain/backup/attachment_references.h"

#include "core/failure.h"
#include "domain/backup/archive_paths.h"

namespace zm::backup {

namespace {

// The column rule's last step: one token as an archive path, if it is one.
void addAttachmentToken(QStringView token, QStringList& out, QSet<QString>& seen)
{
    const QString trimmed = token.trimmed().toString();
    if (trimmed.isEmpty())
        return;
    QString path;
    try {
        path = normalizeAttachmentArchivePath(trimmed);
    } catch (const Failure&) {
        // A refused path arrives as an exception; swallowing it here costs only this token, and
        // the rest of the column is still read.
        return;
    }
    // Compared after normalising, so "a.png" and "attachments/a.png" count once.
    if (!seen.contains(path)) {
        seen.insert(path);
        out << path;
    }
}

} // namespace

void addAttachmentColumnText(const QString& value, QStringList& out, QSet<QString>& seen)
{
    using jsontext::Json;
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return;
    // Text that starts with "[" but does not parse as an array falls through to the comma split.
    if (trimmed.startsWith(QLatin1Char('['))) {
        const std::optional<Json> parsed = jsontext::tryParse(trimmed);
        if (parsed && parsed->is_array()) {
            for (const Json& element : *parsed) {
                if (element.is_string()) {
                    addAttachmentToken(jsontext::stringOf(element), out, seen);
                } else if (element.is_object()) {
                    // The first member found decides: if it is not a text, the element is skipped
                    // and the later names are not tried.
                    const Json* name = jsontext::presentMember(element, "fname");
                    if (!name)
                        name = jsontext::presentMember(element, "fileName");
                    if (!name)
                        name = jsontext::presentMember(element, "name");
                    if (name && name->is_string())
                        addAttachmentToken(jsontext::stringOf(*name), out, seen);
                }
            }
            // An empty array also ends here; otherwise "[]" would be taken as a file name.
            return;
        }
    }
    for (const QStringView piece : QStringView(trimmed).split(QLatin1Char(',')))
        addAttachmentToken(piece, out, seen);
}

QStringList extractReferencedAttachmentArchivePathsFromColumns(const std::vector<jsontext::Json>& values)
{
    QStringList out;
    // Shared by all values, so a path repeated in another column is dropped too.
    QSet<QString> seen;
    for (const jsontext::Json& value : values)
        if (value.is_string())
            addAttachmentColumnText(jsontext::stringOf(value), out, seen);
    return out;
}

} // namespace zm::backup
