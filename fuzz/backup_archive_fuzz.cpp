// libFuzzer target over the strict readers of backup archives: the ZIP
// decoder, the single-entry reader, the archive verification and the typed
// validation of a snapshot document. Every refusal must be a Failure; any
// other exception, a crash or a sanitizer report is a finding, and so is a
// text that the snapshot text check and nlohmann's strict parser judge
// differently.
#include "data/archive/snapshot_document.h"
#include "data/archive/snapshot_text.h"
#include "data/archive/zip_archive.h"
#include "data/archive/zorvel_archive.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename F>
void refusedOnlyByFailure(F&& f)
{
    try {
        f();
    } catch (const zm::Failure&) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    using namespace zm::archive;
    refusedOnlyByFailure([&] { ZipArchive::decode(bytes); });
    refusedOnlyByFailure([&] { ZipArchive::readSingleEntryFromBytes(bytes, QStringLiteral("manifest.json")); });
    refusedOnlyByFailure([&] {
        const VerifiedZorvelArchive verified = unpackAndVerifyZorvelArchive(bytes);
        parseAndValidateAll22Tables(verified.tables, &verified.manifest, true);
    });
    const zm::jsontext::Json document = zm::jsontext::Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!bytes.startsWith("\xEF\xBB\xBF")
        && scanStrictJson(bytes.constData(), bytes.size(), nullptr).has_value() == document.is_discarded())
        std::abort();
    if (!document.is_discarded()) {
        refusedOnlyByFailure([&] { parseAndValidateAll22Tables(document, nullptr, true); });
        refusedOnlyByFailure([&] { parseAndValidateAll22Tables(document, nullptr, false); });
    }
    return 0;
}
