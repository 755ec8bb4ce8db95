// The PIN key derivation (10000 iterations of HMAC-SHA-256, one 32-byte
// block) against Qt Network's PBKDF2 on the same inputs; the budget is 1.5x
// the baseline and 15 ms absolute.
#include "bench_support.h"
#include "domain/settings/app_lock_rules.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

namespace {

const QByteArray kSalt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

void deriveOurs(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray key = zm::settings::derivePinHashBytes(10000, QStringLiteral("123456"), kSalt);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(deriveOurs)->Name("derivePinHashBytes/ours")->Unit(benchmark::kMillisecond);

void deriveBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArrayLiteral("123456"),
                                                            kSalt, 10000, 32);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(deriveBaseline)->Name("derivePinHashBytes/baseline")->Unit(benchmark::kMillisecond);

} // namespace

ZM_BENCH_MAIN()
