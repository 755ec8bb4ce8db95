/*
 * Checks SHA-256 and PBKDF2-HMAC-SHA256 on two interchangeable backends, libcrypto and Qt.
 * Published values fix the absolute answers; where none is listed, one backend is compared with
 * the other. Digests are taken in one call, in pieces through a Sha256 object, and from several
 * threads at once.
 */
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <thread>
#include <vector>

namespace {

using zm::crypto::Backend;

QByteArray hex(const QByteArray& bytes) { return bytes.toHex(); }

const Backend kBackends[] = {Backend::libcrypto, Backend::qt};

// libcrypto loads in this process, so the fast path is the one measured.
TEST(Sha256Test, LoadsLibcrypto) { EXPECT_EQ(zm::crypto::activeBackend(), Backend::libcrypto); }

// The published digests from both backends, whole and in pieces.
TEST(Sha256Test, BothBackendsGiveThePublishedDigests)
{
    struct Case {
        QByteArray input;
        QByteArray digest;
    };
    // The lengths matter: empty input hashes a block of padding alone, and the 56-byte text spills
    // its padding into a second block, because 56 + 1 + 8 is more than 64.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Backend backend : kBackends) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.input.left(20).toStdString());
            EXPECT_EQ(hex(zm::crypto::sha256(c.input, backend)), c.digest);
            zm::crypto::Sha256 pieces(backend);
            // 4093 is no multiple of the 64-byte block, so bytes left over from one piece must be
            // carried into the next. A million bytes make 244 full pieces and a last one of 1308.
            // For empty input the loop does not run, and result() is asked without any data added.
            for (qsizetype at = 0; at < c.input.size(); at += 4093)
                pieces.addData(QByteArrayView(c.input).sliced(at, std::min<qsizetype>(4093, c.input.size() - at)));
            EXPECT_EQ(hex(pieces.result()), c.digest);
        }
    }
}

// Each thread digests with a context of its own: threads hashing at once,
// one after another on one context, give the digests of one thread.
TEST(Sha256Test, ThreadsHashingAtOnceGiveTheSameDigests)
{
    std::vector<QByteArray> inputs;
    // The appended number keeps the inputs distinct, and the lengths run from 1 byte to 2333,
    // across many block boundaries.
    for (int i = 0; i < 64; ++i)
        inputs.push_back(QByteArray(i * 37, char('a' + i % 26)) + QByteArray::number(i));
    std::vector<QByteArray> expected;
    // The expected digests come from the Qt backend on this thread, so the threads below are also
    // checked against the other implementation.
    for (const QByteArray& input : inputs)
        expected.push_back(zm::crypto::sha256(input, Backend::qt));
    // The outer vector has its final size before any thread starts, and each thread appends only
    // to its own element, so no lock is needed. The results are read only after the joins.
    std::vector<std::vector<QByteArray>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (const QByteArray& input : inputs)
                    got[t].push_back(zm::crypto::sha256(input, Backend::libcrypto));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<QByteArray>& digests : got) {
        ASSERT_EQ(digests.size(), inputs.size() * 20);
        // Each round goes through the inputs in the same order, so the remainder leads back to the
        // input: digest 130 belongs to input 2 of round 2.
        for (size_t i = 0; i < digests.size(); ++i)
            EXPECT_EQ(digests[i], expected[i % inputs.size()]) << i;
    }
}

// RFC 7914's PBKDF2-HMAC-SHA256 vectors, and the two backends agreeing on
// lengths around the block size and on the PIN's iteration count.
TEST(Sha256Test, Pbkdf2MatchesTheVectorsOnBothBackends)
{
    for (const Backend backend : kBackends) {
        EXPECT_EQ(hex(zm::crypto::pbkdf2HmacSha256("passwd", "salt", 1, 64, backend)),
                  "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c"
                  "71b845b1e30bd509112041d3a19783");
        // Zero iterations or a zero length gives an empty result on both backends.
        EXPECT_TRUE(zm::crypto::pbkdf2HmacSha256("passwd", "salt", 0, 32, backend).isEmpty());
        EXPECT_TRUE(zm::crypto::pbkdf2HmacSha256("passwd", "salt", 1, 0, backend).isEmpty());
    }
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // PBKDF2 makes its output in blocks of 32 bytes: 31 cuts the first short, 33 takes one byte of
    // a second and 65 one byte of a third.
    for (const int length : {1, 31, 32, 33, 64, 65}) {
        for (const int iterations : {1, 2, 10000}) {
            SCOPED_TRACE(std::to_string(length) + " bytes, " + std::to_string(iterations) + " rounds");
            EXPECT_EQ(zm::crypto::pbkdf2HmacSha256("123456", salt, iterations, length, Backend::libcrypto),
                      zm::crypto::pbkdf2HmacSha256("123456", salt, iterations, length, Backend::qt));
        }
    }
}

} // namespace
