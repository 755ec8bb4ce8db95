// The tags benchmarks' ledger: a copy of the generated 100,000-record ledger
// whose own tags are deleted and replaced, through the catalog's command
// bodies, by 50 groups of 9 sub-tags each (500 tags), with 120,000 links:
// every record carries one sub-tag, and every fifth record (from the first,
// until there are 120,000) a second one, the next sub-tag (mostly of the
// same group, so a group counts such a record once). Written
// once per process.
#pragma once

#include "bench_async.h"
#include "generated_ledger.h"

#include "data/catalog/catalog_service.h"
#include "data/command/command.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/db/tables/tag_table.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace zm::bench {

inline constexpr int kTagGroups = 50;
inline constexpr int kTagsPerGroup = 9;
inline constexpr int kBenchTags = kTagGroups * (kTagsPerGroup + 1);
inline constexpr int kBenchTagLinks = 120000;

inline const QString& tagLedgerFile()
{
    static QTemporaryDir dir{benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("tags.sqlite"));
        QFile::copy(generatedLedgerFile(), p);
        auto database = db::openDatabaseFile(p);
        const QString failure = block(database->write([](db::Connection& c) {
            try {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                auto freshId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
                QStringList old;
                for (const db::Tag& t : c.selectRows(db::TagsTable()))
                    if (t.parent == 1 || !t.parentTagId)
                        old << t.tagId;
                for (const QString& id : old)
                    runCommandIn(c, now, freshId(), catalog::CatalogService::deleteTagCommand(id));
                static const char* colors[] = {"#E53935", "#1E88E5", "#43A047", "#FB8C00", "#8E24AA"};
                for (int g = 0; g < kTagGroups; ++g) {
                    const QString group = runCommandIn(c, now, freshId(),
                                                       catalog::CatalogService::createTagCommand(catalog::TagDraft{
                                                           .name = QStringLiteral("组%1").arg(g + 1),
                                                           .isGroup = true,
                                                           .color = QString::fromLatin1(colors[g % 5])}));
                    for (int t = 0; t < kTagsPerGroup; ++t)
                        runCommandIn(
                            c, now, freshId(),
                            catalog::CatalogService::createTagCommand(catalog::TagDraft{
                                .name = QStringLiteral("组%1-%2").arg(g + 1).arg(t + 1), .parentGroupId = group}));
                }
                // The links as the record editor would leave them; the
                // ledger's door has no bulk form, and the rows are plain.
                c.execute(QStringLiteral(
                    "WITH r AS (SELECT record_id, ROW_NUMBER() OVER (ORDER BY record_id) - 1 AS n FROM record), "
                    "t AS (SELECT tag_id, ROW_NUMBER() OVER (ORDER BY sort, tag_id) - 1 AS k FROM tag "
                    "WHERE parent <> 1) "
                    "INSERT INTO tag_record (tag_id, record_id) "
                    "SELECT t.tag_id, r.record_id FROM r JOIN t ON t.k = r.n % 450 "
                    "UNION ALL SELECT t.tag_id, r.record_id FROM r JOIN t ON t.k = (r.n + 1) % 450 "
                    "WHERE r.n % 5 = 0 AND r.n / 5 < 120000 - (SELECT COUNT(*) FROM r)"));
                return QString();
            } catch (const Failure& f) {
                return f.message();
            }
        }));
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "tag fixture: %s\n", qPrintable(failure));
            std::abort();
        }
        const qint64 links = block(database->read([](db::Connection& c) {
            return std::get<qint64>(c.select(QStringLiteral("SELECT COUNT(*) FROM tag_record")).front().at(0));
        }));
        const qint64 tags = block(database->read([](db::Connection& c) {
            return std::get<qint64>(c.select(QStringLiteral("SELECT COUNT(*) FROM tag")).front().at(0));
        }));
        if (tags != kBenchTags || links != kBenchTagLinks) {
            std::fprintf(stderr, "tag fixture: %lld tags, %lld links\n", static_cast<long long>(tags),
                         static_cast<long long>(links));
            std::abort();
        }
        blockVoid(database->close());
        return p;
    }();
    return path;
}

} // namespace zm::bench
