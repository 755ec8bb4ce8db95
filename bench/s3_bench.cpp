// The S3 client's CPU work, each beside its floor in the same process:
// - sign_put_32k: signS3Request of a 32 KiB PUT against the body's SHA-256
//   plus the five HMAC-SHA256 of the key chain and signature (target 1.3x);
// - parse_list_pages: parseS3ListObjectsV2Xml over ten 1,000-key
//   ListObjectsV2 pages against one QXmlStreamReader pass over them
//   (target 3x).
#include "bench_support.h"

#include "data/sync/s3/s3_client.h"
#include "domain/sync/s3_signing.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QTimeZone>
#include <QXmlStreamReader>

namespace zm::bench {
namespace {

// One body for both sides, built on first use, so they hash identical bytes.
const QByteArray& putBody()
{
    static const QByteArray body = [] {
        QByteArray b(32768, '\0');
        // 131 is odd, so any 256 consecutive bytes contain each byte value once; the first two are
        // 7 and 138.
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((i * 131 + 7) & 0xff);
        return b;
    }();
    return body;
}

void signPutOurs(benchmark::State& state)
{
    // Resolved once ahead of the loop, so only the signing is measured.
    const sync::S3ResolvedTarget target =
        sync::resolveS3RequestTarget(QStringLiteral("zorvel-test"), QStringLiteral("http://127.0.0.1:9000"), true,
                                     QStringLiteral("Zorvelmoor/sync/revisions/rev_0001.zorvel"));
    // A fixed UTC time keeps the signature the same in each iteration; its date is the 20240102
    // that the baseline feeds into its key chain.
    const QDateTime time(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    for (auto _ : state) {
        // The request struct is built inside the loop, so filling it, headers included, is part of
        // the measured time.
        const sync::SignedS3Request signedRequest = sync::signS3Request(
            {.accessKeyId = QStringLiteral("AKIDEXAMPLE"),
             .extraHeaders = {{QStringLiteral("content-type"), QStringLiteral("application/octet-stream")}},
             .method = QStringLiteral("PUT"),
             .payload = putBody(),
             .region = QStringLiteral("auto"),
             .secretAccessKey = QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"),
             .target = target,
             .time = time});
        benchmark::DoNotOptimize(signedRequest);
    }
}
BENCHMARK(signPutOurs)->Name("sign_put_32k/ours")->Unit(benchmark::kMicrosecond);

void signPutBaseline(benchmark::State& state)
{
    // Signature Version 4 puts AWS4 in front of the secret to form the first key. The joined value
    // is made before the loop and costs nothing there.
    const QByteArray secret("AWS4wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
    // A fixed block of 180 bytes, so the floor contains no work for canonical headers or for
    // assembling the text to sign.
    const QByteArray toSign(180, 's');
    for (auto _ : state) {
        QByteArray hash = QCryptographicHash::hash(putBody(), QCryptographicHash::Sha256).toHex();
        // The message is the first argument and the key the second. Each result becomes the next
        // key, in the order date, region, service, aws4_request, and the fifth HMAC signs the
        // text; another order gives another signature.
        QByteArray key = QMessageAuthenticationCode::hash("20240102", secret, QCryptographicHash::Sha256);
        key = QMessageAuthenticationCode::hash("auto", key, QCryptographicHash::Sha256);
        key = QMessageAuthenticationCode::hash("s3", key, QCryptographicHash::Sha256);
        key = QMessageAuthenticationCode::hash("aws4_request", key, QCryptographicHash::Sha256);
        QByteArray signature = QMessageAuthenticationCode::hash(toSign, key, QCryptographicHash::Sha256).toHex();
        // The signature does not depend on this hash, so it needs its own guard against being
        // optimized away.
        benchmark::DoNotOptimize(hash);
        benchmark::DoNotOptimize(signature);
    }
}
BENCHMARK(signPutBaseline)->Name("sign_put_32k/baseline")->Unit(benchmark::kMicrosecond);

constexpr int kPages = 10;
// The page header below spells out 1000 in KeyCount and MaxKeys, so changing this number means
// changing that text too.
constexpr int kKeysPerPage = 1000;

const std::vector<QString>& listPages()
{
    static const std::vector<QString> pages = [] {
        std::vector<QString> out;
        for (int p = 0; p < kPages; ++p) {
            // Every page says it is truncated, the last one included. That does no harm here,
            // because the pages are parsed one by one and no token is followed.
            QString xml =
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult "
                               "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>zorvel-test</Name>"
                               "<Prefix>Zorvelmoor/sync/attachments/</Prefix><KeyCount>1000</KeyCount>"
                               "<MaxKeys>1000</MaxKeys><Delimiter>/</Delimiter><IsTruncated>true</IsTruncated>"
                               "<NextContinuationToken>token-%1</NextContinuationToken>")
                    .arg(p);
            for (int k = 0; k < kKeysPerPage; ++k) {
                // The escaped ampersand and quotes make a parser resolve entities in each key and
                // ETag. The first number runs on across pages, so page 2 with k = 5 gives 2005
                // padded to 64 digits, and no key repeats. For k = 1 the ETag ends in 1eef, which
                // is 7919 in hex, and the size is 1001.
                xml += QStringLiteral("<Contents><Key>Zorvelmoor/sync/attachments/%1__receipt &amp; %2.jpg</Key>"
                                      "<LastModified>2024-01-02T03:04:05.000Z</LastModified>"
                                      "<ETag>&quot;%3&quot;</ETag><Size>%4</Size><StorageClass>STANDARD</StorageClass>"
                                      "</Contents>")
                           .arg(QString::number(p * kKeysPerPage + k).rightJustified(64, QLatin1Char('0')))
                           .arg(k)
                           .arg(QString::number(k * 7919, 16).rightJustified(32, QLatin1Char('0')))
                           .arg(1000 + k);
            }
            xml += QStringLiteral("</ListBucketResult>");
            out.push_back(std::move(xml));
        }
        return out;
    }();
    return pages;
}

void parsePagesOurs(benchmark::State& state)
{
    const std::vector<QString>& pages = listPages();
    for (auto _ : state) {
        size_t objects = 0;
        for (const QString& page : pages)
            objects += sync::parseS3ListObjectsV2Xml(page).objects.size();
        // Expects 10 * 1000 = 10,000 objects, so a parser that loses entries shows up as an error
        // and not as a fast result.
        if (objects != size_t(kPages * kKeysPerPage))
            state.SkipWithError("wrong object count");
        benchmark::DoNotOptimize(objects);
    }
    state.SetItemsProcessed(state.iterations() * kPages * kKeysPerPage);
}
BENCHMARK(parsePagesOurs)->Name("parse_list_pages/ours")->Unit(benchmark::kMillisecond);

void parsePagesBaseline(benchmark::State& state)
{
    const std::vector<QString>& pages = listPages();
    for (auto _ : state) {
        size_t elements = 0;
        for (const QString& page : pages) {
            // A reader handles one document, so each page gets its own.
            QXmlStreamReader reader(page);
            // atEnd also turns true after a parse error, so the loop ends on broken input as well.
            // Adding the comparison counts 1 per start tag: 8 in the page frame and 6 per key,
            // 6,008 a page.
            while (!reader.atEnd())
                elements += reader.readNext() == QXmlStreamReader::StartElement;
        }
        benchmark::DoNotOptimize(elements);
    }
    // Counts keys, not XML elements, so the rate can be set beside that of parsePagesOurs.
    state.SetItemsProcessed(state.iterations() * kPages * kKeysPerPage);
}
BENCHMARK(parsePagesBaseline)->Name("parse_list_pages/baseline")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
