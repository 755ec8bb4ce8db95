// SHA-256 and PBKDF2-HMAC-SHA256 through libcrypto, which uses the
// processor's SHA instructions where there are some (a 50 MB text hashes in
// about 30 ms instead of QCryptographicHash's 300 ms).
//
// libcrypto is loaded the first time a digest is asked for, not linked: a
// process that never hashes (a read of the ledger) does not pay for loading
// it and resolving its symbols, about 2 ms of every start. When it cannot be
// loaded, Qt's implementations give the same bytes (QCryptographicHash, and
// PBKDF2 over QMessageAuthenticationCode), only slower.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace zm::crypto {

// Which implementation computes the digests.
enum class Backend {
    libcrypto, // loaded on first use
    qt, // QCryptographicHash, QMessageAuthenticationCode
};

// The backend of this process: libcrypto once it loaded, else Qt. The first
// call loads libcrypto; thread-safe.
Backend activeBackend();

// An incremental SHA-256.
class Sha256 {
public:
    // Over the active backend, or the given one (tests compare the two; a
    // libcrypto that cannot be loaded gives Qt's).
    Sha256();
    explicit Sha256(Backend backend);
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The 32 bytes of the digest of everything added; the object is used up.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The 32-byte SHA-256 digest of `bytes`.
QByteArray sha256(QByteArrayView bytes, Backend backend = activeBackend());

// The lower-case hexadecimal SHA-256 of the text's UTF-8 bytes (64 digits).
QString sha256HexOfText(const QString& text);

// The 32-byte SHA-256 digest of what remains to be read from `device` (an
// open, readable device), read in pieces of 1 MiB; none when a read fails.
std::optional<QByteArray> sha256OfDevice(QIODevice& device);

// PBKDF2 with HMAC-SHA256 (RFC 8018): `length` bytes derived from
// `password` and `salt` over `iterations` rounds; empty when `iterations`
// or `length` is below 1.
QByteArray pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, int iterations, int length,
                            Backend backend = activeBackend());

} // namespace zm::crypto
